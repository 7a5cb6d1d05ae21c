#pragma once
// The capture windows' message boxes: a text under the caption of the catalog's message caption
// ("Wirelisk Mesasge") with the icon of its kind. Tests install a hook that answers instead of a
// person. User-interface thread only.
#include "ui/MessageBox.h"

namespace wirelisk::capture {

// Returns true for OK (always true for the kinds without a Cancel button).
bool showCaptureMessage(QWidget* parent, const QString& text, ui::MessageKind kind);

// Tests: every capture message box goes to the hook instead.
void setCaptureMessageHook(ui::MessageHook hook);

} // namespace wirelisk::capture
