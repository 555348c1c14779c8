#include "organizer/name_tokens.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace kelvora {

const QSet<QString>& STOPWORDS() {
    static const QSet<QString> words = {
        "검토", "결과", "관련", "기타", "내용", "모음", "버전", "서류", "서식",
        "수정", "승인", "안내", "양식", "자료", "작성", "정리", "제출", "참고",
        "최종", "추가", "현황", "확인", "new",  "old",  "copy", "form", "temp",
        "draft", "final", "backup", "template", "공고", "문서", "완료", "초안", "파일",
    };
    return words;
}


QString extension_token(QStringView name) {
    NameTokenizer tokenizer;
    return tokenizer.extension_token(name).toString();
}

QStringView trim_unicode_space(QStringView s) {
    while (!s.isEmpty() && is_unicode_space(s.front().unicode())) s = s.sliced(1);
    while (!s.isEmpty() && is_unicode_space(s.back().unicode())) s.chop(1);
    return s;
}

QStringList tokenize_name(QStringView name, bool drop_ext) {
    QStringList out;
    NameTokenizer tokenizer;
    tokenizer.tokens(name, drop_ext, std::numeric_limits<int>::max(), [&out](QStringView t) { out << t.toString(); });
    return out;
}

namespace {

// Code point ending at position end (exclusive) and its length in UTF-16 units.
char32_t code_point_before(QStringView s, qsizetype end, int* units) {
    const char16_t last = s[end - 1].unicode();
    if (QChar::isLowSurrogate(last) && end >= 2 && QChar::isHighSurrogate(s[end - 2].unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(s[end - 2].unicode(), last);
    }
    *units = 1;
    return last;
}

// A unit that is surely no decimal digit: the common letters, looked at first.
inline bool surely_no_digit(char16_t c) {
    return c < 0x80 ? (c < u'0' || c > u'9') : (c >= 0xAC00 && c <= 0xD7A3);
}

// Number of UTF-16 units taken by the trailing run of decimal digits, up to max_digits
// digits; *digits receives the full run length in code points.
qsizetype trailing_digit_units(QStringView s, int max_digits, int* digits) {
    *digits = 0;
    if (s.isEmpty() || surely_no_digit(s.back().unicode())) return 0;
    qsizetype end = s.size();
    qsizetype units_within_max = 0;
    int count = 0;
    while (end > 0) {
        int units = 0;
        if (!QChar::isDigit(code_point_before(s, end, &units))) break;
        end -= units;
        ++count;
        if (count <= max_digits) units_within_max = s.size() - end;
    }
    *digits = count;
    return units_within_max;
}

bool all_digits(QStringView s) {
    if (!s.isEmpty() && surely_no_digit(s.front().unicode())) return false;
    int digits = 0;
    return trailing_digit_units(s, std::numeric_limits<int>::max(), &digits) == s.size();
}

qsizetype code_point_count(QStringView s) {
    qsizetype n = s.size();
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i].isLowSurrogate() && s[i - 1].isHighSurrogate()) --n;
    }
    return n;
}

bool is_version_mark(QStringView t) {
    if (t.size() >= 2 && t[0] == u'v' && all_digits(t.sliced(1))) return true;
    return t.startsWith(u"ver") && all_digits(t.sliced(3));
}

// Stop words grouped by length; words of up to four UTF-16 units packed into one number.
class StopwordSet {
public:
    StopwordSet() {
        for (const QString& w : STOPWORDS()) {
            if (w.size() <= 4) packed_[w.size()].push_back(pack(w));
            else longer_.push_back(w);
        }
        for (auto& keys : packed_) std::sort(keys.begin(), keys.end());
    }

    bool contains(QStringView t) const {
        if (t.size() <= 4) {
            const std::vector<quint64>& keys = packed_[t.size()];
            return std::binary_search(keys.begin(), keys.end(), pack(t));
        }
        return std::find(longer_.begin(), longer_.end(), t) != longer_.end();
    }

private:
    static quint64 pack(QStringView t) {
        quint64 key = 0;
        for (QChar c : t) key = (key << 16) | c.unicode();
        return key;
    }

    std::array<std::vector<quint64>, 5> packed_;
    std::vector<QString> longer_;
};

bool is_stopword(QStringView t) {
    static const StopwordSet words;
    return words.contains(t);
}

// Separator test for every UTF-16 unit, computed once.
class SeparatorTable {
public:
    SeparatorTable() {
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            if (is_unicode_space(c)) set(char16_t(c));
        }
        for (char16_t c : std::u16string_view(u"_-.,()[]{}+&@!#%~'\"\u00B7\u2027\u318D\u3008\u3009\u300A\u300B\u2033"))
            set(c);
    }
    const quint64* bits() const { return bits_.data(); }

private:
    void set(char16_t c) { bits_[c >> 6] |= quint64(1) << (c & 63); }

    std::array<quint64, 1024> bits_{};
};

// Characters whose lower case is themselves (Hangul, kana, CJK ideographs and marks).
bool is_caseless(char16_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0x2000 && c <= 0x206F);
}

}  // namespace

const quint64* NameTokenizer::separator_bits() {
    // The class [_\-\s.,()\[\]{}·‧ㆍ〈〉《》+&@!#%~'"″] with \s as Python's Unicode white space.
    static const SeparatorTable table;
    return table.bits();
}

QStringView NameTokenizer::lower(QStringView text) {
    // Most names are lower case, Hangul or digits already: those come back as they are.
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 ? (c >= u'A' && c <= u'Z') : !is_caseless(c)) break;
        ++i;
    }
    if (i == text.size()) return text;

    if (lower_.size() < size_t(text.size())) lower_.resize(size_t(text.size()) * 2);
    char16_t* out = lower_.data();
    std::copy(text.utf16(), text.utf16() + i, out);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        } else if (is_caseless(c)) {
            out[i] = c;
        } else {
            const QString lowered = text.toString().toLower();
            lower_.assign(QStringView(lowered).utf16(), size_t(lowered.size()));
            return QStringView(lower_.data(), lowered.size());
        }
    }
    return QStringView(lower_.data(), text.size());
}

QStringView NameTokenizer::extension_token(QStringView name) {
    const QStringView ext = name_extension(name);
    return ext.isEmpty() ? QStringView() : extension_token_of(ext);
}

QStringView NameTokenizer::extension_token_of(QStringView ext) {
    const QStringView lowered = lower(ext);
    ext_.assign(u"\0ext", 4);
    ext_.append(lowered.utf16(), size_t(lowered.size()));
    return QStringView(ext_.data(), qsizetype(ext_.size()));
}

bool NameTokenizer::clean(QStringView piece) {
    // A trailing date-like run: 6 to 8 digits go; of a longer run only the last 8 go.
    int digits = 0;
    const qsizetype cut = trailing_digit_units(piece, 8, &digits);
    if (digits >= 6) piece.chop(cut);
    if (piece.size() < 2 || (piece.size() < 4 && code_point_count(piece) < 2)) return false;
    token_ = lower(piece);
    return !all_digits(token_) && !is_version_mark(token_) && !is_stopword(token_);
}

}  // namespace kelvora
