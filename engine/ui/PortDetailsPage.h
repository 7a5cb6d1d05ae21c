#pragma once
// PortDetailsPage: the "詳細" page of one port, for the settings only the text form of a set can
// keep: message framing, host names and the address family, TLS, and modem-line events. Every
// control is bound to a field of the set's field table by name; loading shows each field's value
// in its typed form and storing hands the typed form back to the table, so the page checks and
// stores exactly what a text set with the same values would. The port type chosen on the
// connection page decides which groups are enabled. User-interface thread only.
#include "commset/CommSet.h"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace wirelisk::engine {

class PortDetailsPage : public QWidget {
    Q_OBJECT
public:
    explicit PortDetailsPage(int port, QWidget* parent = nullptr); // port: 0 or 1

    int port() const { return port_; }
    // Shows the port's fields of `set` and enables the groups for its port type.
    void load(const commset::CommSet& set);
    // Stores every field, whether its control is enabled or not. Returns "" when all were taken,
    // else the field table's explanation of the first value refused; `set` may then hold some of
    // the fields already, so callers store into a copy.
    std::string store(commset::CommSet& set) const;
    // The explanation store() would give, "" when every value is acceptable.
    std::string problem() const;
    // Enables the groups and controls for the port's type, and the UDP hosts for its cast and bind
    // modes, as `port` has them (the connection page may show other values than the set).
    void follow(const commset::PortSettings& port);

private:
    struct Binding {
        std::string field; // the name after "portN."
        std::function<std::string()> read;
        std::function<void(const std::string&)> write;
    };
    QLineEdit* edit(QWidget* parent, const char* field);
    QCheckBox* check(QWidget* parent, const QString& label, const char* field);
    QComboBox* combo(QWidget* parent, const char* field, const std::vector<std::pair<QString, QString>>& items);
    QLineEdit* pathRow(QWidget* parent, const char* field, bool forSaving, QLayout*& row);
    void updateEnabled();
    void updateProblem();

    int port_;
    std::string prefix_;
    int commType_ = commset::TcpClient;
    int castMode_ = commset::Unicast;
    int bindMode_ = commset::BindAny;
    std::vector<Binding> bindings_;

    QGroupBox* framingGroup_ = nullptr;
    QComboBox* framing_ = nullptr;
    QLineEdit* idleMs_ = nullptr;
    QCheckBox* idleAuto_ = nullptr;
    std::vector<QWidget*> lengthControls_;
    QLineEdit* lengthMax_ = nullptr;

    QGroupBox* addressGroup_ = nullptr;
    QComboBox* family_ = nullptr;
    QCheckBox* dualStack_ = nullptr;
    QLineEdit* remoteHost_ = nullptr;
    QLineEdit* destHost_ = nullptr;
    QLineEdit* bindHost_ = nullptr;
    QLineEdit* multicastInterface_ = nullptr;

    QGroupBox* tlsGroup_ = nullptr;
    QCheckBox* tls_ = nullptr;
    std::vector<QWidget*> tlsControls_;
    QWidget* serverName_ = nullptr;
    QWidget* requireClientCert_ = nullptr;

    QGroupBox* modemGroup_ = nullptr;
    QLabel* problem_ = nullptr;
};

} // namespace wirelisk::engine
