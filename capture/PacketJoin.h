#pragma once
// PacketJoin: the data parts of the segments of one TCP direction, or of the fragments of one UDP
// datagram, gathered from the packet store around a chosen packet and joined into one byte
// string, with each packet as a row that can be left out. Pure; one thread at a time.
//
// Gathering from the chosen packet P (its DataPartInfo D):
// - P is always the first row (even without data).
// - TCP: the later packets of the same direction of the connection (protocol, both addresses and
//   both ports equal to D's), in store order, up to the first of them with SYN set (a new
//   connection on the same ports); those without data are left out.
// - UDP: the later UDP packets (first fragments and continuations) with P's IP identification
//   and P's addresses.
// - Any other P (no data part): P alone.
// The rows are then ordered by TCP sequence number or by fragment offset, ascending; rows with
// equal keys keep their store order. Sequence numbers are compared as plain numbers.
//
// The rows copy their data parts, so the store may change once the join is built.
#include "capture/PacketDecoder.h"
#include "capture/PacketStore.h"

#include <cstddef>
#include <string>
#include <vector>

namespace wirelisk::capture {

struct JoinRow {
    std::size_t position = 0; // in the store
    CaptureTime captureTime;
    std::size_t packetLength = 0; // captured bytes of the datagram
    DataPartInfo info;
    Bytes data; // the data part (extractDataPart)
    bool checked = true;
    // Where the data lies in the joined bytes; length 0 while unchecked.
    std::size_t joinedOffset = 0;
    std::size_t joinedLength = 0;
};

class PacketJoin {
public:
    PacketJoin() = default;
    // Gathers the rows for the packet at `position`, all checked; a position outside the store
    // gives no rows.
    PacketJoin(const PacketStore& store, std::size_t position);

    // P's data part description (all 0 without rows).
    const DataPartInfo& first() const { return first_; }
    const std::vector<JoinRow>& rows() const { return rows_; }
    // The data parts of the checked rows, in row order.
    const Bytes& joined() const { return joined_; }

    // Checks or unchecks a row (an index outside the rows is ignored) and joins again.
    void setChecked(std::size_t row, bool checked);

    // "Protcol=TCP, Source=a.b.c.d(port), Dest=a.b.c.d(port)", for UDP followed by ", ID=n".
    std::string heading() const;
    // The row's cells: "Time" as the packet list shows it, and "Size" as "size(dataLength)".
    std::string timeCell(std::size_t row) const;
    std::string sizeCell(std::size_t row) const;

private:
    void rejoin();

    DataPartInfo first_;
    std::vector<JoinRow> rows_;
    Bytes joined_;
};

} // namespace wirelisk::capture
