#pragma once
// The button row the settings dialogs share: "OK" applies and closes, "適用" applies, "ｷｬﾝｾﾙ"
// closes. User-interface thread only.
#include <functional>

class QDialog;
class QHBoxLayout;

namespace wirelisk::app {

// The row, right-aligned, with its buttons parented to `dialog`; `apply` runs for OK and "適用".
QHBoxLayout* settingsButtonRow(QDialog* dialog, std::function<void()> apply);

} // namespace wirelisk::app
