// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_close.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Catches the window manager's close request in a native event filter, ahead of Qt's own handling,
// and queues the caller's close instead. The two atoms that identify the request are looked up
// once, when the watch is set up; the window's id is asked for again with every client message.
// The filter is shared with the lambda on the context's destroyed signal, which keeps it alive and
// takes it out.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE stands
    // for a failed request.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    // The reply is allocated for the caller, so the atom is copied out before it is freed.
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

class WindowCloseFilter final : public QAbstractNativeEventFilter {
public:
    WindowCloseFilter(std::function<quintptr()> window, xcb_atom_t protocols,
                      xcb_atom_t deleteWindow, std::function<void()> close)
        : window_(std::move(window)), protocols_(protocols), deleteWindow_(deleteWindow),
          close_(std::move(close)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, as this one is: 161 & 0x7F gives 33,
        // XCB_CLIENT_MESSAGE.
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->window != window_() || m->type != protocols_ || m->format != 32 ||
            m->data.data32[0] != deleteWindow_)
            return false;
        // Qt never gets it: a box that opened between this message and Qt's handling of it would
        // still make Qt drop it. The close runs after this event is through, from the main
        // loop or from a box's own.
        QMetaObject::invokeMethod(QCoreApplication::instance(), close_, Qt::QueuedConnection);
        return true;
    }

private:
    std::function<quintptr()> window_;
    xcb_atom_t protocols_;
    xcb_atom_t deleteWindow_;
    std::function<void()> close_;
};

} // namespace

void watchWindowClose(QObject* context, void* connection, std::function<quintptr()> window,
                      std::function<void()> close) {
    if (QCoreApplication::instance() == nullptr || connection == nullptr) return;
    auto* c = static_cast<xcb_connection_t*>(connection);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) return;
    auto filter = std::make_shared<WindowCloseFilter>(std::move(window), protocols, deleteWindow,
                                                      std::move(close));
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
    // Installing a filter does not hand over ownership. It is removed before the last reference
    // goes, unless the application object went first.
    QObject::connect(context, &QObject::destroyed, [filter] {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(filter.get());
    });
}
