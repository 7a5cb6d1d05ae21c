/*
 * Builds the other-settings dialog: a page tree beside a stack of three pages, each loaded from
 * `current_` at construction. Choosing a tree item switches the stack and records the choice in
 * lastPage. apply runs the pages' store into a copy, compares the copy with `current_` to see what
 * changed, replaces `current_`, and then emits the signals for the changes.
 */
#include "app/OtherSettingsDialog.h"

#include "app/EditorSettingsPage.h"
#include "app/LogSettingsPage.h"
#include "app/SettingsButtons.h"
#include "app/SystemSettingsPage.h"
#include "commset/MessageIds.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

namespace wirelisk::app {

namespace msg = commset::msg;

namespace {

constexpr int kPageCount = 3;
// Index here is the page number, the UserRole value in the tree and the stack index, so it must
// match the addWidget order below.
constexpr int kPageTitles[kPageCount] = {msg::page::System, msg::page::Log, msg::page::Editor};

// The page the user looked at last; the next opening without a page of its own starts there.
int& lastPage()
{
    // A function-local static, shared by every dialog during the program's run; it starts at page
    // 0.
    static int page = 0;
    return page;
}

} // namespace

OtherSettingsDialog::OtherSettingsDialog(commset::Preferences& current, int page, QWidget* parent)
    : QDialog(parent)
    , current_(current)
{
    setWindowTitle(QCoreApplication::translate("OtherSettingsDialog", "その他の設定"));

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("pageTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setFixedWidth(130);
    // Page 0 is the root and the other pages are its children, so showPage finds page p > 0 as
    // child p - 1.
    auto* root = new QTreeWidgetItem(tree_, {ui::catalogText(kPageTitles[0])});
    root->setData(0, Qt::UserRole, 0);
    for (int child = 1; child < kPageCount; ++child) {
        auto* item = new QTreeWidgetItem(root, {ui::catalogText(kPageTitles[child])});
        item->setData(0, Qt::UserRole, child);
    }
    root->setExpanded(true);

    systemPage_ = new SystemSettingsPage(this);
    logPage_ = new LogSettingsPage(this);
    editorPage_ = new EditorSettingsPage(this);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(systemPage_);
    stack_->addWidget(logPage_);
    stack_->addWidget(editorPage_);
    systemPage_->load(current_);
    logPage_->load(current_);
    editorPage_->load(current_);

    // Also fires when showPage sets the item during construction, so opening on a page records it
    // as the last one too.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item == nullptr)
            return;
        const int chosen = item->data(0, Qt::UserRole).toInt();
        stack_->setCurrentIndex(chosen);
        lastPage() = chosen;
    });

    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addWidget(stack_, 1);
    QHBoxLayout* buttons = settingsButtonRow(this, [this] { apply(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // A page outside 0..2, such as -1 or 3, falls back to the last page chosen.
    showPage(page >= 0 && page < kPageCount ? page : lastPage());
}

void OtherSettingsDialog::showPage(int page)
{
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    tree_->setCurrentItem(page == 0 ? root : root->child(page - 1));
}

void OtherSettingsDialog::apply()
{
    // Storing into a copy keeps the old values in `current_` for the comparisons below.
    commset::Preferences copy = current_;
    systemPage_->store(copy);
    logPage_->store(copy);
    editorPage_->store(copy);

    const bool maxLogChanged = copy.maxLogCount != current_.maxLogCount;
    const bool fontChanged = copy.logFontSize != current_.logFontSize;
    std::vector<int> changedPanes;
    // Collects the index of each hex pane whose settings differ, so one signal goes out per
    // changed pane.
    for (std::size_t pane = 0; pane < commset::kHexPaneCount; ++pane)
        if (copy.hexPanes[pane] != current_.hexPanes[pane])
            changedPanes.push_back(static_cast<int>(pane));

    // Replaced first: every receiver below reads the new values from the live record.
    current_ = copy;
    if (maxLogChanged)
        emit logRebuildRequested();
    if (fontChanged)
        emit logFontChanged(current_.logFontSize);
    for (int pane : changedPanes)
        emit hexPaneSettingsChanged(pane);
    // Emitted even when nothing changed.
    emit preferencesApplied();
}

} // namespace wirelisk::app
