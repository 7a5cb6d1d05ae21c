#pragma once
// The button column the filter page and the entry dialog's byte list share: new, edit, delete,
// up, down and delete all, with their enable rules. User-interface thread only.
#include <QVBoxLayout>

class QPushButton;
class QWidget;

namespace wirelisk::capture {

struct FilterPageButtons {
    QPushButton* add = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* remove = nullptr;
    QPushButton* up = nullptr;
    QPushButton* down = nullptr;
    QPushButton* removeAll = nullptr;

    // The six buttons parented to `parent`, each given `namePrefix` + "Add", "Edit" ... as its
    // object name, stacked in `column`.
    static FilterPageButtons create(QWidget* parent, QVBoxLayout* column, const QString& namePrefix);

    // Edit, delete and the moves need a selected row; up stops at the top, down at the bottom;
    // delete all needs a row.
    void update(int selectedRow, int rowCount) const;
};

} // namespace wirelisk::capture
