#pragma once
// The Lua release the script host is built on ("Lua 5.1.5"), for the version lines. Lua 5.1 has
// no way to ask the loaded library, so this is the release of the headers it was built against.
namespace wirelisk::script {

const char* luaRelease();

} // namespace wirelisk::script
