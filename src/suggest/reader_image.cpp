// Images: the tallest confidently read lines near the top (format_structure.h); then the
// recognized text, validated, named by the builder. One recognition serves both.

#include <QImageReader>
#include <QLineF>

#include <algorithm>
#include <cmath>

#include "platform/regular_file.h"
#include "suggest/format_structure.h"
#include "suggest/line_tools.h"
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

namespace {

constexpr double SURE = 0.85;        // recognition confidence of a line that may name the file
constexpr double UPPER_PART = 0.5;   // the title is in the upper half of the page
constexpr double SIZE_STEP = 1.08;   // line heights within 8 % are one type size
constexpr double TITLE_MARGIN = 1.25;

struct Line {
    double top = 0, height = 0, left = 0;
    QString text;
};

// A closing bracket whose opening one the recognizer did not see is a misread stroke.
QString without_unpaired_closers(const QString& text) {
    static const QString opening = QStringLiteral("([{「『【");
    static const QString closing = QStringLiteral(")]}」』】");
    std::vector<int> depth(size_t(opening.size()), 0);
    QString out;
    for (QChar c : text) {
        if (const qsizetype o = opening.indexOf(c); o >= 0) ++depth[size_t(o)];
        if (const qsizetype k = closing.indexOf(c); k >= 0 && depth[size_t(k)]-- == 0) {
            depth[size_t(k)] = 0;
            continue;
        }
        out += c;
    }
    return out;
}

// A line's height as a type size (1/100 px), heights close together made equal.
int size_of(double height) {
    return int(std::lround(100 * std::pow(SIZE_STEP, std::round(std::log(height) / std::log(SIZE_STEP)))));
}

}  // namespace

StructTitle image_structure_title(const std::vector<NeuralDetection>& detections, int image_height) {
    std::vector<Line> lines;
    for (const NeuralDetection& d : detections) {
        if (d.box.size() != 4 || !(d.confidence >= SURE) || py_strip(d.text).isEmpty()) continue;
        double top = d.box[0].y(), left = d.box[0].x();
        for (const QPointF& p : d.box) {
            top = std::min(top, p.y());
            left = std::min(left, p.x());
        }
        // The height of the box itself (corners clockwise from the top left), which a skewed
        // page does not inflate as it does the upright extent.
        const double height = (QLineF(d.box[0], d.box[3]).length() + QLineF(d.box[1], d.box[2]).length()) / 2;
        if (!std::isfinite(top) || !std::isfinite(left) || !std::isfinite(height) || height < 1) continue;
        if (image_height > 0 && top > UPPER_PART * image_height) continue;
        lines.push_back({top, height, left, without_unpaired_closers(py_strip(d.text))});
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.top < b.top; });
    // Pieces of one printed line (same band, same size) are read left to right as one.
    std::vector<std::vector<Line>> rows;
    for (const Line& l : lines) {
        if (!rows.empty()) {
            const Line& first = rows.back().front();
            const double centre = first.top + first.height / 2;
            if (std::abs(l.top + l.height / 2 - centre) < first.height / 2 && size_of(l.height) == size_of(first.height)) {
                rows.back().push_back(l);
                continue;
            }
        }
        rows.push_back({l});
    }
    std::vector<StructParagraph> paragraphs;
    for (std::vector<Line>& row : rows) {
        std::sort(row.begin(), row.end(), [](const Line& a, const Line& b) { return a.left < b.left; });
        QStringList texts;
        for (const Line& l : row) texts.append(l.text);
        const QString text = texts.join(u' ');
        // A lone Latin word on a photo or poster is a sign or a label ("EXIT", "image").
        if (count_hangul(text) == 0 && !text.contains(u' ')) continue;
        paragraphs.push_back({text, size_of(row.front().height), -1});
    }
    // Box heights vary with ascenders and descenders: a title stands clearly above the rest.
    StructTitle title = title_from_paragraphs(paragraphs);
    if (title.kind == StructTitle::Kind::title && title.size < TITLE_MARGIN * title.body_size) {
        title.kind = StructTitle::Kind::abstained;
        title.why = QStringLiteral("tallest line \"%1\" hardly taller than the text").arg(title.title);
    }
    return title;
}

std::vector<QString> image_name_candidates(const QString& filepath) {
    try {
        const QImage image = load_image_bounded(filepath);
        if (!image.isNull()) return recognition_candidates(image, filepath);
    } catch (...) {
    }
    return {};
}

std::optional<QString> extract_from_image(const QString& filepath) { return first_candidate(image_name_candidates(filepath)); }

}  // namespace kelvora
