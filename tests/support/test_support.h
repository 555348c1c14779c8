#pragma once
// Helpers shared by every test suite.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace testing_support {

// A fresh folder for one test, removed with it. Files get a chosen modification time
// so tests never compare against "now".
class TempDir {
public:
    TempDir();
    ~TempDir();  // removes names that are no UTF-8 too, which QTemporaryDir cannot
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    QString path() const { return dir_.path(); }
    QString path(const QString& relative) const;
    // Writes a file (creating parent folders); returns its full path.
    QString write(const QString& relative, const QByteArray& bytes = {},
                  const QDateTime& modified = {});
    QString mkdir(const QString& relative, const QDateTime& modified = {});
    bool ok() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

// Points HOME (and APPDATA, USERPROFILE) at a fresh temporary folder for the lifetime of
// the object and restores the previous values afterwards.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;
    QString path() const { return dir_.path(); }
    QString path(const QString& relative) const { return dir_.path(relative); }
    TempDir& dir() { return dir_; }

private:
    TempDir dir_;
    QByteArray oldHome_, oldAppData_, oldProfile_;
};

QByteArray readFile(const QString& path);
// The names of every entry in a folder, hidden ones included, sorted.
QStringList entryNames(const QString& folder);
bool setModified(const QString& path, const QDateTime& when);
// A one-page A4 PDF (72 dpi, Noto Sans CJK KR) with one line of text per entry, drawn from
// the top at its pixel size; returns the path.
QString write_text_pdf(const QString& path, const QList<QPair<QString, int>>& lines);

// Another program saving files under the given names while a test renames or moves onto
// them: a thread that, until stop() (or the end of its scope), goes round the names and
// creates each that is free, exclusively, holding "theirs", from the last name back. It
// never replaces anything. The thread is running when the constructor returns.
class RacingCreator {
public:
    explicit RacingCreator(const QStringList& paths);
    ~RacingCreator();
    void stop();
    int created() const { return created_; }

private:
    std::atomic<bool> started_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> created_{0};
    std::thread thread_;
};

// Puts a symbolic link at `link` pointing to `target` (a folder link when target is a
// folder); false where links cannot be made (Windows without the privilege or developer
// mode, Wine). QFile::link would make a Windows shortcut instead, which is a plain file.
bool makeSymlink(const QString& target, const QString& link);
// Puts a FIFO (named pipe) at `path`; false where the platform has none.
bool makeFifo(const QString& path);
// Opens the FIFO at `path` for writing and closes it at once, which ends a read waiting
// on it with end of file; false when nobody has it open for reading.
bool releaseFifo(const QString& path);
// Runs `work` on a thread of its own and tells whether it returned within `limit`. When it
// did not (stuck opening or reading the FIFO at `fifo`), the FIFO is opened for writing and
// closed again, which ends the stuck call, so a failing test still finishes.
bool finishesDespiteFifo(const std::function<void()>& work, const QString& fifo,
                         std::chrono::milliseconds limit = std::chrono::seconds(5));

// Renames the file at `path` to the raw bytes `name` in the same folder (a name that need
// not be UTF-8, such as "a\xff.txt"); returns the new path as the program spells it (each
// undecodable byte kept as U+DC80..U+DCFF), or an empty string where that cannot be done.
QString renameToRawName(const QString& path, const QByteArray& name);

// The sample documents folder, or an empty string when it is not there.
QString corpusDir();

}  // namespace testing_support

// Readable Qt strings in GoogleTest failure messages.
#include <ostream>
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
