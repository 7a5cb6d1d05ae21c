/*
 * Shows the port controller's connections as a read-only table: the constructor fixes the columns,
 * widths and selection from kConnectionColumns, and refresh() rebuilds every row from
 * connectionRowTexts. Cells arrive as CP932 text; the three comment words the catalog knows are
 * shown in the windows' language instead.
 */
#include "engine/ui/ConnectionTableView.h"

#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "engine/ConnectionTable.h"
#include "engine/PortController.h"
#include "platform/Cp932.h"
#include "ui/UiText.h"

#include <QCoreApplication>
#include <QHeaderView>

namespace wirelisk::engine {

namespace {

// A cell as shown: the catalog words of the comment column in the windows' language.
QString cellText(const std::string& cp932)
{
    // Only an exact match of the whole cell with one of the three catalog words is swapped;
    // anything else is decoded from CP932 as it stands.
    for (const int id : {commset::msg::text::LocalPort, commset::msg::text::Peer, commset::msg::text::Destination}) {
        if (cp932 == commset::messageText(id))
            return ui::catalogText(id);
    }
    return ui::fromCp932(cp932);
}

} // namespace

ConnectionTableView::ConnectionTableView(QWidget* parent) : QTableWidget(parent)
{
    setWindowTitle(QCoreApplication::translate("ConnectionTableView", "接続状況"));
    setColumnCount(static_cast<int>(kConnectionColumns.size()));
    QStringList headers;
    for (const ConnectionColumn& column : kConnectionColumns)
        headers << QString::fromLatin1(column.header);
    setHorizontalHeaderLabels(headers);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    // Sorting stays off so rows keep the controller's list order.
    setSortingEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < columnCount(); ++column)
        header->resizeSection(column, kConnectionColumns[static_cast<std::size_t>(column)].width);
}

void ConnectionTableView::refresh(const PortController& controller)
{
    // Clearing first deletes every old item, so no row keeps a cell from a connection that has
    // closed.
    setRowCount(0);
    const auto& connections = controller.connections();
    setRowCount(static_cast<int>(connections.size()));
    int row = 0;
    for (const ConnectionInfo& connection : connections) {
        // connectionRowTexts must give at least one text per column, since the loop indexes it by
        // column number.
        const auto texts = connectionRowTexts(connection);
        for (int column = 0; column < columnCount(); ++column) {
            auto* item = new QTableWidgetItem(cellText(texts[static_cast<std::size_t>(column)]));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            setItem(row, column, item);
        }
        ++row;
    }
}

} // namespace wirelisk::engine
