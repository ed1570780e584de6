// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: one group per joystick input, the output list, the capture parameters and
// the command column. It is the receiver of the joystick messages.
#pragma once

#include "core/design_inputs.h"
#include "devices/joystick/joymessage.h"
#include "devices/mmsystem.h"
#include "player/player.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;
class TAboutBox;
struct ButtonResult;
class TBiSwitch;
class TRadioGroup;
class TSpinEdit;
class Workshop;
class Profile;
struct SaveResult;

// The Tag of a control (tags.h), 0 when it has none.
int tagOf(const QObject* control);
// The help context of a control, 0 when it has none.
int helpContextOf(const QObject* control);

class TJoyCntrl : public QWidget, public JoyMessageHandler {
    Q_OBJECT
public:
    // records: the definitions, assignments and settings the window works on (the process-wide
    // ones unless a test gives its own); iniFileName: the profile to use, empty for the one the
    // program locates beside itself.
    explicit TJoyCntrl(KorvaneGlobals& records, std::string iniFileName = {},
                       QWidget* parent = nullptr);
    explicit TJoyCntrl(std::string iniFileName = {}, QWidget* parent = nullptr);
    ~TJoyCntrl() override;

    // The About box created at program start; AboutButtonClick shows it.
    void setAboutBox(TAboutBox* box) { AboutBox = box; }

    // Where F1 sends a help context; help::showContext unless replaced (tests).
    using HelpContextHandler = std::function<void(QWidget* parent, int context)>;
    void setHelpContextHandler(HelpContextHandler handler) { helpContext_ = std::move(handler); }

    // Picks entry `index` of OutPuts as the user would, running OutPutsChange.
    void selectOutput(int index);
    // The entry of OutPuts for the destination of that name (the profile's Output value, e.g.
    // "fluidsynth:midi_in" or "Korvane synth"), -1 when the list has none.
    int outputEntry(const QString& name) const;
    // The output chosen by name, kept while its destination comes and goes.
    const RememberedOutput& outputChoice() const { return player_->output(); }

    // The definition lists' selections, in the order of kDesignInputs.
    std::array<int, 4> listSelections() const;
    // What plays: the records, the output, capture (the window drives it and shows it).
    Player& player() { return *player_; }
    // Capture runs.
    bool Running() const { return player_->Running(); }
    // The open output, 0 when none (the player keeps the one record of it).
    HMIDIOUT hMidiOut() const { return player_->handle(); }
    bool initDone() const { return initDone_; }
    // The switch is at Start with an output chosen, but no joystick could be captured yet:
    // the window tries again until one is there or the switch goes back to Stop.
    bool waitingForJoystick() const;
    // Values for the labels Test/Test1 that are not on the screen yet (they are shown at screen
    // rate, not per event).
    bool labelsPending() const { return pendingMask_ != 0; }

    // A close that no one can answer (a signal, a session ending): the same steps as closing the
    // window, with every error on standard error instead of a message box.
    void closeUnattended();

    // The controls, named as in the design (objectName is the same name).
    QGroupBox* HControl;
    QCheckBox* xRev;
    QToolButton* xPause;
    QComboBox* XControllers;
    TRadioGroup* xChan;
    QScrollBar* XCenter;
    QScrollBar* XSens;
    QGroupBox* VControl;
    QCheckBox* yRev;
    QToolButton* yPause;
    QComboBox* YControllers;
    TRadioGroup* YChan;
    QScrollBar* YCenter;
    QScrollBar* YSens;
    QGroupBox* Button1;
    QComboBox* b1Controllers;
    TRadioGroup* b1Chan;
    QGroupBox* GroupBox1;
    QComboBox* b2Controllers;
    TRadioGroup* b2Chan;
    QComboBox* OutPuts;
    TSpinEdit* Resolution;
    TSpinEdit* Period;
    QLabel* Label1;
    TBiSwitch* Start;
    QLabel* Label2;
    QPushButton* Help;
    QPushButton* JoySetup;
    QToolButton* OnTop;
    QPushButton* Panic;
    QPushButton* AboutButton;
    QLabel* Test;
    QLabel* Test1;

    TAboutBox* AboutBox = nullptr;

public slots:
    // The small handlers: each acts on the sender's Tag and ignores any other Tag.
    void evScrollBar(QObject* sender, int scrollCode, int position);
    void SetChannel(QObject* sender);
    void setControllers(QObject* sender);
    void evReverse(QObject* sender);

    // The output port.
    void OutPutsChange();
    // Capture control.
    void cmStart();
    void evPause(QObject* sender);
    void SpinChange(QObject* sender);
    void PanicClick();

    // The auxiliary commands.
    void HelpClick();
    void evSetJoy();
    void OnTopClick();
    // The OnTop button's hint: on Wayland it says the button cannot work there.
    static QString onTopHint();
    void AboutButtonClick();

public:
    void Init();
    void initControllers();
    void SetupOutputs();
    void CloseOutput();
    // caption nullptr or empty: "Midi Output Error".
    void ShowMidiError(const char* caption, MMRESULT error, QWidget* owner);

    // The definitions window and the MIDI monitor (workshop.h), and the output they tap.
    Workshop* workshop() const { return workshop_; }
    ShortMessageOutput& deviceOutput() { return player_->deviceOutput(); }
    // The definitions, assignments and settings the window works on.
    KorvaneGlobals& records() { return g_; }

    void MMJoy1Move(JoyMessage& message) override;
    void MMJoy1ButtonDown(JoyMessage& message) override;
    void MMJoy1ButtonUp(JoyMessage& message) override;
    // The further axes (one message for those that moved together), buttons and hat directions.
    void MMJoy1AxesMove(JoyMessage& message) override;
    void MMJoy1Input(JoyMessage& message, bool down) override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // One of the four inputs of the design with its controls; reverse, pause, centre and range
    // are null for the buttons.
    struct DesignRow {
        DesignInput input;
        QComboBox* list;
        TRadioGroup* channels;
        QCheckBox* reverse;
        QToolButton* pause;
        QScrollBar* center;
        QScrollBar* range;
    };
    // The row a control's Tag names, with the role the Tag gives; null for any other Tag.
    const DesignRow* rowOfTag(int tag, int role) const;

    void buildAxisGroup(QGroupBox* box, DesignInput input, QCheckBox*& rev, QToolButton*& pause,
                        QComboBox*& list, TRadioGroup*& chan, QScrollBar*& center,
                        QScrollBar*& sens, const QString& prefix, const QString& listName);
    void buildButtonGroup(QGroupBox* box, DesignInput input, QComboBox*& list, TRadioGroup*& chan,
                          const QString& prefix);
    void buildCommandColumn();
    void setTabOrderAsDesigned();
    void connectHandlers();

    bool establishCapture();
    // Releases joystick capture and drops the joystick messages already queued for the window,
    // so nothing is translated after a stop.
    void releaseCapture();
    // Capture failed with the switch at Start: say so and keep trying; and the way back.
    void stopWaiting();
    void joystickChanged(int kind, MMRESULT reason);
    void showJoystickInUse();
    void outputChanged(int kind, MMRESULT error);
    void showNoJoystick(bool shown);
    void showValue(QLabel* label, const QString& text);
    void flushLabels();
    void showButtonResult(const ButtonResult& result);
    // A modal box with a single OK, owned by `owner` (the window when null), announced first.
    // `more`, when given, goes on below the text, where a text too long for its place ends.
    void showMessage(const QString& caption, const QString& text, int icon,
                     QWidget* owner = nullptr, const QString& more = {});
    void Close();
    void helpForFocus();

    KorvaneGlobals& g_;
    std::string iniOverride_;
    bool initDone_ = false;
    bool unattended_ = false;
    bool noJoystickShown_ = false;
    std::unique_ptr<Player> player_;
    std::array<DesignRow, 4> rows_{}; // in the order of kDesignInputs
    QTimer* labelTimer_ = nullptr;
    QString pendingText_[2];
    unsigned pendingMask_ = 0;
    HelpContextHandler helpContext_;
    Workshop* workshop_ = nullptr; // a child of the window
};
