// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own help viewer for the help file (HTML with one anchor per context number).
#pragma once

#include <QString>

class QTextBrowser;
class QWidget;

namespace help {

// The help file's bare name, set once at start ("korvane.hlp"). An absolute path is used as
// it stands.
void setHelpFile(const QString& bareName);

// The help file beside the executable, else in the installed data directory, else in the
// current directory; empty when there is none.
QString findHelpFile();

// Shows the contents page / the topic of a help context number (1..11), in one non-modal
// viewer window that is reused. A missing file gives a clear message instead.
void showIndex(QWidget* parent);
void showContext(QWidget* parent, int context);

// The file's anchor names: "index" for the contents, "context-N" for context number N.
QString indexAnchor();
QString contextAnchor(int context);

// The viewer window, while there is one (nullptr before the first showing).
QTextBrowser* viewer();
// The anchor the viewer was last asked to show (by a call or by a link in the file); empty
// when the help file could not be shown.
QString currentAnchor();

} // namespace help
