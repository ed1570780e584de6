// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/fit_on_screen.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect fittedGeometry(const QRect& client, const QMargins& frame, const QRect& area,
                     const QSize& minimum, bool resizable) {
    if (area.contains(client.marginsAdded(frame))) return client;
    QRect fitted = client;
    if (resizable) {
        const QSize room = area.marginsRemoved(frame).size();
        fitted.setSize(client.size().boundedTo(room).expandedTo(minimum));
    }
    const QRect outer = fitted.marginsAdded(frame);
    // Back over the far edge, then never past the near one: the title bar wins.
    const int left =
        std::max(area.left(), outer.left() - std::max(0, outer.right() - area.right()));
    const int top = std::max(area.top(), outer.top() - std::max(0, outer.bottom() - area.bottom()));
    fitted.moveTopLeft(QPoint(left + frame.left(), top + frame.top()));
    return fitted;
}

namespace {

// A Wayland client does not choose where its windows go; only their size is its own.
bool windowsArePlaced() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QMargins frameOf(const QWidget* w) {
    const QWindow* handle = w->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Before a window has its frame, the frame of another shown window of ours: the same window
// manager draws them alike.
QMargins expectedFrame(const QWidget* w) {
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != w && other->isVisible())
            if (const QMargins m = frameOf(other); !m.isNull()) return m;
    return {};
}

QScreen* screenOf(const QWidget* w, const QRect& outer) {
    if (QScreen* s = QGuiApplication::screenAt(outer.center())) return s;
    return w->screen() ? w->screen() : QGuiApplication::primaryScreen();
}

void fit(QWidget* w, QMargins frame, bool placed) {
    // Scaled, Qt gives the frame and the window's place in whole logical pixels, each rounded
    // from the window system's: one more on every side keeps the rounding inside.
    if (w->devicePixelRatioF() != 1.0) frame += QMargins(1, 1, 1, 1);
    const QRect client = w->geometry();
    QScreen* screen = screenOf(w, client.marginsAdded(frame));
    if (!screen) return;
    const bool resizable = w->minimumSize() != w->maximumSize();
    const QRect fitted =
        fittedGeometry(client, frame, screen->availableGeometry(), w->minimumSize(), resizable);
    if (placed) {
        if (fitted != client) w->setGeometry(fitted);
    } else if (fitted.size() != client.size()) {
        // A resize leaves the choice of the place where it was.
        w->resize(fitted.size());
    }
}

// Looks at the window once more when it is first on the screen, with the frame it has then.
class FirstShowing : public QObject {
public:
    explicit FirstShowing(QWidget* w) : QObject(w), widget_(w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == widget_ && e->type() == QEvent::Show && widget_->windowHandle()) {
            widget_->removeEventFilter(this);
            widget_->windowHandle()->installEventFilter(this);
        } else if (watched == widget_->windowHandle() && e->type() == QEvent::Expose &&
                   widget_->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            // After the expose has been handled: moving the window inside its handler is left
            // to the window system's next round.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    fit(widget_, frameOf(widget_), windowsArePlaced());
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* widget_;
};

} // namespace

void fitOnScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    // A position Qt or the window manager will choose is not ours to correct before it is made.
    const bool positioned = window->testAttribute(Qt::WA_Moved);
    fit(window, expectedFrame(window), positioned && windowsArePlaced());
    new FirstShowing(window);
}
