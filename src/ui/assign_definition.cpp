// SPDX-License-Identifier: GPL-3.0-or-later
#include "assign_definition.h"

#include "core/extra_inputs.h"
#include "devices/joystick/joystick_service.h"
#include "joycntrl.h"
#include "more_inputs.h"
#include "workshop.h"

#include <QComboBox>
#include <QSpinBox>

namespace {

// A slider goes to an axis, a button to a button, a hat direction or an axis played as a pad.
bool takes(KorvaneGlobals& g, DefinitionKind kind, JoyInput input) {
    // Without this test None would pass for a slider, since the lines below ask no more than
    // whether the kind is Button.
    if (kind == DefinitionKind::None) return false;
    const bool button = kind == DefinitionKind::Button;
    if (input.kind != JoyInputKind::Axis) return button;
    // The main window's axes get a null pointer here and so count as plain axes, as does a further
    // axis without a record.
    const ExtraAxis* axis = isDesignInput(input) ? nullptr : g.Extra.axis(input.number);
    // True when both sides agree: a button on an axis played as a pad, or a slider on a plain
    // axis.
    return button == (axis != nullptr && axis->Pad.Enabled);
}

QString nameOf(JoyInput input) {
    // The name from the joystick list is preferred; an input not listed there gets the generic
    // one.
    for (const JoystickInputInfo& i : joystickInputs().inputs)
        if (i.input == input) return QString::fromStdString(i.name);
    return QString::fromStdString(genericInputName(input));
}

} // namespace

// The filter captures the parameters, because workshop_ and key_ are not yet initialised while the
// base class is constructed. It reads the key at each call, so turning the key box while waiting
// changes which inputs are accepted.
AssignByTouch::AssignByTouch(QWidget* window, Workshop& workshop, QSpinBox* key,
                             std::function<void(const QString&)> tell)
    : LearnButton(
          window, workshop.window().player(),
          [&workshop, key](JoyInput input) {
              DefinitionKind kind;
              definitionIndexOfKey(workshop.window().player().names(), key->value(), kind);
              return takes(workshop.window().records(), kind, input);
          },
          [this](JoyInput input) { assign(input); }, QStringLiteral("Assign to…")),
      workshop_(workshop), key_(key), tell_(std::move(tell)) {
    setObjectName(QStringLiteral("assignByTouch"));
    setToolTip(QStringLiteral("Gives the definition saved under this key to the next input you "
                              "move or press (Esc: stop). Works with the switch at Stop too, "
                              "sending nothing."));
}

// A negative index means that no definition is saved under the key; the wait for a touch is then
// refused with a message.
bool AssignByTouch::mayStart() {
    DefinitionKind kind;
    if (definitionIndexOfKey(workshop_.window().player().names(), key_->value(), kind) >= 0) {
        tell_(kind == DefinitionKind::Slider
                  ? QStringLiteral("Move the axis that is to play key %1.").arg(key_->value())
                  : QStringLiteral("Press the button (or pull the pad) that is to play key %1.")
                        .arg(key_->value()));
        return true;
    }
    tell_(QStringLiteral("Key %1 holds no saved definition: save it first.").arg(key_->value()));
    return false;
}

void AssignByTouch::assign(JoyInput input) {
    TJoyCntrl& w = workshop_.window();
    DefinitionKind kind;
    // Looked up again, because the key box or the definitions may have changed since mayStart();
    // without a definition nothing is assigned.
    const int index = definitionIndexOfKey(w.player().names(), key_->value(), kind);
    if (index < 0) return;
    if (isDesignInput(input)) {
        // The main window's own list, picked as the user picks it.
        QComboBox* lists[2][2] = {{w.XControllers, w.YControllers},
                                  {w.b1Controllers, w.b2Controllers}};
        // The row follows the kind and the column the number: button number 1 picks b2Controllers.
        QComboBox* list = lists[input.kind == JoyInputKind::Axis ? 0 : 1][input.number];
        // setCurrentIndex() does not emit activated() as a user's pick does, so setControllers()
        // is called explicitly, once the new index is in place.
        list->setCurrentIndex(index);
        w.setControllers(list);
    } else {
        w.player().ensureRecord(input);
        assignExtraDefinition(w.records(), input, index);
        // The pointer is null while there is no such window; otherwise its lists are filled again
        // to show the new assignment.
        if (MoreInputsWindow* more = workshop_.moreInputsWindow()) more->fillDefinitions();
    }
    tell_(QStringLiteral("Key %1 assigned to %2.").arg(key_->value()).arg(nameOf(input)));
}
