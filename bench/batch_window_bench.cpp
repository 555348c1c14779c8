// The batch rename window itself on a folder of 10,000 entries (offscreen): opening, one
// option change (store + preview of every row + repaint), selecting all rows, and a new
// listing. Settings go to a temporary home folder.
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "platform/folder_entry.h"
#include "rename/ui/batch_rename_dialog.h"
#include "private_home.h"

using namespace kelvora;

namespace {

// Wall time, and beside it the processor time of this process (all threads), which on a
// machine busy with other work tells what the wall time would be on a quiet one.
struct Timing {
    double wall;
    double cpu;
};

template <typename F>
Timing ms(F&& f) {
    QElapsedTimer timer;
    const std::clock_t start = std::clock();
    timer.start();
    f();
    QCoreApplication::processEvents();  // the repaint belongs to the change
    return {timer.nsecsElapsed() / 1e6, double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC};
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!bench::use_private_home(home, true)) return 1;
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 2, 5), QTime(12, 0));
    for (int i = 0; i < 10000; ++i) {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("문서_%1.pdf").arg(i, 5, 10, QLatin1Char('0'))));
        if (f.open(QIODevice::WriteOnly)) f.setFileTime(when, QFileDevice::FileModificationTime);
    }
    const FolderEntries entries = list_rename_entries(dir.path(), {}).value_or(FolderEntries{});

    auto* window = new QWidget(nullptr, Qt::Window);
    BatchRenameDialog* dialog = nullptr;
    auto report = [](const char* what, Timing t) { std::printf("%s: %.1f ms, processor %.1f ms\n", what, t.wall, t.cpu); };
    report("open with 10000 rows",
           ms([&] { dialog = new BatchRenameDialog(window, dir.path(), entries, NameConfig{"오세진", "OSJ", "osj", {}}); }));
    for (int i = 0; i < 3; ++i) report("option change", ms([&] { dialog->initials_check()->click(); }));
    report("select all + count", ms([&] { dialog->select_all(); }));
    report("clear selection + count", ms([&] { dialog->clear_selection(); }));
    report("new listing", ms([&] { dialog->_reload_entries(); }));
    delete window;
    return 0;
}
