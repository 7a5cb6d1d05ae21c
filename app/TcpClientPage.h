#pragma once
// TcpClientPage: the "TCP:クライアント" part of a connection page: the server's address and
// port, the local port, the connection timeout and the reconnect interval. Loads from and stores
// into one port's settings; owned by its connection page; user-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>

class QCheckBox;

namespace wirelisk::app {

class DigitEdit;
class Ipv4Edit;

class TcpClientPage : public QWidget {
    Q_OBJECT
public:
    explicit TcpClientPage(QWidget* parent = nullptr);
    void load(const commset::PortSettings& port);
    void store(commset::PortSettings& port) const;

private:
    void updateEnabled();

    Ipv4Edit* remoteAddr_ = nullptr;
    DigitEdit* remotePort_ = nullptr;
    DigitEdit* localPort_ = nullptr;
    QCheckBox* timeoutOn_ = nullptr;
    DigitEdit* timeoutMs_ = nullptr;
    QCheckBox* reconnectOn_ = nullptr;
    DigitEdit* reconnectMs_ = nullptr;
};

} // namespace wirelisk::app
