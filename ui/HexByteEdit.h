#pragma once
// HexByteEdit: a byte entered as at most two hexadecimal digits and shown as "%02X". Digits are
// 0-9, A-F and a-f; an empty entry, or one holding any other character, reads as 0.
// Owned by its parent widget; user-interface thread only.
#include <QLineEdit>
#include <cstdint>

namespace wirelisk::ui {

class HexByteEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HexByteEdit(QWidget* parent = nullptr);

    void setValue(std::uint8_t value);
    std::uint8_t value() const;

    // The reading rule on its own: "1f" -> 0x1F, "" or "G1" -> 0.
    static std::uint8_t parse(const QString& text);
};

} // namespace wirelisk::ui
