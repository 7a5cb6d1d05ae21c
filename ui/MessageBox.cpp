#include "ui/MessageBox.h"


namespace wirelisk::ui {
namespace {

MessageHook& hook()
{
    static MessageHook installed;
    return installed;
}

} // namespace

void setMessageHook(MessageHook h)
{
    hook() = std::move(h);
}

bool showMessage(QWidget* parent, const QString& text, MessageKind kind)
{
    if (hook())
        return hook()(text, kind);
    const QString caption = QStringLiteral("Wirelisk");
    switch (kind) {
    case MessageKind::Error:
        QMessageBox::critical(parent, caption, text);
        return true;
    case MessageKind::Warning:
        QMessageBox::warning(parent, caption, text);
        return true;
    case MessageKind::Information:
        QMessageBox::information(parent, caption, text);
        return true;
    case MessageKind::Question:
        return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok;
    }
    return false;
}

} // namespace wirelisk::ui
