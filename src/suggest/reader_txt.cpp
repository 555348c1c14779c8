// Plain text: the first 4096 characters in the first encoding that decodes them strictly;
// a title the text marks as one (heading, bracketed title, subject field, a short first
// line set apart), else the name builder over the whole start.

#include <QRegularExpression>

#include "suggest/format_structure.h"
#include "suggest/line_tools.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"
#include "suggest/reader_streams.h"
#include "suggest/text_decode.h"

namespace kelvora {

namespace {

constexpr qsizetype MAX_CHARS = 4096;
constexpr qint64 CHUNK = 8192;
constexpr qint64 MAX_BYTES = 4 * CHUNK;  // 4096 characters take at most 16 KB in any of the encodings

// The file's first 4096 characters in `encoding`, decoded chunk by chunk as far as needed;
// nothing on an invalid sequence.
std::optional<QString> read_start(const QByteArray& head, bool whole_file, const char* encoding) {
    for (qint64 take = CHUNK;; take += CHUNK) {
        const bool complete = whole_file && take >= head.size();
        std::optional<QString> text = decode_strict(head.left(take), encoding, complete);
        if (!text) return std::nullopt;
        if (char_count(*text) >= MAX_CHARS || take >= head.size()) return char_left(*text, MAX_CHARS);
    }
}

}  // namespace

std::optional<QString> _read_text_start(const QString& filepath) {
    std::optional<QByteArray> read = read_file_head(filepath, MAX_BYTES + 1);
    if (!read) return std::nullopt;
    QByteArray head = std::move(*read);
    const bool whole_file = head.size() <= MAX_BYTES;
    head.truncate(MAX_BYTES);
    for (const char* encoding : {"utf-8", "cp949", "euc-kr", "utf-16"}) {
        std::optional<QString> text = read_start(head, whole_file, encoding);
        if (!text) continue;
        text->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text->replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Text that decodes and is blank is a blank file: other encodings would only
        // turn its blanks into letters.
        if (py_strip(*text).isEmpty()) return std::nullopt;
        return text;
    }
    return std::nullopt;
}

namespace {

// A line that a writer set as the title: "# 제목", "【제목】", "[제목] 회의록".
QString marked_title(const QString& line) {
    static const QRegularExpression marks = make_regex(
        u"^(?:#{1,3}\\s+(.+?)\\s*#*|【\\s*(.+?)\\s*】|\\[\\s*(?:제\\s*목|title)\\s*\\]\\s*[:：]?\\s*(.+))$", true);
    const QRegularExpressionMatch m = marks.match(line);
    if (!m.hasMatch()) return QString();
    for (int i = 1; i <= 3; ++i)
        if (!m.captured(i).isEmpty()) return m.captured(i);
    return QString();
}

constexpr int TITLE_LINES = 10;
constexpr int ENTRY_LIST = 3;  // this many short lines set apart make a list of entries

// Whether lines[i] is a short line with a blank line (or the start) before it and a blank
// line after it.
bool set_apart(const QStringList& lines, qsizetype i) {
    return i + 1 < lines.size() && !py_strip(lines[i]).isEmpty() && py_strip(lines[i + 1]).isEmpty() &&
           (i == 0 || py_strip(lines[i - 1]).isEmpty()) && _is_heading_line(py_strip(lines[i]));
}

// A glossary or list of entries ("Semantic Search" / blank / definition ...): its first
// line is the first entry, not the title of the text.
bool is_entry_list(const QStringList& lines) {
    int entries = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) entries += set_apart(lines, i);
    return entries >= ENTRY_LIST;
}

}  // namespace

StructTitle txt_structure_title(const QString& text) {
    const QStringList lines = split_lines(text);
    std::vector<StructParagraph> paragraphs;
    QStringList context;
    for (const QString& line : lines) {
        if (!py_strip(line).isEmpty() && context.size() < 12) context.append(py_strip(line));
        paragraphs.push_back({line, 0, -1});
    }
    auto titled = [&](const QString& title, const QString& why) {
        return StructTitle::chosen(_collapse_spaced_korean(py_strip(title)), context.join(u'\n'), why);
    };
    int seen = 0;
    for (const QString& line : lines) {
        if (py_strip(line).isEmpty()) continue;
        if (++seen > TITLE_LINES) break;
        const QString marked = marked_title(py_strip(line));
        if (char_count(marked) >= 2 && !_is_noise_line(marked)) return titled(marked, QStringLiteral("marked title"));
    }
    // A subject field ("제목: ...") among the first lines.
    StructTitle field = title_from_paragraphs(paragraphs);
    if (field.kind == StructTitle::Kind::title) return field;
    if (is_entry_list(lines)) return StructTitle::abstain(QStringLiteral("a list of entries"));
    // A short first line set apart by a blank line.
    qsizetype first = 0;
    while (first < lines.size() && py_strip(lines[first]).isEmpty()) ++first;
    if (set_apart(lines, first)) {
        const QString line = py_strip(lines[first]);
        if (char_count(line) >= 2 && _is_heading_line(line) && !_is_noise_line(line) && _score_candidate(line) > 0 &&
            !line.endsWith(u'.'))
            return titled(line, QStringLiteral("first line set apart"));
    }
    return StructTitle::abstain(QStringLiteral("no marked title"));
}

std::vector<QString> txt_name_candidates(const QString& filepath) {
    std::vector<QString> names;
    try {
        const std::optional<QString> text = _read_text_start(filepath);
        if (!text) return names;
        add_structure_names(names, txt_structure_title(*text), filepath);
        // The text steps would name a list after its first entry.
        if (!is_entry_list(split_lines(*text))) add_candidate(names, build_name(*text, QString(), filepath));
    } catch (...) {
    }
    return names;
}

std::optional<QString> extract_from_txt(const QString& filepath) { return first_candidate(txt_name_candidates(filepath)); }

}  // namespace kelvora
