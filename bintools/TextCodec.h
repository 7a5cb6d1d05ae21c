#pragma once
// TextCodec: whole-buffer conversion between the bytes of a hex editor and the Shift-JIS text of
// the text input window. decode takes bytes in one of the five text codes and gives Shift-JIS
// text with CR LF line ends, or the index of the first byte it cannot take; encode writes
// Shift-JIS text back in a text code with the chosen line end and cannot fail. Free functions
// without shared state: any thread may call them.
//
// Decoding is strict where the bytes could not have come from an encoder of the code: inside a
// JIS double-byte run both bytes of a pair must be 0x21..0x7E, an EUC pair's second byte must be
// 0xA1..0xFE and the byte after 0x8E must be half-width katakana (0xA1..0xDF). The failing index
// is the byte that breaks the rule. This keeps every decoded text valid Shift-JIS, so encoding
// it in the same code gives bytes that decode to the same text again.
#include "bintools/CharCodes.h"
#include "platform/Bytes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace wirelisk::bintools {

enum class LineEnd { CrLf, Lf };

struct DecodeResult {
    bool ok = true;
    std::string text;            // Shift-JIS; on failure the text decoded before the bad byte
    std::size_t errorIndex = 0;  // index of the offending byte when !ok
};

DecodeResult decode(ByteSpan data, TextCode code);

// Every CR LF of the text becomes the line end; other bytes follow the code's rules.
Bytes encode(std::string_view sjisText, TextCode code, LineEnd lineEnd);

} // namespace wirelisk::bintools
