// The title rule shared by HWP and HWPX, and the HWP 5 record structure: DocInfo's char
// shapes and the paragraphs of the first body section, table cells included.

#include "suggest/hwp_structure.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <map>

#include "suggest/line_tools.h"
#include "suggest/reader_common.h"
#include "suggest/reader_streams.h"

namespace kelvora {

namespace {

constexpr int CONTEXT_PARAGRAPHS = 12;
constexpr double JOIN_SHARE = 0.85;
constexpr qsizetype MAX_PARAGRAPH_CHARS = 4000;  // longer paragraphs are body text; the rest is dropped
constexpr qint64 MAX_DOCINFO_BYTES = 16 * 1024 * 1024;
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

constexpr quint32 four_cc(char a, char b, char c, char d) {
    return quint32(quint8(a)) << 24 | quint32(quint8(b)) << 16 | quint32(quint8(c)) << 8 | quint32(quint8(d));
}
constexpr quint32 CTRL_TABLE = four_cc('t', 'b', 'l', ' ');
// Page headers and footers, footnotes and endnotes: never the title.
constexpr quint32 CTRL_SKIPPED[] = {four_cc('h', 'e', 'a', 'd'), four_cc('f', 'o', 'o', 't'),
                                    four_cc('f', 'n', ' ', ' '), four_cc('e', 'n', ' ', ' ')};

quint32 le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

int letter_count(const QString& text) {
    int n = 0;
    for (char32_t c : text.toUcs4())
        if (QChar::isLetter(c)) ++n;
    return n;
}

int non_space_count(const QString& text) {
    int n = 0;
    for (QChar c : text)
        if (!c.isSpace()) ++n;
    return n;
}

QString pt(int hundredths) { return QString::number(hundredths / 100.0, 'g', 4) + QStringLiteral(" pt"); }

// "제목", "제 목", "건명", "件名", with or without a colon.
// One line, single blanks, letter-spaced Hangul joined ("위  촉  장" -> "위촉장"), without
// the comma of a headline that goes on in a second line it could not be joined to.
QString tidy_title(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return strip_chars(_collapse_spaced_korean(py_strip(QString(text).replace(blanks, QStringLiteral(" ")))), u" ,、·");
}

bool is_subject_label(const QString& text) {
    static const QRegularExpression label(QStringLiteral("^(?:제\\s*목|건\\s*명|件\\s*名)\\s*[:：]?$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return label.match(py_strip(text)).hasMatch();
}

// A drop cap, a bullet, a page number or a date is never the title.
bool can_be_title(const QString& text) { return letter_count(text) >= 2 && !_is_noise_line(text); }

std::optional<QString> subject_field(const std::vector<const StructParagraph*>& paragraphs) {
    // Cells in order of first appearance, each with its paragraphs' text.
    std::vector<std::pair<int, QString>> cells;
    for (const StructParagraph* p : paragraphs) {
        if (p->cell < 0) continue;
        if (cells.empty() || cells.back().first != p->cell) cells.emplace_back(p->cell, QString());
        QString& text = cells.back().second;
        if (!text.isEmpty() && !p->text.isEmpty()) text += u' ';
        text += p->text;
    }
    for (size_t i = 0; i + 1 < cells.size(); ++i) {
        if (!is_subject_label(cells[i].second)) continue;
        const QString value = py_strip(cells[i + 1].second);
        if (!value.isEmpty()) return value;
    }
    return std::nullopt;
}

}  // namespace

StructTitle title_from_paragraphs(const std::vector<StructParagraph>& all) {
    StructTitle result;
    // The first non-blank paragraphs, and the blank cell paragraphs among them (an empty
    // cell still separates a label from the next one).
    std::vector<const StructParagraph*> window;
    std::vector<const StructParagraph*> texts;
    for (const StructParagraph& p : all) {
        if (int(texts.size()) >= STRUCT_PARAGRAPHS) break;
        const bool blank = py_strip(p.text).isEmpty();
        if (!blank) texts.push_back(&p);
        if (!blank || p.cell >= 0) window.push_back(&p);
    }
    for (const StructParagraph* p : window) result.paragraphs.push_back(*p);
    QStringList context;
    for (size_t i = 0; i < texts.size() && int(i) < CONTEXT_PARAGRAPHS; ++i) context.append(py_strip(texts[i]->text));
    result.context = context.join(u'\n');
    if (texts.empty()) {
        result.why = QStringLiteral("no paragraphs");
        return result;
    }

    if (const std::optional<QString> subject = subject_field(window)) {
        result.kind = StructTitle::Kind::title;
        result.title = tidy_title(*subject);
        result.why = QStringLiteral("subject field: \"%1\"").arg(result.title);
        return result;
    }

    // Size of most text: the size that sets the most characters (on a tie, the smaller).
    std::map<int, qint64> chars_by_size;
    for (const StructParagraph* p : texts)
        if (p->size > 0) chars_by_size[p->size] += non_space_count(p->text);
    if (chars_by_size.empty()) {
        result.why = QStringLiteral("no character sizes");
        return result;
    }
    result.body_size = std::max_element(chars_by_size.begin(), chars_by_size.end(), [](const auto& a, const auto& b) {
                           return a.second < b.second;
                       })->first;

    std::vector<size_t> eligible;
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i]->size > 0 && can_be_title(texts[i]->text)) eligible.push_back(i);
    if (eligible.empty()) {
        result.why = QStringLiteral("no paragraph can be a title");
        return result;
    }
    size_t best = eligible.front();
    for (size_t i : eligible)
        if (texts[i]->size > texts[best]->size) best = i;
    const int largest = texts[best]->size;
    result.size = largest;
    const auto sharing =
        std::count_if(eligible.begin(), eligible.end(), [&](size_t i) { return texts[i]->size == largest; });
    if (largest <= result.body_size || sharing * 2 > qsizetype(eligible.size())) {
        result.why = QStringLiteral("largest type %1 says nothing (body %2, %3 of %4 paragraphs at that size)")
                         .arg(pt(largest), pt(result.body_size))
                         .arg(sharing)
                         .arg(eligible.size());
        return result;
    }

    QString title = py_strip(texts[best]->text);
    if (best + 1 < texts.size()) {
        const StructParagraph* next = texts[best + 1];
        const QString joined = title + u' ' + py_strip(next->text);
        if (next->size >= largest * JOIN_SHARE && can_be_title(next->text) && _is_heading_line(joined)) title = joined;
    }
    result.kind = StructTitle::Kind::title;
    result.title = tidy_title(title);
    result.why =
        QStringLiteral("largest type: \"%1\" at %2, body text %3").arg(result.title, pt(largest), pt(result.body_size));
    return result;
}

std::optional<QString> name_from_structure(const StructTitle& title, const QString& filepath) {
    if (title.kind != StructTitle::Kind::title || title.title.isEmpty()) return std::nullopt;
    return build_name(title.title, title.context, filepath);
}

// ---------------------------------------------------------------------------------------
// HWP 5 records

namespace {

struct Record {
    int tag = 0;
    int level = 0;
    QByteArrayView data;
};

// Walks a record stream; stops at the first record that does not fit (truncated()).
class RecordReader {
public:
    explicit RecordReader(const QByteArray& data) : data_(data) {}
    bool next(Record& r) {
        if (pos_ + 4 > data_.size()) {
            truncated_ = pos_ < data_.size();
            return false;
        }
        const quint32 header = le32(data_.constData() + pos_);
        qsizetype at = pos_ + 4;
        qint64 size = header >> 20;
        if (size == 0xFFF) {
            if (at + 4 > data_.size()) return truncate();
            size = le32(data_.constData() + at);
            at += 4;
        }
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
    int cell = -1;
    QString text;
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
    if (p.shapes.empty()) return 0;
    std::map<int, int> count;
    size_t run = 0;
    for (qsizetype i = 0; i < p.text.size(); ++i) {
        while (run + 1 < p.shapes.size() && p.shapes[run + 1].first <= p.positions[size_t(i)]) ++run;
        if (p.text[i].isSpace()) continue;
        const quint32 id = p.shapes[run].second;
        ++count[id < sizes.size() ? sizes[id] : 0];
    }
    count.erase(0);
    if (count.empty()) return 0;
    return std::max_element(count.begin(), count.end(),
                            [](const auto& a, const auto& b) {
                                return a.second < b.second || (a.second == b.second && a.first < b.first);
                            })
        ->first;
}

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
    while (rc == Z_OK && out.size() < want) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // the data ended early
    }
    inflateEnd(&z);
    if (out.isEmpty() && rc != Z_STREAM_END) return std::nullopt;
    *whole = out.size() < want;
    if (out.size() > want) out.truncate(qsizetype(want));
    return out;
}

// MSVC's rand(), which the word processor used to scramble a distribution document's key.
class MsvcRand {
public:
    explicit MsvcRand(quint32 seed) : state_(seed) {}
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7FFF);
    }

private:
    quint32 state_;
};

std::optional<QByteArray> aes128_ecb_decrypt(const QByteArray& key, QByteArrayView data) {
    const qsizetype whole = data.size() - data.size() % 16;
    if (key.size() != 16 || whole <= 0) return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return std::nullopt;
    QByteArray out(whole + 16, Qt::Uninitialized);
    int n = 0, tail = 0;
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

}  // namespace

std::vector<int> hwp_char_shape_sizes(const QByteArray& docinfo) {
    std::vector<int> sizes;
    RecordReader records(docinfo);
    Record r;
    while (records.next(r) && int(sizes.size()) < MAX_CHAR_SHAPES) {
        if (r.tag != TAG_CHAR_SHAPE) continue;
        const qint32 size = r.data.size() >= 46 ? qint32(le32(r.data.data() + 42)) : 0;
        sizes.push_back(size > 0 && size < 100000 ? size : 0);  // above 1000 pt: damaged
    }
    return sizes;
}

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
            if (!py_strip(p.text).isEmpty()) ++non_blank;
            out.push_back(std::move(p));
        }
        para = OpenParagraph{};
    };
    auto pop_to = [&](int level) {
        while (!stack.empty() && stack.back().level >= level) stack.pop_back();
    };

    RecordReader records(section);
    Record r;
    bool stopped = false;
    while (records.next(r)) {
        if (r.tag == TAG_PARA_HEADER) {
            close();
            if (non_blank >= STRUCT_PARAGRAPHS) {
                stopped = true;
                break;
            }
            // The paragraph belongs to the list (cell, text box, header) at its own level.
            while (!stack.empty() && stack.back().level > r.level) stack.pop_back();
            para.open = true;
            for (const Nesting& n : stack) {
                if (std::find(std::begin(CTRL_SKIPPED), std::end(CTRL_SKIPPED), n.ctrl) != std::end(CTRL_SKIPPED))
                    para.skipped = true;
            }
            if (!stack.empty() && stack.back().level == r.level) para.cell = stack.back().cell;
        } else if (r.tag == TAG_PARA_TEXT && para.open && para.text.isEmpty()) {
            decode_para_text(r.data, para);
        } else if (r.tag == TAG_PARA_CHAR_SHAPE && para.open && para.shapes.empty()) {
            for (qsizetype at = 0; at + 8 <= r.data.size() && para.shapes.size() < 4096; at += 8)
                para.shapes.emplace_back(le32(r.data.data() + at), le32(r.data.data() + at + 4));
        } else if (r.tag == TAG_CTRL_HEADER && r.level < MAX_LEVEL) {
            pop_to(r.level);
            stack.push_back({r.level, r.data.size() >= 4 ? le32(r.data.data()) : 0, -1});
        } else if (r.tag == TAG_LIST_HEADER) {
            pop_to(r.level);
            const quint32 owner = stack.empty() ? 0 : stack.back().ctrl;
            stack.push_back({r.level, owner, owner == CTRL_TABLE ? next_cell++ : -1});
        }
    }
    if (!stopped) close();
    if (complete) *complete = stopped || !records.truncated();
    return out;
}

std::optional<QByteArray> hwp_decrypt_view_text(const QByteArray& stream) {
    RecordReader records(stream);
    Record r;
    if (!records.next(r) || r.tag != TAG_DISTRIBUTE_DOC_DATA || r.data.size() < 256) return std::nullopt;
    QByteArray seed_data(r.data.data(), 256);
    const quint32 seed = le32(seed_data.constData());
    // Bytes 4..255 are XORed with rand() bytes, each repeated 1 to 16 times.
    MsvcRand rand(seed);
    int repeat = 0;
    char key_byte = 0;
    for (int i = 0; i < 256; ++i) {
        if (repeat == 0) {
            key_byte = char(rand.next() & 0xFF);
            repeat = (rand.next() & 0xF) + 1;
        }
        if (i >= 4) seed_data[i] = char(seed_data[i] ^ key_byte);
        --repeat;
    }
    const QByteArray key = seed_data.mid(4 + (seed & 0xF), 16);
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
        if (properties & 2u) return StructTitle::locked();
        const bool compressed = properties & 1u;
        const bool distribution = properties & 4u;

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
        if (stored && distribution) stored = hwp_decrypt_view_text(*stored);
        if (!stored || clock.elapsed() > TIME_BUDGET_MS)
            return StructTitle::abstain(QStringLiteral("unreadable %1").arg(name));
        // Most documents need only the first few kilobytes of their section: inflate a
        // little, and more only when the paragraphs run past it.
        std::vector<StructParagraph> paragraphs;
        for (qint64 want = 256 * 1024;; want = std::min(want * 8, MAX_INFLATED_BYTES)) {
            const std::optional<QByteArray> section = plain(*stored, want, &whole);
            if (!section) return StructTitle::abstain(QStringLiteral("undecodable %1").arg(name));
            bool complete = false;
            paragraphs = hwp_section_paragraphs(*section, sizes, &complete);
            const auto non_blank = std::count_if(paragraphs.begin(), paragraphs.end(),
                                                 [](const StructParagraph& p) { return !py_strip(p.text).isEmpty(); });
            if (non_blank >= STRUCT_PARAGRAPHS || (whole && complete)) break;
            if (whole) return StructTitle::abstain(QStringLiteral("truncated record stream"));
            if (want >= MAX_INFLATED_BYTES) return StructTitle::abstain(QStringLiteral("oversized %1").arg(name));
            if (clock.elapsed() > TIME_BUDGET_MS) break;
        }
        if (clock.elapsed() > TIME_BUDGET_MS) return StructTitle::abstain(QStringLiteral("out of time"));
        return title_from_paragraphs(paragraphs);
    } catch (...) {
        return StructTitle::abstain(QStringLiteral("failed"));
    }
}

}  // namespace kelvora
