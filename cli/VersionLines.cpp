/*
 * Builds the --version lines: the program name with its version, then the Lua release and libpcap
 * version strings.
 */
#include "cli/VersionLines.h"

#include "platform/LibraryVersions.h"
#include "platform/Version.h"
#include "script/LuaVersion.h"

namespace wirelisk::cli {

std::vector<std::string> versionLines()
{
    return {std::string("Wirelisk ") + platform::kProgramVersion, script::luaRelease(), platform::libpcapVersion()};
}

} // namespace wirelisk::cli
