/*
 * Draws the parts of the program's icons in a 16-unit coordinate space. The constructor works out
 * how many units one device pixel spans and a whole-pixel outline width for the target size, and
 * turns on antialiasing. Most shape helpers build a path and pass it to fillPath, which sets pen
 * and brush from an outline and a fill colour. The stroke, rule and digit helpers set the pen
 * themselves. Each helper leaves the painter's pen and brush as it last set them, so later calls
 * must not rely on an earlier state.
 */
#include "app/IconCanvas.h"

#include <QLinearGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace wirelisk::app {

// px_ is 16/size, so 32 pixels gives 0.5 units per pixel. line_ is a whole number of pixels,
// floor(size/16 + 0.25) but at least one: 16 gives 1 pixel, 24 gives 1 pixel, 28 gives 2 pixels
// and 48 gives 3 pixels (1 unit). The max guards the division against a size of zero or less.
IconCanvas::IconCanvas(QPainter& painter, int pixelSize)
    : p_(painter)
    , px_(16.0 / std::max(pixelSize, 1))
    , line_(px_ * std::max(1.0, std::floor(pixelSize / 16.0 + 0.25)))
    , small_(pixelSize < 20)
{
    p_.setRenderHint(QPainter::Antialiasing, true);
}

void IconCanvas::fillPath(const QPainterPath& path, const QColor& fill, const QColor& outline)
{
    QPen pen(outline, line_);
    pen.setJoinStyle(Qt::RoundJoin);
    // An invalid colour, such as a default QColor, means no outline or no fill; emblemDisc uses
    // this to draw its halo without an outline.
    p_.setPen(outline.isValid() ? pen : QPen(Qt::NoPen));
    p_.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p_.drawPath(path);
}

void IconCanvas::strokePath(const QPainterPath& path, const QColor& colour, double width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(path);
}

void IconCanvas::strokeLine(QPointF from, QPointF to, const QColor& colour, double width)
{
    p_.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.drawLine(from, to);
}

void IconCanvas::disc(QPointF centre, double radius, const QColor& fill, const QColor& outline)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    fillPath(path, fill, outline);
}

// The page outline cuts the top-right corner diagonally by `fold` units. The folded triangle is
// then drawn over it in the shade colour, sharing the cut edge.
void IconCanvas::sheet(const QRectF& r, double fold)
{
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    fillPath(page, palette::paper, palette::ink);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    fillPath(corner, palette::paperShade, palette::ink);
}

void IconCanvas::rules(double left, double right, double top, double step, int count, const QColor& colour)
{
    // Below 20 pixels, rules are exactly one device pixel wide. Larger icons get at least 0.75
    // units, so at 64 pixels (px_ 0.25) a rule is 3 pixels.
    const double width = small_ ? px_ : std::max(px_, 0.75);
    p_.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < count; ++i)
        p_.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

void IconCanvas::gear(QPointF centre, double outer, double inner, int teeth, const QColor& fill, const QColor& outline)
{
    QPainterPath path;
    // Each tooth: a rising flank, a flat tip, a falling flank, then the root up to the next one.
    const double fractions[4] = {0.0, 0.18, 0.42, 0.60};
    // Starting 0.3 of a period before straight up centres tooth 0 on the top. Its tip spans
    // fractions 0.18 to 0.42, whose middle 0.30 cancels the offset, giving the angle -π/2.
    const double period = 2 * M_PI / teeth;
    for (int tooth = 0; tooth < teeth; ++tooth) {
        for (int i = 0; i < 4; ++i) {
            const double angle = -M_PI / 2 - 0.3 * period + (tooth + fractions[i]) * period;
            const double radius = (i == 1 || i == 2) ? outer : inner;
            const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            if (tooth == 0 && i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
    }
    path.closeSubpath();
    const double hole = inner * 0.42;
    path.addEllipse(centre, hole, hole);
    // With the odd-even rule the inner circle becomes a hole through the gear instead of being
    // filled over.
    path.setFillRule(Qt::OddEvenFill);
    fillPath(path, fill, outline);
}

void IconCanvas::emblemDisc(QPointF centre, double radius, const QColor& fill)
{
    // The halo is a borderless paper-coloured disc that reaches at least 0.6 units beyond the
    // coloured disc. That disc is outlined in a darker shade of its own fill.
    disc(centre, radius + std::max(px_, 0.6), palette::paper, QColor());
    disc(centre, radius, fill, fill.darker(135));
}

void IconCanvas::portBadge(int port, QPointF centre, double radius)
{
    // Port 0 gets the port1 colour and the digit 1; any other port gets port2 and the digit 2.
    emblemDisc(centre, radius, port == 0 ? palette::port1 : palette::port2);
    // The digit is drawn as strokes on a 5-unit-high box so it reads the same in every font.
    const double h = radius * 1.15;
    const double top = centre.y() - h / 2;
    const double bottom = centre.y() + h / 2;
    const double stroke = std::max(radius * 0.32, px_ * 1.2);
    QPainterPath digit;
    if (port == 0) {
        digit.moveTo(centre.x() - h * 0.28, top + h * 0.22);
        digit.lineTo(centre.x() + h * 0.08, top);
        digit.lineTo(centre.x() + h * 0.08, bottom);
    } else {
        const double left = centre.x() - h * 0.34;
        const double right = centre.x() + h * 0.36;
        digit.moveTo(left, top + h * 0.28);
        digit.cubicTo(QPointF(left + h * 0.05, top - h * 0.08), QPointF(right + h * 0.04, top - h * 0.08),
                      QPointF(right - h * 0.04, top + h * 0.36));
        digit.lineTo(left, bottom);
        digit.lineTo(right + h * 0.02, bottom);
    }
    QPen pen(palette::paper, stroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(digit);
}

void IconCanvas::arrow(QPointF from, QPointF to, double shaft, double head, const QColor& fill, const QColor& outline)
{
    const QPointF delta = to - from;
    const double length = std::hypot(delta.x(), delta.y());
    // A zero-length arrow has no direction, so nothing is drawn rather than dividing by zero
    // below.
    if (length <= 0)
        return;
    const QPointF d = delta / length;
    const QPointF n(-d.y(), d.x());
    // The head takes at most 70% of the length, so a short arrow keeps some shaft. n is the unit
    // normal used to offset both sides of the outline.
    const double headLength = std::min(head * 0.85, length * 0.7);
    const QPointF base = to - d * headLength;
    QPainterPath path;
    path.moveTo(from + n * (shaft / 2));
    path.lineTo(base + n * (shaft / 2));
    path.lineTo(base + n * (head / 2));
    path.lineTo(to);
    path.lineTo(base - n * (head / 2));
    path.lineTo(base - n * (shaft / 2));
    path.lineTo(from - n * (shaft / 2));
    path.closeSubpath();
    fillPath(path, fill, outline);
}

void IconCanvas::programMark(const QRectF& r)
{
    QLinearGradient shade(r.topLeft(), r.bottomRight());
    shade.setColorAt(0, QColor(0x3d, 0x8b, 0xe8));
    shade.setColorAt(1, QColor(0x17, 0x8f, 0x9e));
    QPainterPath square;
    // The corner radius is 20% of the width, so the rounding scales with the mark.
    square.addRoundedRect(r, r.width() * 0.2, r.width() * 0.2);
    p_.setPen(QPen(palette::blueDark, line_));
    p_.setBrush(shade);
    p_.drawPath(square);

    // Maps fractions of the rectangle to points, so the five-point zigzag below keeps its shape at
    // any size.
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };
    QPainterPath wave;
    wave.moveTo(at(0.15, 0.30));
    wave.lineTo(at(0.33, 0.72));
    wave.lineTo(at(0.50, 0.42));
    wave.lineTo(at(0.67, 0.72));
    wave.lineTo(at(0.85, 0.30));
    // The zigzag stroke is 12% of the mark's width but never thinner than 1.4 device pixels.
    strokePath(wave, palette::paper, std::max(r.width() * 0.12, px_ * 1.4));
}

} // namespace wirelisk::app
