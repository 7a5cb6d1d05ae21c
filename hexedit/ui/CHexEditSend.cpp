/*
 * Holds the send-data editor: the hex editor plus a file name and its own marker set, reading a
 * binary file into the model and writing the model back to that file. Each change of file name
 * emits titleChanged with the new title. runCommand checks commandEnabled first, handles clearing,
 * reading and saving here, and hands every other command to CHexEdit.
 */
#include "hexedit/ui/CHexEditSend.h"

#include "commset/MessageIds.h"
#include "ui/MessageBox.h"
#include "platform/FileIo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QProgressDialog>

namespace wirelisk::hexedit {

namespace msg = commset::msg;

namespace {

const char kBinaryFilter[] = "Wirelisk Binary Document(*.bin);;All Files(*.*)";
// Files above this size are read in pieces behind a progress dialog.
constexpr qint64 kProgressThreshold = 8 * 1024 * 1024;
constexpr qint64 kReadPiece = 4 * 1024 * 1024;

} // namespace

CHexEditSend::CHexEditSend(QWidget* parent) : CHexEdit(parent)
{
    model().setMarkers(&markers_);
}

QString CHexEditSend::titleText() const
{
    const QString title = QCoreApplication::translate("CHexEditSend", "送信ﾃﾞｰﾀｴﾃﾞｨﾀ");
    // With no file name the title stands alone; with "a.bin" it becomes the title, " - " and
    // "a.bin".
    return fileName_.isEmpty() ? title : title + QStringLiteral(" - ") + fileName_;
}

void CHexEditSend::setFileName(const QString& name)
{
    fileName_ = name;
    emit titleChanged(titleText());
}

bool CHexEditSend::loadFile(const QString& path)
{
    // The title follows the path before the read, even if the read then fails or is cancelled.
    setFileName(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::showMessage(this, ui::catalogText(msg::box::FileReadFailed), ui::MessageKind::Error);
        return false;
    }
    const qint64 size = file.size();
    Bytes contents;
    bool ok = true;
    // A file too large to allocate is reported with the same read-failed message.
    try {
        contents.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Files over 8 MiB are read in 4 MiB pieces; a 20 MiB file takes five pieces, moving the bar
    // to 20, 40, 60, 80 and 100.
    if (ok && size > kProgressThreshold) {
        QProgressDialog progress(
            QStringLiteral("%1").arg(path), QCoreApplication::translate("CHexEditSend", "ｷｬﾝｾﾙ"), 0, 100, this);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        qint64 done = 0;
        while (ok && done < size) {
            const qint64 n = file.read(reinterpret_cast<char*>(contents.data()) + done, std::min(kReadPiece, size - done));
            // A read of zero or fewer bytes ends the loop as a failure.
            if (n <= 0)
                ok = false;
            else
                done += n;
            progress.setValue(static_cast<int>(done * 100 / size));
            // Lets the dialog repaint and notice its cancel button between pieces.
            QApplication::processEvents();
            if (progress.wasCanceled())
                return false; // the user gave up: nothing changes
        }
    } else if (ok) {
        // Smaller files are read in one call; fewer bytes than the file size counts as failure.
        ok = file.read(reinterpret_cast<char*>(contents.data()), size) == size;
    }
    if (!ok) {
        ui::showMessage(this, ui::catalogText(msg::box::FileReadFailed), ui::MessageKind::Error);
        return false;
    }
    // The model is replaced only after a complete read, so any failure keeps the current data.
    model().replaceData(contents);
    return true;
}

bool CHexEditSend::saveFile()
{
    // Without a name there is nowhere to save; Save As supplies one first.
    if (fileName_.isEmpty())
        return false;
    // Written beside the old file and renamed over it, so a failed save keeps the old file.
    if (!platform::writeFileAtomically(fileName_.toStdString(), model().data())) {
        ui::showMessage(this, ui::catalogText(msg::box::FileSaveFailed), ui::MessageKind::Error);
        return false;
    }
    return true;
}

bool CHexEditSend::saveFileAs(const QString& path)
{
    setFileName(path);
    return saveFile();
}

void CHexEditSend::clearDataAsked()
{
    if (!ui::showMessage(this, ui::catalogText(msg::box::ClearEditorQuestion), ui::MessageKind::Question))
        return;
    model().clearData();
    setFileName({});
}

bool CHexEditSend::commandEnabled(EditorCommand command) const
{
    switch (command) {
    case EditorCommand::SaveFile:
        return !fileName_.isEmpty();
    case EditorCommand::SaveDump:
    case EditorCommand::SendToEditor:
        // This editor turns these two off whatever the base class allows.
        return false;
    default:
        return CHexEdit::commandEnabled(command);
    }
}

void CHexEditSend::runCommand(EditorCommand command)
{
    // Checked first so a disabled command does nothing, whichever menu or key sent it.
    if (!commandEnabled(command))
        return;
    switch (command) {
    case EditorCommand::DataClear:
        clearDataAsked();
        break;
    case EditorCommand::ReadFile: {
        const QString path = QFileDialog::getOpenFileName(this, {}, fileName_, QString::fromLatin1(kBinaryFilter));
        if (!path.isEmpty())
            loadFile(path);
        break;
    }
    case EditorCommand::SaveFile:
        saveFile();
        break;
    case EditorCommand::SaveAs: {
        QFileDialog dialog(this, {}, fileName_, QString::fromLatin1(kBinaryFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A chosen name with no extension gets ".bin" appended.
        dialog.setDefaultSuffix(QStringLiteral("bin"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            saveFileAs(dialog.selectedFiles().first());
        break;
    }
    default:
        CHexEdit::runCommand(command);
        break;
    }
}

} // namespace wirelisk::hexedit
