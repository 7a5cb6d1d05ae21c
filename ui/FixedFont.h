#pragma once
// FixedFont: the one fixed-pitch font of the program's text panes (the log, the hex views, command
// and COM tool output, data analysis, the capture window's panes, script text). Call on the
// user-interface thread.
#include <QFont>

namespace wirelisk::ui {

// The installed Japanese gothic face, whose half-width characters share one width so that columns
// line up and which carries the program's Japanese texts. The desktop's "fixed" font is only the
// fallback when that face is missing: desktops often map it to a family whose widths differ or
// that Qt does not report as fixed-pitch, which would make the panes depend on the machine.
QFont fixedPitchFont(int pixelSize);

} // namespace wirelisk::ui
