#pragma once
// DataAnalysis: the text of the data analysis window, which reads the up to eight bytes at the
// caret as integers and floating-point numbers of 1, 2, 4 and 8 bytes in both byte orders. The
// text is ASCII with CR LF line ends (valid Shift-JIS as it is). A free function without shared
// state: any thread may call it.
#include "platform/Bytes.h"

#include <cstddef>
#include <string>

namespace wirelisk::bintools {

// How many bytes the analysis reads and the window highlights from the caret.
inline constexpr std::size_t kAnalysisBytes = 8;

// The two position lines, then one section per size for which enough bytes follow the caret
// (1, 2, 4 and 8 bytes). A caret at or past the end gives the position lines only.
std::string analysisText(ByteSpan data, std::size_t caret);

} // namespace wirelisk::bintools
