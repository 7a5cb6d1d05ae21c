#pragma once
// FilterEntryDialog: "ﾌｨﾙﾀ設定", one filter entry of the capture window's list: its name, the
// addresses, protocol and ports it requires, its row colours and its byte conditions. OK refuses
// a port above 65535 and an entry without any condition, each with its catalog message, and
// leaves the dialog open. ByteConditionDialog: "ﾊﾞｲﾄ設定", one byte condition typed as
// hexadecimal; OK refuses an empty field and an offset the entry already tests.
// User-interface thread only.
#include "capture/PacketFilter.h"
#include "capture/ui/FilterPageButtons.h"

#include <QDialog>
#include <cstddef>
#include <optional>

class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace wirelisk::ui {
class ColorButton;
class DigitEdit;
class Ipv4Edit;
} // namespace wirelisk::ui

namespace wirelisk::capture {

class FilterEntryDialog : public QDialog {
    Q_OBJECT
public:
    // `isNew` picks the caption's ending: " - 新規登録" or " - 編集".
    FilterEntryDialog(const FilterEntry& entry, bool isNew, QWidget* parent = nullptr);

    // The entry as accepted (the one given until OK succeeded).
    const FilterEntry& entry() const { return entry_; }

    // Checks the typed fields; stays open with a message when they are refused.
    void accept() override;

private:
    void addCondition();
    void editCondition();
    void removeCondition();
    void moveCondition(int step);
    void removeAllConditions();
    void showConditions(int selectRow);
    int selectedRow() const;
    void updateButtons();

    FilterEntry entry_;
    std::vector<ByteCondition> conditions_;
    QLineEdit* name_ = nullptr;
    ui::Ipv4Edit* sourceIp_ = nullptr;
    ui::Ipv4Edit* destIp_ = nullptr;
    QComboBox* protocol_ = nullptr;
    ui::DigitEdit* sourcePort_ = nullptr;
    ui::DigitEdit* destPort_ = nullptr;
    ui::ColorButton* textColor_ = nullptr;
    ui::ColorButton* backColor_ = nullptr;
    QTreeWidget* bytes_ = nullptr;
    FilterPageButtons buttons_;
};

class ByteConditionDialog : public QDialog {
    Q_OBJECT
public:
    // `conditions` are the entry's; `editing` the index of the one edited (its values are shown),
    // nullopt for a new one.
    ByteConditionDialog(const std::vector<ByteCondition>& conditions, std::optional<std::size_t> editing,
                        QWidget* parent = nullptr);

    const ByteCondition& condition() const { return condition_; }

    void accept() override;

private:
    const std::vector<ByteCondition>& conditions_;
    std::optional<std::size_t> editing_;
    ByteCondition condition_;
    QLineEdit* offset_ = nullptr;
    QLineEdit* value_ = nullptr;
};

} // namespace wirelisk::capture
