// SPDX-License-Identifier: GPL-3.0-or-later
// A thread of our JACK session's own for the requests that wait for the server, so that the GUI
// thread never does: libjack's questions about connections (jack_port_get_all_connections)
// sleep for more than a period while a change of the graph is pending, and a connect is a round
// trip to the server. JACK forbids such requests from its process and notification callbacks,
// not from a thread of ours.
//
// Commands come in through a mailbox and run one at a time, in the order they were posted;
// a command hands back what it found itself (the session queues it and wakes the GUI thread).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class JackWorker {
public:
    JackWorker();
    ~JackWorker(); // stop()
    JackWorker(const JackWorker&) = delete;
    JackWorker& operator=(const JackWorker&) = delete;

    // Any thread; never waits for a command to run. Nothing runs once stop() or leave() has
    // begun.
    void post(std::function<void()> command);
    // Waits until every command posted before has run (for the GUI thread's close, which may
    // wait a few cycles). Not from a command.
    void flush();
    // Lets the running command end, drops those not begun and ends the thread.
    void stop();
    // The same without waiting for the running command: for a worker that is never destroyed
    // (that of a session whose server died, kept for the rest of the run).
    void leave();
    // Waits until the thread has ended (after stop() or leave(): its running command done).
    void waitUntilEnded();

private:
    void run();
    void endMailbox(); // from now on nothing is posted, and what waits is dropped

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> mailbox_;
    bool stopping_ = false;
    bool ended_ = false;                       // run() has returned
    unsigned long long posted_ = 0, done_ = 0; // commands so far (dropped ones count as done)
    std::thread thread_;
};
