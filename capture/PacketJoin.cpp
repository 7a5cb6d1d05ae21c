/*
 * Builds a PacketJoin by scanning the store forward from the chosen packet. belongs picks the
 * later packets of the same TCP direction or UDP datagram, and makeRow copies each one into a row.
 * The rows are then stably sorted by fragment offset or by sequence. rejoin concatenates the data
 * of the checked rows and records where each row lies in the joined bytes; setChecked runs it
 * again after each change. heading and the cell methods only read first_ and rows_.
 */
#include "capture/PacketJoin.h"

#include <algorithm>
#include <cstdio>

namespace wirelisk::capture {

namespace {

bool sameDirection(const DataPartInfo& a, const DataPartInfo& b)
{
    // All five fields must match, so the reverse direction of the same connection, with addresses
    // and ports swapped, is not taken.
    return a.protocol == b.protocol && a.sourceAddr == b.sourceAddr && a.destAddr == b.destAddr
        && a.sourcePort == b.sourcePort && a.destPort == b.destPort;
}

// Whether a later packet Q belongs to P's join; `stop` is set when Q ends it.
bool belongs(const DataPartInfo& p, const DataPartInfo& q, bool& stop)
{
    // A packet without a data part never joins, whatever its addresses are.
    if (q.kind == kDataPartNone)
        return false;
    if (p.protocol == kProtocolUdp) {
        // The identification alone repeats across hosts; the addresses pin it to one datagram.
        return q.protocol == kProtocolUdp && q.sequence == p.sequence && q.sourceAddr == p.sourceAddr
            && q.destAddr == p.destAddr;
    }
    if (!sameDirection(p, q))
        return false;
    // A SYN in the same direction ends the scan, and the SYN packet itself is not taken.
    if (q.syn) {
        stop = true;
        return false;
    }
    // Segments without data, such as bare ACKs, are left out but do not end the scan.
    return q.dataLength != 0;
}

JoinRow makeRow(const PacketView& packet, std::size_t position, const DataPartInfo& info)
{
    JoinRow row;
    row.position = position;
    row.captureTime = packet.captureTime;
    row.packetLength = packet.data.size();
    row.info = info;
    row.data = extractDataPart(packet);
    return row;
}

// Address kept in network order, first octet in the lowest byte.
void appendAddress(std::string& out, std::uint32_t address, std::uint16_t port)
{
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u(%u)", address & 0xFFu, address >> 8 & 0xFFu, address >> 16 & 0xFFu,
        address >> 24 & 0xFFu, static_cast<unsigned>(port));
    out += text;
}

} // namespace

PacketJoin::PacketJoin(const PacketStore& store, std::size_t position)
{
    // Out of range leaves no rows, a default first_ and an empty joined_.
    if (position >= store.size())
        return;
    const PacketView chosen = store.at(position);
    first_ = locateDataPart(chosen);
    // P is added before the scan whatever its kind, so a packet without data still gives one row.
    rows_.push_back(makeRow(chosen, position, first_));
    if (first_.kind != kDataPartNone) {
        for (std::size_t i = position + 1; i < store.size(); ++i) {
            const PacketView packet = store.at(i);
            const DataPartInfo info = locateDataPart(packet);
            bool stop = false;
            if (belongs(first_, info, stop))
                rows_.push_back(makeRow(packet, i, info));
            // stop is read after belongs has declined the SYN packet, so that packet never becomes
            // a row.
            if (stop)
                break;
        }
    }
    // stable_sort orders as an exchange of smaller later neighbours would, in n log n.
    if (first_.protocol == kProtocolUdp)
        std::stable_sort(rows_.begin(), rows_.end(),
            [](const JoinRow& a, const JoinRow& b) { return a.info.fragmentOffset < b.info.fragmentOffset; });
    else
        std::stable_sort(rows_.begin(), rows_.end(),
            [](const JoinRow& a, const JoinRow& b) { return a.info.sequence < b.info.sequence; });
    // rejoin runs after the sort, so the offsets follow the sorted row order.
    rejoin();
}

void PacketJoin::setChecked(std::size_t row, bool checked)
{
    // An unchanged check returns early, which skips a full rejoin.
    if (row >= rows_.size() || rows_[row].checked == checked)
        return;
    rows_[row].checked = checked;
    rejoin();
}

void PacketJoin::rejoin()
{
    joined_.clear();
    for (JoinRow& row : rows_) {
        // An unchecked row gets the offset where its data would have started. For example, rows of
        // 10, 5 (unchecked) and 7 bytes get offsets 0, 10 and 10.
        row.joinedOffset = joined_.size();
        row.joinedLength = row.checked ? row.data.size() : 0;
        if (row.checked)
            joined_.insert(joined_.end(), row.data.begin(), row.data.end());
    }
}

std::string PacketJoin::heading() const
{
    std::string text = "Protcol=";
    text += first_.protocol == kProtocolUdp ? "UDP" : first_.protocol == kProtocolTcp ? "TCP" : "Unknown";
    text += ", Source=";
    appendAddress(text, first_.sourceAddr, first_.sourcePort);
    text += ", Dest=";
    appendAddress(text, first_.destAddr, first_.destPort);
    if (first_.protocol == kProtocolUdp)
        text += ", ID=" + std::to_string(first_.sequence);
    return text;
}

std::string PacketJoin::timeCell(std::size_t row) const
{
    return row < rows_.size() ? packetTimeText(rows_[row].captureTime) : std::string();
}

std::string PacketJoin::sizeCell(std::size_t row) const
{
    if (row >= rows_.size())
        return {};
    // For example, a 60-byte packet with 6 bytes of data shows "60(6)".
    return std::to_string(rows_[row].packetLength) + "(" + std::to_string(rows_[row].info.dataLength) + ")";
}

} // namespace wirelisk::capture
