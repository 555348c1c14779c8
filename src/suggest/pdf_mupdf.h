#pragma once
// Page 1 of a PDF through MuPDF: page count, text spans with font size and baseline, plain
// text, the document-information title, and rendering. Every call opens the file in a
// context of its own, so calls may run on several threads at once; MuPDF errors never
// leave these functions.

#include <QImage>
#include <QString>

#include <chrono>
#include <vector>

#include "suggest/reader_streams.h"

namespace kelvora {

// One run of text with one font and size, in page coordinates (y grows downwards).
struct PdfSpan {
    double y = 0;      // baseline of the first character
    double size = 10;  // font size in points
    QString text;      // as extracted, untrimmed
};

struct MuPdfPage1 {
    ReadFailure failure = ReadFailure::none;  // cannot_open, encrypted, no_pages, corrupt, ...
    int page_count = 0;
    double page_height = 0;
    std::vector<PdfSpan> spans;  // document order
    QString plain_text;          // the page's text, lines in MuPDF's reading order
    QString title;               // document-information title; empty when there is none
};

// How long MuPDF may work on a page: a small file can hold a page whose content inflates
// to millions of drawing operators. Well within the 90 s the content analysis gives a PDF,
// so that a reader gives up by itself, also where nobody waits with a time-out.
inline constexpr std::chrono::milliseconds MUPDF_WORK_BUDGET{30'000};

// Reads everything the PDF reader needs from page 1 in one opening of the file. Work on
// the page stops at `deadline` (failure timed_out).
MuPdfPage1 mupdf_read_page1(const QString& path, std::chrono::steady_clock::time_point deadline =
                                                     std::chrono::steady_clock::now() + MUPDF_WORK_BUDGET);

// Renders page 1 into an RGB image at `zoom` times 72 dots per inch, reduced as needed to
// stay within `max_width` pixels wide and `max_pixels` in all. A null image on failure,
// also when rendering is still going on at `deadline` (failure timed_out).
QImage mupdf_render_page1(const QString& path, double zoom, int max_width, qint64 max_pixels,
                          ReadFailure* failure = nullptr,
                          std::chrono::steady_clock::time_point deadline =
                              std::chrono::steady_clock::now() + MUPDF_WORK_BUDGET);

}  // namespace kelvora
