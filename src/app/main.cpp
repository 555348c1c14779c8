#include <QApplication>
#include <QWidget>
#include <memory>

#include "app/startup.h"
#include "app/ui/home_window.h"
#include "app/ui/style.h"
#include "i18n/translate.h"
#include "organizer/folder_profile_index.h"
#include "update/ui/update_notice.h"

using namespace kelvora;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    install();            // translation first: every window of the run goes through it
    check_for_update();   // may show its own notice; returns in every case

    auto* root = new QWidget;  // hidden owner of every window; never shown
    QObject::connect(root, &QObject::destroyed, &app, &QCoreApplication::quit);
    apply_modern_style(root);
    apply_window_icon(root);

    // Declared after the root's owner so it is stopped and joined after the event loop.
    auto index = std::make_unique<FolderProfileIndex>();
    index->start(_scan_roots().roots, 8);

    new HomeWindow(root, index.get());
    const int code = app.exec();
    index.reset();  // stops the learning thread and joins it
    return code;
}
