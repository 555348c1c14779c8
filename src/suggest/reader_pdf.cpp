// PDF: MuPDF's page 1 (title from the largest text, metadata title, text layer), then
// Poppler's, then recognition of page 1 rendered at 144 dpi. The MuPDF work of one call
// shares one deadline; a page that is still being read or drawn there ends the reader.

#include "suggest/line_tools.h"
#include "suggest/ocr.h"
#include "suggest/pdf_mupdf.h"
#include "suggest/pdf_poppler.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"

#include <atomic>

namespace kelvora {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::chrono::milliseconds::rep> work_budget_ms{MUPDF_WORK_BUDGET.count()};

constexpr double RENDER_ZOOM = 2.0;  // 144 dpi
constexpr int MIN_LAYER_CHARS = 5;

enum class Step { done, next };

struct PdfState {
    Clock::time_point deadline;
    QString layer_text;
    std::optional<QString> name;
};

Step mupdf_step(const QString& path, PdfState& state) {
    const MuPdfPage1 page = mupdf_read_page1(path, state.deadline);
    // An empty or locked document, or a page too costly to read, ends the reader; other
    // failures leave it to Poppler.
    if (page.failure == ReadFailure::no_pages || page.failure == ReadFailure::encrypted ||
        page.failure == ReadFailure::timed_out)
        return Step::done;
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

std::optional<QString> recognition_step(const QString& path, const PdfState& state) {
    ReadFailure why = ReadFailure::none;
    QImage page = mupdf_render_page1(path, RENDER_ZOOM, MAX_OCR_WIDTH, MAX_OCR_PIXELS, &why, state.deadline);
    if (page.isNull() && why != ReadFailure::no_pages && why != ReadFailure::encrypted &&
        why != ReadFailure::timed_out && Clock::now() < state.deadline)
        page = poppler_render_page1(path, RENDER_ZOOM, MAX_OCR_WIDTH, MAX_OCR_PIXELS, &why);
    if (page.isNull()) return std::nullopt;
    return name_from_recognition(page, path);
}

}  // namespace

std::optional<QString> extract_from_pdf(const QString& filepath) {
    try {
        PdfState state;
        const Clock::time_point start = Clock::now();
        state.deadline = start + std::chrono::milliseconds(work_budget_ms.load());
        if (mupdf_step(filepath, state) == Step::done) return state.name;
        // Poppler cannot be stopped once it reads: it gets the page only while the time left
        // exceeds what MuPDF needed for it.
        const Clock::time_point now = Clock::now();
        if (now >= state.deadline) return std::nullopt;
        const bool time_for_poppler = now + (now - start) < state.deadline;
        if (state.layer_text.isEmpty() && time_for_poppler && poppler_step(filepath, state) == Step::done)
            return state.name;
        if (!state.layer_text.isEmpty()) {
            if (std::optional<QString> name = build_name(state.layer_text, state.layer_text, filepath)) return name;
        }
        return recognition_step(filepath, state);
    } catch (...) {
        return std::nullopt;
    }
}

void _set_pdf_work_budget(std::chrono::milliseconds budget) {
    work_budget_ms.store(budget.count() > 0 ? budget.count() : MUPDF_WORK_BUDGET.count());
}

}  // namespace kelvora
