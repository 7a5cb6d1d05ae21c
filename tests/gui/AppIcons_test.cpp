// The drawn icons: every tool bar and menu command has one, they differ from each other, port 1
// and port 2 can be told apart, and they come out at every size asked for. The test also renders
// a sheet of all icons at 16, 24 and 48 pixels for a person to look at.
#include "app/AppIcons.h"
#include "gui/GuiTestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QtTest/QtTest>

using namespace wirelisk;
using namespace wirelisk::app;

namespace {

// Renders the icon as a square image at device pixel ratio 1, so size 16 gives exactly 16x16. It
// converts to ARGB32 so that pixel() and constBits() can be compared byte for byte between icons,
// whatever format the pixmap had.
QImage imageOf(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Counts the pixels whose alpha is above 128, meaning more than half opaque. This gives a rough
// measure that an icon draws something rather than staying transparent.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

} // namespace

class AppIconsTest : public QObject {
    Q_OBJECT

private slots:
    void everyCommandHasItsOwnPicture()
    {
        // Holds the raw ARGB32 bytes of every image drawn so far, over all commands and both
        // sizes. A repeat means two commands draw the identical picture at that size.
        QSet<QByteArray> seen;
        auto check = [&](int id) {
            const QIcon icon = commandIcon(id, 24);
            QVERIFY2(!icon.isNull(), qPrintable(QString::number(id)));
            for (int size : {16, 24}) {
                const QImage image = imageOf(icon, size);
                QCOMPARE(image.size(), QSize(size, size));
                // The limit is 16*16/8 = 32 opaque pixels at 16 and 72 at 24. An icon with fewer
                // is treated as nearly blank.
                QVERIFY2(opaquePixels(image) > size * size / 8, qPrintable(QStringLiteral("%1 is almost empty at %2").arg(id).arg(size)));
                // Keying on the pixel bytes works because imageOf fixes both format and size.
                // Equal pictures give equal arrays, and images of different sizes can never match
                // because their lengths differ.
                const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
                QVERIFY2(!seen.contains(bits), qPrintable(QStringLiteral("%1 looks like another icon at %2").arg(id).arg(size)));
                seen.insert(bits);
            }
        };
        // The tool bar set and the menu-only set share one seen set, so each icon must differ from
        // every icon in both groups.
        for (int id : kToolBarCommands)
            check(id);
        for (int id : kMenuOnlyIconCommands)
            check(id);
        QVERIFY(commandIcon(59392).isNull()); // tool bar toggle: no picture
    }

    void portPairsDifferOnlyInTheBadge()
    {
        // Same sign, different badge: the upper left quarter matches, the lower right does not.
        for (auto [first, second] : {std::pair {32804, 32805}, {32808, 32809}, {32806, 32807}, {32860, 32861}, {32898, 32899}}) {
            // The 7x7 blocks at (0,0) and (9,9) of a 16-pixel image leave columns and rows 7 and 8
            // out. The middle of the icon is therefore in neither check.
            const QImage a = imageOf(commandIcon(first), 16);
            const QImage b = imageOf(commandIcon(second), 16);
            QCOMPARE(a.copy(0, 0, 7, 7), b.copy(0, 0, 7, 7));
            QVERIFY(a.copy(9, 9, 7, 7) != b.copy(9, 9, 7, 7));
        }
    }

    void statusIconsAreDistinct()
    {
        QSet<QByteArray> seen;
        for (int index = 0; index < kPortStatusIconCount; ++index) {
            const QImage image = imageOf(portStatusIcon(index), 16);
            seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        }
        QCOMPARE(seen.size(), kPortStatusIconCount);
        // An index past the last status icon, here 99, must render the same as index 0.
        QCOMPARE(imageOf(portStatusIcon(99), 16), imageOf(portStatusIcon(0), 16));
    }

    void iconsAreSharedAndDisabledLooksGreyed()
    {
        // Equal cache keys across two calls show that each call hands back the same shared icon
        // rather than a newly drawn one.
        QCOMPARE(commandIcon(32802).cacheKey(), commandIcon(32802).cacheKey());
        QCOMPARE(programIcon().cacheKey(), programIcon().cacheKey());
        const QImage normal = imageOf(commandIcon(32804), 24);
        const QImage disabled = imageOf(commandIcon(32804), 24, QIcon::Disabled);
        // Pixel (5,7) of the 24-pixel icon is drawn in the normal icon. In the disabled mode it
        // must come out grey, with red equal to green, and more transparent than before.
        const QRgb centre = disabled.pixel(5, 7);
        QCOMPARE(qRed(centre), qGreen(centre));
        QVERIFY(qAlpha(centre) < qAlpha(normal.pixel(5, 7)));
    }

    void pngImagesForTheDesktop()
    {
        for (const QIcon& icon : {programIcon(), setFileIcon(), logFileIcon()}) {
            for (int size : {16, 48, 128}) {
                QImage image;
                // iconPng must return PNG bytes that decode at exactly the size asked for. This is
                // checked at 16, 48 and 128 for the program icon and both file icons.
                QVERIFY(image.loadFromData(iconPng(icon, size), "PNG"));
                QCOMPARE(image.size(), QSize(size, size));
            }
        }
    }

    void sheetOfAllIcons()
    {
        QList<QPair<QString, QIcon>> icons;
        icons.append({QStringLiteral("program"), programIcon()});
        icons.append({QStringLiteral(".wkx"), setFileIcon()});
        icons.append({QStringLiteral(".wkl"), logFileIcon()});
        for (int i = 0; i < kPortStatusIconCount; ++i)
            icons.append({QStringLiteral("status %1").arg(i), portStatusIcon(i)});
        for (int id : kToolBarCommands)
            icons.append({QString::number(id), commandIcon(id, 24)});
        for (int id : kMenuOnlyIconCommands)
            icons.append({QString::number(id), commandIcon(id, 16)});

        const int columns = 6;
        const QSize cell(180, 64);
        // The row count is rounded up by (n + 5) / 6, each row is 64 high, and 40 pixels at the
        // top hold the tool bar strip. For example, 20 icons give 4 rows and a height of 296.
        QPixmap sheet(columns * cell.width(), int((icons.size() + columns - 1) / columns) * cell.height() + 40);
        sheet.fill(QColor(0xf0, 0xf0, 0xf0));
        QPainter painter(&sheet);
        // The tool bar strips as they will look, on a separate row at the top.
        int x = 4;
        // Each tool bar command takes 28 pixels across. Its 24-pixel normal icon sits at y 4, and
        // its 16-pixel disabled icon sits at y 30, inset 4 pixels so it is centred under it.
        for (int id : kToolBarCommands) {
            painter.drawPixmap(x, 4, commandIcon(id, 24).pixmap(24, 24));
            painter.drawPixmap(x + 4, 30, commandIcon(id, 16).pixmap(16, 16, QIcon::Disabled));
            x += 28;
        }
        for (int i = 0; i < icons.size(); ++i) {
            // Icon i goes in column i % 6 and row i / 6. The cells start below the 40-pixel strip
            // plus an 8-pixel margin.
            const QPoint origin((i % columns) * cell.width(), 40 + (i / columns) * cell.height() + 8);
            int left = origin.x() + 6;
            for (int size : {16, 24, 48}) {
                // All three sizes share one lower edge at origin.y() + 48, so each is drawn at 48
                // - size. After each icon, left moves on by size + 6.
                painter.drawPixmap(left, origin.y() + 48 - size, icons[i].second.pixmap(size, size));
                left += size + 6;
            }
            // The label takes whatever width of the cell is left to the right of the three icons.
            painter.drawText(QRect(left, origin.y(), cell.width() - (left - origin.x()), 48), Qt::AlignVCenter | Qt::AlignLeft,
                             icons[i].first);
        }
        painter.end();
        QLabel label;
        label.setPixmap(sheet);
        label.resize(sheet.size());
        label.show();
        test::shoot(label, QStringLiteral("icons"));

        // The small sizes blown up, pixel by pixel, to judge how they read.
        const int perRow = 12;
        // The zoom sheet puts 12 icons in each row, in cells of 80x130. The 16-pixel pixmap is
        // stretched to 48 and the 24-pixel one to 72, so every source pixel becomes a 3x3 block.
        QPixmap zoom(perRow * 80, int((icons.size() + perRow - 1) / perRow) * 130);
        zoom.fill(Qt::white);
        QPainter zoomPainter(&zoom);
        for (int i = 0; i < icons.size(); ++i) {
            const QPoint origin((i % perRow) * 80, (i / perRow) * 130);
            zoomPainter.drawImage(QRect(origin.x() + 4, origin.y() + 4, 48, 48), icons[i].second.pixmap(16, 16).toImage());
            zoomPainter.drawImage(QRect(origin.x() + 4, origin.y() + 56, 72, 72), icons[i].second.pixmap(24, 24).toImage());
        }
        zoomPainter.end();
        // The label used for the first sheet is reused, resized to the zoom sheet before its
        // picture is taken.
        label.setPixmap(zoom);
        label.resize(zoom.size());
        test::shoot(label, QStringLiteral("icons_zoom"));
    }
};

QTEST_MAIN(AppIconsTest)
#include "AppIcons_test.moc"
