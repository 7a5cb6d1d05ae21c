/*
 * Builds and updates the COM control pane: a bar of ComLamp widgets lit from the line status word,
 * a tool bar whose line, discard, flush and view buttons call the port controller or the hex view,
 * and a read-only view of the pending bytes. Every button handler ends in refresh() or
 * updateViewCommands(), and refresh() sets everything shown from the controller's ComControlState,
 * so the pane keeps no line state of its own. Actions are kept in actions_ by command number and
 * looked up with at(), so each number refresh() and updateViewCommands() use must have been added
 * by addCommands() first.
 */
#include "engine/ui/ComControlPane.h"

#include "commset/Preferences.h"
#include "engine/ComControl.h"
#include "engine/PortController.h"
#include "hexedit/ui/CHexEditViewer.h"
#include "ui/Colors.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace wirelisk::engine {
namespace {

// Lamp colours (COLORREF): the modem lines light pale yellow, the errors red.
constexpr std::uint32_t kLineLit = 0xCCFFFF;
constexpr std::uint32_t kLineUnlit = 0x00BBBB;
constexpr std::uint32_t kErrorLit = 0x4444FF;
constexpr std::uint32_t kErrorUnlit = 0x000099;

// One lamp of the bar: mask picks its bits of the line status word, error picks the red pair of
// colours, and toolTip is translated when the lamp is made.
struct LampInfo {
    const char* label;
    std::uint32_t mask;
    bool error;
    const char* toolTip; // UTF-8
};

// Bar order; addLamps puts a separator before FRM, so moving that entry moves the divider too.
constexpr LampInfo kLamps[] = {
    {"CTS", kLineCts, false, QT_TRANSLATE_NOOP("ComControlPane", "CTS - Clear To Send (送信可)")},
    {"DSR", kLineDsr, false, QT_TRANSLATE_NOOP("ComControlPane", "DSR - Data Set Ready (データセットレディ)")},
    {"RLSD", kLineRlsd, false, QT_TRANSLATE_NOOP("ComControlPane", "RLSD - Receive Line Signal Detect (CD, キャリア検出)")},
    {"FRM", kLineFrame, true, QT_TRANSLATE_NOOP("ComControlPane", "FRM - フレーミングエラー (CE_FRAME)")},
    {"OVR", kLineOverrun, true, QT_TRANSLATE_NOOP("ComControlPane", "OVR - オーバーランエラー (CE_OVERRUN)")},
    {"PRT", kLineParity, true, QT_TRANSLATE_NOOP("ComControlPane", "PRT - パリティエラー (CE_RXPARITY)")},
    {"BRK", kLineBreak, true, QT_TRANSLATE_NOOP("ComControlPane", "BRK - ブレーク検出 (CE_BREAK)")},
};

// run is what the button does and label gives its text and icon; only Save as uses two different
// commands.
struct ViewCommand {
    int id;
    hexedit::EditorCommand run;
    hexedit::EditorCommand label; // whose menu text names the button
};

// "Save as" saves the whole buffer, which is the viewers' dump save.
const ViewCommand kViewCommands[] = {
    {ComControlPane::kSaveAs, hexedit::EditorCommand::SaveDump, hexedit::EditorCommand::SaveAs},
    {ComControlPane::kAnalysis, hexedit::EditorCommand::DataAnalysis, hexedit::EditorCommand::DataAnalysis},
    {ComControlPane::kSelectAll, hexedit::EditorCommand::SelectAll, hexedit::EditorCommand::SelectAll},
    {ComControlPane::kCopy, hexedit::EditorCommand::Copy, hexedit::EditorCommand::Copy},
    {ComControlPane::kProperties, hexedit::EditorCommand::Properties, hexedit::EditorCommand::Properties},
};

// The menu text without its accelerator, shortcut and ellipsis.
QString plainText(hexedit::EditorCommand command)
{
    // Example: a menu text "Copy(&C)...\tCtrl+C" becomes "Copy(&C)..." by the tab, "Copy..." once
    // the four characters "(&C)" are removed, then "Copy"; a text with neither is kept as it is.
    QString text = hexedit::editorCommandText(command).section(QLatin1Char('\t'), 0, 0);
    const qsizetype amp = text.indexOf(QStringLiteral("(&"));
    if (amp >= 0)
        text.remove(amp, 4);
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    return text;
}

// Select all and copy have no standard pixmap; without a desktop theme they get these small
// drawings rather than text that would push the bar's last buttons out of sight.
QIcon drawnIcon(hexedit::EditorCommand command)
{
    // A transparent 16x16 pixmap matches the tool bar's icon size; Copy draws two overlapping
    // pages with lines, every other command the select-all drawing.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QColor ink(0x40, 0x40, 0x40);
    if (command == hexedit::EditorCommand::Copy) {
        painter.setPen(ink);
        painter.setBrush(Qt::white);
        painter.drawRect(1, 1, 8, 10);
        painter.drawRect(6, 4, 8, 10);
        for (int y = 7; y <= 11; y += 2)
            painter.drawLine(8, y, 12, y);
    } else {
        painter.fillRect(3, 4, 10, 8, QColor(0x33, 0x66, 0xCC));
        painter.setPen(QPen(ink, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(1, 2, 13, 11);
        painter.setPen(Qt::white);
        for (int y = 6; y <= 10; y += 2)
            painter.drawLine(5, y, 10, y);
    }
    return QIcon(pixmap);
}

// The desktop theme's icon, else the style's or a drawn one.
QIcon iconFor(hexedit::EditorCommand command, QStyle* style)
{
    // fromTheme returns the fallback when the theme lacks the name; a command outside these five
    // gets an empty icon.
    switch (command) {
    case hexedit::EditorCommand::SaveAs:
        return QIcon::fromTheme(QStringLiteral("document-save-as"), style->standardIcon(QStyle::SP_DialogSaveButton));
    case hexedit::EditorCommand::DataAnalysis:
        return QIcon::fromTheme(QStringLiteral("edit-find"), style->standardIcon(QStyle::SP_FileDialogInfoView));
    case hexedit::EditorCommand::SelectAll:
        return QIcon::fromTheme(QStringLiteral("edit-select-all"), drawnIcon(command));
    case hexedit::EditorCommand::Copy:
        return QIcon::fromTheme(QStringLiteral("edit-copy"), drawnIcon(command));
    case hexedit::EditorCommand::Properties:
        return QIcon::fromTheme(QStringLiteral("document-properties"), style->standardIcon(QStyle::SP_FileDialogContentsView));
    default:
        return {};
    }
}

ComLine lineOf(int commandId)
{
    // Any number other than kDtr and kBreak, kRts included, maps to ComLine::Rts.
    switch (commandId) {
    case ComControlPane::kDtr:
        return ComLine::Dtr;
    case ComControlPane::kBreak:
        return ComLine::Break;
    default:
        return ComLine::Rts;
    }
}

} // namespace

ComLamp::ComLamp(const QString& label, std::uint32_t mask, std::uint32_t litColor, std::uint32_t unlitColor, QWidget* parent)
    : QWidget(parent), label_(label), mask_(mask), litColor_(ui::toQColor(litColor)), unlitColor_(ui::toQColor(unlitColor))
{
    setObjectName(QStringLiteral("lamp") + label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ComLamp::setLineStatus(std::uint32_t lineStatus)
{
    // Lit when any bit of the mask is set; repainting only on a change keeps each refresh() from
    // repainting every lamp.
    const bool lit = (lineStatus & mask_) != 0;
    if (lit == lit_)
        return;
    lit_ = lit;
    update();
}

QSize ComLamp::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The disc is two pixels shorter than a text line: for a font height of 16 the hint is 14 + 3
    // + label width + 2 wide and 18 high, the same disc and gap paintEvent uses.
    const int disc = metrics.height() - 2;
    return {disc + 3 + metrics.horizontalAdvance(label_) + 2, metrics.height() + 2};
}

void ComLamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    const int disc = metrics.height() - 2;
    // The disc sits at a half-pixel offset, centred vertically, with a darker one-pixel rim; the
    // label starts disc + 3 pixels in, after the disc and its gap.
    const QRectF circle(1.5, (height() - disc) / 2.0 + 0.5, disc - 1, disc - 1);
    painter.setPen(QPen(color().darker(170), 1));
    painter.setBrush(color());
    painter.drawEllipse(circle);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(disc + 3, 0, width() - disc - 3, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

ComControlPane::ComControlPane(int port, QWidget* parent) : QWidget(parent), port_(port)
{
    // Object names count ports from 1, so port 0 is comControlPane1.
    setObjectName(QStringLiteral("comControlPane%1").arg(port + 1));
    auto* lampBar = new QWidget(this);
    lampBar->setObjectName(QStringLiteral("lampBar"));
    addLamps(lampBar);

    toolBar_ = new QToolBar(this);
    toolBar_->setIconSize(QSize(16, 16));
    addCommands();

    view_ = new hexedit::CHexEditCom(this);
    // Port 0 takes the COM1 pane's default view settings, any other port COM2's.
    view_->applySettings(commset::defaultHexPaneSettings(port == 0 ? commset::kPaneCom1 : commset::kPaneCom2));
    // Each change of the view's model re-evaluates which view buttons are enabled.
    connect(view_, &hexedit::CHexEdit::modelChanged, this, [this] { updateViewCommands(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lampBar);
    layout->addWidget(toolBar_);
    layout->addWidget(view_, 1);
    // Until setController() is called this shows the closed state.
    refresh();
}

void ComControlPane::addLamps(QWidget* bar)
{
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    for (const LampInfo& info : kLamps) {
        // A sunken divider separates the modem line lamps from the error lamps.
        if (info.mask == kLineFrame) {
            auto* line = new QFrame(bar);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            layout->addWidget(line);
        }
        auto* lamp = new ComLamp(QString::fromLatin1(info.label), info.mask, info.error ? kErrorLit : kLineLit,
            info.error ? kErrorUnlit : kLineUnlit, bar);
        lamp->setToolTip(QCoreApplication::translate("ComControlPane", info.toolTip));
        layout->addWidget(lamp);
        lamps_.push_back(lamp);
    }
    // The stretch keeps the lamps packed at the left of the bar.
    layout->addStretch(1);
}

void ComControlPane::addCommands()
{
    const struct {
        int id;
        const char* text;
        const char* toolTip;
    } lines[] = {{kRts, "RTS", "RTS - Request To Send"}, {kDtr, "DTR", "DTR - Data Terminal Ready"},
        {kBreak, "BRK", QT_TRANSLATE_NOOP("ComControlPane", "BREAK - ブレーク送信")}};
    // The line buttons are checkable, but refresh() after each press overwrites the checked state
    // with the controller's.
    for (const auto& [id, text, toolTip] : lines) {
        QAction* action = toolBar_->addAction(QString::fromLatin1(text));
        action->setToolTip(QCoreApplication::translate("ComControlPane", toolTip));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, commandId = id] { pressLine(commandId); });
        actions_[id] = action;
    }
    toolBar_->addSeparator();

    QAction* clear = toolBar_->addAction(QCoreApplication::translate("ComControlPane", "ﾃﾞｰﾀｸﾘｱ"));
    // Discard and flush go to the controller, which decides what to queue for the engine;
    // refresh() then reloads the pending bytes it reports.
    connect(clear, &QAction::triggered, this, [this] {
        if (controller_)
            controller_->discardComPending(port_);
        refresh();
    });
    actions_[kClear] = clear;
    QAction* flush = toolBar_->addAction(QCoreApplication::translate("ComControlPane", "ﾃﾞｰﾀ吐出"));
    flush->setToolTip(QCoreApplication::translate("ComControlPane", "ﾊﾞｯﾌｧ内のﾃﾞｰﾀを受信ﾃﾞｰﾀとして吐き出します。"));
    connect(flush, &QAction::triggered, this, [this] {
        if (controller_)
            controller_->flushComPending(port_);
        refresh();
    });
    actions_[kFlush] = flush;
    toolBar_->addSeparator();

    for (const ViewCommand& command : kViewCommands) {
        QAction* action = toolBar_->addAction(iconFor(command.label, style()), plainText(command.label));
        // A view command can change what the view holds or selects, so the view buttons are
        // re-evaluated after each run.
        connect(action, &QAction::triggered, this, [this, run = command.run] {
            view_->runCommand(run);
            updateViewCommands();
        });
        actions_[command.id] = action;
    }
}

void ComControlPane::setController(PortController* controller)
{
    controller_ = controller;
    refresh();
}

QAction* ComControlPane::action(int commandId) const
{
    // Null for a number no button uses.
    const auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

ComLamp* ComControlPane::lamp(const QString& label) const
{
    // First lamp whose label matches exactly; null when none does.
    const auto it = std::find_if(lamps_.begin(), lamps_.end(), [&](const ComLamp* lamp) { return lamp->label() == label; });
    return it == lamps_.end() ? nullptr : *it;
}

void ComControlPane::pressLine(int commandId)
{
    if (controller_)
        controller_->toggleComLine(port_, lineOf(commandId));
    // The button shows the controller's state, not the click's; once the engine has tried the
    // request, the controller's state is the line's, so a refused request releases it again.
    refresh();
}

void ComControlPane::refresh()
{
    // A default ComControlState stands for a closed port when there is no controller; being
    // static, the reference below stays valid after the call.
    static const ComControlState closed;
    const ComControlState& state = controller_ ? controller_->comControl(port_) : closed;
    const bool open = state.enabled;

    for (ComLamp* lamp : lamps_)
        lamp->setLineStatus(state.lineStatus);

    // The line buttons are disabled and released while the port is closed, whatever the state's
    // flags say.
    for (const auto& [id, pressed] : {std::pair{kRts, state.rts}, std::pair{kDtr, state.dtr}, std::pair{kBreak, state.brk}}) {
        QAction* button = actions_.at(id);
        button->setEnabled(open);
        button->setChecked(open && pressed);
    }

    // Reloading the same bytes would drop the user's selection.
    if (view_->model().data() != state.pending)
        view_->showBytes(state.pending);
    // Discard and flush need an open port and at least one pending byte.
    const bool holdsBytes = view_->model().length() > 0;
    actions_.at(kClear)->setEnabled(open && holdsBytes);
    actions_.at(kFlush)->setEnabled(open && holdsBytes);
    updateViewCommands();
}

void ComControlPane::updateViewCommands()
{
    // Each view button follows whether the view can run its command now.
    for (const ViewCommand& command : kViewCommands)
        actions_.at(command.id)->setEnabled(view_->commandEnabled(command.run));
}

} // namespace wirelisk::engine
