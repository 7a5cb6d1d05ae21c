/*
 * Builds the six-button column shared by the filter page and the byte list, and turns each button
 * on or off from the selected row and the row count; the new button is never disabled.
 */
#include "capture/ui/FilterPageButtons.h"

#include <QCoreApplication>
#include <QPushButton>

namespace wirelisk::capture {

FilterPageButtons FilterPageButtons::create(QWidget* parent, QVBoxLayout* column, const QString& namePrefix)
{
    // Each button is made non-auto-default, so Enter in the dialog does not press it.
    const auto make = [&](const QString& text, const char* name) {
        auto* button = new QPushButton(text, parent);
        button->setObjectName(namePrefix + QLatin1String(name));
        button->setAutoDefault(false);
        column->addWidget(button);
        return button;
    };
    FilterPageButtons buttons;
    buttons.add = make(QCoreApplication::translate("FilterPageButtons", "新規(&N)..."), "Add");
    buttons.edit = make(QCoreApplication::translate("FilterPageButtons", "編集(&E)..."), "Edit");
    buttons.remove = make(QCoreApplication::translate("FilterPageButtons", "削除(&D)..."), "Delete");
    column->addSpacing(8);
    buttons.up = make(QCoreApplication::translate("FilterPageButtons", "上へ(&U)"), "Up");
    buttons.down = make(QCoreApplication::translate("FilterPageButtons", "下へ(&W)"), "Down");
    column->addSpacing(8);
    buttons.removeAll = make(QCoreApplication::translate("FilterPageButtons", "全て削除(&A)..."), "DeleteAll");
    return buttons;
}

void FilterPageButtons::update(int selectedRow, int rowCount) const
{
    // A row of -1 or one at or past `rowCount` counts as no selection. With 3 rows, row 0 enables
    // down but not up, and row 2 enables up but not down.
    const bool selected = selectedRow >= 0 && selectedRow < rowCount;
    edit->setEnabled(selected);
    remove->setEnabled(selected);
    up->setEnabled(selected && selectedRow > 0);
    down->setEnabled(selected && selectedRow + 1 < rowCount);
    removeAll->setEnabled(rowCount > 0);
}

} // namespace wirelisk::capture
