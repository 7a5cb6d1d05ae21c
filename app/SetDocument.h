#pragma once
// The communication-set file commands of the frame: new, open, save, save as, and loading a set
// by path (command line, start-up file). A set is read and written in the form its name asks for:
// ".wkt" the text form, anything else the binary ".wkx". The set's send data and markers travel between the file
// and the two hex views here. It also knows whether the set differs from what was last loaded,
// saved or made new, and asks to save before such changes would be dropped.
// User-interface thread only.
#include "app/FrameContext.h"
#include "platform/Bytes.h"

#include <QString>

#include <array>
#include <string>
#include <vector>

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
    // A set that carries code from a folder the user has not trusted starts no port with code
    // unless the user trusts the folder when asked (asked here only when ports would start).
    bool loadSet(const std::string& path, bool startAll);
    // `set`, already read, becomes the current set: a test scenario's. `path` is the file it was
    // read from, or empty for a set the scenario embeds, which has no file of its own (a save
    // asks for a name). No port starts, whatever the set says; the caller has asked about the old
    // set's changes and about the new one's code.
    void adoptSet(const commset::CommSet& set, const std::string& path);

    // Whether `port` may start: always, unless it would run code of a set from a folder not
    // trusted yet; then the user is asked, and trusting the folder lets every port run.
    bool mayStart(int port);
    // False while the set's code waits for the user's trust (the settings do not load its
    // extension libraries then).
    bool codeAllowed() const { return !codeBlocked_; }
    // The question asked before code from `folder` runs, listing `code` (carriedCode's lines).
    static QString trustQuestion(const std::vector<std::string>& code, const std::string& folder);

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

    // The filter of the set file dialogs, as the dialogs take it: the binary form, the text form,
    // all files.
    static QString fileFilter();

private:
    void takeFromViews();
    void giveToViews();
    // The parts the views hold (send data, both marker lists, the script texts) into `set`.
    void copyViewsInto(commset::CommSet& set) const;
    // The file image of the set with the views' parts, as a save would write it.
    Bytes currentImage() const;

    // Asks to trust the set's folder; true (and kept in the preferences) when the user does.
    bool askToTrust(const std::vector<std::string>& code);

    FrameContext& c_;
    bool codeBlocked_ = false;
    std::array<script::ScriptWindow*, 2> scripts_ {};
    Bytes savedImage_;
};

} // namespace wirelisk::app
