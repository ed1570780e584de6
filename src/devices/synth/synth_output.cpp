// SPDX-License-Identifier: GPL-3.0-or-later
#include "synth_output.h"

#include "devices/midi/midi_message.h"
#include "synth_driver_audio.h"
#include "synth_engine.h"
#include "synth_soundfont.h"

namespace {

// The rate of the first engine when the caller names none. Later opens take the rate of the engine
// that is still there.
constexpr double kDefaultSampleRate = 48000;

} // namespace

const char* synthErrorText(MMRESULT error) {
    switch (error) {
    case SYNTHERR_NOSOUNDFONT:
        // Short: the reason that follows says which soundfont is missing, often with a long path.
        return "The Korvane synth has no soundfont: install one or name it with SoundFont= in "
               "[Settings]";
    case SYNTHERR_NOAUDIO:
        return "The Korvane synth found no audio output: no JACK server runs, and neither "
               "PulseAudio (or PipeWire) nor an ALSA sound device could be opened.";
    default:
        return nullptr;
    }
}

SynthOutput::SynthOutput(SynthOptions options) : options_(std::move(options)) {}

SynthOutput::~SynthOutput() {
    // close() ends the driver before it touches the engine. Member destruction would keep that
    // order too, since driver_ is declared after engine_.
    if (open_) close();
}

void SynthOutput::configure(SynthOptions options) {
    // Options given while open are dropped, not kept for later: process() reads externalAudio and
    // must see the value that open() acted on.
    if (!open_) options_ = std::move(options);
}

// Keeps the text for errorText() and hands the number back, so that a caller can record and return
// in one statement.
MMRESULT SynthOutput::fail(MMRESULT result, std::string text) {
    error_ = std::move(text);
    return result;
}

// Keeps the engine, and with it the loaded soundfont, as long as the path is the same; only the
// rate is then adjusted. Another path makes a new engine, whose count of dropped messages starts
// at 0. No driver may be running here, because setSampleRate() needs the audio thread to be gone.
bool SynthOutput::ensureEngine(const std::string& soundFont, double sampleRate) {
    if (engine_ && engine_->soundFont() == soundFont) {
        engine_->setSampleRate(sampleRate);
        return true;
    }
    engine_ = std::make_unique<SynthEngine>(soundFont, sampleRate);
    if (engine_->valid()) return true;
    // The text is copied first, because error() refers to a string inside the engine that the next
    // line destroys.
    error_ = engine_->error();
    engine_.reset();
    return false;
}

MMRESULT SynthOutput::open() {
    if (open_) return MMSYSERR_NOERROR;
    error_.clear();
    const SoundFontChoice font = chooseSoundFont(options_.soundFont);
    if (font.path.empty()) return fail(SYNTHERR_NOSOUNDFONT, font.error);
    // A soundfont that failed to load (a damaged file behind a good header) fails every later
    // open with its text, instead of opening a synth that stays silent.
    if (engine_ && engine_->soundFont() == font.path &&
        engine_->load() == SynthEngine::Load::Failed)
        return fail(SYNTHERR_NOSOUNDFONT, engine_->error());
    const MMRESULT r = openAudio(font.path);
    if (r != MMSYSERR_NOERROR) return r;
    // Set last: from here on send() and an external process() use engine_ without a null check.
    open_ = true;
    return MMSYSERR_NOERROR;
}

MMRESULT SynthOutput::openAudio(const std::string& soundFont) {
    if (options_.externalAudio) {
        // With externalRate 0 and an engine last run at 44100 the rate is 44100; without an engine
        // it is 48000.
        const double rate = options_.externalRate > 0 ? options_.externalRate
                            : engine_                 ? engine_->sampleRate()
                                                      : kDefaultSampleRate;
        return ensureEngine(soundFont, rate) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
    }
    std::string reasons;
    for (const std::string& name : options_.drivers) {
        const double rate = engine_ ? engine_->sampleRate() : kDefaultSampleRate;
        // The first turn may create the engine; later turns find the same path and reuse it, so
        // trying a second driver does not load the soundfont again.
        if (!ensureEngine(soundFont, rate)) return MMSYSERR_ERROR;
        std::string why;
        driver_ = SynthDriverAudio::start(name.c_str(), *engine_, why);
        if (driver_) return MMSYSERR_NOERROR;
        // Collects each refusal as "name: reason", joined by "; ", so errorText() covers every
        // driver tried.
        reasons += (reasons.empty() ? "" : "; ") + name + ": " + why;
    }
    return fail(SYNTHERR_NOAUDIO, reasons);
}

MMRESULT SynthOutput::send(uint32_t message) {
    if (!open_) return MMSYSERR_INVALHANDLE;
    uint8_t bytes[3];
    if (unpackShortMessage(message, bytes) == 0) return MIDIERR_BADMESSAGE;
    // The result is ignored on purpose of the contract: a full queue still answers
    // MMSYSERR_NOERROR and shows only in dropped().
    engine_->post(message);
    return MMSYSERR_NOERROR;
}

MMRESULT SynthOutput::reset() {
    if (!open_) return MMSYSERR_INVALHANDLE;
    engine_->postReset();
    return MMSYSERR_NOERROR;
}

MMRESULT SynthOutput::close() {
    if (!open_) return MMSYSERR_INVALHANDLE;
    // The driver goes first because silence() may not run beside its audio thread. The engine
    // stays for the next open.
    driver_.reset();
    // No audio thread runs now.
    engine_->silence();
    open_ = false;
    return MMSYSERR_NOERROR;
}

void SynthOutput::process(uint32_t frames, float* left, float* right) {
    if (open_ && options_.externalAudio) {
        engine_->process(frames, left, right);
        return;
    }
    for (uint32_t i = 0; i < frames; ++i)
        left[i] = right[i] = 0.0f;
}

uint64_t SynthOutput::dropped() const {
    return engine_ ? engine_->dropped() : 0;
}

// An external synth that is still loading "/a.sf2" reads "external audio; /a.sf2 (loading)".
std::string SynthOutput::status() const {
    if (!open_) return error_.empty() ? "closed" : "closed: " + error_;
    std::string s = driver_ ? "FluidSynth " + driver_->driver() : "external audio";
    s += "; " + engine_->soundFont();
    switch (engine_->load()) {
    case SynthEngine::Load::Loading:
        s += " (loading)";
        break;
    case SynthEngine::Load::Failed:
        s += " (" + engine_->error() + ")";
        break;
    case SynthEngine::Load::Ready:
        break;
    }
    return s;
}
