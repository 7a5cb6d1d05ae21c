#pragma once
// The dialog "関連付け": shows whether set and log files are associated with the program and
// makes or removes the association (DesktopAssociation). The program file named by the
// association is "wirelisk" in the current directory, as the program is expected to be started
// from its own folder; started elsewhere it refuses with message AssociationAppMissing.
// The dialog owns its DesktopAssociation, whose roots are read from the environment when the
// dialog is made. User-interface thread only.
#include "platform/DesktopAssociation.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace wirelisk::app {

class FileAssociationDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileAssociationDialog(QWidget* parent = nullptr);
    FileAssociationDialog(platform::DesktopAssociation association, QWidget* parent = nullptr);

    // The program file an association made now would name.
    static std::string programPath();
    // The program and document icons in the sizes the desktop's icon theme uses.
    static platform::AssociationIcons desktopIcons();

    QLabel* statusLabel() const { return status_; }
    QPushButton* associateButton() const { return associate_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* closeButton() const { return close_; }

private:
    void refreshStatus();
    void associateClicked();
    void removeClicked();

    platform::DesktopAssociation association_;
    QLabel* status_ = nullptr;
    QPushButton* associate_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace wirelisk::app
