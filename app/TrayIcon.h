#pragma once
// The notification-area icon: present while the tray mode asks for it (and the desktop has a
// tray), its tip the window title, its menu built by the frame from the command table. A double
// click asks for the window; a right click opens the menu. Without a tray on the desktop nothing
// is shown and the program works as with the icon switched off. User-interface thread only.
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace wirelisk::app {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(QMenu* menu, QObject* parent = nullptr);
    ~TrayIcon() override;

    // trayMode 0: no icon; 1 and 2: the icon with `tip`.
    void update(int trayMode, const QString& tip);
    void remove();
    bool shown() const;

signals:
    void windowRequested();

private:
    QPointer<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
};

} // namespace wirelisk::app
