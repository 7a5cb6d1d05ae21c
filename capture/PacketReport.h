#pragma once
// The packet exports for reading by people and spreadsheets: the text report (a block per packet:
// the report header filled with "No." and the row's cells, a hex dump of the whole datagram, an
// empty line) and the CSV digest (a header line, then one line of cells per packet, unquoted).
// "No." is the store position + 1. Text is CP932, lines end in CR LF.
//
// The text report takes the packets first..last (from 1), with `onlyShown` set only those it
// accepts; the CSV digest always leaves out the packets `isShown` refuses. Both are written into
// a temporary file beside the target and renamed over it when complete; false when the file
// cannot be created or written (the old file then stays as it was). Caller's thread.
#include "capture/PacketDecoder.h"
#include "capture/PacketFile.h"
#include "capture/PacketStore.h"

#include <string>

namespace wirelisk::capture {

bool writeTextReport(const std::string& path, const PacketStore& store, std::size_t first, std::size_t last,
    const ShownPredicate& onlyShown = {});
bool writeCsvDigest(const std::string& path, const PacketStore& store, std::size_t first, std::size_t last,
    const ShownPredicate& isShown = {});

// The pieces, appended to `out`.
// Hex dump lines, 16 bytes each: "%08X: ", the bytes as "%02X" (two blanks past the end) with a
// blank after every second, then " [", the printable ASCII bytes as they are and others as ".",
// blanks past the end, and "]\r\n".
void appendHexDump(std::string& out, ByteSpan data);
// One report block: the header with "No." and the cells, the hex dump, "\r\n".
void appendReportBlock(std::string& out, std::size_t number, const PacketCells& cells, ByteSpan data);
// One CSV line: No., Time, Source, Destination, Protocol, Size, Info, S Port, D Port.
void appendCsvLine(std::string& out, std::size_t number, const PacketCells& cells);

} // namespace wirelisk::capture
