#pragma once
// SendDataEditorWindow: the content of the "送信ﾃﾞｰﾀｴﾃﾞｨﾀ" pane: a tool bar over the send data
// editor. It accepts dropped files (the first one is read), loads a file by path for the
// send-data explorer, and refreshes its client area and tool bar states every 200 ms.
// User-interface thread only.
#include "hexedit/ui/CHexEditSend.h"

#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <map>

class QAction;
class QToolBar;

namespace wirelisk::hexedit {

class SendDataEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit SendDataEditorWindow(QWidget* parent = nullptr);

    CHexEditSend& editor() { return *editor_; }
    QToolBar& toolBar() { return *toolBar_; }
    QAction* action(EditorCommand command) const;
    // Reads a file without a dialog (the explorer's request, a dropped file).
    bool loadFileByPath(const QString& path);
    // Dropped files: only the first is read, without asking.
    bool takeDroppedFiles(const QList<QUrl>& urls);
    // Brings the tool bar's enabled states up to date (also done every 200 ms).
    void refresh();

signals:
    void titleChanged(const QString& title);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CHexEditSend* editor_;
    QToolBar* toolBar_;
    std::map<EditorCommand, QAction*> actions_;
    QTimer refreshTimer_;
};

} // namespace wirelisk::hexedit
