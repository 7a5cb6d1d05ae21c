#pragma once
// The version information dialog: the program's version and the libraries in use
// (ProgramVersion.h), what the socket layer reported at start-up, the loaded Lua extension modules, and a "ヘルプ..." button that opens the support
// page in the desktop's browser. The dialog keeps copies of what it is given.
// User-interface thread only.
#include "platform/SocketStartupInfo.h"

#include <QDialog>
#include <QUrl>

#include <string>
#include <vector>

class QLabel;
class QTextEdit;
class QPushButton;

namespace wirelisk::app {

class VersionDialog : public QDialog {
    Q_OBJECT
public:
    // `luaModuleLines`: one line per loaded module as the module loader formats it
    // ("[Lua] [%s] [Module:%s]", CP932, the trailing CR LF optional).
    VersionDialog(const platform::SocketStartupInfo& sockets, const std::vector<std::string>& luaModuleLines, QUrl supportPage,
                  QWidget* parent = nullptr);

    QLabel* versionLabel() const { return version_; }
    QLabel* librariesLabel() const { return libraries_; }
    QTextEdit* socketText() const { return sockets_; }
    QTextEdit* moduleText() const { return modules_; }
    QPushButton* helpButton() const { return help_; }

private:
    QUrl supportPage_;
    QLabel* version_ = nullptr;
    QLabel* libraries_ = nullptr;
    QTextEdit* sockets_ = nullptr;
    QTextEdit* modules_ = nullptr;
    QPushButton* help_ = nullptr;
};

} // namespace wirelisk::app
