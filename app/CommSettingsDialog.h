#pragma once
// CommSettingsDialog: "通信設定", the communication set in eight pages chosen from a tree (set
// information, connection and actions of each port, the two extension pages, log display).
// The pages are loaded from the current set when the dialog opens; Apply stores them into a
// working copy that then replaces the current set. While a port runs (read-only) the six port
// pages are marked in the tree and what they hold is not applied. The frame owns the set and
// keeps the page index between openings. Modal; user-interface thread only.
#include "commset/CommSet.h"
#include "platform/SerialPortMap.h"

#include <QDialog>
#include <array>
#include <functional>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace wirelisk::app {

class ConnectionPage;

class CommSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `current` must outlive the dialog; `page` (0..7) is the page shown first.
    CommSettingsDialog(commset::CommSet& current, bool readOnly, int page, QWidget* parent = nullptr);

    // The page that was selected at the last Apply (OK included); `page` before any.
    int selectedPage() const { return selectedPage_; }

    // "適用": stores the pages into a copy of the current set and installs it.
    void apply();

    // Shows on the COM parts which device each COM name stands for.
    void showSerialDevices(const platform::SerialPortMap& map);

    static constexpr int kPages = 8;

signals:
    // The log view must be redrawn: the date format, a colour or a display word changed.
    void logRebuildRequested();

private:
    void showPage(int page);

    commset::CommSet& current_;
    bool readOnly_;
    int selectedPage_;
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::array<QTreeWidgetItem*, kPages> items_ {};
    std::array<std::function<void(commset::CommSet&)>, kPages> stores_ {};
    std::array<ConnectionPage*, 2> connections_ {};
};

} // namespace wirelisk::app
