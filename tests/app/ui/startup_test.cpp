// The whole start of the program, as its main runs it: the home window comes up over a
// fresh home folder, with the journal opened beside the settings, and the program ends
// when it is closed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include "app/startup.h"
#include "app/ui/app_main.h"
#include "i18n/translate.h"
#include "settings/config.h"
#include "support/test_support.h"

using namespace kelvora;

TEST(Startup, TheProgramReachesItsHomeWindowAndEndsWhenItCloses) {
    testing_support::ScopedHome home;
    home.dir().mkdir("Desktop");
    set_locale("ko");  // the language this process keeps, whatever the system's is
    ASSERT_TRUE(save_rename_config("오세진", std::nullopt, nullptr));

    StartupOptions options;
    options.check_updates = false;
    QString title;
    bool shown = false;
    options.on_home_shown = [&](QWidget* window) {
        title = window->windowTitle();
        shown = window->isVisible();
        QTimer::singleShot(0, window, [window] { window->close(); });
    };
    EXPECT_EQ(run_kelvora(options), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, HOME_TITLE);
    EXPECT_TRUE(QFileInfo(QDir(CONFIG_DIR()).filePath("history_journal.sqlite")).isFile());
}
