/*
 * Carries out the set's file commands on the frame state reached through the context: the current
 * set, the two hex views, the script windows, the document-known flag and the settings page.
 * Loading and adopting push the set's send data, markers and script texts into the views, and
 * saving pulls them back first. Whether the set is modified is judged by comparing the file image
 * of the set plus the views' parts with the image taken at the last load, save or reset, so
 * markUnmodified must follow each of those. A set carrying code from a folder not yet trusted sets
 * codeBlocked_, which holds back the ports with code until the user trusts the folder.
 */
#include "app/SetDocument.h"

#include "commset/CommSetFile.h"
#include "commset/TextSetFile.h"
#include "commset/MessageIds.h"
#include "ui/MessageBox.h"
#include "hexedit/ui/CHexEditSend.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "script/ui/ScriptWindow.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace wirelisk::app {

namespace msg = commset::msg;

using ui::catalogText;
using ui::MessageKind;
using ui::showMessage;

namespace {

// These strings are compared with what the dialog reports on filterSelected, so they must match
// the entries of fileFilter exactly.
const QString kBinaryFilter = QStringLiteral("Wirelisk Document(*.wkx)");
const QString kTextFilter = QStringLiteral("Wirelisk Text Set(*.wkt)");

// The dialog starts on the current set's form, and a name typed without an extension takes the
// one of the filter chosen; the form written follows the name.
void offerBothForms(QFileDialog& dialog, const std::string& current)
{
    dialog.setNameFilter(SetDocument::fileFilter());
    const bool text = commset::isTextSetPath(current);
    dialog.selectNameFilter(text ? kTextFilter : kBinaryFilter);
    dialog.setDefaultSuffix(text ? QStringLiteral("wkt") : QStringLiteral("wkx"));
    // Choosing another filter switches the suffix added to a bare name; capturing the dialog by
    // reference holds because the dialog is also the connection's context and ends it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter == kTextFilter ? QStringLiteral("wkt") : QStringLiteral("wkx"));
    });
}

// The catalog's message, and for a text set the reader's line naming the place and the key.
QString fileMessage(int id, const std::string& path, const std::string& error)
{
    QString text = catalogText(id);
    // Binary-form errors get only the catalog message; the reader's detail is added, after a blank
    // line, for text sets only.
    if (commset::isTextSetPath(path) && !error.empty())
        text += QStringLiteral("\n\n") + QString::fromStdString(error);
    return text;
}

} // namespace

QString SetDocument::fileFilter()
{
    return kBinaryFilter + QStringLiteral(";;") + kTextFilter + QStringLiteral(";;All Files(*)");
}

QString SetDocument::saveQuestion()
{
    // Not in the numbered catalog, which has no question of this kind; worded as its questions are.
    return QCoreApplication::translate("SetDocument", "現在の設定は変更されています。\n変更を保存しますか？");
}

QString SetDocument::trustQuestion(const std::vector<std::string>& code, const std::string& folder)
{
    QString text = QCoreApplication::translate("SetDocument", "この通信セットは、ポートの開始時に次のコードを実行します。\n\n");
    for (const std::string& line : code)
        text += QStringLiteral("    ") + QString::fromStdString(line) + QLatin1Char('\n');
    text += QCoreApplication::translate("SetDocument", "\nフォルダー: ") + QString::fromStdString(folder)
        + QCoreApplication::translate("SetDocument",
            "\n\nこのフォルダーの通信セットを信頼して、コードの実行を許可しますか？\n"
            "許可しない場合、コードを持つポートは開始しません。");
    return text;
}

bool SetDocument::askToTrust(const std::vector<std::string>& code)
{
    // The folder asked about, and trusted on yes, is the one holding the current document path.
    const std::string folder = commset::setFolderOf(c_.set->documentPath);
    if (!ui::askToTrust(c_.window, trustQuestion(code, folder)))
        return false;
    // Without a trust store the answer is not remembered, but a yes still unblocks the code of
    // this set.
    if (c_.trust)
        c_.trust->trustFolder(folder);
    if (c_.saveTrust)
        c_.saveTrust();
    // A yes unblocks every port of the set at once, not only the port that asked.
    codeBlocked_ = false;
    return true;
}

bool SetDocument::mayStart(int port)
{
    // A port starts without a question when nothing is blocked or it carries no code; otherwise
    // the question lists the code of the whole set.
    if (!codeBlocked_ || commset::carriedCode(*c_.set, port).empty())
        return true;
    return askToTrust(commset::carriedCode(*c_.set));
}

bool SetDocument::modified() const
{
    // Whole file images are compared, not fields, so a change that is undone counts as none:
    // typing a byte in the send editor and deleting it again leaves modified() false.
    return currentImage() != savedImage_;
}

bool SetDocument::offerToSave()
{
    if (!modified())
        return true;
    // Save writes to the known path, or goes through the save-as dialog for a set never given a
    // file; a cancelled dialog or a failed write returns false, so the caller stops.
    switch (ui::askToSave(c_.window, saveQuestion())) {
    case ui::SaveChoice::Save:
        return *c_.documentKnown ? save() : saveAs();
    case ui::SaveChoice::Discard:
        return true;
    case ui::SaveChoice::Cancel:
        break;
    }
    return false;
}

Bytes SetDocument::currentImage() const
{
    // Works on a copy, so the views' parts are merged without touching the current set.
    commset::CommSet set = *c_.set;
    copyViewsInto(set);
    return commset::buildCommSetImage(set);
}

void SetDocument::markUnmodified()
{
    savedImage_ = currentImage();
}

void SetDocument::newSet()
{
    if (!offerToSave())
        return;
    *c_.settingsPage = 0;
    c_.set->resetDefaults(true);
    c_.sendEditor->model().clearData();
    c_.sendEditor->markers().clear();
    c_.logDump->markers().clear();
    for (script::ScriptWindow* window : scripts_)
        if (window)
            window->resetScript();
    c_.sendEditor->viewport()->update();
    c_.logDump->viewport()->update();
    c_.store->clear();
    *c_.documentKnown = false;
    // A new set carries no code, so nothing is blocked.
    codeBlocked_ = false;
    // The baseline is taken after the views are cleared, so the fresh set reads as unmodified.
    markUnmodified();
    c_.refreshTitleAndFlags();
}

void SetDocument::open()
{
    if (!offerToSave())
        return;
    QFileDialog dialog(c_.window);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    offerBothForms(dialog, c_.set->documentPath);
    dialog.selectFile(QString::fromStdString(c_.set->documentPath));
    // A cancelled dialog keeps the current set, even though its changes were already saved or
    // discarded above.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Opening from the dialog never starts ports by itself; the set's own auto-start flag still
    // can.
    loadSet(dialog.selectedFiles().front().toStdString(), false);
}

bool SetDocument::loadSet(const std::string& path, bool startAll)
{
    *c_.documentKnown = true;
    // The path is kept even when the read fails; documentKnown is then cleared again, so a later
    // save asks for a name.
    c_.set->documentPath = path;
    codeBlocked_ = false;
    if (const std::string error = commset::loadAnySet(*c_.set, path); !error.empty()) {
        showMessage(c_.window, fileMessage(msg::box::FileReadFailed, path, error), MessageKind::Error);
        // On failure the set falls back to defaults and becomes the new baseline, so it reads as
        // an unmodified new set.
        c_.set->resetDefaults(true);
        *c_.documentKnown = false;
        markUnmodified();
        c_.refreshTitleAndFlags();
        return false;
    }
    *c_.settingsPage = 0;
    giveToViews();
    markUnmodified();
    c_.requestLogRebuild();
    c_.refreshTitleAndFlags();
    c_.sendEditor->viewport()->update();
    c_.logDump->viewport()->update();
    const std::vector<std::string> code = commset::carriedCode(*c_.set);
    // Blocked only when the set carries code and no trust store vouches for its folder; with no
    // trust store at all, any set with code is blocked.
    codeBlocked_ = !code.empty() && !(c_.trust && c_.trust->folderTrusted(commset::setFolderOf(path)));
    // Ports start when the caller asks or the set's flag says so, and only then is the trust
    // question asked, once, before any port starts.
    if (startAll || c_.set->autoStartOnLoad) {
        if (codeBlocked_)
            askToTrust(code);
        // Declined: the ports without code start all the same.
        for (int port = 0; port < 2; ++port)
            if (c_.set->ports[static_cast<std::size_t>(port)].usePort && (!codeBlocked_ || commset::carriedCode(*c_.set, port).empty()))
                c_.startPort(port);
    }
    return true;
}

void SetDocument::adoptSet(const commset::CommSet& set, const std::string& path)
{
    *c_.set = set;
    // The given path replaces whatever path the copied set held; an empty path leaves the document
    // unknown, so a save goes through save-as.
    c_.set->documentPath = path;
    *c_.documentKnown = !path.empty();
    *c_.settingsPage = 0;
    // Trust for the adopted set's code is settled by the caller, so nothing is blocked here.
    codeBlocked_ = false;
    giveToViews();
    markUnmodified();
    c_.requestLogRebuild();
    c_.refreshTitleAndFlags();
    c_.sendEditor->viewport()->update();
    c_.logDump->viewport()->update();
}

bool SetDocument::save()
{
    // The views hold the live send data, markers and scripts, so they are copied into the set
    // before it is written.
    takeFromViews();
    // The framing settings have no place in a .wkx: say which are lost before they are.
    if (const std::string losses = commset::binaryFormLosses(*c_.set, c_.set->documentPath); !losses.empty())
        showMessage(c_.window, QString::fromStdString(losses), MessageKind::Warning);
    if (const std::string error = commset::saveAnySet(*c_.set, c_.set->documentPath); !error.empty()) {
        // On failure the document is marked unknown, so the next Save goes through the dialog; the
        // baseline stays as it was, so the set still reads as modified.
        showMessage(c_.window, fileMessage(msg::box::FileSaveFailed, c_.set->documentPath, error), MessageKind::Error);
        *c_.documentKnown = false;
        c_.refreshTitleAndFlags();
        return false;
    }
    // Only a successful write moves the baseline.
    markUnmodified();
    c_.refreshTitleAndFlags();
    return true;
}

bool SetDocument::saveAs()
{
    QFileDialog dialog(c_.window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    offerBothForms(dialog, c_.set->documentPath);
    dialog.selectFile(QString::fromStdString(c_.set->documentPath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *c_.documentKnown = true;
    // The new path is set before saving; if the write then fails, save clears documentKnown again.
    c_.set->documentPath = dialog.selectedFiles().front().toStdString();
    return save();
}

void SetDocument::takeFromViews()
{
    copyViewsInto(*c_.set);
}

void SetDocument::copyViewsInto(commset::CommSet& set) const
{
    // The set's own copies of these parts are refreshed only here, from the views.
    set.sendData = c_.sendEditor->model().data();
    set.sendDataMarkers = c_.sendEditor->markers().serialize();
    set.logDataMarkers = c_.logDump->markers().serialize();
    // A port without a script window keeps the script text the set already holds.
    for (std::size_t port = 0; port < scripts_.size(); ++port)
        if (scripts_[port])
            set.ports[port].scriptText = toBytes(scripts_[port]->scriptBytes());
}

void SetDocument::giveToViews()
{
    // The reverse of copyViewsInto; a port without a script window keeps its text only in the set.
    c_.sendEditor->model().loadData(c_.set->sendData);
    c_.sendEditor->markers().load(c_.set->sendDataMarkers);
    c_.logDump->markers().load(c_.set->logDataMarkers);
    for (std::size_t port = 0; port < scripts_.size(); ++port)
        if (scripts_[port])
            scripts_[port]->loadScriptBytes(toText(c_.set->ports[port].scriptText));
}

} // namespace wirelisk::app
