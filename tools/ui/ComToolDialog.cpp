/*
 * The dialog picks a COM name, shows the device it is mapped to, lets the user assign a typed or
 * discovered path or return to the automatic one, and runs the COM report for it. It works on its
 * own copy of the port map. Each change is written to the preference store when one was given.
 * showDevice refreshes the label, the path field and the restore button after every selection or
 * mapping change.
 */
#include "tools/ui/ComToolDialog.h"

#include "platform/PreferenceStore.h"
#include "tools/ComReport.h"
#include "ui/FixedFont.h"
#include "ui/UiText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace wirelisk::tools {

namespace {

// The tool's text of what it does.
constexpr int kComToolGuide = 13041;

} // namespace

QString comMappingText(const platform::SerialPortMap& map, int comIndex)
{
    // An empty path means no device is mapped to this COM name; it is shown as "(なし)".
    const std::string path = map.devicePath(comIndex);
    // Device paths are the file system's bytes, UTF-8 on this system.
    QString text = QString::fromStdString(platform::comName(comIndex)) + QStringLiteral(" → ")
        + (path.empty() ? QCoreApplication::translate("ComToolDialog", "(なし)") : QString::fromStdString(path));
    // Only a path the user set is marked, and only such a path is checked for existence, so a
    // missing configured file is flagged as "(見つかりません)".
    if (map.isUserPath(comIndex)) {
        text += QCoreApplication::translate("ComToolDialog", " (設定)");
        if (platform::serialPathKind(path) == platform::SerialPathKind::Missing)
            text += QCoreApplication::translate("ComToolDialog", " (見つかりません)");
    }
    return text;
}

ComToolDialog::ComToolDialog(platform::SerialPortMap ports, platform::PreferenceStore* store, QWidget* parent)
    : QDialog(parent)
    , map_(std::move(ports))
    , store_(store)
{
    setWindowTitle(QCoreApplication::translate("ComToolDialog", "COMツール"));
    setSizeGripEnabled(true);

    ports_ = new QComboBox(this);
    ports_->setFont(ui::fixedPitchFont(12));
    for (int index = 0; index < platform::SerialPortMap::kComCount; ++index)
        ports_->addItem(QString::fromStdString(platform::comName(index)));
    ports_->setCurrentIndex(0);

    device_ = new QLabel(this);
    device_->setObjectName(QStringLiteral("comDevice"));
    device_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    run_ = new QPushButton(QCoreApplication::translate("ComToolDialog", "実行"), this);
    // The report button takes Enter. The assign and restore buttons below turn off auto-default so
    // that focusing them does not steal it.
    run_->setDefault(true);
    run_->setAutoDefault(true);

    text_ = new QPlainTextEdit(this);
    text_->setFont(ui::fixedPitchFont(12));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setPlainText(ui::catalogText(kComToolGuide));

    // The devices found, to pick from; any other path (a pseudo-terminal) is typed in.
    choice_ = new QComboBox(this);
    choice_->setObjectName(QStringLiteral("comDeviceChoice"));
    choice_->setEditable(true);
    // NoInsert keeps a typed path out of the list of discovered devices.
    choice_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& path : map_.discovered())
        choice_->addItem(QString::fromStdString(path));
    choice_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    assign_ = new QPushButton(QCoreApplication::translate("ComToolDialog", "割り当て"), this);
    assign_->setAutoDefault(false);
    default_ = new QPushButton(QCoreApplication::translate("ComToolDialog", "自動に戻す"), this);
    default_->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(ports_);
    row->addWidget(device_, 1);
    row->addWidget(run_);

    auto* mapRow = new QHBoxLayout;
    auto* choiceLabel = new QLabel(QCoreApplication::translate("ComToolDialog", "デバイス"), this);
    choiceLabel->setBuddy(choice_);
    mapRow->addWidget(choiceLabel);
    mapRow->addWidget(choice_, 1);
    mapRow->addWidget(assign_);
    mapRow->addWidget(default_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(row);
    layout->addLayout(mapRow);
    layout->addWidget(text_, 1);
    resize(560, 480);

    connect(ports_, &QComboBox::currentIndexChanged, this, &ComToolDialog::showDevice);
    connect(run_, &QPushButton::clicked, this, &ComToolDialog::runReport);
    connect(assign_, &QPushButton::clicked, this, &ComToolDialog::assignDevice);
    connect(default_, &QPushButton::clicked, this, &ComToolDialog::restoreDefault);
    // Needed because setCurrentIndex(0) ran before the signal was connected, so nothing has filled
    // the label yet.
    showDevice();
}

void ComToolDialog::showDevice()
{
    const int index = ports_->currentIndex();
    device_->setText(comMappingText(map_, index));
    choice_->setEditText(QString::fromStdString(map_.devicePath(index)));
    default_->setEnabled(map_.isUserPath(index));
}

void ComToolDialog::assignDevice()
{
    // The typed text is trimmed, so stray blanks around a pasted path are not stored; an all-blank
    // entry becomes empty and acts like restoring the default.
    mapSelected(choice_->currentText().trimmed().toStdString());
}

void ComToolDialog::restoreDefault()
{
    mapSelected({});
}

void ComToolDialog::mapSelected(const std::string& path)
{
    const int index = ports_->currentIndex();
    // The discovered device itself is no choice of the user's: it stays the default.
    const bool isDefault = path.empty() || path == platform::SerialPortMap(map_.discovered()).devicePath(index);
    map_.setPath(index, isDefault ? std::string() : path);
    // With no store, the change lasts only for this dialog's copy of the map.
    if (store_ != nullptr) {
        map_.save(*store_);
        store_->save();
    }
    showDevice();
}

void ComToolDialog::runReport()
{
    const std::string report = comReportForPort(ports_->currentIndex(), map_);
    // The report is CP932 text with CR LF line ends; it is decoded and given Qt's line breaks
    // before it is shown.
    text_->setPlainText(ui::toQtLineBreaks(ui::fromCp932(report)));
}

} // namespace wirelisk::tools
