#pragma once
// ComControlPane: the content of a "COM制御" pane for one port. A bar of lamps shows the line
// status word (CTS, DSR, RLSD, and the FRM, OVR, PRT, BRK errors); the tool bar presses RTS, DTR
// and BREAK, discards or flushes the bytes received but not yet delimited, and runs the read-only
// view's commands; the view below shows those bytes. The line buttons show the lines as the engine
// last managed to set them: a request the driver refuses leaves its button as it was before. Everything shown comes from the port
// controller's COM control state, and every button goes through the controller, which decides
// what to queue for the engine. The frame calls refresh() whenever the controller reports a
// change of the port. User-interface thread only.
#include <QColor>
#include <QWidget>
#include <cstdint>
#include <map>
#include <vector>

class QAction;
class QToolBar;

namespace wirelisk::hexedit {
class CHexEditCom;
}

namespace wirelisk::engine {

class PortController;

// One lamp of the bar: a coloured disc with its label beside it.
class ComLamp : public QWidget {
    Q_OBJECT
public:
    // Colours are COLORREF values (0x00BBGGRR).
    ComLamp(const QString& label, std::uint32_t mask, std::uint32_t litColor, std::uint32_t unlitColor, QWidget* parent = nullptr);

    void setLineStatus(std::uint32_t lineStatus);
    bool lit() const { return lit_; }
    QColor color() const { return lit_ ? litColor_ : unlitColor_; }
    const QString& label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    std::uint32_t mask_;
    QColor litColor_;
    QColor unlitColor_;
    bool lit_ = false;
};

class ComControlPane : public QWidget {
    Q_OBJECT
public:
    // The tool bar's command numbers.
    static constexpr int kRts = 32870;
    static constexpr int kDtr = 32871;
    static constexpr int kBreak = 32872;
    static constexpr int kClear = 32858;
    static constexpr int kFlush = 32873;
    static constexpr int kSaveAs = 32857;
    static constexpr int kAnalysis = 32845;
    static constexpr int kSelectAll = 32853;
    static constexpr int kCopy = 32849;
    static constexpr int kProperties = 32852;

    // `port` is 0 or 1.
    explicit ComControlPane(int port, QWidget* parent = nullptr);

    int port() const { return port_; }
    // The controller the buttons act on and refresh() reads; it outlives the pane. Without one
    // the pane shows a closed port.
    void setController(PortController* controller);
    // Brings the lamps, buttons and bytes up to date with the controller's state of the port.
    void refresh();

    hexedit::CHexEditCom& view() { return *view_; }
    QToolBar& toolBar() { return *toolBar_; }
    QAction* action(int commandId) const;
    // The lamps in bar order: CTS, DSR, RLSD, FRM, OVR, PRT, BRK.
    const std::vector<ComLamp*>& lamps() const { return lamps_; }
    ComLamp* lamp(const QString& label) const;

private:
    void addLamps(QWidget* bar);
    void addCommands();
    void updateViewCommands();
    void pressLine(int commandId);

    int port_;
    PortController* controller_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    hexedit::CHexEditCom* view_ = nullptr;
    std::vector<ComLamp*> lamps_;
    std::map<int, QAction*> actions_;
};

} // namespace wirelisk::engine
