#pragma once
// The preferred text-recognition engine: a text-detection network finds the lines of an
// image, each line is read by Tesseract in single-line mode and, where Tesseract is unsure,
// also by a Korean line-recognition network; the more confident reading is kept. Then the
// detections are ordered so that the largest text (most likely the title) comes first.
//
// The models are files installed by scripts/setup (see README); without them the engine
// reports itself unavailable once and recognition falls through to Tesseract alone.
// Safe to call from several threads at once; nothing here throws.

#include <QImage>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kelvora {

// Environment variable naming the model folder (tests, portable installs).
inline constexpr char NEURAL_OCR_MODELS_ENV[] = "KELVORA_OCR_MODELS";
// The folder's name under the application data locations and beside the program.
inline constexpr char NEURAL_OCR_MODELS_SUBDIR[] = "Kelvora/ocr-models";
// The engine's name in the settings dialog.
inline constexpr char NEURAL_OCR_DISPLAY_NAME[] = "PaddleOCR";

// One recognized text line: the four corners of its box (clockwise from the top left, in
// pixels of the image handed in), the text and a confidence between 0 and 1.
struct NeuralDetection {
    std::vector<QPointF> box;
    QString text;
    double confidence = 0;
};

// Where the models are looked for: the environment variable when set, else "ocr-models"
// beside the program, else Kelvora/ocr-models under the standard data locations (on Linux
// ~/.local/share, /usr/local/share, /usr/share; on Windows %LOCALAPPDATA%, ProgramData).
// Empty when none of those holds the detector.
QString neural_ocr_models_dir();

// The engine: nets and dictionary loaded once, one Tesseract line reader. Recognition calls
// are serialised inside (one OpenCV net must not run two forward passes at once).
class NeuralOcrReader {
public:
    ~NeuralOcrReader();
    // Every text line found in an RGB image; empty when none is found or on failure.
    std::vector<NeuralDetection> readtext(const QImage& rgb);

private:
    friend NeuralOcrReader* _get_neural_ocr_reader();
    struct Impl;
    explicit NeuralOcrReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Whether the neural engine may be used: set at start, cleared for good the first time its
// models fail to load.
bool neural_ocr_flag();
// Whether the engine is in use: the flag is set and its models load (loads them on the first
// call; a failure clears the flag). What the settings dialog shows.
bool neural_ocr_available();

// The shared engine, created on first use; nothing while the flag is clear or when creating
// it fails (tried again at the next call).
NeuralOcrReader* _get_neural_ocr_reader();

// The neural enlargement factor: max(2, 1500 / width) below 800 pixels wide, 1 otherwise,
// lowered so that the result stays within 4000 pixels on its long side and 16 million pixels.
int _neural_enlargement(int width, int height);

// RGB image on white, enlarged when narrow (Lanczos), auto-contrast 1 % per channel.
// A null image for a null input.
QImage _preprocess_for_neural_ocr(const QImage& img);

// Detections ordered for the name builder: a first line of up to 3 title parts (the tallest
// lines with confidence 0.4 or more), then every kept line from the top down. Nothing when no
// detection is kept (blank texts and confidences below 0.3 are dropped).
std::optional<QString> _order_neural_detections(const std::vector<NeuralDetection>& detections);

// The engine on a prepared image, ordered; nothing without the engine or without text.
std::optional<QString> _run_neural_ocr(const QImage& img);

// For tests: forget the engine, its models and a cleared flag, as in a fresh process.
void _reset_neural_ocr_for_tests();

}  // namespace kelvora
