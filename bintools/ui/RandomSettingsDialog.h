#pragma once
// "ランダム設定": the list of random regions of one port, edited on a copy. The caller passes the
// regions in their stored form (56-byte records) and gets them back the same way. Rows are added
// and edited in the "ランダム入力" window, deleted after a question, and moved up and down.
// A modal Qt dialog owned by its creator; user-interface thread only.
#include "bintools/RandomRegion.h"
#include "platform/Bytes.h"

#include <QDialog>
#include <array>
#include <vector>

class QPushButton;
class QTableWidget;

namespace wirelisk::bintools {

// Shows the window on a copy of `regions`; on OK the copy replaces `regions` and true is returned,
// on Cancel `regions` is untouched.
bool editRandomRegions(QWidget* parent, Bytes& regions);

class RandomSettingsDialog : public QDialog {
    Q_OBJECT
public:
    enum class Button { Add, Edit, Delete, Up, Down, Ok, Cancel };

    explicit RandomSettingsDialog(std::vector<RandomRegion> regions, QWidget* parent = nullptr);

    // The list as edited so far, in row order.
    const std::vector<RandomRegion>& regions() const { return rows_; }

    QTableWidget* table() const { return table_; }
    QPushButton* button(Button which) const;
    int selectedRow() const; // -1 when no row is selected
    void selectRow(int row);  // a row outside the list clears the selection

    void addRegion();
    void editSelected();
    void deleteSelected();
    void moveUp();
    void moveDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refill(int selectRow);
    void moveSelected(int step);
    void updateButtons();

    QTableWidget* table_ = nullptr;
    std::array<QPushButton*, 7> buttons_ {};
    std::vector<RandomRegion> rows_;
};

} // namespace wirelisk::bintools
