/*
 * Drives the command tool window. The constructor fills the tree with each entry and the program
 * that will actually run for it. Selecting a row goes through selectCommand, which restores that
 * entry's remembered parameter, rebuilds invocation_ and starts a help run when helpInvocation
 * offers one. runOrAbort either starts invocation_ or aborts the runner. Every run goes through
 * startRun, whose callbacks post output, ticks and the outcome back to this object as queued
 * calls, so appendOutput, showTick and finishRun all run on the user-interface thread. While
 * running_ is set, the tree, edits and closing are locked; helpMode_ sends output to the upper
 * field.
 */
#include "tools/ui/CommandToolDialog.h"

#include "commset/MessageIds.h"
#include "platform/ChildProcess.h"
#include "ui/FixedFont.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <optional>
#include <utility>

namespace wirelisk::tools {

namespace {

namespace msg = commset::msg::command;

// Both output fields use this 12-point fixed-pitch font, so columns in a command's output line up.
QFont outputFont()
{
    return ui::fixedPitchFont(12);
}

// Sets only the Base role on a copy of the widget's palette, so the other roles stay as they were.
void paintLightYellow(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE0));
    widget->setPalette(palette);
}

// A catalog text with its "%d.%03d" filled with the elapsed seconds and milliseconds.
QString withElapsed(int id, long long elapsedMs)
{
    // The millisecond part is padded to three digits: 12345 ms gives "12.345" and 5007 ms gives
    // "5.007".
    return ui::catalogText(id).replace(QStringLiteral("%d.%03d"),
        QStringLiteral("%1.%2").arg(elapsedMs / 1000).arg(elapsedMs % 1000, 3, 10, QLatin1Char('0')));
}

// Converts with the explicit byte count, so the whole std::string is taken, including any embedded
// NUL.
QString utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// QString::toStdString encodes as UTF-8, the counterpart of the overload above.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

// decoder_ keeps state between chunks, so a multibyte character split across two output reports is
// completed on the next call; startRun resets it for each run.
CommandToolDialog::CommandToolDialog(CommandToolSystem system, QWidget* parent)
    : QDialog(parent)
    , system_(std::move(system))
    , decoder_(QStringDecoder::System)
{
    static_assert(std::tuple_size_v<decltype(parameters_)> == 8, "one parameter per entry");
    // Each entry starts with its own initial parameter. Later edits are stored per entry by the
    // parameter field's handler, so switching commands keeps what was typed for each one.
    const auto entries = commandToolEntries();
    for (std::size_t i = 0; i < entries.size() && i < parameters_.size(); ++i)
        parameters_[i] = utf8(std::string(entries[i].initialParameter));

    setWindowTitle(QCoreApplication::translate("CommandToolDialog", "コマンド発行ツール"));
    setSizeGripEnabled(true);

    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    // Beside each name, what really runs for it here.
    tree_->setColumnCount(2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Column 1 shows the resolved command line. An entry whose executable was not found gets a
        // suffix but stays listed and selectable.
        const CommandInvocation shown = defaultInvocation(static_cast<int>(i), system_);
        QString program = utf8(shown.commandLine());
        if (shown.executable.empty())
            program += QCoreApplication::translate("CommandToolDialog", " (見つかりません)");
        auto* item = new QTreeWidgetItem({utf8(std::string(entries[i].name)), program});
        item->setToolTip(1, program);
        tree_->addTopLevelItem(item);
    }
    // Column 0 fits the names, and the tree width is then fixed, so the right-hand side takes any
    // extra width.
    tree_->resizeColumnToContents(0);
    tree_->setFixedWidth(240);

    host_ = new QLineEdit(QStringLiteral("localhost"), this);
    parameter_ = new QLineEdit(this);
    commandLine_ = new QLineEdit(this);
    commandLine_->setReadOnly(true);
    paintLightYellow(commandLine_);
    status_ = new QLineEdit(this);
    status_->setReadOnly(true);
    paintLightYellow(status_);

    run_ = new QPushButton(ui::catalogText(msg::Run), this);
    // As the default button, Run is pressed by Enter in the line edits.
    run_->setDefault(true);
    run_->setAutoDefault(true);

    helpOutput_ = new QPlainTextEdit(this);
    helpOutput_->setObjectName(QStringLiteral("helpOutput"));
    helpOutput_->setReadOnly(true);
    helpOutput_->setFont(outputFont());
    helpOutput_->setLineWrapMode(QPlainTextEdit::NoWrap);
    paintLightYellow(helpOutput_);
    output_ = new QPlainTextEdit(this);
    output_->setObjectName(QStringLiteral("commandOutput"));
    output_->setReadOnly(true);
    output_->setFont(outputFont());
    output_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QCoreApplication::translate("CommandToolDialog", "ホスト名称(IP)"), this), 0, 0);
    form->addWidget(host_, 0, 1);
    form->addWidget(new QLabel(QCoreApplication::translate("CommandToolDialog", "パラメータ"), this), 1, 0);
    form->addWidget(parameter_, 1, 1);
    form->addWidget(new QLabel(QCoreApplication::translate("CommandToolDialog", "コマンド"), this), 2, 0);
    form->addWidget(commandLine_, 2, 1);
    form->addWidget(new QLabel(QCoreApplication::translate("CommandToolDialog", "状況"), this), 3, 0);
    form->addWidget(status_, 3, 1);
    // Run spans rows 0 and 1 of column 2, beside the host and parameter fields.
    form->addWidget(run_, 0, 2, 2, 1, Qt::AlignTop);

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(helpOutput_, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(tree_);
    top->addLayout(right, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    // The normal run's output takes what the window grows by.
    layout->addWidget(output_, 1);
    resize(640, 560);

    // The row's name, not its position, is mapped back to an entry index.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr)
            selectCommand(commandToolIndex(utf8(item->text(0))));
    });
    connect(host_, &QLineEdit::textChanged, this, &CommandToolDialog::rebuildCommandLine);
    // The edit is saved for the current entry before the rebuild; selectCommand's setText also
    // arrives here and stores the same value.
    connect(parameter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        parameters_[static_cast<std::size_t>(index_)] = text;
        rebuildCommandLine();
    });
    connect(run_, &QPushButton::clicked, this, &CommandToolDialog::runOrAbort);

    // Making row 0 current fires currentItemChanged, so the first entry's fields, command line and
    // help run are set up before the dialog is shown.
    tree_->setCurrentItem(tree_->topLevelItem(0));
}

CommandToolDialog::~CommandToolDialog()
{
    // Its reports are posted to this object, which drops them once it is gone.
    runner_.abort();
    // join follows abort, so the wait is for the aborted run's thread to end.
    runner_.join();
}

// Ignored during a run, because the parameter slot and the output fields belong to the running
// command. An out-of-range index falls back to 0; for example, 9 with eight entries selects the
// first.
void CommandToolDialog::selectCommand(int index)
{
    if (running_)
        return;
    const auto entries = commandToolEntries();
    index_ = index >= 0 && static_cast<std::size_t>(index) < entries.size() ? index : 0;
    // When the tree shows another row, making this one current re-enters through
    // currentItemChanged, which does the work; the return keeps it from being done twice.
    if (QTreeWidgetItem* item = tree_->topLevelItem(index_); item != nullptr && tree_->currentItem() != item) {
        tree_->setCurrentItem(item); // comes back here through the tree
        return;
    }
    output_->clear();
    host_->setEnabled(entries[static_cast<std::size_t>(index_)].takesHost);
    // The rebuild below does not depend on this setText emitting a change signal.
    parameter_->setText(parameters_[static_cast<std::size_t>(index_)]);
    status_->clear();
    helpOutput_->clear();
    rebuildCommandLine();
    // Entries with no help invocation leave the upper field empty.
    if (const std::optional<CommandInvocation> help = helpInvocation(index_, system_))
        startRun(*help, true);
}

void CommandToolDialog::rebuildCommandLine()
{
    // Besides the argument vector, the rebuilt invocation carries the hostRefused flag that
    // runOrAbort checks.
    invocation_ = commandInvocation(index_, utf8(host_->text()), utf8(parameter_->text()), system_);
    commandLine_->setText(utf8(invocation_.commandLine()));
}

void CommandToolDialog::runOrAbort()
{
    // The outcome of an abort still arrives through finishRun, which restores the idle controls.
    if (running_) {
        runner_.abort();
        return;
    }
    // An empty host blocks the run only for the entry named "nslookup"; other entries run with
    // whatever host text there is.
    const bool hostMissing
        = commandToolEntries()[static_cast<std::size_t>(index_)].name == "nslookup" && host_->text().isEmpty();
    // A host that the program would take for an option is no host name either.
    if (hostMissing || invocation_.hostRefused) {
        // Only a refused host also leaves the text in the status field; a missing nslookup host
        // only shows the message box.
        if (invocation_.hostRefused)
            status_->setText(ui::catalogText(msg::HostNameMissing));
        ui::showMessage(this, ui::catalogText(msg::HostNameMissing), ui::MessageKind::Information);
        return;
    }
    status_->clear();
    output_->clear(); // each run's output stands alone
    startRun(invocation_, false);
}

void CommandToolDialog::startRun(const CommandInvocation& invocation, bool help)
{
    // State is set before the runner starts, so the queued reports find helpMode_ and the locked
    // controls already in place. The candidates and program name are kept for the start-failure
    // text.
    helpMode_ = help;
    running_ = true;
    runCandidates_ = invocation.candidates;
    runProgram_ = invocation.argv.empty() ? std::string() : invocation.argv.front();
    // Drops any partial character left over from the previous run.
    decoder_.resetState();
    run_->setText(ui::catalogText(msg::Abort));
    tree_->setEnabled(false);
    host_->setEnabled(false);
    parameter_->setEnabled(false);

    // The runner's thread posts each report here, in order.
    CommandCallbacks callbacks {
        [this](std::string bytes) {
            // The bytes move into the queued lambda, so decoder_ is only ever used on the
            // user-interface thread.
            QMetaObject::invokeMethod(this, [this, bytes = std::move(bytes)] { appendOutput(decoder_(bytes)); },
                Qt::QueuedConnection);
        },
        [this](long long elapsedMs) {
            QMetaObject::invokeMethod(this, [this, elapsedMs] { showTick(elapsedMs); }, Qt::QueuedConnection);
        },
        [this](const CommandOutcome& outcome) {
            QMetaObject::invokeMethod(this, [this, outcome] { finishRun(outcome); }, Qt::QueuedConnection);
        }};
    runner_.start(invocation.executable, invocation.argv, std::move(callbacks));
}

void CommandToolDialog::appendOutput(const QString& text)
{
    // A chunk that decodes to nothing, such as part of a character, adds nothing.
    if (text.isEmpty())
        return;
    QPlainTextEdit* field = helpMode_ ? helpOutput_ : output_;
    QString piece = text;
    // Turns CRLF pairs inside this piece into single newlines.
    piece.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QScrollBar* bar = field->verticalScrollBar();
    // A usage is read from its top; a run's output follows its end unless the user scrolled up.
    const bool follow = !helpMode_ && bar->value() == bar->maximum();
    const int kept = bar->value();
    // Inserting through a cursor at the document's end continues the last piece without starting a
    // new paragraph, as appendPlainText would. The scroll value is then set to the new maximum or
    // put back where it was.
    QTextCursor cursor(field->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(piece);
    bar->setValue(follow ? bar->maximum() : kept);
}

void CommandToolDialog::showTick(long long elapsedMs)
{
    // Ticks that arrive when no run is active are dropped, so they cannot overwrite the final
    // status.
    if (running_)
        status_->setText(withElapsed(msg::RunningElapsed, elapsedMs));
}

void CommandToolDialog::finishRun(const CommandOutcome& outcome)
{
    // The outcome is the runner's last report, so its thread can be joined before another run
    // starts.
    runner_.join();
    if (outcome.end == CommandEnd::StartFailed) {
        QString why;
        // For ENOENT the text lists every name in the invocation's candidates, comma-separated, or
        // the program name when there are none. For any other error it gives the catalog text with
        // the program and the errno text.
        if (outcome.startError == ENOENT) {
            QStringList names;
            for (const std::string& name : runCandidates_)
                names << utf8(name);
            why = QCoreApplication::translate("CommandToolDialog", "コマンドが見つかりません: %1\n")
                      .arg(names.isEmpty() ? utf8(runProgram_) : names.join(QStringLiteral(", ")));
        } else {
            why = ui::catalogText(msg::StartFailed) + QStringLiteral(" (%1: %2)\n").arg(utf8(runProgram_), utf8(platform::errnoText(outcome.startError)));
        }
        appendOutput(why);
        // A failed help run reports only in the field; a failed normal run also shows a message
        // box.
        if (!helpMode_)
            ui::showMessage(this, ui::catalogText(msg::StartFailed), ui::MessageKind::Error);
    }
    QString status;
    if (outcome.end == CommandEnd::StartFailed) {
        status = ui::catalogText(msg::StartFailed);
    } else {
        // For example, a normal run aborted after 1234 ms gives the Finished, Aborted and Elapsed
        // texts joined, the last showing "1.234".
        status = ui::catalogText(helpMode_ ? msg::HelpFinished : msg::Finished);
        if (outcome.end == CommandEnd::Aborted)
            status += ui::catalogText(msg::Aborted);
        else if (outcome.end == CommandEnd::WaitFailed)
            status += ui::catalogText(msg::FailedEnd);
        status += withElapsed(msg::Elapsed, outcome.elapsedMs);
    }
    status_->setText(status);
    if (helpMode_) {
        helpOutput_->moveCursor(QTextCursor::Start);
        helpOutput_->verticalScrollBar()->setValue(0);
    }
    // Raises and activates the window at the end of every run, help runs included.
    raise();
    activateWindow();
    // The flags are cleared before the controls and the signal, so a handler of commandFinished
    // sees running() false and may start another run.
    running_ = false;
    helpMode_ = false;
    setIdleControls();
    emit commandFinished();
}

void CommandToolDialog::setIdleControls()
{
    run_->setText(ui::catalogText(msg::Run));
    tree_->setEnabled(true);
    parameter_->setEnabled(true);
    // The host field is re-enabled only for entries that take a host, as in selectCommand.
    host_->setEnabled(commandToolEntries()[static_cast<std::size_t>(index_)].takesHost);
}

// Escape reaches reject and the window's close button reaches closeEvent; both are refused while a
// run is active.
void CommandToolDialog::reject()
{
    if (running_)
        return;
    QDialog::reject();
}

void CommandToolDialog::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace wirelisk::tools
