#pragma once
// Page 1 of a PDF through Poppler: the encryption flag, page count, document-information
// title and the text of page 1; and rendering, for when MuPDF cannot render a page.

#include <QImage>
#include <QString>

#include "suggest/reader_streams.h"

namespace kelvora {

struct PopplerPage1 {
    ReadFailure failure = ReadFailure::none;  // cannot_open, encrypted, no_pages, corrupt
    bool encrypted = false;  // set for any encrypted document, also one that opens without a password
    int page_count = 0;
    QString title;  // document-information title; empty when there is none
    QString text;   // page 1 in reading order
};

PopplerPage1 poppler_read_page1(const QString& path);

// Renders page 1 as RGB at `zoom` times 72 dots per inch within the same bounds as MuPDF's
// rendering. A null image on failure.
QImage poppler_render_page1(const QString& path, double zoom, int max_width, qint64 max_pixels,
                            ReadFailure* failure = nullptr);

}  // namespace kelvora
