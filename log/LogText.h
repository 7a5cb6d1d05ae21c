#pragma once
// The texts of one log record as the log list, the exports and the headless runner write them:
// the "No.", "ID", "Time" and "Contents" columns and the two 16-byte digests. Pure functions of
// their arguments (plus the fixed message catalog); any thread may call them.
//
// Every result is Windows-31J (CP932) text in a std::string, like all text inside the program.
#include "commset/CommSet.h"
#include "commset/Language.h"
#include "log/LogRecord.h"
#include "platform/Bytes.h"
#include "platform/LocalTime.h"

#include <cstdint>
#include <string>

namespace wirelisk::log {

// Bytes per digest and per row of the text export's dump.
inline constexpr std::size_t kDigestBytes = 16;
// Length of hexDigest(): 16 two-digit columns with a blank after every second one.
inline constexpr std::size_t kHexDigestLength = 40;

// "No.": "%04d" of number + 1.
std::string numberText(std::int32_t number);

// "ID": "%d" of port + 1, then ":(-)" when subPort is below 1, else ":(%d)" of subPort.
std::string idText(std::int32_t port, std::int32_t subPort);

// "Time": dateFormat 1 gives "HH:MM:SS.mmm", any other value "YYYY/MM/DD HH:MM:SS.mmm".
std::string timeText(const platform::SystemTime& time, std::int32_t dateFormat);

// "Contents": the one-line summary of a record. Message records give the catalog text (empty for
// an unknown id) and, when data is not empty, " (" + the text in data + ")". Send and Recv
// records give "Send" or "Recv" and, by the port's flag word, ":%04d" of the byte count (bit 2),
// ":" + hexDigest (bit 4) and ":[" + asciiDigest + "]" (bit 8), then " IP:a.b.c.d Port:p" when
// the peer is known (" IP:[::1] Port:p" for an IPv6 peer). Any other kind gives "".
// In English when asked (the window's and the runner's language); files keep the default.
std::string contentsText(const LogRecord& record, const commset::LogDisplaySettings& display,
    commset::Language language = commset::Language::Japanese);

// The first 16 bytes as "%02X" each (two blanks past the end), one blank after every odd
// position: always 40 characters, ending with a blank.
std::string hexDigest(ByteSpan data);

// The first 16 bytes: printable ASCII (0x20..0x7E) as itself, any other byte as ".", a blank
// past the end: always 16 characters.
std::string asciiDigest(ByteSpan data);

// "%u.%u.%u.%u" of an address held in network order (first octet in the lowest byte).
std::string ipv4Text(std::uint32_t networkOrderAddress);

} // namespace wirelisk::log
