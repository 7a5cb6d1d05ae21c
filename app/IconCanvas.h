#pragma once
// IconCanvas: the shared palette and shapes of the program's drawn icons. It works on a painter
// whose coordinates are already scaled to a 16-unit square, and knows how big one device pixel
// is in those units so outlines stay whole pixels wide. Owns nothing; used while one icon is
// being drawn, on the user-interface thread.
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace wirelisk::app {

namespace palette {
inline const QColor ink {0x2b, 0x36, 0x45};
inline const QColor paper {0xff, 0xff, 0xff};
inline const QColor paperShade {0xd9, 0xe1, 0xea};
inline const QColor rule {0x9a, 0xa6, 0xb5};
inline const QColor blue {0x2f, 0x74, 0xd0};
inline const QColor blueDark {0x1a, 0x4b, 0x8c};
inline const QColor blueLight {0xcf, 0xe3, 0xfa};
inline const QColor teal {0x1b, 0x9a, 0xaa};
inline const QColor green {0x2f, 0xa8, 0x4f};
inline const QColor greenDark {0x1c, 0x74, 0x35};
inline const QColor red {0xd9, 0x3b, 0x30};
inline const QColor redDark {0x99, 0x22, 0x1c};
inline const QColor orange {0xf0, 0x8c, 0x1c};
inline const QColor orangeDark {0xb0, 0x5e, 0x0a};
inline const QColor yellow {0xf6, 0xc7, 0x3e};
inline const QColor yellowDark {0xb8, 0x8a, 0x10};
inline const QColor folder {0xf4, 0xc0, 0x4e};
inline const QColor folderBack {0xd9, 0x9a, 0x26};
inline const QColor grey {0x8c, 0x96, 0xa4};
inline const QColor greyLight {0xd3, 0xd8, 0xdf};
inline const QColor port1 {0x1f, 0x6f, 0xe0};
inline const QColor port2 {0x9b, 0x3f, 0xc8};
} // namespace palette

class IconCanvas {
public:
    IconCanvas(QPainter& painter, int pixelSize);

    QPainter& painter() { return p_; }
    double pixel() const { return px_; }     // one device pixel in units
    double line() const { return line_; }    // outline width: whole device pixels
    bool small() const { return small_; }    // under 20 pixels: leave out fine detail

    void fillPath(const QPainterPath& path, const QColor& fill, const QColor& outline);
    void strokePath(const QPainterPath& path, const QColor& colour, double width);
    void strokeLine(QPointF from, QPointF to, const QColor& colour, double width);
    void disc(QPointF centre, double radius, const QColor& fill, const QColor& outline);

    // A sheet of paper with its top right corner folded over.
    void sheet(const QRectF& r, double fold);
    // Horizontal rules across a sheet, one every `step` units from `top`.
    void rules(double left, double right, double top, double step, int count, const QColor& colour);
    // A gear with `teeth` teeth and a hole in the middle.
    void gear(QPointF centre, double outer, double inner, int teeth, const QColor& fill, const QColor& outline);
    // The port badge: a disc in the port's colour holding the digit 1 or 2, with a white halo
    // that separates it from the glyph underneath.
    void portBadge(int port, QPointF centre = {11.75, 11.75}, double radius = 4.25);
    // A small round status emblem of the same build (the halo, a coloured disc).
    void emblemDisc(QPointF centre, double radius, const QColor& fill);
    // An arrow from `from` to `to` with a filled head.
    void arrow(QPointF from, QPointF to, double shaft, double head, const QColor& fill, const QColor& outline);
    // The program's mark: the signal "W" on a rounded blue square.
    void programMark(const QRectF& r);

private:
    QPainter& p_;
    double px_;
    double line_;
    bool small_;
};

} // namespace wirelisk::app
