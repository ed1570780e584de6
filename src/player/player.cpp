// SPDX-License-Identifier: GPL-3.0-or-later
#include "player.h"

#include "core/pad.h"
#include "core/translation.h"
#include "devices/joystick/joystick_service.h"
#include "devices/midi/midi_handle_output.h"
#include "devices/midi/midi_layer.h"
#include "settings/definitions.h"
#include "settings/profile.h"

// True means that the event was a joystick message and is used up, even when its number matches no
// case. False leaves it to the caller's other handling.
bool dispatchJoyMessage(QEvent* event, JoyMessageHandler& handler) {
    if (event->type() != JoyMessage::eventType()) return false;
    // The cast relies on the type check above.
    auto& m = *static_cast<JoyMessage*>(event);
    switch (m.Msg) {
    case MM_JOY1MOVE:
        handler.MMJoy1Move(m);
        break;
    case MM_JOY1BUTTONDOWN:
        handler.MMJoy1ButtonDown(m);
        break;
    case MM_JOY1BUTTONUP:
        handler.MMJoy1ButtonUp(m);
        break;
    case MM_JOY1AXESMOVE:
        handler.MMJoy1AxesMove(m);
        break;
    case MM_JOY1INPUTDOWN:
    case MM_JOY1INPUTUP:
        handler.MMJoy1Input(m, m.Msg == MM_JOY1INPUTDOWN);
        break;
    default:
        break;
    }
    return true;
}

namespace {

// Finds the entry with this name that has `occurrence` equal ones before it. In {A, B, A},
// occurrence 1 of A is index 2, and so is occurrence 5, as the last A there is. A name that is
// absent gives -1.
int occurrenceIndex(const std::vector<std::string>& names, const std::string& name,
                    int occurrence) {
    int seen = 0, last = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name) continue;
        last = static_cast<int>(i);
        if (seen++ == occurrence) return last;
    }
    return last; // fewer entries of that name now: the last of them
}

} // namespace

// Follows a definition from the old table to the new one by its name and its rank among equal
// names, since positions shift. With {A, B, A}, index 2 and entry 0 removed, the removed A is not
// counted, so the rank is 0 and {B, A} gives 1. The result is -1 when the index is outside the old
// table or the definition is gone.
int keptIndex(const std::vector<std::string>& before, int index,
              const std::vector<std::string>& after, DefinitionKind kind,
              const DefinitionRename& rename, const DefinitionRemoval& removal) {
    if (index < 0 || index >= static_cast<int>(before.size())) return -1;
    const int removed = removal.kind == kind ? removal.index : -1;
    // removed is -1 when nothing of this kind was removed, which no valid index equals.
    if (index == removed) return -1;
    const std::string& name = before[static_cast<size_t>(index)];
    int occurrence = 0;
    for (int i = 0; i < index; ++i)
        if (i != removed && before[static_cast<size_t>(i)] == name) ++occurrence;
    const int kept = occurrenceIndex(after, name, occurrence);
    // The old name is looked up first, and the rename counts only when no entry bears it any more.
    // When A became C in {A, B}, index 0 finds no A in {C, B} and then finds C at 0.
    if (kept >= 0 || rename.kind != kind || rename.from != name) return kept;
    return occurrenceIndex(after, rename.to, 0);
}

// The wrapper is made anew for each message from the current handle, so device_ stays usable when
// output_ is closed and opened again.
uint32_t Player::DeviceOutput::sendShortMessage(ShortMessage message) {
    return MidiHandleOutput(output_.handle()).sendShortMessage(message);
}

void Player::DeviceOutput::messageDropped(ShortMessage message) {
    MidiHandleOutput(output_.handle()).messageDropped(message);
}

// Without a receiver the messages come to the player itself, through event().
Player::Player(KorvaneGlobals& records, QObject* receiver)
    : g_(records), joystick_(receiver ? receiver : this) {
    joystick_.setListener([this](const JoystickWatch::Event& e) { joystickChanged(e); });
}

void Player::joystickChanged(const JoystickWatch::Event& e) {
    // running_ is set before the records grow, because grown() passes it on to the extra axes. The
    // listener is called last and so finds both up to date.
    if (e.kind == JoystickWatch::Event::Captured) running_ = true;
    if (e.kind == JoystickWatch::Event::Captured || e.kind == JoystickWatch::Event::Replugged)
        growForJoystick();
    if (listener_) listener_(e);
}

Player::~Player() {
    // Nothing keeps posting to a receiver that is going; the output closes with output_.
    if (running_ || joystick_.waiting() || joystick_.listening()) joystick_.stop();
}

// padsChanged() comes after the loading because it reads the extra axes in g_.
const PlayerSettings& Player::load(const Profile& profile) {
    loaded_ = LoadPlayerSettings(profile, g_);
    midiSetSynthSoundFont(loaded_.soundFont);
    joySetPreferred(loaded_.devices.Joystick);
    padsChanged();
    return loaded_;
}

DefinitionNames Player::reloadDefinitions(const Profile& profile, const DefinitionRename& rename,
                                          const DefinitionRemoval& removal) {
    // The old names are set aside before they are replaced: keptIndex() compares both tables, and
    // the caller gets the old one back.
    DefinitionNames before = std::move(loaded_.names);
    loaded_.names = loadDefinitions(profile, g_);
    auto keep = [&](TAssignment& a, const std::vector<std::string>& was,
                    const std::vector<std::string>& now, DefinitionKind kind) {
        // An index past the table stays as it is, to be saved as it was read.
        if (a.ControllerID >= was.size()) return;
        const int index = keptIndex(was, a.ControllerID, now, kind, rename, removal);
        // An assignment whose definition has gone is marked with kNoDefinition, so that it does
        // not slide onto whatever now has its old index.
        a.ControllerID = index < 0 ? kNoDefinition : static_cast<uint8_t>(index);
    };
    for (ExtraAxis& axis : g_.Extra.Axes) {
        if (axis.Pad.Enabled) // a pad plays a button definition
            keep(axis.A, before.buttons, loaded_.names.buttons, DefinitionKind::Button);
        else
            keep(axis.A, before.sliders, loaded_.names.sliders, DefinitionKind::Slider);
    }
    for (auto* table : {&g_.Extra.Buttons, &g_.Extra.Hats})
        for (TAssignment& a : *table)
            keep(a, before.buttons, loaded_.names.buttons, DefinitionKind::Button);
    return before;
}

// Lists the design inputs first, then the extra axes, buttons and hats. listIndex runs parallel to
// kDesignInputs; a negative index finds nothing.
std::vector<JoyInput> Player::inputsUsing(DefinitionKind kind, int index,
                                          const std::array<int, 4>& listIndex) const {
    std::vector<JoyInput> out;
    if (index < 0) return out;
    const bool sliders = kind == DefinitionKind::Slider;
    for (size_t i = 0; i < kDesignInputs.size(); ++i)
        if (isAxis(kDesignInputs[i]) == sliders && listIndex[i] == index)
            out.push_back(designJoyInput(kDesignInputs[i]));
    // The transposing codes lie beyond any table index, so no definition's index meets them.
    const auto uses = [&](const TAssignment& a) { return a.ControllerID == index; };
    // The test below holds for a plain axis when a slider is sought and for a pad when a button is
    // sought. Record i stands for axis kFirstExtraAxis + i.
    for (size_t i = 0; i < g_.Extra.Axes.size(); ++i) {
        const ExtraAxis& axis = g_.Extra.Axes[i];
        // A pad's ControllerID names a button definition.
        if (axis.Pad.Enabled != sliders && uses(axis.A))
            out.push_back(axisInput(kFirstExtraAxis + int(i)));
    }
    // Extra buttons and hats play button definitions only, so a slider's search ends here.
    if (sliders) return out;
    for (size_t i = 0; i < g_.Extra.Buttons.size(); ++i)
        if (uses(g_.Extra.Buttons[i])) out.push_back(buttonInput(kFirstExtraButton + int(i)));
    for (size_t i = 0; i < g_.Extra.Hats.size(); ++i)
        if (uses(g_.Extra.Hats[i])) out.push_back({JoyInputKind::Hat, static_cast<uint16_t>(i)});
    return out;
}

// Gives the output for the next translation, or null when no port is open or the joystick is only
// listened to for learning. Call it for each translation, since the origin stays on the tap until
// it is set again.
ShortMessageOutput* Player::sendTo(MessageOrigin origin) {
    // The translation then does nothing at all.
    if (output_.handle() == 0 || joystick_.listening()) return nullptr;
    if (tap_) {
        tap_->setOrigin(origin);
        return tap_;
    }
    return &device_;
}

MMRESULT Player::closeOutput(const std::function<void(MMRESULT)>& resetFailed) {
    // The callback holds its own copy of the pointer, so all reset messages of this close go to
    // the tap attached when it began.
    MonitorTap* tap = tap_;
    return output_.close(resetFailed, [tap](uint32_t message, MMRESULT result) {
        if (tap) tap->resetSent(message, result);
    });
}

bool Player::capture() {
    running_ = joystick_.capture(g_.JoyPeriod, g_.JoyResolution);
    // A capture that succeeds later reaches the same step through joystickChanged().
    if (running_) growForJoystick();
    return running_;
}

// The pads are released first, while the joystick and the transposition are still as they were
// when the notes began. With playingOn, both the sounding pads and the shift are left alone.
void Player::release(bool playingOn) {
    if (!playingOn)
        if (ShortMessageOutput* out = sendTo(MessageOrigin::Stick)) releasePads(g_, *out);
    running_ = false;
    joystick_.stop();
    if (!playingOn) resetTransposition();
    // stop() also ended the flow of messages that a learning in progress needs, so the joystick is
    // taken up again just for listening.
    if (learning()) joystick_.listen(g_.JoyPeriod, g_.JoyResolution);
}

void Player::resetTransposition() {
    // The listener hears only of a real change, not of each reset.
    if (g_.Transpose.Shift == 0) return;
    g_.Transpose.Shift = 0;
    if (transposeListener_) transposeListener_(0);
}

// The current axis positions are handed over as the starting point. A running joystick already
// delivers its messages, so listening is begun only when none is captured.
void Player::learn(std::function<void(JoyInput)> learned, std::function<bool(JoyInput)> wanted) {
    learned_ = std::move(learned);
    learner_.begin(joystickAxisPositions(), std::move(wanted));
    if (!running_) joystick_.listen(g_.JoyPeriod, g_.JoyResolution);
}

// Drops the callback without calling it.
void Player::stopLearning() {
    learner_.end();
    learned_ = {};
    joystick_.stopListening();
}

void Player::tellLearned(std::optional<JoyInput> input) {
    if (!input) return;
    // The callback is moved out because stopLearning() clears learned_. It is called last, when
    // learning is over, so it may itself start the next learn().
    std::function<void(JoyInput)> learned = std::move(learned_);
    stopLearning();
    if (learned) learned(*input);
}

void Player::selectDefinitions(const std::array<int, 4>& listIndex) {
    for (size_t i = 0; i < kDesignInputs.size(); ++i)
        selectDesignDefinition(g_, kDesignInputs[i], listIndex[i]);
    selectExtraDefinitions(g_);
}

// The two design axes each have a pause of their own; the extra axes depend on running_ alone.
void Player::applyStops(bool xPaused, bool yPaused) {
    g_.AxisX.Stop = axisStopped(xPaused, running_);
    g_.AxisY.Stop = axisStopped(yPaused, running_);
    setExtraAxesRunning(g_, running_);
}

void Player::growForJoystick() {
    const JoystickInputs inputs = joystickInputs();
    // With no joystick present the existing records stay as they are.
    if (!inputs.present) return;
    for (const JoystickInputInfo& i : inputs.inputs) {
        // The record must exist before deadZoneOf() looks for the axis.
        g_.Extra.ensure(i.input);
        // Where the axis rests decides where its dead zone lies.
        if (i.input.kind == JoyInputKind::Axis)
            if (AxisDeadZone* zone = deadZoneOf(g_, i.input.number)) zone->Trigger = i.trigger;
    }
    grown();
}

// Turns record indexes into axis numbers: pads in records 0 and 2 give kFirstExtraAxis and
// kFirstExtraAxis + 2. Call it whenever a pad is switched on or off.
void Player::padsChanged() {
    std::vector<int> pads;
    for (size_t i = 0; i < g_.Extra.Axes.size(); ++i)
        if (g_.Extra.Axes[i].Pad.Enabled) pads.push_back(static_cast<int>(i) + kFirstExtraAxis);
    joySetImmediateAxes(std::move(pads));
}

void Player::ensureRecord(JoyInput input) {
    g_.Extra.ensure(input);
    grown();
}

void Player::grown() {
    // Repeated after each growth, so that new axes take on the running state too.
    setExtraAxesRunning(g_, running_);
    lastAxes_.resize(g_.Extra.Axes.size()); // here, so that a movement allocates nothing
}

// The design axes lie below kFirstExtraAxis and have no entry here; they give nothing, like an
// axis past the records.
std::optional<uint16_t> Player::lastAxisPosition(int axis) const {
    const int i = axis - kFirstExtraAxis;
    if (i < 0 || i >= static_cast<int>(lastAxes_.size())) return std::nullopt;
    return lastAxes_[static_cast<size_t>(i)];
}

MoveResult Player::move(uint32_t lParam) {
    // Movements that arrive only for learning are not remembered as the last one played.
    if (!joystick_.listening()) lastMove_ = lParam;
    const MoveResult r = translateMove(g_, sendTo(MessageOrigin::Stick), lParam);
    if (learning()) {
        // The low half of lParam is axis 0 and the high half axis 1: 0x80004000 gives 0x4000 and
        // 0x8000. The second axis is tried only when the first was not learned.
        std::optional<JoyInput> learned = learner_.axisAt(0, static_cast<uint16_t>(lParam));
        if (!learned) learned = learner_.axisAt(1, static_cast<uint16_t>(lParam >> 16));
        tellLearned(learned);
    }
    return r;
}

ButtonResult Player::buttons(uint16_t changed, ButtonEdge edge) {
    const ButtonResult r = translateButtons(g_, sendTo(MessageOrigin::Button), changed, edge);
    // Only a press can be learned. If both buttons go down in one message the first is tried
    // first, while the translation above has received both.
    if (learning() && edge == ButtonEdge::Press) {
        std::optional<JoyInput> learned;
        if (changed & JOY_BUTTON1CHG) learned = learner_.pressed(buttonInput(0));
        if (!learned && (changed & JOY_BUTTON2CHG)) learned = learner_.pressed(buttonInput(1));
        tellLearned(learned);
    }
    return r;
}

void Player::axes(std::span<const AxisPosition> moved, std::span<std::optional<int16_t>> shown) {
    // Positions are stored before the translation and also while learning. An axis without a slot
    // is skipped here, because growing the vector belongs to grown().
    for (const AxisPosition& m : moved)
        if (const int i = m.axis - kFirstExtraAxis; i >= 0 && i < int(lastAxes_.size()))
            lastAxes_[static_cast<size_t>(i)] = m.position;
    translateExtraAxes(g_, sendTo(MessageOrigin::Stick), moved, shown);
    if (!learning()) return;
    std::optional<JoyInput> learned;
    // Stops at the first axis learned, since one learning takes one input.
    for (size_t i = 0; i < moved.size() && !learned; ++i)
        learned = learner_.axisAt(moved[i].axis, moved[i].position);
    tellLearned(learned);
}

InputResult Player::input(JoyInput input, ButtonEdge edge) {
    const InputResult r = translateInput(g_, sendTo(MessageOrigin::Button), input, edge);
    // Told after the translation, so the listener gets the new shift.
    if (r.transposed && transposeListener_) transposeListener_(g_.Transpose.Shift);
    if (learning() && edge == ButtonEdge::Press) tellLearned(learner_.pressed(input));
    return r;
}

// Does not go through sendTo(), so it still sends while the joystick is only listened to.
void Player::panic() {
    // With no port open the sends are refused and given up on within the sender's bound.
    if (tap_) tap_->setOrigin(MessageOrigin::Panic);
    ShortMessageOutput& out =
        tap_ ? static_cast<ShortMessageOutput&>(*tap_) : static_cast<ShortMessageOutput&>(device_);
    // 0xB0 + c is a control change on channel c, such as 0xB9 for c = 9, and controller 0x79
    // resets all controllers of that channel.
    for (uint8_t c = 0; c < 16; ++c)
        sendShortWithRetry(out, packShortMessage(static_cast<uint8_t>(0xB0 + c), 0x79, 0));
    resetTransposition();
}

void Player::MMJoy1Move(JoyMessage& message) {
    message.Result = 0;
    move(message.LParam);
}

void Player::MMJoy1ButtonDown(JoyMessage& message) {
    message.Result = 0;
    buttons(message.WParam, ButtonEdge::Press);
}

void Player::MMJoy1ButtonUp(JoyMessage& message) {
    message.Result = 0;
    buttons(message.WParam, ButtonEdge::Release);
}

void Player::MMJoy1AxesMove(JoyMessage& message) {
    message.Result = 0;
    // The count is capped at kAxesPerMessage, so the span cannot reach past the message's array.
    axes(std::span<const AxisPosition>(message.Axes,
                                       std::min<size_t>(message.AxisCount, kAxesPerMessage)));
}

void Player::MMJoy1Input(JoyMessage& message, bool down) {
    message.Result = 0;
    input(message.Input, down ? ButtonEdge::Press : ButtonEdge::Release);
}

// A joystick message ends here; everything else must go on to QObject, which handles its own
// events there.
bool Player::event(QEvent* e) {
    if (dispatchJoyMessage(e, *this)) return true;
    return QObject::event(e);
}
