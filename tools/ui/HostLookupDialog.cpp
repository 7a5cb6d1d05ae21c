#include "tools/ui/HostLookupDialog.h"

namespace wirelisk::tools {

std::optional<QString> askHostAddress(QWidget*)
{
    return std::nullopt;
}

} // namespace wirelisk::tools
