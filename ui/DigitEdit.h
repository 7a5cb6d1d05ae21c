#pragma once
// DigitEdit: a one-line edit for a decimal setting that takes digits only, up to a number of
// digits. With a range it also corrects while the user types (a value outside the range is
// replaced by the nearer bound at once) and value() never leaves the range, so an emptied edit
// reads as the lower bound. Owned by its parent widget; user-interface thread only.
#include <QLineEdit>
#include <cstdint>
#include <optional>

namespace wirelisk::ui {

class DigitEdit : public QLineEdit {
    Q_OBJECT
public:
    DigitEdit(int maxDigits, QWidget* parent = nullptr);

    // Typed values below `low` become `low`, above `high` become `high`.
    void setRange(std::int32_t low, std::int32_t high);

    void setValue(std::int64_t value);
    // The number shown; empty reads as 0 (or the lower bound), values beyond int32 are cut.
    std::int32_t value() const;

private:
    void correctTyped(const QString& text);

    std::optional<std::pair<std::int32_t, std::int32_t>> range_;
};

} // namespace wirelisk::ui
