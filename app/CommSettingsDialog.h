#pragma once
// CommSettingsDialog: "通信設定", the communication set in pages chosen from a tree (set
// information, connection and actions of each port, the two extension pages, log display), a
// "詳細" page under each port's connection node for the settings of the text form alone, and
// under each port's actions its responder rules.
// The pages are loaded from the current set when the dialog opens; Apply stores them into a
// working copy that then replaces the current set. While a port runs (read-only) the port
// pages are marked in the tree and what they hold is not applied. The frame owns the set and
// keeps the page index between openings. Modal; user-interface thread only.
#include "commset/CommSet.h"
#include "platform/SerialPortMap.h"

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace wirelisk::engine {
class PortDetailsPage;
}

namespace wirelisk::app {

class ConnectionPage;
class SetInfoPage;

// What the dialog may do with the code a set carries, and the user's switch for its scripts
// (kept in the user's preferences, never in the set).
struct SetCodeContext {
    std::string setFolder;             // where a relative extension path is taken from
    bool mayLoadLibraries = true;      // false while the set's folder waits for the user's trust
    bool fullLibraryAvailable = false; // the set has a file the switch can be kept for
    bool fullLibrary = false;          // its scripts get the full Lua library
};

class CommSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `current` must outlive the dialog; `page` (0..7, kPages + port for a port's "詳細", or a
    // responder rules page after those) is the page shown first.
    CommSettingsDialog(commset::CommSet& current, bool readOnly, int page, QWidget* parent = nullptr,
        const SetCodeContext& code = {});

    // The page that was selected at the last Apply (OK included); `page` before any.
    int selectedPage() const { return selectedPage_; }

    // "適用": stores the pages into a copy of the current set and installs it.
    void apply();

    // Shows on the COM parts which device each COM name stands for.
    void showSerialDevices(const platform::SerialPortMap& map);

    static constexpr int kPages = 8;

    // OK closes the dialog unless Apply refused a value.
    void accept() override;

signals:
    // The log view must be redrawn: the date format, a colour or a display word changed.
    void logRebuildRequested();
    // The full-library switch was turned at Apply.
    void fullLibraryChanged(bool on);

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
    std::vector<std::function<void(commset::CommSet&)>> portStores_; // pages after the fixed ones
    SetInfoPage* info_ = nullptr;
    bool fullLibrary_ = false;
    std::array<engine::PortDetailsPage*, 2> details_ {};
    std::array<QTreeWidgetItem*, 2> detailItems_ {};
    bool refused_ = false;
};

} // namespace wirelisk::app
