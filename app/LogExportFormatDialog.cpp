#include "app/LogExportFormatDialog.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace wirelisk::app {

LogExportFormatDialog::LogExportFormatDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("LogExportFormatDialog", "保存形式"));

    auto* group = new QGroupBox(this);
    csv_ = new QRadioButton(QCoreApplication::translate("LogExportFormatDialog", "CSV(ﾀﾞｲｼﾞｪｽﾄ)"), group);
    text_ = new QRadioButton(QCoreApplication::translate("LogExportFormatDialog", "ﾃｷｽﾄ"), group);
    csv_->setChecked(true);
    auto* choices = new QVBoxLayout(group);
    choices->addWidget(csv_);
    choices->addWidget(text_);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QCoreApplication::translate("LogExportFormatDialog", "ｷｬﾝｾﾙ"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    group->setMinimumWidth(170);
}

LogExportFormat LogExportFormatDialog::format() const
{
    return text_->isChecked() ? LogExportFormat::Text : LogExportFormat::Csv;
}

std::optional<LogExportFormat> askLogExportFormat(QWidget* parent)
{
    LogExportFormatDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.format();
}

} // namespace wirelisk::app
