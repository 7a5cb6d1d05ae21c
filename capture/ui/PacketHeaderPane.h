#pragma once
// PacketHeaderPane: "ﾊﾟｹｯﾄﾍｯﾀﾞ", the decoded header fields of one packet as rows "Title" and
// "DATA", each in its header's colour. It keeps a copy of the packet, hands the bytes to the
// binary pane and, when a row is selected, highlights that row's bytes there. Showing the next
// packet selects the row index selected before. User-interface thread only.
#include "capture/CapturedPacket.h"
#include "capture/PacketDecoder.h"

#include <QWidget>

#include <optional>
#include <vector>

class QTreeWidget;

namespace wirelisk::hexedit {
class CHexEditViewer;
}

namespace wirelisk::capture {

class PacketHeaderPane : public QWidget {
    Q_OBJECT
public:
    // `binary` is the binary pane; it outlives this pane.
    PacketHeaderPane(hexedit::CHexEditViewer& binary, QWidget* parent = nullptr);

    // Decodes a copy of `packet` and shows it, here and in the binary pane.
    void showPacket(const CapturedPacket& packet);
    // No rows, an empty binary pane, no highlight.
    void clear();
    // Highlights the bytes of row `row` in the binary pane; a row outside the rows removes it.
    void highlightRow(int row);

    bool hasPacket() const { return packet_.has_value(); }
    const std::optional<CapturedPacket>& packet() const { return packet_; }
    const std::vector<HeaderRow>& rows() const { return rows_; }
    bool hasDataRow() const { return hasDataRow_; }
    // The bytes of the first data row; empty without one.
    Bytes dataRowBytes() const;
    QTreeWidget& list() { return *list_; }

signals:
    void packetChanged();

private:
    hexedit::CHexEditViewer& binary_;
    QTreeWidget* list_ = nullptr;
    std::optional<CapturedPacket> packet_;
    std::vector<HeaderRow> rows_;
    bool hasDataRow_ = false;
    int lastRow_ = -1;
};

} // namespace wirelisk::capture
