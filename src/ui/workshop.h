// SPDX-License-Identifier: GPL-3.0-or-later
// The definition workshop beside the main window: the definitions window (with the mapping
// plot) and the MIDI monitor, reached from the definition lists' context menu and by shortcuts.
#pragma once

#include "core/midi_output.h"
#include "player/player.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

class QAction;
class QComboBox;
class TJoyCntrl;
class DefinitionsWindow;
class MidiMonitorWindow;
class MoreInputsWindow;

class Workshop : public QObject {
    Q_OBJECT
public:
    explicit Workshop(TJoyCntrl& window);
    ~Workshop() override;

    // "Definitions…" (Ctrl+D) and "MIDI Monitor…" (Ctrl+M), in each definition list's
    // context menu and on the main window.
    QAction* definitionsAction = nullptr;
    QAction* monitorAction = nullptr;
    // "More inputs…" (Ctrl+G): the joystick's further axes, buttons and hat directions.
    QAction* moreInputsAction = nullptr;

    // Opens the definitions window; from a definition list's context menu, at the line of the
    // definition that list has picked.
    void showDefinitions();
    void showMonitor();
    void showMoreInputs();
    DefinitionsWindow* definitionsWindow() const;
    MidiMonitorWindow* monitorWindow() const;
    // Null while that window is not open (a test on each joystick message).
    MoreInputsWindow* moreInputsWindow() const;

    // Reads [Controllers] again into the tables and fills the four lists, each keeping its
    // selection by name, and so do the further inputs. While running, they all take their
    // definitions at once, as a pick does. Whatever showed a removed definition is left without
    // one.
    void reloadDefinitions(const DefinitionRename& rename = {},
                           const DefinitionRemoval& removal = {});

    // The monitor's tap in front of the output while the monitor is open; nullptr otherwise.
    MonitorTap* tap() const;
    void setTap(MonitorTap* tap);

    // The last movement message while capture runs, for the plot's live mark.
    std::optional<uint32_t> lastMove() const;

    TJoyCntrl& window() const { return window_; }
    // The slider list of an axis (0 horizontal, 1 vertical).
    QComboBox* sliderList(int axis) const;

signals:
    // The tables and lists were filled again.
    void definitionsReloaded();
    // The axes' mapping (records().Mapping) was switched.
    void mappingChanged();
    // A further axis became a velocity pad or stopped being one.
    void padsChanged();
    // The transposition of buttons' and pads' notes moved (a transposing input, Stop, panic).
    void transpositionChanged(int semitones);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The [Controllers] key of the definition `list` has picked; 0 for none.
    int pickedKey(const QComboBox* list) const;

    TJoyCntrl& window_;
    QComboBox* menuList_ = nullptr; // the list whose context menu is open
    QPointer<DefinitionsWindow> definitions_;
    QPointer<MidiMonitorWindow> monitor_;
    QPointer<MoreInputsWindow> moreInputs_;
};
