#pragma once
// Name tokens shared by the folder index and the recommendation.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <limits>

namespace kelvora {

// Unicode white space as Python's str.isspace counts it (QChar::isSpace plus U+001C..U+001F).
inline bool is_unicode_space(char32_t c) { return QChar::isSpace(c) || (c >= 0x1C && c <= 0x1F); }
// Without leading and trailing white space of that kind.
QStringView trim_unicode_space(QStringView s);

// Lower-case tokens that carry no placement meaning (36 entries).
const QSet<QString>& STOPWORDS();

// The extension of a file name with its dot ("a.b.c" -> ".c"); empty when the name has
// none, or when only dots precede its last dot (".bashrc", "...").
QStringView name_extension(QStringView name);

// U+0000 "ext" and the lower-case extension (".pdf" for "data.PDF"); empty without one.
// File names cannot hold U+0000, so these never collide with name tokens.
QString extension_token(QStringView name);
inline bool is_extension_token(QStringView token) {
    return !token.isEmpty() && token.front() == QChar(0);
}

// Lower-case tokens of a name, in order, duplicates kept: split at separators, trailing
// 6-8 digit runs (dates) cut, and short, numeric, version and stop-word pieces dropped.
// File names with drop_ext true, folder names with drop_ext false.
QStringList tokenize_name(QStringView name, bool drop_ext = true);

// Same as tokenize_name, but stops after max_tokens tokens and hands each to sink.
// Returns the number of tokens handed over.
template <typename Sink>
int for_each_name_token(QStringView name, bool drop_ext, int max_tokens, Sink&& sink);

namespace detail {
// Cleans one separator-free piece; returns false when the piece is dropped.
bool _clean_token(QStringView piece, QString& out);
bool _is_token_separator(char16_t c);
}  // namespace detail

template <typename Sink>
int for_each_name_token(QStringView name, bool drop_ext, int max_tokens, Sink&& sink) {
    if (drop_ext) name.chop(name_extension(name).size());
    int produced = 0;
    QString token;
    qsizetype start = -1;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i <= n && produced < max_tokens; ++i) {
        const bool sep = i == n || detail::_is_token_separator(name[i].unicode());
        if (!sep) {
            if (start < 0) start = i;
            continue;
        }
        if (start >= 0 && detail::_clean_token(name.sliced(start, i - start), token)) {
            sink(token);
            ++produced;
        }
        start = -1;
    }
    return produced;
}

}  // namespace kelvora
