// The HWP 5 record structure: DocInfo's char shapes and the paragraphs of the first body
// section, table cells included.

#include "suggest/hwp_structure.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#ifdef Q_OS_WIN
// AES through Windows' own cryptography (CNG): nothing to ship beside the program.
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <map>

#include "suggest/line_tools.h"
#include "suggest/reader_common.h"
#include "suggest/reader_streams.h"

namespace kelvora {

namespace {

constexpr qsizetype MAX_PARAGRAPH_CHARS = 4000;  // longer paragraphs are body text; the rest is dropped
constexpr qint64 MAX_DOCINFO_BYTES = 16 * 1024 * 1024;
// Bounds the stored stream, while MAX_INFLATED_BYTES bounds what comes out of it, so a small
// stream that expands enormously is stopped as well.
constexpr qint64 MAX_SECTION_BYTES = 32 * 1024 * 1024;
constexpr qint64 MAX_INFLATED_BYTES = 32 * 1024 * 1024;
constexpr int MAX_CHAR_SHAPES = 65536;
constexpr int MAX_LEVEL = 1024;  // record levels are 10 bits
// Well inside the 25 s the batch window gives an HWP file; a real document needs milliseconds.
constexpr qint64 TIME_BUDGET_MS = 3000;

// HWP 5 record tags.
constexpr int TAG_CHAR_SHAPE = 21;
constexpr int TAG_DISTRIBUTE_DOC_DATA = 28;
constexpr int TAG_PARA_HEADER = 66;
constexpr int TAG_PARA_TEXT = 67;
constexpr int TAG_PARA_CHAR_SHAPE = 68;
constexpr int TAG_CTRL_HEADER = 71;
constexpr int TAG_LIST_HEADER = 72;

// The first letter lands in the highest byte, so 'tbl ' is 0x74626C20. The casts through quint8
// keep a negative char from spilling into the other bytes.
constexpr quint32 four_cc(char a, char b, char c, char d) {
    return quint32(quint8(a)) << 24 | quint32(quint8(b)) << 16 | quint32(quint8(c)) << 8 | quint32(quint8(d));
}
constexpr quint32 CTRL_TABLE = four_cc('t', 'b', 'l', ' ');
// Page headers and footers, footnotes and endnotes: never the title.
constexpr quint32 CTRL_SKIPPED[] = {four_cc('h', 'e', 'a', 'd'), four_cc('f', 'o', 'o', 't'),
                                    four_cc('f', 'n', ' ', ' '), four_cc('e', 'n', ' ', ' ')};

// Reads four bytes without a bounds check, so every caller has to test the length first.
quint32 le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

}  // namespace
// ---------------------------------------------------------------------------------------
// HWP 5 records

namespace {

// `data` is a view into the buffer being walked, not a copy, so a record must not outlive that
// buffer.
struct Record {
    int tag = 0;
    int level = 0;
    QByteArrayView data;
};

// Walks a record stream; stops at the first record that does not fit (truncated()).
class RecordReader {
public:
    // Keeps a reference to the byte array, which therefore has to stay alive and unchanged while
    // records are read.
    explicit RecordReader(const QByteArray& data) : data_(data) {}
    // The header packs the tag in 10 bits, the level in 10 and the size in 12: 0x00400442 is tag
    // 66, level 1, 4 bytes of data. A stream that ends exactly after a record is not truncated;
    // one to three bytes left over are.
    bool next(Record& r) {
        if (pos_ + 4 > data_.size()) {
            truncated_ = pos_ < data_.size();
            return false;
        }
        const quint32 header = le32(data_.constData() + pos_);
        qsizetype at = pos_ + 4;
        qint64 size = header >> 20;
        // A size field of 4095 is a marker: the real size follows in the next 32 bits, and the
        // data starts 8 bytes after the record's start instead of 4.
        if (size == 0xFFF) {
            if (at + 4 > data_.size()) return truncate();
            size = le32(data_.constData() + at);
            at += 4;
        }
        // Compares with what is left instead of adding the size to the offset. On failure neither
        // `r` nor the position changes, so the reader cannot run past the data.
        if (size > data_.size() - at) return truncate();
        r.tag = int(header & 0x3FF);
        r.level = int((header >> 10) & 0x3FF);
        r.data = QByteArrayView(data_.constData() + at, qsizetype(size));
        pos_ = at + qsizetype(size);
        return true;
    }
    bool truncated() const { return truncated_; }

private:
    bool truncate() {
        truncated_ = true;
        return false;
    }
    const QByteArray& data_;
    qsizetype pos_ = 0;
    bool truncated_ = false;
};

// A paragraph being read: its text with the unit position of every character.
struct OpenParagraph {
    bool open = false;
    bool skipped = false;  // inside a page header, footer or note
    // Number of the table cell the paragraph lies in, -1 outside tables.
    int cell = -1;
    QString text;
    // Runs parallel to `text`, one entry for each character. Controls count towards the positions
    // though they leave little or no text, because the char-shape positions are counted in the
    // same units.
    std::vector<quint32> positions;
    std::vector<std::pair<quint32, quint32>> shapes;  // (position, char-shape id)
};

// PARA_TEXT: UTF-16LE with controls. Extended and inline controls take 8 units.
void decode_para_text(QByteArrayView data, OpenParagraph& p) {
    const qsizetype units = data.size() / 2;
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    for (qsizetype i = 0; i < units && p.text.size() < MAX_PARAGRAPH_CHARS;) {
        const char16_t u = char16_t(b[2 * i] | b[2 * i + 1] << 8);
        const auto pos = quint32(i);
        if (u >= 32) {
            p.text.append(QChar(u));
            p.positions.push_back(pos);
            ++i;
            continue;
        }
        // The 8 units include the control code itself; its payload must be jumped over or it would
        // be read as characters. A tab is wide too: "A", tab, "B" gives the text "A B" with
        // positions 0, 1 and 9.
        const bool wide = (u >= 1 && u <= 9) || u == 11 || u == 12 || (u >= 14 && u <= 23);
        if (u == 9 || u == 10 || u == 30 || u == 31) {  // tab, line break, fixed and non-breaking blanks
            p.text.append(u' ');
            p.positions.push_back(pos);
        } else if (u == 24) {
            p.text.append(u'-');
            p.positions.push_back(pos);
        }
        i += wide ? 8 : 1;
    }
}

// The size that sets most of the paragraph's visible characters (on a tie, the larger).
int dominant_size(const OpenParagraph& p, const std::vector<int>& sizes) {
    // Zero stands for an unknown size, here and in the size table.
    if (p.shapes.empty()) return 0;
    std::map<int, int> count;
    size_t run = 0;
    // Text positions ascend, so one forward walk over the shapes is enough. With shapes (0, 3) and
    // (5, 7), characters at positions 0 to 4 use shape 3 and those from 5 on use shape 7.
    for (qsizetype i = 0; i < p.text.size(); ++i) {
        while (run + 1 < p.shapes.size() && p.shapes[run + 1].first <= p.positions[size_t(i)]) ++run;
        if (p.text[i].isSpace()) continue;
        const quint32 id = p.shapes[run].second;
        // An id beyond the table, as a damaged or cut DocInfo leaves it, is counted as unknown
        // instead of being looked up.
        ++count[id < sizes.size() ? sizes[id] : 0];
    }
    // Unknown sizes are dropped before the maximum is taken: one character of size 1000 beats nine
    // of unknown size.
    count.erase(0);
    if (count.empty()) return 0;
    return std::max_element(count.begin(), count.end(),
                            [](const auto& a, const auto& b) {
                                return a.second < b.second || (a.second == b.second && a.first < b.first);
                            })
        ->first;
}

// One entry of the stack that hwp_section_paragraphs keeps: a control, or a list inside it, that
// encloses the records that follow.
struct Nesting {
    int level;
    quint32 ctrl;  // the control a list belongs to (0 for other records)
    int cell;
};

// Raw deflate output up to `want` bytes; `whole` tells whether that is all there is (the
// stream ended, or its data did).
std::optional<QByteArray> inflate_prefix(const QByteArray& data, qint64 want, bool* whole) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    QByteArray out;
    char buffer[65536];
    int rc = Z_OK;
    // Output grows by up to 64 KiB a round, so it can overshoot `want`; the surplus is cut off
    // after the loop.
    while (rc == Z_OK && out.size() < want) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        // Damaged data ends the loop but keeps the output of earlier rounds. Whether the records
        // in it are cut short is left to RecordReader to find out.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // the data ended early
    }
    inflateEnd(&z);
    // An empty result counts only when the stream properly ended; no output from a broken stream
    // is a failure.
    if (out.isEmpty() && rc != Z_STREAM_END) return std::nullopt;
    *whole = out.size() < want;
    if (out.size() > want) out.truncate(qsizetype(want));
    return out;
}

// MSVC's rand(), which the word processor used to scramble a distribution document's key.
class MsvcRand {
public:
    explicit MsvcRand(quint32 seed) : state_(seed) {}
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Results run from 0 to
    // 32767; seed 1 gives 41 first.
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7FFF);
    }

private:
    quint32 state_;
};

#ifdef Q_OS_WIN
std::optional<QByteArray> aes128_ecb_decrypt(const QByteArray& key, QByteArrayView data) {
    // ECB works on blocks of 16 bytes, so an incomplete last block is left out: of 100 bytes, 96
    // are decrypted.
    const qsizetype whole = data.size() - data.size() % 16;
    if (key.size() != 16 || whole <= 0 || whole > std::numeric_limits<ULONG>::max()) return std::nullopt;
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_KEY_HANDLE handle = nullptr;
    QByteArray out(whole, Qt::Uninitialized);
    ULONG n = 0;
    // The chain stops at the first call that fails, leaving later handles null, so the cleanup
    // below releases just what was obtained.
    const bool ok =
        BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_AES_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(BCryptSetProperty(alg, BCRYPT_CHAINING_MODE, PUCHAR(BCRYPT_CHAIN_MODE_ECB),
                                         ULONG(sizeof(BCRYPT_CHAIN_MODE_ECB)), 0)) &&
        BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(alg, &handle, nullptr, 0, PUCHAR(key.constData()), 16, 0)) &&
        BCRYPT_SUCCESS(BCryptDecrypt(handle, PUCHAR(data.data()), ULONG(whole), nullptr, nullptr, 0,
                                     PUCHAR(out.data()), ULONG(out.size()), &n, 0));
    // The key goes before the provider it was created from.
    if (handle) BCryptDestroyKey(handle);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    if (!ok) return std::nullopt;
    out.truncate(qsizetype(n));
    return out;
}
#else
std::optional<QByteArray> aes128_ecb_decrypt(const QByteArray& key, QByteArrayView data) {
    const qsizetype whole = data.size() - data.size() % 16;
    if (key.size() != 16 || whole <= 0) return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return std::nullopt;
    // One spare block, since OpenSSL may write up to a block more than the input length.
    QByteArray out(whole + 16, Qt::Uninitialized);
    int n = 0, tail = 0;
    // Padding is switched off before any data goes in; otherwise the final call would look for
    // padding bytes in the last block and fail when there are none.
    const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr,
                                       reinterpret_cast<const unsigned char*>(key.constData()), nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                                      reinterpret_cast<const unsigned char*>(data.data()), int(whole)) == 1 &&
                    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    out.truncate(n + tail);
    return out;
}
#endif

}  // namespace

// The index in the result is the char-shape id that paragraphs refer to. Every char-shape record
// must therefore add an entry, a damaged one a 0, or all later ids would shift.
std::vector<int> hwp_char_shape_sizes(const QByteArray& docinfo) {
    std::vector<int> sizes;
    RecordReader records(docinfo);
    Record r;
    while (records.next(r) && int(sizes.size()) < MAX_CHAR_SHAPES) {
        if (r.tag != TAG_CHAR_SHAPE) continue;
        // The size sits in bytes 42 to 45, in hundredths of a point: 1000 is 10 pt.
        const qint32 size = r.data.size() >= 46 ? qint32(le32(r.data.data() + 42)) : 0;
        sizes.push_back(size > 0 && size < 100000 ? size : 0);  // above 1000 pt: damaged
    }
    return sizes;
}

// A paragraph is spread over several records: its header opens it, text and char-shape records
// fill it, and the next header or the end of the stream closes it. Control and list records in
// between keep the stack from which a paragraph learns its cell and whether it is skipped.
std::vector<StructParagraph> hwp_section_paragraphs(const QByteArray& section, const std::vector<int>& sizes,
                                                    bool* complete) {
    std::vector<StructParagraph> out;
    int non_blank = 0;
    int next_cell = 0;
    std::vector<Nesting> stack;  // strictly increasing levels: at most MAX_LEVEL entries
    OpenParagraph para;
    auto close = [&] {
        if (para.open && !para.skipped) {
            StructParagraph p{valid_utf16(para.text), dominant_size(para, sizes), para.cell};
            // Blank paragraphs are passed on but do not count towards the number that ends the
            // walk.
            if (!py_strip(p.text).isEmpty()) ++non_blank;
            out.push_back(std::move(p));
        }
        para = OpenParagraph{};
    };
    // Removes siblings as well as deeper entries, which keeps the levels strictly increasing: with
    // 1, 2, 3 on the stack, a new entry at level 2 leaves only 1 beneath it.
    auto pop_to = [&](int level) {
        while (!stack.empty() && stack.back().level >= level) stack.pop_back();
    };

    RecordReader records(section);
    Record r;
    bool stopped = false;
    while (records.next(r)) {
        if (r.tag == TAG_PARA_HEADER) {
            // Has to come before the count is tested, so that the paragraph just finished is
            // included.
            close();
            if (non_blank >= STRUCT_PARAGRAPHS) {
                stopped = true;
                break;
            }
            // The paragraph belongs to the list (cell, text box, header) at its own level.
            while (!stack.empty() && stack.back().level > r.level) stack.pop_back();
            para.open = true;
            // The whole stack is searched, not just its top: in a table inside a footnote the top
            // entry belongs to the table, and the note lies further down.
            for (const Nesting& n : stack) {
                if (std::find(std::begin(CTRL_SKIPPED), std::end(CTRL_SKIPPED), n.ctrl) != std::end(CTRL_SKIPPED))
                    para.skipped = true;
            }
            // Only a list at the paragraph's own level holds it directly. A text box inside a cell
            // has a list of its own with cell -1, so its paragraphs are not taken for the cell's.
            if (!stack.empty() && stack.back().level == r.level) para.cell = stack.back().cell;
        } else if (r.tag == TAG_PARA_TEXT && para.open && para.text.isEmpty()) {
            // Only while the text is empty: a second text record would start its positions at 0
            // again and break their ascending order.
            decode_para_text(r.data, para);
        } else if (r.tag == TAG_PARA_CHAR_SHAPE && para.open && para.shapes.empty()) {
            for (qsizetype at = 0; at + 8 <= r.data.size() && para.shapes.size() < 4096; at += 8)
                para.shapes.emplace_back(le32(r.data.data() + at), le32(r.data.data() + at + 4));
        } else if (r.tag == TAG_CTRL_HEADER && r.level < MAX_LEVEL) {
            pop_to(r.level);
            stack.push_back({r.level, r.data.size() >= 4 ? le32(r.data.data()) : 0, -1});
        } else if (r.tag == TAG_LIST_HEADER) {
            // Cells of a table are lists at one level. With the table control at level 1, the
            // first list at level 2 becomes cell 0; the next one removes it, finds the control on
            // top again and becomes cell 1. Numbers run on across tables, so no two cells share
            // one.
            pop_to(r.level);
            const quint32 owner = stack.empty() ? 0 : stack.back().ctrl;
            stack.push_back({r.level, owner, owner == CTRL_TABLE ? next_cell++ : -1});
        }
    }
    // The last paragraph has no following header to close it.
    if (!stopped) close();
    // Stopping early counts as complete, as enough was found. A stream cut exactly between two
    // records also looks complete here, which is why the caller checks `whole` too.
    if (complete) *complete = stopped || !records.truncated();
    return out;
}

std::optional<QByteArray> hwp_decrypt_view_text(const QByteArray& stream) {
    RecordReader records(stream);
    Record r;
    if (!records.next(r) || r.tag != TAG_DISTRIBUTE_DOC_DATA || r.data.size() < 256) return std::nullopt;
    // A copy, because the bytes are unscrambled in place while `stream` stays as it is.
    QByteArray seed_data(r.data.data(), 256);
    const quint32 seed = le32(seed_data.constData());
    // Bytes 4..255 are XORed with rand() bytes, each repeated 1 to 16 times.
    MsvcRand rand(seed);
    int repeat = 0;
    char key_byte = 0;
    // Starts at 0 although the first four bytes, the seed, stay as they are: the runs of key bytes
    // are counted from there, and starting at 4 would shift them all. Each run takes two numbers,
    // first the byte, then its length.
    for (int i = 0; i < 256; ++i) {
        if (repeat == 0) {
            key_byte = char(rand.next() & 0xFF);
            repeat = (rand.next() & 0xF) + 1;
        }
        if (i >= 4) seed_data[i] = char(seed_data[i] ^ key_byte);
        --repeat;
    }
    // The seed's low four bits choose where the key starts: 8 gives bytes 12 to 27. The furthest
    // key ends at byte 34, well inside the 256.
    const QByteArray key = seed_data.mid(4 + (seed & 0xF), 16);
    // The record's data is a view into `stream`, so the pointer difference gives the offset of the
    // first encrypted byte after it.
    const qsizetype body_at = r.data.data() + r.data.size() - stream.constData();
    return aes128_ecb_decrypt(key, QByteArrayView(stream).sliced(body_at));
}

StructTitle hwp_structure_title(const QString& filepath) {
    try {
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<StreamContainer> ole = open_ole_container(filepath);
        if (!ole) return StructTitle::abstain(QStringLiteral("not a compound file"));
        constexpr qsizetype PROPERTIES_AT = 36;
        const std::optional<QByteArray> header = ole->read(QStringLiteral("FileHeader"), 256, true);
        if (!header || header->size() < PROPERTIES_AT + 4 || !header->startsWith("HWP Document File"))
            return StructTitle::abstain(QStringLiteral("no HWP 5 file header"));
        const quint32 properties = le32(header->constData() + PROPERTIES_AT);
        // Tested before any other stream is read, since those of a locked document are ciphertext.
        // Bit 0 marks compression and bit 2 a distribution document, so 5 means both.
        if (properties & 2u) return StructTitle::locked();
        const bool compressed = properties & 1u;
        const bool distribution = properties & 4u;

        // Stored data is returned in full whatever `want` says, so an uncompressed section is
        // settled in the first round of the loop below.
        auto plain = [&](const QByteArray& stored, qint64 want, bool* whole) -> std::optional<QByteArray> {
            if (!compressed) {
                *whole = true;
                return stored;
            }
            return inflate_prefix(stored, want, whole);
        };

        const std::optional<QByteArray> docinfo_stored = ole->read(QStringLiteral("DocInfo"), MAX_DOCINFO_BYTES);
        bool whole = false;
        const std::optional<QByteArray> docinfo =
            docinfo_stored ? plain(*docinfo_stored, MAX_DOCINFO_BYTES, &whole) : std::nullopt;
        if (!docinfo) return StructTitle::abstain(QStringLiteral("unreadable DocInfo"));
        const std::vector<int> sizes = hwp_char_shape_sizes(*docinfo);

        const QString name = distribution ? QStringLiteral("ViewText/Section0") : QStringLiteral("BodyText/Section0");
        // A longer section is read to the bound: the first paragraphs are at its start.
        std::optional<QByteArray> stored = ole->read(name, MAX_SECTION_BYTES, /*allow_prefix=*/true);
        // Decryption comes before inflating, as the compressed data is what was encrypted. A
        // failure empties `stored` and ends in the same abstention as an unreadable stream.
        if (stored && distribution) stored = hwp_decrypt_view_text(*stored);
        if (!stored || clock.elapsed() > TIME_BUDGET_MS)
            return StructTitle::abstain(QStringLiteral("unreadable %1").arg(name));
        // Most documents need only the first few kilobytes of their section: inflate a
        // little, and more only when the paragraphs run past it.
        std::vector<StructParagraph> paragraphs;
        // The steps are 256 KiB, 2 MiB, 16 MiB and 32 MiB, so four rounds at most. Each round
        // inflates from the start again and replaces the earlier paragraphs.
        for (qint64 want = 256 * 1024;; want = std::min(want * 8, MAX_INFLATED_BYTES)) {
            const std::optional<QByteArray> section = plain(*stored, want, &whole);
            if (!section) return StructTitle::abstain(QStringLiteral("undecodable %1").arg(name));
            bool complete = false;
            paragraphs = hwp_section_paragraphs(*section, sizes, &complete);
            const auto non_blank = std::count_if(paragraphs.begin(), paragraphs.end(),
                                                 [](const StructParagraph& p) { return !py_strip(p.text).isEmpty(); });
            // A short section is fine when all of it was read and its last record is intact;
            // without that, missing paragraphs could just lie beyond the cut.
            if (non_blank >= STRUCT_PARAGRAPHS || (whole && complete)) break;
            // All the data is already here, so a larger `want` could not complete the cut record.
            if (whole) return StructTitle::abstain(QStringLiteral("truncated record stream"));
            if (want >= MAX_INFLATED_BYTES) return StructTitle::abstain(QStringLiteral("oversized %1").arg(name));
            if (clock.elapsed() > TIME_BUDGET_MS) break;
        }
        // Catches both the break above and a last round that found its paragraphs too late.
        if (clock.elapsed() > TIME_BUDGET_MS) return StructTitle::abstain(QStringLiteral("out of time"));
        return title_from_paragraphs(paragraphs);
    } catch (...) {
        // An abstention, not an error: hwp_name_candidates goes on to the text steps.
        return StructTitle::abstain(QStringLiteral("failed"));
    }
}

}  // namespace kelvora
