#pragma once
// The binary tools show the program's message boxes (captioned "Wirelisk", error icon for
// failures, OK/Cancel with the question icon for questions); tests answer them through the hook.
#include "commset/ui/MessageBox.h"

namespace wirelisk::bintools {

using commset::MessageHook;
using commset::MessageKind;
using commset::setMessageHook;
using commset::showMessage;

} // namespace wirelisk::bintools
