/*
 * Chooses a title from the text spans of a PDF's first page by type size and position. Spans are
 * trimmed and filtered, narrowed to the top of the page where possible, sorted by size, and up to
 * three of the largest are joined.
 */
#include <algorithm>

#include "suggest/line_tools.h"
#include "suggest/reader_api.h"

namespace kelvora {

std::optional<QString> _title_from_pdf_spans(const std::vector<PdfSpan>& spans, double page_height) {
    std::vector<PdfSpan> kept;
    for (const PdfSpan& span : spans) {
        const QString text = py_strip(span.text);
        if (char_count(text) < 2 || _is_noise_line(text)) continue;
        kept.push_back({span.y, span.size, text});
    }
    if (kept.empty()) return std::nullopt;
    std::vector<PdfSpan> top;
    // On a page 800 high this keeps baselines down to 320. With nothing that high up, the pool
    // falls back to every kept span.
    std::copy_if(kept.begin(), kept.end(), std::back_inserter(top),
                 [&](const PdfSpan& s) { return s.y <= 0.4 * page_height; });
    std::vector<PdfSpan>& pool = top.empty() ? kept : top;
    // Largest first, then topmost; the stable sort leaves spans equal in both in document order.
    // The joined title follows this order too, so a 24-point line comes before a 22-point line
    // printed above it.
    std::stable_sort(pool.begin(), pool.end(), [](const PdfSpan& a, const PdfSpan& b) {
        return a.size != b.size ? a.size > b.size : a.y < b.y;
    });
    const double largest = pool.front().size;
    QStringList taken;
    for (const PdfSpan& span : pool) {
        // With a largest size of 20, a span of 19 passes and one of 17 does not. The limit stays
        // tied to the largest span even if that span is itself rejected by its score.
        if (span.size < 0.9 * largest || _is_noise_line(span.text) || _score_candidate(span.text) <= 0) continue;
        taken.append(span.text);
        if (taken.size() == 3) break;
    }
    if (taken.isEmpty()) return std::nullopt;
    const QString title = py_strip(_collapse_spaced_korean(taken.join(QLatin1Char(' '))));
    if (title.isEmpty()) return std::nullopt;
    return title;
}

std::optional<QString> _extract_title_from_pdf_blocks(const QString& filepath) {
    const MuPdfPage1 page = mupdf_read_page1(filepath);
    if (page.failure != ReadFailure::none) return std::nullopt;
    return _title_from_pdf_spans(page.spans, page.page_height);
}

}  // namespace kelvora
