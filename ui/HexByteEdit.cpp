#include "ui/HexByteEdit.h"

#include <QFontMetrics>

namespace wirelisk::ui {

HexByteEdit::HexByteEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setMaxLength(2);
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
        const char16_t u = c.unicode();
        unsigned digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else
            return 0;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace wirelisk::ui
