#include "suggest/ocr_neural.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

// The engine needs OpenCV and Tesseract; a build without either of them (KELVORA_NO_OPENCV,
// KELVORA_NO_TESSERACT) has no neural engine: its models never load, so it reports itself
// unavailable and recognition goes on without it.
#if defined(KELVORA_NO_OPENCV) || defined(KELVORA_NO_TESSERACT)
#define KELVORA_NO_NEURAL_OCR
#else
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#endif

#include "suggest/line_tools.h"
#include "suggest/ocr.h"
#include "suggest/ocr_image.h"

namespace kelvora {

namespace {

constexpr char DETECTOR_FILE[] = "ppocr_det.onnx";
constexpr char RECOGNIZER_FILE[] = "rec_korean_PP-OCRv3_infer.onnx";
constexpr char DICTIONARY_FILE[] = "dict_korean.txt";

// Detector settings (PaddleOCR's own for the DB detector).
constexpr int DET_MAX_SIDE = 960;
constexpr float DET_THRESHOLD = 0.3f;
constexpr double DET_BOX_SCORE = 0.6;
constexpr double DET_UNCLIP_RATIO = 1.6;
constexpr double DET_MIN_SIDE = 3;
constexpr size_t DET_MAX_BOXES = 1000;
// Line recognizer input: height 48, at least 320 wide; wider lines are squeezed.
constexpr int REC_HEIGHT = 48;
constexpr int REC_MIN_WIDTH = 320;
constexpr int REC_MAX_WIDTH = 1600;
// Below this Tesseract confidence the Korean network reads the line too.
constexpr double TESSERACT_SURE = 0.75;
// ... and below this one for the tallest lines of an image, which may name the file.
constexpr double TITLE_SURE = 0.9;
constexpr size_t TITLE_LINES = 3;

// Enlargement bounds of the neural preparation: the detector works at 960 pixels anyway,
// and line crops gain nothing beyond this.
constexpr int NEURAL_MAX_SIDE = 4000;
constexpr qint64 NEURAL_MAX_PIXELS = 16'000'000;

QString models_dir_candidate() {
    if (qEnvironmentVariableIsSet(NEURAL_OCR_MODELS_ENV)) return qEnvironmentVariable(NEURAL_OCR_MODELS_ENV);
    const QString sub = QString::fromLatin1(NEURAL_OCR_MODELS_SUBDIR);
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/ocr-models");
        if (QFileInfo(beside + '/' + DETECTOR_FILE).isFile()) return beside;
    }
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, sub, QStandardPaths::LocateDirectory);
}

#ifdef KELVORA_NO_NEURAL_OCR
struct NeuralModels {};
std::optional<NeuralModels> load_models(const QString&) { return std::nullopt; }
#else
// The loaded models: both nets parsed and the recognizer's classes (0 is the CTC blank).
struct NeuralModels {
    cv::dnn::Net detector;
    cv::dnn::Net recognizer;
    std::vector<QString> classes;
};

// Model files are some megabytes; anything beyond this is not one of ours.
constexpr qint64 MAX_MODEL_BYTES = 64 << 20;

QByteArray read_model(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MAX_MODEL_BYTES) return {};
    return f.readAll();
}

std::optional<NeuralModels> load_models(const QString& dir) {
    if (dir.isEmpty()) return std::nullopt;
    try {
        QFile dict(dir + '/' + DICTIONARY_FILE);
        if (!dict.open(QIODevice::ReadOnly)) return std::nullopt;
        NeuralModels m;
        m.classes.push_back(QString());
        for (const QByteArray& line : dict.readAll().split('\n'))
            if (!line.isEmpty()) m.classes.push_back(QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line));
        m.classes.push_back(QStringLiteral(" "));
        // Read through Qt: OpenCV opens narrow paths, which on Windows fail for a user folder
        // outside the system code page.
        const QByteArray det = read_model(dir + '/' + DETECTOR_FILE), rec = read_model(dir + '/' + RECOGNIZER_FILE);
        if (det.isEmpty() || rec.isEmpty()) return std::nullopt;
        m.detector = cv::dnn::readNetFromONNX(det.constData(), size_t(det.size()));
        m.recognizer = cv::dnn::readNetFromONNX(rec.constData(), size_t(rec.size()));
        if (m.detector.empty() || m.recognizer.empty() || m.classes.size() < 3) return std::nullopt;
        // OpenCV 4.6 with layer fusion returns a wrong map for the second input size.
        m.detector.enableFusion(false);
        return m;
    } catch (...) {
        return std::nullopt;  // cv::Exception from a file that is not a usable graph
    }
}
#endif  // KELVORA_NO_NEURAL_OCR

// Process-wide engine state. The flag goes from set to clear at most once; `models` is the
// engine's "library", loaded once; `reader` the single instance.
struct NeuralState {
    std::mutex lock;
    std::atomic<bool> flag{true};
    bool models_tried = false;
    std::optional<NeuralModels> models;
    std::atomic<NeuralOcrReader*> reader{nullptr};
};

NeuralState& state() {
    static NeuralState* s = new NeuralState();  // never destroyed: abandoned calls may still run at exit
    return *s;
}

// Loads the models on first use; a failure clears the flag. Call with the lock held.
bool ensure_models_locked(NeuralState& s) {
    if (!s.models_tried) {
        s.models_tried = true;
        s.models = load_models(models_dir_candidate());
        if (!s.models) s.flag = false;
    }
    return s.flag && s.models;
}

#ifdef KELVORA_NO_NEURAL_OCR
}  // namespace

struct NeuralOcrReader::Impl {};
NeuralOcrReader::NeuralOcrReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NeuralOcrReader::~NeuralOcrReader() = default;
std::vector<NeuralDetection> NeuralOcrReader::readtext(const QImage&) { return {}; }
#else
// --- Detection -------------------------------------------------------------------------

// Corners clockwise from the top left, as PaddleOCR orders a minimum-area rectangle.
std::array<cv::Point2f, 4> ordered_corners(const cv::RotatedRect& rect) {
    std::array<cv::Point2f, 4> p;
    rect.points(p.data());
    std::sort(p.begin(), p.end(), [](const cv::Point2f& a, const cv::Point2f& b) { return a.x < b.x; });
    const auto [tl, bl] = p[1].y > p[0].y ? std::pair(p[0], p[1]) : std::pair(p[1], p[0]);
    const auto [tr, br] = p[3].y > p[2].y ? std::pair(p[2], p[3]) : std::pair(p[3], p[2]);
    return {tl, tr, br, bl};
}

// Mean of the probability map inside the rectangle.
double box_score(const cv::Mat& map, const std::array<cv::Point2f, 4>& box) {
    float x0 = box[0].x, x1 = box[0].x, y0 = box[0].y, y1 = box[0].y;
    for (const cv::Point2f& p : box) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const int xmin = std::clamp(int(std::floor(x0)), 0, map.cols - 1), xmax = std::clamp(int(std::ceil(x1)), 0, map.cols - 1);
    const int ymin = std::clamp(int(std::floor(y0)), 0, map.rows - 1), ymax = std::clamp(int(std::ceil(y1)), 0, map.rows - 1);
    cv::Mat mask = cv::Mat::zeros(ymax - ymin + 1, xmax - xmin + 1, CV_8U);
    std::vector<cv::Point> poly;
    for (const cv::Point2f& p : box) poly.emplace_back(int(p.x) - xmin, int(p.y) - ymin);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(1));
    return cv::mean(map(cv::Rect(xmin, ymin, mask.cols, mask.rows)), mask)[0];
}

std::vector<std::array<cv::Point2f, 4>> detect_lines(cv::dnn::Net& net, const cv::Mat& bgr) {
    const int h = bgr.rows, w = bgr.cols;
    const double ratio = std::max(h, w) > DET_MAX_SIDE ? double(DET_MAX_SIDE) / std::max(h, w) : 1.0;
    const int rh = std::max(32, int(std::lround(h * ratio / 32)) * 32);
    const int rw = std::max(32, int(std::lround(w * ratio / 32)) * 32);
    cv::Mat resized, input;
    cv::resize(bgr, resized, cv::Size(rw, rh));
    resized.convertTo(input, CV_32FC3, 1.0 / 255);
    // PaddleOCR normalises BGR pixels with the ImageNet mean and deviation in RGB order.
    cv::subtract(input, cv::Scalar(0.485, 0.456, 0.406), input);
    cv::divide(input, cv::Scalar(0.229, 0.224, 0.225), input);
    net.setInput(cv::dnn::blobFromImage(input));
    const cv::Mat out = net.forward();
    if (out.dims != 4 || out.size[2] != rh || out.size[3] != rw) return {};
    const cv::Mat map(rh, rw, CV_32F, const_cast<float*>(out.ptr<float>()));
    cv::Mat bitmap = map > DET_THRESHOLD;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bitmap, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

    std::vector<std::array<cv::Point2f, 4>> boxes;
    for (size_t i = 0; i < contours.size() && i < DET_MAX_BOXES; ++i) {
        const cv::RotatedRect rect = cv::minAreaRect(contours[i]);
        if (std::min(rect.size.width, rect.size.height) < DET_MIN_SIDE) continue;
        if (box_score(map, ordered_corners(rect)) < DET_BOX_SCORE) continue;
        // Grow the shrunk text kernel back to the whole line.
        const double offset = rect.size.area() * DET_UNCLIP_RATIO / (2.0 * (rect.size.width + rect.size.height));
        const cv::RotatedRect grown(rect.center, cv::Size2f(rect.size.width + 2 * float(offset), rect.size.height + 2 * float(offset)),
                                    rect.angle);
        if (std::min(grown.size.width, grown.size.height) < DET_MIN_SIDE + 2) continue;
        std::array<cv::Point2f, 4> box = ordered_corners(grown);
        for (cv::Point2f& p : box) {
            p.x = std::clamp(p.x * float(w) / float(rw), 0.f, float(w - 1));
            p.y = std::clamp(p.y * float(h) / float(rh), 0.f, float(h - 1));
        }
        boxes.push_back(box);
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
        return std::tie(a[0].y, a[0].x) < std::tie(b[0].y, b[0].x);
    });
    return boxes;
}

cv::Mat crop_line(const cv::Mat& bgr, const std::array<cv::Point2f, 4>& box) {
    const int w = std::max(1, int(std::max(cv::norm(box[0] - box[1]), cv::norm(box[2] - box[3]))));
    const int h = std::max(1, int(std::max(cv::norm(box[0] - box[3]), cv::norm(box[1] - box[2]))));
    const std::array<cv::Point2f, 4> dst = {cv::Point2f(0, 0), cv::Point2f(float(w), 0), cv::Point2f(float(w), float(h)),
                                            cv::Point2f(0, float(h))};
    cv::Mat crop;
    cv::warpPerspective(bgr, crop, cv::getPerspectiveTransform(box.data(), dst.data()), cv::Size(w, h), cv::INTER_CUBIC,
                        cv::BORDER_REPLICATE);
    return crop;
}

// --- Line reading ----------------------------------------------------------------------

struct Reading {
    QString text;
    double confidence = 0;
};

Reading read_with_network(cv::dnn::Net& net, const std::vector<QString>& classes, const cv::Mat& crop) {
    const int width = std::clamp(int(std::ceil(double(REC_HEIGHT) * crop.cols / std::max(1, crop.rows))), 1, REC_MAX_WIDTH);
    cv::Mat resized, input(REC_HEIGHT, std::max(width, REC_MIN_WIDTH), CV_32FC3, cv::Scalar::all(0));
    cv::resize(crop, resized, cv::Size(width, REC_HEIGHT));
    resized.convertTo(resized, CV_32FC3, 2.0 / 255, -1.0);  // -1..1
    resized.copyTo(input(cv::Rect(0, 0, width, REC_HEIGHT)));
    net.setInput(cv::dnn::blobFromImage(input));
    const cv::Mat out = net.forward();  // 1 x steps x classes
    if (out.dims != 3 || size_t(out.size[2]) != classes.size()) return {};
    Reading r;
    double sum = 0;
    int kept = 0, previous = 0;
    for (int t = 0; t < out.size[1]; ++t) {
        const cv::Mat step(1, out.size[2], CV_32F, const_cast<float*>(out.ptr<float>(0, t)));
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(step, nullptr, &best, nullptr, &at);
        if (at.x != 0 && at.x != previous) {
            r.text += classes[size_t(at.x)];
            sum += best;
            ++kept;
        }
        previous = at.x;
    }
    r.text = py_strip(r.text);
    r.confidence = kept ? sum / kept : 0;
    return r;
}

Reading read_with_tesseract(tesseract::TessBaseAPI& api, const cv::Mat& crop) {
    cv::Mat grey;
    cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
    // Tesseract reads best with letters some 30 to 60 pixels high and a margin around them.
    if (grey.rows < 32 || grey.rows > 128) {
        const double scale = 64.0 / grey.rows;
        cv::resize(grey, grey, cv::Size(std::max(1, int(grey.cols * scale)), 64), 0, 0, scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
    }
    cv::copyMakeBorder(grey, grey, 10, 10, 10, 10, cv::BORDER_REPLICATE);
    api.SetImage(grey.data, grey.cols, grey.rows, 1, int(grey.step));
    Reading r;
    if (api.Recognize(nullptr) == 0) {
        if (char* text = api.GetUTF8Text()) {
            r.text = py_strip(QString::fromUtf8(text)).simplified();
            delete[] text;
        }
        r.confidence = std::clamp(api.MeanTextConf() / 100.0, 0.0, 1.0);
    }
    api.Clear();
    return r;
}

}  // namespace

struct NeuralOcrReader::Impl {
    std::mutex run_lock;
    NeuralModels models;
    std::unique_ptr<tesseract::TessBaseAPI> tesseract;  // null without the Korean language data

    Reading read_line(const cv::Mat& crop, double sure) {
        Reading best;
        if (tesseract) best = read_with_tesseract(*tesseract, crop);
        if (best.confidence < sure) {
            Reading net = read_with_network(models.recognizer, models.classes, crop);
            if (net.confidence > best.confidence && !net.text.isEmpty()) best = net;
        }
        return best;
    }

    // Lines are read tallest first, so that a reading cut off at the deadline keeps the
    // title and the headings; the lines read by then are the result.
    std::vector<NeuralDetection> readtext(const cv::Mat& bgr) {
        const auto deadline = std::chrono::steady_clock::now() + _recognition_deadline();
        std::vector<NeuralDetection> found;
        std::vector<std::array<cv::Point2f, 4>> boxes = detect_lines(models.detector, bgr);
        const auto height = [](const std::array<cv::Point2f, 4>& b) {
            return std::max({b[0].y, b[1].y, b[2].y, b[3].y}) - std::min({b[0].y, b[1].y, b[2].y, b[3].y});
        };
        std::stable_sort(boxes.begin(), boxes.end(), [&](const auto& a, const auto& b) { return height(a) > height(b); });
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (std::chrono::steady_clock::now() >= deadline) break;
            const auto& box = boxes[i];
            const double sure = i < TITLE_LINES ? TITLE_SURE : TESSERACT_SURE;
            const cv::Mat crop = crop_line(bgr, box);
            Reading reading;
            if (crop.rows >= 1.5 * crop.cols) {  // a vertical line: try both quarter turns
                for (const auto turn : {cv::ROTATE_90_COUNTERCLOCKWISE, cv::ROTATE_90_CLOCKWISE}) {
                    cv::Mat turned;
                    cv::rotate(crop, turned, turn);
                    Reading r = read_line(turned, sure);
                    if (r.confidence > reading.confidence) reading = r;
                }
            } else {
                reading = read_line(crop, sure);
            }
            if (reading.text.isEmpty()) continue;
            NeuralDetection d;
            for (const cv::Point2f& p : box) d.box.emplace_back(p.x, p.y);
            d.text = reading.text;
            d.confidence = reading.confidence;
            found.push_back(std::move(d));
        }
        return found;
    }
};

NeuralOcrReader::NeuralOcrReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NeuralOcrReader::~NeuralOcrReader() {
    if (impl_ && impl_->tesseract) impl_->tesseract->End();
}

std::vector<NeuralDetection> NeuralOcrReader::readtext(const QImage& rgb) {
    if (rgb.isNull()) return {};
    try {
        const QImage packed = rgb.convertToFormat(QImage::Format_RGB888);
        const cv::Mat view(packed.height(), packed.width(), CV_8UC3, const_cast<uchar*>(packed.constBits()),
                           size_t(packed.bytesPerLine()));
        cv::Mat bgr;
        cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
        std::lock_guard lock(impl_->run_lock);
        return impl_->readtext(bgr);
    } catch (...) {
        return {};
    }
}
#endif  // KELVORA_NO_NEURAL_OCR

QString neural_ocr_models_dir() {
    const QString dir = models_dir_candidate();
    return !dir.isEmpty() && QFileInfo(dir + '/' + DETECTOR_FILE).isFile() ? dir : QString();
}

bool neural_ocr_flag() { return state().flag; }

bool neural_ocr_available() {
    NeuralState& s = state();
    if (!s.flag) return false;
    std::lock_guard lock(s.lock);
    return ensure_models_locked(s);
}

NeuralOcrReader* _get_neural_ocr_reader() {
    NeuralState& s = state();
    if (NeuralOcrReader* r = s.reader.load()) return r;
    std::lock_guard lock(s.lock);
    if (NeuralOcrReader* r = s.reader.load()) return r;
    if (!ensure_models_locked(s)) return nullptr;
#ifdef KELVORA_NO_NEURAL_OCR
    return nullptr;
#else
    try {
        auto impl = std::make_unique<NeuralOcrReader::Impl>();
        impl->models = *s.models;
        const OcrEngineStatus& tess = ocr_engine_status();
        if (tess.tesseract_kor) {
            auto api = std::make_unique<tesseract::TessBaseAPI>();
            const QByteArray data = QFile::encodeName(tess.tessdata_dir);
            if (api->Init(data.isEmpty() ? nullptr : data.constData(), "kor+eng", tesseract::OEM_DEFAULT) == 0) {
                api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
                // Light-on-dark lines go to the Korean network instead: trying the inverted
                // line costs a third of Tesseract's time on every unsure line.
                api->SetVariable("tessedit_do_invert", "0");
                impl->tesseract = std::move(api);
            }
        }
        s.reader = new NeuralOcrReader(std::move(impl));
        return s.reader;
    } catch (...) {
        return nullptr;  // not stored: the next request tries again
    }
#endif
}

int _neural_enlargement(int width, int height) {
    if (width <= 0 || height <= 0 || width >= 800) return 1;
    int factor = std::max(2, 1500 / width);
    while (factor > 1 && (qint64(std::max(width, height)) * factor > NEURAL_MAX_SIDE ||
                          qint64(width) * height * factor * factor > NEURAL_MAX_PIXELS))
        --factor;
    return factor;
}

namespace {

// RGB on white: transparent parts are laid onto a white background.
QImage rgb_on_white(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB888);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage rgb(argb.size(), QImage::Format_RGB888);
    if (rgb.isNull()) return QImage();
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = rgb.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(in[x]);
            for (const int c : {qRed(in[x]), qGreen(in[x]), qBlue(in[x])}) *out++ = uchar((c * a + 255 * (255 - a) + 127) / 255);
        }
    }
    return rgb;
}

QImage channel(const QImage& rgb, int index) {
    QImage grey(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y) + index;
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x, in += 3) out[x] = *in;
    }
    return grey;
}

// Auto-contrast with a 1 % cut-off, per channel as image libraries do. On a page with less
// than 1 % ink the cut-off would take all the ink and stretch the paper's grain into black
// speckles that fill the letters; where it would map the middle of the image's own range to
// black or white, the range is stretched without cut-off instead.
std::array<uchar, 256> neural_contrast_lut(const std::array<qint64, 256>& histogram) {
    int darkest = 0, lightest = 255;
    while (darkest < 255 && histogram[size_t(darkest)] == 0) ++darkest;
    while (lightest > 0 && histogram[size_t(lightest)] == 0) --lightest;
    const std::array<uchar, 256> lut = autocontrast_lut(histogram, 1);
    const uchar middle = lut[size_t((darkest + lightest) / 2)];
    return middle == 0 || middle == 255 ? autocontrast_lut(histogram, 0) : lut;
}

}  // namespace

QImage _preprocess_for_neural_ocr(const QImage& img) {
    if (img.isNull()) return QImage();
    QImage rgb = rgb_on_white(img);
    if (rgb.isNull()) return QImage();
    if (rgb.width() > MAX_OCR_WIDTH || qint64(rgb.width()) * rgb.height() > MAX_OCR_PIXELS)
        rgb = rgb.scaled(MAX_OCR_WIDTH, int(MAX_OCR_PIXELS / MAX_OCR_WIDTH), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int factor = _neural_enlargement(rgb.width(), rgb.height());
    std::array<QImage, 3> planes;
    for (int c = 0; c < 3; ++c) {
        QImage plane = lanczos_enlarge(channel(rgb, c), factor);
        if (plane.isNull()) return QImage();
        planes[size_t(c)] = apply_lut(plane, neural_contrast_lut(grey_histogram(plane)));
    }
    QImage out(planes[0].size(), QImage::Format_RGB888);
    if (out.isNull()) return QImage();
    for (int y = 0; y < out.height(); ++y) {
        uchar* row = out.scanLine(y);
        const uchar *r = planes[0].constScanLine(y), *g = planes[1].constScanLine(y), *b = planes[2].constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            *row++ = r[x];
            *row++ = g[x];
            *row++ = b[x];
        }
    }
    return out;
}

std::optional<QString> _order_neural_detections(const std::vector<NeuralDetection>& detections) {
    struct Kept {
        double top, height;
        QString text;
        double confidence;
    };
    std::vector<Kept> kept;
    for (const NeuralDetection& d : detections) {
        if (d.box.size() != 4 || !std::isfinite(d.confidence)) continue;
        bool finite = true;
        double top = d.box[0].y(), bottom = d.box[0].y();
        for (const QPointF& p : d.box) {
            finite = finite && std::isfinite(p.x()) && std::isfinite(p.y());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        const QString text = py_strip(d.text);
        if (!finite || text.isEmpty() || d.confidence < 0.3) continue;
        kept.push_back({top, bottom - top, text, d.confidence});
    }
    if (kept.empty()) return std::nullopt;
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.top < b.top; });
    double tallest = 0;
    for (const Kept& k : kept) tallest = std::max(tallest, k.height);
    QStringList title_parts, lines;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i < 12 && kept[i].height >= 0.75 * tallest && kept[i].confidence >= 0.4) title_parts.append(kept[i].text);
        lines.append(kept[i].text);
    }
    if (!title_parts.isEmpty()) lines.prepend(QStringList(title_parts.mid(0, 3)).join(QLatin1Char(' ')));
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> _run_neural_ocr(const QImage& img) {
    try {
        NeuralOcrReader* reader = _get_neural_ocr_reader();
        if (!reader || img.isNull()) return std::nullopt;
        // The pixels go to the engine in memory; no temporary file is written.
        return _order_neural_detections(reader->readtext(img));
    } catch (...) {
        return std::nullopt;
    }
}

void _reset_neural_ocr_for_tests() {
    NeuralState& s = state();
    std::lock_guard lock(s.lock);
    delete s.reader.exchange(nullptr);
    s.models.reset();
    s.models_tried = false;
    s.flag = true;
}

}  // namespace kelvora
