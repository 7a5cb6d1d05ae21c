/*
 * Draws the picture for each command id on an IconCanvas, in coordinates meant for a 16-unit
 * square. Building blocks such as a folder, floppy, pencil, log sheet, cross, magnifier, connector
 * and hex grid are combined by one small function per command. kGlyphs maps each command number to
 * its drawing function, and findGlyph scans that table for both public entry points. Helpers that
 * move or rotate the painter wrap the change in save/restore, so later drawing on the same canvas
 * starts from the caller's transform. The two port variants of a command differ only in the port
 * index passed to portBadge.
 */
#include "app/CommandGlyphs.h"

#include "app/IconCanvas.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace wirelisk::app {
namespace {

using namespace palette;

// ---- building blocks -------------------------------------------------------------------------

void folderShape(IconCanvas& c, double dx = 0, double dy = 0, double scale = 1)
{
    QPainter& p = c.painter();
    // The save/restore pair keeps the caller's transform, so explorerTree can call this twice with
    // different offsets and scales. The outline points are always given in unscaled 16-unit
    // coordinates.
    p.save();
    p.translate(dx, dy);
    p.scale(scale, scale);
    QPainterPath back;
    back.moveTo(1.5, 3);
    back.lineTo(5.5, 3);
    back.lineTo(7, 4.5);
    back.lineTo(13.5, 4.5);
    back.lineTo(13.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    // Both parts use the same darkened outline colour. The back goes first so the front flap
    // covers its lower part.
    c.fillPath(back, folderBack, folderBack.darker(150));
    QPainterPath front;
    front.moveTo(3.5, 7);
    front.lineTo(15.5, 7);
    front.lineTo(13.5, 13.5);
    front.lineTo(1.5, 13.5);
    front.closeSubpath();
    c.fillPath(front, folder, folderBack.darker(150));
    p.restore();
}

void floppy(IconCanvas& c, const QRectF& r)
{
    // For example, saveSet passes a width of 13, giving u = 1, while saveLog passes 8, giving u ≈
    // 0.615. Every point is then at(x, y) on the 13-unit grid, scaled into r.
    const double u = r.width() / 13.0; // the drawing is made on a 13-unit square
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * u, r.top() + y * u); };
    QPainterPath body;
    body.moveTo(at(0, 0));
    body.lineTo(at(11, 0));
    body.lineTo(at(13, 2));
    body.lineTo(at(13, 13));
    body.lineTo(at(0, 13));
    body.closeSubpath();
    c.fillPath(body, blue, blueDark);
    QPainterPath shutter;
    shutter.addRect(QRectF(at(3, 0), at(10, 4.5)));
    c.fillPath(shutter, greyLight, blueDark);
    QPainterPath slot;
    slot.addRect(QRectF(at(7.5, 1), at(9, 3.5)));
    c.fillPath(slot, blueDark, QColor());
    QPainterPath label;
    label.addRect(QRectF(at(2, 7), at(11, 13)));
    c.fillPath(label, paper, blueDark);
    // The label rules are skipped only on a small canvas with r no wider than 12. saveSet (13
    // wide) keeps them at every size, while saveSetAs (11) and saveLog (8) lose them when small.
    if (!c.small() || r.width() > 12)
        c.rules(r.left() + 3.5 * u, r.left() + 9.5 * u, r.top() + 9 * u, 2 * u, 2, rule);
}

void pencil(IconCanvas& c, QPointF tip, double length, double width)
{
    QPainter& p = c.painter();
    p.save();
    p.translate(tip);
    // After the translate, the rotation makes the pencil's +x axis run up and to the right from
    // the tip, so every length below is measured along the pencil.
    p.rotate(-45);
    const double tipLength = width * 1.1;
    QPainterPath body;
    // With saveSetAs's length 10.5 and width 3.2, the point is 3.52 long, the body runs from 3.52
    // for 4.42, and the end cap takes the last 2.56.
    body.addRect(QRectF(tipLength, -width / 2, length - tipLength - width * 0.8, width));
    c.fillPath(body, yellow, yellowDark.darker(120));
    QPainterPath end;
    end.addRect(QRectF(length - width * 0.8, -width / 2, width * 0.8, width));
    c.fillPath(end, QColor(0xe8, 0x8a, 0x9a), yellowDark.darker(120));
    QPainterPath point;
    point.moveTo(0, 0);
    point.lineTo(tipLength, -width / 2);
    point.lineTo(tipLength, width / 2);
    point.closeSubpath();
    c.fillPath(point, QColor(0xf2, 0xd9, 0xb0), yellowDark.darker(120));
    p.restore();
}

// A sheet with the coloured rows of a communication log: sends orange, receptions green.
void logSheet(IconCanvas& c, const QRectF& r)
{
    c.sheet(r, 3);
    const QColor rows[] = {grey, orange, green, orange, green};
    // step divides the sheet height below a 4-unit top margin into rows. For deleteLog's height of
    // 13, step is 8/5 = 1.6 with five rows and 2 with four. rows has five colours, so count must
    // stay at most 5.
    const int count = c.small() ? 4 : 5;
    const double step = (r.height() - 5) / count;
    for (int i = 0; i < count; ++i) {
        const double y = r.top() + 4 + i * step;
        // The first row stops 4 units from the right edge instead of 2, and small canvases use a
        // thinner stroke.
        c.strokeLine(QPointF(r.left() + 2, y), QPointF(r.right() - (i == 0 ? 4 : 2), y), rows[i], c.small() ? 1.0 : 1.2);
    }
}

void redCross(IconCanvas& c, QPointF centre, double half)
{
    // Both wide paper strokes go down before the red ones, so each red bar sits on a paper margin
    // that separates it from whatever lies under the cross.
    c.strokeLine(centre + QPointF(-half, -half), centre + QPointF(half, half), paper, 4.2);
    c.strokeLine(centre + QPointF(half, -half), centre + QPointF(-half, half), paper, 4.2);
    c.strokeLine(centre + QPointF(-half, -half), centre + QPointF(half, half), red, 2.2);
    c.strokeLine(centre + QPointF(half, -half), centre + QPointF(-half, half), red, 2.2);
}

void magnifier(IconCanvas& c, QPointF centre, double radius)
{
    // The handle starts 0.72·radius along each axis, about 1.02·radius along the diagonal, so it
    // begins at the rim. Its thickness scales with radius (0.55·radius).
    const QPointF handleFrom = centre + QPointF(radius * 0.72, radius * 0.72);
    const QPointF handleTo = centre + QPointF(radius * 1.75, radius * 1.75);
    c.strokeLine(handleFrom, handleTo, ink, radius * 0.55);
    // The lens is drawn after the handle so its rim covers the handle's inner end.
    c.disc(centre, radius, QColor(0xe6, 0xf1, 0xfd, 230), ink);
}

void connector(IconCanvas& c, const QRectF& r)
{
    // A nine-pin serial connector: a trapezoid shell with five pins over four.
    const double slope = r.width() * 0.12;
    QPainterPath shell;
    shell.moveTo(r.topLeft());
    shell.lineTo(r.topRight());
    shell.lineTo(r.right() - slope, r.bottom());
    shell.lineTo(r.left() + slope, r.bottom());
    shell.closeSubpath();
    c.fillPath(shell, greyLight, ink);
    const double pin = c.small() ? 0.75 : 0.6;
    // The shell narrows by slope on each side at the bottom. For comTool's 15-wide rect, slope =
    // 1.8 and step = (15 − 3.6)/5 = 2.28.
    const double top = r.top() + r.height() * 0.33;
    const double bottom = r.top() + r.height() * 0.7;
    const double step = (r.width() - 2 * slope) / 5;
    for (int i = 0; i < 5; ++i)
        c.disc(QPointF(r.left() + slope + step * (i + 0.5), top), pin, ink, QColor());
    for (int i = 0; i < 4; ++i)
        c.disc(QPointF(r.left() + slope + step * (i + 1), bottom), pin, ink, QColor());
}

void windowFrame(IconCanvas& c, const QRectF& r, const QColor& title)
{
    QPainterPath frame;
    frame.addRoundedRect(r, 1, 1);
    c.fillPath(frame, paper, ink);
    QPainterPath bar;
    // The title bar is a fixed 3 units high whatever the frame size.
    bar.addRect(QRectF(r.left(), r.top(), r.width(), 3));
    c.fillPath(bar, title, ink);
}

// ---- the commands ----------------------------------------------------------------------------

void newSet(IconCanvas& c)
{
    c.sheet(QRectF(2.5, 1.5, 10, 13), 3);
    c.rules(4.5, 10.5, 7, 2, 3, rule);
    // A four-pointed spark: something new.
    QPainterPath star;
    const QPointF centre(12, 4);
    const double outer = 3.8;
    const double inner = 1.1;
    // The loop takes eight points 45° apart, starting straight up (−π/2), alternating outer and
    // inner radius. For example, i = 0 gives (12, 0.2) and i = 1 gives a point 1.1 from the
    // centre.
    for (int i = 0; i < 8; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 4;
        const double radius = (i % 2 == 0) ? outer : inner;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    c.fillPath(star, yellow, yellowDark);
}

void openSet(IconCanvas& c)
{
    folderShape(c);
}

void saveSet(IconCanvas& c)
{
    floppy(c, QRectF(1.5, 1.5, 13, 13));
}

void saveSetAs(IconCanvas& c)
{
    floppy(c, QRectF(0.5, 3.5, 11, 11));
    pencil(c, QPointF(7.5, 13.5), 10.5, 3.2);
}

void commSettings(IconCanvas& c)
{
    // Data both ways, with a gear: the communication settings.
    c.arrow(QPointF(1, 4), QPointF(12.5, 4), 2.2, 5.2, orange, orangeDark);
    c.arrow(QPointF(12, 9.5), QPointF(1, 9.5), 2.2, 5.2, green, greenDark);
    // A paper disc slightly larger than the gear (4.3 against 4.1) separates the gear from the
    // arrows it overlaps.
    c.disc(QPointF(11.6, 11.6), 4.3, paper, QColor());
    c.gear(QPointF(11.6, 11.6), 4.1, 2.9, 7, grey, ink);
}

void otherSettings(IconCanvas& c)
{
    c.gear(QPointF(8, 8), 7, 5, 8, QColor(0x9a, 0xa8, 0xba), ink);
}

void topmost(IconCanvas& c)
{
    // A pushpin leaning right.
    QPainter& p = c.painter();
    p.save();
    // Translating to (8, 8), rotating, then translating back turns the whole pin about the centre
    // of the 16-unit square.
    p.translate(8, 8);
    p.rotate(40);
    p.translate(-8, -8);
    // The needle is drawn first so the collar, body and head, painted in that order, cover its
    // upper end.
    c.strokeLine(QPointF(8, 10), QPointF(8, 15.5), ink, 1.2);
    QPainterPath collar;
    collar.addRoundedRect(QRectF(3.5, 8.5, 9, 2.2), 1, 1);
    c.fillPath(collar, red, redDark);
    QPainterPath body;
    body.moveTo(5.8, 3.5);
    body.lineTo(10.2, 3.5);
    body.lineTo(10.8, 8.5);
    body.lineTo(5.2, 8.5);
    body.closeSubpath();
    c.fillPath(body, red, redDark);
    QPainterPath head;
    head.addRoundedRect(QRectF(4.5, 0.8, 7, 3), 1.2, 1.2);
    c.fillPath(head, red, redDark);
    p.restore();
}

void autoScroll(IconCanvas& c)
{
    for (int i = 0; i < 4; ++i)
        c.strokeLine(QPointF(1.5, 2.5 + i * 3.5), QPointF(i % 2 ? 7.5 : 8.5, 2.5 + i * 3.5), i == 3 ? blue : grey, 1.6);
    c.arrow(QPointF(12, 1), QPointF(12, 15), 2.6, 6.6, blue, blueDark);
}

void deleteLog(IconCanvas& c)
{
    logSheet(c, QRectF(1.5, 1, 10, 13));
    redCross(c, QPointF(11.5, 11.5), 2.8);
}

// The three port commands draw their sign in the upper left and leave the corner to the badge.
void startPort(IconCanvas& c, int port)
{
    // The shape keeps clear of the lower right corner so the port badge drawn afterwards has room.
    QPainterPath play;
    play.moveTo(1.5, 1);
    play.lineTo(12.5, 7);
    play.lineTo(1.5, 13);
    play.closeSubpath();
    c.fillPath(play, green, greenDark);
    c.portBadge(port);
}

void sendPort(IconCanvas& c, int port)
{
    // The arrow spans almost the full width, and the badge drawn after it overlays its lower
    // right.
    c.arrow(QPointF(0.5, 6.5), QPointF(14, 6.5), 4.2, 11, orange, orangeDark);
    c.portBadge(port);
}

void stopPort(IconCanvas& c, int port)
{
    QPainterPath square;
    square.addRoundedRect(QRectF(1.5, 1.5, 11, 11), 1.5, 1.5);
    c.fillPath(square, red, redDark);
    c.portBadge(port);
}

void packetCapture(IconCanvas& c)
{
    // Packets going by under a magnifying glass.
    const QColor packets[] = {blue, green, orange};
    for (int i = 0; i < 3; ++i) {
        QPainterPath block;
        block.addRect(QRectF(0.5 + i * 5, 11.5, 4, 3));
        // Each packet's outline is a darker shade of its own fill.
        c.fillPath(block, packets[i], packets[i].darker(150));
    }
    // The magnifier is drawn after the packets, and the two short lines after the lens so they
    // appear inside it.
    magnifier(c, QPointF(7, 6), 4.6);
    c.strokeLine(QPointF(4.5, 5), QPointF(9.5, 5), blue, 1.1);
    c.strokeLine(QPointF(4.5, 7.3), QPointF(8, 7.3), green, 1.1);
}

void commandTool(IconCanvas& c)
{
    QPainterPath screen;
    screen.addRoundedRect(QRectF(0.5, 2, 15, 12), 1.5, 1.5);
    c.fillPath(screen, QColor(0x24, 0x2c, 0x38), ink);
    QPainterPath prompt;
    prompt.moveTo(3, 5.5);
    prompt.lineTo(6, 8);
    prompt.lineTo(3, 10.5);
    c.strokePath(prompt, paper, 1.5);
    c.strokeLine(QPointF(7.5, 10.8), QPointF(12.5, 10.8), QColor(0x6c, 0xe0, 0x8a), 1.5);
}

void about(IconCanvas& c)
{
    c.disc(QPointF(8, 8), 7, blue, blueDark);
    c.disc(QPointF(8, 4.4), 1.35, paper, QColor());
    QPainterPath bar;
    bar.addRoundedRect(QRectF(6.8, 6.6, 2.4, 6.4), 0.6, 0.6);
    c.fillPath(bar, paper, QColor());
}

void readLog(IconCanvas& c)
{
    logSheet(c, QRectF(4, 1, 10.5, 13.5));
    c.arrow(QPointF(0.5, 7), QPointF(8, 7), 2.6, 6.4, blue, blueDark);
}

void saveLog(IconCanvas& c)
{
    logSheet(c, QRectF(1, 0.5, 10, 12.5));
    // A paper disc separates the small floppy from the log sheet it overlaps.
    c.disc(QPointF(11.5, 11.5), 4.6, paper, QColor());
    floppy(c, QRectF(7.5, 7.5, 8, 8));
}

void exportLog(IconCanvas& c)
{
    // A table-like text sheet leaving to the right.
    c.sheet(QRectF(1, 1, 10, 13.5), 3);
    c.rules(2.8, 8, 6, 2, 4, rule);
    // The column divider is drawn with a width of c.pixel().
    c.strokeLine(QPointF(5.4, 5), QPointF(5.4, 12.5), rule, c.pixel());
    c.arrow(QPointF(7, 10.5), QPointF(15.5, 10.5), 2.6, 6.4, orange, orangeDark);
}

void exitProgram(IconCanvas& c)
{
    QPainterPath door;
    door.addRect(QRectF(1.5, 1, 8, 14));
    c.fillPath(door, QColor(0xc8, 0x96, 0x5c), QColor(0x6e, 0x4a, 0x22));
    c.disc(QPointF(7.5, 8.2), 0.8, QColor(0x6e, 0x4a, 0x22), QColor());
    c.arrow(QPointF(6.5, 8), QPointF(15.5, 8), 2.4, 6.4, red, redDark);
}

void associate(IconCanvas& c)
{
    // Two chain links.
    QPainter& p = c.painter();
    p.save();
    p.translate(8, 8);
    // The rotation is about the icon centre. The two rounded rectangles overlap by three units
    // along the rotated axis, like linked rings.
    p.rotate(-45);
    QPainterPath left;
    left.addRoundedRect(QRectF(-7.5, -2.6, 9, 5.2), 2.6, 2.6);
    QPainterPath right;
    right.addRoundedRect(QRectF(-1.5, -2.6, 9, 5.2), 2.6, 2.6);
    // Each link is stroked wide and dark and then narrow and light, which gives it an outline. The
    // right link is painted last, so it covers the left where they cross.
    c.strokePath(left, blueDark, 2.6);
    c.strokePath(left, blueLight, 1.2);
    c.strokePath(right, blueDark, 2.6);
    c.strokePath(right, blueLight, 1.2);
    p.restore();
}

void socketErrors(IconCanvas& c)
{
    QPainterPath triangle;
    triangle.moveTo(8, 1);
    triangle.lineTo(15.2, 14.5);
    triangle.lineTo(0.8, 14.5);
    triangle.closeSubpath();
    c.fillPath(triangle, yellow, yellowDark.darker(130));
    QPainterPath mark;
    mark.addRoundedRect(QRectF(7.1, 5, 1.8, 5.3), 0.6, 0.6);
    c.fillPath(mark, ink, QColor());
    c.disc(QPointF(8, 12.2), 1, ink, QColor());
}

void comTool(IconCanvas& c)
{
    connector(c, QRectF(0.5, 3.5, 15, 8));
    c.strokeLine(QPointF(8, 11.5), QPointF(8, 15.5), ink, 1.6);
}

void supportPage(IconCanvas& c)
{
    c.disc(QPointF(8, 8), 7, QColor(0x5a, 0xa8, 0xf0), blueDark);
    QPainter& p = c.painter();
    // This sets the pen and brush on the painter directly, without save/restore, for the meridian
    // ellipse and grid lines.
    p.setPen(QPen(paper, c.small() ? 1.0 : 0.9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 3, 6.9);
    p.drawLine(QPointF(8, 1.1), QPointF(8, 14.9));
    p.drawLine(QPointF(1.1, 8), QPointF(14.9, 8));
    // The two extra latitude lines are drawn only on a canvas that is not small.
    if (!c.small()) {
        p.drawLine(QPointF(2.2, 4.6), QPointF(13.8, 4.6));
        p.drawLine(QPointF(2.2, 11.4), QPointF(13.8, 11.4));
    }
}

void showWindow(IconCanvas& c)
{
    windowFrame(c, QRectF(1, 2, 14, 12), blue);
}

void hexGrid(IconCanvas& c, const QRectF& r)
{
    QPainterPath panel;
    panel.addRect(r);
    c.fillPath(panel, paper, ink);
    // There are three columns of cell width with a 1.2 inset and a 0.7 gap. For an 11-wide rect,
    // cell = 3, so each square is 2.3 wide.
    const double cell = (r.width() - 2) / 3;
    // The colours are in row-major order (index row·3 + col), so the centre cell is the orange
    // one.
    const QColor fills[] = {blue, blueLight, blue, blueLight, orange, blueLight, blue, blueLight, blue};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            QPainterPath byte;
            byte.addRect(QRectF(r.left() + 1.2 + col * cell, r.top() + 1.2 + row * (r.height() - 2) / 3, cell - 0.7,
                                (r.height() - 2) / 3 - 0.7));
            c.fillPath(byte, fills[row * 3 + col], QColor());
        }
    }
}

void sendDataEditor(IconCanvas& c)
{
    hexGrid(c, QRectF(1, 1.5, 11, 11));
    pencil(c, QPointF(8.5, 14.5), 9, 3);
}

void logDetail(IconCanvas& c)
{
    hexGrid(c, QRectF(1, 1, 11, 11));
    magnifier(c, QPointF(10.5, 10.5), 3);
}

void connectionTable(IconCanvas& c)
{
    QPainterPath table;
    table.addRect(QRectF(1, 2, 14, 12));
    c.fillPath(table, paper, ink);
    QPainterPath header;
    header.addRect(QRectF(1, 2, 14, 3));
    c.fillPath(header, blue, ink);
    c.rules(1, 15, 8, 3, 2, rule);
    c.strokeLine(QPointF(6, 5), QPointF(6, 14), rule, c.pixel());
    c.disc(QPointF(3.5, 6.6), 0.9, green, QColor());
    c.disc(QPointF(3.5, 9.6), 0.9, green, QColor());
    c.disc(QPointF(3.5, 12.5), 0.9, grey, QColor());
}

void explorerTree(IconCanvas& c)
{
    // A folder tree: the root above, a sub-folder and a file hanging from it.
    folderShape(c, -0.5, -1.5, 0.6);
    // The tree lines are never thinner than 0.9, even where c.pixel() is smaller.
    const double w = std::max(c.pixel(), 0.9);
    c.strokeLine(QPointF(3, 7), QPointF(3, 12.5), ink, w);
    c.strokeLine(QPointF(3, 8.8), QPointF(6, 8.8), ink, w);
    c.strokeLine(QPointF(3, 12.5), QPointF(8, 12.5), ink, w);
    folderShape(c, 5.5, 4.2, 0.62);
    QPainterPath file;
    file.addRect(QRectF(8.5, 10, 6, 5));
    c.fillPath(file, paper, ink);
    c.strokeLine(QPointF(10, 12.5), QPointF(13, 12.5), rule, c.pixel());
}

void comControl(IconCanvas& c, int port)
{
    connector(c, QRectF(0.5, 1.5, 12, 7));
    c.strokeLine(QPointF(6.5, 8.5), QPointF(6.5, 12), ink, 1.4);
    c.portBadge(port);
}

void script(IconCanvas& c, int port)
{
    c.sheet(QRectF(1, 0.5, 10.5, 13.5), 3);
    // Indented code lines.
    const double indents[] = {0, 2, 2, 0};
    const QColor colours[] = {blue, ink, green, blue};
    for (int i = 0; i < 4; ++i)
        c.strokeLine(QPointF(2.8 + indents[i], 4.5 + i * 2.3), QPointF(i == 1 ? 9.5 : 7.5, 4.5 + i * 2.3), colours[i], 1.0);
    c.portBadge(port);
}

// Pairs a command number with a captureless function that draws its picture.
struct Glyph {
    int commandId;
    void (*draw)(IconCanvas&);
};

// The numbers match the cmd:: constants in CommandTable.h, for example 32800 is cmd::kNew.
// Captureless lambdas convert to the draw pointer and fix the port index, 0 for the first port and
// 1 for the second. Commands not listed, such as the theme ones, have no picture.
const Glyph kGlyphs[] = {
    {32800, newSet},
    {32801, openSet},
    {32802, saveSet},
    {32803, saveSetAs},
    {32811, commSettings},
    {32816, otherSettings},
    {32825, topmost},
    {32817, autoScroll},
    {32810, deleteLog},
    {32804, [](IconCanvas& c) { startPort(c, 0); }},
    {32805, [](IconCanvas& c) { startPort(c, 1); }},
    {32808, [](IconCanvas& c) { sendPort(c, 0); }},
    {32809, [](IconCanvas& c) { sendPort(c, 1); }},
    {32806, [](IconCanvas& c) { stopPort(c, 0); }},
    {32807, [](IconCanvas& c) { stopPort(c, 1); }},
    {32882, packetCapture},
    {32826, commandTool},
    {57664, about},
    {32813, readLog},
    {32814, saveLog},
    {32894, exportLog},
    {57665, exitProgram},
    {32812, associate},
    {32815, socketErrors},
    {32831, comTool},
    {32832, supportPage},
    {32856, showWindow},
    {32772, sendDataEditor},
    {32774, logDetail},
    {32776, connectionTable},
    {32777, explorerTree},
    {32860, [](IconCanvas& c) { comControl(c, 0); }},
    {32861, [](IconCanvas& c) { comControl(c, 1); }},
    {32898, [](IconCanvas& c) { script(c, 0); }},
    {32899, [](IconCanvas& c) { script(c, 1); }},
};

// Linear scan that returns the first entry with this number. The pointer refers to the static
// table, so it stays valid for the whole program. Returns nullptr when no entry matches.
const Glyph* findGlyph(int commandId)
{
    for (const Glyph& glyph : kGlyphs)
        if (glyph.commandId == commandId)
            return &glyph;
    return nullptr;
}

} // namespace

// When no entry exists it returns false and leaves the canvas untouched.
bool drawCommandGlyph(IconCanvas& c, int commandId)
{
    const Glyph* glyph = findGlyph(commandId);
    if (glyph == nullptr)
        return false;
    glyph->draw(c);
    return true;
}

// Uses the same lookup as drawCommandGlyph, so both agree on which commands have a picture.
bool hasCommandGlyph(int commandId)
{
    return findGlyph(commandId) != nullptr;
}

} // namespace wirelisk::app
