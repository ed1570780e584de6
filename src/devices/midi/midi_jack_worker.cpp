// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_jack_worker.h"

// Runs posted commands one at a time on its own thread. post() queues under the mutex and run()
// takes from the front; one condition variable carries new work, finished commands and the end, so
// each waiter rechecks its own condition. endMailbox() comes before the thread is joined or
// detached.
JackWorker::JackWorker() : thread_([this] { run(); }) {}

JackWorker::~JackWorker() {
    stop();
}

void JackWorker::post(std::function<void()> command) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        mailbox_.push_back(std::move(command));
        ++posted_;
    }
    changed_.notify_all();
}

void JackWorker::flush() {
    std::unique_lock lock(mutex_);
    const unsigned long long before = posted_;
    changed_.wait(lock, [this, before] { return stopping_ || done_ >= before; });
}

void JackWorker::stop() {
    endMailbox();
    if (thread_.joinable()) thread_.join();
}

void JackWorker::leave() {
    endMailbox();
    if (thread_.joinable()) thread_.detach();
}

void JackWorker::waitUntilEnded() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
}

void JackWorker::endMailbox() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Dropped commands count as done, keeping the count in step with posted_.
        done_ += mailbox_.size();
        mailbox_.clear();
    }
    changed_.notify_all();
}

void JackWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !mailbox_.empty(); });
        if (stopping_) break;
        std::function<void()> command = std::move(mailbox_.front());
        mailbox_.pop_front();
        // Unlocked while the command runs, so that post() never waits for it and the command may
        // post more.
        lock.unlock();
        command();
        lock.lock();
        ++done_;
        changed_.notify_all();
    }
    ended_ = true;
    changed_.notify_all();
}
