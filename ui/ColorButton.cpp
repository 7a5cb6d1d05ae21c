/*
 * Paints the button face in the stored COLORREF colour and lets a click change it through the
 * colour dialog. choose() is the only place colorChanged is emitted, so a setColor() call from
 * code changes the colour silently.
 */
#include "ui/ColorButton.h"

#include "ui/Colors.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

namespace wirelisk::ui {

ColorButton::ColorButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    connect(this, &QPushButton::clicked, this, &ColorButton::choose);
}

void ColorButton::setColor(std::uint32_t colorref)
{
    // An unchanged colour skips the repaint.
    if (colorref == color_)
        return;
    color_ = colorref;
    update();
}

void ColorButton::choose()
{
    // Cancelling the dialog gives an invalid colour, which leaves everything as it was.
    const QColor chosen = QColorDialog::getColor(toQColor(color_), this, text());
    if (!chosen.isValid())
        return;
    const std::uint32_t value = toColorref(chosen);
    if (value == color_)
        return;
    setColor(value);
    emit colorChanged(value);
}

void ColorButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    // The face is filled with the colour; the caption keeps a readable contrast on top of it.
    QPainter painter(this);
    // The 4-pixel inset leaves the button's own frame visible around the fill.
    const QRect face = rect().adjusted(4, 4, -4, -4);
    const QColor fill = toQColor(color_);
    painter.fillRect(face, fill);
    // A fill with lightness below 128 gets white text; for example, pure blue at 127 is dark
    // enough.
    painter.setPen(fill.lightness() < 128 ? Qt::white : Qt::black);
    painter.drawText(face, Qt::AlignCenter, text());
}

} // namespace wirelisk::ui
