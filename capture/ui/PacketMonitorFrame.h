#pragma once
// PacketMonitorFrame: the packet capture window. It owns the packet store, the capture settings
// and one capture engine; shows the store as the coloured packet list with the header pane
// "ﾊﾟｹｯﾄﾍｯﾀﾞ" and the binary pane "ﾊﾞｲﾅﾘﾃﾞｰﾀ" docked beside it; reads and saves packet files;
// and hands packet bytes to the main window's send data editor through a callback.
//
// The engine delivers packets on its own thread in batches; each batch crosses to this thread in
// one queued call, where it is auto-saved and appended to the store. The list learns of new
// packets at the display tick (500 ms while capturing), all at once. Closing the window stops the
// capture, keeps the filters, filter mode, text code, capture address and window layout, and
// emits closed(). The title names the file the packets were read from, while they are its.
// User-interface thread only.
#include "capture/CaptureEngine.h"
#include "capture/CaptureSettings.h"
#include "capture/PacketSave.h"
#include "capture/PacketStore.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QDockWidget;
class QTableView;

namespace wirelisk::platform {
class PreferenceStore;
}
namespace wirelisk::hexedit {
class CHexEditViewer;
}

namespace wirelisk::capture {

class AutoSaver;
class PacketHeaderPane;
class PacketListModel;

// The window's commands.
namespace capture_cmd {
inline constexpr int kToEditor = 32834;
inline constexpr int kSettings = 32852;
inline constexpr int kHeaderPane = 32874;
inline constexpr int kBinaryPane = 32875;
inline constexpr int kStart = 32876;
inline constexpr int kStop = 32877;
inline constexpr int kAutoScroll = 32878;
inline constexpr int kDeleteData = 32879;
inline constexpr int kWholeToEditor = 32880;
inline constexpr int kPacketEdit = 32881;
inline constexpr int kOpen = 32883;
inline constexpr int kSaveAs = 32884;
inline constexpr int kClose = 32885;
inline constexpr int kTopmost = 32886;
} // namespace capture_cmd

// The saved layout's place in the preferences: under the layout section, so that a new program
// version drops it with the main window's.
inline constexpr const char* kCaptureLayoutProfile = "Wirelisk-PacketCapture";

class PacketMonitorFrame : public QMainWindow {
    Q_OBJECT
public:
    using SendToEditor = std::function<void(const Bytes&)>;

    // `preferences` belongs to the caller and outlives the window; `filterFolder` is where
    // "default.wkc" lives. `sendToEditor` replaces the send data editor's contents.
    PacketMonitorFrame(platform::PreferenceStore& preferences, std::string filterFolder, SendToEditor sendToEditor,
        QWidget* parent = nullptr);
    ~PacketMonitorFrame() override;

    QAction* action(int commandId) const;
    bool commandEnabled(int commandId) const;
    // Runs a command when it is enabled; false otherwise.
    bool runCommand(int commandId);
    void updateCommandStates();

    // Reads a packet log or capture file into the store (replacing it), showing progress while
    // it loads; false (after the message) when it cannot be read.
    bool openFile(const QString& path);
    // Writes the request's packets to `path`; false (after the message) when that fails.
    bool saveFile(const QString& path, const SaveRequest& request);
    // The display tick: rows for the packets that arrived, the title, the auto-save write-out.
    void showNewPackets();
    // Every row again from the first packet, under the current settings.
    void rebuildList();
    // The settings changed what the list shows (text code, filters).
    void applyDisplaySettings();

    CaptureSettings& settings() { return settings_; }
    const PacketStore& store() const { return store_; }
    PacketListModel& listModel() { return *model_; }
    QTableView& listView() { return *list_; }
    PacketHeaderPane& headerPane() { return *headerPane_; }
    hexedit::CHexEditViewer& binaryPane() { return *binary_; }
    QDockWidget* headerDock() const { return headerDock_; }
    QDockWidget* binaryDock() const { return binaryDock_; }
    bool capturing() const { return capturing_; }
    bool autoScroll() const { return autoScroll_; }
    bool topmost() const { return topmost_; }
    long long selectedPacket() const { return selectedPacket_; }
    // Selects list row `row` as a click would.
    void selectRow(int row);

signals:
    // The window has closed (deleted then when its opener set Qt::WA_DeleteOnClose).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Sink;

    void createActions();
    void createMenus();
    void createToolBar();
    void createPanes();
    void restoreLayout();
    void saveLayout();
    void refreshTitle();
    void start();
    void stop();
    void takeBatch(PacketStore&& batch);
    void captureFailed(const QString& text);
    void captureEnded();
    void clearDisplay();
    void deleteData();
    void toggleTopmost();
    void rowSelected(int row);
    void openAsked();
    void saveAsked();
    void openSettings();
    void openPacketEdit();
    bool packetEditAllowed() const;

    platform::PreferenceStore& preferences_;
    std::string filterFolder_;
    SendToEditor sendToEditor_;
    CaptureSettings settings_;
    PacketStore store_;
    std::unique_ptr<AutoSaver> saver_;

    PacketListModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    hexedit::CHexEditViewer* binary_ = nullptr;
    PacketHeaderPane* headerPane_ = nullptr;
    QDockWidget* headerDock_ = nullptr;
    QDockWidget* binaryDock_ = nullptr;
    std::map<int, QAction*> actions_;
    QTimer displayTimer_;

    bool capturing_ = false;
    bool stopRequested_ = false;
    bool autoScroll_ = false;
    bool topmost_ = false;
    bool loading_ = false;
    bool closed_ = false;
    long long selectedPacket_ = -1;
    QString lastLogName_ = QStringLiteral("default.wkp");
    QString lastTextName_ = QStringLiteral("default.txt");
    QString lastCsvName_ = QStringLiteral("default.csv");
    QString lastPcapName_ = QStringLiteral("default.pcap");
    // The name of the file the store was read from, for the title; empty once it holds other packets.
    QString openedFile_;

    // Last, so that it goes first: its run ends before anything it reports to.
    std::unique_ptr<Sink> sink_;
    std::unique_ptr<CaptureEngine> engine_;
};

} // namespace wirelisk::capture
