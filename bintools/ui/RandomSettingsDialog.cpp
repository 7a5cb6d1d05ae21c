#include "bintools/ui/RandomSettingsDialog.h"

namespace wirelisk::bintools {

bool editRandomRegions(QWidget*, Bytes&)
{
    return false;
}

} // namespace wirelisk::bintools
