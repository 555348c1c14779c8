/*
 * Reads the text of a PDF's first page, or renders it to an image, through MuPDF and within a
 * memory budget and a deadline. Each call opens the document in a context of its own, so calls
 * share no MuPDF state. Page1 opens the file and sorts out why it cannot be read; a CookieWatch
 * then raises an abort flag at the deadline while the page runs. MuPDF reports errors by longjmp,
 * so its throwing calls sit inside fz_try, and results are turned into Qt types only afterwards.
 * Without MuPDF, both entry points report that the file cannot be opened.
 */
#include "suggest/pdf_mupdf.h"

#include "suggest/pdf_render.h"

#include "platform/regular_file.h"
#include "suggest/reader_streams.h"

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#ifndef KELVORA_NO_MUPDF

extern "C" {
#include <mupdf/fitz.h>
}

namespace kelvora {

namespace {

// MuPDF allocates through this, so a hostile document fails inside MuPDF instead of
// exhausting memory. Each block carries its size in a 16-byte header.
struct Budget {
    // Sum of the sizes asked for, without the headers. It never exceeds `limit`, so `limit - used`
    // cannot wrap around.
    size_t used = 0;
    size_t limit = 0;
};
// Larger than the size_t it holds, so that the address handed to MuPDF keeps the 16-byte alignment
// malloc gives on common 64-bit platforms.
constexpr size_t HEADER = 16;

void* budget_malloc(void* user, size_t n) {
    auto* b = static_cast<Budget*>(user);
    // Also keeps `n + HEADER` from overflowing, since n is at most the limit after this test.
    if (n > b->limit - b->used) return nullptr;
    auto* p = static_cast<char*>(std::malloc(n + HEADER));
    if (!p) return nullptr;
    std::memcpy(p, &n, sizeof n);
    b->used += n;
    return p + HEADER;
}

void budget_free(void* user, void* ptr) {
    if (!ptr) return;
    auto* b = static_cast<Budget*>(user);
    char* p = static_cast<char*>(ptr) - HEADER;
    size_t n;
    std::memcpy(&n, p, sizeof n);
    b->used -= n;
    std::free(p);
}

// Follows the realloc contract: a null pointer allocates, size 0 frees, and on failure the old
// block stays valid and stays counted.
void* budget_realloc(void* user, void* ptr, size_t n) {
    if (!ptr) return budget_malloc(user, n);
    if (n == 0) {
        budget_free(user, ptr);
        return nullptr;
    }
    auto* b = static_cast<Budget*>(user);
    char* old = static_cast<char*>(ptr) - HEADER;
    size_t old_n;
    std::memcpy(&old_n, old, sizeof old_n);
    // Only the growth is held against the budget: going from 100 to 150 bytes needs 50 free.
    // Shrinking always passes.
    if (n > old_n && n - old_n > b->limit - b->used) return nullptr;
    auto* p = static_cast<char*>(std::realloc(old, n + HEADER));
    if (!p) return nullptr;
    b->used = b->used - old_n + n;
    // The header still holds the old size; budget_free would otherwise give back the wrong amount.
    std::memcpy(p, &n, sizeof n);
    return p + HEADER;
}

void ignore_message(void*, const char*) {}

// One MuPDF context for one call: its own allocator budget, no locks, silent.
class MuContext {
public:
    MuContext() {
        budget_.limit = size_t(1) << 30;
        alloc_ = {&budget_, budget_malloc, budget_realloc, budget_free};
        // Null locks mean that the context must stay on one thread. The last argument bounds
        // MuPDF's store of cached resources to 64 MiB, within the 1 GiB budget.
        ctx_ = fz_new_context(&alloc_, nullptr, 64u << 20);
        if (!ctx_) return;
        fz_set_error_callback(ctx_, ignore_message, nullptr);
        fz_set_warning_callback(ctx_, ignore_message, nullptr);
        bool ok = true;
        // Without registered handlers no document can be opened, so a failure here leaves the
        // context null, the one sign of failure that callers check.
        fz_try(ctx_) fz_register_document_handlers(ctx_);
        fz_catch(ctx_) ok = false;
        if (!ok) {
            fz_drop_context(ctx_);
            ctx_ = nullptr;
        }
    }
    ~MuContext() {
        if (ctx_) fz_drop_context(ctx_);
    }
    // `alloc_` points at this object's `budget_`, so a copy would go on charging the original.
    MuContext(const MuContext&) = delete;
    MuContext& operator=(const MuContext&) = delete;
    fz_context* get() const { return ctx_; }

private:
    Budget budget_;
    fz_alloc_context alloc_{};
    fz_context* ctx_ = nullptr;
};

using Clock = std::chrono::steady_clock;

// A cookie whose abort flag is raised from a thread of its own when the deadline passes;
// MuPDF looks at the flag between the operators of a page while it runs it.
class CookieWatch {
public:
    explicit CookieWatch(Clock::time_point deadline)
        : thread_([this, deadline] {
              std::unique_lock lock(mutex_);
              // Returns false only when the deadline passes with `done_` still unset. A deadline
              // already in the past raises the flag at once.
              if (!stop_.wait_until(lock, deadline, [this] { return done_; })) {
                  cookie_.abort = 1;
                  fired_ = true;
              }
          }) {}
    // Wakes the thread early, so a page that finishes quickly does not wait for its deadline. The
    // join must come before the members are destroyed, since the thread uses them.
    ~CookieWatch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        stop_.notify_one();
        thread_.join();
    }
    CookieWatch(const CookieWatch&) = delete;
    CookieWatch& operator=(const CookieWatch&) = delete;

    fz_cookie* cookie() { return &cookie_; }
    // Ask once the page has run: true means that MuPDF may have stopped partway without raising an
    // error.
    bool fired() const {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    fz_cookie cookie_{};
    mutable std::mutex mutex_;
    std::condition_variable stop_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;  // last: it starts once everything above exists
};

// Zero, negative and too large values become U+FFFD, the replacement character.
QString char_text(int c) {
    const char32_t cp = (c > 0 && c <= 0x10FFFF) ? char32_t(c) : char32_t(0xFFFD);
    return QString::fromUcs4(&cp, 1);
}

// Spans as MuPDF's dictionary output groups them: consecutive characters of a line that
// share font, size and colour.
void collect_spans(const fz_stext_page* page, std::vector<PdfSpan>& out) {
    for (const fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            const fz_stext_char* start = nullptr;
            PdfSpan span;
            for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                // `start` is the first character of the current span and is reset for each line,
                // so a span never crosses lines. "Total: " in regular and "42" in bold give two
                // spans, each with the baseline and size of its first character.
                if (!start || ch->font != start->font || ch->size != start->size || ch->color != start->color) {
                    if (start) out.push_back(std::move(span));
                    start = ch;
                    span = PdfSpan{ch->origin.y, ch->size, QString()};
                }
                span.text += char_text(ch->c);
            }
            if (start) out.push_back(std::move(span));
        }
    }
}

// Page 1 of a document, opened in a context of its own; every MuPDF object is dropped with it.
class Page1 {
public:
    explicit Page1(const QString& path) {
        ctx_ = context_.get();
        if (!ctx_) {
            failure_ = ReadFailure::corrupt;
            return;
        }
        const QByteArray name = document_file_name(path);
        if (name.isEmpty()) {
            failure_ = ReadFailure::cannot_open;
            return;
        }
        bool failed = false;
        fz_var(failed);
        // The cases are chained and do not return early, because leaving an fz_try block by return
        // would upset MuPDF's exception stack. Page and bounds are loaded only when the document
        // is open to reading and has pages.
        fz_try(ctx_) {
            doc_ = fz_open_document(ctx_, name.constData());
            if (fz_needs_password(ctx_, doc_)) {
                failure_ = ReadFailure::encrypted;
            } else if ((pages_ = fz_count_pages(ctx_, doc_)) <= 0) {
                failure_ = ReadFailure::no_pages;
            } else {
                page_ = fz_load_page(ctx_, doc_, 0);
                bounds_ = fz_bound_page(ctx_, page_);
            }
        }
        fz_catch(ctx_) failed = true;
        // With no document, the file itself decides: a regular file that MuPDF rejects is corrupt,
        // anything else could not be opened. An error after opening also counts as corrupt.
        if (!doc_) failure_ = is_regular_file(path) ? ReadFailure::corrupt : ReadFailure::cannot_open;
        else if (failed) failure_ = ReadFailure::corrupt;
    }
    // Runs before `context_` is destroyed, which page and document need in order to be dropped.
    // Both may still be null, which the drop functions accept.
    ~Page1() {
        if (!ctx_) return;
        fz_drop_page(ctx_, page_);
        fz_drop_document(ctx_, doc_);
    }
    Page1(const Page1&) = delete;
    Page1& operator=(const Page1&) = delete;

    ReadFailure failure() const { return failure_; }
    fz_context* ctx() const { return ctx_; }
    fz_document* doc() const { return doc_; }
    fz_page* page() const { return page_; }
    int pages() const { return pages_; }
    double width() const { return double(bounds_.x1 - bounds_.x0); }
    double height() const { return double(bounds_.y1 - bounds_.y0); }

private:
    MuContext context_;
    fz_context* ctx_ = nullptr;
    fz_document* doc_ = nullptr;
    fz_page* page_ = nullptr;
    int pages_ = 0;
    fz_rect bounds_ = fz_empty_rect;
    ReadFailure failure_ = ReadFailure::none;
};

QString metadata_title(fz_context* ctx, fz_document* doc) {
    QByteArray buffer(512, '\0');
    int needed = -1;
    fz_var(needed);
    fz_try(ctx) needed = fz_lookup_metadata(ctx, doc, FZ_META_INFO_TITLE, buffer.data(), int(buffer.size()));
    fz_catch(ctx) needed = -1;
    // The call returns the size it needs, terminator included: a title of 600 bytes needs 601,
    // more than the 512 offered, so it is read again into a buffer that fits. A negative result
    // means that there is no title.
    if (needed > int(buffer.size())) {
        buffer = QByteArray(needed, '\0');
        fz_try(ctx) needed = fz_lookup_metadata(ctx, doc, FZ_META_INFO_TITLE, buffer.data(), int(buffer.size()));
        fz_catch(ctx) needed = -1;
    }
    return needed > 0 ? QString::fromUtf8(buffer.constData()) : QString();
}

// Structured text of the page's content, as fz_new_stext_page_from_page gives it, but with
// the cookie. Throws as MuPDF does.
fz_stext_page* page_text(fz_context* ctx, fz_page* page, const fz_stext_options& options, fz_cookie* cookie) {
    // Outside fz_try on purpose: if this throws there is nothing to drop yet, and the error goes
    // straight to the caller.
    fz_stext_page* text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
    fz_device* dev = nullptr;
    fz_var(dev);
    fz_try(ctx) {
        dev = fz_new_stext_device(ctx, text, &options);
        fz_run_page_contents(ctx, page, dev, fz_identity, cookie);
        // Closing flushes what the device still holds, so it must come before the drop, and it
        // stays inside fz_try because it can throw.
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) fz_drop_device(ctx, dev);
    fz_catch(ctx) {
        fz_drop_stext_page(ctx, text);
        fz_rethrow(ctx);
    }
    return text;
}

// The page on white in RGB, as fz_new_pixmap_from_page gives it, but with the cookie.
// Nothing on failure.
fz_pixmap* render_rgb(fz_context* ctx, fz_page* page, double scale, fz_cookie* cookie) {
    const fz_matrix ctm = fz_scale(float(scale), float(scale));
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    // These are assigned inside fz_try and read after a possible longjmp; fz_var keeps the
    // compiler from losing the new values.
    fz_var(pix);
    fz_var(dev);
    fz_try(ctx) {
        // No separations and no alpha, so a pixel is exactly three bytes, as the caller's RGB888
        // image expects.
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm)),
                                      nullptr, 0);
        // A new pixmap is not initialised, and pages seldom paint their own background.
        fz_clear_pixmap_with_value(ctx, pix, 0xFF);
        dev = fz_new_draw_device(ctx, ctm, pix);
        // The scale is already in the draw device, hence the identity here. Unlike the text path,
        // this runs annotations as well as the page contents.
        fz_run_page(ctx, page, dev, fz_identity, cookie);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) fz_drop_device(ctx, dev);
    fz_catch(ctx) {
        fz_drop_pixmap(ctx, pix);
        pix = nullptr;
    }
    return pix;
}

}  // namespace

// Gives the spans, plain text, size and title of page 1. On failure only `failure` is set, and the
// other fields keep their defaults.
MuPdfPage1 mupdf_read_page1(const QString& path, Clock::time_point deadline) {
    MuPdfPage1 result;
    Page1 page(path);
    if ((result.failure = page.failure()) != ReadFailure::none) return result;
    fz_context* ctx = page.ctx();
    fz_stext_page* text = nullptr;
    fz_buffer* plain = nullptr;
    fz_var(text);
    fz_var(plain);
    // Declared after `page`, so its thread is joined before the document and context go away.
    CookieWatch watch(deadline);
    fz_try(ctx) {
        fz_stext_options options{};
        options.flags = FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_MEDIABOX_CLIP;
        text = page_text(ctx, page.page(), options, watch.cookie());
        plain = fz_new_buffer_from_stext_page(ctx, text);
    }
    fz_catch(ctx) result.failure = ReadFailure::corrupt;
    // An aborted run ends without an exception, so the flag is the only sign of it. It is checked
    // after the catch so that a timeout takes precedence over a parse error.
    if (watch.fired()) result.failure = ReadFailure::timed_out;  // a part of the page is missing
    if (result.failure == ReadFailure::none) {
        result.page_count = page.pages();
        result.page_height = page.height();
        collect_spans(text, result.spans);
        unsigned char* data = nullptr;
        // `data` points into the buffer, so the text must be converted before the buffer is
        // dropped below.
        const size_t len = fz_buffer_storage(ctx, plain, &data);
        result.plain_text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(len));
        result.title = metadata_title(ctx, page.doc());
    }
    fz_drop_buffer(ctx, plain);
    fz_drop_stext_page(ctx, text);
    return result;
}

// Returns a null image on failure, with the reason in `failure` when that is given. The scale
// comes from the page size, the zoom and the two limits.
QImage mupdf_render_page1(const QString& path, double zoom, int max_width, qint64 max_pixels, ReadFailure* failure,
                          Clock::time_point deadline) {
    Page1 page(path);
    ReadFailure why = page.failure();
    QImage image;
    if (why == ReadFailure::none) {
        fz_context* ctx = page.ctx();
        CookieWatch watch(deadline);
        fz_pixmap* pix = render_rgb(ctx, page.page(), render_scale(page.width(), page.height(), zoom, max_width, max_pixels),
                                    watch.cookie());
        // A half-drawn page looks like a finished one, so the pixmap is thrown away.
        if (watch.fired()) {
            fz_drop_pixmap(ctx, pix);
            pix = nullptr;
            why = ReadFailure::timed_out;
        }
        // The QImage made here only wraps the pixmap's samples; copy() gives it memory of its own
        // before the pixmap is dropped. The stride is passed on because MuPDF's rows need not have
        // the alignment Qt assumes.
        if (pix && fz_pixmap_components(ctx, pix) == 3 && fz_pixmap_width(ctx, pix) > 0 && fz_pixmap_height(ctx, pix) > 0)
            image = QImage(fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix),
                           qsizetype(fz_pixmap_stride(ctx, pix)), QImage::Format_RGB888)
                        .copy();
        fz_drop_pixmap(ctx, pix);
        // Rendering errors show up only as a missing pixmap; a timeout found above keeps its own
        // reason.
        if (image.isNull() && why == ReadFailure::none) why = ReadFailure::corrupt;
    }
    if (failure) *failure = why;
    return image;
}

}  // namespace kelvora

#else  // KELVORA_NO_MUPDF: a build without MuPDF reads no PDF page through it, as if no file opened

namespace kelvora {

MuPdfPage1 mupdf_read_page1(const QString&, std::chrono::steady_clock::time_point) {
    MuPdfPage1 page;
    page.failure = ReadFailure::cannot_open;
    return page;
}

QImage mupdf_render_page1(const QString&, double, int, qint64, ReadFailure* failure,
                          std::chrono::steady_clock::time_point) {
    if (failure) *failure = ReadFailure::cannot_open;
    return {};
}

}  // namespace kelvora

#endif  // KELVORA_NO_MUPDF
