#pragma once
// The communication-set file commands of the frame: new, open, save, save as, and loading a set
// by path (command line, start-up file). The set's send data and markers travel between the file
// and the two hex views here. User-interface thread only.
#include "app/FrameContext.h"

#include <QString>

#include <array>
#include <string>

namespace wirelisk::script {
class ScriptWindow;
}

namespace wirelisk::app {

class SetDocument {
public:
    explicit SetDocument(FrameContext& context) : c_(context) {}

    // Asks NewSetQuestion, then resets everything to a new set.
    void newSet();
    // The open dialog, then loadSet without starting ports.
    void open();
    void save();
    void saveAs();
    // Reads `path` into the current set (FileReadFailed and defaults on failure), hands its parts to the
    // views, rebuilds the log, and starts the used ports when `startAll` or the set asks for it.
    bool loadSet(const std::string& path, bool startAll);

    // The ports' script windows, whose texts belong to the set; both outlive the document.
    void setScriptWindows(const std::array<script::ScriptWindow*, 2>& windows) { scripts_ = windows; }

    // The filter of the set file dialogs, as the dialogs take it.
    static QString fileFilter();

private:
    void takeFromViews();
    void giveToViews();

    FrameContext& c_;
    std::array<script::ScriptWindow*, 2> scripts_ {};
};

} // namespace wirelisk::app
