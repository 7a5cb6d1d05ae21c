#pragma once
// MarkerFile: the .mrk file, the four bytes "KRAM" followed by a serialised marker list (see
// Markers.h). Any thread may call these; they share no state, and the list passed in belongs to
// the caller for the duration of the call.
//
// A file is taken whole or not at all: a file that cannot be read completely, does not start
// with "KRAM" or holds a bad record leaves the list empty and reports failure, so that saving
// the list again cannot silently drop markers that were in the file.
//
// Writing goes to a temporary file that is renamed over the target, so a failed save keeps the
// old file instead of leaving a deleted or half-written one.
#include "bintools/Markers.h"

#include <string>
#include <string_view>

namespace wirelisk::bintools {

inline constexpr std::string_view kMarkerFileMagic = "KRAM";

// The whole file image of a list.
Bytes markerFileImage(const MarkerList& list);
// Parses a file image into `list` (emptied first). False, with the list empty, when refused.
bool parseMarkerFile(ByteSpan image, MarkerList& list);

bool readMarkerFile(const std::string& path, MarkerList& list);
bool writeMarkerFile(const std::string& path, const MarkerList& list);

} // namespace wirelisk::bintools
