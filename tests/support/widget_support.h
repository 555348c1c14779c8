#pragma once
// Helpers for the window suites: keyboard focus, the Tab order and what a widget looks like.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>
#include <QtTest/QTest>

#include <algorithm>

namespace widget_support {

// Shows the widget's window and makes it the active one, so that focus marks are drawn.
inline bool activate(QWidget* widget) {
    QWidget* window = widget->window();
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The colours, as drawn with the focus, of the pixels that change noticeably when the
// widget takes the keyboard focus: its focus mark. The widget's window must be active.
// Every pixel counts when the widget changes size.
inline QList<QColor> focus_mark(QWidget* widget) {
    widget->clearFocus();
    const QImage plain = widget->grab().toImage();
    widget->setFocus(Qt::TabFocusReason);
    const QImage focused = widget->grab().toImage();
    QList<QColor> mark;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const QColor b = focused.pixelColor(x, y);
            if (plain.size() == focused.size()) {
                const QColor a = plain.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 90)
                    continue;
            }
            mark.append(b);
        }
    return mark;
}

// The number of pixels of the widget's focus mark.
inline int focus_mark_pixels(QWidget* widget) { return int(focus_mark(widget).size()); }

// The mean lightness (0-255) of the focus mark: a mark meant to show on a blue button is
// light. -1 without a mark.
inline int focus_mark_lightness(QWidget* widget) {
    const QList<QColor> mark = focus_mark(widget);
    if (mark.isEmpty()) return -1;
    qint64 sum = 0;
    for (const QColor& c : mark) sum += c.lightness();
    return int(sum / mark.size());
}

// The widget's rectangle in its window's coordinates.
inline QRect rect_in_window(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Whether b follows a in reading order: on a later row, or to the right on the same row.
inline bool reads_after(const QWidget* a, const QWidget* b) {
    const QRect ra = rect_in_window(a), rb = rect_in_window(b);
    const int overlap = std::min(ra.bottom(), rb.bottom()) - std::max(ra.top(), rb.top());
    if (overlap > std::min(ra.height(), rb.height()) / 2) return rb.left() > ra.left();
    return rb.center().y() > ra.center().y();
}

// The widgets that Tab visits from `start` on, `start` first, until the focus comes back
// to it (at most `limit` steps).
inline QList<QWidget*> tab_walk(QWidget* start, int limit = 100) {
    QWidget* window = start->window();
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> seen{start};
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QWidget* now = window->focusWidget();
        if (!now || now == start) break;
        seen.append(now);
    }
    return seen;
}

// Every visible, enabled widget of the window that takes the focus by Tab.
inline QList<QWidget*> tab_stops(QWidget* window) {
    QList<QWidget*> stops;
    for (QWidget* w : window->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() && w->window() == window &&
            !w->focusProxy())
            stops.append(w);
    return stops;
}

}  // namespace widget_support
