// SPDX-License-Identifier: GPL-3.0-or-later
#include "joystick_thread.h"

#include "joystick_engine.h"
#include "sdl_library.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace joystick {
namespace {

// One piece of work in the mailbox. It lives on the stack of the waiting caller, so the thread
// must not touch it once `done` is set and the mutex is free.
struct Task {
    const std::function<void(JoystickEngine&)>* work;
    bool serviceAfter;
    bool done = false;
    bool ok = false;
};

// Owns the thread and its mailbox. The thread sleeps on the condition variable while nothing is
// captured; while captured the engine sleeps in poll(), and the eventfd wakes it for new work.
class JoystickThread {
public:
    ~JoystickThread() { stop(); }

    // Queues the work and blocks until the thread has run it. Without `start`, a thread that is
    // not running gives false.
    bool call(const std::function<void(JoystickEngine&)>& work, bool serviceAfter, bool start) {
        std::unique_lock lock(mutex_);
        if (std::this_thread::get_id() == threadId_) return false; // would wait for itself
        // While a stop is under way thread_ is already moved out and looks unstarted. Without this
        // wait a second thread could start SDL while the first is still closing it.
        doneCv_.wait(lock, [&] { return !stopping_; });
        if (!thread_.joinable()) {
            if (!start || !begin()) return false;
        }
        Task task{&work, serviceAfter};
        queue_.push_back(&task);
        wake();
        doneCv_.wait(lock, [&] { return task.done; });
        return task.ok;
    }

    void stop() {
        std::unique_lock lock(mutex_);
        // A second stop during the first returns at once, without waiting for the join.
        if (!thread_.joinable() || stopping_) return;
        if (std::this_thread::get_id() == threadId_) return;
        stopping_ = true;
        wake();
        // Joined without the mutex, because run() needs it to take its last batch and to answer
        // the callers.
        std::thread thread = std::move(thread_);
        lock.unlock();
        thread.join();
        lock.lock();
        // Kept until the join, so that a call() made on the thread itself while it winds down is
        // still refused rather than left waiting. The eventfd too may go only now, as the engine
        // waits on it.
        threadId_ = {};
        ::close(wakeFd_);
        wakeFd_ = -1;
        stopping_ = false;
        doneCv_.notify_all();
    }

    uint64_t wakeups() const { return wakeups_.load(std::memory_order_relaxed); }
    uint64_t generation() const { return generation_.load(); }

private:
    // Called with the mutex held.
    bool begin() {
        // Made before the thread, which hands it to the engine. Non-blocking, so that draining it
        // returns at once when a turn had another cause than wake().
        wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd_ < 0) return false;
        wakeups_ = 0;
        generation_.fetch_add(1);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            ::close(wakeFd_);
            wakeFd_ = -1;
            return false;
        }
        threadId_ = thread_.get_id();
        return true;
    }

    // Called with the mutex held.
    void wake() {
        cv_.notify_one();
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }

    // One read sets the counter back to zero, however many wakes have added up.
    void drainWakeFd() {
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }

    void run() {
        // Without SDL there is no engine: every task fails, as with no joystick subsystem.
        std::string sdlError;
        const bool loaded = loadSdlLibrary(sdlError);
        std::optional<JoystickEngine> engine;
        if (loaded) {
            sdl().SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
            sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // Ctrl+C stays the program's own
            if (sdl().Init(SDL_INIT_JOYSTICK) == 0) {
                sdl().JoystickEventState(SDL_ENABLE);
                engine.emplace(wakeFd_);
            }
        } else {
            std::fprintf(stderr, "korvane: no joystick support: %s\n", sdlError.c_str());
        }

        for (;;) {
            std::deque<Task*> batch;
            bool stopping;
            {
                std::unique_lock lock(mutex_);
                if (queue_.empty() && !stopping_) {
                    if (engine && engine->captured()) {
                        // The mutex is let go for the engine's sleep; otherwise no caller could
                        // queue work until the joystick moved.
                        lock.unlock();
                        engine->wait();
                        lock.lock();
                    } else {
                        cv_.wait(lock, [&] { return !queue_.empty() || stopping_; });
                    }
                }
                wakeups_.fetch_add(1, std::memory_order_relaxed);
                // Takes the queue and the stop flag under one lock. New calls hold back once
                // stopping_ is set, so the last batch holds all the work still waiting and no
                // caller is left without an answer.
                batch.swap(queue_);
                stopping = stopping_;
            }
            // Drained after the queue is taken. A wake swallowed here for work queued meanwhile
            // does no harm: the queue is looked at again before the next sleep.
            drainWakeFd();

            for (Task* task : batch) {
                // Stays false without an engine, and when the work or the service after it throws.
                bool ok = false;
                if (engine) {
                    try {
                        (*task->work)(*engine);
                        if (task->serviceAfter) engine->service(Clock::now());
                        ok = true;
                    } catch (...) {
                    }
                }
                std::lock_guard lock(mutex_);
                task->ok = ok;
                task->done = true;
                // All waiters share doneCv_, so each is woken to look at its own task.
                doneCv_.notify_all();
            }
            // A turn without work was woken by the joystick, the hotplug watch or a due time.
            if (batch.empty() && engine && engine->captured()) engine->service(Clock::now());
            if (stopping) break;
        }

        if (engine) {
            // The engine lets go of the joystick before SDL_Quit ends the subsystem under it.
            engine->release();
            engine.reset();
        }
        if (loaded) sdl().Quit();
    }

    std::mutex mutex_;
    std::condition_variable cv_;     // the thread's sleep while nothing is captured
    std::condition_variable doneCv_; // callers waiting for their task, or for a stop to end
    std::deque<Task*> queue_;
    bool stopping_ = false;
    std::thread thread_;
    std::thread::id threadId_;
    int wakeFd_ = -1;
    std::atomic<uint64_t> wakeups_{0};
    std::atomic<uint64_t> generation_{0};
};

JoystickThread& instance() {
    static JoystickThread thread; // its destructor stops the thread at exit
    return thread;
}

} // namespace

bool call(const std::function<void(JoystickEngine&)>& work, bool serviceAfter) {
    return instance().call(work, serviceAfter, true);
}

bool callIfRunning(const std::function<void(JoystickEngine&)>& work) {
    return instance().call(work, true, false);
}

void shutdown() {
    instance().stop();
}

uint64_t wakeups() {
    return instance().wakeups();
}

uint64_t generation() {
    return instance().generation();
}

} // namespace joystick
