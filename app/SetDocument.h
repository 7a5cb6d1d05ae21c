#pragma once
// The communication-set file commands of the frame: new, open, save, save as, and loading a set
// by path (command line, start-up file). The set's send data and markers travel between the file
// and the two hex views here. It also knows whether the set differs from what was last loaded,
// saved or made new, and asks to save before such changes would be dropped.
// User-interface thread only.
#include "app/FrameContext.h"
#include "platform/Bytes.h"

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

    // After offerToSave, resets everything to a new set.
    void newSet();
    // After offerToSave, the open dialog, then loadSet without starting ports.
    void open();
    // False when the set could not be written (FileSaveFailed) or the dialog was cancelled.
    bool save();
    bool saveAs();
    // Reads `path` into the current set (FileReadFailed and defaults on failure), hands its parts to the
    // views, rebuilds the log, and starts the used ports when `startAll` or the set asks for it.
    bool loadSet(const std::string& path, bool startAll);

    // Whether the set as the views and the settings hold it now differs from the set last loaded,
    // saved or made new: send data, markers, script texts or any setting.
    bool modified() const;
    // When modified, asks whether to save first. True when the caller may go on: nothing changed,
    // the user chose not to save, or the save succeeded.
    bool offerToSave();

    // The current state becomes the one modified() compares with (after the frame has built the
    // views of a fresh set).
    void markUnmodified();

    // The question offerToSave asks.
    static QString saveQuestion();

    // The ports' script windows, whose texts belong to the set; both outlive the document.
    void setScriptWindows(const std::array<script::ScriptWindow*, 2>& windows) { scripts_ = windows; }

    // The filter of the set file dialogs, as the dialogs take it.
    static QString fileFilter();

private:
    void takeFromViews();
    void giveToViews();
    // The parts the views hold (send data, both marker lists, the script texts) into `set`.
    void copyViewsInto(commset::CommSet& set) const;
    // The file image of the set with the views' parts, as a save would write it.
    Bytes currentImage() const;

    FrameContext& c_;
    std::array<script::ScriptWindow*, 2> scripts_ {};
    Bytes savedImage_;
};

} // namespace wirelisk::app
