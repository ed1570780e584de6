// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synth with no JACK server: it plays through PulseAudio (here PipeWire's, with a
// null sink), and a recording client of the test hears it on the sink's monitor.
#include "devices/synth/synth_driver_audio.h"
#include "devices/synth/synth_output.h"
#include "synth_test_util.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace korvane::test;
using namespace std::chrono_literals;

namespace {

// Records the monitor of the null sink and keeps the RMS of every block of 256 frames.
class PulseEar {
public:
    bool open(std::string& error) {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, 48000, 2};
        pa_buffer_attr attr{};
        attr.maxlength = UINT32_MAX;
        attr.fragsize = 256 * 2 * sizeof(float);
        int e = 0;
        pa_ = pa_simple_new(nullptr, "korvane-ear", PA_STREAM_RECORD, "korvane_test.monitor", "ear",
                            &format, nullptr, &attr, &e);
        if (pa_ == nullptr) {
            error = pa_strerror(e);
            return false;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }
    ~PulseEar() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (pa_ != nullptr) pa_simple_free(pa_);
    }
    // Waits for a block recorded from now on whose RMS `meets`.
    bool waitFor(bool (*meets)(float), std::chrono::seconds timeout) {
        std::unique_lock lock(mutex_);
        const std::size_t from = blocks_.size();
        return changed_.wait_for(lock, timeout, [&] {
            for (std::size_t i = from; i < blocks_.size(); ++i)
                if (meets(blocks_[i])) return true;
            return false;
        });
    }

private:
    void run() {
        std::vector<float> buffer(256 * 2);
        while (!stop_) {
            int e = 0;
            if (pa_simple_read(pa_, buffer.data(), buffer.size() * sizeof(float), &e) < 0) return;
            double sum = 0;
            for (float v : buffer)
                sum += double(v) * v;
            std::lock_guard lock(mutex_);
            blocks_.push_back(static_cast<float>(std::sqrt(sum / buffer.size())));
            changed_.notify_all();
        }
    }

    pa_simple* pa_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<float> blocks_;
};

TEST(SynthPulse, PlaysThroughPulseAudioWhenNoJackServerRuns) {
    PulseEar ear;
    std::string why;
    ASSERT_TRUE(ear.open(why)) << "the test's recorder: " << why;
    SynthOutput synth(synthOptions(false, kSetUpSoundFont));
    ASSERT_EQ(synth.open(), MMSYSERR_NOERROR) << synth.errorText();
    ASSERT_NE(synth.driver(), nullptr) << synth.status();
    EXPECT_EQ(synth.driver()->driver(), "pulseaudio");
    synth.send(kOrgan);
    synth.send(kNoteOn);
    EXPECT_TRUE(ear.waitFor([](float rms) { return rms > kSounding; }, 20s))
        << "nothing heard; " << synth.status();
    synth.reset();
    EXPECT_TRUE(ear.waitFor([](float rms) { return rms < kSilent; }, 10s))
        << "still sounding after the reset";
    EXPECT_EQ(synth.close(), MMSYSERR_NOERROR);
    EXPECT_EQ(synth.driver(), nullptr);
}

} // namespace
