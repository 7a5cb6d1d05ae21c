/*
 * Builds the modal export-format question and reads its answer. It offers two radio buttons, CSV
 * (preselected) or text, plus a check box for English output. OK accepts the dialog and the cancel
 * button rejects it. askLogExport runs the dialog with exec and reads the format and language only
 * after acceptance. askLogExportFormat reduces that answer to the format alone.
 */
#include "app/LogExportFormatDialog.h"

#include <QCheckBox>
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
    // Both radio buttons have the group box as parent, so Qt's auto-exclusivity keeps exactly one
    // of them checked.
    csv_ = new QRadioButton(QCoreApplication::translate("LogExportFormatDialog", "CSV(ﾀﾞｲｼﾞｪｽﾄ)"), group);
    text_ = new QRadioButton(QCoreApplication::translate("LogExportFormatDialog", "ﾃｷｽﾄ"), group);
    csv_->setChecked(true);
    // Files are Japanese as they always were; English only when asked for, export by export.
    english_ = new QCheckBox(QCoreApplication::translate("LogExportFormatDialog", "英語で書き出す"), group);
    auto* choices = new QVBoxLayout(group);
    choices->addWidget(csv_);
    choices->addWidget(text_);
    choices->addWidget(english_);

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
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    group->setMinimumWidth(170);
}

LogExportFormat LogExportFormatDialog::format() const
{
    // Any state other than the text button being checked counts as CSV.
    return text_->isChecked() ? LogExportFormat::Text : LogExportFormat::Csv;
}

commset::Language LogExportFormatDialog::language() const
{
    return english_->isChecked() ? commset::Language::English : commset::Language::Japanese;
}

std::optional<LogExportChoice> askLogExport(QWidget* parent)
{
    LogExportFormatDialog dialog(parent);
    // Closing the window also rejects the dialog, so that case gives no choice either.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return LogExportChoice {dialog.format(), dialog.language()};
}

std::optional<LogExportFormat> askLogExportFormat(QWidget* parent)
{
    const std::optional<LogExportChoice> choice = askLogExport(parent);
    if (!choice)
        return std::nullopt;
    return choice->format;
}

} // namespace wirelisk::app
