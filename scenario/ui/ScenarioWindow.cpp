/*
 * Shows a loaded scenario as a two-level tree of cases and steps, and drives one run at a time on
 * a worker thread. openFile reads a file and rebuilds progress_. run calls prepare_, rebuilds the
 * tree and starts worker_, which runs runScenario against the GuiPortHost with a Relay as listener
 * and a StopSignal. The Relay queues each event back here: progress_ is updated and the matching
 * row, the summary and the detail pane are redrawn from it. The worker's last act is to queue
 * finish, which joins it, so running() stays true until then. openFile refuses while running, so
 * the worker's scenario_ never changes under it.
 */
#include "scenario/ui/ScenarioWindow.h"

#include "scenario/ScenarioReader.h"
#include "scenario/ScenarioReports.h"
#include "scenario/ui/GuiPortHost.h"
#include "ui/MessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wirelisk::scenario {

namespace {

// The order matches the header labels set in the constructor. ColumnCount gives the tree its
// number of columns.
enum Column { NameColumn, LineColumn, StateColumn, TimeColumn, MessageColumn, ColumnCount };

QString qs(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Waiting yields an invalid QColor, so callers give Waiting an empty brush instead.
QColor stateColor(StepState state)
{
    switch (state) {
    case StepState::Running:
        return QColor(0xFF, 0xEE, 0x99);
    case StepState::Passed:
        return QColor(0xC6, 0xEF, 0xC6);
    case StepState::Failed:
        return QColor(0xF6, 0xC0, 0xC0);
    case StepState::Skipped:
        return QColor(0xE4, 0xE4, 0xE4);
    case StepState::Waiting:
        break;
    }
    return {};
}

// For example, 1.5 becomes "1.500" followed by the translated unit text.
QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 3) + QCoreApplication::translate("ScenarioWindow", " 秒");
}

} // namespace

// Hands the runner's events to the window as queued calls; lives on the runner's thread. A call
// that arrives after the window has gone is dropped by Qt with its context.
class ScenarioWindow::Relay : public ScenarioListener {
public:
    // Only the window pointer is kept; every event becomes a lambda run later on the window's
    // thread.
    explicit Relay(ScenarioWindow* window) : window_(window) {}

    void caseStarted(std::size_t c) override
    {
        // The indexes are captured by value so nothing refers to runner-thread data when the
        // lambda runs.
        post([c](ScenarioWindow& w) {
            w.progress_.caseStarted(c);
            w.showCase(c);
        });
    }
    void stepStarted(std::size_t c, std::size_t s) override
    {
        post([c, s](ScenarioWindow& w) {
            w.progress_.stepStarted(c, s);
            w.showStep(c, s);
            w.showSummary();
        });
    }
    void stepDone(std::size_t c, std::size_t s, const StepResult& result) override
    {
        post([c, s, result](ScenarioWindow& w) {
            w.progress_.stepDone(c, s, result);
            w.showStep(c, s);
            w.showSummary();
        });
    }
    void caseDone(std::size_t c, const CaseResult& result) override
    {
        // Only the copy is trimmed; the runner's own result is left as it was.
        CaseResult brief = result;
        brief.excerpt.clear(); // the window's log has the records
        post([c, brief](ScenarioWindow& w) {
            w.progress_.caseDone(c, brief);
            w.showCase(c);
            w.showSummary();
        });
    }

private:
    template <class F>
    void post(F f)
    {
        ScenarioWindow* window = window_;
        // With the window as context, Qt runs f on the window's thread and not on the calling
        // runner thread.
        QMetaObject::invokeMethod(window, [window, f] { f(*window); }, Qt::QueuedConnection);
    }

    ScenarioWindow* window_;
};

ScenarioWindow::ScenarioWindow(GuiPortHost& host, Prepare prepare, QWidget* parent)
    : QDialog(parent), host_(host), prepare_(std::move(prepare))
{
    setObjectName(QStringLiteral("ScenarioWindow"));
    setWindowTitle(QCoreApplication::translate("ScenarioWindow", "ﾃｽﾄｼﾅﾘｵ"));
    setModal(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    fileLabel_ = new QLabel(QCoreApplication::translate("ScenarioWindow", "ｼﾅﾘｵが開かれていません。"), this);
    fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileLabel_->setObjectName(QStringLiteral("scenarioFile"));

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("scenarioSteps"));
    tree_->setColumnCount(ColumnCount);
    tree_->setHeaderLabels({QCoreApplication::translate("ScenarioWindow", "ｹｰｽ / ｽﾃｯﾌﾟ"),
        QCoreApplication::translate("ScenarioWindow", "行"), QCoreApplication::translate("ScenarioWindow", "状態"),
        QCoreApplication::translate("ScenarioWindow", "時刻"), QCoreApplication::translate("ScenarioWindow", "内容")});
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(false);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(NameColumn, 410);
    tree_->setColumnWidth(LineColumn, 40);
    tree_->setColumnWidth(StateColumn, 80);
    tree_->setColumnWidth(TimeColumn, 110);
    // Moving the selection redraws the detail pane from progress_.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { showDetail(); });

    detail_ = new QPlainTextEdit(this);
    detail_->setObjectName(QStringLiteral("scenarioDetail"));
    detail_->setReadOnly(true);
    detail_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    detail_->setFont(fixed);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(tree_);
    splitter->addWidget(detail_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("scenarioSummary"));
    // Its colour is the verdict; the margin is part of the size the layout gives it from the start.
    summary_->setMargin(4);
    summary_->setAutoFillBackground(true);

    openButton_ = new QPushButton(QCoreApplication::translate("ScenarioWindow", "開く(&O)..."), this);
    runButton_ = new QPushButton(QCoreApplication::translate("ScenarioWindow", "実行(&R)"), this);
    stopButton_ = new QPushButton(QCoreApplication::translate("ScenarioWindow", "停止(&S)"), this);
    auto* closeButton = new QPushButton(QCoreApplication::translate("ScenarioWindow", "閉じる"), this);
    runButton_->setDefault(true);
    connect(openButton_, &QPushButton::clicked, this, &ScenarioWindow::openAsked);
    connect(runButton_, &QPushButton::clicked, this, [this] { run(); });
    connect(stopButton_, &QPushButton::clicked, this, &ScenarioWindow::stopRun);
    // Closing goes through closeEvent, so a running scenario is asked to stop instead of the
    // window closing.
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openButton_);
    buttons->addWidget(runButton_);
    buttons->addWidget(stopButton_);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel_);
    layout->addWidget(splitter, 1);
    layout->addWidget(summary_);
    layout->addLayout(buttons);
    resize(900, 540);
    // With nothing loaded, the summary shows its prompt, and only the open button is enabled.
    showSummary();
    updateButtons();
}

ScenarioWindow::~ScenarioWindow()
{
    // The worker captures this, so it must be joined before the window's members go away.
    abandonRun();
}

QString ScenarioWindow::stateText(StepState state)
{
    switch (state) {
    case StepState::Waiting:
        return QCoreApplication::translate("ScenarioWindow", "待機");
    case StepState::Running:
        return QCoreApplication::translate("ScenarioWindow", "実行中");
    case StepState::Passed:
        return QCoreApplication::translate("ScenarioWindow", "合格");
    case StepState::Failed:
        return QCoreApplication::translate("ScenarioWindow", "不合格");
    case StepState::Skipped:
        return QCoreApplication::translate("ScenarioWindow", "ｽｷｯﾌﾟ");
    }
    return {};
}

QString ScenarioWindow::caseText(CaseState state)
{
    switch (state) {
    case CaseState::Waiting:
        return QCoreApplication::translate("ScenarioWindow", "待機");
    case CaseState::Running:
        return QCoreApplication::translate("ScenarioWindow", "実行中");
    case CaseState::Passed:
        return QCoreApplication::translate("ScenarioWindow", "合格");
    case CaseState::Failed:
        return QCoreApplication::translate("ScenarioWindow", "不合格");
    case CaseState::Stopped:
        return QCoreApplication::translate("ScenarioWindow", "停止");
    }
    return {};
}

void ScenarioWindow::openAsked()
{
    if (running())
        return;
    const QString path = QFileDialog::getOpenFileName(this, QCoreApplication::translate("ScenarioWindow", "ﾃｽﾄｼﾅﾘｵを開く"),
        QString(), QStringLiteral("Wirelisk Test Scenario(*.wkt);;All Files(*)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        openFile(path);
}

bool ScenarioWindow::openFile(const QString& path)
{
    if (running())
        return false;
    Scenario read;
    std::string error;
    // Reading goes into a local first, so a file that fails leaves the loaded scenario and its
    // progress as they were.
    if (!loadScenario(path.toStdString(), read, error)) {
        ui::showMessage(this, QCoreApplication::translate("ScenarioWindow", "ﾃｽﾄｼﾅﾘｵを読み込めません。\n\n") + qs(error),
            ui::MessageKind::Error);
        return false;
    }
    scenario_ = std::move(read);
    loaded_ = true;
    // Progress is rebuilt from the new scenario so its case and step indexes match the tree built
    // next.
    progress_ = RunProgress(scenario_);
    fileLabel_->setText(QStringLiteral("%1  (%2)").arg(qs(scenario_.name), QDir::toNativeSeparators(path)));
    setWindowTitle(qs(scenario_.name) + QCoreApplication::translate("ScenarioWindow", " - ﾃｽﾄｼﾅﾘｵ"));
    fillTree();
    showSummary();
    updateButtons();
    return true;
}

void ScenarioWindow::fillTree()
{
    tree_->clear();
    for (std::size_t c = 0; c < scenario_.cases.size(); ++c) {
        const TestCase& testCase = scenario_.cases[c];
        auto* caseItem = new QTreeWidgetItem(tree_);
        caseItem->setText(NameColumn, qs(testCase.name));
        caseItem->setText(LineColumn, QString::number(testCase.line));
        QFont bold = caseItem->font(NameColumn);
        bold.setBold(true);
        caseItem->setFont(NameColumn, bold);
        for (const Step& step : testCase.steps) {
            auto* stepItem = new QTreeWidgetItem(caseItem);
            stepItem->setText(NameColumn, qs(step.describe()));
            stepItem->setText(LineColumn, QString::number(step.line));
        }
        caseItem->setExpanded(true);
        // Each row's state, colour and time are drawn from progress_. After a load or reset these
        // show the starting state.
        showCase(c);
        for (std::size_t s = 0; s < testCase.steps.size(); ++s)
            showStep(c, s);
    }
}

void ScenarioWindow::showStep(std::size_t c, std::size_t s)
{
    QTreeWidgetItem* caseItem = tree_->topLevelItem(static_cast<int>(c));
    // Events for rows the tree does not have are ignored.
    QTreeWidgetItem* item = caseItem ? caseItem->child(static_cast<int>(s)) : nullptr;
    if (item == nullptr)
        return;
    const StepState state = progress_.stepState(c, s);
    const StepResult& result = progress_.stepResult(c, s);
    item->setText(StateColumn, stateText(state));
    item->setBackground(StateColumn, state == StepState::Waiting ? QBrush() : QBrush(stateColor(state)));
    // A step skipped at 2.25 s shows its time; one skipped with atSeconds 0 shows none.
    const bool decided = state == StepState::Passed || state == StepState::Failed || (state == StepState::Skipped && result.atSeconds > 0);
    item->setText(TimeColumn, decided ? secondsText(result.atSeconds) : QString());
    item->setText(MessageColumn, state == StepState::Failed || state == StepState::Skipped ? qs(result.message) : QString());
    if (state == StepState::Failed)
        item->setToolTip(MessageColumn, qs(failureText(scenario_.cases[c].steps[s], result)).trimmed());
    if (state == StepState::Running)
        tree_->scrollToItem(item);
    // The first failure is shown in the detail pane unless the user looks at something else.
    if (state == StepState::Failed && tree_->currentItem() == nullptr)
        tree_->setCurrentItem(item);
    // Keeps the detail pane in step with a selected row whose state just changed.
    if (item == tree_->currentItem())
        showDetail();
}

void ScenarioWindow::showCase(std::size_t c)
{
    QTreeWidgetItem* item = tree_->topLevelItem(static_cast<int>(c));
    if (item == nullptr)
        return;
    const CaseState state = progress_.caseState(c);
    item->setText(StateColumn, caseText(state));
    // A case borrows a step state's colour; Stopped takes Skipped's colour and Waiting gets no
    // brush.
    const StepState look = state == CaseState::Passed ? StepState::Passed
        : state == CaseState::Failed                  ? StepState::Failed
        : state == CaseState::Running                 ? StepState::Running
        : state == CaseState::Stopped                 ? StepState::Skipped
                                                      : StepState::Waiting;
    item->setBackground(StateColumn, look == StepState::Waiting ? QBrush() : QBrush(stateColor(look)));
    const bool ended = state == CaseState::Passed || state == CaseState::Failed || state == CaseState::Stopped;
    // A case shows how long it took, a step when it was decided.
    item->setText(TimeColumn,
        ended ? QCoreApplication::translate("ScenarioWindow", "所要 ") + secondsText(progress_.caseSeconds(c)) : QString());
}

QString ScenarioWindow::summaryText() const
{
    if (!loaded_)
        return QCoreApplication::translate("ScenarioWindow", "ｼﾅﾘｵを開いてください。");
    // The step counts and the case counts come from progress_, and the total number of cases from
    // caseCount().
    const RunCounts n = progress_.counts();
    QString text = QCoreApplication::translate(
        "ScenarioWindow", "ｽﾃｯﾌﾟ: 合格 %1  不合格 %2  ｽｷｯﾌﾟ %3  未実行 %4    ｹｰｽ: 合格 %5 / 不合格 %6 / 全 %7")
                       .arg(n.passed)
                       .arg(n.failed)
                       .arg(n.skipped)
                       .arg(n.waiting)
                       .arg(n.casesPassed)
                       .arg(n.casesFailed)
                       .arg(progress_.caseCount());
    // A finished run adds its total time and a stop mark when it was stopped. A run still going
    // adds a running mark. A loaded scenario not yet run adds nothing.
    if (progress_.done())
        text += QStringLiteral("    ") + secondsText(progress_.seconds())
            + (progress_.stopped() ? QCoreApplication::translate("ScenarioWindow", "  (停止)") : QString());
    else if (running())
        text += QCoreApplication::translate("ScenarioWindow", "    実行中...");
    return text;
}

void ScenarioWindow::showSummary()
{
    summary_->setText(summaryText());
    // The verdict at a glance: red when a case failed, green when all passed.
    const RunCounts n = progress_.counts();
    // The colour is chosen only once the run is done, and a failed case outranks a stop: a stopped
    // run with one failed case shows the failure colour. Until then the label takes the window's
    // own colour.
    const QColor color = !progress_.done() ? palette().color(QPalette::Window)
        : n.casesFailed > 0                ? stateColor(StepState::Failed)
        : progress_.stopped()              ? stateColor(StepState::Skipped)
                                           : stateColor(StepState::Passed);
    // setAutoFillBackground paints with the Window role, so the label's palette is changed and set
    // back.
    QPalette look = summary_->palette();
    look.setColor(QPalette::Window, color);
    summary_->setPalette(look);
}

QString ScenarioWindow::detailText() const
{
    return detail_->toPlainText();
}

void ScenarioWindow::showDetail()
{
    QTreeWidgetItem* item = tree_->currentItem();
    QTreeWidgetItem* parent = item ? item->parent() : nullptr;
    // Case rows and an empty selection have no parent, so only step rows fill the pane.
    if (parent == nullptr) {
        detail_->clear();
        return;
    }
    // The row's position gives the scenario indexes, because fillTree builds rows in scenario_
    // order.
    const auto c = static_cast<std::size_t>(tree_->indexOfTopLevelItem(parent));
    const auto s = static_cast<std::size_t>(parent->indexOfChild(item));
    const StepState state = progress_.stepState(c, s);
    const StepResult& result = progress_.stepResult(c, s);
    const Step& step = scenario_.cases[c].steps[s];
    // A failure's text names the line and the step itself.
    QString text = state == StepState::Failed ? QString() : QStringLiteral("line %1: %2\n").arg(step.line).arg(qs(step.describe()));
    if (state == StepState::Failed)
        text += qs(failureText(step, result));
    else if (state == StepState::Skipped && !result.message.empty())
        text += qs(result.message) + QLatin1Char('\n');
    detail_->setPlainText(text);
}

void ScenarioWindow::updateButtons()
{
    const bool busy = running();
    openButton_->setEnabled(!busy);
    // A file with no cases can load but cannot be run.
    runButton_->setEnabled(!busy && loaded_ && !scenario_.cases.empty());
    stopButton_->setEnabled(busy);
}

bool ScenarioWindow::run()
{
    if (running() || !loaded_)
        return false;
    // With no prepare_ set, the run starts without this step.
    if (prepare_ && !prepare_(scenario_))
        return false;
    // Old states are cleared and the selection is dropped, so showStep can select the first
    // failure of this run.
    progress_.reset();
    fillTree();
    tree_->setCurrentItem(nullptr);
    // A fresh relay and stop signal are made for each run. They are replaced only here, when no
    // worker runs, so the raw pointers the worker gets stay valid until it is joined.
    relay_ = std::make_unique<Relay>(this);
    stop_ = std::make_unique<StopSignal>();
    // A previous abandonRun may have left the host closed, and a closed host would refuse every
    // call of this run.
    host_.open();
    worker_ = std::thread([this, relay = relay_.get(), stop = stop_.get()] {
        const ScenarioResult result = runScenario(scenario_, host_, relay, stop);
        // The result is trimmed on the worker's thread, before the copy crosses to the window.
        ScenarioResult brief = result;
        for (CaseResult& c : brief.cases)
            c.excerpt.clear();
        QMetaObject::invokeMethod(this, [this, brief] { finish(brief); }, Qt::QueuedConnection);
    });
    showSummary();
    updateButtons();
    return true;
}

void ScenarioWindow::finish(const ScenarioResult& result)
{
    // The join returns at once, because queuing this call was the worker's last statement.
    if (worker_.joinable())
        worker_.join(); // it has posted this as its last act
    progress_.finished(result);
    showSummary();
    updateButtons();
    emit runFinished();
}

void ScenarioWindow::stopRun()
{
    // This only asks. The worker still ends through finish, so the buttons and summary update
    // then. Before any run, stop_ is null and nothing happens.
    if (stop_)
        stop_->request();
}

void ScenarioWindow::abandonRun()
{
    if (!worker_.joinable())
        return;
    // The host is closed before the join. The join blocks this thread, so a runner waiting on a
    // posted call would otherwise never be released. Closing makes that call return false.
    stop_->request();
    host_.close();
    worker_.join();
}

void ScenarioWindow::closeEvent(QCloseEvent* event)
{
    // A running scenario keeps its window: stopped first.
    if (running()) {
        stopRun();
        // The window stays open. Once finish has run, running() is false and closing goes through.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace wirelisk::scenario
