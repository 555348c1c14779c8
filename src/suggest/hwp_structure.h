#pragma once
// Titles from a word-processor document's own structure (HWP 5 and HWPX): the subject field
// of a form or letter ("제목 | 민원사항 알림"), or else the paragraph set in the largest
// type. The readers ask this first and fall back to their text steps when it abstains.
//
// Everything here is bounded: streams are read to fixed sizes, nesting is followed with
// explicit stacks of fixed depth, and the whole step stops at a time budget far below the
// caller's time-out. Nothing throws.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kelvora {

class StreamContainer;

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
    int body_size = 0;  // size of most text, 1/100 pt
    std::vector<StructParagraph> paragraphs;  // the paragraphs that were weighed

    static StructTitle abstain(const QString& why) {
        StructTitle t;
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

// A HWP 5 file: FileHeader, DocInfo char shapes and the first body section (ViewText for
// distribution documents).
StructTitle hwp_structure_title(const QString& filepath);
// An HWPX package: header.xml char heights and the first section's paragraphs.
StructTitle hwpx_structure_title(const QString& filepath);

// The first body section of an HWPX package ("Contents/section0.xml" for nearly every
// document): the first member, in sorted order, whose name starts like one; empty if none.
QString hwpx_first_section(const StreamContainer& zip);

// The reader's name from a structure title: nothing when the step abstained or the builder
// makes no name of it.
std::optional<QString> name_from_structure(const StructTitle& title, const QString& filepath);

// Parsing steps, exposed for tests and fuzzing. Each takes untrusted bytes.
// Char-shape sizes (1/100 pt) of a decompressed DocInfo stream, in id order.
std::vector<int> hwp_char_shape_sizes(const QByteArray& docinfo);
// Paragraphs of a decompressed body section; stops after STRUCT_PARAGRAPHS non-blank ones.
// `complete` is set false when the data ended inside a record (more data may help).
std::vector<StructParagraph> hwp_section_paragraphs(const QByteArray& section, const std::vector<int>& sizes,
                                                    bool* complete = nullptr);
// The plain section bytes of a distribution document's ViewText stream (still deflated when
// the document is compressed); nothing when it cannot be decrypted.
std::optional<QByteArray> hwp_decrypt_view_text(const QByteArray& stream);
// charPr heights (1/100 pt) of an HWPX header.xml, indexed by id (0 where none is given).
std::vector<int> hwpx_char_heights(const QByteArray& header_xml);
// Paragraphs of an HWPX section; `complete` is false when the XML ended before enough
// paragraphs were found (a longer prefix may help).
std::vector<StructParagraph> hwpx_section_paragraphs(const QByteArray& section_xml, const std::vector<int>& heights,
                                                     bool* complete = nullptr);

}  // namespace kelvora
