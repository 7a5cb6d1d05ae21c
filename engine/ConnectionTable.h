#pragma once
// The rows of the connection table ("接続状況"): one per live connection, in the order the
// connections opened. The widget shows these texts; the rules live here. Pure functions.
#include "engine/Connection.h"

#include <array>
#include <string>

namespace wirelisk::engine {

// Column headers and widths in pixels: Time 100, ID 50, IP 100, Port 50, Comment 150.
struct ConnectionColumn {
    const char* header;
    int width;
};
inline constexpr std::array<ConnectionColumn, 5> kConnectionColumns {
    {{"Time", 100}, {"ID", 50}, {"IP", 100}, {"Port", 50}, {"Comment", 150}}};

// The five cells of a connection's row, in Windows-31J.
std::array<std::string, 5> connectionRowTexts(const ConnectionInfo& connection);

} // namespace wirelisk::engine
