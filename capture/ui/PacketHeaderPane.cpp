/*
 * Shows one packet's decoded header rows in a two-column list and mirrors the packet's bytes into
 * the binary pane given at construction. showPacket decodes the kept packet, rewrites the rows,
 * fills the binary pane and then reselects the row index chosen last. The currentItemChanged
 * handler turns each selection into a highlight of that row's offset and length in the binary
 * pane. clear empties all of it, and dataRowBytes cuts the first data row's bytes out of the kept
 * packet. Both showPacket and clear emit packetChanged so the owner can refresh its commands.
 */
#include "capture/ui/PacketHeaderPane.h"

#include "hexedit/ui/CHexEditViewer.h"
#include "ui/Colors.h"
#include "ui/UiText.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace wirelisk::capture {

PacketHeaderPane::PacketHeaderPane(hexedit::CHexEditViewer& binary, QWidget* parent)
    : QWidget(parent), binary_(binary)
{
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("headerRows"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("DATA")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setColumnWidth(0, 100);
    list_->setColumnWidth(1, 200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // Only a real row updates lastRow_. A null current item, as when the selection is cleared,
    // keeps the remembered index but still removes the highlight through highlightRow(-1).
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        const int row = current ? list_->indexOfTopLevelItem(current) : -1;
        if (row >= 0)
            lastRow_ = row;
        highlightRow(row);
    });
}

void PacketHeaderPane::showPacket(const CapturedPacket& packet)
{
    packet_ = packet;
    // Rows are decoded from the stored packet_, so their offsets and dataRowBytes refer to the
    // same bytes the binary pane shows.
    rows_ = decodeHeader(packet_->view());
    hasDataRow_ = std::any_of(rows_.begin(), rows_.end(), [](const HeaderRow& r) { return r.isData; });
    // lastRow_ is read before anything changes and is applied again after the signals are
    // unblocked below.
    const int wanted = lastRow_;
    // While blocked, rewriting the rows and clearing the selection cannot reach the highlight
    // handler while rows_ and the binary pane are between two packets.
    QSignalBlocker quiet(list_);
    // Rows that exist are overwritten in place, so the list keeps its scroll position.
    while (list_->topLevelItemCount() > static_cast<int>(rows_.size()))
        delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i));
        if (!item)
            item = new QTreeWidgetItem(list_);
        item->setText(0, ui::fromCp932(rows_[i].title));
        item->setText(1, ui::fromCp932(rows_[i].value));
        const QBrush brush(ui::toQColor(rows_[i].color));
        item->setForeground(0, brush);
        item->setForeground(1, brush);
    }
    binary_.showBytes(packet_->data);
    list_->clearSelection();
    // Resetting the current item while blocked makes the setCurrentItem below a real change. The
    // handler then runs and highlights the new packet's row even when the index is the same as
    // before.
    list_->setCurrentItem(nullptr);
    quiet.unblock();
    // Example: row 3 was selected and the new packet decodes into 5 rows, so row 3 is selected and
    // highlighted. With only 2 rows, nothing is selected, the highlight is cleared, and lastRow_
    // stays 3 for the next packet.
    if (wanted >= 0 && wanted < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(wanted));
    else
        highlightRow(-1);
    emit packetChanged();
}

void PacketHeaderPane::clear()
{
    packet_.reset();
    rows_.clear();
    hasDataRow_ = false;
    {
        QSignalBlocker quiet(list_);
        list_->clear();
    }
    binary_.showBytes({});
    // The highlight lives in the viewer's model, so it is cleared there and the viewport is
    // repainted to show the change.
    binary_.model().clearAnalysisHighlight();
    binary_.viewport()->update();
    emit packetChanged();
}

void PacketHeaderPane::highlightRow(int row)
{
    if (row >= 0 && row < static_cast<int>(rows_.size()))
        binary_.model().setAnalysisHighlight(rows_[static_cast<std::size_t>(row)].offset,
            rows_[static_cast<std::size_t>(row)].length);
    else
        binary_.model().clearAnalysisHighlight();
    binary_.viewport()->update();
}

Bytes PacketHeaderPane::dataRowBytes() const
{
    if (!packet_)
        return {};
    for (const HeaderRow& row : rows_) {
        if (!row.isData)
            continue;
        // Both ends are clamped to the packet's size. A row with offset 60 and length 20 over a
        // 70-byte packet yields bytes 60 to 69, and an offset past the end yields an empty result.
        const std::size_t begin = std::min<std::size_t>(row.offset, packet_->data.size());
        const std::size_t end = std::min<std::size_t>(begin + row.length, packet_->data.size());
        return Bytes(packet_->data.begin() + static_cast<std::ptrdiff_t>(begin),
            packet_->data.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return {};
}

} // namespace wirelisk::capture
