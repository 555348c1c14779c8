#include "suggest/ocr.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// A build without Tesseract (KELVORA_NO_TESSERACT) recognizes nothing with it: every call
// fails as one without language data does, and the neural engine is absent too.
#ifndef KELVORA_NO_TESSERACT
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#endif

#include "suggest/line_tools.h"
#include "suggest/ocr_image.h"
#include "suggest/ocr_neural.h"

namespace kelvora {

namespace {

// Recognition of one page may not run on unbounded; the caller gives up at 90 s anyway.
constexpr std::chrono::milliseconds RECOGNIZE_DEADLINE{40'000};
std::atomic<std::chrono::milliseconds::rep> recognize_deadline_ms{RECOGNIZE_DEADLINE.count()};
#ifndef KELVORA_NO_TESSERACT
// Idle engines kept per language; each holds its language models in memory.
constexpr size_t MAX_IDLE_ENGINES = 2;

// Language data beside the executable wins (how the Windows build ships it); otherwise
// Tesseract's own default (TESSDATA_PREFIX or its installation).
QByteArray tessdata_override() {
    static const QByteArray dir = [] {
        if (!QCoreApplication::instance()) return QByteArray();
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/tessdata");
        return QFileInfo(beside + QStringLiteral("/kor.traineddata")).isFile() ? QFile::encodeName(beside + '/')
                                                                                 : QByteArray();
    }();
    return dir;
}

const char* null_device() {
#ifdef Q_OS_WIN
    return "NUL";
#else
    return "/dev/null";
#endif
}

// Tesseract's messages ("Estimating resolution ...") go to a file named by a global setting:
// set it once, before any engine exists, since engines read it from their threads.
void silence_tesseract_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        tesseract::TessBaseAPI api;
        api.SetVariable("debug_file", null_device());
    });
}

struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI* api) const {
        api->End();
        delete api;
    }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

// Initializing an engine loads its models (a fifth of a second), so engines are reused
// across files and threads; each is used by one thread at a time. An engine whose
// recognition was cut off is never given back: its state past the cut is not to be trusted.
class EnginePool {
public:
    Engine acquire(const std::string& language) {
        {
            std::lock_guard lock(mutex_);
            auto& idle = idle_[language];
            if (!idle.empty()) {
                Engine e = std::move(idle.back());
                idle.pop_back();
                return e;
            }
        }
        silence_tesseract_once();
        Engine e(new tesseract::TessBaseAPI());
        const QByteArray data = tessdata_override();
        if (e->Init(data.isEmpty() ? nullptr : data.constData(), language.empty() ? nullptr : language.c_str(),
                    tesseract::OEM_DEFAULT) != 0)
            return nullptr;
        return e;
    }

    void release(const std::string& language, Engine e) {
        e->Clear();
        std::lock_guard lock(mutex_);
        auto& idle = idle_[language];
        if (idle.size() < MAX_IDLE_ENGINES) idle.push_back(std::move(e));
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<Engine>> idle_;
};

EnginePool& engine_pool() {
    static EnginePool* pool = new EnginePool();  // never destroyed: abandoned calls may still run at exit
    return *pool;
}

struct TessConfig {
    int psm = 3;
};

TessConfig parse_config(const QString& config) {
    TessConfig c;
    static const QRegularExpression psm(QStringLiteral("--psm\\s+(\\d+)"), QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = psm.match(config);
    if (m.hasMatch()) c.psm = m.captured(1).toInt();
    return c;  // "--oem 3" is the engine's default mode, the only one used
}

// Asked by Tesseract between words; a recognition past its deadline is cut off there.
struct Deadline {
    std::chrono::steady_clock::time_point end;
    bool passed = false;
};

bool cancel_past_deadline(void* data, int /*words*/) {
    auto* deadline = static_cast<Deadline*>(data);
    if (std::chrono::steady_clock::now() >= deadline->end) deadline->passed = true;
    return deadline->passed;
}

#endif  // KELVORA_NO_TESSERACT

enum class Outcome { text, failed, cut_off };

struct Recognition {
    Outcome outcome = Outcome::failed;
    QString text;
};

#ifdef KELVORA_NO_TESSERACT
Recognition recognize(const QImage&, const std::string&, const QString&) { return {}; }
#else
// One recognition call: the text, a failure (missing language data, engine error) or a cut
// at the deadline.
Recognition recognize(const QImage& grey, const std::string& language, const QString& config) {
    const TessConfig c = parse_config(config);
    if (c.psm < 0 || c.psm > 13) return {};
    Engine engine = engine_pool().acquire(language);
    if (!engine) return {};
    Recognition result;
    engine->SetPageSegMode(tesseract::PageSegMode(c.psm));
    engine->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    Deadline deadline{std::chrono::steady_clock::now() + std::chrono::milliseconds(recognize_deadline_ms.load())};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancel_past_deadline;
    monitor.cancel_this = &deadline;
    const bool recognized = engine->Recognize(&monitor) == 0;
    if (deadline.passed) return {Outcome::cut_off, QString()};  // the engine goes with `engine`
    if (recognized) {
        if (char* text = engine->GetUTF8Text()) {
            result = {Outcome::text, QString::fromUtf8(text)};
            delete[] text;
        }
    }
    engine_pool().release(language, std::move(engine));
    return result;
}
#endif

// Tesseract on a prepared image with its fallback chain. A recognition cut off at its
// deadline ends the chain: the page takes too long for any other way to fare better.
Recognition recognize_with_fallbacks(const QImage& img, const QString& config) {
    if (img.isNull() || img.width() <= 0 || img.height() <= 0) return {};
    const QImage grey = img.format() == QImage::Format_Grayscale8 ? img : grey_on_white(img);
    const std::pair<std::string, QString> attempts[] = {
        {"kor+eng", config},
        {"kor+eng", QStringLiteral("--psm 6 --oem 3")},
        {"kor", QStringLiteral("--psm 6 --oem 3")},
        {"", QStringLiteral("--psm 6")},
    };
    for (const auto& [language, cfg] : attempts) {
        try {
            Recognition r = recognize(grey, language, cfg);
            if (r.outcome != Outcome::failed) return r;
        } catch (...) {
            // std::bad_alloc from the engine: try the next way
        }
    }
    return {};
}

bool has_latin_run(const QString& text) {
    static const QRegularExpression run(QStringLiteral("[A-Za-z]{2,}"), QRegularExpression::UseUnicodePropertiesOption);
    return run.match(text).hasMatch();
}

bool has_enough_letters(const QString& text) { return count_hangul(text) >= 2 || has_latin_run(text); }

}  // namespace

const OcrEngineStatus& ocr_engine_status() {
    static const OcrEngineStatus status = [] {
        OcrEngineStatus s;
#ifdef KELVORA_NO_TESSERACT
        return s;
#else
        const QByteArray beside = tessdata_override();
        if (!beside.isEmpty()) {
            s.tesseract_kor = true;
            s.tessdata_dir = QFile::decodeName(beside);
            return s;
        }
        // Tesseract knows its installation; asking it means loading the Korean model once.
        silence_tesseract_once();
        tesseract::TessBaseAPI probe;
        if (probe.Init(nullptr, "kor", tesseract::OEM_DEFAULT) == 0) {
            s.tesseract_kor = true;
            s.tessdata_dir = QString::fromUtf8(probe.GetDatapath());
        }
        probe.End();
        return s;
#endif
    }();
    return status;
}

int _tesseract_enlargement(int width, int height) {
    if (width <= 0 || height <= 0 || width >= 2000) return 1;
    int factor = std::max(2, 2000 / width);
    while (factor > 1 && (qint64(width) * factor > MAX_OCR_WIDTH ||
                          qint64(width) * height * factor * factor > MAX_OCR_PIXELS))
        --factor;
    return factor;
}

int _ocr_threshold(const std::optional<double>& mean) {
    if (!mean) return 150;
    return std::clamp(int(*mean * 0.85), 100, 220);
}

QImage _preprocess_for_ocr(const QImage& img) {
    QImage grey = shrink_to_fit(grey_on_white(img), MAX_OCR_WIDTH, MAX_OCR_PIXELS);
    if (grey.isNull()) return QImage();
    grey = lanczos_enlarge(grey, _tesseract_enlargement(grey.width(), grey.height()));
    if (grey.isNull()) return QImage();
    grey = sharpen3x3(grey);
    // Auto-contrast and threshold as one mapping: the mean after auto-contrast follows from
    // the histogram, so the image is rewritten once.
    const std::array<qint64, 256> histogram = grey_histogram(grey);
    const std::array<uchar, 256> contrast = autocontrast_lut(histogram, 2);
    double sum = 0, count = 0;
    for (size_t i = 0; i < 256; ++i) {
        sum += double(contrast[i]) * double(histogram[i]);
        count += double(histogram[i]);
    }
    const int threshold = _ocr_threshold(count > 0 ? std::optional<double>(sum / count) : std::nullopt);
    std::array<uchar, 256> final_lut{};
    for (size_t i = 0; i < 256; ++i) final_lut[i] = contrast[i] > threshold ? 255 : 0;
    return apply_lut(grey, final_lut);
}

std::optional<QString> _run_tesseract_ocr(const QImage& img, const QString& config) {
    Recognition r = recognize_with_fallbacks(img, config);
    if (r.outcome != Outcome::text) return std::nullopt;
    return r.text;
}

void _set_recognition_deadline(std::chrono::milliseconds deadline) {
    recognize_deadline_ms.store(deadline.count() > 0 ? deadline.count() : RECOGNIZE_DEADLINE.count());
}

std::chrono::milliseconds _recognition_deadline() { return std::chrono::milliseconds(recognize_deadline_ms.load()); }

std::optional<QString> _run_ocr(const QImage& img) {
    std::optional<PageRecognition> page = _recognize_page(img);
    if (!page) return std::nullopt;
    return page->text;
}

std::optional<PageRecognition> _recognize_page(const QImage& img) {
    if (neural_ocr_flag()) {
        try {
            const QImage prepared = _preprocess_for_neural_ocr(img);
            NeuralOcrReader* reader = prepared.isNull() ? nullptr : _get_neural_ocr_reader();
            if (reader) {
                PageRecognition page{QString(), reader->readtext(prepared), prepared.height()};
                const std::optional<QString> text = _order_neural_detections(page.lines);
                if (text && !py_strip(*text).isEmpty()) {
                    page.text = *text;
                    return page;
                }
            }
        } catch (...) {
            // out of memory: Tesseract below may still manage
        }
    }
    try {
        const QImage prepared = _preprocess_for_ocr(img);
        if (prepared.isNull()) return std::nullopt;
        // A page without ink (or all ink) holds no text; the engine would take seconds to say so.
        const std::array<qint64, 256> levels = grey_histogram(prepared);
        if (levels[0] == 0 || levels[255] == 0) return std::nullopt;
        for (const QString& config : {QStringLiteral("--psm 3 --oem 3"), QStringLiteral("--psm 6 --oem 3")}) {
            const Recognition r = recognize_with_fallbacks(prepared, config);
            if (r.outcome == Outcome::cut_off) break;
            if (r.outcome == Outcome::text && !py_strip(r.text).isEmpty()) return PageRecognition{r.text, {}, 0};
        }
    } catch (...) {
    }
    return std::nullopt;
}

std::pair<bool, QString> _validate_ocr_text(const QString& text) {
    const QString trimmed = py_strip(text);
    if (trimmed.isEmpty() || !has_enough_letters(trimmed)) return {false, QString()};
    QStringList kept;
    for (const QString& raw : split_lines(trimmed)) {
        const QString line = py_strip(raw);
        if (line.isEmpty() || _is_noise_line(line)) continue;
        int visible = 0, letters = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (QChar::isLowSurrogate(c.unicode()) || is_py_space(c.unicode())) continue;
            ++visible;
            const char16_t u = c.unicode();
            if (is_hangul(u) || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) ++letters;
        }
        if (visible < 2 || letters < 0.3 * visible) continue;
        kept.append(line);
    }
    if (kept.isEmpty()) return {false, QString()};
    const QString cleaned = kept.join(QLatin1Char('\n'));
    if (!has_enough_letters(cleaned)) return {false, QString()};
    return {true, cleaned};
}

}  // namespace kelvora
