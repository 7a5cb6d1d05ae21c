#pragma once
// What the program opens when it starts: the path on the command line (a set, ".wkx" or its text
// form ".wkt", or a log, chosen by its exact extension), or else an "auto.wkx" in the current directory, whose used ports start at
// once. Pure apart from asking the file system whether paths exist; any thread.
#include <string>
#include <vector>

namespace wirelisk::app {

struct StartupRequest {
    enum class Kind { Nothing, LoadSet, ReadLog };
    Kind kind = Kind::Nothing;
    std::string path;
    bool startAll = false; // start every used port after loading, whatever the set says
};

// `arguments` are the command-line words after the program name. The file association on some
// desktops passes the path in double quotes, as one word: the quotes are dropped. A path that does
// not exist opens nothing; an existing one is made absolute with every link resolved. The extension
// is compared case-sensitively: ".WKX" opens nothing.
StartupRequest startupRequest(const std::vector<std::string>& arguments, const std::string& currentDirectory);

// Takes every "--lang NAME" and "--lang=NAME" out of `arguments` and gives the last NAME ("" when
// none, or when "--lang" ends the line), so that what remains is what startupRequest() reads.
std::string takeLanguageOption(std::vector<std::string>& arguments);

} // namespace wirelisk::app
