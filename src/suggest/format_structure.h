#pragma once
// Structure steps of the other formats: each supplies its first paragraphs with their type
// sizes (or its own title fields) to the shared rule of structure_title.h. The readers ask
// these before their text steps. Bounded on hostile input (parts read to fixed prefixes,
// nesting followed to a fixed depth, a fixed number of nodes visited); nothing throws.

#include <QString>
#include <QStringList>

#include <vector>

#include "suggest/structure_title.h"

namespace kelvora {

struct NeuralDetection;

// DOCX: body paragraphs and table cells (text boxes included) in document order; sizes from
// the runs, their character and paragraph styles (basedOn chains) and the document defaults.
StructTitle docx_structure_title(const QString& filepath);

// XLSX: over the active sheet's first rows, a title cell above the table (merged across
// columns, or set larger or bold than the table), else a sheet name that is not a default
// one ("Sheet1", "시트1") of a workbook with a single sheet, else abstains. `table_cells`,
// when given, receives the text cells of the table's header row and the rows below it
// (names made of them are no names).
StructTitle xlsx_structure_title(const QString& filepath, QStringList* table_cells = nullptr);

// PPTX: slide 1's title (or centred title) placeholder, its subtitle and other shapes as
// context; else the shape with the largest run.
StructTitle pptx_structure_title(const QString& filepath);

// Plain text: a Markdown heading, a bracketed title ("【…】", "[제목] …"), a subject field,
// or a short first line followed by a blank line; else abstains.
StructTitle txt_structure_title(const QString& text);

// Recognized lines of an image or scanned page: the tallest lines read with high confidence
// in the upper part of the page, by the size of their detected boxes.
StructTitle image_structure_title(const std::vector<NeuralDetection>& detections, int image_height);

// The structure step of any document by its extension (an HWPX package saved as ".hwp"
// included); abstains for PDF and image files, whose structure comes with recognition.
StructTitle structure_title_of(const QString& filepath);

}  // namespace kelvora
