#include "tools/ui/ComToolDialog.h"

#include "tools/ComReport.h"
#include "ui/UiText.h"

#include <QComboBox>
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

QFont fixedFont()
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    return font;
}

} // namespace

ComToolDialog::ComToolDialog(platform::SerialPortMap ports, QWidget* parent)
    : QDialog(parent)
    , map_(std::move(ports))
{
    setWindowTitle(QStringLiteral("COMツール"));
    setSizeGripEnabled(true);

    ports_ = new QComboBox(this);
    ports_->setFont(fixedFont());
    for (int index = 0; index < platform::SerialPortMap::kComCount; ++index)
        ports_->addItem(QString::fromStdString(platform::comName(index)));
    ports_->setCurrentIndex(0);

    device_ = new QLabel(this);
    device_->setObjectName(QStringLiteral("comDevice"));
    device_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    run_ = new QPushButton(QStringLiteral("実行"), this);
    run_->setDefault(true);
    run_->setAutoDefault(true);

    text_ = new QPlainTextEdit(this);
    text_->setFont(fixedFont());
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setPlainText(ui::catalogText(kComToolGuide));

    auto* row = new QHBoxLayout;
    row->addWidget(ports_);
    row->addWidget(device_, 1);
    row->addWidget(run_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(row);
    layout->addWidget(text_, 1);
    resize(560, 480);

    connect(ports_, &QComboBox::currentIndexChanged, this, &ComToolDialog::showDevice);
    connect(run_, &QPushButton::clicked, this, &ComToolDialog::runReport);
    showDevice();
}

void ComToolDialog::showDevice()
{
    const std::string path = map_.devicePath(ports_->currentIndex());
    // Device paths are the file system's bytes, UTF-8 on this system.
    device_->setText(QStringLiteral("→ ")
        + (path.empty() ? QStringLiteral("(なし)") : QString::fromStdString(path)));
}

void ComToolDialog::runReport()
{
    const std::string report = comReportForPort(ports_->currentIndex(), map_);
    text_->setPlainText(ui::toQtLineBreaks(ui::fromCp932(report)));
}

} // namespace wirelisk::tools
