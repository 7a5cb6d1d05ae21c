#pragma once
// The settings page "拡張(ポート１)" / "拡張(ポート２)": which extension library a port uses, what
// that library says of itself (type, two comments), and the library's own settings block, which
// only the library understands. The page works on its copies of the port's extensionDllPath and
// extensionDllSettings and puts them back in store(). It loads the library for each query and
// unloads it again. User-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace wirelisk::app {

class ExtensionPage : public QWidget {
    Q_OBJECT
public:
    ExtensionPage(int port, QWidget* parent = nullptr); // port: 0 or 1
    // Where a relative library path of the set is taken from, and whether the set's library may
    // be loaded at all (not while its folder waits for the user's trust; a library the user
    // selects here always may). Before load().
    void setCodeContext(std::string setFolder, bool mayLoad);
    void load(const commset::CommSet& set);
    void store(commset::CommSet& set) const;

private:
    // Loads the library again and shows what it says; a library that does not load shows nothing.
    void refresh();
    void selectLibrary();
    void clearLibrary();
    void editSettings();

    int port_;
    std::string setFolder_;
    bool mayLoad_ = true;
    std::string dllPath_;
    Bytes dllSettings_;

    QLineEdit* pathEdit_;
    QLineEdit* typeEdit_;
    QPlainTextEdit* comment1Edit_;
    QPlainTextEdit* comment2Edit_;
    QPushButton* selectButton_;
    QPushButton* clearButton_;
    QPushButton* settingsButton_;
};

} // namespace wirelisk::app
