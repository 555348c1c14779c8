/*
 * Pixel steps that turn a picture into 8-bit grey and prepare it for text recognition.
 * grey_on_white has to come first, because the later loops read each pixel as one byte;
 * _preprocess_for_ocr then shrinks, enlarges and sharpens the result. Tone changes go through a
 * 256-entry table: a histogram yields the table, and apply_lut rewrites the image with it. Nothing
 * is kept between calls and no input image is modified, but a step with nothing to do returns its
 * input as it is.
 */
#include "suggest/ocr_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kelvora {

namespace {

inline uchar clamp_u8(int v) { return uchar(std::clamp(v, 0, 255)); }

// Fixed-point Lanczos weights for one output coordinate: at most 7 taps for an enlargement.
constexpr int MAX_TAPS = 7;
// A weight of 1.0 is stored as 1 << 14 = 16384. A full-white pixel then adds about 4.2 million to
// a sum, which leaves ample room in an int.
constexpr int PRECISION = 14;

// weights[k] belongs to source pixel first + k. One table serves all rows (or columns), since the
// weights depend only on the output coordinate.
struct Taps {
    int first = 0;
    int count = 0;
    std::array<int, MAX_TAPS> weights{};
};

double lanczos3(double x) {
    x = std::fabs(x);
    if (x >= 3.0) return 0.0;
    // The formula below would be 0/0 here; its limit is 1.
    if (x < 1e-12) return 1.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

std::vector<Taps> enlarge_taps(int in_size, int factor) {
    std::vector<Taps> taps(size_t(in_size) * size_t(factor));
    for (size_t out = 0; out < taps.size(); ++out) {
        // Pixel centres lie at half coordinates. With factor 2, output 10 has its centre at 5.25
        // and draws on source pixels 2 to 7; output 0, at 0.25, has only pixels 0 to 2 left inside
        // the image.
        const double center = (double(out) + 0.5) / factor;
        const int lo = std::max(int(center - 3.0 + 0.5), 0);
        const int hi = std::min({int(center + 3.0 + 0.5), in_size, lo + MAX_TAPS});
        double w[MAX_TAPS];
        double sum = 0;
        for (int k = lo; k < hi; ++k) sum += (w[k - lo] = lanczos3(double(k) - center + 0.5));
        Taps& t = taps[out];
        t.first = lo;
        t.count = hi - lo;
        // Dividing by the sum keeps flat areas at their brightness, also at the borders, where
        // part of the kernel is missing.
        for (int k = 0; k < t.count; ++k) t.weights[size_t(k)] = int(std::lround(w[k] / (sum == 0 ? 1 : sum) * (1 << PRECISION)));
    }
    return taps;
}

// Adds one half before the shift, so 100.5 becomes 101. The clamp is needed because Lanczos has
// negative weights and can overshoot 0..255 at sharp edges.
inline uchar apply_fixed(int acc) { return clamp_u8((acc + (1 << (PRECISION - 1))) >> PRECISION); }

}  // namespace

QImage grey_on_white(const QImage& image) {
    if (image.isNull()) return QImage();
    if (image.format() == QImage::Format_Grayscale8) return image;
    // The weights add up to 65536, so white stays 255 and a neutral grey keeps its value.
    auto luma = [](int r, int g, int b) { return uchar((r * 19595 + g * 38470 + b * 7471 + 0x8000) >> 16); };  // ITU-R 601
    QImage grey(image.size(), QImage::Format_Grayscale8);
    if (grey.isNull()) return QImage();
    if (image.format() == QImage::Format_RGB888) {  // rendered pages
        for (int y = 0; y < image.height(); ++y) {
            const uchar* in = image.constScanLine(y);
            uchar* out = grey.scanLine(y);
            for (int x = 0; x < image.width(); ++x, in += 3) out[x] = luma(in[0], in[1], in[2]);
        }
        return grey;
    }
    // ARGB32 holds colours not multiplied by alpha, which the blend below relies on.
    const QImage argb = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                                : image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = in[x];
            int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (const int a = qAlpha(p); a != 255) {
                // Fully transparent pixels become white whatever colour they hold; black at alpha
                // 128 becomes 127.
                auto over_white = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
                r = over_white(r);
                g = over_white(g);
                b = over_white(b);
            }
            out[x] = luma(r, g, b);
        }
    }
    return grey;
}

QImage lanczos_enlarge(const QImage& grey, int factor) {
    if (grey.isNull() || factor <= 1) return grey;
    const int w = grey.width(), h = grey.height();
    const std::vector<Taps> xt = enlarge_taps(w, factor);
    const std::vector<Taps> yt = enlarge_taps(h, factor);
    // Horizontal pass, then vertical row by row (whole rows at a time, which vectorizes).
    QImage wide(w * factor, h, QImage::Format_Grayscale8);
    QImage out(w * factor, h * factor, QImage::Format_Grayscale8);
    if (wide.isNull() || out.isNull()) return QImage();
    const int ow = wide.width();
    for (int y = 0; y < h; ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* row = wide.scanLine(y);
        for (int x = 0; x < ow; ++x) {
            const Taps& t = xt[size_t(x)];
            const uchar* src = in + t.first;
            int acc = 0;
            for (int k = 0; k < t.count; ++k) acc += t.weights[size_t(k)] * src[k];
            row[x] = apply_fixed(acc);
        }
    }
    // One running sum per output column, cleared for each output row.
    std::vector<int> acc(size_t(ow), 0);
    for (int y = 0; y < out.height(); ++y) {
        const Taps& t = yt[size_t(y)];
        std::fill(acc.begin(), acc.end(), 0);
        for (int k = 0; k < t.count; ++k) {
            const int weight = t.weights[size_t(k)];
            const uchar* src = wide.constScanLine(t.first + k);
            for (int x = 0; x < ow; ++x) acc[size_t(x)] += weight * src[x];
        }
        uchar* row = out.scanLine(y);
        for (int x = 0; x < ow; ++x) row[x] = apply_fixed(acc[size_t(x)]);
    }
    return out;
}

QImage shrink_to_fit(const QImage& grey, int max_width, qint64 max_pixels) {
    if (grey.isNull()) return grey;
    const double w = grey.width(), h = grey.height();
    // The tighter limit wins: 7000 x 7000 with limits of 8000 and 40 million gives a scale of
    // about 0.9035, so 6324 x 6324. Truncating the sides keeps the product under the limit.
    const double scale = std::min({1.0, max_width / w, std::sqrt(double(max_pixels) / (w * h))});
    if (scale >= 1.0) return grey;
    return grey.scaled(std::max(1, int(w * scale)), std::max(1, int(h * scale)), Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
}

QImage sharpen3x3(const QImage& grey) {
    if (grey.width() < 3 || grey.height() < 3) return grey;
    // The copy supplies the border pixels, which lack neighbours. The loop reads from `grey`, so
    // sharpened values never feed into the next pixel.
    QImage out = grey.copy();
    for (int y = 1; y + 1 < grey.height(); ++y) {
        const uchar* up = grey.constScanLine(y - 1);
        const uchar* mid = grey.constScanLine(y);
        const uchar* down = grey.constScanLine(y + 1);
        uchar* row = out.scanLine(y);
        for (int x = 1; x + 1 < grey.width(); ++x) {
            const int around = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + down[x - 1] + down[x] +
                               down[x + 1];
            // The weights sum to 16, hence the shift by 4: a flat area is unchanged, while a 100
            // surrounded by 120 drops to 80.
            row[x] = clamp_u8((32 * mid[x] - 2 * around + 8) >> 4);
        }
    }
    return out;
}

std::array<qint64, 256> grey_histogram(const QImage& grey) {
    std::array<qint64, 256> h{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) ++h[row[x]];
    }
    return h;
}

// Takes the histogram by value because the cut-off empties its bins. A bin emptied only in part
// still counts as the end of the range.
std::array<uchar, 256> autocontrast_lut(std::array<qint64, 256> h, int cutoff_percent) {
    qint64 n = 0;
    for (qint64 v : h) n += v;
    const qint64 cut_total = n * cutoff_percent / 100;
    // Remove the cut-off share from the dark end, then from the light end.
    qint64 cut = cut_total;
    for (int lo = 0; lo < 256 && cut > 0; ++lo) {
        const qint64 take = std::min(cut, h[size_t(lo)]);
        h[size_t(lo)] -= take;
        cut -= take;
    }
    cut = cut_total;
    for (int hi = 255; hi >= 0 && cut > 0; --hi) {
        const qint64 take = std::min(cut, h[size_t(hi)]);
        h[size_t(hi)] -= take;
        cut -= take;
    }
    int lo = 0, hi = 255;
    while (lo < 255 && h[size_t(lo)] == 0) ++lo;
    while (hi > 0 && h[size_t(hi)] == 0) --hi;
    std::array<uchar, 256> lut{};
    // With a single level left, or none, there is no range to stretch; the identity table also
    // avoids dividing by zero.
    if (hi <= lo) {
        for (int i = 0; i < 256; ++i) lut[size_t(i)] = uchar(i);
        return lut;
    }
    const double scale = 255.0 / (hi - lo);
    const double offset = -lo * scale;
    // With lo 55 and hi 225 the scale is 1.5 and the offset -82.5: 55 gives 0, 105 gives 75 and
    // 225 gives 255. Levels outside that range are clamped.
    for (int i = 0; i < 256; ++i) lut[size_t(i)] = clamp_u8(int(i * scale + offset));
    return lut;
}

QImage apply_lut(const QImage& grey, const std::array<uchar, 256>& lut) {
    if (grey.isNull()) return grey;
    QImage out(grey.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* row = out.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) row[x] = lut[in[x]];
    }
    return out;
}

QImage autocontrast(const QImage& grey, int cutoff_percent) {
    return apply_lut(grey, autocontrast_lut(grey_histogram(grey), cutoff_percent));
}

// Returns false and leaves *mean untouched when there are no pixels.
bool mean_grey(const QImage& grey, double* mean) {
    const qint64 n = qint64(grey.width()) * grey.height();
    if (grey.isNull() || n == 0) return false;
    const std::array<qint64, 256> h = grey_histogram(grey);
    double sum = 0;
    for (int i = 0; i < 256; ++i) sum += double(i) * double(h[size_t(i)]);
    *mean = sum / double(n);
    return true;
}

QImage threshold_grey(const QImage& grey, int threshold) {
    std::array<uchar, 256> lut{};
    // A pixel equal to the threshold turns black, the same rule as in _preprocess_for_ocr.
    for (int i = 0; i < 256; ++i) lut[size_t(i)] = i > threshold ? 255 : 0;
    return apply_lut(grey, lut);
}

}  // namespace kelvora
