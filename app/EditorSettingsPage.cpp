/*
 * Builds the editor settings page: a view combo, controls for one hex pane's settings and a
 * read-only CHexEdit preview. panes_ holds one HexPaneSettings per view. showView() fills the
 * controls from the selected entry while filling_ is set, and every control signal goes through
 * change(), which writes a single int32 field through a member pointer and reapplies the preview.
 * load() and store() copy the whole array in and out, so edits to several views survive switching
 * views until the next store.
 */
#include "app/EditorSettingsPage.h"

#include "ui/ColorButton.h"
#include "hexedit/ui/CHexEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace wirelisk::app {

namespace {

using commset::HexPaneSettings;

// The views in the order of Preferences::hexPanes.
const char* const kViewNames[commset::kHexPaneCount] = {QT_TRANSLATE_NOOP("EditorSettingsPage", "送信ﾃﾞｰﾀｴﾃﾞｨﾀ"),
    QT_TRANSLATE_NOOP("EditorSettingsPage", "詳細ﾛｸﾞﾃﾞｰﾀ"), QT_TRANSLATE_NOOP("EditorSettingsPage", "COM制御1"),
    QT_TRANSLATE_NOOP("EditorSettingsPage", "COM制御2")};

// The preview shows 128 bytes, holding the values 0 to 127 in order.
constexpr int kPreviewBytes = 0x80;

// The context string must match the QT_TRANSLATE_NOOP context "EditorSettingsPage", or the marked
// texts are not found at run time.
QString translated(const char* text)
{
    return QCoreApplication::translate("EditorSettingsPage", text);
}

// The order of the texts is what gets stored: the item index is the setting's value. In fontSize,
// for example, index 1 is "14".
QComboBox* comboOf(std::initializer_list<const char*> texts, const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const char* text : texts)
        combo->addItem(translated(text));
    return combo;
}

QCheckBox* checkOf(const char* text, const QString& name, QWidget* parent)
{
    auto* check = new QCheckBox(translated(text), parent);
    check->setObjectName(name);
    return check;
}

void setIndex(QComboBox* combo, std::int32_t value)
{
    // A stored value outside the combo's items, such as 5 in a four-item combo or -1, clears the
    // selection instead of showing a wrong item. The handlers ignore index -1, so nothing is
    // written back.
    combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

} // namespace

EditorSettingsPage::EditorSettingsPage(QWidget* parent)
    : QWidget(parent)
{
    // Defaults are filled in first, so the page shows valid values even if load() is never called.
    for (std::size_t pane = 0; pane < commset::kHexPaneCount; ++pane)
        panes_[pane] = commset::defaultHexPaneSettings(pane);

    viewCombo_ = new QComboBox(this);
    viewCombo_->setObjectName(QStringLiteral("viewCombo"));
    for (const char* name : kViewNames)
        viewCombo_->addItem(translated(name));

    // Font sizes are stored as indices 0..3, not as point sizes.
    fontSize_ = comboOf({"12", "14", "16", "18"}, QStringLiteral("fontSizeCombo"), this);
    groupMode_ = comboOf({"1 Byte", "2 Byte", "4 Byte"}, QStringLiteral("groupModeCombo"), this);
    showHeader_ = checkOf(QT_TRANSLATE_NOOP("EditorSettingsPage", "ヘッダ表示"), QStringLiteral("showHeaderCheck"), this);
    showAddress_ = checkOf(QT_TRANSLATE_NOOP("EditorSettingsPage", "アドレス表示"), QStringLiteral("showAddressCheck"), this);
    addressDigits_ = comboOf({QT_TRANSLATE_NOOP("EditorSettingsPage", "4桁"), QT_TRANSLATE_NOOP("EditorSettingsPage", "8桁")},
        QStringLiteral("addressDigitsCombo"), this);
    showAscii_ = checkOf(QT_TRANSLATE_NOOP("EditorSettingsPage", "ASCIIコード表示"), QStringLiteral("showAsciiCheck"), this);
    textColor_ = new ui::ColorButton(QCoreApplication::translate("EditorSettingsPage", "文字色"), this);
    textColor_->setObjectName(QStringLiteral("textColorButton"));
    backColor_ = new ui::ColorButton(QCoreApplication::translate("EditorSettingsPage", "背景色"), this);
    backColor_->setObjectName(QStringLiteral("backColorButton"));
    for (ui::ColorButton* button : {textColor_, backColor_}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(90);
    }
    textCode_ = comboOf({"ASCII", "SHIFTJIS", "JIS", "EUC", "UTF8"}, QStringLiteral("textCodeCombo"), this);

    preview_ = new hexedit::CHexEdit(this);
    preview_->setObjectName(QStringLiteral("preview"));
    Bytes sample(kPreviewBytes);
    for (int i = 0; i < kPreviewBytes; ++i)
        sample[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    preview_->model().loadData(sample);
    preview_->model().setEditable(false);
    preview_->setFocusPolicy(Qt::NoFocus);
    preview_->setMinimumSize(560, 240);

    connect(viewCombo_, &QComboBox::currentIndexChanged, this, [this](int view) {
        if (view >= 0)
            showView(view);
    });
    // Binds a combo to one int32 field of HexPaneSettings. Index -1 means no selection and is
    // ignored, so clearing a combo never writes -1 into a pane.
    const auto onIndex = [this](QComboBox* combo, std::int32_t HexPaneSettings::*field) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, field](int index) {
            if (index >= 0)
                change(field, index);
        });
    };
    onIndex(fontSize_, &HexPaneSettings::fontSize);
    onIndex(groupMode_, &HexPaneSettings::groupMode);
    onIndex(addressDigits_, &HexPaneSettings::addressDigits);
    onIndex(textCode_, &HexPaneSettings::textCode);
    const auto onCheck = [this](QCheckBox* check, std::int32_t HexPaneSettings::*field) {
        // A check box stores 1 when checked and 0 when not.
        connect(check, &QCheckBox::toggled, this, [this, field](bool on) { change(field, on ? 1 : 0); });
    };
    onCheck(showHeader_, &HexPaneSettings::showHeader);
    onCheck(showAddress_, &HexPaneSettings::showAddress);
    onCheck(showAscii_, &HexPaneSettings::showAscii);
    connect(textColor_, &ui::ColorButton::colorChanged, this,
            [this](std::uint32_t color) { change(&HexPaneSettings::paneTextColor, static_cast<std::int32_t>(color)); });
    connect(backColor_, &ui::ColorButton::colorChanged, this,
            [this](std::uint32_t color) { change(&HexPaneSettings::paneBackColor, static_cast<std::int32_t>(color)); });

    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(viewCombo_);
    viewRow->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QCoreApplication::translate("EditorSettingsPage", "フォントサイズ"), this), 0, 0);
    grid->addWidget(fontSize_, 0, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("EditorSettingsPage", "バイナリ表示"), this), 1, 0);
    grid->addWidget(groupMode_, 1, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("EditorSettingsPage", "アドレス部桁数"), this), 2, 0);
    grid->addWidget(addressDigits_, 2, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("EditorSettingsPage", "文字コード"), this), 3, 0);
    grid->addWidget(textCode_, 3, 1);
    grid->addWidget(showHeader_, 0, 2);
    grid->addWidget(showAddress_, 1, 2);
    grid->addWidget(showAscii_, 2, 2);
    auto* colors = new QHBoxLayout;
    colors->addWidget(textColor_);
    colors->addWidget(backColor_);
    grid->addLayout(colors, 3, 2);
    grid->setColumnMinimumWidth(1, 110);
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(viewRow);
    layout->addLayout(grid);
    layout->addWidget(preview_, 1);

    // The constructor shows the send editor view, view_'s initial value, with its default
    // settings.
    showView(view_);
}

void EditorSettingsPage::load(const commset::Preferences& preferences)
{
    panes_ = preferences.hexPanes;
    // view_ is kept across load(), so the same view is shown again, now with the loaded values.
    showView(view_);
}

void EditorSettingsPage::store(commset::Preferences& preferences) const
{
    preferences.hexPanes = panes_;
}

void EditorSettingsPage::showView(int view)
{
    view_ = view;
    const HexPaneSettings& settings = panes_[static_cast<std::size_t>(view)];
    // Each setter below may emit its change signal. filling_ makes change() ignore those signals,
    // so the entry is not rewritten control by control and the preview is applied once, at the
    // end.
    filling_ = true;
    viewCombo_->setCurrentIndex(view);
    setIndex(fontSize_, settings.fontSize);
    setIndex(groupMode_, settings.groupMode);
    setIndex(addressDigits_, settings.addressDigits);
    setIndex(textCode_, settings.textCode);
    showHeader_->setChecked(settings.showHeader != 0);
    showAddress_->setChecked(settings.showAddress != 0);
    showAscii_->setChecked(settings.showAscii != 0);
    textColor_->setColor(static_cast<std::uint32_t>(settings.paneTextColor));
    backColor_->setColor(static_cast<std::uint32_t>(settings.paneBackColor));
    filling_ = false;
    preview_->applySettings(settings);
}

void EditorSettingsPage::change(std::int32_t HexPaneSettings::*field, std::int32_t value)
{
    if (filling_)
        return;
    // Only the entry of the view that is shown changes. The other views' copies stay as they are
    // until the user switches to them.
    HexPaneSettings& settings = panes_[static_cast<std::size_t>(view_)];
    // Writes through the member pointer: with field &HexPaneSettings::groupMode and value 2, the
    // shown view becomes "4 Byte".
    settings.*field = value;
    preview_->applySettings(settings);
}

} // namespace wirelisk::app
