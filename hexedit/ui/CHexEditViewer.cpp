/*
 * Implements the read-only viewers. The constructor turns editing off in the shared model, and
 * showBytes loads bytes into that model. runCommand handles the two viewer-only commands itself:
 * saving the whole buffer through a save dialog, and emitting the buffer to the send data editor.
 * Every other command goes on to CHexEdit. CHexEditDump attaches its own marker list to the model,
 * while CHexEditCom reports the two marker commands as disabled.
 */
#include "hexedit/ui/CHexEditViewer.h"

#include "commset/MessageIds.h"
#include "ui/MessageBox.h"
#include "platform/FileIo.h"

#include <QFileDialog>

namespace wirelisk::hexedit {

namespace msg = commset::msg;

CHexEditViewer::CHexEditViewer(QWidget* parent) : CHexEdit(parent)
{
    model().setEditable(false);
    // Proposed name for the first save dialog; after an accepted dialog it holds the full chosen
    // path, so the next dialog starts from it.
    lastSaveName_ = QStringLiteral("default.bin");
}

void CHexEditViewer::showBytes(ByteSpan bytes)
{
    model().loadData(bytes);
}

bool CHexEditViewer::saveWholeBuffer(const QString& path)
{
    // The whole of model().data() is written, not the selection; on failure the user sees
    // FileSaveFailed and the caller gets false.
    if (!platform::writeFileAtomically(path.toStdString(), model().data())) {
        ui::showMessage(this, ui::catalogText(msg::box::FileSaveFailed), ui::MessageKind::Error);
        return false;
    }
    return true;
}

void CHexEditViewer::runCommand(EditorCommand command)
{
    // Checked again here so a disabled command does nothing from any trigger; the virtual call
    // lets CHexEditCom's override take part.
    if (!commandEnabled(command))
        return;
    switch (command) {
    case EditorCommand::SaveDump: {
        QFileDialog dialog(this, {}, lastSaveName_, QStringLiteral("Wirelisk Binary Document(*.bin);;All Files(*.*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("bin"));
        // Cancel or an empty selection leaves lastSaveName_ as it was; the name is stored before
        // the write, so it is kept even if saving fails.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            lastSaveName_ = dialog.selectedFiles().first();
            saveWholeBuffer(lastSaveName_);
        }
        break;
    }
    case EditorCommand::SendToEditor:
        emit sendToSendEditor(model().data());
        break;
    default:
        CHexEdit::runCommand(command);
        break;
    }
}

CHexEditDump::CHexEditDump(QWidget* parent) : CHexEditViewer(parent)
{
    // The model is given the address of this member, so marker work in the dump view acts on
    // markers_.
    model().setMarkers(&markers_);
}

CHexEditCom::CHexEditCom(QWidget* parent) : CHexEditViewer(parent) {}

bool CHexEditCom::commandEnabled(EditorCommand command) const
{
    // The COM view offers the marker items but they do nothing there.
    if (command == EditorCommand::Marker || command == EditorCommand::MarkerInfo)
        return false;
    return CHexEditViewer::commandEnabled(command);
}

} // namespace wirelisk::hexedit
