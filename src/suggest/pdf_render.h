#pragma once
// The scale at which page 1 is rendered for recognition.

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace kelvora {

// At most `zoom`, and small enough that a page of w x h points, rounded outwards to whole
// pixels, stays within max_width pixels wide and max_pixels in all.
inline double render_scale(double w, double h, double zoom, int max_width, qint64 max_pixels) {
    w = std::max(1.0, w);
    h = std::max(1.0, h);
    double scale = std::min({zoom, (max_width - 2) / w, std::sqrt(double(max_pixels) / (w * h))});
    auto fits = [&](double s) {
        const double pw = std::ceil(w * s) + 1, ph = std::ceil(h * s) + 1;
        return pw <= max_width && pw * ph <= double(max_pixels);
    };
    while (scale > 1e-6 && !fits(scale)) scale *= 0.99;
    return scale;
}

}  // namespace kelvora
