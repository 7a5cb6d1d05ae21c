/*
 * Builds the capture settings dialog. On the left is a tree of two items whose `UserRole` data, 0
 * and 1, is the stacked widget's page index. The pages are the capture page defined here and the
 * filter page. Both pages load from the shared settings once, at construction. `apply` stores both
 * pages into a copy, replaces `settings_` with it and emits `applied`. OK applies with closing set
 * and then accepts, Apply applies without closing, and Cancel only rejects. The capture page
 * enables its auto-save fields only while the auto-save box is checked.
 */
#include "capture/ui/CaptureSettingsSheet.h"

#include "capture/ui/CaptureText.h"
#include "capture/ui/FilterPage.h"
#include "commset/MessageIds.h"
#include "ui/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wirelisk::capture {

namespace msg = commset::msg;

// The root page: the address to capture on, the data part's text code and the auto-save.
class CaptureSettingsPage : public QWidget {
public:
    explicit CaptureSettingsPage(QWidget* parent);

    // Rebuilds the address list from the settings and sets every control; it does not read any
    // control back.
    void load(const CaptureSettings& settings);
    // Writes only this page's fields; `apply` supplies the copy to write into.
    void store(CaptureSettings& settings) const;

private:
    void updateAutoSaveControls();
    void chooseFolder();

    QComboBox* address_ = nullptr;
    QComboBox* textCode_ = nullptr;
    QCheckBox* autoSave_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QCheckBox* clearOnSwitch_ = nullptr;
};

namespace {

// Joins the four values returned by `commset::ipv4Octet` for indexes 0 to 3 with dots.
QString dottedAddress(std::uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(commset::ipv4Octet(address, 0))
        .arg(commset::ipv4Octet(address, 1))
        .arg(commset::ipv4Octet(address, 2))
        .arg(commset::ipv4Octet(address, 3));
}

// The note under the auto-save fields, without the catalog's trailing line breaks.
QString noteText(int messageId)
{
    QString text = ui::catalogText(messageId);
    // Removes every trailing line break, so "text\n\n" becomes "text". Without this the wrapped
    // label would end in blank lines.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

CaptureSettingsPage::CaptureSettingsPage(QWidget* parent)
    : QWidget(parent)
{
    address_ = new QComboBox(this);
    address_->setObjectName(QStringLiteral("captureAddressCombo"));
    textCode_ = new QComboBox(this);
    textCode_->setObjectName(QStringLiteral("textCodeCombo"));
    // Items are added in enum order, so a combo index equals the `TextCode` value. `load` and
    // `store` depend on that.
    for (int code = 0; code < kTextCodeCount; ++code)
        textCode_->addItem(textCodeName(static_cast<TextCode>(code)));
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QCoreApplication::translate("CaptureSettingsSheet", "ｷｬﾌﾟﾁｬIPｱﾄﾞﾚｽ"), this), 0, 0);
    top->addWidget(address_, 0, 1);
    top->addWidget(new QLabel(QCoreApplication::translate("CaptureSettingsSheet", "ﾃﾞｰﾀ部文字ｺｰﾄﾞ"), this), 1, 0);
    top->addWidget(textCode_, 1, 1);
    top->setColumnStretch(2, 1);

    autoSave_ = new QCheckBox(QCoreApplication::translate("CaptureSettingsSheet", "保存を行う"), this);
    autoSave_->setObjectName(QStringLiteral("autoSaveCheck"));
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("autoSaveDirEdit"));
    browse_ = new QPushButton(QStringLiteral("..."), this);
    browse_->setObjectName(QStringLiteral("autoSaveDirButton"));
    // Not auto-default, so the button does not take Enter from the dialog's OK button while it has
    // focus.
    browse_->setAutoDefault(false);
    browse_->setFixedWidth(32);
    prefix_ = new QLineEdit(this);
    prefix_->setObjectName(QStringLiteral("autoSavePrefixEdit"));
    auto* note = new QLabel(noteText(msg::box::CaptureAutoSaveHelp), this);
    note->setObjectName(QStringLiteral("autoSaveNote"));
    note->setWordWrap(true);
    clearOnSwitch_ = new QCheckBox(QCoreApplication::translate("CaptureSettingsSheet", "ﾌｧｲﾙ切替時に表示ﾛｸﾞを削除する。"), this);
    clearOnSwitch_->setObjectName(QStringLiteral("clearOnSwitchCheck"));
    auto* group = new QGroupBox(QCoreApplication::translate("CaptureSettingsSheet", "通信ログの自動保存"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(autoSave_, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QCoreApplication::translate("CaptureSettingsSheet", "ディレクトリ"), group), 1, 0);
    grid->addWidget(folder_, 1, 1);
    grid->addWidget(browse_, 1, 2);
    grid->addWidget(new QLabel(QCoreApplication::translate("CaptureSettingsSheet", "ファイル頭文字"), group), 2, 0);
    grid->addWidget(prefix_, 2, 1);
    grid->addWidget(note, 3, 0, 1, 3);
    grid->addWidget(clearOnSwitch_, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(autoSave_, &QCheckBox::toggled, this, &CaptureSettingsPage::updateAutoSaveControls);
    connect(browse_, &QPushButton::clicked, this, &CaptureSettingsPage::chooseFolder);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addStretch();
    // Sets the auto-save fields' enabled state to match the box, which starts unchecked, before
    // any `load`.
    updateAutoSaveControls();
}

void CaptureSettingsPage::load(const CaptureSettings& settings)
{
    address_->clear();
    for (std::uint32_t address : settings.localAddresses)
        address_->addItem(dottedAddress(address));
    const int count = address_->count();
    // An index outside the list shows no item. For example, `addressIndex` 3 with two local
    // addresses gives -1.
    address_->setCurrentIndex(settings.addressIndex >= 0 && settings.addressIndex < count ? settings.addressIndex : -1);
    // With no local addresses the combo is disabled, and `store` then writes -1.
    address_->setEnabled(count > 0);
    const int code = static_cast<int>(settings.textCode);
    // A code outside the listed names falls back to index 0, the first name.
    textCode_->setCurrentIndex(code >= 0 && code < kTextCodeCount ? code : 0);
    autoSave_->setChecked(settings.autoSaveOn);
    folder_->setText(QString::fromStdString(settings.autoSaveDir));
    prefix_->setText(QString::fromStdString(settings.autoSavePrefix));
    clearOnSwitch_->setChecked(settings.clearOnFileSwitch);
    // Called directly because `setChecked` emits `toggled` only when the state actually changes.
    updateAutoSaveControls();
}

void CaptureSettingsPage::store(CaptureSettings& settings) const
{
    // -1 when nothing is chosen. `apply` then leaves the capture address as it was.
    settings.addressIndex = address_->currentIndex();
    // `std::max` turns a -1 from an empty selection into the first code.
    settings.textCode = static_cast<TextCode>(std::max(0, textCode_->currentIndex()));
    settings.autoSaveOn = autoSave_->isChecked();
    settings.autoSaveDir = folder_->text().toStdString();
    settings.autoSavePrefix = prefix_->text().toStdString();
    settings.clearOnFileSwitch = clearOnSwitch_->isChecked();
}

void CaptureSettingsPage::updateAutoSaveControls()
{
    const bool on = autoSave_->isChecked();
    folder_->setEnabled(on);
    browse_->setEnabled(on);
    prefix_->setEnabled(on);
    clearOnSwitch_->setEnabled(on);
}

void CaptureSettingsPage::chooseFolder()
{
    // An empty result from the chooser leaves the folder text unchanged.
    const QString chosen = chooseSheetFile(this, SheetFileChoice::SaveFolder, folder_->text());
    if (!chosen.isEmpty())
        folder_->setText(chosen);
}

CaptureSettingsSheet::CaptureSettingsSheet(capture::CaptureSettings& settings, QWidget* parent)
    : QDialog(parent)
    , settings_(settings)
{
    setWindowTitle(QCoreApplication::translate("CaptureSettingsSheet", "ｷｬﾌﾟﾁｬ設定"));

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("pageTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setFixedWidth(130);
    auto* root = new QTreeWidgetItem(tree_, {ui::catalogText(msg::page::Capture)});
    // The `UserRole` value is the page's index in `stack_`. It must match the order of the
    // `addWidget` calls below.
    root->setData(0, Qt::UserRole, 0);
    auto* filterItem = new QTreeWidgetItem(root, {ui::catalogText(msg::page::DisplayFilter)});
    filterItem->setData(0, Qt::UserRole, 1);
    root->setExpanded(true);

    capturePage_ = new CaptureSettingsPage(this);
    filterPage_ = new FilterPage(this);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(capturePage_);
    stack_->addWidget(filterPage_);
    // The pages read the settings only here. After an Apply they keep their own edits and are not
    // reloaded.
    capturePage_->load(settings_);
    filterPage_->load(settings_);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr)
            stack_->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
    // Set after the connection so the handler switches the stack to page 0.
    tree_->setCurrentItem(root);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QCoreApplication::translate("CaptureSettingsSheet", "ｷｬﾝｾﾙ"), this);
    auto* applyButton = new QPushButton(QCoreApplication::translate("CaptureSettingsSheet", "適用"), this);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    applyButton->setAutoDefault(false);
    // The settings are written before the dialog closes, so whoever waits on `exec` sees them.
    connect(ok, &QPushButton::clicked, this, [this] {
        apply(true);
        accept();
    });
    // Cancel writes nothing, but anything an earlier Apply wrote stays written.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(false); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(applyButton);

    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addWidget(stack_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // Wide enough for the filter list's two columns.
    resize(640, 400);
}

CaptureSettingsSheet::~CaptureSettingsSheet() = default;

void CaptureSettingsSheet::apply(bool closing)
{
    // Working on a copy lets `settings_` change in one assignment, after both pages have stored.
    CaptureSettings written = settings_;
    capturePage_->store(written);
    filterPage_->store(written);
    // Compared against the settings as they stood before this apply. The flag is only ever set,
    // never cleared, so it stays true even if a later Apply restores the old values.
    if (written.textCode != settings_.textCode || written.filterMode != settings_.filterMode
        || written.filters != settings_.filters)
        displayAffected_ = true;
    // Only OK sets the capture address. The bounds check skips a -1 or an index beyond the current
    // address list.
    if (closing && written.addressIndex >= 0
        && static_cast<std::size_t>(written.addressIndex) < written.localAddresses.size())
        written.captureAddress = written.localAddresses[static_cast<std::size_t>(written.addressIndex)];
    settings_ = std::move(written);
    // Emitted after `settings_` is replaced, so handlers read the new values.
    emit applied();
}

} // namespace wirelisk::capture
