/*
 * The capture window: a virtual packet table in the centre, with the header and binary panes
 * docked at the right and each command an action in the menus and toolbar. The capture engine
 * reports through a Sink that queues every batch, error and end onto this thread. takeBatch puts
 * batches into store_, optionally through the auto-saver, and a display timer turns newly stored
 * packets into rows. Selecting a row copies its packet into the header pane. Command states are
 * recomputed from capturing_, loading_, stopRequested_, the store and the panes after most
 * changes, and layout and settings are written back on close.
 */
#include "capture/ui/PacketMonitorFrame.h"

#include "capture/AutoSave.h"
#include "capture/CaptureSettingsStore.h"
#include "capture/PacketDecoder.h"
#include "capture/PacketFile.h"
#include "capture/ui/CaptureMessageBox.h"
#include "capture/ui/CaptureSettingsSheet.h"
#include "capture/ui/CaptureText.h"
#include "capture/ui/PacketEditDialog.h"
#include "capture/ui/PacketHeaderPane.h"
#include "capture/ui/PacketListModel.h"
#include "capture/ui/SaveDataDialog.h"
#include "commset/Preferences.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "platform/LiveCapture.h"
#include "platform/PreferenceStore.h"
#include "ui/FixedFont.h"
#include "ui/UiText.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QProgressDialog>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <atomic>
#include <thread>

namespace wirelisk::capture {

using namespace capture_cmd;

namespace {

constexpr const char* kStateValue = "WindowState";
constexpr const char* kGeometryValue = "WindowGeometry";
// While capturing, newly stored packets become rows at this interval rather than per batch.
constexpr int kDisplayTickMs = 500;

struct CommandText {
    int id;
    const char* text;
    bool checkable;
};

// Each entry becomes one action keyed by its id. Checkable entries show an on/off state that
// updateCommandStates keeps in step with the window.
const CommandText kCommandTexts[] = {
    {kStart, QT_TRANSLATE_NOOP("PacketMonitorFrame", "ｷｬﾌﾟﾁｬ開始(&S)"), false},
    {kStop, QT_TRANSLATE_NOOP("PacketMonitorFrame", "ｷｬﾌﾟﾁｬ停止(&E)"), false},
    {kSettings, QT_TRANSLATE_NOOP("PacketMonitorFrame", "設定(&S)"), false},
    {kClose, QT_TRANSLATE_NOOP("PacketMonitorFrame", "ｳｨﾝﾄﾞｳを閉じる(&C)"), false},
    {kHeaderPane, QT_TRANSLATE_NOOP("PacketMonitorFrame", "ﾊﾟｹｯﾄﾍｯﾀﾞ"), true},
    {kBinaryPane, QT_TRANSLATE_NOOP("PacketMonitorFrame", "ﾊﾞｲﾅﾘﾃﾞｰﾀ"), true},
    {kTopmost, QT_TRANSLATE_NOOP("PacketMonitorFrame", "最前面に表示(&T)"), true},
    {kAutoScroll, QT_TRANSLATE_NOOP("PacketMonitorFrame", "自動ｽｸﾛｰﾙ(&A)"), true},
    {kDeleteData, QT_TRANSLATE_NOOP("PacketMonitorFrame", "ﾃﾞｰﾀ削除(&D)"), false},
    {kToEditor, QT_TRANSLATE_NOOP("PacketMonitorFrame", "送信ﾃﾞｰﾀｴﾃﾞｨﾀにｾｯﾄ(&S)"), false},
    {kWholeToEditor, QT_TRANSLATE_NOOP("PacketMonitorFrame", "送信ﾃﾞｰﾀｴﾃﾞｨﾀにｾｯﾄ(全て)(&A)"), false},
    {kPacketEdit, QT_TRANSLATE_NOOP("PacketMonitorFrame", "ﾊﾟｹｯﾄﾃﾞｰﾀ編集(&E)..."), false},
    {kOpen, QT_TRANSLATE_NOOP("PacketMonitorFrame", "ﾛｸﾞを開く(&O)..."), false},
    {kSaveAs, QT_TRANSLATE_NOOP("PacketMonitorFrame", "ﾛｸﾞを名前を付けて保存(&A)..."), false},
};

QStyle::StandardPixmap commandPixmap(int id)
{
    switch (id) {
    case kStart:
        return QStyle::SP_MediaPlay;
    case kStop:
        return QStyle::SP_MediaStop;
    case kTopmost:
        return QStyle::SP_TitleBarShadeButton;
    case kAutoScroll:
        return QStyle::SP_ArrowDown;
    case kDeleteData:
        return QStyle::SP_TrashIcon;
    case kToEditor:
        return QStyle::SP_ArrowRight;
    case kWholeToEditor:
        return QStyle::SP_MediaSeekForward;
    case kPacketEdit:
        return QStyle::SP_FileDialogDetailedView;
    case kHeaderPane:
        return QStyle::SP_FileDialogListView;
    case kBinaryPane:
        return QStyle::SP_FileDialogContentsView;
    case kSettings:
        return QStyle::SP_FileDialogInfoView;
    case kOpen:
        return QStyle::SP_DialogOpenButton;
    case kSaveAs:
        return QStyle::SP_DialogSaveButton;
    default:
        // SP_CustomBase means no icon; createActions leaves such actions without one.
        return QStyle::SP_CustomBase;
    }
}

std::string layoutSection()
{
    // One key shared by restoreLayout and saveLayout.
    return std::string(commset::kLayoutSection) + "/" + kCaptureLayoutProfile;
}

// The list's and the header pane's font: fixed pitch, 10 pixels high.
QFont listFont()
{
    return ui::fixedPitchFont(10);
}

} // namespace

// Hands what the capture thread delivers to the window's thread: one queued call per batch.
class PacketMonitorFrame::Sink : public CaptureSink {
public:
    explicit Sink(PacketMonitorFrame& frame) : frame_(frame) {}

    void packets(PacketStore&& batch) override
    {
        // The batch moves into a shared_ptr because the queued lambda must be copyable and must
        // outlive this call on the capture thread. On the window's thread, takeBatch moves it out
        // again.
        auto moved = std::make_shared<PacketStore>(std::move(batch));
        PacketMonitorFrame* frame = &frame_;
        QMetaObject::invokeMethod(frame, [frame, moved] { frame->takeBatch(std::move(*moved)); }, Qt::QueuedConnection);
    }
    void failed(const std::string& text) override
    {
        PacketMonitorFrame* frame = &frame_;
        // The text is captured by value, so it survives until the queued call runs.
        QMetaObject::invokeMethod(frame, [frame, text] {
            frame->captureFailed(ui::toQtLineBreaks(ui::fromCp932(text)));
        }, Qt::QueuedConnection);
    }
    void ended(const CaptureCounts&) override
    {
        PacketMonitorFrame* frame = &frame_;
        // Only the end is forwarded; the counts are not used here.
        QMetaObject::invokeMethod(frame, [frame] { frame->captureEnded(); }, Qt::QueuedConnection);
    }

private:
    PacketMonitorFrame& frame_;
};

PacketMonitorFrame::PacketMonitorFrame(platform::PreferenceStore& preferences, std::string filterFolder,
    SendToEditor sendToEditor, QWidget* parent)
    : QMainWindow(parent)
    , preferences_(preferences)
    , filterFolder_(std::move(filterFolder))
    , sendToEditor_(std::move(sendToEditor))
    , settings_(newCaptureSettings(preferences, filterFolder_, platform::localIpv4Addresses()))
    , saver_(std::make_unique<AutoSaver>())
{
    setObjectName(QStringLiteral("PacketMonitorFrame"));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);

    model_ = new PacketListModel(store_, this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("packetList"));
    list_->setModel(model_);
    list_->setFont(listFont());
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setShowGrid(true);
    list_->setWordWrap(false);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's height plus 4, so the view never measures rows, which
    // matters with many rows.
    list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(listFont()).height() + 4);
    list_->horizontalHeader()->setHighlightSections(false);
    for (std::size_t column = 0; column < kPacketColumnCount; ++column)
        list_->setColumnWidth(static_cast<int>(column), kPacketColumns[column].width);
    setCentralWidget(list_);
    // An invalid current index maps to -1, which rowSelected ignores, so the header pane keeps its
    // packet.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { rowSelected(current.isValid() ? current.row() : -1); });

    // The panes and docks come before the actions, since commandEnabled and updateCommandStates
    // read headerPane_ and the docks' visibility.
    createPanes();
    createActions();
    createMenus();
    createToolBar();

    displayTimer_.setInterval(kDisplayTickMs);
    // The timer keeps ticking while capturing. The first tick after capturing_ drops shows the
    // last rows and then stops it.
    connect(&displayTimer_, &QTimer::timeout, this, [this] {
        showNewPackets();
        if (!capturing_)
            displayTimer_.stop();
    });

    // The sink is created first because the engine is built around a reference to it.
    sink_ = std::make_unique<Sink>(*this);
    engine_ = std::make_unique<CaptureEngine>(*sink_);

    resize(1200, 640);
    // Restored after the docks and toolbar exist, since restoreState matches them by their object
    // names.
    restoreLayout();
    refreshTitle();
    updateCommandStates();
}

PacketMonitorFrame::~PacketMonitorFrame()
{
    // The run ends before the window it reports to; what it posted is dropped with the window.
    engine_.reset();
    // The panes' last signals, as QWidget's destructor hides them, must not reach the members
    // already gone.
    for (QObject* child : children())
        disconnect(child, nullptr, this, nullptr);
}

void PacketMonitorFrame::createPanes()
{
    // The viewer comes first because the header pane takes it by reference.
    binary_ = new hexedit::CHexEditViewer(this);
    binary_->setObjectName(QStringLiteral("binaryPane"));
    commset::HexPaneSettings hex = commset::defaultHexPaneSettings(commset::kPaneLogData);
    hex.textCode = static_cast<std::int32_t>(settings_.textCode);
    binary_->applySettings(hex);
    connect(binary_, &hexedit::CHexEditViewer::sendToSendEditor, this, [this](const Bytes& bytes) {
        if (sendToEditor_)
            sendToEditor_(bytes);
    });
    headerPane_ = new PacketHeaderPane(*binary_, this);
    headerPane_->list().setFont(listFont());
    connect(headerPane_, &PacketHeaderPane::packetChanged, this, &PacketMonitorFrame::updateCommandStates);

    headerDock_ = new QDockWidget(QCoreApplication::translate("PacketMonitorFrame", "ﾊﾟｹｯﾄﾍｯﾀﾞ"), this);
    headerDock_->setObjectName(QStringLiteral("headerPane"));
    headerDock_->setWidget(headerPane_);
    binaryDock_ = new QDockWidget(QCoreApplication::translate("PacketMonitorFrame", "ﾊﾞｲﾅﾘﾃﾞｰﾀ"), this);
    binaryDock_->setObjectName(QStringLiteral("binaryPane"));
    binaryDock_->setWidget(binary_);
    addDockWidget(Qt::RightDockWidgetArea, headerDock_);
    addDockWidget(Qt::RightDockWidgetArea, binaryDock_);
    // Wide enough for the hex view's sixteen bytes a line and their text.
    resizeDocks({headerDock_}, {binary_->fontMetrics().horizontalAdvance(QString(72, QLatin1Char('0')))},
        Qt::Horizontal);
    resizeDocks({headerDock_, binaryDock_}, {300, 200}, Qt::Vertical);
    for (QDockWidget* dock : {headerDock_, binaryDock_})
        connect(dock, &QDockWidget::visibilityChanged, this, [this] {
            // After closeEvent sets closed_, the docks hiding with the window no longer reach
            // updateCommandStates.
            if (!closed_)
                updateCommandStates();
        });
}

void PacketMonitorFrame::createActions()
{
    for (const CommandText& command : kCommandTexts) {
        // The texts marked with QT_TRANSLATE_NOOP are translated here, at run time.
        auto* act = new QAction(QCoreApplication::translate("PacketMonitorFrame", command.text), this);
        act->setData(command.id);
        act->setCheckable(command.checkable);
        if (commandPixmap(command.id) != QStyle::SP_CustomBase)
            act->setIcon(style()->standardIcon(commandPixmap(command.id)));
        const int id = command.id;
        connect(act, &QAction::triggered, this, [this, id] { runCommand(id); });
        actions_[id] = act;
    }
}

void PacketMonitorFrame::createMenus()
{
    // An id of 0 stands for a separator, here and in createToolBar.
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(action(id));
        }
    };
    add(menuBar()->addMenu(QCoreApplication::translate("PacketMonitorFrame", "ﾌｧｲﾙ(&F)")), {kOpen, kSaveAs, 0, kClose});
    add(menuBar()->addMenu(QCoreApplication::translate("PacketMonitorFrame", "ｷｬﾌﾟﾁｬ(&C)")), {kStart, kStop, 0, kSettings});
    add(menuBar()->addMenu(QCoreApplication::translate("PacketMonitorFrame", "編集(&E)")),
        {kToEditor, kWholeToEditor, 0, kPacketEdit});
    add(menuBar()->addMenu(QCoreApplication::translate("PacketMonitorFrame", "表示(&V)")),
        {kHeaderPane, kBinaryPane, 0, kTopmost, kAutoScroll, 0, kDeleteData});
}

void PacketMonitorFrame::createToolBar()
{
    QToolBar* bar = addToolBar(QCoreApplication::translate("PacketMonitorFrame", "ﾂｰﾙ ﾊﾞｰ"));
    bar->setObjectName(QStringLiteral("captureToolBar"));
    for (int id : {kStart, kStop, 0, kTopmost, kAutoScroll, kDeleteData, 0, kToEditor, kWholeToEditor, kPacketEdit, 0,
             kHeaderPane, kBinaryPane, kSettings}) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(action(id));
    }
}

void PacketMonitorFrame::restoreLayout()
{
    Bytes geometry;
    Bytes state;
    // A missing value leaves the size from the constructor and the dock arrangement from
    // createPanes.
    if (preferences_.getBinary(layoutSection(), kGeometryValue, geometry))
        restoreGeometry(QByteArray(reinterpret_cast<const char*>(geometry.data()), static_cast<qsizetype>(geometry.size())));
    if (preferences_.getBinary(layoutSection(), kStateValue, state))
        restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(state.size())));
}

void PacketMonitorFrame::saveLayout()
{
    const QByteArray state = saveState();
    const QByteArray geometry = saveGeometry();
    preferences_.setBinary(layoutSection(), kStateValue, Bytes(state.begin(), state.end()));
    preferences_.setBinary(layoutSection(), kGeometryValue, Bytes(geometry.begin(), geometry.end()));
}

QAction* PacketMonitorFrame::action(int commandId) const
{
    const auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

bool PacketMonitorFrame::packetEditAllowed() const
{
    // Editing needs a selected packet that is still in the store and no running capture. It is
    // offered only when locateDataPart finds a segment data part that is not SYN.
    if (capturing_ || selectedPacket_ < 0 || static_cast<std::size_t>(selectedPacket_) >= store_.size())
        return false;
    const DataPartInfo info = locateDataPart(store_.at(static_cast<std::size_t>(selectedPacket_)));
    return info.kind == kDataPartSegment && !info.syn;
}

bool PacketMonitorFrame::commandEnabled(int id) const
{
    switch (id) {
    case kStart:
        return !capturing_ && !loading_;
    case kStop:
        // After a stop request, Stop stays disabled until the engine reports the end, so only one
        // stop is sent.
        return capturing_ && !stopRequested_;
    case kDeleteData:
        return !store_.empty() && !loading_;
    case kToEditor:
        return headerPane_->hasDataRow();
    case kWholeToEditor:
        return headerPane_->hasPacket();
    case kPacketEdit:
        return packetEditAllowed();
    case kOpen:
        return !capturing_ && !loading_;
    case kSaveAs:
        return !capturing_ && !loading_ && !store_.empty();
    default:
        // Commands without a rule here (settings, close, panes, topmost, auto-scroll) are enabled
        // whenever they have an action.
        return actions_.count(id) != 0;
    }
}

void PacketMonitorFrame::updateCommandStates()
{
    for (const auto& [id, act] : actions_)
        act->setEnabled(commandEnabled(id));
    action(kHeaderPane)->setChecked(!headerDock_->isHidden());
    action(kBinaryPane)->setChecked(!binaryDock_->isHidden());
    action(kTopmost)->setChecked(topmost_);
    action(kAutoScroll)->setChecked(autoScroll_);
}

bool PacketMonitorFrame::runCommand(int id)
{
    // A trigger can arrive for a command whose state changed since the actions were last
    // refreshed. Such a trigger is refused, and the actions are refreshed to match.
    if (!commandEnabled(id)) {
        updateCommandStates();
        return false;
    }
    switch (id) {
    case kStart:
        start();
        break;
    case kStop:
        stop();
        break;
    case kSettings:
        openSettings();
        break;
    case kClose:
        stop();
        close();
        // Returns before updateCommandStates, since the window is closing.
        return true;
    case kHeaderPane:
        // setVisible(isHidden()) flips the dock; its visibilityChanged handler updates the checked
        // state.
        headerDock_->setVisible(headerDock_->isHidden());
        break;
    case kBinaryPane:
        binaryDock_->setVisible(binaryDock_->isHidden());
        break;
    case kTopmost:
        toggleTopmost();
        break;
    case kAutoScroll:
        autoScroll_ = !autoScroll_;
        break;
    case kDeleteData:
        deleteData();
        break;
    case kToEditor:
        if (sendToEditor_)
            sendToEditor_(headerPane_->dataRowBytes());
        break;
    case kWholeToEditor:
        if (sendToEditor_ && headerPane_->packet())
            sendToEditor_(headerPane_->packet()->data);
        break;
    case kPacketEdit:
        openPacketEdit();
        break;
    case kOpen:
        openAsked();
        break;
    case kSaveAs:
        saveAsked();
        break;
    default:
        break;
    }
    updateCommandStates();
    return true;
}

void PacketMonitorFrame::refreshTitle()
{
    setWindowTitle(captureWindowTitle(settings_, store_.size(), openedFile_));
}

void PacketMonitorFrame::start()
{
    // Packets read from a file and packets captured now would look like one capture: the file's
    // go, after the same question as deleting them, or the capture does not start.
    if (!openedFile_.isEmpty() && !store_.empty()) {
        // Declining the question leaves the file's packets and no capture is started.
        if (!showCaptureMessage(this, ui::catalogText(commset::msg::box::ClearLogQuestion), ui::MessageKind::Question))
            return;
        clearDisplay();
        headerPane_->clear();
        refreshTitle();
    }
    // If the engine does not start, the flags and timer stay as they were; any packets cleared
    // above stay cleared.
    if (!engine_->start(settings_.captureAddress))
        return;
    // What is captured now is no longer the file's.
    openedFile_.clear();
    capturing_ = true;
    stopRequested_ = false;
    displayTimer_.start();
}

void PacketMonitorFrame::stop()
{
    if (!capturing_)
        return;
    stopRequested_ = true;
    engine_->stop();
}

void PacketMonitorFrame::takeBatch(PacketStore&& batch)
{
    if (!settings_.autoSaveOn) {
        // With auto-save off, the saver is closed on each batch. An empty store takes the batch
        // whole by move instead of copying packet by packet.
        saver_->close();
        if (store_.empty()) {
            store_ = std::move(batch);
            return;
        }
        store_.appendAll(batch);
        return;
    }
    saver_->setFolder(settings_.autoSaveDir, settings_.autoSavePrefix);
    saver_->setClearOnFileSwitch(settings_.clearOnFileSwitch);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const PacketView packet = batch.at(i);
        // When autoSavePacket returns true, the store and list are cleared before this packet is
        // appended, so it becomes the first packet shown.
        if (saver_->autoSavePacket(packet))
            clearDisplay();
        store_.append(packet);
    }
}

void PacketMonitorFrame::captureFailed(const QString& text)
{
    showCaptureMessage(this, text, ui::MessageKind::Error);
}

void PacketMonitorFrame::captureEnded()
{
    // The engine is waited on before capturing_ is cleared, so Start and Open become available
    // only after the wait returns.
    engine_->wait();
    capturing_ = false;
    stopRequested_ = false;
    saver_->close();
    // The display timer shows the last packets at its next tick and stops then.
    if (!displayTimer_.isActive())
        showNewPackets();
    updateCommandStates();
}

void PacketMonitorFrame::showNewPackets()
{
    // The saver is flushed only while capturing; captureEnded closes it at the end.
    if (capturing_)
        saver_->flush();
    const std::size_t added = model_->showNew(settings_.filters, settings_.filterMode);
    if (autoScroll_ && added > 0) {
        // Selecting the last row also sends it to the header pane through rowSelected.
        selectRow(model_->rowCount() - 1);
        list_->scrollToBottom();
    }
    refreshTitle();
    updateCommandStates();
}

void PacketMonitorFrame::rebuildList()
{
    model_->rebuild(settings_.filters, settings_.filterMode);
    // The selection is found again by store position, because the filters may have moved or
    // removed its row. It is reselected with signals blocked, so the header pane keeps the packet
    // it already shows.
    const int row = selectedPacket_ >= 0 ? model_->rowOf(static_cast<std::size_t>(selectedPacket_)) : -1;
    if (row >= 0) {
        QSignalBlocker quiet(list_->selectionModel());
        list_->selectRow(row);
    }
    // Auto-scroll overrides the restored selection with the last row.
    if (autoScroll_ && model_->rowCount() > 0) {
        selectRow(model_->rowCount() - 1);
        list_->scrollToBottom();
    }
    refreshTitle();
    updateCommandStates();
}

void PacketMonitorFrame::applyDisplaySettings()
{
    commset::HexPaneSettings hex = binary_->settings();
    hex.textCode = static_cast<std::int32_t>(settings_.textCode);
    binary_->applySettings(hex);
    rebuildList();
}

void PacketMonitorFrame::clearDisplay()
{
    // The model is emptied before the store, so the view never asks for positions the emptied
    // store no longer has. The header pane is left to the callers.
    model_->clear();
    store_.clear();
    selectedPacket_ = -1;
    openedFile_.clear();
}

void PacketMonitorFrame::deleteData()
{
    if (!showCaptureMessage(this, ui::catalogText(commset::msg::box::ClearLogQuestion), ui::MessageKind::Question))
        return;
    clearDisplay();
    headerPane_->clear();
    refreshTitle();
}

void PacketMonitorFrame::selectRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const QModelIndex index = model_->index(row, 0);
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PacketMonitorFrame::rowSelected(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    const std::size_t position = model_->position(row);
    // The header pane gets its own copy of the packet. selectedPacket_ keeps the store position,
    // which packet editing and rebuildList use.
    headerPane_->showPacket(store_.copyAt(position));
    selectedPacket_ = static_cast<long long>(position);
    updateCommandStates();
}

void PacketMonitorFrame::toggleTopmost()
{
    topmost_ = !topmost_;
    const bool visible = isVisible();
    // Changing a window flag hides the window, so it is shown again if it was visible.
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost_);
    // Changing a window flag hides the window; show it again where it was.
    if (visible)
        show();
}

bool PacketMonitorFrame::openFile(const QString& path)
{
    // Everything shown is cleared first; on failure the window is left empty.
    headerPane_->clear();
    clearDisplay();
    refreshTitle();

    // The file is read on a worker thread into a store of its own while this thread keeps
    // drawing; a large file shows how far the reading has come.
    struct Loaded {
        PacketStore store;
        PacketFileResult result;
        std::atomic<int> permille {0};
    };
    auto loaded = std::make_shared<Loaded>();
    // loading_ disables Start, Open, Save and Delete, and makes closeEvent refuse to close.
    loading_ = true;
    updateCommandStates();
    {
        QEventLoop wait;
        QProgressDialog progress(
            QCoreApplication::translate("PacketMonitorFrame", "ﾛｸﾞを読み込んでいます..."), QString(), 0, 1000, this);
        progress.setWindowTitle(windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        // The dialog appears only if reading takes longer than 300 ms. A poll every 100 ms copies
        // the worker's atomic permille into it.
        progress.setMinimumDuration(300);
        progress.setAutoClose(false);
        progress.setValue(0);
        QTimer poll;
        connect(&poll, &QTimer::timeout, &progress, [&] { progress.setValue(loaded->permille.load()); });
        poll.start(100);
        std::thread worker([loaded, file = path.toStdString(), &wait] {
            loaded->result = readPacketFile(file, loaded->store, [&](std::uint64_t done, std::uint64_t total) {
                // Example: 2,500 of 10,000 units done gives 250. done is capped at total, so the
                // value never passes 1000, and a total of 0 leaves it unchanged.
                if (total > 0)
                    loaded->permille.store(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
            });
            // The quit is queued to this thread's event loop, so it takes effect even if the
            // worker finishes before exec starts.
            QMetaObject::invokeMethod(&wait, "quit", Qt::QueuedConnection);
        });
        // User input is excluded, so no command can run during the read, while painting and the
        // poll timer continue. After quit, the worker has only to return, so the join is short.
        wait.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
    }
    loading_ = false;

    if (!loaded->result.ok()) {
        refreshTitle();
        updateCommandStates();
        QString text = ui::catalogText(commset::msg::box::LogReadError);
        if (!loaded->result.detail.empty())
            text += QStringLiteral("\n\n") + QString::fromStdString(loaded->result.detail);
        showCaptureMessage(this, text, ui::MessageKind::Error);
        return false;
    }
    // The loaded store replaces the empty one; clearing the model then lets showNewPackets add
    // every row in one insertion.
    store_ = std::move(loaded->store);
    openedFile_ = QFileInfo(path).fileName();
    model_->clear();
    showNewPackets();
    return true;
}

bool PacketMonitorFrame::saveFile(const QString& path, const SaveRequest& request)
{
    if (writeSaveRequest(path.toStdString(), store_, request, settings_.filters, settings_.filterMode))
        return true;
    showCaptureMessage(this, ui::catalogText(commset::msg::box::LogWriteError), ui::MessageKind::Error);
    return false;
}

void PacketMonitorFrame::openAsked()
{
    QFileDialog dialog(this, QString(), lastLogName_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Wirelisk Packet Log file(*.wkp)"), QStringLiteral("Ethereal/Libpcap/All(*)")});
    dialog.setDefaultSuffix(QStringLiteral("wkp"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    lastLogName_ = dialog.selectedFiles().constFirst();
    openFile(lastLogName_);
}

void PacketMonitorFrame::saveAsked()
{
    SaveDataDialog choose(store_.size(), this);
    if (choose.exec() != QDialog::Accepted)
        return;
    const SaveRequest request = choose.request();
    // Each format remembers its own last file name, and the pointer selects which one seeds the
    // dialog and is updated.
    QString* lastName = &lastLogName_;
    QString filter = QStringLiteral("Wirelisk Packet Log file(*.wkp)");
    QString suffix = QStringLiteral("wkp");
    switch (request.format) {
    case SaveFormat::PacketLog:
        break;
    case SaveFormat::Text:
        lastName = &lastTextName_;
        filter = QStringLiteral("Packet Log Text file(*.txt)");
        suffix = QStringLiteral("txt");
        break;
    case SaveFormat::Csv:
        lastName = &lastCsvName_;
        filter = QStringLiteral("Packet Log CSV file(*.csv)");
        suffix = QStringLiteral("csv");
        break;
    case SaveFormat::Pcap:
        lastName = &lastPcapName_;
        filter = QStringLiteral("Libpcap capture file(*.pcap)");
        suffix = QStringLiteral("pcap");
        break;
    }
    QFileDialog dialog(this, QString(), *lastName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({filter, QStringLiteral("All Files(*)")});
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    *lastName = dialog.selectedFiles().constFirst();
    saveFile(*lastName, request);
}

void PacketMonitorFrame::openSettings()
{
    CaptureSettingsSheet sheet(settings_, this);
    // applied can fire more than once while the sheet is open. The list is rebuilt only when the
    // display is affected, but the title is refreshed on every apply.
    connect(&sheet, &CaptureSettingsSheet::applied, this, [this, &sheet] {
        if (sheet.displayAffected())
            applyDisplaySettings();
        refreshTitle();
    });
    sheet.exec();
    refreshTitle();
}

void PacketMonitorFrame::openPacketEdit()
{
    // commandEnabled has already checked that selectedPacket_ is a valid store position with no
    // capture running.
    PacketEditDialog dialog(store_, static_cast<std::size_t>(selectedPacket_), sendToEditor_, this);
    dialog.exec();
}

void PacketMonitorFrame::closeEvent(QCloseEvent* event)
{
    // Closing is refused while a file is being read, since openFile is still running its nested
    // event loop.
    if (loading_) {
        event->ignore();
        return;
    }
    // stop only sends a stop request; the destructor ends the engine.
    stop();
    keepCaptureSettings(preferences_, filterFolder_, settings_);
    // A minimized window is restored first, so the saved geometry and state come from a normal
    // window.
    if (isMinimized())
        showNormal();
    saveLayout();
    preferences_.save();
    // Set before accepting, so the docks hiding with the window no longer update the command
    // states.
    closed_ = true;
    event->accept();
    emit closed();
}

} // namespace wirelisk::capture
