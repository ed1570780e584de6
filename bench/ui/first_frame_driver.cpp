// SPDX-License-Identifier: GPL-3.0-or-later
// Time to a program's first frame on an X display: starts it, waits until it maps a top-level
// window and then until that window's pixels change from what the display showed there at the
// map (the first frame drawn), prints the time from the start to that frame, then sends SIGTERM
// and waits for the end. Start the X server with a black root (Xvfb -br) so that the window's
// background differs from it.
//   korvane_first_frame_driver PROGRAM [ARG ...]
// Prints "first_frame_ms N" and "whole_run_ms N"; exits with the program's status.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The pixel at (x, y) of the window, or ~0 when it cannot be read (not mapped yet, gone).
uint32_t pixelAt(xcb_connection_t* c, xcb_window_t w, int16_t x, int16_t y) {
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, x, y, 1, 1, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> r(
        xcb_get_image_reply(c, cookie, nullptr), &std::free);
    if (!r || xcb_get_image_data_length(r.get()) < 4) return ~0u;
    uint32_t v = 0;
    const uint8_t* d = xcb_get_image_data(r.get());
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | d[i];
    return v & 0xFFFFFF;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARG ...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    // The first top-level window mapped.
    xcb_window_t window = XCB_NONE;
    while (window == XCB_NONE) {
        xcb_generic_event_t* e = xcb_wait_for_event(c);
        if (e == nullptr) return 2;
        if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (!m->override_redirect) window = m->window;
        }
        free(e);
    }
    const double mappedMs = msSince(t0);
    // A point near the top-left corner: the window's own background in a plain window.
    const uint32_t before = pixelAt(c, window, 3, 3);
    double frameMs = -1;
    for (int i = 0; i < 100000; ++i) {
        const uint32_t now = pixelAt(c, window, 3, 3);
        if (now != before && now != ~0u) {
            frameMs = msSince(t0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("mapped_ms %.1f\nfirst_frame_ms %.1f\nwhole_run_ms %.1f\n", mappedMs, frameMs,
                msSince(t0));
    xcb_disconnect(c);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
