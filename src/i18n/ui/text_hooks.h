#pragma once
// The widget-side hooks of the translation engine. Every caption, window title, list
// heading and message box of the program goes through these helpers, which pass the
// text through T(). Texts set any other way (row cells, combo values, entry contents,
// counters updated as the program runs) are shown as written.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace kelvora {

QLabel* tr_label(const QString& text, QWidget* parent = nullptr);
QPushButton* tr_button(const QString& text, QWidget* parent = nullptr);
QCheckBox* tr_check(const QString& text, QWidget* parent = nullptr);
QRadioButton* tr_radio(const QString& text, QWidget* parent = nullptr);
QGroupBox* tr_group(const QString& title, QWidget* parent = nullptr);

// Reconfiguring a caption later.
void set_caption(QLabel* label, const QString& text);
void set_caption(QAbstractButton* button, const QString& text);
void set_caption(QGroupBox* group, const QString& text);
void set_title(QWidget* window, const QString& title);
int add_tab(QTabWidget* tabs, QWidget* page, const QString& text);
// A list heading; models return this from headerData().
QString tr_heading(const QString& text);

// The message boxes. Titles and messages are translated; answers are returned as is.
enum class BoxKind { Information, Warning, Error, YesNo, OkCancel, RetryCancel, YesNoCancel };
struct BoxRequest {
    BoxKind kind;
    QString title;  // as shown (translated)
    QString text;   // as shown (translated)
    // A question of ask_choice: its button captions (Yes, then No) and check box, as shown,
    // and where the check box's state goes (a handler may set it).
    QStringList buttons = {};
    QString check = {};
    bool* checked = nullptr;
};
void show_info(QWidget* parent, const QString& title, const QString& text);
void show_warning(QWidget* parent, const QString& title, const QString& text);
void show_error(QWidget* parent, const QString& title, const QString& text);
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);
bool ask_ok_cancel(QWidget* parent, const QString& title, const QString& text);
bool ask_retry_cancel(QWidget* parent, const QString& title, const QString& text);
// The general question box: Yes, No or Cancel.
QMessageBox::StandardButton ask_yes_no_cancel(QWidget* parent, const QString& title, const QString& text);

// A question whose two buttons have captions of their own: `yes` (the default) and `no`,
// which Esc also answers. With a `check` caption the box has that check box (unticked),
// whose state is stored in *checked. Returns Yes or No.
struct ChoiceCaptions {
    QString yes;
    QString no;
    QString check = {};
};
QMessageBox::StandardButton ask_choice(QWidget* parent, const QString& title, const QString& text,
                                       const ChoiceCaptions& captions, bool* checked = nullptr);

// Tests answer message boxes through this hook instead of a modal window: the handler
// receives what would be shown and returns the button pressed. Reset with {}.
using BoxHandler = std::function<QMessageBox::StandardButton(const BoxRequest&)>;
void set_message_box_handler(BoxHandler handler);

// Marks a text that is kept as data and translated where it is shown (through T()), so that
// the translation coverage check finds it. Returns the text unchanged.
inline QString tr_shown_later(const QString& text) { return text; }

}  // namespace kelvora
