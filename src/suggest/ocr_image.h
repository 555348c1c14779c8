#pragma once
// Pixel operations that prepare an image for text recognition, on 8-bit greyscale
// images (QImage::Format_Grayscale8).

#include <QImage>

#include <array>

namespace kelvora {

// Greyscale of any image; transparent parts are laid onto white first.
QImage grey_on_white(const QImage& image);

// Enlarges both dimensions by an integer factor with Lanczos (a = 3) resampling.
QImage lanczos_enlarge(const QImage& grey, int factor);

// Smooth reduction to fit within max_width pixels wide and max_pixels in all; the image
// itself when it already fits.
QImage shrink_to_fit(const QImage& grey, int max_width, qint64 max_pixels);

// The standard 3x3 sharpening filter (centre 32, neighbours -2, divided by 16); border
// pixels stay as they are.
QImage sharpen3x3(const QImage& grey);

// The grey-level mapping of auto-contrast for an image with this histogram.
std::array<uchar, 256> autocontrast_lut(std::array<qint64, 256> histogram, int cutoff_percent);
QImage apply_lut(const QImage& grey, const std::array<uchar, 256>& lut);

// Stretches the grey levels so that the darkest and the lightest `cutoff_percent` of the
// pixels become black and white.
QImage autocontrast(const QImage& grey, int cutoff_percent);

std::array<qint64, 256> grey_histogram(const QImage& grey);
// Mean grey value; nothing for an image without pixels (returns false).
bool mean_grey(const QImage& grey, double* mean);

// Pixels brighter than `threshold` become 255, the others 0.
QImage threshold_grey(const QImage& grey, int threshold);

}  // namespace kelvora
