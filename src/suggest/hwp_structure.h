#pragma once
// Titles from a word-processor document's own structure (HWP 5 and HWPX): these parsers
// hand their paragraphs with type sizes to the shared rule of structure_title.h. The readers
// ask this first and fall back to their text steps when it abstains.
//
// Everything here is bounded: streams are read to fixed sizes, nesting is followed with
// explicit stacks of fixed depth, and the whole step stops at a time budget far below the
// caller's time-out. Nothing throws.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "suggest/structure_title.h"

namespace kelvora {

class StreamContainer;

// A HWP 5 file: FileHeader, DocInfo char shapes and the first body section (ViewText for
// distribution documents).
StructTitle hwp_structure_title(const QString& filepath);
// An HWPX package: header.xml char heights and the first section's paragraphs.
StructTitle hwpx_structure_title(const QString& filepath);

// The first body section of an HWPX package ("Contents/section0.xml" for nearly every
// document): the first member, in sorted order, whose name starts like one; empty if none.
QString hwpx_first_section(const StreamContainer& zip);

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
