#pragma once
// Document readers: one function per format, from the path of a file to a base name taken
// from the beginning of its content (no extension, at most 50 characters, words joined by
// '_'), or nothing. Readers never throw, never show anything, share no mutable state and
// may run on several threads at once; a damaged, encrypted, empty, oversized or mislabelled
// file gives nothing. A value, when there is one, is never empty.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

#include "suggest/pdf_mupdf.h"

namespace kelvora {

using DocumentReader = std::optional<QString> (*)(const QString& filepath);

// Gives up by itself when page 1 keeps MuPDF at work for longer than MUPDF_WORK_BUDGET.
std::optional<QString> extract_from_pdf(const QString& filepath);
// Changes how long one PDF reading may keep MuPDF at work, for the whole process (tests
// shorten it); zero or less restores the default.
void _set_pdf_work_budget(std::chrono::milliseconds budget);
std::optional<QString> extract_from_hwp(const QString& filepath);
std::optional<QString> extract_from_hwpx(const QString& filepath);
std::optional<QString> extract_from_docx(const QString& filepath);
// Only ".xlsx" (any case); other extensions give nothing at once.
std::optional<QString> extract_from_xlsx(const QString& filepath);
// Also handed ".ppt" files, which give nothing unless they are PPTX packages.
std::optional<QString> extract_from_pptx(const QString& filepath);
std::optional<QString> extract_from_txt(const QString& filepath);
// Any format of the image extensions below, through text recognition.
std::optional<QString> extract_from_image(const QString& filepath);

// Every name a reader can give, best first and without repeats: the structure step's title
// ahead of the text steps' result, then what else the file offers (a metadata title, the
// other text steps). The reader itself answers with the first. Same guarantees as above.
using CandidateReader = std::vector<QString> (*)(const QString& filepath);
std::vector<QString> pdf_name_candidates(const QString& filepath);
std::vector<QString> hwp_name_candidates(const QString& filepath);
std::vector<QString> hwpx_name_candidates(const QString& filepath);
std::vector<QString> docx_name_candidates(const QString& filepath);
std::vector<QString> xlsx_name_candidates(const QString& filepath);
std::vector<QString> pptx_name_candidates(const QString& filepath);
std::vector<QString> txt_name_candidates(const QString& filepath);
std::vector<QString> image_name_candidates(const QString& filepath);

// The start of a text file (its first 4096 characters in the first encoding that decodes
// them strictly), line ends made '\n'; nothing when it is blank or unreadable.
std::optional<QString> _read_text_start(const QString& filepath);

// An image file decoded for recognition: refused (null) above 100 megapixels or 30,000
// pixels a side, decoded at a reduced size above the recognition bounds, upright by its
// orientation tag.
QImage load_image_bounded(const QString& path);

// The reader for a lower-case extension with its dot (".pdf"); nothing for a format
// without one (".xls", ".doc", ".zip", ...).
DocumentReader reader_for_extension(const QString& extension);
// The candidate reader for a lower-case extension with its dot; nothing where
// reader_for_extension has none.
CandidateReader candidates_for_extension(const QString& extension);
// The extensions that have a reader, lower case with the dot.
const QStringList& reader_extensions();

// Title of page 1 from its largest text near the top (up to three spans of at least 0.9
// times the largest font size, in the top 40 % of the page when any text lies there);
// nothing when no span qualifies or the file cannot be read.
std::optional<QString> _extract_title_from_pdf_blocks(const QString& filepath);
// The same choice over spans already read.
std::optional<QString> _title_from_pdf_spans(const std::vector<PdfSpan>& spans, double page_height);

// The first readable run of UTF-16LE text in raw bytes (Hangul, Hangul Jamo and printable
// ASCII, at least 3 characters, trimmed) among the first 15 runs that is not a noise line,
// not a container stream name and looks like text rather than binary data.
std::optional<QString> _extract_text_from_hwp_raw(const QByteArray& data);

}  // namespace kelvora
