/*
 * Reports the LUA_RELEASE string of the Lua headers compiled against.
 */
#include "script/LuaVersion.h"

#include <lua.h>

namespace wirelisk::script {

const char* luaRelease()
{
    return LUA_RELEASE;
}

} // namespace wirelisk::script
