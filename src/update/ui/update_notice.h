#pragma once
// The update notice: a small window offering the newer version's download page.

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

class QKeyEvent;
class QPushButton;
class QShowEvent;

namespace kelvora {

// Opens an address in the web browser; tests pass their own to capture it.
using UrlOpener = std::function<bool(const QUrl&)>;

class UpdateNoticeDialog : public QDialog {
    Q_OBJECT
public:
    // An empty opener means the system's web browser.
    UpdateNoticeDialog(const QString& latest, const QString& download, UrlOpener opener = {},
                       QWidget* parent = nullptr);

    QPushButton* update_button() const { return update_; }
    QPushButton* later_button() const { return later_; }

    // Opens the download address (an unusable one falls back to the tools page) and closes.
    void _open_download();
    // Ends the short stay-on-top period.
    void _release_topmost();

    static constexpr int TOPMOST_MS = 1200;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString download_;
    UrlOpener opener_;
    QPushButton* update_ = nullptr;
    QPushButton* later_ = nullptr;
    bool shownOnce_ = false;
};

// Shows the notice modally and returns when the user has closed it. When no window can be
// shown, prints one line to standard output instead.
void _notify_update(const QString& latest, const QString& download, const UrlOpener& opener = {});

// The start-up check: fetches the version document and shows the notice when a newer version
// is published. Returns in every case; failures are silent.
void check_for_update();

}  // namespace kelvora
