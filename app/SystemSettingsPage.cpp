/*
 * Builds the system page's four combo boxes and moves values between them and a Preferences
 * record. The tool bar size and tray mode entries are addressed by row index, the menu effect
 * entries by the number stored as each entry's data, and the language entries by a short code
 * string stored as data. load() picks the matching entry or a fallback. store() writes back only
 * what the combos can express, leaving an unset tool bar or tray field and a never-changed default
 * language untouched.
 */
#include "app/SystemSettingsPage.h"

#include "commset/Language.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace wirelisk::app {

SystemSettingsPage::SystemSettingsPage(QWidget* parent)
    : QWidget(parent)
{
    toolbarSize_ = new QComboBox(this);
    toolbarSize_->setObjectName(QStringLiteral("toolbarSizeCombo"));
    toolbarSize_->addItems({QCoreApplication::translate("SystemSettingsPage", "大きいサイズ"),
        QCoreApplication::translate("SystemSettingsPage", "小さいサイズ")});
    trayMode_ = new QComboBox(this);
    trayMode_->setObjectName(QStringLiteral("trayModeCombo"));
    trayMode_->addItems({QCoreApplication::translate("SystemSettingsPage", "表示しない"),
        QCoreApplication::translate("SystemSettingsPage", "表示する(ﾀｽｸﾊﾞｰ表示)"),
        QCoreApplication::translate("SystemSettingsPage", "表示する(ｱｲｺﾝ時ﾀｽｸﾊﾞｰ非表示)")});
    menuEffect_ = new QComboBox(this);
    menuEffect_->setObjectName(QStringLiteral("menuEffectCombo"));
    // Each effect name's position in commset::kMenuEffectNames becomes its item data, so load()
    // and store() go through that number rather than the row.
    for (std::size_t value = 0; value < commset::kMenuEffectNames.size(); ++value) {
        const std::string_view name = commset::kMenuEffectNames[value];
        menuEffect_->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), static_cast<int>(value));
    }
    // Shows every effect at once in the drop-down, without scrolling.
    menuEffect_->setMaxVisibleItems(static_cast<int>(commset::kMenuEffectNames.size()));
    // Each language under its own name, so that a user who cannot read the current one finds theirs.
    language_ = new QComboBox(this);
    language_->setObjectName(QStringLiteral("languageCombo"));
    language_->addItem(QStringLiteral("日本語"), QStringLiteral("ja"));
    language_->addItem(QStringLiteral("English"), QStringLiteral("en"));
    // These item data are the codes matched against commset::languageChoiceName() in load() and
    // compared with "ja" in store().
    language_->addItem(QCoreApplication::translate("SystemSettingsPage", "システムに従う"), QStringLiteral("system"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QCoreApplication::translate("SystemSettingsPage", "ﾂｰﾙﾊﾞｰのｻｲｽﾞ"), this), 0, 0);
    grid->addWidget(toolbarSize_, 0, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("SystemSettingsPage", "※次回起動時から有効"), this), 0, 2);
    grid->addWidget(new QLabel(QCoreApplication::translate("SystemSettingsPage", "ﾀｽｸﾄﾚｲ"), this), 1, 0);
    grid->addWidget(trayMode_, 1, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("SystemSettingsPage", "ﾒﾆｭｰ効果"), this), 2, 0);
    grid->addWidget(menuEffect_, 2, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("SystemSettingsPage", "言語 (Language)"), this), 3, 0);
    grid->addWidget(language_, 3, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("SystemSettingsPage", "※次回起動時から有効"), this), 3, 2);
    // The empty fourth column takes all spare width, which keeps the three used columns packed to
    // the left.
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
}

void SystemSettingsPage::load(const commset::Preferences& preferences)
{
    // A stored index outside the entries leaves the combo with no selection (-1). For example, 5
    // with two entries selects nothing, and store() then keeps the stored 5 unchanged.
    toolbarSize_->setCurrentIndex(preferences.toolbarSize >= 0 && preferences.toolbarSize < toolbarSize_->count()
                                      ? preferences.toolbarSize
                                      : -1);
    trayMode_->setCurrentIndex(preferences.trayMode >= 0 && preferences.trayMode < trayMode_->count() ? preferences.trayMode : -1);
    // The entry carrying the stored value; the first one when no entry does.
    const int entry = menuEffect_->findData(preferences.menuEffect);
    menuEffect_->setCurrentIndex(entry >= 0 ? entry : 0);
    // An unparsable stored language is shown as Japanese. If the choice's name matches no entry's
    // data, findData gives -1 and std::max selects the first entry.
    const auto choice = commset::parseLanguageChoice(preferences.language).value_or(commset::LanguageChoice::Japanese);
    const std::string_view name = commset::languageChoiceName(choice);
    language_->setCurrentIndex(
        std::max(0, language_->findData(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())))));
}

void SystemSettingsPage::store(commset::Preferences& preferences) const
{
    // Skipping -1 is what keeps an out-of-range value that load() could not show.
    if (toolbarSize_->currentIndex() >= 0)
        preferences.toolbarSize = toolbarSize_->currentIndex();
    if (trayMode_->currentIndex() >= 0)
        preferences.trayMode = trayMode_->currentIndex();
    // Written unconditionally: whenever the effect list is non-empty, load() has selected an
    // entry, so currentData() holds one of the list's numbers.
    preferences.menuEffect = menuEffect_->currentData().toInt();
    // The default is not written down until another language has been chosen.
    const std::string chosen = language_->currentData().toString().toStdString();
    const bool stillDefault = preferences.language.empty() && chosen == "ja";
    if (!stillDefault)
        preferences.language = chosen;
}

} // namespace wirelisk::app
