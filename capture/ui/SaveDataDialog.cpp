/*
 * Builds the save dialog and turns its widgets into a SaveRequest. The constructor lays out a
 * read-only packet count, the first and last edits preset to the whole store, the "only shown" box
 * checked by default, and three format boxes. Each toggle of a format box runs updateFormats, so
 * at most one can be checked through the window. request() reads the widgets as they stand.
 * accept() validates the range against the count held since construction, and keeps the dialog
 * open until the range passes.
 */
#include "capture/ui/SaveDataDialog.h"

#include "capture/ui/CaptureMessageBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace wirelisk::capture {
namespace {

// Makes a digit-only edit of up to six characters. The pattern also accepts an empty field, which
// request() reads as 0 through toLongLong. The width fits seven zeros plus a 12-pixel margin.
QLineEdit* numberEdit(QWidget* parent, std::size_t value)
{
    auto* edit = new QLineEdit(QString::number(static_cast<qulonglong>(value)), parent);
    edit->setMaxLength(6);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edit));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    return edit;
}

} // namespace

SaveDataDialog::SaveDataDialog(std::size_t count, QWidget* parent) : QDialog(parent), count_(count)
{
    setWindowTitle(QCoreApplication::translate("SaveDataDialog", "保存ﾃﾞｰﾀ設定"));
    auto* countEdit = new QLineEdit(QString::number(static_cast<qulonglong>(count)), this);
    countEdit->setReadOnly(true);
    countEdit->setObjectName(QStringLiteral("count"));
    // With no packets both ends start at 0; otherwise the preset range is 1..count, i.e. every
    // packet.
    first_ = numberEdit(this, count > 0 ? 1 : 0);
    last_ = numberEdit(this, count);
    onlyShown_ = new QCheckBox(QCoreApplication::translate("SaveDataDialog", "表示中ﾃﾞｰﾀのみ対象"), this);
    onlyShown_->setChecked(true);
    text_ = new QCheckBox(QCoreApplication::translate("SaveDataDialog", "ﾃｷｽﾄ形式"), this);
    csv_ = new QCheckBox(QCoreApplication::translate("SaveDataDialog", "CSV出力(ﾀﾞｲｼﾞｪｽﾄ)"), this);
    pcap_ = new QCheckBox(QCoreApplication::translate("SaveDataDialog", "pcap形式"), this);
    for (QCheckBox* box : {text_, csv_, pcap_})
        connect(box, &QCheckBox::toggled, this, &SaveDataDialog::updateFormats);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QCoreApplication::translate("SaveDataDialog", "件数"), this), 0, 0);
    grid->addWidget(countEdit, 0, 1);
    auto* range = new QHBoxLayout;
    range->addWidget(first_);
    range->addWidget(new QLabel(QCoreApplication::translate("SaveDataDialog", "～"), this));
    range->addWidget(last_);
    range->addStretch();
    grid->addLayout(range, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SaveDataDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SaveDataDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    for (QCheckBox* box : {onlyShown_, text_, csv_, pcap_})
        layout->addWidget(box);
    layout->addWidget(buttons);
}

// Recomputes every box after any toggle. Example: checking CSV leaves text and pcap with a checked
// "other" and disables them, while CSV stays enabled because no other box is checked; unchecking
// CSV enables all three again.
void SaveDataDialog::updateFormats()
{
    // One form at a time: a checked one disables the others.
    for (QCheckBox* box : {text_, csv_, pcap_}) {
        bool otherChecked = false;
        for (QCheckBox* other : {text_, csv_, pcap_})
            otherChecked = otherChecked || (other != box && other->isChecked());
        box->setEnabled(!otherChecked);
    }
}

SaveRequest SaveDataDialog::request() const
{
    SaveRequest request;
    request.first = first_->text().toLongLong();
    request.last = last_->text().toLongLong();
    request.onlyShown = onlyShown_->isChecked();
    // Text wins over CSV, and CSV over pcap, if more than one box was checked programmatically
    // through the accessors.
    request.format = text_->isChecked() ? SaveFormat::Text
        : csv_->isChecked()             ? SaveFormat::Csv
        : pcap_->isChecked()            ? SaveFormat::Pcap
                                        : SaveFormat::PacketLog;
    return request;
}

// Returning without QDialog::accept() leaves the dialog open after the error message, so the user
// can correct the range.
void SaveDataDialog::accept()
{
    const SaveRequest chosen = request();
    if (!isValidSaveRange(chosen.first, chosen.last, count_)) {
        showCaptureMessage(this, ui::catalogText(commset::msg::box::BadInput), ui::MessageKind::Error);
        return;
    }
    QDialog::accept();
}

} // namespace wirelisk::capture
