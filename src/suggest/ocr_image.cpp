#include "suggest/ocr_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kelvora {

namespace {

inline uchar clamp_u8(int v) { return uchar(std::clamp(v, 0, 255)); }

// Fixed-point Lanczos weights for one output coordinate.
struct Taps {
    int first = 0;
    std::vector<int> weights;
};

constexpr int PRECISION = 22;

double lanczos3(double x) {
    x = std::fabs(x);
    if (x >= 3.0) return 0.0;
    if (x < 1e-12) return 1.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

std::vector<Taps> enlarge_taps(int in_size, int factor) {
    std::vector<Taps> taps(size_t(in_size) * size_t(factor));
    for (size_t out = 0; out < taps.size(); ++out) {
        const double center = (double(out) + 0.5) / factor;
        const int lo = std::max(int(center - 3.0 + 0.5), 0);
        const int hi = std::min(int(center + 3.0 + 0.5), in_size);
        std::vector<double> w;
        double sum = 0;
        for (int k = lo; k < hi; ++k) {
            w.push_back(lanczos3(double(k) - center + 0.5));
            sum += w.back();
        }
        taps[out].first = lo;
        for (double v : w) taps[out].weights.push_back(int(std::lround(v / (sum == 0 ? 1 : sum) * (1 << PRECISION))));
    }
    return taps;
}

inline uchar apply_fixed(qint64 acc) {
    return clamp_u8(int((acc + (qint64(1) << (PRECISION - 1))) >> PRECISION));
}

}  // namespace

QImage grey_on_white(const QImage& image) {
    if (image.isNull()) return QImage();
    if (image.format() == QImage::Format_Grayscale8) return image;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage grey(argb.size(), QImage::Format_Grayscale8);
    if (grey.isNull()) return QImage();
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = in[x];
            const int a = qAlpha(p);
            auto over_white = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            const int r = over_white(qRed(p)), g = over_white(qGreen(p)), b = over_white(qBlue(p));
            out[x] = uchar((r * 19595 + g * 38470 + b * 7471 + 0x8000) >> 16);  // ITU-R 601 luma
        }
    }
    return grey;
}

QImage lanczos_enlarge(const QImage& grey, int factor) {
    if (grey.isNull() || factor <= 1) return grey;
    const int w = grey.width(), h = grey.height();
    const std::vector<Taps> xt = enlarge_taps(w, factor);
    const std::vector<Taps> yt = enlarge_taps(h, factor);
    // Horizontal pass, then vertical.
    QImage wide(w * factor, h, QImage::Format_Grayscale8);
    QImage out(w * factor, h * factor, QImage::Format_Grayscale8);
    if (wide.isNull() || out.isNull()) return QImage();
    for (int y = 0; y < h; ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* row = wide.scanLine(y);
        for (int x = 0; x < wide.width(); ++x) {
            const Taps& t = xt[size_t(x)];
            qint64 acc = 0;
            for (size_t k = 0; k < t.weights.size(); ++k) acc += qint64(t.weights[k]) * in[t.first + int(k)];
            row[x] = apply_fixed(acc);
        }
    }
    std::vector<const uchar*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[size_t(y)] = wide.constScanLine(y);
    for (int y = 0; y < out.height(); ++y) {
        const Taps& t = yt[size_t(y)];
        uchar* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            qint64 acc = 0;
            for (size_t k = 0; k < t.weights.size(); ++k) acc += qint64(t.weights[k]) * rows[size_t(t.first) + k][x];
            row[x] = apply_fixed(acc);
        }
    }
    return out;
}

QImage shrink_to_fit(const QImage& grey, int max_width, qint64 max_pixels) {
    if (grey.isNull()) return grey;
    const double w = grey.width(), h = grey.height();
    const double scale = std::min({1.0, max_width / w, std::sqrt(double(max_pixels) / (w * h))});
    if (scale >= 1.0) return grey;
    return grey.scaled(std::max(1, int(w * scale)), std::max(1, int(h * scale)), Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation);
}

QImage sharpen3x3(const QImage& grey) {
    if (grey.width() < 3 || grey.height() < 3) return grey;
    QImage out = grey.copy();
    for (int y = 1; y + 1 < grey.height(); ++y) {
        const uchar* up = grey.constScanLine(y - 1);
        const uchar* mid = grey.constScanLine(y);
        const uchar* down = grey.constScanLine(y + 1);
        uchar* row = out.scanLine(y);
        for (int x = 1; x + 1 < grey.width(); ++x) {
            const int around = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + down[x - 1] + down[x] +
                               down[x + 1];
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

QImage autocontrast(const QImage& grey, int cutoff_percent) {
    if (grey.isNull()) return grey;
    std::array<qint64, 256> h = grey_histogram(grey);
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
    if (hi <= lo) return grey;
    const double scale = 255.0 / (hi - lo);
    const double offset = -lo * scale;
    std::array<uchar, 256> lut{};
    for (int i = 0; i < 256; ++i) lut[size_t(i)] = clamp_u8(int(i * scale + offset));
    QImage out(grey.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* row = out.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) row[x] = lut[in[x]];
    }
    return out;
}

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
    if (grey.isNull()) return grey;
    QImage out(grey.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* row = out.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) row[x] = in[x] > threshold ? 255 : 0;
    }
    return out;
}

}  // namespace kelvora
