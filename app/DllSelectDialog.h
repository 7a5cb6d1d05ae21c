#pragma once
// The dialog "DLL選択": the extension libraries of the search directories with their type and
// first comment, the selected one's details below, and OK (or a double click) to choose it.
// The libraries are loaded and queried once, when the dialog is built. When the program's own
// directory cannot be determined, exec() says so and returns Rejected without showing anything.
// User-interface thread only.
#include "extension/ExtensionLibrary.h"

#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QTableWidget;

namespace wirelisk::app {

class DllSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit DllSelectDialog(QWidget* parent = nullptr);

    int exec() override;
    void accept() override;

    // The chosen library's file name (after Accepted), as a port's extensionDllPath keeps it.
    const std::string& selectedName() const { return selectedName_; }
    const std::vector<extension::DllInfo>& libraries() const { return libraries_; }

private:
    void showDetails();
    int currentIndex() const;

    QTableWidget* table_;
    QPlainTextEdit* details_;
    std::vector<extension::DllInfo> libraries_;
    bool searchFailed_ = false;
    std::string selectedName_;
};

} // namespace wirelisk::app
