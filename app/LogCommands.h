#pragma once
// The log file commands of the frame: reading a binary log (menu, dropped file, command line),
// saving it, exporting it as CSV or text after the "保存形式" question, and clearing it; and the
// responder rules made from the records selected in the log view, saved as a text set.
// User-interface thread only.
#include "app/FrameContext.h"

#include "log/LogRecord.h"

#include <QString>
#include <string>
#include <vector>

namespace wirelisk::app {

class LogCommands {
public:
    explicit LogCommands(FrameContext& context) : c_(context) {}

    void readAsked();                      // the open dialog, then read
    // Reading replaces the log: when it holds records that came in since it was last saved, read
    // or cleared, ClearLogQuestion is asked first. False when that was declined; otherwise
    // LogReadError on failure, the records read so far stay.
    bool read(const std::string& path);
    void save();
    void exportAsked();
    void clearAsked();                     // ClearLogQuestion, then clear
    // Turns `records` (the log view's selection) into responder rules and saves them, in a copy
    // of the window's set, as a text set the save dialog names. A TCP client port's requests are
    // what it sent, every other port's what it received.
    void rulesFromSelection(const std::vector<log::LogRecord>& records);
    void clear();                          // without asking (after mayDiscardRecords)
    // A record came into the log from a port (called for every record: keep it cheap).
    void recordArrived() { unsaved_ = true; }
    // Before something replaces or empties the log (reading a file, a new set): when it holds
    // records not yet saved, ClearLogQuestion; false when that was declined.
    bool mayDiscardRecords();

    static QString logFilter();
    static QString csvFilter();
    static QString textFilter();

private:
    // The save dialog at `path` with `filter`; the chosen path, or empty when cancelled.
    std::string askSavePath(const std::string& path, const QString& filter, const QString& suffix);
    bool refuseEmpty();

    FrameContext& c_;
    bool unsaved_ = false;
};

} // namespace wirelisk::app
