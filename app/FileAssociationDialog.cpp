/*
 * Shows whether files are associated with the program and lets the user make or remove that
 * association through the owned DesktopAssociation. The constructor builds the widgets and ends
 * with refreshStatus, which asks the association for its state and enables exactly one of the two
 * action buttons. The association and removal handlers call refreshStatus again afterwards, so the
 * label and buttons follow the new state. The program path and icon sets given to associate come
 * from static helpers: the current directory, and the program's icons rendered as PNG images in
 * eight sizes.
 */
#include "app/FileAssociationDialog.h"

#include "app/AppIcons.h"
#include "commset/MessageIds.h"
#include "ui/MessageBox.h"
#include "platform/FileIo.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

namespace wirelisk::app {

namespace msg = commset::msg;

namespace {

// Renders the icon as PNG bytes at each size from 16 to 256 pixels, smallest first, pairing each
// size with its bytes, so the result always holds eight entries.
std::vector<platform::IconImage> imagesOf(const QIcon& icon)
{
    std::vector<platform::IconImage> images;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QByteArray png = iconPng(icon, size);
        images.push_back({size, Bytes(png.begin(), png.end())});
    }
    return images;
}

} // namespace

// Delegates to the main constructor with a default-constructed association, so both constructors
// share one setup path.
FileAssociationDialog::FileAssociationDialog(QWidget* parent)
    : FileAssociationDialog(platform::DesktopAssociation(), parent)
{
}

FileAssociationDialog::FileAssociationDialog(platform::DesktopAssociation association, QWidget* parent)
    : QDialog(parent)
    , association_(std::move(association))
{
    setWindowTitle(QCoreApplication::translate("FileAssociationDialog", "関連付け"));

    auto* explanation = new QLabel(
        QCoreApplication::translate("FileAssociationDialog", "関連付けを行うと設定ファイルからプログラムの起動が行えます。"),
        this);
    status_ = new QLabel(this);
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setFrameShadow(QFrame::Sunken);
    status_->setMargin(6);

    associate_ = new QPushButton(QCoreApplication::translate("FileAssociationDialog", "関連付けを行う"), this);
    remove_ = new QPushButton(QCoreApplication::translate("FileAssociationDialog", "関連付けを解除する"), this);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    // Only these two lose auto-default, so Enter goes to Close, the default button, and never
    // changes the association by accident.
    for (QPushButton* button : {associate_, remove_})
        button->setAutoDefault(false);
    close_->setDefault(true);
    connect(associate_, &QPushButton::clicked, this, &FileAssociationDialog::associateClicked);
    connect(remove_, &QPushButton::clicked, this, &FileAssociationDialog::removeClicked);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* actions = new QHBoxLayout;
    actions->addWidget(associate_);
    actions->addWidget(remove_);
    actions->addStretch();

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(close_);

    auto* picture = new QLabel(this);
    picture->setPixmap(setFileIcon().pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(explanation);
    texts->addWidget(status_);
    texts->addSpacing(4);
    texts->addLayout(actions);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(6);
    top->addLayout(texts);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(closeRow);
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized and shrinks
    // or grows with the status text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Must come last because it uses status_, associate_ and remove_, which are all created above.
    refreshStatus();
}

std::string FileAssociationDialog::programPath()
{
    // Joins the current directory with "wirelisk", for example "/opt/w" gives "/opt/w/wirelisk",
    // whatever folder the running executable actually lives in.
    return (std::filesystem::path(platform::currentDirectory()) / "wirelisk").string();
}

platform::AssociationIcons FileAssociationDialog::desktopIcons()
{
    return {imagesOf(programIcon()), imagesOf(setFileIcon()), imagesOf(logFileIcon())};
}

void FileAssociationDialog::refreshStatus()
{
    // The state is asked for each time instead of being cached, so a change made outside this
    // dialog shows up on the next refresh.
    const bool associated = association_.isAssociated();
    status_->setText(ui::catalogText(associated ? msg::box::Associated : msg::box::NotAssociated));
    associate_->setEnabled(!associated);
    remove_->setEnabled(associated);
}

void FileAssociationDialog::associateClicked()
{
    // Three outcomes are told apart: kAssociated, kNoProgram, and any other value, which is
    // reported as a failure; only the success branch refreshes the status.
    const int result = association_.associate(programPath(), desktopIcons());
    if (result == platform::DesktopAssociation::kAssociated) {
        ui::showMessage(this, ui::catalogText(msg::box::AssociationDone), ui::MessageKind::Information);
        refreshStatus();
    } else if (result == platform::DesktopAssociation::kNoProgram) {
        ui::showMessage(this, ui::catalogText(msg::box::AssociationAppMissing), ui::MessageKind::Warning);
    } else {
        ui::showMessage(this, ui::catalogText(msg::box::AssociationFailed), ui::MessageKind::Warning);
    }
}

void FileAssociationDialog::removeClicked()
{
    // No outcome is checked here; the message is always shown, and refreshStatus then shows
    // whatever state the association reports.
    association_.removeAssociation();
    ui::showMessage(this, ui::catalogText(msg::box::AssociationRemoved), ui::MessageKind::Information);
    refreshStatus();
}

} // namespace wirelisk::app
