/*
 * Builds the surroundings that file tests need on the real file system: temporary folders, dated
 * files, links, pipes, odd names and small PDFs. Paths travel as QString and are turned into
 * native names just before a system call. Failures are mostly reported as false or an empty value,
 * so a test has to check them. Environment changes and helper threads are tied to an object or a
 * call and end with it.
 */
#include "test_support.h"

#include "platform/fs_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testing_support {

TempDir::TempDir() : dir_(QDir::tempPath() + "/kelvora-test-XXXXXX") {}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    // QTemporaryDir's own clean-up runs after this body, when dir_ is destroyed.
    if (dir_.isValid()) std::filesystem::remove_all(kelvora::to_fs_path(dir_.path()), ignored);
}

QString TempDir::path(const QString& relative) const { return dir_.filePath(relative); }

QString TempDir::write(const QString& relative, const QByteArray& bytes, const QDateTime& modified) {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
        f.close();
    }
    // Comes after the close, because flushing the bytes later would move the modification time
    // again.
    if (modified.isValid()) setModified(full, modified);
    return full;
}

QString TempDir::mkdir(const QString& relative, const QDateTime& modified) {
    const QString full = path(relative);
    QDir().mkpath(full);
    if (modified.isValid()) setModified(full, modified);
    return full;
}

// thread_ is declared last in the class, so the three atomics are ready before the lambda uses
// them. The lambda also works on a copy of paths, so the caller's list may go away.
RacingCreator::RacingCreator(const QStringList& paths)
    : thread_([this, paths] {
          started_.store(true);
          while (!stop_.load()) {
              // From the last name back, so that it meets a test working from the first.
              for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
                  QFile file(*it);
                  // NewOnly makes the existence check and the creation one step, so a file the
                  // test has just put there is left alone and not counted.
                  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                      file.write("theirs");
                      ++created_;
                  }
              }
          }
      }) {
    while (!started_.load()) std::this_thread::yield();
}

RacingCreator::~RacingCreator() { stop(); }

// May be called again: after the first join the thread is no longer joinable, so the destructor
// then has nothing to wait for. created() is final from here on.
void RacingCreator::stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

bool makeSymlink(const QString& target, const QString& link) {
#ifdef Q_OS_WIN
    DWORD flags = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE (developer mode)
    // Windows fixes the kind of link when it is made, so a folder target must exist by now to get
    // a folder link.
    if (QFileInfo(target).isDir()) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    const auto wide = [](const QString& p) { return QDir::toNativeSeparators(p).toStdWString(); };
    // Some systems say yes and make nothing: the link must be there afterwards.
    return CreateSymbolicLinkW(wide(link).c_str(), wide(target).c_str(), flags) && QFileInfo(link).isSymLink();
#else
    return QFile::link(target, link);
#endif
}

bool makeFifo(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
}

bool releaseFifo(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    // With O_NONBLOCK, opening for writing fails at once when there is no reader; without it this
    // call would itself wait for one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
#endif
}

bool finishesDespiteFifo(const std::function<void()>& work, const QString& fifo, std::chrono::milliseconds limit) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    // The verdict is taken before any release, so rescued work still counts as late. The release
    // is repeated every 100 ms because the work may not be at the FIFO yet, or may open it again.
    const bool in_time = done.wait_for(limit) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) releaseFifo(fifo);
    thread.join();
    return in_time;
}

bool setModified(const QString& path, const QDateTime& when) {
    // Qt and system_clock both count from the Unix epoch, but file_clock may have another, hence
    // from_sys below.
    const auto sys = std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
    std::error_code ec;
    kelvora::set_last_write_time(kelvora::to_fs_path(path), std::chrono::file_clock::from_sys(sys), ec);
    return !ec;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

ScopedHome::ScopedHome()
    : oldHome_(qgetenv("HOME")), oldAppData_(qgetenv("APPDATA")), oldProfile_(qgetenv("USERPROFILE")) {
    qputenv("HOME", dir_.path().toLocal8Bit());
    qputenv("USERPROFILE", dir_.path().toLocal8Bit());
    qputenv("APPDATA", dir_.path("AppData/Roaming").toLocal8Bit());
}

ScopedHome::~ScopedHome() {
    qputenv("HOME", oldHome_);
    qputenv("APPDATA", oldAppData_);
    qputenv("USERPROFILE", oldProfile_);
}

QString write_text_pdf(const QString& path, const QList<QPair<QString, int>>& lines) {
    QPdfWriter writer(path);
    writer.setResolution(72);  // font sizes come out exact (the default 1200 dpi rounds them)
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    // y is the text baseline. Sizes 20 and 12 put the first line at 60, the second at 60 + 48 =
    // 108, and a third would go to 108 + 32 = 140.
    int y = 60;
    for (const auto& [text, size] : lines) {
        QFont font(QStringLiteral("Noto Sans CJK KR"));
        font.setPixelSize(size);
        painter.setFont(font);
        painter.drawText(QPointF(60, y), text);
        y += size * 2 + 8;
    }
    return path;
}

QStringList entryNames(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString renameToRawName(const QString& path, const QByteArray& name) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(name);
    return {};
#else
    // The name is appended as bytes, since a detour through QString could change those that are
    // not valid text.
    const QByteArray target = QFile::encodeName(QFileInfo(path).absolutePath()) + '/' + name;
    if (::rename(QFile::encodeName(path).constData(), target.constData()) != 0) return {};
    return kelvora::decode_native_name(target);
#endif
}

QString corpusDir() {
    const QString dir = QStringLiteral(KELVORA_CORPUS_DIR);
    return QFileInfo(dir).isDir() ? QDir(dir).absolutePath() : QString();
}

}  // namespace testing_support
