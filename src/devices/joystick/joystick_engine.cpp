// SPDX-License-Identifier: GPL-3.0-or-later
#include "joystick_engine.h"

#include "joymessage.h"
#include "sdl_library.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using joystick::Clock;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t ButtonBit[2] = {0x0100, 0x0200}; // JOY_BUTTON1CHG, JOY_BUTTON2CHG
constexpr const char* InputDir = "/dev/input";
// After a sign of hotplug (a node appeared or went, our node failed), SDL may learn of it a little
// later (udev rules run first); it is pumped at SettleStep for SettleTime.
constexpr auto SettleTime = 2s;
constexpr auto SettleStep = 20ms;
// With no joystick and no /dev/input to watch, look again this often.
constexpr auto RescanStep = 500ms;

// The sum is done in int, so -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535 without
// overflow.
uint16_t toPosition(Sint16 value) {
    return static_cast<uint16_t>(value + 32768);
}

uint32_t distance(uint16_t a, uint16_t b) {
    return a > b ? a - b : b - a;
}

// Reads until nothing is left and throws the bytes away. The descriptor must be non-blocking, or
// the last read would hang the thread.
void drain(int fd) {
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

JoystickEngine::JoystickEngine(int wakeFd) : wakeFd_(wakeFd) {}

JoystickEngine::~JoystickEngine() {
    release();
}

// A second receiver is refused while another holds the capture, but the same receiver may capture
// again, which restarts everything with the new settings.
MMRESULT JoystickEngine::capture(QObject* receiver, uint32_t periodMs, bool changed,
                                 uint32_t threshold) {
    if (receiver_ && receiver_ != receiver) return JOYERR_NOCANDO;
    release();
    sdl().JoystickUpdate(); // take in joysticks plugged in or out since the last look
    sdl().FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (sdl().NumJoysticks() < 1) return JOYERR_UNPLUGGED;

    receiver_ = receiver;
    period_ = std::chrono::milliseconds(periodMs);
    changed_ = changed;
    threshold_ = threshold;
    openFirst();
    if (!joystick_) {
        receiver_ = nullptr;
        return JOYERR_NOCANDO;
    }
    openHotplugWatch();
    // The position at capture counts as already sent, so in changed mode a move is posted only
    // once the stick leaves it by more than the threshold. With moveSent_ false, that first move
    // need not wait for a period.
    sentX_ = x_;
    sentY_ = y_;
    moveSent_ = false;
    moveDue_.reset();
    // At least 1 ms, so a period of 0 does not leave wait() with a tick that is due at once every
    // time.
    nextTick_ = Clock::now() + std::max<Clock::duration>(period_, 1ms);
    return MMSYSERR_NOERROR;
}

// Ends capture without messages: buttons still down are not reported up here (a new capture reads
// them as down, so their release is reported then).
void JoystickEngine::release() {
    // Cleared before closeJoystick(), which posts button-ups only while a receiver is set; this
    // order is what keeps release() silent.
    receiver_ = nullptr;
    closeJoystick();
    extraAxes_.clear();
    extraHeld_.clear();
    hatsHeld_.clear();
    closeHotplugWatch();
    pendingBits_ = 0;
    held_ = 0;
    moveDue_.reset();
}

// Compares each joystick's name and GUID without regard to case and takes the first match. No
// preference or no match gives index 0, so callers check that a joystick exists.
int JoystickEngine::preferredIndex() const {
    if (preferred_.empty()) return 0;
    const auto same = [this](const char* text) {
        return text && sdl().strcasecmp(text, preferred_.c_str()) == 0;
    };
    const int n = sdl().NumJoysticks();
    for (int i = 0; i < n; ++i) {
        char guid[33] = {};
        sdl().JoystickGetGUIDString(sdl().JoystickGetDeviceGUID(i), guid, sizeof guid);
        if (same(sdl().JoystickNameForIndex(i)) || same(guid)) return i;
    }
    return 0;
}

void JoystickEngine::openFirst() {
    joystick_ = sdl().JoystickOpen(preferredIndex());
    if (!joystick_) return;
    instance_ = sdl().JoystickInstanceID(joystick_);
    const int axes = sdl().JoystickNumAxes(joystick_);
    // A missing axis reads as the middle, the same value toPosition(0) gives.
    x_ = axes > 0 ? toPosition(sdl().JoystickGetAxis(joystick_, 0)) : 0x8000;
    y_ = axes > 1 ? toPosition(sdl().JoystickGetAxis(joystick_, 1)) : 0x8000;
    held_ = 0;
    const int buttons = sdl().JoystickNumButtons(joystick_);
    for (int b = 0; b < 2 && b < buttons; ++b) {
        if (sdl().JoystickGetButton(joystick_, b)) held_ |= ButtonBit[b];
    }
    openExtraInputs();
    openDeviceNode();
}

// The joystick is gone or capture ends. When it is gone, buttons still down get their
// button-up message, so nothing stays on.
void JoystickEngine::closeJoystick() {
    if (!joystick_) return;
    if (receiver_ && held_) {
        // If presses are still pending, addButtons() posts them before queueing the button-up, so
        // the receiver gets the press first.
        addButtons(MM_JOY1BUTTONUP, held_);
        flushButtons();
    }
    if (receiver_) releaseExtraInputs();
    held_ = 0;
    sdl().JoystickClose(joystick_);
    joystick_ = nullptr;
    // Events still queued for the closed joystick no longer match instance_, so handle() ignores
    // them.
    instance_ = -1;
    closeDeviceNode();
}

// One pass of the engine: SDL is pumped, handle() turns its events into stored positions and
// pending button bits, then the buttons are posted and checkMove() decides about the axes.
// lastPump_ is set first because handle() stamps extra axis readings with it and wait() spaces
// pumps from it.
void JoystickEngine::service(Clock::time_point now) {
    if (!receiver_) return;
    lastPump_ = now;
    sdl().JoystickUpdate();
    SDL_Event events[32];
    int n;
    while ((n = sdl().PeepEvents(events, 32, SDL_GETEVENT, SDL_JOYAXISMOTION,
                                 SDL_JOYBATTERYUPDATED)) > 0) {
        for (int i = 0; i < n; ++i)
            handle(events[i]);
    }
    sdl().FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); // nothing else is used
    flushButtons();
    // Comes after flushButtons(), so changes read in this pass are posted before the joystick is
    // closed. A replacement can be opened in the same pass, and checkMove() then compares its
    // position with the last one sent.
    if (joystick_ && !sdl().JoystickGetAttached(joystick_)) closeJoystick();
    if (!joystick_ && sdl().NumJoysticks() > 0) openFirst(); // plugged in again
    checkMove(now);
}

void JoystickEngine::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_JOYAXISMOTION:
        // A detached joystick reports its axes recentred; that is no movement of the stick.
        if (event.jaxis.which != instance_ || !sdl().JoystickGetAttached(joystick_)) return;
        // Axis motion is only stored here; several motions in one pass end in a single move
        // message with the latest position.
        if (event.jaxis.axis == 0) x_ = toPosition(event.jaxis.value);
        if (event.jaxis.axis == 1) y_ = toPosition(event.jaxis.value);
        // For axes below kFirstExtraAxis the unsigned subtraction wraps to a huge number, so the
        // axis number is tested before i is relied on.
        if (const size_t i = event.jaxis.axis - size_t{kFirstExtraAxis};
            event.jaxis.axis >= kFirstExtraAxis && i < extraAxes_.size()) {
            extraAxes_[i].now = toPosition(event.jaxis.value);
            extraAxes_[i].readAt = lastPump_;
        }
        return;
    case SDL_JOYHATMOTION:
        if (event.jhat.which == instance_) handleHat(event.jhat.hat, event.jhat.value);
        return;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        if (event.jbutton.which != instance_) return;
        if (event.jbutton.button >= kFirstExtraButton) {
            const size_t i = event.jbutton.button - size_t{kFirstExtraButton};
            const bool down = event.type == SDL_JOYBUTTONDOWN;
            if (i < extraHeld_.size() && down != (extraHeld_[i] != 0))
                setInput(buttonInput(event.jbutton.button), down);
            return;
        }
        // ButtonBit has two entries; the branch above must have taken every button from 2 up.
        const uint16_t bit = ButtonBit[event.jbutton.button];
        const bool down = event.type == SDL_JOYBUTTONDOWN;
        // Skips a state already known. With held_ 0x0100, another press of button 0 would
        // otherwise be toggled by the XOR into a release.
        if (down == ((held_ & bit) != 0)) return;
        held_ ^= bit;
        addButtons(down ? MM_JOY1BUTTONDOWN : MM_JOY1BUTTONUP, bit);
        return;
    }
    case SDL_JOYDEVICEREMOVED:
        if (event.jdevice.which == instance_) closeJoystick();
        return;
    default:
        return;
    }
}

// Changes of one update share a message while they go the same way and touch different buttons;
// otherwise the earlier ones are posted first, so a press and its release both arrive in order.
void JoystickEngine::addButtons(uint32_t msg, uint16_t bits) {
    // Two presses, 0x0100 then 0x0200, merge into one message with 0x0300. A press and release of
    // 0x0100 differ in message, so the press is posted first.
    if (pendingBits_ && (pendingMsg_ != msg || (pendingBits_ & bits))) flushButtons();
    pendingMsg_ = msg;
    pendingBits_ |= bits;
}

void JoystickEngine::flushButtons() {
    if (!pendingBits_) return;
    post(pendingMsg_, pendingBits_, 0);
    pendingBits_ = 0;
}

// Without changed_, the position is posted at every tick, moved or not. With it, a move needs more
// than threshold_ on either axis and at least period_ since the last one.
void JoystickEngine::checkMove(Clock::time_point now) {
    if (!changed_) {
        if (now >= nextTick_) {
            postMove(now);
            checkExtraAxes(now, true);
            // Counted from now, so ticks missed during a delay are not made up in a burst.
            nextTick_ = now + std::max<Clock::duration>(period_, 1ms);
        }
        return;
    }
    const bool moved = distance(x_, sentX_) > threshold_ || distance(y_, sentY_) > threshold_;
    if (!moved) {
        // The stick came back within the threshold before its delayed move was due, so that move
        // is dropped.
        moveDue_.reset();
    } else if (!moveSent_ || now - lastMove_ >= period_) {
        postMove(now); // the first movement after a quiet spell goes out at once
    } else {
        // Too early: with a period of 10 ms and the last move at 100 ms, a change at 104 ms waits
        // until 110 ms. wait() wakes for it, and the position held then is sent.
        moveDue_ = lastMove_ + period_;
    }
    checkExtraAxes(now, false);
}

void JoystickEngine::postMove(Clock::time_point now) {
    post(MM_JOY1MOVE, 0, uint32_t(x_) | uint32_t(y_) << 16);
    sentX_ = x_;
    sentY_ = y_;
    lastMove_ = now;
    moveSent_ = true;
    moveDue_.reset();
}

void JoystickEngine::post(uint32_t msg, uint16_t wParam, uint32_t lParam) {
    if (!receiver_) return;
    // Qt's event queue takes ownership of the message and delivers it in the receiver's thread.
    QCoreApplication::postEvent(receiver_, new JoyMessage(msg, wParam, lParam));
    ++posted_;
}

// Sleeps until the earliest deadline or until a descriptor has something to report. With no
// deadline, only a descriptor or a signal ends the wait.
void JoystickEngine::wait() {
    const auto now = Clock::now();
    std::optional<Clock::time_point> due;
    auto until = [&](Clock::time_point t) { due = due ? std::min(*due, t) : t; };
    // Timed pumping is needed only when no device node can wake the thread.
    if (joystick_ && deviceFd_ < 0) until(std::max(lastPump_ + PumpInterval, now));
    if (moveDue_) until(*moveDue_);
    for (const ExtraAxisState& a : extraAxes_)
        if (a.due) until(*a.due);
    if (!changed_) until(nextTick_);
    if (now < settleUntil_) until(now + SettleStep);
    if (!joystick_ && hotplugFd_ < 0) {
        if (now >= nextRescan_) {
            openHotplugWatch();
            nextRescan_ = now + RescanStep;
        }
        until(nextRescan_);
    }

    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = {wakeFd_, POLLIN, 0};
    // Slot 0 belongs to wakeFd_, so index 0 can also mean that this descriptor is not polled.
    const nfds_t device = deviceFd_ >= 0 ? count++ : 0;
    if (device) fds[device] = {deviceFd_, POLLIN, 0};
    const nfds_t hotplug = hotplugFd_ >= 0 ? count++ : 0;
    if (hotplug) fds[hotplug] = {hotplugFd_, POLLIN, 0};

    timespec timeout{};
    if (due) {
        // An overdue deadline becomes a zero timeout, so ppoll() checks the descriptors and
        // returns at once.
        const auto left = std::max<Clock::duration>(*due - now, Clock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timeout.tv_sec = ns / 1000000000;
        timeout.tv_nsec = ns % 1000000000;
    }
    if (::ppoll(fds, count, due ? &timeout : nullptr, nullptr) <= 0) return;

    if (device && fds[device].revents) {
        char buffer[4096];
        ssize_t n;
        // The node serves only as an alarm; the values come from SDL in service(). It must be
        // emptied, or the next ppoll() would return immediately.
        while ((n = ::read(deviceFd_, buffer, sizeof buffer)) > 0) {
        }
        // EAGAIN just means the node is empty and EINTR that a signal came; end of file or another
        // error means the node no longer works.
        if ((fds[device].revents & (POLLERR | POLLHUP | POLLNVAL)) || n == 0 ||
            (n < 0 && errno != EAGAIN && errno != EINTR)) {
            closeDeviceNode(); // pumped from now on until SDL reports the joystick gone
            settleUntil_ = Clock::now() + SettleTime;
        }
    }
    if (hotplug && fds[hotplug].revents) {
        drain(hotplugFd_);
        settleUntil_ = Clock::now() + SettleTime;
    }
}

// Opens a separate descriptor on the joystick's node for waking. Without a path or on a failed
// open, deviceFd_ stays -1 and wait() falls back to PumpInterval.
void JoystickEngine::openDeviceNode() {
    closeDeviceNode();
    const char* path = joystick_ ? sdl().JoystickPath(joystick_) : nullptr;
    if (!path || !*path) return;
    deviceFd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (deviceFd_ >= 0) drain(deviceFd_);
}

void JoystickEngine::closeDeviceNode() {
    if (deviceFd_ >= 0) ::close(deviceFd_);
    deviceFd_ = -1;
}

// Does nothing if already watching. On failure hotplugFd_ stays -1, and wait() tries again every
// RescanStep while no joystick is open.
void JoystickEngine::openHotplugWatch() {
    if (hotplugFd_ >= 0) return;
    hotplugFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (hotplugFd_ < 0) return;
    if (::inotify_add_watch(hotplugFd_, InputDir, IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO) <
        0) {
        closeHotplugWatch();
    }
}

void JoystickEngine::closeHotplugWatch() {
    if (hotplugFd_ >= 0) ::close(hotplugFd_);
    hotplugFd_ = -1;
}

// Leaves wakeups alone; joystickServiceState() fills it in afterwards.
JoystickServiceState JoystickEngine::state() const {
    JoystickServiceState s;
    s.sdlAvailable = true;
    s.captured = captured();
    s.joystickOpen = joystick_ != nullptr;
    s.wakesOnDevice = deviceFd_ >= 0;
    s.pumpIntervalUs = static_cast<uint32_t>(PumpInterval.count());
    s.messagesPosted = posted_;
    if (joystick_) {
        const char* name = sdl().JoystickName(joystick_);
        s.joystickName = name ? name : "";
    }
    return s;
}
