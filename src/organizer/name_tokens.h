#pragma once
// Name tokens shared by the folder index and the recommendation.

#include <QChar>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <limits>
#include <string>
#include <string_view>

#include "platform/folder_entry.h"  // name_extension

namespace kelvora {

// Unicode white space as Python's str.isspace counts it (QChar::isSpace plus U+001C..U+001F).
inline bool is_unicode_space(char32_t c) { return QChar::isSpace(c) || (c >= 0x1C && c <= 0x1F); }
// Without leading and trailing white space of that kind.
QStringView trim_unicode_space(QStringView s);

inline std::u16string_view u16_view(QStringView s) { return {s.utf16(), size_t(s.size())}; }

// Lower-case tokens that carry no placement meaning (36 entries).
const QSet<QString>& STOPWORDS();

// U+0000 "ext" and the lower-case extension (".pdf" for "data.PDF"); empty without one.
// File names cannot hold U+0000, so these never collide with name tokens.
QString extension_token(QStringView name);
inline bool is_extension_token(QStringView token) { return !token.isEmpty() && token.front() == QChar(0); }

// Lower-case tokens of a name, in order, duplicates kept: split at separators, trailing
// 6-8 digit runs (dates) cut, and short, numeric, version and stop-word pieces dropped.
// File names with drop_ext true, folder names with drop_ext false.
QStringList tokenize_name(QStringView name, bool drop_ext = true);

// The tokenizer behind tokenize_name, reusing its buffers between names: the tokens it
// hands out are views that stay valid only during the call of the sink.
class NameTokenizer {
public:
    // Hands the first max_tokens tokens of name to sink(QStringView); returns their number.
    template <typename Sink>
    int tokens(QStringView name, bool drop_ext, int max_tokens, Sink&& sink);

    // The extension token of name (see extension_token), empty without extension.
    QStringView extension_token(QStringView name);
    // The same for an extension already split off (".PDF").
    QStringView extension_token_of(QStringView ext);

    // Lower case of text (Unicode, as QString::toLower): text itself when it has no upper
    // case, else a view valid until the next call; text must not be an earlier result.
    QStringView lower(QStringView text);

private:
    // Cleans one separator-free piece into lower_; false when the piece is dropped.
    bool clean(QStringView piece);
    // One bit per UTF-16 unit: set for the separators of the token pattern.
    static const quint64* separator_bits();

    std::u16string lower_;
    std::u16string ext_;
    QStringView token_;
};

template <typename Sink>
int NameTokenizer::tokens(QStringView name, bool drop_ext, int max_tokens, Sink&& sink) {
    if (drop_ext) name.chop(name_extension(name).size());
    const quint64* separators = separator_bits();
    int produced = 0;
    qsizetype start = -1;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i <= n && produced < max_tokens; ++i) {
        const char16_t c = i < n ? name[i].unicode() : u' ';
        if (!((separators[c >> 6] >> (c & 63)) & 1)) {
            if (start < 0) start = i;
            continue;
        }
        if (start >= 0 && clean(name.sliced(start, i - start))) {
            sink(token_);
            ++produced;
        }
        start = -1;
    }
    return produced;
}

}  // namespace kelvora
