// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_event_pump.h"

#include "midi_layer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

// Drives midiProcessEvents from the Qt event loop: readable descriptors, the retry timer and one
// initial shot all run the same lambda, whose result starts or stops the timer.
void ensureMidiEventPump() {
    // Becomes null when the application deletes the holder, so a later application gets a new
    // pump.
    static QPointer<QObject> pump;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || pump || QThread::currentThread() != app->thread()) return;
    auto* holder = new QObject(app);
    pump = holder;
    // While a JACK server is awaited, the layer is asked again now and then.
    auto* retry = new QTimer(holder);
    retry->setInterval(250);
    auto run = [retry] {
        if (midiProcessEvents()) {
            // Restarting an active timer would begin its 250 ms again, and frequent events could
            // keep postponing the tick.
            if (!retry->isActive()) retry->start();
        } else {
            retry->stop();
        }
    };
    QObject::connect(retry, &QTimer::timeout, holder, run);
    for (int fd : midiEventDescriptors()) {
        auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, holder);
        QObject::connect(n, &QSocketNotifier::activated, holder, run);
    }
    QTimer::singleShot(0, holder, run);
}
