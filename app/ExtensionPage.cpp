/*
 * Builds a port's extension page, which holds copies of the port's library path and its opaque
 * settings bytes from load() to store(). refresh() rebuilds every field from dllPath_. It either
 * opens the library in a local ExtensionLibrary that is released on return, reads its page info
 * and shows it, or shows only the path when mayLoad_ forbids loading. The select, clear and
 * settings buttons change dllPath_ or dllSettings_ and then refresh. setCodeContext() supplies the
 * folder for relative paths and the permission to load.
 */
#include "app/ExtensionPage.h"

#include "app/DllSelectDialog.h"
#include "ui/UiText.h"
#include "commset/MessageIds.h"
#include "ui/MessageBox.h"
#include "extension/ExtensionLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wirelisk::app {

namespace msg = commset::msg;

namespace {

QPlainTextEdit* commentBox(QWidget* parent, const QString& name)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setTabChangesFocus(true);
    // The height fits four text lines plus 10 pixels.
    box->setFixedHeight(QFontMetrics(box->font()).lineSpacing() * 4 + 10);
    return box;
}

QLineEdit* readOnlyLine(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

ExtensionPage::ExtensionPage(int port, QWidget* parent)
    : QWidget(parent), port_(port)
{
    // The title's message id is ExtensionPort1 offset by the port, so port 1 takes the id just
    // after ExtensionPort1.
    setWindowTitle(ui::catalogText(msg::tree::ExtensionPort1 + port_));

    pathEdit_ = readOnlyLine(this, QStringLiteral("dllPath"));
    typeEdit_ = readOnlyLine(this, QStringLiteral("dllType"));
    // The field is narrowed to the width of "0x00000000", the form it shows, plus 24 pixels.
    typeEdit_->setMaximumWidth(QFontMetrics(typeEdit_->font()).horizontalAdvance(QStringLiteral("0x00000000")) + 24);
    comment1Edit_ = commentBox(this, QStringLiteral("dllComment1"));
    comment2Edit_ = commentBox(this, QStringLiteral("dllComment2"));

    selectButton_ = new QPushButton(QCoreApplication::translate("ExtensionPage", "DLLを選択..."), this);
    clearButton_ = new QPushButton(QCoreApplication::translate("ExtensionPage", "DLLをクリア..."), this);
    settingsButton_ = new QPushButton(QCoreApplication::translate("ExtensionPage", "詳細設定..."), this);
    for (QPushButton* button : {selectButton_, clearButton_, settingsButton_})
        button->setAutoDefault(false);
    connect(selectButton_, &QPushButton::clicked, this, &ExtensionPage::selectLibrary);
    connect(clearButton_, &QPushButton::clicked, this, &ExtensionPage::clearLibrary);
    connect(settingsButton_, &QPushButton::clicked, this, &ExtensionPage::editSettings);

    auto* grid = new QGridLayout;
    const auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    grid->addWidget(label(QCoreApplication::translate("ExtensionPage", "選択中のDLL")), 0, 0, Qt::AlignVCenter);
    grid->addWidget(pathEdit_, 0, 1);
    grid->addWidget(label(QStringLiteral("Type")), 1, 0, Qt::AlignVCenter);
    grid->addWidget(typeEdit_, 1, 1, Qt::AlignLeft);
    grid->addWidget(label(QStringLiteral("Comment(1)")), 2, 0);
    grid->addWidget(comment1Edit_, 2, 1);
    grid->addWidget(label(QStringLiteral("Comment(2)")), 3, 0);
    grid->addWidget(comment2Edit_, 3, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectButton_);
    buttons->addWidget(clearButton_);
    buttons->addStretch();
    buttons->addWidget(settingsButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addStretch();

    // dllPath_ is still empty here, so refresh() leaves the fields blank and the Clear and
    // Settings buttons disabled.
    refresh();
}

void ExtensionPage::setCodeContext(std::string setFolder, bool mayLoad)
{
    setFolder_ = std::move(setFolder);
    mayLoad_ = mayLoad;
}

void ExtensionPage::load(const commset::CommSet& set)
{
    // port_ is an unchecked index into set.ports.
    dllPath_ = set.ports[port_].extensionDllPath;
    dllSettings_ = set.ports[port_].extensionDllSettings;
    refresh();
}

void ExtensionPage::store(commset::CommSet& set) const
{
    set.ports[port_].extensionDllPath = dllPath_;
    set.ports[port_].extensionDllSettings = dllSettings_;
}

void ExtensionPage::refresh()
{
    // Everything is cleared and both buttons are disabled first, so each early return below leaves
    // a consistent page.
    pathEdit_->clear();
    typeEdit_->clear();
    comment1Edit_->clear();
    comment2Edit_->clear();
    clearButton_->setEnabled(false);
    settingsButton_->setEnabled(false);

    if (!dllPath_.empty() && !mayLoad_) {
        // Loading a library runs its code: not before the user trusts the set's folder.
        pathEdit_->setText(QFile::decodeName(QByteArray::fromStdString(dllPath_)));
        comment1Edit_->setPlainText(QCoreApplication::translate(
            "ExtensionPage", "信頼されていないフォルダーの通信セットのため、DLLは読み込んでいません。"));
        // Clear stays available, so a library from an untrusted folder can be removed without ever
        // loading it. Settings stays disabled.
        clearButton_->setEnabled(true);
        return;
    }
    extension::ExtensionLibrary library;
    // When there is no path, or the library fails to open, the page stays fully blank, including
    // the path field, with Clear disabled.
    if (dllPath_.empty() || library.open(dllPath_, setFolder_) != extension::ExtensionLibrary::LoadError::None)
        return;
    const extension::PageInfo info = library.readPageInfo();
    pathEdit_->setText(QFile::decodeName(QByteArray::fromStdString(dllPath_)));
    // Each piece of page info is optional, and a missing one leaves its field empty.
    if (info.type)
        typeEdit_->setText(QString::asprintf("0x%08X", *info.type));
    if (info.comment1)
        comment1Edit_->setPlainText(ui::toQtLineBreaks(ui::fromCp932(*info.comment1)));
    if (info.comment2)
        comment2Edit_->setPlainText(ui::toQtLineBreaks(ui::fromCp932(*info.comment2)));
    clearButton_->setEnabled(true);
    // Settings is enabled only when the library reports that it has settings.
    settingsButton_->setEnabled(info.hasSettings);
}

void ExtensionPage::selectLibrary()
{
    DllSelectDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Choosing the library already in use changes nothing, so its settings bytes are kept.
    if (dialog.selectedName() == dllPath_)
        return;
    // Another library's settings mean nothing to this one.
    dllPath_ = dialog.selectedName();
    mayLoad_ = true; // the user's own choice, from the extension folders
    dllSettings_.clear();
    refresh();
}

void ExtensionPage::clearLibrary()
{
    // When the question is declined, the library and its settings stay as they are.
    if (!ui::showMessage(this, ui::catalogText(msg::box::ClearDllQuestion), ui::MessageKind::Question))
        return;
    dllPath_.clear();
    dllSettings_.clear();
    refresh();
}

void ExtensionPage::editSettings()
{
    extension::ExtensionLibrary library;
    // mayLoad_ is checked again here, so the settings editor never loads a library the page was
    // told not to load.
    if (!mayLoad_ || library.open(dllPath_, setFolder_) != extension::ExtensionLibrary::LoadError::None)
        return;
    // The settings are replaced only when the library returns edited bytes. When it returns
    // nothing, the old bytes stay.
    if (auto edited = library.editSettings(dllSettings_))
        dllSettings_ = std::move(*edited);
}

} // namespace wirelisk::app
