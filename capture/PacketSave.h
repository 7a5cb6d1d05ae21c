#pragma once
// What the capture window's save command writes: packets first..last (numbers from 1) of the
// store in one of four forms. The packet log, the text report and the pcap file leave out hidden
// packets only when asked; the CSV digest always leaves them out. Caller's thread.
#include "capture/CaptureSettings.h"
#include "capture/PacketStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace wirelisk::capture {

enum class SaveFormat { PacketLog, Text, Csv, Pcap };

struct SaveRequest {
    std::int64_t first = 1;
    std::int64_t last = 0;
    bool onlyShown = true;
    SaveFormat format = SaveFormat::PacketLog;
};

// 1 <= first <= last <= count.
bool isValidSaveRange(std::int64_t first, std::int64_t last, std::size_t count);

// Writes the request's packets to `path`; false when the range is not valid or the file cannot be
// written (the file that was there stays as it was).
bool writeSaveRequest(const std::string& path, const PacketStore& store, const SaveRequest& request,
    const FilterList& filters, FilterMode mode);

} // namespace wirelisk::capture
