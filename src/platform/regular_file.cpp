#include "platform/regular_file.h"

#include <QFileInfo>

#include "platform/fs_path.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvora {

#ifdef Q_OS_WIN

bool is_regular_file(const QString& path) { return QFileInfo(path).isFile(); }

std::unique_ptr<QFile> open_regular_file(const QString& path) {
    if (!is_regular_file(path)) return nullptr;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
}

#else

bool is_regular_file(const QString& path) {
    const QByteArray name = encode_native_path(path);
    struct stat st {};
    return !name.isEmpty() && ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<QFile> open_regular_file(const QString& path) {
    // Checked before opening, so that not even the open of a device or FIFO happens, and
    // again on the open descriptor, in case the entry was swapped in between.
    if (!is_regular_file(path)) return nullptr;
    const int fd = ::open(encode_native_path(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    auto file = std::make_unique<QFile>();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

#endif

std::optional<QByteArray> read_regular_file(const QString& path, qint64 max_bytes) {
    const std::unique_ptr<QFile> file = open_regular_file(path);
    if (!file || file->size() > max_bytes) return std::nullopt;
    // One byte more than the bound: a file that grew since it was opened is noticed.
    QByteArray bytes = file->read(max_bytes + 1);
    if (bytes.size() > max_bytes || file->error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

}  // namespace kelvora
