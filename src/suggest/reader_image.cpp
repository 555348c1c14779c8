// Images: recognized text, validated, named by the builder.

#include <QImageReader>

#include <algorithm>
#include <cmath>

#include "platform/regular_file.h"
#include "suggest/ocr.h"
#include "suggest/reader_api.h"
#include "suggest/reader_common.h"

namespace kelvora {

namespace {

// Larger images are refused before decoding; a photo or scan is far below this.
constexpr qint64 MAX_IMAGE_PIXELS = 100'000'000;
constexpr int MAX_IMAGE_SIDE = 30'000;
constexpr int DECODE_LIMIT_MB = 512;

}  // namespace

QImage load_image_bounded(const QString& path) {
    const std::unique_ptr<QFile> file = open_regular_file(path);
    if (!file) return QImage();
    QImageReader reader(file.get());
    reader.setAllocationLimit(DECODE_LIMIT_MB);
    reader.setAutoTransform(true);  // photos come upright, as the camera saw them
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > MAX_IMAGE_SIDE || size.height() > MAX_IMAGE_SIDE ||
            qint64(size.width()) * size.height() > MAX_IMAGE_PIXELS)
            return QImage();
        // Decode large images straight at the size recognition will use, where the format allows.
        const double scale = std::min({1.0, double(MAX_OCR_WIDTH) / size.width(),
                                       std::sqrt(double(MAX_OCR_PIXELS) / (double(size.width()) * size.height()))});
        if (scale < 1.0)
            reader.setScaledSize(QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))));
    }
    return reader.read();
}

std::optional<QString> extract_from_image(const QString& filepath) {
    try {
        const QImage image = load_image_bounded(filepath);
        if (image.isNull()) return std::nullopt;
        return name_from_recognition(image, filepath);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace kelvora
