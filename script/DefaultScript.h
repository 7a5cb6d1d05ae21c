#pragma once
// The script a port's script window holds when nothing else was given: five event functions that
// each log their name, OnSendPush also sending the editor's data. 906 bytes in Windows-31J, 35
// lines each ending in LF. Any thread.
#include <string>

namespace wirelisk::script {

const std::string& defaultScript();

} // namespace wirelisk::script
