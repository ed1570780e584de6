// The program's own help viewer for the help file (HTML with one anchor per context number).
#pragma once

#include <QString>

class QWidget;

namespace help {

// The help file's bare name, set once at start ("korvane.hlp").
void setHelpFile(const QString& bareName);

// The help file beside the executable, else in the installed data directory, else in the
// current directory; empty when there is none.
QString findHelpFile();

// Shows the contents page / the topic of a help context number (1..11), in one non-modal
// viewer window that is reused. A missing file gives a clear message instead.
void showIndex(QWidget* parent);
void showContext(QWidget* parent, int context);

} // namespace help
