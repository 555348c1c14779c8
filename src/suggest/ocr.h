#pragma once
// Text recognition for images and scanned PDF pages: preparation of the image, Tesseract
// with its fallback chain, and the judgement whether recognized text can name a file.
// Safe to call from several threads at once; nothing here throws.

#include <QImage>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "suggest/ocr_neural.h"

namespace kelvora {

// No image handed to a recognition engine is wider or larger than this.
inline constexpr int MAX_OCR_WIDTH = 8000;
inline constexpr qint64 MAX_OCR_PIXELS = 40'000'000;

// Tesseract as the settings dialog shows it in its OCR row (the neural engine is in
// suggest/ocr_neural.h).
struct OcrEngineStatus {
    bool tesseract_kor = false;  // Tesseract with Korean language data
    QString tessdata_dir;        // where the Korean data was found; may be empty when Tesseract knows
};
// Probed once per process (the first call may take a fraction of a second).
const OcrEngineStatus& ocr_engine_status();

// The enlargement factor applied before Tesseract: max(2, 2000 / width) below 2000 pixels
// wide, 1 otherwise, lowered so that the result stays within MAX_OCR_WIDTH and MAX_OCR_PIXELS.
int _tesseract_enlargement(int width, int height);

// int(0.85 * mean grey), clamped to 100..220; 150 for an image without pixels.
int _ocr_threshold(const std::optional<double>& mean);

// Black-and-white image for Tesseract (greyscale on white, enlarged, sharpened,
// auto-contrast 2 %, thresholded). A null image for a null input.
QImage _preprocess_for_ocr(const QImage& img);

// Tesseract on a prepared image, `config` as on its command line ("--psm 6 --oem 3").
// When the first call fails, falls back to ("kor+eng", psm 6), ("kor", psm 6) and the
// default language with psm 6. Nothing when every call fails, or when one is cut off at
// its deadline (no further call is made then); a call that succeeds may give blank text.
std::optional<QString> _run_tesseract_ocr(const QImage& img, const QString& config = QStringLiteral("--psm 3 --oem 3"));

// Recognized text of an image: the neural engine while it is available, else Tesseract
// (automatic page layout first, then one block of text); nothing when no engine gives text
// that is not blank, or when a Tesseract recognition runs past its deadline (40 s each).
std::optional<QString> _run_ocr(const QImage& img);

// Recognized text of an image as _run_ocr gives it, with the neural engine's lines (boxes in
// pixels of an image `height` pixels high) when that engine read it; nothing as _run_ocr.
struct PageRecognition {
    QString text;
    std::vector<NeuralDetection> lines;
    int height = 0;
};
std::optional<PageRecognition> _recognize_page(const QImage& img);

// The deadline of one recognition (each Tesseract call, and the neural engine's reading of
// one image's lines: past it, the lines read so far are kept).
std::chrono::milliseconds _recognition_deadline();

// Changes the deadline of each Tesseract recognition for the whole process (tests cut
// recognitions short with it); zero or less restores the 40 s default.
void _set_recognition_deadline(std::chrono::milliseconds deadline);

// Whether recognized text can name a file, and the text cleaned of noise lines.
std::pair<bool, QString> _validate_ocr_text(const QString& text);

}  // namespace kelvora
