#pragma once
// ScenarioWindow: a test scenario opened in the main window and run on its ports. It lists the
// cases and their steps, each step's state (waiting, running, passed, failed with what was
// expected, what arrived and when, skipped), each case's verdict and a summary of the counts and
// the time. The run goes on a thread of its own against a GuiPortHost; its events come back to
// this window as queued calls, so the user-interface thread never waits for it. "停止" ends it.
// What must happen before a run (asking about running ports and unsaved changes, making the
// scenario's set the window's) is the owner's, given as `prepare`.
// User-interface thread only.
#include "scenario/RunProgress.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioRunner.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wirelisk::scenario {

class GuiPortHost;

class ScenarioWindow : public QDialog {
    Q_OBJECT
public:
    // False: the run does not start (the user declined, or the set could not be taken).
    using Prepare = std::function<bool(const Scenario&)>;

    ScenarioWindow(GuiPortHost& host, Prepare prepare, QWidget* parent = nullptr);
    ~ScenarioWindow() override;

    // The open dialog, then openFile.
    void openAsked();
    // Reads the scenario (a message names the line and key when it does not read) and lists it.
    bool openFile(const QString& path);
    // Starts the run (after `prepare`); false when it did not start.
    bool run();
    // Asks a running run to end; it ends shortly after, with runFinished.
    void stopRun();
    // Ends a run at once and waits for its thread (the window's ports are going away).
    void abandonRun();

    bool running() const { return worker_.joinable(); }
    const Scenario& scenario() const { return scenario_; }
    const RunProgress& progress() const { return progress_; }
    QTreeWidget& tree() { return *tree_; }
    QString summaryText() const;
    QString detailText() const;

    // The texts of a step's state as the list shows them.
    static QString stateText(StepState state);
    static QString caseText(CaseState state);

signals:
    void runFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Relay;

    void fillTree();
    void showStep(std::size_t caseIndex, std::size_t stepIndex);
    void showCase(std::size_t caseIndex);
    void showSummary();
    void showDetail();
    void updateButtons();
    void finish(const ScenarioResult& result);

    GuiPortHost& host_;
    Prepare prepare_;
    Scenario scenario_;
    bool loaded_ = false;
    RunProgress progress_;
    std::unique_ptr<Relay> relay_;
    std::unique_ptr<StopSignal> stop_;
    std::thread worker_;

    QLabel* fileLabel_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPlainTextEdit* detail_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
};

} // namespace wirelisk::scenario
