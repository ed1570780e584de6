// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_gone.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>

#include <xcb/xcb.h>

#include <memory>

namespace {

// Watches the X events for the destruction of the caller's current window and then queues the
// `gone` callback a single time. The filter lets the events it looks at go on to Qt. Its lifetime
// hangs on the context object: the lambda on the destroyed signal holds the filter and removes it.
class WindowGoneFilter final : public QAbstractNativeEventFilter {
public:
    WindowGoneFilter(std::function<quintptr()> window, std::function<void()> gone)
        : window_(std::move(window)), gone_(std::move(gone)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !gone_) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
        // The id is asked for now, not stored at the start, so the end of a replaced native window
        // does not match.
        if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window != window_())
            return false;
        // Once, and after this event is through: the close it starts goes through Qt.
        auto gone = std::move(gone_);
        // A moved-from std::function has no specified content, so it is emptied explicitly; the
        // `!gone_` test above relies on that.
        gone_ = nullptr;
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(gone),
                                  Qt::QueuedConnection);
        return false;
    }

private:
    std::function<quintptr()> window_;
    std::function<void()> gone_;
};

} // namespace

void watchWindowGone(QObject* context, std::function<quintptr()> window,
                     std::function<void()> gone) {
    if (QCoreApplication::instance() == nullptr) return;
    auto filter = std::make_shared<WindowGoneFilter>(std::move(window), std::move(gone));
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
    QObject::connect(context, &QObject::destroyed, [filter] {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(filter.get());
    });
}
