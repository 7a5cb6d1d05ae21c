#pragma once
// Texts of the capture window built from its settings: the names of the text codes, as the
// settings page lists them and the title ends with them, and the window title.
#include "capture/CaptureSettings.h"

#include <QString>

#include <cstddef>

namespace wirelisk::capture {

// "ASCII", "SHIFTJIS", "JIS", "EUC", "UTF8".
QString textCodeName(TextCode code);
// "ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - " and the capture address, " Packet = [n]" while the store holds packets, and
// " - " with the text code's name; then " - " and the name of the file the packets were read from,
// when there is one.
QString captureWindowTitle(const CaptureSettings& settings, std::size_t packetCount, const QString& fileName = {});

} // namespace wirelisk::capture
