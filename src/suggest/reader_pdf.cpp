// PDF: MuPDF's page 1 (title from the largest text, metadata title, text layer), then
// Poppler's, then recognition of page 1 rendered at 144 dpi.

#include "suggest/line_tools.h"
#include "suggest/ocr.h"
#include "suggest/pdf_mupdf.h"
#include "suggest/pdf_poppler.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"

namespace kelvora {

namespace {

constexpr double RENDER_ZOOM = 2.0;  // 144 dpi
constexpr int MIN_LAYER_CHARS = 5;

enum class Step { done, next };

struct PdfState {
    QString layer_text;
    std::optional<QString> name;
};

Step mupdf_step(const QString& path, PdfState& state) {
    const MuPdfPage1 page = mupdf_read_page1(path);
    // An empty or locked document ends the reader; other failures leave it to Poppler.
    if (page.failure == ReadFailure::no_pages || page.failure == ReadFailure::encrypted) return Step::done;
    if (page.failure != ReadFailure::none) return Step::next;
    if (const std::optional<QString> title = _title_from_pdf_spans(page.spans, page.page_height)) {
        if ((state.name = build_name(*title, page.plain_text, path))) return Step::done;
    }
    if (usable_meta_title(page.title, path)) {
        if ((state.name = build_name(py_strip(page.title), page.plain_text, path))) return Step::done;
    }
    if (has_text(page.plain_text, MIN_LAYER_CHARS)) state.layer_text = page.plain_text;
    return Step::next;
}

Step poppler_step(const QString& path, PdfState& state) {
    const PopplerPage1 page = poppler_read_page1(path);
    if (page.failure == ReadFailure::encrypted || page.failure == ReadFailure::no_pages) return Step::done;
    if (page.failure != ReadFailure::none) return Step::next;
    if (usable_meta_title(page.title, path)) {
        if ((state.name = build_name(py_strip(page.title), page.text, path))) return Step::done;
    }
    if (has_text(page.text, MIN_LAYER_CHARS)) state.layer_text = page.text;
    return Step::next;
}

std::optional<QString> recognition_step(const QString& path) {
    ReadFailure why = ReadFailure::none;
    QImage page = mupdf_render_page1(path, RENDER_ZOOM, MAX_OCR_WIDTH, MAX_OCR_PIXELS, &why);
    if (page.isNull() && why != ReadFailure::no_pages && why != ReadFailure::encrypted)
        page = poppler_render_page1(path, RENDER_ZOOM, MAX_OCR_WIDTH, MAX_OCR_PIXELS, &why);
    if (page.isNull()) return std::nullopt;
    return name_from_recognition(page, path);
}

}  // namespace

std::optional<QString> extract_from_pdf(const QString& filepath) {
    try {
        PdfState state;
        if (mupdf_step(filepath, state) == Step::done) return state.name;
        if (state.layer_text.isEmpty() && poppler_step(filepath, state) == Step::done) return state.name;
        if (!state.layer_text.isEmpty()) {
            if (std::optional<QString> name = build_name(state.layer_text, state.layer_text, filepath)) return name;
        }
        return recognition_step(filepath);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace kelvora
