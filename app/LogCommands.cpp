#include "app/LogCommands.h"

#include "app/LogExportFormatDialog.h"
#include "commset/MessageIds.h"
#include "ui/MessageBox.h"
#include "log/LogExport.h"
#include "log/LogFile.h"
#include "log/LogFileStatus.h"

#include <QFileDialog>

namespace wirelisk::app {

namespace msg = commset::msg;

using ui::catalogText;
using ui::MessageKind;
using ui::showMessage;

namespace {

void reportStatus(QWidget* window, log::LogFileStatus status)
{
    if (status != log::LogFileStatus::Ok)
        showMessage(window, catalogText(log::logFileStatusMessageId(status)), MessageKind::Error);
}

} // namespace

QString LogCommands::logFilter()
{
    return QStringLiteral("Wirelisk Log file(*.wkl);;All Files(*)");
}

QString LogCommands::csvFilter()
{
    return QStringLiteral("Wirelisk Log file(*.csv);;All Files(*)");
}

QString LogCommands::textFilter()
{
    return QStringLiteral("Wirelisk Log file(*.txt);;All Files(*)");
}

void LogCommands::readAsked()
{
    QFileDialog dialog(c_.window);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(logFilter());
    dialog.setDefaultSuffix(QStringLiteral("wkl"));
    dialog.selectFile(QString::fromStdString(c_.set->logFilePath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = dialog.selectedFiles().front().toStdString();
    if (read(path))
        c_.set->logFilePath = path;
}

bool LogCommands::mayDiscardRecords()
{
    return !unsaved_ || c_.store->empty()
        || showMessage(c_.window, catalogText(msg::box::ClearLogQuestion), MessageKind::Question);
}

bool LogCommands::read(const std::string& path)
{
    if (!mayDiscardRecords())
        return false;
    reportStatus(c_.window, log::readLogFile(*c_.store, path));
    unsaved_ = false;
    c_.refreshTitleAndFlags();
    return true;
}

bool LogCommands::refuseEmpty()
{
    if (!c_.store->empty())
        return false;
    showMessage(c_.window, catalogText(msg::box::NoLogData), MessageKind::Information);
    return true;
}

std::string LogCommands::askSavePath(const std::string& path, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(c_.window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.selectFile(QString::fromStdString(path));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

void LogCommands::save()
{
    if (refuseEmpty())
        return;
    const std::string path = askSavePath(c_.set->logFilePath, logFilter(), QStringLiteral("wkl"));
    if (path.empty())
        return;
    c_.set->logFilePath = path;
    const log::LogFileStatus status = log::writeLogFile(*c_.store, path);
    reportStatus(c_.window, status);
    if (status == log::LogFileStatus::Ok)
        unsaved_ = false;
}

void LogCommands::exportAsked()
{
    if (refuseEmpty())
        return;
    const auto format = askLogExportFormat(c_.window);
    if (!format)
        return;
    if (*format == LogExportFormat::Csv) {
        const std::string path = askSavePath(c_.set->csvFilePath, csvFilter(), QStringLiteral("csv"));
        if (path.empty())
            return;
        c_.set->csvFilePath = path;
        reportStatus(c_.window, log::exportCsv(*c_.store, path));
    } else {
        const std::string path = askSavePath(c_.set->textFilePath, textFilter(), QStringLiteral("txt"));
        if (path.empty())
            return;
        c_.set->textFilePath = path;
        reportStatus(c_.window, log::exportText(*c_.store, path));
    }
}

void LogCommands::clear()
{
    c_.store->clear();
    unsaved_ = false;
    c_.refreshTitleAndFlags();
}

void LogCommands::clearAsked()
{
    if (c_.store->empty())
        return;
    if (!showMessage(c_.window, catalogText(msg::box::ClearLogQuestion), MessageKind::Question))
        return;
    c_.store->clear();
    unsaved_ = false;
    c_.refreshTitleAndFlags();
}

} // namespace wirelisk::app
