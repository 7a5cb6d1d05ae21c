/*
 * Creates the tray icon on demand in update() and reuses it for later tip changes. remove()
 * deletes it and is also called by the destructor; shown() reports whether an icon exists.
 */
#include "app/TrayIcon.h"

#include "app/AppIcons.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace wirelisk::app {

TrayIcon::TrayIcon(QMenu* menu, QObject* parent)
    : QObject(parent), menu_(menu)
{
}

TrayIcon::~TrayIcon()
{
    remove();
}

void TrayIcon::update(int trayMode, const QString& tip)
{
    if (trayMode != 1 && trayMode != 2) {
        remove();
        return;
    }
    // Without a tray the call returns early and leaves any icon already created in place.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!icon_) {
        icon_ = new QSystemTrayIcon(programIcon(), this);
        icon_->setContextMenu(menu_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Trigger, a single click, asks for the window just as a double click does.
            if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
                emit windowRequested();
        });
        icon_->show();
    }
    icon_->setToolTip(tip);
}

void TrayIcon::remove()
{
    if (!icon_)
        return;
    icon_->hide();
    delete icon_;
    icon_ = nullptr;
}

bool TrayIcon::shown() const
{
    return icon_ != nullptr;
}

} // namespace wirelisk::app
