#pragma once
// The program's own icons, drawn with QPainter instead of loaded from image files: the program,
// its two document types, the six port status images and the command images of the tool bar and
// the menus. Each icon draws itself at whatever size it is asked for (on a 16-unit grid, with
// finer detail from 20 pixels up) and keeps the pixmaps it made in QPixmapCache; the QIcon
// objects themselves are made once and shared.
// User-interface thread only, with a QGuiApplication alive.
#include <QByteArray>
#include <QIcon>

#include <array>

namespace wirelisk::app {

QIcon programIcon();
QIcon setFileIcon(); // communication-set files (.wkx)
QIcon logFileIcon(); // binary log files (.wkl)

// The port indicator image by the index the port controller keeps: 0 none, 1 waiting
// (engine started), 2 connecting, 3 connected, 4 listening without clients, 5 listening with
// clients. Other indexes give the image of 0.
QIcon portStatusIcon(int index);
inline constexpr int kPortStatusIconCount = 6;

// The image of a command by its number, or a null icon when the command has none. `size` is the
// strip the icon is meant for (24 or 16); it is the icon's natural size.
QIcon commandIcon(int commandId, int size = 16);

// The tool bar's commands, in order (separators are not listed).
inline constexpr std::array<int, 18> kToolBarCommands = {32800, 32801, 32802, 32803, 32811, 32816, 32825, 32817, 32810,
                                                         32804, 32808, 32806, 32805, 32809, 32807, 32882, 32826, 57664};
// Menu commands that have an image besides the tool bar's.
inline constexpr std::array<int, 17> kMenuOnlyIconCommands = {32813, 32814, 32894, 57665, 32812, 32815, 32831, 32832, 32856,
                                                              32772, 32774, 32776, 32777, 32860, 32861, 32898, 32899};

// The icon rendered as a square PNG image of `size` pixels.
QByteArray iconPng(const QIcon& icon, int size);

} // namespace wirelisk::app
