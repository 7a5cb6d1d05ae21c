#pragma once
// Single-row selection of the list windows (markers, random regions): which row is selected, and
// selecting one so that it is visible. User-interface thread only.
#include <QTableWidget>

namespace wirelisk::bintools {

// The selected row, or -1.
inline int selectedTableRow(const QTableWidget& table)
{
    const QList<QTableWidgetItem*> items = table.selectedItems();
    return items.isEmpty() ? -1 : items.front()->row();
}

// Selects `row` and scrolls to it; a row outside the table clears the selection.
inline void selectTableRow(QTableWidget& table, int row)
{
    if (row < 0 || row >= table.rowCount()) {
        table.clearSelection();
        table.setCurrentItem(nullptr);
        return;
    }
    table.selectRow(row);
    table.scrollToItem(table.item(row, 0));
}

} // namespace wirelisk::bintools
