/*
 * Builds the communication settings dialog: a tree of page labels on the left and a stack of pages
 * on the right. The eight fixed pages sit at stack indexes 0–7, each with a store closure in
 * stores_. The details pages and responder rules pages are appended after them. Each tree item
 * keeps its stack index in Qt::UserRole, and selecting an item switches the stack. apply runs the
 * store closures on a copy of the current set, skipping the port pages when read-only, and lets
 * the details pages refuse a value. accept reads refused_, which apply sets, to keep the dialog
 * open after a refusal.
 */
#include "app/CommSettingsDialog.h"

#include "app/ActionPage.h"
#include "app/ComPage.h"
#include "app/ConnectionPage.h"
#include "app/ExtensionPage.h"
#include "app/LogDisplayPage.h"
#include "app/SetInfoPage.h"
#include "app/SettingsButtons.h"
#include "commset/MessageIds.h"
#include "engine/ui/PortDetailsPage.h"
#include "responder/ui/RulesPage.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

namespace wirelisk::app {

namespace msg = commset::msg;

namespace {

// Tree labels: parent node, then the node of each page, as catalog ids.
struct PageLabel {
    int parentId;
    int nodeId;
};
// Entry i labels stack page i, so the order must match the order in which the constructor adds
// pages. Entries under one heading must be next to each other, because a new heading is created
// whenever the parent id changes.
constexpr PageLabel kLabels[CommSettingsDialog::kPages] = {
    {msg::tree::Info, msg::tree::BasicInfo},
    {msg::tree::Connection, msg::tree::ConnectionPort1},
    {msg::tree::Connection, msg::tree::ConnectionPort2},
    {msg::tree::Behaviour, msg::tree::BehaviourPort1},
    {msg::tree::Behaviour, msg::tree::BehaviourPort2},
    {msg::tree::Behaviour, msg::tree::ExtensionPort1},
    {msg::tree::Behaviour, msg::tree::ExtensionPort2},
    {msg::tree::Other, msg::tree::Log},
};

// Pages 1–6 are the connection, action and extension pages of both ports. These are the ones
// locked and skipped while read-only.
bool isPortPage(int page)
{
    return page >= 1 && page <= 6;
}

// A page sheet; a locked one is grey with a red bar across, for the pages that are not applied.
QIcon pageIcon(bool locked)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QColor(80, 80, 80));
    painter.setBrush(locked ? QColor(200, 200, 200) : QColor(255, 255, 255));
    painter.drawRect(2, 1, 11, 13);
    painter.setPen(locked ? QColor(150, 150, 150) : QColor(70, 110, 200));
    // Draws three text lines, at y = 4, 7 and 10.
    for (int y = 4; y <= 11; y += 3)
        painter.drawLine(4, y, 11, y);
    if (locked) {
        painter.setPen(QPen(QColor(200, 30, 30), 2));
        painter.drawLine(1, 14, 14, 1);
    }
    return QIcon(pixmap);
}

} // namespace

CommSettingsDialog::CommSettingsDialog(commset::CommSet& current, bool readOnly, int page, QWidget* parent,
    const SetCodeContext& code)
    : QDialog(parent)
    , current_(current)
    , readOnly_(readOnly)
    , selectedPage_(page)
    , fullLibrary_(code.fullLibrary)
{
    setWindowTitle(QCoreApplication::translate("CommSettingsDialog", "通信設定"));

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("pageTree"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setFixedWidth(170);
    tree_->setRootIsDecorated(true);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));

    auto* info = new SetInfoPage(pages_);
    info_ = info;
    // Each closure holds a raw page pointer. The pages are children of pages_, which the dialog
    // owns, so the pointers live as long as the closures that use them.
    stores_[0] = [info](commset::CommSet& set) { info->store(set); };
    info->load(current_);
    info->showFullLibrary(code.fullLibraryAvailable, code.fullLibrary);
    pages_->addWidget(info);
    for (int port = 0; port < 2; ++port) {
        auto* connection = new ConnectionPage(port, pages_);
        connections_[static_cast<std::size_t>(port)] = connection;
        connection->load(current_);
        stores_[static_cast<std::size_t>(1 + port)] = [connection](commset::CommSet& set) { connection->store(set); };
        pages_->addWidget(connection);
    }
    for (int port = 0; port < 2; ++port) {
        auto* action = new ActionPage(port, pages_);
        action->load(current_);
        stores_[static_cast<std::size_t>(3 + port)] = [action](commset::CommSet& set) { action->store(set); };
        pages_->addWidget(action);
    }
    for (int port = 0; port < 2; ++port) {
        auto* extension = new ExtensionPage(port, pages_);
        extension->setCodeContext(code.setFolder, code.mayLoadLibraries);
        extension->load(current_);
        stores_[static_cast<std::size_t>(5 + port)] = [extension](commset::CommSet& set) { extension->store(set); };
        pages_->addWidget(extension);
    }
    auto* log = new LogDisplayPage(pages_);
    log->load(current_);
    stores_[7] = [log](commset::CommSet& set) { log->store(set); };
    pages_->addWidget(log);
    // Names the fixed pages page0 to page7 in stack order.
    for (int i = 0; i < kPages; ++i)
        pages_->widget(i)->setObjectName(QStringLiteral("page%1").arg(i));

    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon open = pageIcon(false);
    const QIcon locked = pageIcon(true);
    QTreeWidgetItem* parentItem = nullptr;
    int parentId = 0;
    for (int i = 0; i < kPages; ++i) {
        if (kLabels[i].parentId != parentId) {
            parentId = kLabels[i].parentId;
            parentItem = new QTreeWidgetItem(tree_, {ui::catalogText(parentId)});
            parentItem->setIcon(0, folder);
            // Headings are enabled but not selectable, and have no UserRole, so they never map to
            // a page.
            parentItem->setFlags(Qt::ItemIsEnabled); // a heading, not a page
        }
        auto* item = new QTreeWidgetItem(parentItem, {ui::catalogText(kLabels[i].nodeId)});
        item->setData(0, Qt::UserRole, i);
        const bool lockedPage = readOnly_ && isPortPage(i);
        item->setIcon(0, lockedPage ? locked : open);
        if (lockedPage)
            item->setToolTip(0, ui::catalogText(msg::tree::NotSettable));
        items_[static_cast<std::size_t>(i)] = item;
    }
    // Each port's settings of the text form alone, "詳細" under its connection node, after the
    // numbered pages. They follow what the connection page shows when they come up.
    for (int port = 0; port < 2; ++port) {
        auto* details = new engine::PortDetailsPage(port, pages_);
        details->setObjectName(QStringLiteral("details%1").arg(port + 1));
        details->load(current_);
        // The eight fixed pages come before these, so the details pages land at indexes 8 and 9,
        // and the rules pages added later at 10 and 11.
        const int index = pages_->addWidget(details);
        auto* item = new QTreeWidgetItem(items_[static_cast<std::size_t>(1 + port)], {QCoreApplication::translate("CommSettingsDialog", "詳細")});
        item->setData(0, Qt::UserRole, index);
        item->setIcon(0, readOnly_ ? locked : open);
        if (readOnly_)
            item->setToolTip(0, ui::catalogText(msg::tree::NotSettable));
        details_[static_cast<std::size_t>(port)] = details;
        detailItems_[static_cast<std::size_t>(port)] = item;
        if (page == index) // the page the dialog was left on last time
            selectedPage_ = index;
    }
    // When a details page comes up, the matching connection page's unapplied values are stored
    // into a scratch copy, and that port's settings are passed to follow. current_ itself is not
    // touched.
    connect(pages_, &QStackedWidget::currentChanged, this, [this](int index) {
        for (std::size_t port = 0; port < details_.size(); ++port) {
            if (pages_->widget(index) != details_[port])
                continue;
            commset::CommSet shown = current_;
            connections_[port]->store(shown);
            details_[port]->follow(shown.ports[port]);
        }
    });
    // Each port's responder rules: a page of its own under the port's node, after the fixed pages.
    for (int port = 0; port < 2; ++port) {
        auto* rules = new responder::RulesPage(pages_);
        rules->setObjectName(QStringLiteral("rulesPort%1").arg(port + 1));
        rules->setSetFolder(code.setFolder);
        rules->setRules(current_.ports[static_cast<std::size_t>(port)].rules);
        auto* item = new QTreeWidgetItem(items_[static_cast<std::size_t>(3 + port)], {QCoreApplication::translate("CommSettingsDialog", "応答ルール")});
        item->setData(0, Qt::UserRole, pages_->addWidget(rules));
        item->setIcon(0, readOnly_ ? locked : open);
        if (readOnly_)
            item->setToolTip(0, ui::catalogText(msg::tree::NotSettable));
        // Captures `port` by value, so each closure writes its own port's rules.
        portStores_.push_back([rules, port](commset::CommSet& set) {
            set.ports[static_cast<std::size_t>(port)].rules = rules->rules();
        });
    }
    tree_->expandAll();
    // Wide enough for the longest label: the English ones are longer than the Japanese.
    tree_->resizeColumnToContents(0);
    // The tree is never narrower than 170 pixels. Otherwise it fits the widest label plus both
    // frame edges and 4 pixels.
    tree_->setFixedWidth(std::max(170, tree_->columnWidth(0) + 2 * tree_->frameWidth() + 4));
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Selecting a heading, which has no page index, keeps the page shown.
        if (item && item->data(0, Qt::UserRole).isValid())
            pages_->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });


    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addWidget(pages_, 1);
    QHBoxLayout* buttons = settingsButtonRow(this, [this] { apply(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // A remembered index outside 0..11 is clamped. For example, 15 becomes 11, the second port's
    // rules page.
    selectedPage_ = std::clamp(selectedPage_, 0, pages_->count() - 1);
    showPage(selectedPage_);
}

void CommSettingsDialog::showPage(int page)
{
    // Selects every item whose stored index equals `page`, so the tree highlight matches the
    // stack. Headings never match.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->data(0, Qt::UserRole) == page)
            tree_->setCurrentItem(*it);
    pages_->setCurrentIndex(page);
}

void CommSettingsDialog::showSerialDevices(const platform::SerialPortMap& map)
{
    for (ConnectionPage* connection : connections_)
        connection->comPage().showDevices(map);
}

void CommSettingsDialog::accept()
{
    // A refusal is consumed here: the dialog stays open once, and the next OK closes it unless
    // apply refuses again.
    if (refused_)
        refused_ = false;
    else
        QDialog::accept();
}

void CommSettingsDialog::apply()
{
    // Works on a copy so that a refused value leaves current_ exactly as it was.
    commset::CommSet copy = current_;
    // Page order here is: set information, then the six port pages, then responder rules, then log
    // display, then the details pages last. While read-only, only the information and log pages
    // reach the copy.
    stores_[0](copy);
    if (!readOnly_)
        for (int i = 1; i <= 6; ++i)
            stores_[static_cast<std::size_t>(i)](copy);
    if (!readOnly_)
        for (const auto& store : portStores_)
            store(copy);
    stores_[7](copy);
    refused_ = false;
    if (!readOnly_) {
        for (std::size_t port = 0; port < details_.size(); ++port) {
            // The first port whose details page reports a problem stops apply. That port's details
            // item is selected so the page with the value is shown, and the message is displayed.
            if (const std::string problem = details_[port]->store(copy); !problem.empty()) {
                // Nothing is applied, and OK keeps the dialog open on the page with the value.
                refused_ = true;
                tree_->setCurrentItem(detailItems_[port]);
                ui::showMessage(this, QString::fromStdString(problem), ui::MessageKind::Error);
                return;
            }
        }
    }
    // Compared before current_ is replaced, since both the old set and the new one are needed.
    const bool redraw = commset::displayDiffers(current_, copy);
    current_ = std::move(copy);
    // Only a successful apply records the page, so a refusal keeps the page index from the
    // previous time.
    selectedPage_ = pages_->currentIndex();
    if (redraw)
        emit logRebuildRequested();
    // The signal fires only when the switch actually changed since the dialog opened or since the
    // last apply.
    if (info_->fullLibrary() != fullLibrary_) {
        fullLibrary_ = info_->fullLibrary();
        emit fullLibraryChanged(fullLibrary_);
    }
}

} // namespace wirelisk::app
