#pragma once
// string.find, string.match, string.gmatch and string.gsub for the script states, replacing Lua
// 5.1's own: the same matcher and the same results and error messages for every pattern, with
// two bounds Lua 5.1's matcher lacks, so a hostile pattern cannot crash the program or hold a
// port past its stop:
// - the matcher's recursion is at most kMaxMatchDepth levels deep; deeper is the Lua error
//   "pattern too complex";
// - every kMatchSteps steps of the matcher `guard.check` is called; it may raise a Lua error
//   (the script's stop), which ends the match like any error.
// The functions go into the `string` table, which is also the strings' __index, so s:find(...)
// uses them as well.
struct lua_State;

namespace wirelisk::script {

struct PatternGuard {
    void (*check)(lua_State* L);
};

inline constexpr int kMaxMatchDepth = 200;
inline constexpr long kMatchSteps = 4096;

// Replaces the four functions of the `string` table of `L`; `guard` must outlive the state.
// Raises Lua errors (allocation): call it inside a protected call.
void installPatternFunctions(lua_State* L, const PatternGuard* guard);

} // namespace wirelisk::script
