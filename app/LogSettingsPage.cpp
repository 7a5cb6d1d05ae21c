/*
 * Builds the log page of the other-settings dialog with three groups: the record count with its
 * help text, the auto-save switch with folder, folder picker and prefix, and the font-size combo.
 * load fills the controls from Preferences and store writes them back. The folder edit, browse
 * button and prefix edit follow the auto-save box through updateAutoSaveControls, which runs on
 * each toggle, at construction and after load.
 */
#include "app/LogSettingsPage.h"

#include "commset/MessageIds.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

namespace wirelisk::app {

namespace msg = commset::msg;

namespace {

// Catalog texts break lines the Windows way; a label wants plain line feeds.
QString helpText(int messageId)
{
    // For example, "a\r\nb\r\n" becomes "a\nb". Trailing line feeds are removed so the wrapped
    // label does not end in an empty line.
    QString text = ui::catalogText(messageId);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

LogSettingsPage::LogSettingsPage(QWidget* parent)
    : QWidget(parent)
{
    maxLog_ = new QLineEdit(this);
    maxLog_->setObjectName(QStringLiteral("maxLogEdit"));
    // The validator accepts digits only, including empty text. Together with the nine-character
    // limit, the typed value always fits the qlonglong that store parses.
    maxLog_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), maxLog_));
    maxLog_->setMaxLength(9);
    maxLog_->setMaximumWidth(80);
    auto* countGroup = new QGroupBox(QCoreApplication::translate("LogSettingsPage", "保存するログの件数"), this);
    auto* countLayout = new QHBoxLayout(countGroup);
    // Top alignment keeps the edit beside the first line of the help text, which may wrap over
    // several lines.
    countLayout->addWidget(maxLog_, 0, Qt::AlignTop);
    countLayout->addWidget(wrappedLabel(helpText(msg::box::LogBufferHelp), countGroup), 1);

    autoSave_ = new QCheckBox(QCoreApplication::translate("LogSettingsPage", "保存を行う"), this);
    autoSave_->setObjectName(QStringLiteral("autoSaveCheck"));
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("autoSaveDirEdit"));
    browse_ = new QPushButton(QStringLiteral("..."), this);
    browse_->setObjectName(QStringLiteral("autoSaveDirButton"));
    browse_->setAutoDefault(false);
    browse_->setFixedWidth(32);
    prefix_ = new QLineEdit(this);
    prefix_->setObjectName(QStringLiteral("autoSavePrefixEdit"));
    auto* saveGroup = new QGroupBox(QCoreApplication::translate("LogSettingsPage", "通信ログの自動保存"), this);
    auto* saveGrid = new QGridLayout(saveGroup);
    saveGrid->addWidget(autoSave_, 0, 0, 1, 3);
    saveGrid->addWidget(new QLabel(QCoreApplication::translate("LogSettingsPage", "ディレクトリ"), saveGroup), 1, 0);
    saveGrid->addWidget(folder_, 1, 1);
    saveGrid->addWidget(browse_, 1, 2);
    saveGrid->addWidget(new QLabel(QCoreApplication::translate("LogSettingsPage", "ファイル頭文字"), saveGroup), 2, 0);
    saveGrid->addWidget(prefix_, 2, 1);
    saveGrid->addWidget(wrappedLabel(helpText(msg::box::AutoSaveHelp), saveGroup), 3, 0, 1, 3);
    saveGrid->setColumnStretch(1, 1);

    fontSize_ = new QComboBox(this);
    fontSize_->setObjectName(QStringLiteral("logFontCombo"));
    // The item index is what logFontSize stores: index 0 is 12, up to index 3 for 18.
    fontSize_->addItems({QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18")});
    auto* designGroup = new QGroupBox(QCoreApplication::translate("LogSettingsPage", "デザイン"), this);
    auto* designLayout = new QHBoxLayout(designGroup);
    designLayout->addWidget(new QLabel(QCoreApplication::translate("LogSettingsPage", "フォントサイズ"), designGroup));
    designLayout->addWidget(fontSize_);
    designLayout->addStretch();

    connect(autoSave_, &QCheckBox::toggled, this, &LogSettingsPage::updateAutoSaveControls);
    connect(browse_, &QPushButton::clicked, this, &LogSettingsPage::chooseFolder);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(countGroup);
    layout->addWidget(saveGroup);
    layout->addWidget(designGroup);
    layout->addStretch();
    // Sets the enabled state for the unchecked box before load runs, because setChecked emits
    // toggled only when the state changes.
    updateAutoSaveControls();
}

void LogSettingsPage::load(const commset::Preferences& preferences)
{
    maxLog_->setText(QString::number(preferences.maxLogCount));
    autoSave_->setChecked(preferences.autoSaveOn != 0);
    folder_->setText(QString::fromStdString(preferences.autoSaveDir));
    prefix_->setText(QString::fromStdString(preferences.autoSavePrefix));
    // A stored size outside the items, such as -1 or 4, selects nothing (index -1), and store then
    // leaves logFontSize as it was.
    fontSize_->setCurrentIndex(preferences.logFontSize >= 0 && preferences.logFontSize < fontSize_->count()
                                   ? preferences.logFontSize
                                   : -1);
    updateAutoSaveControls();
}

void LogSettingsPage::store(commset::Preferences& preferences) const
{
    // Digits only, so the text is a count or empty; a count past the edit's nine digits cannot be typed.
    const qlonglong typed = maxLog_->text().toLongLong();
    preferences.maxLogCount = static_cast<std::int32_t>(
        std::clamp<qlonglong>(typed, commset::kMaxLogCountMin, commset::kMaxLogCountMax));
    preferences.autoSaveOn = autoSave_->isChecked() ? 1 : 0;
    preferences.autoSaveDir = folder_->text().toStdString();
    preferences.autoSavePrefix = prefix_->text().toStdString();
    if (fontSize_->currentIndex() >= 0)
        preferences.logFontSize = fontSize_->currentIndex();
}

void LogSettingsPage::updateAutoSaveControls()
{
    const bool on = autoSave_->isChecked();
    folder_->setEnabled(on);
    browse_->setEnabled(on);
    prefix_->setEnabled(on);
}

void LogSettingsPage::chooseFolder()
{
    // The picker starts at the folder currently typed. Cancelling returns an empty string, which
    // keeps the old folder.
    const QString chosen = QFileDialog::getExistingDirectory(this, ui::catalogText(msg::box::SaveFolderTitle), folder_->text(),
                                                             QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty())
        folder_->setText(chosen);
}

} // namespace wirelisk::app
