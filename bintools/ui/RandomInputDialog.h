#pragma once
// RandomInputDialog: the "ランダム入力" window, one random region's addresses, type and range.
// Choosing a type proposes its full range; OK checks the fields (checkRandomInput) and stays open
// with an exclamation message when the addresses or the range are wrong. A modal Qt dialog owned
// by its creator; the region is read back after it was accepted. User-interface thread only.
#include "bintools/RandomRegion.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace wirelisk::bintools {

class RandomInputDialog : public QDialog {
    Q_OBJECT
public:
    // A new region: empty addresses, type "char" with its full range.
    explicit RandomInputDialog(QWidget* parent = nullptr);
    // Editing `region`: its addresses and its range as the region list shows them.
    explicit RandomInputDialog(const RandomRegion& region, QWidget* parent = nullptr);

    // The record built by the last successful OK.
    const RandomRegion& region() const { return region_; }

    QLineEdit* startEdit() const { return startEdit_; }
    QLineEdit* endEdit() const { return endEdit_; }
    QComboBox* typeCombo() const { return typeCombo_; }
    QLineEdit* minEdit() const { return minEdit_; }
    QLineEdit* maxEdit() const { return maxEdit_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void proposeFullRange();
    void showStarts();

    QLineEdit* startEdit_ = nullptr;
    QLineEdit* endEdit_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QLineEdit* minEdit_ = nullptr;
    QLineEdit* maxEdit_ = nullptr;
    RandomRegion region_;
};

} // namespace wirelisk::bintools
