#pragma once
// Titles from a document's own structure, whatever its format: each format's parser only
// supplies its first paragraphs (table cells included) with their type sizes, and this one
// rule picks the title: the subject field of a form or letter ("제목 | 민원사항 알림",
// "사 업 명: ..."), else the paragraph set in the largest type near the top. The readers ask
// their structure step first and fall back to their text steps when it abstains.

#include <QString>

#include <optional>
#include <vector>

namespace kelvora {

// One paragraph in document order, table cells included.
struct StructParagraph {
    QString text;
    int size = 0;   // dominant character size in 1/100 pt; 0 when unknown
    int cell = -1;  // table cell it belongs to (numbered in document order), -1 outside tables
};

struct StructTitle {
    enum class Kind {
        title,      // a title was chosen
        abstained,  // the structure says nothing; the reader's text steps answer
        encrypted,  // a locked document: nothing at all is read from it
    };
    Kind kind = Kind::abstained;
    QString title;      // chosen title, letter-spaced Hangul collapsed
    QString context;    // the first paragraphs, one per line
    QString why;        // how the title was chosen, or why the step abstained
    int size = 0;       // chosen paragraph's size, 1/100 pt (0 for a subject field)
    bool subject_field = false;  // the title is the value of a form's subject field
    int body_size = 0;  // size of most text, 1/100 pt
    std::vector<StructParagraph> paragraphs;  // the paragraphs that were weighed

    static StructTitle abstain(const QString& why) {
        StructTitle t;
        t.why = why;
        return t;
    }
    static StructTitle chosen(const QString& title, const QString& context, const QString& why) {
        StructTitle t;
        t.kind = Kind::title;
        t.title = title;
        t.context = context;
        t.why = why;
        return t;
    }
    static StructTitle locked() {
        StructTitle t;
        t.kind = Kind::encrypted;
        t.why = QStringLiteral("password-protected document");
        return t;
    }
};

// The paragraphs that count: the first 30 that are not blank.
inline constexpr int STRUCT_PARAGRAPHS = 30;

// The rule over parsed paragraphs (those after the first STRUCT_PARAGRAPHS non-blank ones
// are ignored).
StructTitle title_from_paragraphs(const std::vector<StructParagraph>& paragraphs);

// The reader's name from a structure title: nothing when the step abstained or the builder
// makes no name of it.
std::optional<QString> name_from_structure(const StructTitle& title, const QString& filepath);

// Adds the names a structure title gives to a reader's candidates, best first: a subject
// field's value after the document type its context names ("제안요청서 야생동물 ..."), or a
// title that is only a type ("입법예고", "위촉장") with the subject set below it in larger
// type than the body; the builder's name of the title with its context; the title alone.
void add_structure_names(std::vector<QString>& names, const StructTitle& title, const QString& filepath);

}  // namespace kelvora
