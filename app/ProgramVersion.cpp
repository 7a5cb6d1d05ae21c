#include "app/ProgramVersion.h"

#include "platform/LibraryVersions.h"
#include "platform/Version.h"
#include "script/LuaVersion.h"

#include <QtGlobal>

namespace wirelisk::app {

std::vector<std::string> programVersionLines()
{
    // The Qt loaded at run time; the one built against is named only when they differ.
    std::string qt = std::string("Qt ") + qVersion();
    if (std::string(qVersion()) != QT_VERSION_STR)
        qt += std::string(" (built with ") + QT_VERSION_STR + ")";
    return {std::string("Wirelisk ") + platform::kProgramVersion, qt, script::luaRelease(), platform::libpcapVersion()};
}

} // namespace wirelisk::app
