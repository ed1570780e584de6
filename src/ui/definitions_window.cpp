// SPDX-License-Identifier: GPL-3.0-or-later
#include "definitions_window.h"

#include "assign_definition.h"
#include "joycntrl.h"
#include "mapping_plot.h"
#include "plot_axis_box.h"
#include "settings/profile.h"
#include "settings/profile_check.h"
#include "workshop.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows the profile's [Controllers] keys with their verdicts, and an editor and a plot for one
// definition. Picking a row copies it into the editor, where a change of text runs showVerdict():
// it judges the line, sets the Save button and feeds the plot. save() writes the file first and
// then has the workshop reload, and definitionsReloaded leads back to refresh(), which rebuilds
// the list from the file. The list's signals are blocked during that rebuild, so that restoring
// the selection does not overwrite the line being typed.
QColor verdictColour(Verdict v) {
    switch (v) {
    case Verdict::Ok:
        return QColor(0, 120, 0);
    case Verdict::Warning:
        return QColor(170, 110, 0);
    case Verdict::Error:
        return QColor(190, 0, 0);
    }
    return {};
}

// The view asks a row's height with no width, so a text that wraps would get one line: the column
// of `wrapped` is measured on its width.
class WrappedColumnDelegate final : public QStyledItemDelegate {
public:
    WrappedColumnDelegate(QTreeWidget* view, int wrapped)
        : QStyledItemDelegate(view), view_(view), wrapped_(wrapped) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != wrapped_) return QStyledItemDelegate::sizeHint(option, index);
        // The option is const, so the width goes into a copy: in a column 300 pixels wide the text
        // is measured as wrapped at 300.
        QStyleOptionViewItem o(option);
        // The style wraps only in a valid rectangle: some height, whatever it is.
        o.rect.setSize({view_->columnWidth(wrapped_), 1});
        return QStyledItemDelegate::sizeHint(o, index);
    }

private:
    QTreeWidget* view_;
    int wrapped_;
};

} // namespace

DefinitionsWindow::DefinitionsWindow(Workshop& workshop)
    : QWidget(&workshop.window(), Qt::Window), workshop_(workshop) {
    setObjectName(QStringLiteral("DefinitionsWindow"));
    setWindowTitle(QStringLiteral("Korvane Definitions"));
    resize(720, 560);

    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("definitionList"));
    list->setHeaderLabels({QStringLiteral("Key"), QStringLiteral("Verdict"),
                           QStringLiteral("Definition"), QStringLiteral("What Korvane reads")});
    list->setRootIsDecorated(false);
    // What Korvane reads is a sentence far wider than the window: it wraps in the room the
    // other columns leave, so every column shows its whole text without scrolling sideways.
    list->setWordWrap(true);
    // setItemDelegate() does not take ownership; the delegate is deleted with the list because the
    // list is its parent.
    list->setItemDelegate(new WrappedColumnDelegate(list, MeaningColumn));
    list->setUniformRowHeights(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This must follow the call for the whole header, which would otherwise put this column back
    // to ResizeToContents.
    list->header()->setSectionResizeMode(MeaningColumn, QHeaderView::Stretch);
    // The rows' heights are measured on the column's width: again whenever it changes.
    connect(list->header(), &QHeaderView::sectionResized, list, [this](int section) {
        if (section == MeaningColumn) list->doItemsLayout();
    });

    key = new QSpinBox(this);
    key->setObjectName(QStringLiteral("definitionKey"));
    key->setRange(1, 127);
    key->setToolTip(QStringLiteral("The key in [Controllers]: 1 to 127"));
    line = new QLineEdit(this);
    line->setObjectName(QStringLiteral("definitionLine"));
    line->setPlaceholderText(QStringLiteral("SLIDER Modulation B 0 T 127 176 1 L"));
    line->setMaxLength(255);
    verdict = new QLabel(this);
    verdict->setObjectName(QStringLiteral("definitionVerdict"));
    verdict->setWordWrap(true);
    verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    verdict->setMinimumHeight(48);
    verdict->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveDefinition"));
    newButton = new QPushButton(QStringLiteral("New"), this);
    newButton->setObjectName(QStringLiteral("newDefinition"));
    newButton->setToolTip(QStringLiteral("An empty line under the first free key"));
    deleteAction = new QAction(QStringLiteral("Delete"), list);
    deleteAction->setObjectName(QStringLiteral("deleteDefinition"));
    deleteAction->setShortcut(QKeySequence::Delete);
    renameAction = new QAction(QStringLiteral("Rename…"), list);
    renameAction->setObjectName(QStringLiteral("renameDefinition"));
    renameAction->setShortcut(QKeySequence(Qt::Key_F2));
    for (QAction* a : {renameAction, deleteAction}) {
        a->setShortcutContext(Qt::WidgetShortcut); // not while typing in the editor line
        list->addAction(a);
    }
    // This policy builds the context menu from the list's own actions, so the addAction() calls
    // above serve both the shortcuts and the menu.
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Messages of the assign button share the verdict label; the empty style sheet takes off the
    // colour of the last verdict.
    assignButton = new AssignByTouch(this, workshop, key, [this](const QString& text) {
        verdict->setText(text);
        verdict->setStyleSheet(QString());
    });

    // The concrete type is kept in a local variable for axis() and refill, which the connections
    // below use.
    auto* axes = new PlotAxisBox(workshop.window().records(), this);
    plotAxis = axes;
    plotAxis->setObjectName(QStringLiteral("plotAxis"));
    plot = new MappingPlot(workshop, this);

    auto* editor = new QHBoxLayout;
    editor->addWidget(new QLabel(QStringLiteral("Key"), this));
    editor->addWidget(key);
    editor->addWidget(line, 1);
    editor->addWidget(saveButton);
    editor->addWidget(newButton);
    editor->addWidget(assignButton);

    auto* plotHeader = new QHBoxLayout;
    plotHeader->addWidget(new QLabel(QStringLiteral("Mapping of the"), this));
    plotHeader->addWidget(plotAxis);
    plotSubject = new QLabel(this);
    plotSubject->setObjectName(QStringLiteral("plotSubject"));
    plotHeader->addWidget(plotSubject, 1);

    auto* layout = new QVBoxLayout(this);
    // The list and the plot share the spare height 3 to 2; the rows between them have no stretch.
    layout->addWidget(list, 3);
    layout->addLayout(editor);
    layout->addWidget(verdict);
    layout->addLayout(plotHeader);
    layout->addWidget(plot, 2);

    connect(line, &QLineEdit::textChanged, this, &DefinitionsWindow::showVerdict);
    // Enter reaches save() even while the Save button is disabled. After a failed write of a valid
    // line, tellAtCaret() shows nothing and the verdict label holds the reason.
    connect(line, &QLineEdit::returnPressed, this, [this] {
        if (!save()) tellAtCaret();
    });
    connect(saveButton, &QPushButton::clicked, this, &DefinitionsWindow::save);
    connect(newButton, &QPushButton::clicked, this, &DefinitionsWindow::newDefinition);
    connect(list, &QTreeWidget::currentItemChanged, this, &DefinitionsWindow::takeSelected);
    connect(list, &QTreeWidget::currentItemChanged, this, &DefinitionsWindow::enableEdits);
    connect(deleteAction, &QAction::triggered, this, &DefinitionsWindow::deleteSelected);
    connect(renameAction, &QAction::triggered, this, &DefinitionsWindow::renameSelected);
    connect(plotAxis, &QComboBox::currentIndexChanged, plot, [this, axes] {
        // The axis is set first, because showVerdict() asks the plot whether it now shows a pad's
        // curve.
        plot->setAxis(axes->axis());
        showVerdict(); // the subject: a pad's velocity or a mapping
    });
    connect(&workshop, &Workshop::padsChanged, this, &DefinitionsWindow::showVerdict);
    connect(&workshop, &Workshop::definitionsReloaded, this, &DefinitionsWindow::refresh);
    connect(&workshop, &Workshop::definitionsReloaded, axes, &PlotAxisBox::refill);
    // The verdicts tell a slider's values for the mapping in use.
    connect(&workshop, &Workshop::mappingChanged, this, [this] {
        // refresh() judges the saved lines again but not the one being typed, so showVerdict() is
        // needed as well.
        refresh();
        showVerdict();
        plot->update();
    });
    addAction(workshop.monitorAction); // Ctrl+M from here too

    refresh();
    showVerdict();
    enableEdits();
}

void DefinitionsWindow::refresh() {
    // The selection is remembered by key number and not by row, as the rows may come back in
    // another order; -1 stands for no selection.
    const int keep = list->currentItem() ? list->currentItem()->text(KeyColumn).toInt() : -1;
    // The mapping in use is passed, which may differ from the one in the file's own [Settings].
    ProfileCheck checked = checkProfile(workshop_.window().records().IniFileName,
                                        workshop_.window().records().Mapping);
    // In the order the program reads them; keys it never reads last, in file order.
    std::stable_sort(checked.keys.begin(), checked.keys.end(),
                     [](const KeyCheck& a, const KeyCheck& b) {
                         return a.number.value_or(1000) < b.number.value_or(1000);
                     });
    // clear() and setCurrentItem() would otherwise run takeSelected(), which replaces the text in
    // the editor.
    list->blockSignals(true);
    list->clear();
    for (const KeyCheck& k : checked.keys) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(KeyColumn, QString::fromStdString(k.key));
        item->setText(VerdictColumn, QString::fromLatin1(verdictName(k.check.verdict)));
        item->setForeground(VerdictColumn, verdictColour(k.check.verdict));
        item->setText(LineColumn, QString::fromStdString(k.value));
        item->setText(MeaningColumn, QString::fromStdString(k.check.summary));
        // 0 marks a key the program never reads; takeSelected() relies on it to leave the key box
        // alone.
        item->setData(KeyColumn, Qt::UserRole, k.number ? *k.number : 0);
        const QString problems = QString::fromStdString(problemsText(k.check));
        for (int c = 0; c <= MeaningColumn; ++c)
            item->setToolTip(c, problems.isEmpty() ? QString::fromStdString(k.check.summary)
                                                   : problems);
        if (k.number && *k.number == keep) list->setCurrentItem(item);
    }
    if (!checked.readable)
        verdict->setText(QStringLiteral("The profile %1 cannot be read: %2")
                             .arg(QString::fromStdString(workshop_.window().records().IniFileName),
                                  QString::fromStdString(checked.reason)));
    list->blockSignals(false);
    // Called by hand, since the blocked signals did not report the new selection.
    enableEdits();
}

// Selecting the row emits currentItemChanged, so the key and its line also land in the editor
// through takeSelected(). When no row has the number, the selection stays as it is.
void DefinitionsWindow::showKey(int number) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->data(KeyColumn, Qt::UserRole).toInt() != number) continue;
        list->setCurrentItem(item);
        list->scrollToItem(item);
        return;
    }
}

void DefinitionsWindow::takeSelected() {
    QTreeWidgetItem* item = list->currentItem();
    // There is no current item after newDefinition() clears the selection; the key it has just
    // chosen must then stay.
    if (!item) return;
    const int number = item->data(KeyColumn, Qt::UserRole).toInt();
    // A key that is never read has no number to show, yet its text is still taken, so it can be
    // saved under the key in the box.
    if (number > 0) key->setValue(number);
    line->setText(item->text(LineColumn));
}

// Looks for the first free key in the file as it is now: with 1, 2 and 4 taken it picks 3. With
// all 127 taken the key box keeps its number. No mapping is passed, as the verdicts play no part
// here.
void DefinitionsWindow::newDefinition() {
    const ProfileCheck checked = checkProfile(workshop_.window().records().IniFileName);
    for (int k = 1; k <= 127; ++k) {
        bool used = false;
        for (const KeyCheck& c : checked.keys)
            used = used || (c.number && *c.number == k);
        if (!used) {
            key->setValue(k);
            break;
        }
    }
    list->setCurrentItem(nullptr);
    // Clearing the line brings the help text back through showVerdict(), unless the line was empty
    // already.
    line->clear();
    line->setFocus();
}

// Judges the line afresh and shows a tooltip for errors alone, so a line that failed for another
// reason gets none.
void DefinitionsWindow::tellAtCaret() {
    const DefinitionCheck c =
        checkDefinitionLine(line->text().toStdString(), workshop_.window().records().Mapping);
    if (c.verdict != Verdict::Error) return;
    // The eyes are on the line being typed, not on the verdict below it.
    const QRect caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // showText() expects screen coordinates, hence mapToGlobal(); the caret's bottom edge keeps
    // the tip from covering the text.
    QToolTip::showText(line->mapToGlobal(caret.bottomLeft()),
                       QString::fromStdString(problemsText(c)), line);
}

void DefinitionsWindow::showOnPlot(const DefinitionCheck* c) {
    // Just a slider without errors has a curve of its own. For an empty line (a null pointer), a
    // button or an error, the plot gets nullopt and the caption speaks of the axis's selected
    // definition.
    const bool typed =
        c && c->verdict != Verdict::Error && c->parsed.kind == DefinitionKind::Slider;
    plot->showDefinition(typed ? std::optional(c->parsed.def) : std::nullopt);
    if (plot->padCurve()) {
        // A pad's velocity does not depend on its definition, nor on the line being typed.
        plotSubject->setText(
            QStringLiteral("as a pad (pull time from rest to full against velocity)"));
        return;
    }
    plotSubject->setText(
        typed ? QStringLiteral("for the line in the editor (stick position against the value sent)")
              : QStringLiteral("for its selected definition (stick position "
                               "against the value sent)"));
}

// Runs on each change of the text, and also when the plot's axis, the pads or the mapping change,
// because the caption and the verdict depend on them too. It replaces whatever message the label
// held.
void DefinitionsWindow::showVerdict() {
    const QString text = line->text();
    if (text.trimmed().isEmpty()) {
        // An empty line is not judged: the label gives help in the default colour and saving is
        // off.
        showOnPlot(nullptr);
        verdict->setText(QStringLiteral("Write a definition, e.g. SLIDER Modulation B 0 T 127 "
                                        "176 1 L, and press Enter to save it. A definition of "
                                        "the list is renamed with F2 and deleted with Delete "
                                        "(or from its context menu)."));
        verdict->setStyleSheet(QString());
        saveButton->setEnabled(false);
        return;
    }
    const DefinitionCheck c =
        checkDefinitionLine(text.toStdString(), workshop_.window().records().Mapping);
    // Both texts go into one arg() call, so a "%1" inside the summary is not taken for a
    // placeholder.
    QString shown = QStringLiteral("%1: %2").arg(QString::fromLatin1(verdictName(c.verdict)),
                                                 QString::fromStdString(c.summary));
    const QString problems = QString::fromStdString(problemsText(c));
    if (!problems.isEmpty()) shown += QLatin1Char('\n') + problems;
    verdict->setText(shown);
    verdict->setStyleSheet(QStringLiteral("color: %1").arg(verdictColour(c.verdict).name()));
    // A warning does not prevent saving; an error does.
    saveButton->setEnabled(c.verdict != Verdict::Error);
    showOnPlot(&c);
}

// Reads the file at each call, not the list, so it gives what is stored now. A missing key gives
// an empty string.
QString DefinitionsWindow::valueOfKey(int number) const {
    char buffer[4096];
    Profile(workshop_.window().records().IniFileName)
        .ReadIniString("Controllers", std::to_string(number), "", buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// The message stays until something else writes to the label, such as showVerdict() at the next
// change of the text.
void DefinitionsWindow::showError(const QString& text) {
    verdict->setText(text);
    verdict->setStyleSheet(QStringLiteral("color: %1").arg(verdictColour(Verdict::Error).name()));
}

// Returns true once the line is in the file, and false for an empty line, a line with an error or
// a failed write. The file is written before the reload, because refresh() reads it back.
bool DefinitionsWindow::save() {
    // Starts from a fresh verdict, so the note added at the end does not pile up on that of an
    // earlier save.
    showVerdict();
    const std::string text = line->text().trimmed().toStdString();
    const DefinitionCheck c = checkDefinitionLine(text, workshop_.window().records().Mapping);
    // Tested here as well as through the button's state, because Enter in the line calls save()
    // directly.
    if (text.empty() || c.verdict == Verdict::Error) return false; // the verdict says why

    const int number = key->value();
    // The old definition must be read before writeValues() replaces it; its name and kind are
    // needed for the rename below.
    const DefinitionCheck before =
        checkDefinitionLine(valueOfKey(number).toStdString(), workshop_.window().records().Mapping);
    Profile profile(workshop_.window().records().IniFileName);
    const SaveResult saved = profile.writeValues({{"Controllers", std::to_string(number), text}});
    // Nothing is reloaded after a failed write, so the list and the definitions in use stay as
    // they were.
    if (!saved.ok) {
        showError(
            QStringLiteral("Not saved to %1: %2")
                .arg(QString::fromStdString(saved.path), QString::fromStdString(saved.reason)));
        return false;
    }
    DefinitionRename rename;
    // Saving over a definition of the same kind counts as a rename: if key 7 held slider Volume
    // and now holds slider Loudness, the reload gets from Volume to Loudness. When a slider
    // replaces a button, the rename is passed on with its default values.
    if (before.parsed.kind == c.parsed.kind) {
        rename.kind = c.parsed.kind;
        rename.from = before.parsed.name;
        rename.to = c.parsed.name;
    }
    workshop_.reloadDefinitions(rename); // refills this list too
    // refresh() has put back the selection from before, which may be another key, so the saved one
    // is picked here. The blocked signals keep takeSelected() from setting the editor again.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(KeyColumn, Qt::UserRole).toInt() == number) {
            list->blockSignals(true);
            list->setCurrentItem(list->topLevelItem(i));
            list->blockSignals(false);
        }
    // The note is appended, so the verdict, with any warnings, stays readable above it.
    verdict->setText(verdict->text() + QStringLiteral("\nSaved as key %1.").arg(number));
    return true;
}
