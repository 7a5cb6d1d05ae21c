#pragma once
// UdpPage: the "UDP" part of a connection page: destination (unicast, broadcast, multicast),
// binding, socket receive buffer, retry cycle and the reset-error rule. Loads from and stores into
// one port's settings; owned by its connection page; user-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace wirelisk::ui {
class DigitEdit;
class Ipv4Edit;
}

namespace wirelisk::app {

class UdpPage : public QWidget {
    Q_OBJECT
public:
    explicit UdpPage(QWidget* parent = nullptr);
    void load(const commset::PortSettings& port);
    void store(commset::PortSettings& port) const;

private:
    void updateEnabled();

    QComboBox* castMode_ = nullptr;
    ui::Ipv4Edit* destAddr_ = nullptr;
    QPushButton* destLookup_ = nullptr;
    ui::DigitEdit* destPort_ = nullptr;
    QComboBox* bindMode_ = nullptr;
    ui::Ipv4Edit* bindAddr_ = nullptr;
    ui::DigitEdit* bindPort_ = nullptr;
    QCheckBox* recvBufferOn_ = nullptr;
    ui::DigitEdit* recvBufferSize_ = nullptr;
    QCheckBox* retryOn_ = nullptr;
    ui::DigitEdit* retryMs_ = nullptr;
    QCheckBox* ignoreResetErrors_ = nullptr;
};

} // namespace wirelisk::app
