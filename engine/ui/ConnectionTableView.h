#pragma once
// ConnectionTableView: the "接続状況" pane, one row per live connection of both ports in the
// order they opened, with the columns Time, ID, IP, Port and Comment. The frame calls refresh
// after every connection opened or closed; the rows are rebuilt from the port controller's list.
// The view keeps only texts, never the connections. User-interface thread only (the same thread
// as the port controller).
#include <QTableWidget>

namespace wirelisk::engine {

class PortController;

class ConnectionTableView : public QTableWidget {
    Q_OBJECT
public:
    explicit ConnectionTableView(QWidget* parent = nullptr);

    // Drops every row and adds one per connection of `controller`, in list order.
    void refresh(const PortController& controller);
};

} // namespace wirelisk::engine
