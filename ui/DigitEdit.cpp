/*
 * Digit-only line edit. When a range is set, the range clamps typing, through correctTyped on each
 * user edit, and reading, through value().
 */
#include "ui/DigitEdit.h"

#include <QFontMetrics>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <limits>

namespace wirelisk::ui {

DigitEdit::DigitEdit(int maxDigits, QWidget* parent)
    : QLineEdit(parent)
{
    setMaxLength(maxDigits);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // Wide enough for every digit it may hold, but not wider than needed.
    const int digitWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The width allows at least three digit widths. For example, maxDigits 5 with a 7-pixel digit
    // gives a minimum of 51 and a maximum of 75 pixels.
    setMinimumWidth(digitWidth * std::max(maxDigits, 3) + 16);
    setMaximumWidth(digitWidth * std::max(maxDigits, 3) + 40);
    // textEdited fires only for user changes and not for setText, so the correction's own setText
    // does not re-enter correctTyped.
    connect(this, &QLineEdit::textEdited, this, &DigitEdit::correctTyped);
}

void DigitEdit::setRange(std::int32_t low, std::int32_t high)
{
    range_ = std::make_pair(low, high);
}

void DigitEdit::setValue(std::int64_t value)
{
    setText(QString::number(value));
}

std::int32_t DigitEdit::value() const
{
    bool ok = false;
    std::int64_t number = text().toLongLong(&ok);
    if (!ok)
        number = 0;
    // Cutting the value to 0..INT32_MAX first means the narrowing cast below cannot wrap. With
    // range 1..100, an empty text reads as 0 and then as 1.
    number = std::clamp<std::int64_t>(number, 0, std::numeric_limits<std::int32_t>::max());
    if (range_)
        number = std::clamp<std::int64_t>(number, range_->first, range_->second);
    return static_cast<std::int32_t>(number);
}

void DigitEdit::correctTyped(const QString& text)
{
    // An empty edit is left alone so that a value can be retyped from scratch.
    if (!range_ || text.isEmpty())
        return;
    const std::int64_t typed = text.toLongLong();
    // With range 10..100, typing 5 becomes 10 at once, and 250 becomes 100.
    const std::int64_t corrected = std::clamp<std::int64_t>(typed, range_->first, range_->second);
    if (corrected != typed)
        setText(QString::number(corrected));
}

} // namespace wirelisk::ui
