#include "app/ui/app_main.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/startup.h"
#include "app/ui/home_window.h"
#include "app/ui/recovery_dialog.h"
#include "fileops/journal.h"
#include "fileops/move_leftovers.h"
#include "settings/config.h"
#include "i18n/translate.h"
#include "i18n/ui/text_hooks.h"
#include "look/ui/style.h"
#include "organizer/folder_profile_index.h"
#include "update/ui/update_notice.h"

namespace kelvora {

int run_kelvora(const StartupOptions& options) {
    QApplication::setQuitOnLastWindowClosed(false);

    install();  // translation first: every window of the run goes through it
    if (options.check_updates) check_for_update();  // may show its own notice; returns in every case

    auto* root = new QWidget;  // hidden owner of every window; never shown
    QObject::connect(root, &QObject::destroyed, qApp, &QCoreApplication::quit);
    apply_modern_style(root);
    apply_window_icon(root);

    auto index = std::make_unique<FolderProfileIndex>();
    index->start(_scan_roots().roots, 8);

    // The journal of renames and moves, in the settings folder; batches beyond its bounds
    // are dropped as it opens.
    const Journal::Opened journal = Journal::open(QDir(CONFIG_DIR()).filePath(QStringLiteral("history_journal.sqlite")));

    auto* home = new HomeWindow(root, index.get(), default_tool_windows(journal.journal.get()));
    // Temporary copies of moves that never finished are cleared where that is safe; the
    // ones kept are told once, over the home window.
    const QString leftovers = leftover_notice(sweep_move_leftovers().kept);
    QTimer::singleShot(0, home, [home, &journal, leftovers] {
        if (!leftovers.isEmpty()) show_info(home, "알림", leftovers);
        tell_journal_problem(home, journal.moved_aside, journal.problem);
        offer_recovery(home, *journal.journal);
    });
    if (options.on_home_shown) {
        QTimer::singleShot(0, home, [home, cb = options.on_home_shown] { cb(home); });
    }
    const int code = QApplication::exec();
    index.reset();  // stops the learning thread and joins it before the program ends
    return code;
}

}  // namespace kelvora
