#include "app/ui/app_main.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/startup.h"
#include "app/ui/home_window.h"
#include "fileops/move_leftovers.h"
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

    auto* home = new HomeWindow(root, index.get());
    // Temporary copies of moves that never finished are cleared where that is safe; the
    // ones kept are told once, over the home window.
    if (const QString notice = leftover_notice(sweep_move_leftovers().kept); !notice.isEmpty())
        QTimer::singleShot(0, home, [home, notice] { show_info(home, "알림", notice); });
    if (options.on_home_shown) {
        QTimer::singleShot(0, home, [home, cb = options.on_home_shown] { cb(home); });
    }
    const int code = QApplication::exec();
    index.reset();  // stops the learning thread and joins it before the program ends
    return code;
}

}  // namespace kelvora
