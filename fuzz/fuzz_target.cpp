// One fuzz target: every input goes to KELVORA_FUZZ_CALL, which sees it as `bytes`, and,
// when KELVORA_FUZZ_EXT is not empty, also as `path`, a file holding it under that
// extension. The targets are listed in fuzz/CMakeLists.txt.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

#include KELVORA_FUZZ_HEADER

namespace {

// A file of the process's own, rewritten for each input.
const QString INPUT_PATH = QDir::tempPath() + QStringLiteral("/kelvora-fuzz-%1%2")
                                                  .arg(QCoreApplication::applicationPid())
                                                  .arg(QString::fromLatin1(KELVORA_FUZZ_EXT));

struct RemoveInputFile {
    ~RemoveInputFile() {
        if (*KELVORA_FUZZ_EXT) QFile::remove(INPUT_PATH);
    }
} remove_at_exit;

QString input_file(const QByteArray& bytes) {
    QFile file(INPUT_PATH);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    return INPUT_PATH;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy, as a reader gets from a file: owned and NUL-terminated.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    [[maybe_unused]] const QString path = *KELVORA_FUZZ_EXT ? input_file(bytes) : QString();
    (void)(KELVORA_FUZZ_CALL);
    return 0;
}
