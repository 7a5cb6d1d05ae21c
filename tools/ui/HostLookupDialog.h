#pragma once
// Host name lookup: "ホスト名称入力" asks for a name, the lookup runs in the background, and
// "IPアドレス取得" lets the user pick one of the addresses found. User-interface thread only.
#include <QString>
#include <optional>

class QWidget;

namespace wirelisk::tools {

// The chosen IPv4 address as dotted text ("127.0.0.1"), or nothing when the user cancelled or no
// address was found.
std::optional<QString> askHostAddress(QWidget* parent);

} // namespace wirelisk::tools
