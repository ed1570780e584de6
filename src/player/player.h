// SPDX-License-Identifier: GPL-3.0-or-later
// The one player below every face of the program: it owns what is played and how. The records
// (loaded from the profile by the one loader), the chosen output and its handle, joystick
// capture, the growth of the further inputs' records when a joystick comes in, and the playing
// of every joystick message. The window, its further windows and headless drive it and show
// what it did; none of them plays on its own. GUI thread only.
#pragma once

#include "core/definition_parser.h"
#include "core/design_inputs.h"
#include "core/extra_inputs.h"
#include "core/input_learner.h"
#include "core/midi_tap.h"
#include "devices/joystick/joymessage.h"
#include "devices/joystick/joystick_watch.h"
#include "devices/midi/remembered_output.h"
#include "settings/player_settings.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class Profile;

// A definition saved under another name: whatever showed the old name follows it.
struct DefinitionRename {
    DefinitionKind kind = DefinitionKind::None;
    std::string from;
    std::string to;
};

// A definition taken out of [Controllers]: its kind and its index in its table before. Whatever
// showed it is left without a definition, as a profile naming one that is not there leaves it.
struct DefinitionRemoval {
    DefinitionKind kind = DefinitionKind::None;
    int index = -1;
};

// Where entry `index` of `before` is in `after`: the entry of the same name (the same occurrence
// when names repeat, the removed entry not counted, else the last of that name), or the renamed
// one; -1 when it is gone, removed, or `index` is outside `before`.
int keptIndex(const std::vector<std::string>& before, int index,
              const std::vector<std::string>& after, DefinitionKind kind,
              const DefinitionRename& rename, const DefinitionRemoval& removal = {});

// The joystick messages by kind: the one place that tells them apart. The window implements it
// with its message methods; the player's own implementation plays without showing.
class JoyMessageHandler {
public:
    virtual void MMJoy1Move(JoyMessage& message) = 0;
    virtual void MMJoy1ButtonDown(JoyMessage& message) = 0;
    virtual void MMJoy1ButtonUp(JoyMessage& message) = 0;
    // The further axes (one message for those that moved together), buttons and hat directions.
    virtual void MMJoy1AxesMove(JoyMessage& message) = 0;
    virtual void MMJoy1Input(JoyMessage& message, bool down) = 0;

protected:
    ~JoyMessageHandler() = default;
};

// Hands a joystick message to its method; false for any other event (and the message's Result
// stays -1 for a kind no method takes).
bool dispatchJoyMessage(QEvent* event, JoyMessageHandler& handler);

class Player : public QObject, public JoyMessageHandler {
public:
    // `receiver` gets the joystick messages while capture runs; nullptr for the player itself,
    // which plays them without showing them (headless).
    explicit Player(KorvaneGlobals& records, QObject* receiver = nullptr);
    ~Player() override;

    KorvaneGlobals& records() { return g_; }
    const KorvaneGlobals& records() const { return g_; }

    // Reads the profile into the records (the one loader), hands the synth its soundfont and
    // the joystick layer its preferred joystick. The names are kept for every face's lists.
    const PlayerSettings& load(const Profile& profile);
    // The definitions read again ([Controllers] only); the further inputs keep theirs by name
    // (keptIndex). Returns the names before.
    DefinitionNames reloadDefinitions(const Profile& profile, const DefinitionRename& rename = {},
                                      const DefinitionRemoval& removal = {});
    // The inputs whose assignment takes entry `index` of the kind's table: the four by their
    // lists' selections (`listIndex`, as selectDefinitions takes them), every further input by
    // its ControllerID (a pad's naming a button definition, a transposing code none).
    std::vector<JoyInput> inputsUsing(DefinitionKind kind, int index,
                                      const std::array<int, 4>& listIndex) const;
    // The definition names in table order, as loaded last.
    const DefinitionNames& names() const { return loaded_.names; }
    const DeviceSettings& devices() const { return loaded_.devices; }

    // The chosen output: its list, its state and its handle.
    RememberedOutput& output() { return output_; }
    const RememberedOutput& output() const { return output_; }
    HMIDIOUT handle() const { return output_.handle(); }

    // What the translation sends to: nullptr while no output is open or the joystick is only
    // listened to (learning), the tap while one is set (the MIDI monitor), told that `origin`
    // sends from now on, else the open output.
    ShortMessageOutput* sendTo(MessageOrigin origin);
    MonitorTap* tap() const { return tap_; }
    void setTap(MonitorTap* tap) { tap_ = tap; }
    // Resets and closes the open output (RememberedOutput::close); the reset's messages go to
    // the tap too.
    MMRESULT closeOutput(const std::function<void(MMRESULT)>& resetFailed = {});
    // The open output itself, the tap left out.
    ShortMessageOutput& deviceOutput() { return device_; }

    // Capture, with the records' period and resolution. The watch's events reach `listener`
    // after the player has taken them: a capture made after waiting sets it running, and a
    // joystick that comes in has its inputs' records grown first.
    void setJoystickListener(JoystickWatch::Listener listener) { listener_ = std::move(listener); }
    JoystickWatch& joystick() { return joystick_; }
    const JoystickWatch& joystick() const { return joystick_; }
    // Captures; true when captured now. Either way the joystick watch keeps trying.
    bool capture();
    // Stops capture: struck pads let go and the transposition goes back to 0. With `playingOn`
    // (capture made again at once, with a new period or resolution) both stay as they are.
    void release(bool playingOn = false);
    bool Running() const { return running_; }

    // The start switch's copy: each design input's definition from its list index, and every
    // further input's by its ControllerID.
    void selectDefinitions(const std::array<int, 4>& listIndex);
    // Every axis's Stop flag from its pause state and whether capture runs.
    void applyStops(bool xPaused, bool yPaused);

    // Records for every input of the joystick in use (existing ones stay as they are); while
    // running a new axis takes the others' stop state. Every axis learns whether it is a trigger.
    void growForJoystick();
    // A record for `input` (one there stays as it is), grown as a joystick's are: while running
    // a new axis takes the others' stop state. For inputs set up with no joystick there.
    void ensureRecord(JoyInput input);
    // Tells the joystick layer which axes are velocity pads, whose every change it sends at once
    // (a strike must not wait for the period); after the load and whenever a pad is switched.
    void padsChanged();

    // The translation of one message on the records and the output in use.
    MoveResult move(uint32_t lParam);
    ButtonResult buttons(uint16_t changed, ButtonEdge edge);
    void axes(std::span<const AxisPosition> moved, std::span<std::optional<int16_t>> shown = {});
    InputResult input(JoyInput input, ButtonEdge edge);
    // Reset All Controllers on every channel; the output stays open. The transposition goes
    // back to 0.
    void panic();

    // The transposition of buttons' and pads' notes in semitones, and who is told when it
    // changes (a transposing input, Stop, panic): the face that shows it.
    int transposition() const { return g_.Transpose.Shift; }
    void setTransposeListener(std::function<void(int)> listener) {
        transposeListener_ = std::move(listener);
    }

    // Learning an input by touching it (InputLearner), for whichever face asks: `learned` is
    // told the next input among those `wanted` that is pressed or moved far enough, once, after
    // the event has been played. With capture stopped the joystick is listened to meanwhile, and
    // nothing is played from it. Asking again replaces the request.
    void learn(std::function<void(JoyInput)> learned, std::function<bool(JoyInput)> wanted = {});
    void stopLearning();
    bool learning() const { return learner_.active(); }

    // The last movement while capture ran, for the plot's live mark.
    std::optional<uint32_t> lastMove() const { return lastMove_; }
    // The last position of a further axis (the joystick's number), likewise.
    std::optional<uint16_t> lastAxisPosition(int axis) const;

    // Playing without a face (the player as its own receiver).
    void MMJoy1Move(JoyMessage& message) override;
    void MMJoy1ButtonDown(JoyMessage& message) override;
    void MMJoy1ButtonUp(JoyMessage& message) override;
    void MMJoy1AxesMove(JoyMessage& message) override;
    void MMJoy1Input(JoyMessage& message, bool down) override;

protected:
    bool event(QEvent* e) override;

private:
    // Sends through the output's handle as it is at each send.
    class DeviceOutput final : public ShortMessageOutput {
    public:
        explicit DeviceOutput(const RememberedOutput& output) : output_(output) {}
        uint32_t sendShortMessage(ShortMessage message) override;
        void messageDropped(ShortMessage message) override;

    private:
        const RememberedOutput& output_;
    };

    void joystickChanged(const JoystickWatch::Event& e);
    void resetTransposition();
    // After records were grown: the axes' stop state, and room for every axis's last position.
    void grown();

    // The learner's answer for this event, told after it was played.
    void tellLearned(std::optional<JoyInput> input);

    KorvaneGlobals& g_;
    PlayerSettings loaded_;
    RememberedOutput output_;
    DeviceOutput device_{output_};
    MonitorTap* tap_ = nullptr;
    JoystickWatch joystick_;
    JoystickWatch::Listener listener_;
    bool running_ = false;
    std::optional<uint32_t> lastMove_;
    std::vector<std::optional<uint16_t>> lastAxes_; // by further axis, sized with the records
    std::function<void(int)> transposeListener_;
    InputLearner learner_;
    std::function<void(JoyInput)> learned_;
};
