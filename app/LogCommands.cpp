/*
 * Runs the log commands of the frame: reading, saving and exporting the log store, clearing it,
 * and turning selected records into a rules file. Each file command asks for a path with a
 * QFileDialog seeded from a path kept in the current set, and writes the chosen path back into the
 * set. It then calls the log library and shows a message for any status other than Ok. unsaved_
 * records whether there are records to keep; reading, a successful save and clearing reset it.
 * While it is set, mayDiscardRecords asks before records are replaced.
 */
#include "app/LogCommands.h"

#include "app/LogExportFormatDialog.h"
#include "commset/MessageIds.h"
#include "ui/MessageBox.h"
#include "log/LogExport.h"
#include "log/LogFile.h"
#include "log/LogFileStatus.h"
#include "log/RulesFromLog.h"
#include "commset/TextSetFile.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace wirelisk::app {

namespace msg = commset::msg;

using ui::catalogText;
using ui::MessageKind;
using ui::showMessage;

namespace {

// Ok stays silent; every other status is shown as an error through its catalogue message.
void reportStatus(QWidget* window, log::LogFileStatus status)
{
    if (status != log::LogFileStatus::Ok)
        showMessage(window, catalogText(log::logFileStatusMessageId(status)), MessageKind::Error);
}

// The name the save dialog offers: "rules.wkt" in the set's folder, or where the dialog is.
std::string rulesPathBeside(const std::string& setPath)
{
    // For example "/data/set" gives "/data/rules.wkt"; a path without a slash gives the bare name,
    // leaving the folder to the dialog.
    const std::size_t slash = setPath.find_last_of('/');
    return slash == std::string::npos ? std::string("rules.wkt") : setPath.substr(0, slash + 1) + "rules.wkt";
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
    // Cancelling, or accepting with no file chosen, returns with the set's log path unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = dialog.selectedFiles().front().toStdString();
    // The path is remembered whenever read went ahead, even if reading reported an error status.
    if (read(path))
        c_.set->logFilePath = path;
}

bool LogCommands::mayDiscardRecords()
{
    // No question is asked when nothing is unsaved or the store is empty; otherwise the user's
    // answer decides.
    return !unsaved_ || c_.store->empty()
        || showMessage(c_.window, catalogText(msg::box::ClearLogQuestion), MessageKind::Question);
}

bool LogCommands::read(const std::string& path)
{
    if (!mayDiscardRecords())
        return false;
    // The status is only reported; unsaved_ is cleared and the title refreshed whatever it was.
    reportStatus(c_.window, log::readLogFile(*c_.store, path));
    unsaved_ = false;
    c_.refreshTitleAndFlags();
    return true;
}

bool LogCommands::refuseEmpty()
{
    // Returns true when it refused and showed the no-data message, so callers stop on true.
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
    // An empty string means the user cancelled; every caller tests for it.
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
    // The path is stored before writing, so it is kept even when the write fails.
    c_.set->logFilePath = path;
    const log::LogFileStatus status = log::writeLogFile(*c_.store, path);
    reportStatus(c_.window, status);
    // Only a successful write clears unsaved_, so a failed save still counts as unsaved.
    if (status == log::LogFileStatus::Ok)
        unsaved_ = false;
}

void LogCommands::exportAsked()
{
    if (refuseEmpty())
        return;
    const auto choice = askLogExport(c_.window);
    if (!choice)
        return;
    if (choice->format == LogExportFormat::Csv) {
        const std::string path = askSavePath(c_.set->csvFilePath, csvFilter(), QStringLiteral("csv"));
        if (path.empty())
            return;
        c_.set->csvFilePath = path;
        reportStatus(c_.window, log::exportCsv(*c_.store, path, choice->language));
    } else {
        const std::string path = askSavePath(c_.set->textFilePath, textFilter(), QStringLiteral("txt"));
        if (path.empty())
            return;
        c_.set->textFilePath = path;
        reportStatus(c_.window, log::exportText(*c_.store, path, choice->language));
    }
}

void LogCommands::rulesFromSelection(const std::vector<log::LogRecord>& records)
{
    // Works on a copy, so the current set's rules stay as they are and only the saved file gets
    // the new ones.
    commset::CommSet set = *c_.set;
    std::vector<std::string> warnings;
    std::size_t made = 0;
    for (std::int32_t port = 0; port < 2; ++port) {
        // A TcpClient port sends the requests, so its requests are sent records; for any other
        // type, they are received records.
        const auto side = set.ports[port].commType == commset::TcpClient ? log::RequestSide::Sent : log::RequestSide::Received;
        log::RulesFromLogResult result = log::rulesFromRecords(records, side, port);
        warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
        // Only this port's entry of the result is used; a port with no new rules keeps the rules
        // copied from the set.
        if (result.rules[port].empty())
            continue;
        made += result.rules[port].size();
        set.ports[port].rules = std::move(result.rules[port]);
    }
    // made counts rules over both ports; with none, nothing is asked or saved.
    if (made == 0) {
        showMessage(c_.window, QCoreApplication::translate("LogCommands", "選択範囲に応答のある要求がありません。"), MessageKind::Information);
        return;
    }
    const std::string path = askSavePath(rulesPathBeside(c_.set->documentPath), QStringLiteral("Wirelisk Text Set(*.wkt)"), QStringLiteral("wkt"));
    if (path.empty())
        return;
    std::string error;
    if (!commset::saveTextSet(set, path, error)) {
        showMessage(c_.window, QString::fromStdString("'" + path + "': " + error), MessageKind::Error);
        return;
    }
    // Warnings are shown only after the file has been saved, together in one message.
    if (!warnings.empty()) {
        QString text = QCoreApplication::translate("LogCommands", "一部の記録は応答ルールになりませんでした。");
        for (const std::string& warning : warnings)
            text += QStringLiteral("\n") + QString::fromStdString(warning);
        showMessage(c_.window, text, MessageKind::Warning);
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
    // Unlike mayDiscardRecords, this asks even when there is nothing unsaved, as long as the store
    // has records.
    if (c_.store->empty())
        return;
    if (!showMessage(c_.window, catalogText(msg::box::ClearLogQuestion), MessageKind::Question))
        return;
    c_.store->clear();
    unsaved_ = false;
    c_.refreshTitleAndFlags();
}

} // namespace wirelisk::app
