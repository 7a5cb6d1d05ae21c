#pragma once
// "ランダム設定": the list of random regions of one port, edited on a copy. The caller passes the
// regions in their stored form (56-byte records) and gets them back the same way.
// User-interface thread only.
#include "platform/Bytes.h"

class QWidget;

namespace wirelisk::bintools {

// Shows the window on a copy of `regions`; on OK the copy replaces `regions` and true is returned,
// on Cancel `regions` is untouched.
bool editRandomRegions(QWidget* parent, Bytes& regions);

} // namespace wirelisk::bintools
