/*
 * Shows the capture windows' message boxes, unless a hook set through `setCaptureMessageHook`
 * answers in place of the dialog.
 */
#include "capture/ui/CaptureMessageBox.h"

namespace wirelisk::capture {
namespace {

ui::MessageHook& hook()
{
    // A function-local static is built on first use. A test may therefore set the hook before any
    // box is shown.
    static ui::MessageHook installed;
    return installed;
}

} // namespace

void setCaptureMessageHook(ui::MessageHook h)
{
    hook() = std::move(h);
}

bool showCaptureMessage(QWidget* parent, const QString& text, ui::MessageKind kind)
{
    if (hook())
        return hook()(text, kind);
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case ui::MessageKind::Error:
        break;
    case ui::MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case ui::MessageKind::Information:
        icon = QMessageBox::Information;
        break;
    case ui::MessageKind::Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    }
    QMessageBox box(icon, ui::catalogText(commset::msg::box::MessageCaption), text, buttons, parent);
    // Cancel is the default button for questions, so Enter alone does not confirm one.
    if (kind == ui::MessageKind::Question)
        box.setDefaultButton(QMessageBox::Cancel);
    // Only OK gives true.
    return box.exec() == QMessageBox::Ok;
}

} // namespace wirelisk::capture
