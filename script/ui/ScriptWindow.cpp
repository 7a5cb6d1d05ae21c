/*
 * Builds a script pane as a tool bar over a colouring text editor and runs the tool bar's four
 * commands against it. Every button goes through runCommand, which asks the user first where
 * needed and then calls readFile, save or saveAs. These share scriptPath_, the bound file; its
 * changes go through setScriptPath so the Save action and the caption follow it. Each time text is
 * put into the editor, clearUndo follows, so the history cannot step back to the earlier text.
 */
#include "script/ui/ScriptWindow.h"

#include "commset/MessageIds.h"
#include "platform/FileIo.h"
#include "script/DefaultScript.h"
#include "script/ui/ColorTextEdit.h"
#include "script/ui/LuaHighlighter.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace wirelisk::script {
namespace {

namespace msg = commset::msg;

// One tool bar button: the command it runs, a theme icon name with a style icon to fall back on,
// and tip texts not yet translated.
struct ButtonInfo {
    ScriptWindow::Command command;
    const char* themeIcon;
    QStyle::StandardPixmap fallback;
    const char* toolTip;
    const char* statusTip;
};

// The order here is the order of the buttons. QT_TRANSLATE_NOOP only marks the tips; the
// constructor translates them under the same "ScriptWindow" context.
const ButtonInfo kButtons[] = {
    {ScriptWindow::Command::DataClear, "edit-clear", QStyle::SP_TrashIcon, QT_TRANSLATE_NOOP("ScriptWindow", "ﾃﾞｰﾀｸﾘｱ"),
        QT_TRANSLATE_NOOP("ScriptWindow", "ﾃﾞｰﾀをｸﾘｱします。")},
    {ScriptWindow::Command::ReadFile, "document-open", QStyle::SP_DialogOpenButton,
        QT_TRANSLATE_NOOP("ScriptWindow", "ﾌｧｲﾙを選択して開く"),
        QT_TRANSLATE_NOOP("ScriptWindow", "ﾌｧｲﾙを選択して読み込みます。")},
    {ScriptWindow::Command::Save, "document-save", QStyle::SP_DialogSaveButton, QT_TRANSLATE_NOOP("ScriptWindow", "上書き保存"),
        QT_TRANSLATE_NOOP("ScriptWindow", "現在のﾃﾞｰﾀをﾌｧｲﾙに保存します。")},
    {ScriptWindow::Command::SaveAs, "document-save-as", QStyle::SP_DriveFDIcon,
        QT_TRANSLATE_NOOP("ScriptWindow", "名前を付けて保存"),
        QT_TRANSLATE_NOOP("ScriptWindow", "現在のﾃﾞｰﾀをﾌｧｲﾙ名を選択して保存します。")},
};

} // namespace

ScriptWindow::ScriptWindow(const QString& baseCaption, QWidget* parent)
    : QWidget(parent), baseCaption_(baseCaption), toolBar_(new QToolBar(this)), editor_(new ColorTextEdit(4, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(editor_, 1);
    toolBar_->setIconSize(QSize(16, 16));
    // Each lambda captures its command by value, so one runCommand serves every button; actions_
    // keeps the actions for action() and setScriptPath.
    for (const ButtonInfo& info : kButtons) {
        const QString tip = QCoreApplication::translate("ScriptWindow", info.toolTip);
        QAction* action = toolBar_->addAction(
            QIcon::fromTheme(QString::fromLatin1(info.themeIcon), style()->standardIcon(info.fallback)), tip);
        action->setToolTip(tip);
        action->setStatusTip(QCoreApplication::translate("ScriptWindow", info.statusTip));
        connect(action, &QAction::triggered, this, [this, command = info.command] { runCommand(command); });
        actions_[info.command] = action;
    }

    editor_->setObjectName(QStringLiteral("scriptEditor"));
    // The viewport refuses drops, so a dragged file reaches this window's dropEvent instead of
    // being inserted into the text.
    editor_->viewport()->setAcceptDrops(false);
    editor_->setHighlighter(LuaHighlighter::shared());
    editor_->setSelectionBackColour(0);
    showDefaultScript();
    editor_->setFocus();
    setFocusProxy(editor_);
    setAcceptDrops(true);
    // Must run after the loop above, because setScriptPath looks up the Save action with at(),
    // which throws on a missing key. Nothing is bound yet, so Save starts disabled.
    setScriptPath({});
}

QAction* ScriptWindow::action(Command command) const
{
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

QString ScriptWindow::caption() const
{
    // For example, base "ｽｸﾘﾌﾟﾄ1" bound to "a.lua" gives "ｽｸﾘﾌﾟﾄ1 - a.lua".
    return scriptPath_.isEmpty() ? baseCaption_ : baseCaption_ + QStringLiteral(" - ") + scriptPath_;
}

void ScriptWindow::setScriptPath(const QString& path)
{
    scriptPath_ = path;
    // Save only works on a bound path, so it is enabled exactly when one is set. The caption
    // signal goes out on every call, even for an unchanged path.
    actions_.at(Command::Save)->setEnabled(!scriptPath_.isEmpty());
    emit captionChanged(caption());
}

void ScriptWindow::showDefaultScript()
{
    editor_->setText(defaultScript());
    // Without this the user could undo back to whatever text was shown before.
    editor_->clearUndo();
}

std::string ScriptWindow::scriptBytes() const
{
    return editor_->text();
}

void ScriptWindow::loadScriptBytes(const std::string& bytes)
{
    // An empty set script shows the default script rather than an empty editor.
    if (bytes.empty()) {
        showDefaultScript();
    } else {
        editor_->setText(bytes);
        editor_->clearUndo();
    }
    setScriptPath({});
}

void ScriptWindow::resetScript()
{
    showDefaultScript();
    setScriptPath({});
}

void ScriptWindow::runCommand(Command command)
{
    switch (command) {
    case Command::DataClear:
        // Resets only when showMessage returns true for the question.
        if (ui::showMessage(this, ui::catalogText(msg::box::ScriptResetQuestion), ui::MessageKind::Question))
            resetScript();
        break;
    case Command::ReadFile: {
        const QString path = askFile(false);
        // An empty path means the dialog was cancelled.
        if (!path.isEmpty())
            readFile(path);
        break;
    }
    case Command::Save:
        save();
        break;
    case Command::SaveAs: {
        const QString path = askFile(true);
        if (!path.isEmpty())
            saveAs(path);
        break;
    }
    }
}

QString ScriptWindow::askFile(bool forSaving)
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a new file, while opening accepts only an existing one. The default suffix
    // adds .lua to a typed name that has no suffix.
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Lua Script(*.lua);;All Files(*)"));
    dialog.setDefaultSuffix(QStringLiteral("lua"));
    // Starts the dialog at the bound file when there is one.
    if (!scriptPath_.isEmpty())
        dialog.selectFile(scriptPath_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

bool ScriptWindow::readFile(const QString& path)
{
    // The path is bound before reading, so it stays bound when reading fails.
    setScriptPath(path);
    return loadBoundFile();
}

bool ScriptWindow::loadBoundFile()
{
    Bytes bytes;
    // On failure the editor keeps its old text and its history.
    if (!platform::readWholeFile(scriptPath_.toStdString(), bytes)) {
        ui::showMessage(this, ui::catalogText(msg::box::FileReadFailed), ui::MessageKind::Error);
        return false;
    }
    editor_->setText(toText(bytes));
    editor_->clearUndo();
    return true;
}

bool ScriptWindow::saveAs(const QString& path)
{
    // Bound before saving, so a failed save leaves the new path bound.
    setScriptPath(path);
    return save();
}

bool ScriptWindow::save()
{
    if (scriptPath_.isEmpty())
        return false;
    const std::string bytes = scriptBytes();
    // An empty editor is reported and nothing is written, so an existing file is not replaced by
    // an empty one.
    if (bytes.empty()) {
        ui::showMessage(this, ui::catalogText(msg::box::NoDataToSave), ui::MessageKind::Error);
        return false;
    }
    if (!platform::writeFileAtomically(scriptPath_.toStdString(), asBytes(bytes))) {
        ui::showMessage(this, ui::catalogText(msg::box::FileSaveFailed), ui::MessageKind::Error);
        return false;
    }
    return true;
}

bool ScriptWindow::takeDroppedFiles(const QList<QUrl>& urls)
{
    // Only the first URL counts; if it is not a local file the drop is refused even when later
    // URLs are local.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return false;
    const QString path = urls.first().toLocalFile();
    QString question = ui::catalogText(msg::box::ReadAsScriptQuestion);
    // The catalog question carries a %s placeholder, filled here with the path.
    question.replace(QStringLiteral("%s"), path);
    if (ui::showMessage(this, question, ui::MessageKind::Question))
        readFile(path);
    // True whether or not the user agreed, so the drop is accepted either way.
    return true;
}

void ScriptWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag carrying URLs is accepted; whether the first one is a local file is checked only at
    // the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ScriptWindow::dropEvent(QDropEvent* event)
{
    if (takeDroppedFiles(event->mimeData()->urls()))
        event->acceptProposedAction();
}

} // namespace wirelisk::script
