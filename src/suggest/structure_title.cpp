// The title rule every format's structure step shares: the subject field of a form or
// letter, else the paragraph set in the largest type near the top.

#include "suggest/structure_title.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

#include "suggest/line_tools.h"
#include "suggest/reader_common.h"
#include "suggest/vocabulary.h"

namespace kelvora {

namespace {

constexpr int CONTEXT_PARAGRAPHS = 12;
constexpr int SUBJECT_WINDOW = 6;
constexpr int BARE_HEADING_CHARS = 6;  // paragraphs after a bare type where its subject may stand
constexpr double JOIN_SHARE = 0.85;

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

// One line, single blanks, letter-spaced Hangul joined ("위  촉  장" -> "위촉장"), without
// the comma of a headline that goes on in a second line it could not be joined to.
QString tidy_title(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return strip_chars(_collapse_spaced_korean(py_strip(QString(text).replace(blanks, QStringLiteral(" ")))), u" ,、·");
}

// The labels of a subject field: "제목", "건명", "사업명", "과제명", "주제", "件名",
// letter-spaced or not ("사 업 명").
#define SUBJECT_LABEL "(?:제\\s*목|건\\s*명|사\\s*업\\s*명|과\\s*제\\s*명|주\\s*제|件\\s*名)"

// A cell holding only a subject label, with or without a colon.
bool is_subject_label(const QString& text) {
    static const QRegularExpression label = make_regex(QStringLiteral("^" SUBJECT_LABEL "\\s*[:：]?$"));
    return label.match(py_strip(text)).hasMatch();
}

// A paragraph that is a label, a colon and its value ("제목: 민원사항 알림"); empty otherwise.
QString inline_subject(const QString& text) {
    static const QRegularExpression field = make_regex(QStringLiteral("^[\\s□■○●◎▶·-]*" SUBJECT_LABEL "\\s*[:：]\\s*(\\S.*)$"));
    const QRegularExpressionMatch m = field.match(py_strip(text));
    return m.hasMatch() ? py_strip(m.captured(1)) : QString();
}

// A drop cap, a bullet, a page number or a date is never the title, nor is a paragraph of
// body text set large.
constexpr qsizetype MAX_TITLE_CHARS = 150;
bool can_be_title(const QString& text) {
    return letter_count(text) >= 2 && char_count(text) <= MAX_TITLE_CHARS && !_is_noise_line(text);
}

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
    for (const StructParagraph* p : paragraphs) {
        const QString value = inline_subject(p->text);
        if (char_count(value) >= 2) return value;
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
        result.subject_field = true;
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

namespace {

// The subject under a title that is only a document type: the largest paragraph above body
// size among the next few, smaller than the title.
QString subject_below(const StructTitle& title) {
    const auto at = std::find_if(title.paragraphs.begin(), title.paragraphs.end(), [&](const StructParagraph& p) {
        return p.size == title.size && tidy_title(p.text) == title.title;
    });
    if (at == title.paragraphs.end()) return QString();
    const StructParagraph* best = nullptr;
    int seen = 0;
    for (auto it = at + 1; it != title.paragraphs.end() && seen < SUBJECT_WINDOW; ++it) {
        if (py_strip(it->text).isEmpty()) continue;
        ++seen;
        if (it->size > title.body_size && it->size < title.size && can_be_title(it->text) &&
            _is_heading_line(tidy_title(it->text)) && (!best || it->size > best->size))
            best = &*it;
    }
    return best ? tidy_title(best->text) : QString();
}

}  // namespace

void add_structure_names(std::vector<QString>& names, const StructTitle& title, const QString& filepath) {
    if (title.kind != StructTitle::Kind::title || title.title.isEmpty()) return;
    // A single short word set as the title ("입법예고", "위촉장", "보도자료") says what the
    // document is, rarely what it is about.
    const bool bare_heading = !title.title.contains(u' ') && char_count(title.title) <= BARE_HEADING_CHARS;
    if (title.subject_field) {
        const QString type = _detect_doc_type(title.context, /*strong_only=*/true);
        if (!type.isEmpty() && !title.title.contains(type))
            add_candidate(names, build_name(type + u' ' + title.title, title.context, filepath));
    }
    if (title.size > 0 && (bare_heading || DOC_TYPE_NAMES().contains(remove_spaces(title.title)))) {
        const QString subject = subject_below(title);
        if (!subject.isEmpty()) add_candidate(names, build_name(title.title + u' ' + subject, title.context, filepath));
    }
    add_candidate(names, name_from_structure(title, filepath));
    add_candidate(names, build_name(title.title, QString(), filepath));
}

}  // namespace kelvora
