/*
 * Builds each icon as a QIcon around DrawnIconEngine, which runs a drawing function on a 16-unit
 * canvas scaled to the pixel size asked for. cachedIcon() makes one QIcon per name and natural
 * size and hands out that same object afterwards. The engine keeps the pixmaps it paints in
 * QPixmapCache under a key of name, pixel size and disabled state. The local draw functions paint
 * the document and status shapes; command images come from drawCommandGlyph().
 */
#include "app/AppIcons.h"

#include "app/CommandGlyphs.h"
#include "app/IconCanvas.h"

#include <QBuffer>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPixmapCache>

#include <functional>
#include <vector>

namespace wirelisk::app {
namespace {

using namespace palette;
using Drawing = std::function<void(IconCanvas&)>;

// An icon that paints itself at the size asked for; made pixmaps go to QPixmapCache, so a
// cleared cache only costs a redraw.
class DrawnIconEngine : public QIconEngine {
public:
    DrawnIconEngine(QString name, int naturalSize, Drawing drawing)
        : name_(std::move(name))
        , naturalSize_(naturalSize)
        , drawing_(std::move(drawing))
    {
    }

    // Paints through pixmap(), so painting and pixmap requests share one cached image per size.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    // The cache key holds the name, the pixel size and whether the mode is Disabled; every other
    // mode, and both states, share the normal image. An empty size returns a null pixmap without
    // drawing.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty())
            return {};
        const bool disabled = mode == QIcon::Disabled;
        const QString key = QStringLiteral("wirelisk-icon/%1/%2x%3/%4").arg(name_).arg(size.width()).arg(size.height()).arg(disabled);
        QPixmap cached;
        if (QPixmapCache::find(key, &cached))
            return cached;
        QImage image = render(size);
        if (disabled)
            image = greyedOut(image);
        cached = QPixmap::fromImage(image);
        QPixmapCache::insert(key, cached);
        return cached;
    }

    // Icons are square: a request for 32x20 reports 20x20.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }

    // Only the natural size is listed, yet pixmap() draws at any size requested.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(naturalSize_, naturalSize_)}; }
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }
    QString key() const override { return QStringLiteral("WireliskDrawn"); }
    QString iconName() override { return name_; }

private:
    // Draws into the largest square centred in the image, scaled so the 16-unit grid fills it;
    // IconCanvas gets the side so it can pick its level of detail. Example: 24x20 gives side 20,
    // an offset of (2, 0) and a scale of 1.25, so the grid's corner (16, 16) lands at (22, 20).
    QImage render(const QSize& size) const
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const int side = std::min(size.width(), size.height());
        QPainter painter(&image);
        painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
        painter.scale(side / 16.0, side / 16.0);
        IconCanvas canvas(painter, side);
        drawing_(canvas);
        return image;
    }

    static QImage greyedOut(const QImage& source)
    {
        // Conversion to non-premultiplied ARGB lets each pixel's grey be computed from its true
        // colour and its alpha be changed on its own.
        QImage image = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Example: black becomes 96 and white becomes 96 + 159 = 255, so every grey lies
                // between 96 and 255; alpha is halved, 255 becoming 127.
                const int grey = 96 + qGray(line[x]) * 5 / 8; // lighter and flatter than the original
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
            }
        }
        return image;
    }

    QString name_;
    int naturalSize_;
    Drawing drawing_;
};

// make() runs only on the first request for a name and natural size. The key joins both, so a
// command asked for at 24 and at 16 gives two QIcons; they still share pixmaps of equal pixel
// size, because the pixmap key leaves the natural size out.
QIcon cachedIcon(const QString& name, int naturalSize, const std::function<Drawing()>& make)
{
    // The QIcon objects hold only their engine, so keeping them past the application is harmless.
    static QHash<QString, QIcon> icons;
    const QString key = name + QLatin1Char('@') + QString::number(naturalSize);
    auto found = icons.constFind(key);
    if (found != icons.constEnd())
        return *found;
    QIcon icon(new DrawnIconEngine(name, naturalSize, make()));
    icons.insert(key, icon);
    return icon;
}

void documentSheet(IconCanvas& c)
{
    // The page outline that both document icons start from.
    c.sheet(QRectF(1.5, 0.5, 11.5, 15), 3.5);
}

void drawSetFile(IconCanvas& c)
{
    documentSheet(c);
    // Two port rows: a set holds the settings of Port1 and Port2.
    const QColor ports[] = {port1, port2};
    for (int i = 0; i < 2; ++i) {
        QPainterPath mark;
        mark.addRect(QRectF(3.2, 3.2 + i * 3, 2, 2));
        c.fillPath(mark, ports[i], QColor());
        // The first rule line is shorter than the second; small icons get a slightly wider pen.
        c.strokeLine(QPointF(6.4, 4.2 + i * 3), QPointF(i == 0 ? 9 : 10.5, 4.2 + i * 3), rule, c.small() ? 1.0 : 0.9);
    }
    // A paper-coloured disc blanks the lower-right corner before the program mark is drawn over
    // it, so the mark does not mix with the sheet's lines.
    c.disc(QPointF(11.6, 11.6), 5.2, paper, QColor());
    c.programMark(QRectF(7.5, 7.5, 8.2, 8.2));
}

void drawLogFile(IconCanvas& c)
{
    documentSheet(c);
    const QColor rows[] = {orange, green, orange};
    for (int i = 0; i < 3; ++i)
        c.strokeLine(QPointF(3.3, 4.2 + i * 2.3), QPointF(i == 1 ? 8.5 : 9.5, 4.2 + i * 2.3), rows[i], 1.1);
    c.disc(QPointF(11.6, 11.6), 5.2, paper, QColor());
    c.programMark(QRectF(7.5, 7.5, 8.2, 8.2));
}

void drawStatus(IconCanvas& c, int index)
{
    const QPointF centre(8, 8);
    const double radius = 6.6;
    // Cases follow the indexes portStatusIcon() accepts; 0 and any other value take the default.
    switch (index) {
    case 1: { // waiting: a clock
        c.disc(centre, radius, yellow, yellowDark);
        QPainterPath hands;
        hands.moveTo(8, 3.8);
        hands.lineTo(8, 8);
        hands.lineTo(11, 9.6);
        c.strokePath(hands, ink, 1.5);
        break;
    }
    case 2: // connecting: dots of something under way
        c.disc(centre, radius, orange, orangeDark);
        for (int i = 0; i < 3; ++i)
            c.disc(QPointF(4.6 + i * 3.4, 8), 1.25, paper, QColor());
        break;
    case 3: { // connected: a tick
        c.disc(centre, radius, green, greenDark);
        QPainterPath tick;
        tick.moveTo(4.6, 8.2);
        tick.lineTo(7, 10.6);
        tick.lineTo(11.5, 5.6);
        c.strokePath(tick, paper, 2);
        break;
    }
    case 4:
    case 5: { // listening: waves coming in from both sides; with clients, a green dot as well
        c.disc(centre, radius, blue, blueDark);
        c.disc(centre, 1.5, paper, QColor());
        QPainter& p = c.painter();
        p.setPen(QPen(paper, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // At menu size one pair of waves reads better than two.
        const std::vector<double> waves = c.small() ? std::vector<double> {4.0} : std::vector<double> {3.5, 5.6};
        for (double r : waves) {
            const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
            // Angles are in sixteenths of a degree: each arc spans 80 degrees, one centred on 0
            // (right side) and one on 180 (left side).
            p.drawArc(box, -40 * 16, 80 * 16);
            p.drawArc(box, 140 * 16, 80 * 16);
        }
        if (index == 5)
            c.emblemDisc(QPointF(12.4, 12.4), 3.3, green);
        break;
    }
    default: // none: an empty grey disc with a bar
        c.disc(centre, radius, greyLight, grey);
        c.strokeLine(QPointF(5, 8), QPointF(11, 8), grey, 1.8);
        break;
    }
}

} // namespace

QIcon programIcon()
{
    return cachedIcon(QStringLiteral("program"), 48, [] {
        return Drawing([](IconCanvas& c) { c.programMark(QRectF(0.75, 0.75, 14.5, 14.5)); });
    });
}

QIcon setFileIcon()
{
    return cachedIcon(QStringLiteral("set-file"), 48, [] { return Drawing(drawSetFile); });
}

QIcon logFileIcon()
{
    return cachedIcon(QStringLiteral("log-file"), 48, [] { return Drawing(drawLogFile); });
}

QIcon portStatusIcon(int index)
{
    // Out-of-range indexes become 0 before the key is built, so they get the very same icon as
    // status0.
    if (index < 0 || index >= kPortStatusIconCount)
        index = 0;
    return cachedIcon(QStringLiteral("status%1").arg(index), 16,
                      [index] { return Drawing([index](IconCanvas& c) { drawStatus(c, index); }); });
}

QIcon commandIcon(int commandId, int size)
{
    if (!hasCommandGlyph(commandId))
        return {};
    // A size of zero or less falls back to 16.
    return cachedIcon(QStringLiteral("command%1").arg(commandId), size > 0 ? size : 16,
                      [commandId] { return Drawing([commandId](IconCanvas& c) { drawCommandGlyph(c, commandId); }); });
}

// Asks for the pixmap at a device pixel ratio of 1, so the PNG is size by size pixels whatever the
// screen's scaling.
QByteArray iconPng(const QIcon& icon, int size)
{
    const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

} // namespace wirelisk::app
