#pragma once
// CHexEdit: the hex editor control. It shows a HexEditModel as address, hex and text columns,
// 16 bytes a line, and turns keys, mouse, wheel, scroll bars and input-method text into model
// operations. The geometry comes from HexLayout, the keys from HexKeyController, the text column
// from the character-code layout; this class only measures, paints and routes events.
// The three editors of the program (send data, log dump, COM view) derive from it.
// Owns its model and clipboard adapter; user-interface thread only.
#include "commset/Preferences.h"
#include "hexedit/HexEditModel.h"
#include "hexedit/HexLayout.h"
#include "hexedit/ui/EditorCommands.h"

#include <QAbstractScrollArea>
#include <QTimer>
#include <memory>

namespace wirelisk::hexedit {

class QtClipboard;

class CHexEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CHexEdit(QWidget* parent = nullptr);
    ~CHexEdit() override;

    HexEditModel& model() { return model_; }
    const HexEditModel& model() const { return model_; }

    // Display settings: font size, columns, group size, colours, header, text code.
    void applySettings(const commset::HexPaneSettings& settings);
    const commset::HexPaneSettings& settings() const { return settings_; }
    // Recomputes the geometry (after a size, data or settings change) and repaints.
    void recomputeLayout();

    const HexLayout& layout() const { return layout_; }
    // The width of the whole control that shows a full row (address, hex and text columns) next
    // to a vertical scroll bar, under the current settings and font.
    int fullRowWidth() const;
    std::uint64_t topLine() const { return topLine_; }
    int horizontalOffset() const { return horizontalOffset_; }
    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return cellHeight_; }

    // Commands of the editor's menus: whether one is allowed now, and carrying it out. A
    // command that needs a dialog of another component (analysis, markers, text input,
    // properties) is handed on through commandRequested.
    virtual bool commandEnabled(EditorCommand command) const;
    virtual void runCommand(EditorCommand command);
    // The context menu of this editor (the viewers' menu unless a variant says otherwise).
    virtual const std::vector<EditorCommand>& menuCommands() const { return viewerMenu(); }
    void showContextMenu(const QPoint& globalPos);

signals:
    void commandRequested(wirelisk::hexedit::EditorCommand command);
    void modelChanged(unsigned changes);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void onModelChanged(unsigned changes);
    void scrollCaretIntoView();
    void updateScrollBars();
    void dragTo(const QPoint& point);
    void onDragTimer();
    QRect caretRect() const;
    void paintHeader(class QPainter& painter);
    void paintRow(class QPainter& painter, int row, std::uint64_t lineStart, const struct RowContext& context);

    HexEditModel model_;
    std::unique_ptr<QtClipboard> clipboard_;
    commset::HexPaneSettings settings_;
    HexLayout layout_;
    int cellWidth_ = 8;
    int cellHeight_ = 16;
    std::uint64_t topLine_ = 0;
    int horizontalOffset_ = 0;
    bool updatingScrollBars_ = false;
    bool forcedEightDigits_ = false;

    bool dragging_ = false;
    HexEditModel::Position dragAnchor_ = 0;
    CaretColumn dragColumn_ = CaretColumn::Hex;
    QPoint lastDragPoint_;
    QTimer dragTimer_;
};

} // namespace wirelisk::hexedit
