/*
 * Two-character byte field. Values are read through parse(), one character at a time via
 * platform::hexDigitValue.
 */
#include "ui/HexByteEdit.h"

#include "platform/TextParse.h"

#include <QFontMetrics>

namespace wirelisk::ui {

HexByteEdit::HexByteEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setMaxLength(2);
    // "WW" is a wide pair of glyphs, so any two hex digits fit.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 16;
    setFixedWidth(width);
}

void HexByteEdit::setValue(std::uint8_t value)
{
    setText(QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper());
}

std::uint8_t HexByteEdit::value() const
{
    return parse(text());
}

std::uint8_t HexByteEdit::parse(const QString& text)
{
    unsigned value = 0;
    for (const QChar c : text) {
        const int digit = platform::hexDigitValue(static_cast<char32_t>(c.unicode()));
        // One bad character voids the whole entry, so "G1" reads as 0 and not as 1.
        if (digit < 0)
            return 0;
        // For "1f", the value is 1*16 + 15 = 31 = 0x1F.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // The mask keeps the one-byte cast exact even for a longer text passed to parse() directly.
    return static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace wirelisk::ui
