#pragma once
// OtherSettingsDialog: "その他の設定", the editor of the user's Preferences. A tree on the left
// picks one of three pages ("ｼｽﾃﾑ設定", "ﾛｸﾞ", "ｴﾃﾞｨﾀ"); the pages work on their own copies, and
// "OK" / "適用" store them into a copy of `current` and then replace `current` with it. The
// signals tell the frame what to refresh; they are emitted after `current` was replaced, so a
// receiver reads the new values from it. The page last selected is remembered for the run.
// The dialog refers to `current`, which must outlive it. User-interface thread only.
#include "commset/Preferences.h"

#include <QDialog>

class QStackedWidget;
class QTreeWidget;

namespace wirelisk::app {

class SystemSettingsPage;
class LogSettingsPage;
class EditorSettingsPage;

class OtherSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // page: 0 "ｼｽﾃﾑ設定", 1 "ﾛｸﾞ", 2 "ｴﾃﾞｨﾀ"; -1 opens the page last selected in this run.
    OtherSettingsDialog(commset::Preferences& current, int page, QWidget* parent = nullptr);

    // Stores the pages into a copy of `current`, replaces `current` with it and announces what
    // changed: logRebuildRequested, logFontChanged, hexPaneSettingsChanged per changed view, then
    // always preferencesApplied (menu animation, title and tray, saving the preferences).
    void apply();

signals:
    void logRebuildRequested();
    void logFontChanged(int logFontSize);
    void hexPaneSettingsChanged(int pane);
    void preferencesApplied();

private:
    void showPage(int page);

    commset::Preferences& current_;
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    SystemSettingsPage* systemPage_ = nullptr;
    LogSettingsPage* logPage_ = nullptr;
    EditorSettingsPage* editorPage_ = nullptr;
};

} // namespace wirelisk::app
