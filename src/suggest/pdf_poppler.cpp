#include "suggest/pdf_poppler.h"

#include "suggest/pdf_render.h"

#include "suggest/reader_streams.h"

#include <cmath>
#include <memory>
#include <mutex>

#ifndef KELVORA_NO_POPPLER

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

namespace kelvora {

namespace {

// The error function belongs to the whole process, so call_once sets it a single time even when
// several threads open documents at once. The empty lambda swallows Poppler's messages, which
// would otherwise go to stderr.
void silence_poppler_once() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// Poppler's ustring holds UTF-16 units. The length is passed along, so the conversion does not
// search for a terminating zero.
QString to_qstring(const poppler::ustring& text) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), qsizetype(text.size()));
}

// Writes `failure` only when it returns null, so callers start it at none. A document that needs a
// password can still come back non-null but locked; callers must check for that before using its
// pages.
std::unique_ptr<poppler::document> open_document(const QString& path, ReadFailure& failure) {
    silence_poppler_once();
    const QByteArray name = document_file_name(path);
    if (name.isEmpty()) {
        failure = ReadFailure::cannot_open;
        return nullptr;
    }
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(name.toStdString()));
    if (!doc) failure = ReadFailure::corrupt;
    return doc;
}

}  // namespace

PopplerPage1 poppler_read_page1(const QString& path) {
    PopplerPage1 result;
    try {
        std::unique_ptr<poppler::document> doc = open_document(path, result.failure);
        if (!doc) return result;
        // Stricter than rendering, which refuses only locked documents: a file that is encrypted
        // but opens without a password is reported as encrypted here, with page count, title and
        // text left at their defaults.
        result.encrypted = doc->is_encrypted() || doc->is_locked();
        if (result.encrypted) {
            result.failure = ReadFailure::encrypted;
            return result;
        }
        result.page_count = doc->pages();
        if (result.page_count <= 0) {
            result.failure = ReadFailure::no_pages;
            return result;
        }
        result.title = to_qstring(doc->get_title());
        // Second try, straight from the information dictionary, for when the title getter gives
        // nothing.
        if (result.title.isEmpty()) result.title = to_qstring(doc->info_key("Title"));
        std::unique_ptr<poppler::page> page(doc->create_page(0));
        if (!page) {
            result.failure = ReadFailure::corrupt;
            return result;
        }
        // An empty rectangle means the whole page to Poppler.
        result.text = to_qstring(page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
    } catch (...) {
        // Fields filled before the exception keep their values, so `failure` has to be looked at
        // first.
        result.failure = ReadFailure::corrupt;
    }
    return result;
}

QImage poppler_render_page1(const QString& path, double zoom, int max_width, qint64 max_pixels, ReadFailure* failure) {
    ReadFailure why = ReadFailure::none;
    QImage out;
    try {
        std::unique_ptr<poppler::document> doc = open_document(path, why);
        if (doc && doc->is_locked()) why = ReadFailure::encrypted;
        else if (doc && doc->pages() <= 0) why = ReadFailure::no_pages;
        else if (doc) {
            std::unique_ptr<poppler::page> page(doc->create_page(0));
            if (page) {
                const poppler::rectf box = page->page_rect(poppler::crop_box);
                // The crop box is measured before the page's rotation, while the renderer applies
                // it. For a page turned sideways the sides are swapped, so that max_width limits
                // the width of the finished picture.
                double w = box.width(), h = box.height();
                if (page->orientation() == poppler::page::landscape || page->orientation() == poppler::page::seascape)
                    std::swap(w, h);
                const double scale = render_scale(w, h, zoom, max_width, max_pixels);
                poppler::page_renderer renderer;
                renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
                renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
                renderer.set_image_format(poppler::image::format_rgb24);
                // Resolution is in dots per inch and a PDF point is 1/72 inch, so a scale of 2
                // renders at 144.
                const poppler::image img = renderer.render_page(page.get(), 72.0 * scale, 72.0 * scale);
                // The QImage constructor only wraps Poppler's buffer, which dies with `img` at the
                // end of this block; copy() gives the result pixels of its own.
                if (img.is_valid() && img.format() == poppler::image::format_rgb24)
                    out = QImage(reinterpret_cast<const uchar*>(img.const_data()), img.width(), img.height(),
                                 img.bytes_per_row(), QImage::Format_RGB888)
                              .copy();  // 3 bytes a pixel, rows padded to 4 bytes
            }
            // One check covers a page that could not be created, an invalid rendering and an
            // unexpected pixel format, since each leaves `out` null.
            if (out.isNull()) why = ReadFailure::corrupt;
        }
    } catch (...) {
        out = QImage();
        why = ReadFailure::corrupt;
    }
    if (failure) *failure = why;
    return out;
}

}  // namespace kelvora

#else  // KELVORA_NO_POPPLER: a build without Poppler reads no PDF page through it, as if no file opened

namespace kelvora {

PopplerPage1 poppler_read_page1(const QString&) {
    PopplerPage1 page;
    page.failure = ReadFailure::cannot_open;
    return page;
}

QImage poppler_render_page1(const QString&, double, int, qint64, ReadFailure* failure) {
    if (failure) *failure = ReadFailure::cannot_open;
    return {};
}

}  // namespace kelvora

#endif  // KELVORA_NO_POPPLER
