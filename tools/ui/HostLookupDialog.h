#pragma once
// Host name lookup: "ホスト名称入力" asks for a name, the lookup runs in the background, and
// "IPアドレス取得" (HostLookupDialog) lets the user pick one of the addresses found. The window
// stays responsive while the resolver works: the lookup runs on a thread the dialog owns and
// joins, and its result comes back through the dialog's event queue. OK and Cancel do nothing
// until the answer is in. User-interface thread only.
#include "tools/HostLookup.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <thread>

class QLabel;
class QPushButton;
class QTableWidget;

namespace wirelisk::tools {

// The chosen IPv4 address as dotted text ("127.0.0.1"), or nothing when the user cancelled or no
// address was found. The name typed last is offered again for the rest of the run.
std::optional<QString> askHostAddress(QWidget* parent);

// The resolver the window runs, lookupHost unless a test installs another; an empty function
// restores lookupHost. It runs on the lookup thread.
using HostResolver = std::function<HostLookupResult(const std::string& name)>;
void setHostResolver(HostResolver resolver);

// "IPアドレス取得": resolves `hostName` once it is shown. One address found is taken at once and
// the dialog accepts by itself; several are listed with the first selected.
class HostLookupDialog : public QDialog {
    Q_OBJECT
public:
    explicit HostLookupDialog(const QString& hostName, QWidget* parent = nullptr);
    ~HostLookupDialog() override;

    bool busy() const { return busy_; }
    // The address of the selected row; nothing before a row was chosen.
    std::optional<QString> chosenAddress() const;

    QLabel* statusLabel() const { return status_; }
    QTableWidget* addressList() const { return list_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;
    void reject() override;

signals:
    // The resolver's answer has been shown (before a single address closes the dialog).
    void lookupFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startLookup();
    void showResult(const HostLookupResult& result);

    QString hostName_;
    QLabel* status_ = nullptr;
    QTableWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool busy_ = false;
    bool started_ = false;
    std::thread worker_;
};

} // namespace wirelisk::tools
