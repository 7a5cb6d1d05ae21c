#pragma once
// ConnectionPage: the "接続" page of one port: whether the port is used, its type with the type's
// own part (TCP client, TCP server, UDP, COM), the program's receive buffer and the socket
// options, which are edited on a copy the page keeps. Loads from and stores into a set; owned by
// the settings dialog; user-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class QStackedWidget;

namespace wirelisk::ui {
class DigitEdit;
}

namespace wirelisk::app {

class ComPage;
class TcpClientPage;
class TcpServerPage;
class UdpPage;

class ConnectionPage : public QWidget {
    Q_OBJECT
public:
    ConnectionPage(int port, QWidget* parent = nullptr); // port: 0 or 1
    void load(const commset::CommSet& set);
    void store(commset::CommSet& set) const;
    ComPage& comPage() { return *com_; }

private:
    void updateControls();
    void editOptions();

    int port_;
    QCheckBox* usePort_ = nullptr;
    QComboBox* commType_ = nullptr;
    ui::DigitEdit* recvBufferSize_ = nullptr;
    QPushButton* socketOptions_ = nullptr;
    QStackedWidget* typePages_ = nullptr;
    TcpClientPage* tcpClient_ = nullptr;
    TcpServerPage* tcpServer_ = nullptr;
    UdpPage* udp_ = nullptr;
    ComPage* com_ = nullptr;
    commset::SocketOptionBlock options_;
};

} // namespace wirelisk::app
