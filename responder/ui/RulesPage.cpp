/*
 * Shows one port's responder rules as a numbered list that the user can add to, edit, delete and
 * reorder, and tests a typed message against those rules. The page keeps its own vector rules_.
 * Each edit changes that vector and then calls refresh(), which rebuilds every row, selects a
 * chosen row and sets which buttons are enabled. The test box parses the message as hex or as
 * escaped text. It then builds a separate Responder from the unsaved rules and asks it for a
 * preview, reporting the rule that took the message and a dump of the answer.
 */
#include "responder/ui/RulesPage.h"

#include "responder/Responder.h"
#include "responder/ui/RuleDialog.h"
#include "responder/ui/RuleText.h"
#include "ui/FixedFont.h"

#include <QCoreApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace wirelisk::responder {

namespace {

// Turns auto-default off so a focused button never becomes the dialog's default button, which
// Enter would trigger.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds the list with its five side buttons and the test box, connects them to the page's slots,
// and ends with refresh(-1) so the buttons start in their no-selection state.
RulesPage::RulesPage(QWidget* parent)
    : QWidget(parent)
{
    auto* rulesBox = new QGroupBox(QCoreApplication::translate("RulesPage", "応答ルール（上から順に試し、最初に一致したルールが応答）"), this);
    list_ = new QTreeWidget(rulesBox);
    list_->setObjectName(QStringLiteral("rules"));
    list_->setColumnCount(5);
    list_->setHeaderLabels({QStringLiteral("No."), QCoreApplication::translate("RulesPage", "名前"), QCoreApplication::translate("RulesPage", "一致方法"), QCoreApplication::translate("RulesPage", "一致対象"),
        QCoreApplication::translate("RulesPage", "応答")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->header()->setStretchLastSection(true);
    auto* add = button(QCoreApplication::translate("RulesPage", "追加..."), "add", rulesBox);
    edit_ = button(QCoreApplication::translate("RulesPage", "編集..."), "edit", rulesBox);
    remove_ = button(QCoreApplication::translate("RulesPage", "削除"), "remove", rulesBox);
    up_ = button(QCoreApplication::translate("RulesPage", "上へ"), "up", rulesBox);
    down_ = button(QCoreApplication::translate("RulesPage", "下へ"), "down", rulesBox);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {add, edit_, remove_, up_, down_})
        side->addWidget(b);
    side->addStretch(1);
    auto* rulesRow = new QHBoxLayout(rulesBox);
    rulesRow->addWidget(list_, 1);
    rulesRow->addLayout(side);
    connect(add, &QPushButton::clicked, this, &RulesPage::addRule);
    connect(edit_, &QPushButton::clicked, this, &RulesPage::editRule);
    connect(remove_, &QPushButton::clicked, this, &RulesPage::removeRule);
    connect(up_, &QPushButton::clicked, this, [this] { moveRule(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { moveRule(1); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &RulesPage::editRule);
    // Uses the same enable rules as the end of refresh(): Up needs a row above, and Down needs a
    // row below.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        const int row = selectedRow();
        edit_->setEnabled(row >= 0);
        remove_->setEnabled(row >= 0);
        up_->setEnabled(row > 0);
        down_->setEnabled(row >= 0 && row + 1 < static_cast<int>(rules_.size()));
    });

    auto* testBox = new QGroupBox(QCoreApplication::translate("RulesPage", "テスト（保存前のルールで、受信したものとして応答を作る）"), this);
    message_ = new QLineEdit(testBox);
    message_->setObjectName(QStringLiteral("testMessage"));
    message_->setPlaceholderText(QStringLiteral("01 03 00 00 00 01 84 0A"));
    asHex_ = new QRadioButton(QCoreApplication::translate("RulesPage", "16進"), testBox);
    asHex_->setObjectName(QStringLiteral("testAsHex"));
    asText_ = new QRadioButton(QCoreApplication::translate("RulesPage", "テキスト(\\r \\n \\t \\\\ \\xHH)"), testBox);
    asText_->setObjectName(QStringLiteral("testAsText"));
    asHex_->setChecked(true);
    auto* kinds = new QButtonGroup(testBox);
    kinds->addButton(asHex_);
    kinds->addButton(asText_);
    auto* run = button(QCoreApplication::translate("RulesPage", "テスト"), "testRun", testBox);
    result_ = new QLabel(testBox);
    result_->setObjectName(QStringLiteral("testResult"));
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    answer_ = new QPlainTextEdit(testBox);
    answer_->setObjectName(QStringLiteral("testAnswer"));
    answer_->setReadOnly(true);
    answer_->setLineWrapMode(QPlainTextEdit::NoWrap);
    answer_->setFont(ui::fixedPitchFont(12));
    // A few lines of dump are enough at a glance (longer answers scroll), and keep the dialog small.
    answer_->setMaximumHeight(7 * answer_->fontMetrics().height());
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(message_, 1);
    inputRow->addWidget(asHex_);
    inputRow->addWidget(asText_);
    inputRow->addWidget(run);
    auto* testLayout = new QVBoxLayout(testBox);
    testLayout->addLayout(inputRow);
    testLayout->addWidget(result_);
    testLayout->addWidget(answer_, 1);
    connect(run, &QPushButton::clicked, this, &RulesPage::runTest);
    // Enter runs the test; left alone it would go on to the dialog's default button and close it.
    message_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rulesBox, 1);
    layout->addWidget(testBox);
    refresh(-1);
}

// Returning true consumes Return and Enter in the message field, so the key reaches no other
// widget; every other event goes to the base class.
bool RulesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == message_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runTest();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces the page's copy of the rules and selects the first rule, or nothing when the list is
// empty.
void RulesPage::setRules(const std::vector<RuleSpec>& rules)
{
    rules_ = rules;
    refresh(rules_.empty() ? -1 : 0);
}

// The row is the top-level index of the current item, which matches the index into rules_ because
// refresh() adds one item per rule in order; with no current item it is -1.
int RulesPage::selectedRow() const
{
    QTreeWidgetItem* item = list_->currentItem();
    return item ? list_->indexOfTopLevelItem(item) : -1;
}

// Rebuilds the whole list from rules_ and then selects `select`, or clears the selection when
// `select` is out of range. The enable state is set here because clearing the list may not emit
// currentItemChanged in every case.
void RulesPage::refresh(int select)
{
    list_->clear();
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const RuleSpec& rule = rules_[i];
        auto* item = new QTreeWidgetItem(list_, {QString::number(i + 1), QString::fromStdString(rule.name),
                                                    matchKindText(rule.match), matchSummary(rule), answerSummary(rule)});
        // The match and answer columns can be cut short, so their tooltips carry the full text.
        for (int column = 3; column <= 4; ++column)
            item->setToolTip(column, item->text(column));
    }
    // Only columns 0 to 3 are sized to their contents, because the last column stretches. The
    // match column is then capped at 220 so that a long byte string does not push the answer
    // column out of view.
    for (int column = 0; column < 4; ++column)
        list_->resizeColumnToContents(column);
    list_->setColumnWidth(3, std::min(list_->columnWidth(3), 220));
    if (select >= 0 && select < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(select));
    else
        list_->setCurrentItem(nullptr);
    const int row = selectedRow();
    edit_->setEnabled(row >= 0);
    remove_->setEnabled(row >= 0);
    up_->setEnabled(row > 0);
    down_->setEnabled(row >= 0 && row + 1 < static_cast<int>(rules_.size()));
}

void RulesPage::addRule()
{
    // The count is checked before the dialog opens, and the limit message is shown in the test
    // box's result label.
    if (rules_.size() >= kMaxRules) {
        result_->setText(QCoreApplication::translate("RulesPage", "1つのポートのルールは%1個までです").arg(kMaxRules));
        return;
    }
    RuleSpec fresh;
    fresh.match = "contains";
    fresh.text = std::string();
    RuleDialog dialog(fresh, rules_.size() + 1, this);
    // A cancelled dialog, or one whose rule is not valid, leaves rules_ unchanged.
    if (dialog.exec() != QDialog::Accepted || !dialog.valid())
        return;
    // After the selected rule, or at the end.
    const int row = selectedRow();
    // For example, with three rules and row 1 selected, at is 2, so the new rule becomes number 3
    // and is selected.
    const std::size_t at = row >= 0 ? static_cast<std::size_t>(row) + 1 : rules_.size();
    rules_.insert(rules_.begin() + static_cast<std::ptrdiff_t>(at), dialog.rule());
    refresh(static_cast<int>(at));
}

void RulesPage::editRule()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The dialog gets a copy of the selected rule and its 1-based number; rules_ changes only when
    // the dialog is accepted and its rule is valid.
    RuleDialog dialog(rules_[static_cast<std::size_t>(row)], static_cast<std::size_t>(row) + 1, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.valid())
        return;
    rules_[static_cast<std::size_t>(row)] = dialog.rule();
    refresh(row);
}

void RulesPage::removeRule()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    rules_.erase(rules_.begin() + row);
    // Keeps the selection at the same place, or at the new last row. With three rules and row 2
    // removed, row 1 is selected; removing the only rule gives -1, which means no selection.
    refresh(std::min(row, static_cast<int>(rules_.size()) - 1));
}

void RulesPage::moveRule(int step)
{
    const int row = selectedRow();
    // step is -1 for Up and +1 for Down; a move past either end does nothing.
    const int to = row + step;
    if (row < 0 || to < 0 || to >= static_cast<int>(rules_.size()))
        return;
    std::swap(rules_[static_cast<std::size_t>(row)], rules_[static_cast<std::size_t>(to)]);
    // Selects the moved rule so that repeated clicks keep moving the same rule.
    refresh(to);
}

void RulesPage::runTest()
{
    // The dump is cleared first so that a failed parse or a miss leaves no old answer on screen.
    answer_->clear();
    Bytes message;
    QString error;
    if (asHex_->isChecked()) {
        if (!parseHexMessage(message_->text(), message, error)) {
            result_->setText(error);
            return;
        }
    } else {
        std::string text;
        if (!unescapeText(message_->text(), text, error)) {
            result_->setText(error);
            return;
        }
        // Copies the UTF-8 bytes of the unescaped text into the message without change.
        message.assign(text.begin(), text.end());
    }
    // A responder of its own: nothing counted yet, so the counter is 1, and no run is touched.
    std::vector<std::string> problems;
    // Rules that fail to compile are left out of the responder and reported in `problems`, which
    // is added to every result line below.
    const std::shared_ptr<Responder> responder = Responder::build(rules_, folder_, &problems);
    const std::optional<Hit> hit = responder->preview(message);
    QString problemText;
    for (const std::string& problem : problems)
        problemText += QCoreApplication::translate("RulesPage", "\n使えないルール: ") + QString::fromStdString(problem);
    // With no hit, the result line shows the message length in bytes.
    if (!hit) {
        result_->setText(QCoreApplication::translate("RulesPage", "一致するルールはありません: 受信時動作の応答が働きます (%1バイト)").arg(message.size())
            + problemText);
        return;
    }
    // The hit's index counts the rules that compiled; name it by its place on the page.
    const CompiledRule& compiled = responder->rule(hit->rule);
    std::size_t place = hit->rule;
    for (std::size_t i = 0, compiledSeen = 0; i < rules_.size(); ++i) {
        CompiledRule probe;
        std::string key;
        std::string what;
        if (!compileRule(rules_[i], i + 1, probe, key, what))
            continue;
        // Post-increment compares the count of compiled rules before this one, so the first
        // compiled rule is matched against index 0.
        if (compiledSeen++ == hit->rule) {
            place = i;
            break;
        }
    }
    QString line = QStringLiteral("rule %1").arg(place + 1);
    if (!rules_[place].name.empty())
        line += QStringLiteral(": ") + QString::fromStdString(rules_[place].name);
    // A rule can match but fail to build its answer; the error is shown, and no dump is made.
    if (!hit->error.empty()) {
        result_->setText(line + QCoreApplication::translate("RulesPage", " — 応答できません: ") + QString::fromStdString(hit->error) + problemText);
        return;
    }
    // A rule with no answer and no reply file only takes the message, so nothing is dumped.
    if (!compiled.answers && compiled.file.empty()) {
        result_->setText(line + QCoreApplication::translate("RulesPage", " — 受け取るだけで応答しません") + problemText);
        return;
    }
    // The byte count is for one answer; repeat, delay and closing after sending are added only
    // when they are set.
    QString how = QCoreApplication::translate("RulesPage", "%1バイト").arg(hit->answer.size());
    if (compiled.repeat > 1)
        how += QCoreApplication::translate("RulesPage", " × %1回").arg(compiled.repeat);
    if (compiled.delayMs > 0)
        how += QCoreApplication::translate("RulesPage", ", %1ミリ秒後").arg(compiled.delayMs);
    if (compiled.closeAfter)
        how += QCoreApplication::translate("RulesPage", ", 送信後切断");
    result_->setText(line + QCoreApplication::translate("RulesPage", " — 応答 ") + how + problemText);
    answer_->setPlainText(dumpBytes(hit->answer));
}

} // namespace wirelisk::responder
