// Shared main of every test binary: a sandboxed home, the offscreen platform and the Qt
// application object the suite needs.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifdef KELVORA_TEST_WIDGETS
#include <QApplication>
using TestApp = QApplication;
#else
#include <QGuiApplication>
using TestApp = QGuiApplication;
#endif

int main(int argc, char** argv) {
    // The text-recognition models that scripts/setup installed for this user, found before
    // the home moves; KELVORA_OCR_MODELS set by the caller wins.
    if (!qEnvironmentVariableIsSet("KELVORA_OCR_MODELS"))
        qputenv("KELVORA_OCR_MODELS",
                QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                    .filePath("Kelvora/ocr-models")
                    .toLocal8Bit());
    // Never touch the real home, whatever a test forgets.
    QTemporaryDir home(QDir::tempPath() + "/kelvora-home-XXXXXX");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("USERPROFILE", home.path().toLocal8Bit());
    qputenv("APPDATA", (home.path() + "/AppData/Roaming").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    TestApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
