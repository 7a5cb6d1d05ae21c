#pragma once
// DesktopAssociation: makes the program, for the current user, the handler of communication-set
// files (".wkx", application/x-wirelisk-document; text sets ".wkt",
// application/x-wirelisk-text-set) and binary log files (".wkl", application/x-wirelisk-log) on a
// freedesktop.org desktop, or takes that registration back.
//
// Under the data root (XDG_DATA_HOME, by default ~/.local/share) it writes
//     mime/packages/wirelisk.xml                          the three MIME types and their globs
//     applications/wirelisk.desktop                       Exec=<program> %f, the three MIME types
//     icons/hicolor/<n>x<n>/apps/wirelisk.png             the program icon
//     icons/hicolor/<n>x<n>/mimetypes/application-x-wirelisk-{document,log}.png
// (a text set shows the set file's icon) and under the config root (XDG_CONFIG_HOME, by default
// ~/.config) the three lines of
// [Default Applications] in mimeapps.list, leaving every other line of that file as it was.
// Afterwards update-mime-database and update-desktop-database refresh the desktop's caches when
// they are installed; they run without a shell, with fixed arguments.
//
// The object holds only the two roots; the files belong to the user. Not shared between
// threads; it blocks while a cache tool runs (bounded by a time-out).
#include "platform/Bytes.h"

#include <string>
#include <vector>

namespace wirelisk::platform {

// One square PNG image of an icon, `size` pixels wide.
struct IconImage {
    int size = 0;
    Bytes png;
};

struct AssociationIcons {
    std::vector<IconImage> program;  // the program ("wirelisk")
    std::vector<IconImage> document; // communication-set files
    std::vector<IconImage> log;      // binary log files
};

class DesktopAssociation {
public:
    // Results of associate().
    static constexpr int kAssociated = 0;
    static constexpr int kWriteFailed = -1; // a folder or file could not be written; files written before stay
    static constexpr int kNoProgram = -2;   // the program file does not exist; nothing was written

    static constexpr const char* kDocumentType = "application/x-wirelisk-document";
    static constexpr const char* kLogType = "application/x-wirelisk-log";
    static constexpr const char* kTextSetType = "application/x-wirelisk-text-set";
    static constexpr const char* kDesktopId = "wirelisk.desktop";

    // The roots named by XDG_DATA_HOME and XDG_CONFIG_HOME when they hold absolute paths,
    // otherwise <home>/.local/share and <home>/.config (UserDirs.h); read once, here.
    DesktopAssociation();
    DesktopAssociation(std::string dataHome, std::string configHome);

    // True when mimeapps.list names our desktop entry as a default application of the set file
    // type and that entry has a command, whatever program the command names.
    bool isAssociated() const;

    // Registers `exePath` (an absolute path) as the handler of the three file types.
    int associate(const std::string& exePath, const AssociationIcons& icons);

    // Removes our default-application entries, the desktop entry, the MIME package and the icons.
    // Whatever is already missing is skipped; other lines of mimeapps.list stay.
    void removeAssociation();

    // Running the cache tools is on by default.
    void setRefreshCaches(bool on) { refreshCaches_ = on; }

    const std::string& dataHome() const { return dataHome_; }
    const std::string& configHome() const { return configHome_; }
    std::string mimePackagePath() const;
    std::string desktopEntryPath() const;
    std::string mimeappsPath() const;
    std::string programIconPath(int size) const;
    std::string mimeIconPath(const char* mimeType, int size) const;

    // The Exec value of the desktop entry for `exePath`: the path quoted and escaped as desktop
    // entries require, followed by " %f".
    static std::string execValue(const std::string& exePath);

private:
    void refresh() const;

    std::string dataHome_;
    std::string configHome_;
    bool refreshCaches_ = true;
};

} // namespace wirelisk::platform
