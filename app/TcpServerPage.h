#pragma once
// TcpServerPage: the "TCP:サーバ" part of a connection page: the listening port and the length
// of the connection queue. Loads from and stores into one port's settings; owned by its
// connection page; user-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>

namespace wirelisk::ui {
class DigitEdit;
}

namespace wirelisk::app {

class TcpServerPage : public QWidget {
    Q_OBJECT
public:
    explicit TcpServerPage(QWidget* parent = nullptr);
    void load(const commset::PortSettings& port);
    void store(commset::PortSettings& port) const;

private:
    ui::DigitEdit* localPort_ = nullptr;
    ui::DigitEdit* backlog_ = nullptr;
};

} // namespace wirelisk::app
