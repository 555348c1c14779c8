#include "platform/regular_file.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvora {

#ifdef Q_OS_WIN

std::optional<QByteArray> read_regular_file(const QString& path, qint64 max_bytes) {
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > max_bytes) return std::nullopt;
    QByteArray bytes = file.read(max_bytes + 1);
    if (bytes.size() > max_bytes || file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

#else

std::optional<QByteArray> read_regular_file(const QString& path, qint64 max_bytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Checked before opening, so that not even the open of a device or FIFO happens, and
    // again on the open descriptor, in case the entry was swapped in between.
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<QByteArray> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= max_bytes) {
        QByteArray bytes(qsizetype(std::max<off_t>(st.st_size, 0)) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        bool failed = false;
        // One byte more than the bound: a file that grew since fstat is noticed.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            got += n;
            if (got == bytes.size() && got <= max_bytes) bytes.resize(std::min<qint64>(got * 2, max_bytes + 1));
        }
        if (!failed && got <= max_bytes) {
            bytes.resize(got);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

#endif

}  // namespace kelvora
