#pragma once
// What the frame's command groups share: the window to parent their dialogs, the current set, the
// log store, the two hex views whose contents belong to the set, and the frame's own steps that
// several commands end with. The frame owns all of it and outlives the command groups.
// User-interface thread only.
#include "commset/CodeTrust.h"
#include "commset/CommSet.h"
#include "log/LogStore.h"

#include <functional>

class QWidget;

namespace wirelisk::hexedit {
class CHexEditSend;
class CHexEditDump;
} // namespace wirelisk::hexedit

namespace wirelisk::app {

struct FrameContext {
    QWidget* window = nullptr;
    commset::CommSet* set = nullptr;
    log::LogStore* store = nullptr;
    hexedit::CHexEditSend* sendEditor = nullptr;
    hexedit::CHexEditDump* logDump = nullptr;
    bool* documentKnown = nullptr;
    int* settingsPage = nullptr;
    std::function<void()> refreshTitleAndFlags;
    std::function<void()> requestLogRebuild; // rebuilt on the next turn of the event loop
    std::function<void(int port)> startPort;
    // What the user trusts, and keeping it in the preferences after a change.
    commset::CodeTrust* trust = nullptr;
    std::function<void()> saveTrust;
};

} // namespace wirelisk::app
