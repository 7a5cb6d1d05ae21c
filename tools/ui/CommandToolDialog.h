#pragma once
// "コマンド発行ツール": pick one of the eight network commands in the tree, adjust the host name and
// the parameter, and "実行" runs it with its output shown below as it arrives (each run clears it
// first). Selecting a command first runs its help into the upper field (not for "nslookup"),
// shown from its top. While a command runs the button aborts it (the whole process group ends),
// the status shows the elapsed time every 100 ms, and the dialog refuses to close. A program that
// cannot be started shows "コマンド起動に失敗しました。" as the status.
//
// What runs is this system's own program for each command (CommandTool.h), shown beside its name
// in the tree and started directly from an argument vector by a CommandRunner; the "コマンド" field
// shows the line as it runs. Output is decoded as the system locale's text (UTF-8).
// User-interface thread only.
#include "tools/CommandRunner.h"
#include "tools/CommandTool.h"

#include <QDialog>
#include <QString>
#include <QStringDecoder>
#include <array>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace wirelisk::tools {

class CommandToolDialog : public QDialog {
    Q_OBJECT
public:
    explicit CommandToolDialog(CommandToolSystem system, QWidget* parent = nullptr);
    ~CommandToolDialog() override;

    QTreeWidget* commandTree() const { return tree_; }
    QLineEdit* hostEdit() const { return host_; }
    QLineEdit* parameterEdit() const { return parameter_; }
    QLineEdit* commandLineField() const { return commandLine_; }
    QLineEdit* statusField() const { return status_; }
    QPushButton* runButton() const { return run_; }
    QPlainTextEdit* helpOutput() const { return helpOutput_; }
    QPlainTextEdit* output() const { return output_; }

    int selectedIndex() const { return index_; }
    bool running() const { return running_; }
    bool helpRunning() const { return running_ && helpMode_; }

    // Selects entry `index` as a click in the tree does (and starts its help run).
    void selectCommand(int index);
    // "実行": runs the shown command line, or aborts the running command.
    void runOrAbort();

    // Closing is refused while a command runs.
    void reject() override;

signals:
    // A run (help or normal) has ended and the dialog is idle again.
    void commandFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuildCommandLine();
    void startRun(const CommandInvocation& invocation, bool help);
    void appendOutput(const QString& text);
    void showTick(long long elapsedMs);
    void finishRun(const CommandOutcome& outcome);
    void setIdleControls();

    CommandToolSystem system_;
    CommandRunner runner_;
    int index_ = 0;
    std::array<QString, 8> parameters_;
    CommandInvocation invocation_; // what "実行" runs, as the "コマンド" field shows it
    std::vector<std::string> runCandidates_;
    std::string runProgram_;
    bool running_ = false;
    bool helpMode_ = false;
    QStringDecoder decoder_;

    QTreeWidget* tree_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* parameter_ = nullptr;
    QLineEdit* commandLine_ = nullptr;
    QLineEdit* status_ = nullptr;
    QPushButton* run_ = nullptr;
    QPlainTextEdit* helpOutput_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
};

} // namespace wirelisk::tools
