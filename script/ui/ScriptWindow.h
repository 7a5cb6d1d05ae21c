#pragma once
// ScriptWindow: the content of a "ｽｸﾘﾌﾟﾄ" pane, one port's Lua script. A tool bar (data clear,
// read a .lua file, save, save as) over a ColorTextEdit coloured by the shared LuaHighlighter.
// The window may be bound to a .lua file; the pane's caption is the base caption, followed by
// " - " and that file's path while it is bound. Dropped files are offered as the script (the
// first one only). User-interface thread only: the frame copies the text into the set before
// anything else reads it.
#include <QString>
#include <QUrl>
#include <QWidget>
#include <map>
#include <string>

class QAction;
class QToolBar;

namespace wirelisk::script {

class ColorTextEdit;

class ScriptWindow : public QWidget {
    Q_OBJECT
public:
    enum class Command { DataClear, ReadFile, Save, SaveAs };

    // `baseCaption` is the pane's own title ("ｽｸﾘﾌﾟﾄ1" or "ｽｸﾘﾌﾟﾄ2").
    explicit ScriptWindow(const QString& baseCaption, QWidget* parent = nullptr);

    // The script as CP932 bytes, lines joined as ColorTextEdit::text() joins them.
    std::string scriptBytes() const;
    // A set's script: empty gives the default script, otherwise the text up to its first zero.
    // Unbinds the file and forgets the history.
    void loadScriptBytes(const std::string& bytes);
    // A new set: the default script, unbound, no history.
    void resetScript();

    const QString& scriptPath() const { return scriptPath_; }
    QString caption() const;

    // The tool bar's commands; ReadFile and SaveAs open their file dialogs, DataClear asks first.
    void runCommand(Command command);
    // Binds `path` and reads it (the binding stays when reading fails). False on a failure,
    // which has been reported.
    bool readFile(const QString& path);
    // Binds `path` and saves to it.
    bool saveAs(const QString& path);
    // Saves to the bound path; false when there is none or saving failed (reported).
    bool save();
    // Offers the first local file of a drop as the script; false when there is none.
    bool takeDroppedFiles(const QList<QUrl>& urls);

    ColorTextEdit& editor() { return *editor_; }
    QToolBar& toolBar() { return *toolBar_; }
    QAction* action(Command command) const;

signals:
    void captionChanged(const QString& caption);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setScriptPath(const QString& path);
    void showDefaultScript();
    bool loadBoundFile();
    QString askFile(bool forSaving);

    QString baseCaption_;
    QString scriptPath_;
    QToolBar* toolBar_;
    ColorTextEdit* editor_;
    std::map<Command, QAction*> actions_;
};

} // namespace wirelisk::script
