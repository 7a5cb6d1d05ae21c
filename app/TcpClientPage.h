#pragma once
// TcpClientPage: the "TCP:クライアント" part of a connection page: the server's address and
// port, the local port, the connection timeout and the reconnect interval. Loads from and stores
// into one port's settings; owned by its connection page; user-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>

class QCheckBox;

namespace wirelisk::ui {
class DigitEdit;
class Ipv4Edit;
}

namespace wirelisk::app {

class TcpClientPage : public QWidget {
    Q_OBJECT
public:
    explicit TcpClientPage(QWidget* parent = nullptr);
    void load(const commset::PortSettings& port);
    void store(commset::PortSettings& port) const;

private:
    void updateEnabled();

    ui::Ipv4Edit* remoteAddr_ = nullptr;
    ui::DigitEdit* remotePort_ = nullptr;
    ui::DigitEdit* localPort_ = nullptr;
    QCheckBox* timeoutOn_ = nullptr;
    ui::DigitEdit* timeoutMs_ = nullptr;
    QCheckBox* reconnectOn_ = nullptr;
    ui::DigitEdit* reconnectMs_ = nullptr;
};

} // namespace wirelisk::app
