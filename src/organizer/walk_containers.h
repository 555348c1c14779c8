/*
 * Gives the walk cheap lookups by keeping its data in flat vectors that grow and are reused.
 * TokenDict turns a token into a dense id, which can then index the counters of Tally; NodeSet
 * tells whether a location was met before; NameDecoder turns raw UTF-8 names into UTF-16. Both
 * hash tables probe linearly, never remove an entry and grow before they fill up, so a probe
 * always ends at a match or an empty slot. Views handed out point into internal buffers and last
 * only until those change.
 */
#pragma once
// Compact containers of the folder index walk: token ids, visited locations, per-token
// counters and a reusable name decoder. Used by one thread at a time.

#include <QString>
#include <QStringView>
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvora::walk {

// Also marks an empty slot in TokenDict, so it can never serve as a real id.
inline constexpr quint32 NO_TOKEN = std::numeric_limits<quint32>::max();

// Token text <-> dense id. Open addressing over texts kept back to back, so that looking
// up a token already seen costs no allocation; short tokens are compared without
// touching the texts at all.
class TokenDict {
public:
    // Returns the known id, or stores the token under the next one: 0, 1, 2 and so on. A new token
    // must not point into this dictionary's own text, which may move while it is appended.
    quint32 intern(QStringView token) {
        // Keeps the table at most three quarters full: with 1024 slots and 768 tokens held, 769 *
        // 4 = 3076 exceeds 3072 and it doubles. This must come before a slot is chosen, since
        // growing moves the slots. The first call goes from 0 to 1024.
        if ((spans_.size() + 1) * 4 > slots_.size() * 3) grow();
        const quint32 hash = hash_of(token);
        const quint64 packed = pack(token);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.id == NO_TOKEN) {
                slot = {hash, quint32(spans_.size())};
                spans_.push_back({quint32(text_.size()), quint32(token.size()), packed});
                text_.insert(text_.end(), token.utf16(), token.utf16() + token.size());
                return slot.id;
            }
            if (slot.hash == hash && same(spans_[slot.id], token, packed)) return slot.id;
        }
    }
    quint32 size() const { return quint32(spans_.size()); }
    // Valid until a new token is interned; the id must be one that intern returned.
    QStringView view(quint32 id) const {
        const Span& span = spans_[id];
        return QStringView(text_.data() + span.offset, qsizetype(span.size));
    }
    // The position in the result equals the id, and the strings are copies that outlive the
    // dictionary.
    std::vector<QString> strings() const {
        std::vector<QString> out;
        out.reserve(spans_.size());
        for (quint32 id = 0; id < size(); ++id) out.push_back(view(id).toString());
        return out;
    }

private:
    struct Slot {
        quint32 hash = 0;
        quint32 id = NO_TOKEN;
    };
    struct Span {
        quint32 offset;
        quint32 size;
        quint64 packed;  // the first four units
    };

    static quint32 hash_of(QStringView token) {
        quint64 h = 0xcbf29ce484222325ULL;
        for (QChar c : token) h = (h ^ c.unicode()) * 0x100000001b3ULL;
        // Only the low bits choose a slot, so the high half is folded into them.
        return quint32(h ^ (h >> 32));
    }
    // "ab" gives 0x00610062. Leading zero units vanish in the result, which is why same() compares
    // the sizes too.
    static quint64 pack(QStringView token) {
        quint64 packed = 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(token.size(), 4); ++i) packed = (packed << 16) | token[i].unicode();
        return packed;
    }
    bool same(const Span& span, QStringView token, quint64 packed) const {
        if (span.size != quint32(token.size()) || span.packed != packed) return false;
        // For "abcde" only the "e" is read from the stored text; the packed value has settled the
        // first four units.
        return token.size() <= 4 || std::equal(token.begin() + 4, token.end(), text_.begin() + span.offset + 4);
    }

    void grow() {
        // Starting at 1024 and doubling keeps the size a power of two, which the mask needs. Slots
        // move by their stored hash and keep their ids, so neither the texts nor the spans are
        // read.
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(1024, slots_.size() * 2)));
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id == NO_TOKEN) continue;
            size_t i = slot.hash & mask_;
            while (slots_[i].id != NO_TOKEN) i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    std::vector<Span> spans_;
    std::vector<char16_t> text_;
};

// Set of (device, inode) pairs, open addressing.
class NodeSet {
public:
    // False when the pair was there already.
    bool insert(quint64 device, quint64 inode) {
        // Grows beyond half full: with 512 pairs in 1024 slots, the next call makes it 2048.
        if ((size_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = hash(device, inode) & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.used) {
                slot = {device, inode, true};
                ++size_;
                return true;
            }
            if (slot.device == device && slot.inode == inode) return false;
        }
    }

private:
    struct Slot {
        quint64 device = 0;
        quint64 inode = 0;
        // A flag of its own, because zero device and inode numbers could be a real pair.
        bool used = false;
    };

    static size_t hash(quint64 device, quint64 inode) {
        quint64 h = (inode ^ (device * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
        return size_t(h ^ (h >> 31));
    }

    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(1024, slots_.size() * 2)));
        mask_ = slots_.size() - 1;
        // insert() counts every pair again. It cannot grow the table from here, as the new one is
        // at most a quarter full.
        size_ = 0;
        for (const Slot& slot : old)
            if (slot.used) insert(slot.device, slot.inode);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

// Per-token counters that reset in time proportional to what was touched.
class Tally {
public:
    void add(quint32 id, quint32 n = 1) {
        // Growing at least twofold keeps rising ids cheap: id 5 on an empty tally makes 6
        // counters, then id 6 makes 12.
        if (id >= counts_.size()) counts_.resize(std::max<size_t>(id + 1, counts_.size() * 2), 0);
        // An id is listed when its count leaves zero, so n must be above zero for it to appear
        // once.
        if (counts_[id] == 0) touched_.push_back(id);
        counts_[id] += n;
    }
    quint32 get(quint32 id) const { return id < counts_.size() ? counts_[id] : 0; }
    const std::vector<quint32>& touched() const { return touched_; }
    // Keeps the memory for the next round; read touched() before calling this.
    void clear() {
        for (quint32 id : touched_) counts_[id] = 0;
        touched_.clear();
    }

private:
    std::vector<quint32> counts_;
    std::vector<quint32> touched_;
};


// Decodes UTF-8 names, reusing one buffer. Well-formed input (the usual case) is decoded
// here; anything else goes to Qt, which replaces what is malformed.
class NameDecoder {
public:
    // The view is good until the next decode, which overwrites the buffer.
    QStringView decode(std::string_view utf8) {
        if (out_.size() < utf8.size()) out_.resize(utf8.size() * 2);  // UTF-16 never needs more units than UTF-8 bytes
        char16_t* const begin = out_.data();
        char16_t* out = begin;
        const auto* in = reinterpret_cast<const uchar*>(utf8.data());
        const uchar* const end = in + utf8.size();
        while (in < end) {
            const uchar b = *in;
            if (b < 0x80) {
                *out++ = b;
                ++in;
                continue;
            }
            const ptrdiff_t left = end - in;
            // The length test comes first so that no byte past the end is read. The last two
            // conditions refuse overlong forms and encoded surrogates. EC 83 88 gives 0xC000 |
            // 0xC0 | 0x08 = U+C0C8.
            if (b >= 0xE0 && b <= 0xEF && left >= 3 && (in[1] & 0xC0) == 0x80 && (in[2] & 0xC0) == 0x80 &&
                (b != 0xE0 || in[1] >= 0xA0) && (b != 0xED || in[1] < 0xA0)) {
                *out++ = char16_t(((b & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
                in += 3;
            } else if (b >= 0xC2 && b <= 0xDF && left >= 2 && (in[1] & 0xC0) == 0x80) {
                *out++ = char16_t(((b & 0x1F) << 6) | (in[1] & 0x3F));
                in += 2;
            } else if (b >= 0xF0 && b <= 0xF4 && left >= 4 && (in[1] & 0xC0) == 0x80 && (in[2] & 0xC0) == 0x80 &&
                       (in[3] & 0xC0) == 0x80 && (b != 0xF0 || in[1] >= 0x90) && (b != 0xF4 || in[1] < 0x90)) {
                // F0 9F 98 80 gives U+1F600, written as the pair D83D DE00.
                const char32_t cp =
                    char32_t(((b & 0x07) << 18) | ((in[1] & 0x3F) << 12) | ((in[2] & 0x3F) << 6) | (in[3] & 0x3F));
                *out++ = QChar::highSurrogate(cp);
                *out++ = QChar::lowSurrogate(cp);
                in += 4;
            } else {
                // Malformed: let Qt decide what replaces what.
                fallback_ = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
                // The whole name was decoded again, so units already written to the buffer are
                // dropped. The member keeps the text alive behind the view.
                return fallback_;
            }
        }
        return QStringView(begin, out - begin);
    }

private:
    std::u16string out_;
    QString fallback_;
};

}  // namespace kelvora::walk
