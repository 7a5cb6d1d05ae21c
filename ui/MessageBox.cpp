/*
 * Every dialog goes first to an optional test hook, held in function-local statics. Without a
 * hook, a QMessageBox with the caption "Wirelisk" is shown. askToSave checks its own save hook
 * before the message hook.
 */
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QPushButton>

namespace wirelisk::ui {
namespace {

// As a function-local static, the hook is constructed on first use, whatever the order of static
// initialisation.
MessageHook& hook()
{
    static MessageHook installed;
    return installed;
}

SaveHook& saveHook()
{
    static SaveHook installed;
    return installed;
}

} // namespace

void setSaveHook(SaveHook h)
{
    saveHook() = std::move(h);
}

SaveChoice askToSave(QWidget* parent, const QString& text)
{
    // The save hook takes precedence. Under the message hook alone, Save is never returned: true
    // maps to Discard and false to Cancel.
    if (saveHook())
        return saveHook()(text);
    if (hook())
        return hook()(text, MessageKind::Question) ? SaveChoice::Discard : SaveChoice::Cancel;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Wirelisk"), text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    // Enter saves. Escape or closing the window maps to Cancel, and any result other than Yes or
    // No also cancels.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return SaveChoice::Save;
    case QMessageBox::No:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

bool askToTrust(QWidget* parent, const QString& text)
{
    if (hook())
        return hook()(text, MessageKind::Question);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Wirelisk"), text, QMessageBox::NoButton, parent);
    QPushButton* trust = box.addButton(QCoreApplication::translate("MessageBox", "信頼する"), QMessageBox::AcceptRole);
    QPushButton* refuse = box.addButton(QCoreApplication::translate("MessageBox", "実行しない"), QMessageBox::RejectRole);
    // Refuse is both the default and the Escape button, so only a click on the trust button
    // returns true.
    box.setDefaultButton(refuse);
    box.setEscapeButton(refuse);
    box.exec();
    return box.clickedButton() == trust;
}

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
        // Cancel is the default button, so pressing Enter without choosing answers false.
        return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok;
    }
    // Reached only for a kind value outside the four enumerators.
    return false;
}

} // namespace wirelisk::ui
