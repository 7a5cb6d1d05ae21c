/*
 * Builds the send data editor pane: a vertical layout with a tool bar of 16-pixel icons above a
 * CHexEditSend that takes the remaining space. One QAction is made for each command of
 * sendEditorToolBar and kept in actions_; triggering it runs the command on the editor and then
 * refreshes. Enabled states come from the editor's commandEnabled. They are recomputed after each
 * tool bar command, on every modelChanged signal and on a 200 ms timer that also repaints the
 * viewport. Dropped local files go through loadFileByPath, and the editor's titleChanged is
 * forwarded as this widget's own signal.
 */
#include "hexedit/ui/SendDataEditorWindow.h"


#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace wirelisk::hexedit {
namespace {

// Icons from the desktop's theme where it has one, else the style's standard pixmaps; a
// command without either shows its text.
QIcon iconFor(EditorCommand command, QStyle* style)
{
    // The theme name is tried first and the style's standard icon is used only when the theme
    // lacks it; SelectAll, Copy, Cut and Paste have no fallback and get a null icon without a
    // theme.
    switch (command) {
    case EditorCommand::DataClear:
        return QIcon::fromTheme(QStringLiteral("edit-clear"), style->standardIcon(QStyle::SP_TrashIcon));
    case EditorCommand::ReadFile:
        return QIcon::fromTheme(QStringLiteral("document-open"), style->standardIcon(QStyle::SP_DialogOpenButton));
    case EditorCommand::SaveFile:
        return QIcon::fromTheme(QStringLiteral("document-save"), style->standardIcon(QStyle::SP_DialogSaveButton));
    case EditorCommand::SaveAs:
        return QIcon::fromTheme(QStringLiteral("document-save-as"), style->standardIcon(QStyle::SP_DriveFDIcon));
    case EditorCommand::TextInput:
        return QIcon::fromTheme(QStringLiteral("insert-text"), style->standardIcon(QStyle::SP_FileDialogDetailedView));
    case EditorCommand::DataAnalysis:
        return QIcon::fromTheme(QStringLiteral("edit-find"), style->standardIcon(QStyle::SP_FileDialogInfoView));
    case EditorCommand::Marker:
        return QIcon::fromTheme(QStringLiteral("format-text-bold"), style->standardIcon(QStyle::SP_DialogApplyButton));
    case EditorCommand::MarkerInfo:
        return QIcon::fromTheme(QStringLiteral("view-list-details"), style->standardIcon(QStyle::SP_FileDialogListView));
    case EditorCommand::Undo:
        return QIcon::fromTheme(QStringLiteral("edit-undo"), style->standardIcon(QStyle::SP_ArrowBack));
    case EditorCommand::Redo:
        return QIcon::fromTheme(QStringLiteral("edit-redo"), style->standardIcon(QStyle::SP_ArrowForward));
    case EditorCommand::SelectAll:
        return QIcon::fromTheme(QStringLiteral("edit-select-all"));
    case EditorCommand::Copy:
        return QIcon::fromTheme(QStringLiteral("edit-copy"));
    case EditorCommand::Cut:
        return QIcon::fromTheme(QStringLiteral("edit-cut"));
    case EditorCommand::Paste:
        return QIcon::fromTheme(QStringLiteral("edit-paste"));
    case EditorCommand::Properties:
        return QIcon::fromTheme(QStringLiteral("document-properties"), style->standardIcon(QStyle::SP_FileDialogContentsView));
    default:
        return {};
    }
}

// The menu text without its accelerator and shortcut, for tool tips and text-only buttons.
QString plainText(EditorCommand command)
{
    // Keeps the part before the tab, so "元に戻す(&U)\tCtrl+Z" becomes "元に戻す(&U)"; a text without a
    // tab is kept whole.
    QString text = editorCommandText(command);
    text = text.section(QLatin1Char('\t'), 0, 0);
    // Removes the four characters starting at "(&", so "ﾃﾞｰﾀ解析(&L)..." becomes "ﾃﾞｰﾀ解析...";
    // "ﾌｧｲﾙに保存" has no such part and is left unchanged.
    const qsizetype amp = text.indexOf(QStringLiteral("(&"));
    if (amp >= 0)
        text.remove(amp, 4);
    return text;
}

} // namespace

SendDataEditorWindow::SendDataEditorWindow(QWidget* parent)
    : QWidget(parent)
    , editor_(new CHexEditSend(this))
    , toolBar_(new QToolBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(editor_, 1);
    toolBar_->setIconSize(QSize(16, 16));
    for (EditorCommand command : sendEditorToolBar()) {
        QAction* action = toolBar_->addAction(iconFor(command, style()), plainText(command));
        action->setToolTip(plainText(command));
        // command is captured by value, so each action runs its own command; refresh follows at
        // once because the command may change what the editor allows.
        connect(action, &QAction::triggered, this, [this, command] {
            editor_->runCommand(command);
            refresh();
        });
        // Keyed by command so that action() and refresh() can find each button; only the commands
        // of sendEditorToolBar are present.
        actions_[command] = action;
    }
    setAcceptDrops(true);
    // A signal-to-signal connection: the editor's title changes come out unchanged as this
    // widget's titleChanged.
    connect(editor_, &CHexEditSend::titleChanged, this, &SendDataEditorWindow::titleChanged);
    connect(editor_, &CHexEdit::modelChanged, this, [this] { refresh(); });
    refreshTimer_.setInterval(200);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] {
        refresh();
        editor_->viewport()->update();
    });
    refreshTimer_.start();
    // New actions start enabled, so this first pass sets their real states without waiting for the
    // first timer tick.
    refresh();
}

QAction* SendDataEditorWindow::action(EditorCommand command) const
{
    const auto it = actions_.find(command);
    // Gives nullptr for a command that is not on the tool bar, such as SaveDump or SendToEditor.
    return it == actions_.end() ? nullptr : it->second;
}

bool SendDataEditorWindow::loadFileByPath(const QString& path)
{
    return editor_->loadFile(path);
}

void SendDataEditorWindow::refresh()
{
    for (const auto& [command, action] : actions_)
        action->setEnabled(editor_->commandEnabled(command));
}

void SendDataEditorWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag that carries URLs is accepted here; whether the URL is a local file is checked only
    // on drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SendDataEditorWindow::dropEvent(QDropEvent* event)
{
    // The drop is accepted only when takeDroppedFiles took a file, so a drop whose first URL is
    // remote is refused.
    if (takeDroppedFiles(event->mimeData()->urls()))
        event->acceptProposedAction();
}

bool SendDataEditorWindow::takeDroppedFiles(const QList<QUrl>& urls)
{
    // Only the first URL is looked at; when it is not a local file the result is false, even if
    // later URLs are local.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return false;
    // The result of the read is not passed on: true here means the file was handed to loadFile,
    // which reports a failed read with its own FileReadFailed message.
    loadFileByPath(urls.first().toLocalFile());
    return true;
}

} // namespace wirelisk::hexedit
