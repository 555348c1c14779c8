// Page-1 text of PDFs and text recognition of images and scanned pages, side by side with
// the reference command-line tools on the same files (pdftotext, mutool, tesseract).
// Run it on one core (taskset -c 0) to check recognition against its one-core budget.
//
//   bench_readers [folder of sample documents]

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

#include "suggest/ocr.h"
#include "suggest/ocr_neural.h"
#include "suggest/pdf_mupdf.h"
#include "suggest/pdf_poppler.h"
#include "suggest/reader_api.h"

using namespace kelvora;

namespace {

// Times the program's own PDF and image readers against command-line tools. main generates one
// text PDF and one scan-like picture, then sorts the sample documents into two lists: PDFs whose
// first page yields text, and images to be recognized, which include the rendered first page of
// the other PDFs. pdf_text and recognition each take one list and print a table, timing in-process
// calls through median_ms and commands through tool_ms. A negative time stands for "not available"
// throughout, and cell turns it into "(none)".
double median_ms(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 7 runs this is index 3, the fourth smallest time, so a slow first run does not count;
    // with 1 run it is that run's time. runs must be at least 1, or there is no element to return.
    return times[times.size() / 2];
}

// Median wall time of a command, or a negative number when it is not installed.
double tool_ms(int runs, const QString& program, const QStringList& args) {
    // Looked up before timing, so that a missing tool gives -1 and not the time of a failed start.
    if (QStandardPaths::findExecutable(program).isEmpty()) return -1;
    return median_ms(runs, [&] {
        // A new process for every run, so start-up and the reading of its output are part of the
        // time.
        QProcess p;
        p.start(program, args);
        p.waitForFinished(120'000);
        p.readAllStandardOutput();
    });
}

// Both forms are nine characters wide, which keeps the columns aligned.
QString cell(double ms) { return ms < 0 ? QStringLiteral("   (none)") : QString::asprintf("%9.1f", ms); }

QString make_text_pdf(const QString& path) {
    QPdfWriter writer(path);
    // At 72 dpi one painter unit is one point, so the positions and pixel sizes below are in
    // points.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(24);
    painter.setFont(font);
    painter.drawText(QPointF(72, 100), QStringLiteral("2024년도 연구개발계획서"));
    font.setPixelSize(11);
    painter.setFont(font);
    // The last baseline is at 140 + 14 * 44 = 756, and no new page is begun, so all the text
    // belongs to page 1.
    for (int i = 0; i < 45; ++i)
        painter.drawText(QPointF(72, 140 + 14 * i),
                         QStringLiteral("%1. 본 계획은 연구개발 사업의 추진 방향과 세부 과제, 예산 배분을 다음과 같이 정한다.").arg(i + 1));
    // Ends the painting explicitly so that the PDF is finished before its path is handed on.
    painter.end();
    return path;
}

QString make_scan(const QString& path) {
    QImage image(1240, 1754, QImage::Format_RGB32);  // A4 at 150 dpi
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(36);
    painter.setFont(font);
    painter.drawText(QPointF(120, 180), QStringLiteral("견적서"));
    font.setPixelSize(22);
    painter.setFont(font);
    const QStringList lines = {"수신: 한빛상사 귀중", "아래와 같이 견적합니다.", "품명 수량 단가 금액",
                               "사무용 의자 10 120,000 1,200,000", "사무용 책상 5 250,000 1,250,000",
                               "합계 금액 2,450,000", "공급자: 주식회사 대한가구", "유효기간: 발행일로부터 30일"};
    for (int i = 0; i < lines.size(); ++i) painter.drawText(QPointF(120, 260 + 44 * i), lines[i]);
    painter.end();
    image.save(path);
    return path;
}

void pdf_text(const QStringList& pdfs) {
    std::printf("\nPage-1 text of PDFs, median ms (in-process calls; the tools include process start)\n");
    std::printf("%-44s %9s %9s %9s %9s %7s\n", "file", "MuPDF", "Poppler", "pdftotext", "mutool", "ratio");
    for (const QString& pdf : pdfs) {
        const int runs = 7;
        const double mu = median_ms(runs, [&] { mupdf_read_page1(pdf); });
        const double pop = median_ms(runs, [&] { poppler_read_page1(pdf); });
        // Both commands are limited to page 1 and write to standard output, to match what the
        // in-process readers do.
        const double ref_poppler = tool_ms(runs, "pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
        const double ref_mupdf = tool_ms(runs, "mutool", {"draw", "-q", "-F", "txt", "-o", "-", pdf, "1"});
        // Stays negative until an installed tool is found, then keeps the smaller time: -1 and 8.0
        // give 8.0, 12.0 and 8.0 give 8.0 too.
        double faster_ref = -1;
        for (double r : {ref_poppler, ref_mupdf})
            if (r >= 0 && (faster_ref < 0 || r < faster_ref)) faster_ref = r;
        const double ours = std::min(mu, pop);
        // The ratio sets the quicker of our two readers against the quicker tool: 4.0 ms against
        // 8.0 ms prints 0.50x, so below 1 means ours is faster. Without either tool a dash is
        // printed.
        std::printf("%-44s %s %s %s %s %7s\n", qPrintable(QFileInfo(pdf).fileName().left(44)), qPrintable(cell(mu)),
                    qPrintable(cell(pop)), qPrintable(cell(ref_poppler)), qPrintable(cell(ref_mupdf)),
                    faster_ref > 0 ? qPrintable(QString::asprintf("%.2fx", ours / faster_ref)) : "-");
    }
}

// Whole-page Tesseract as recognition runs it without the neural engine.
std::optional<QString> tesseract_path(const QImage& image) {
    const QImage prepared = _preprocess_for_ocr(image);
    // Automatic page segmentation (psm 3) is tried first, and one uniform block of text (psm 6)
    // only when that gives nothing but blanks. A page without readable text therefore costs two
    // passes.
    for (const QString& config : {QStringLiteral("--psm 3 --oem 3"), QStringLiteral("--psm 6 --oem 3")}) {
        std::optional<QString> text = _run_tesseract_ocr(prepared, config);
        if (text && !text->trimmed().isEmpty()) return text;
    }
    return std::nullopt;
}

QString first_line(const std::optional<QString>& text) {
    return text ? text->section(u'\n', 0, 0).left(30) : QStringLiteral("(nothing)");
}

// Images and scanned PDF pages (page 1 at 144 dpi, as the PDF reader renders it). One run
// each: the neural path takes seconds per page, and this machine is shared.
void recognition(const QList<QPair<QString, QImage>>& pages) {
    std::printf("\nRecognition, ms, one run each (neural: preparation + detector + line reading, warm engine;\n"
                "tess-page: preparation + whole-page Tesseract kor+eng, the fallback; tesseract: the command)\n");
    std::printf("Neural engine: %s\n", neural_ocr_available() ? qPrintable(neural_ocr_models_dir()) : "unavailable");
    std::printf("%-40s %11s %9s %9s %9s %9s %9s  %s\n", "file", "size", "neural", "cpu", "tess-page", "cpu", "tesseract",
                "first line (neural)");
    QTemporaryDir scratch;
    // Done before the loop so that the loading time is not charged to the first page.
    _run_ocr(QImage(64, 32, QImage::Format_RGB32));  // loads the engines
    for (const auto& [name, image] : pages) {
        std::optional<QString> text;
        // Processor time as well: on a busy machine the wall time says little.
        std::clock_t start = std::clock();
        // Preparation is inside the timed call, as it is for Tesseract below. Without the neural
        // engine the time is -1 and text stays empty, which first_line shows as "(nothing)".
        const double neural = neural_ocr_available() ? median_ms(1, [&] { text = _run_neural_ocr(_preprocess_for_neural_ocr(image)); }) : -1;
        const double neural_cpu = double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
        start = std::clock();
        // Calls tesseract_path directly, so the fallback is measured on every page, even where the
        // neural engine found text.
        const double tess = median_ms(1, [&] { tesseract_path(image); });
        const double tess_cpu = double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
        // The command needs a file; PNG is lossless, so it gets the same pixels. Saving is not
        // timed, and each page overwrites the one before.
        const QString file = scratch.filePath(QStringLiteral("page.png"));
        image.save(file);
        // Wall time only: the command runs in a process of its own, whose processor time
        // std::clock() here does not report.
        const double ref = tool_ms(1, "tesseract", {file, "-", "-l", "kor+eng"});
        std::printf("%-40s %11s %s %s %s %s %s  %s\n", qPrintable(name.left(40)),
                    qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())), qPrintable(cell(neural)),
                    qPrintable(cell(neural_cpu)), qPrintable(cell(tess)), qPrintable(cell(tess_cpu)), qPrintable(cell(ref)),
                    qPrintable(first_line(text)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed before the samples are made, since drawing text with QPainter uses the application's
    // fonts.
    QGuiApplication app(argc, argv);
    const QString corpus = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KELVORA_SOURCE_DIR "/../shared/corpus");
    QTemporaryDir scratch;

    // The generated samples come first, so both tables have a row even when the corpus folder is
    // missing or empty.
    QStringList pdfs = {make_text_pdf(scratch.filePath("generated_plan.pdf"))};
    const QString scan = make_scan(scratch.filePath("generated_quotation.png"));
    QList<QPair<QString, QImage>> pages = {{QFileInfo(scan).fileName(), load_image_bounded(scan)}};
    // Sorted by name, so that the rows keep their order from run to run.
    for (const QFileInfo& f : QDir(corpus).entryInfoList(QDir::Files, QDir::Name)) {
        const QString ext = "." + f.suffix().toLower();
        if (ext == ".pdf") {
            // Fewer than five characters after trimming counts as a scan: a page that yields only
            // "12" goes to recognition, one with "Total" stays with the text PDFs.
            if (mupdf_read_page1(f.filePath()).plain_text.trimmed().size() >= 5) {
                pdfs.append(f.filePath());
            } else {
                ReadFailure why = ReadFailure::none;
                // The factor 2.0 on the PDF's 72 points per inch gives 144 dpi, with the program's
                // own width and pixel limits passed along. A page that cannot be rendered is left
                // out of the table.
                const QImage page = mupdf_render_page1(f.filePath(), 2.0, MAX_OCR_WIDTH, MAX_OCR_PIXELS, &why);
                if (!page.isNull()) pages.append({f.fileName(), page});
            }
        } else if (reader_for_extension(ext) == &extract_from_image) {
            // Chosen by the program's own table of readers, so the formats measured here are the
            // ones it treats as images.
            pages.append({f.fileName(), load_image_bounded(f.filePath())});
        }
    }
    std::printf("Tesseract with Korean data: %s\n", ocr_engine_status().tesseract_kor ? "yes" : "no");
    pdf_text(pdfs);
    recognition(pages);
    return 0;
}
