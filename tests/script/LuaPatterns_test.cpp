// The bounded pattern functions against Lua 5.1's own: the same results and error messages for
// ordinary patterns, an error instead of a crash for a pattern that recurses without end, and
// the guard's error ending a long match.
#include "script/LuaPatterns.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>

using namespace wirelisk::script;

namespace {

// Owns a Lua state with every standard library open; given a guard, installPatternFunctions runs
// after luaL_openlibs, so the libraries cannot overwrite what it installs, while a state without a
// guard serves as the reference.
struct State {
    explicit State(const PatternGuard* guard = nullptr)
        : L(luaL_newstate())
    {
        luaL_openlibs(L);
        if (guard)
            installPatternFunctions(L, guard);
    }
    ~State() { lua_close(L); }
    // Copying is deleted because two copies would close the same state twice.
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The chunk's results (or its error) as one line.
    std::string run(const std::string& chunk)
    {
        // Wraps the chunk in pcall and renders each result as "type:value" joined by "|", so a
        // find returning 1, 11 and two captures reads
        // "boolean:true|number:1|number:11|string:key|string:value" and a runtime error reads
        // "boolean:false|string:" plus its message.
        const std::string code = "local r = {pcall(function() " + chunk + " end)}\n"
            "for i = 1, #r do r[i] = type(r[i]) .. ':' .. tostring(r[i]) end\n"
            "return table.concat(r, '|')";
        // A chunk that does not compile never reaches lua_pcall, thanks to the short-circuit, and
        // is reported as "load error: ...".
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "load error: " + error;
        }
        std::string out = lua_tostring(L, -1);
        // Popping the result keeps the stack balanced across the many runs made on one state.
        lua_pop(L, 1);
        return out;
    }

    lua_State* L;
};

// Global so the check function can count without a context argument; the test that uses it resets
// it first.
int checks = 0;
void countingCheck(lua_State* L)
{
    // luaL_error does not return, so from the third check on the running match is abandoned with
    // this message.
    if (++checks >= 3)
        luaL_error(L, "stopped by the guard");
}

// kQuiet installs the bounded functions with no check function; kCounting installs them with the
// counter above.
constexpr PatternGuard kQuiet {nullptr};
constexpr PatternGuard kCounting {countingCheck};

} // namespace

TEST(LuaPatterns, OrdinaryPatternsBehaveAsLuas)
{
    // Errors are compared too: malformed patterns, a bad replacement, 33 captures and a call with
    // no arguments must give the same messages as Lua's own.
    const char* chunks[] = {
        "return string.find('hello world', 'o w')",
        "return string.find('hello world', 'o', 6)",
        "return string.find('hello', 'l+')",
        "return string.find('a.b', '.', 1, true)",
        "return string.find('abc', 'b', -1)",
        "return string.find('abc', '', 10)",
        "return string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        "return string.find('abc', '()b()')",
        "return string.match('  trim  ', '^%s*(.-)%s*$')",
        "return string.match('2024-01-02', '(%d+)-(%d+)-(%d+)')",
        "return string.match('THE (quick) fox', '%((%a+)%)')",
        "return string.match('f(a(b)c)d', '%b()')",
        "return string.match('THE (quick) fox', '%f[%a]%a+', 5)",
        "return string.match('hello', '^(h)(e)')",
        "return string.match('abcabc', '(abc)%1')",
        "return string.match('x=[[a]]', '%[(=*)%[')",
        "return string.match('[x]', '[%]x]+')",
        "return string.match('a-b', '[a%-]+')",
        "return string.match('Az09_', '[^%l]+')",
        "return string.match('\\0ab', '%z(a)')",
        "return string.match('aaa', 'a-$')",
        "return string.match('a$b', 'a$b')",
        "return string.match('aaab', 'a*?b')",
        "return ('x y z'):match('(%a) (%a)')",
        "local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t+1] = k .. v end return table.concat(t, ',')",
        "local t = {} for w in ('one two'):gmatch('%a*') do t[#t+1] = '<' .. w .. '>' end return table.concat(t)",
        "return string.gsub('hello world', 'o', '0')",
        "return string.gsub('hello world', '(o)', '[%1%0%%]', 1)",
        "return string.gsub('abc', '', '-')",
        "return string.gsub('abc', '^', '>')",
        "return string.gsub('$name is $age', '%$(%w+)', {name = 'Bob', age = 42})",
        "return string.gsub('a b c', '%a', function(c) if c ~= 'b' then return c:upper() end end)",
        "return string.gsub('abc', '%w', 5)",
        "return string.gsub('abc', 'b', '%')",
        "return string.gsub('hello', '()l', '%1')",
        "return string.find('a', '%')",
        "return string.find('a', '[a')",
        "return string.find('a', '%b')",
        "return string.find('a', '%f')",
        "return string.find('a', '(a')",
        "return string.find('a', 'a)')",
        "return string.find('a', '%1')",
        "return string.gsub('a', 'a', '%2')",
        "return string.gsub('a', 'a', true)",
        "return string.gsub('a', 'a', function() return {} end)",
        "return string.find('a', string.rep('()', 33))",
        "return string.find()",
    };
    State stock;
    State bounded(&kQuiet);
    for (const char* chunk : chunks)
        EXPECT_EQ(bounded.run(chunk), stock.run(chunk)) << chunk;
    // One fixed expectation, so the comparison cannot pass by both states failing to load in the
    // same way.
    EXPECT_EQ(bounded.run(chunks[6]), "boolean:true|number:1|number:11|string:key|string:value");
}

TEST(LuaPatterns, DeepRecursionIsAnErrorNotACrash)
{
    State bounded(&kQuiet);
    // Each pattern has 200000 optional items, deeper than the stock matcher's recursion could go
    // without a crash; the second one fails through its 30 captures and a thousand optional items
    // before a 'c' that never comes.
    const std::string cases[] = {
        "return string.find(string.rep('a', 2e5), string.rep('a?', 2e5))",
        "return ('b'):rep(1000):match(('(b?)'):rep(30) .. ('b?'):rep(1000) .. 'c')",
        "return string.gsub(string.rep('a', 2e5), string.rep('a?', 2e5), '')",
        "for x in string.gmatch(string.rep('a', 2e5), string.rep('a?', 2e5)) do end",
    };
    for (const std::string& chunk : cases)
        EXPECT_NE(bounded.run(chunk).find("pattern too complex"), std::string::npos) << chunk;
    // Still usable after the errors.
    EXPECT_EQ(bounded.run("return ('abc'):find('b')"), "boolean:true|number:2|number:2");
}

TEST(LuaPatterns, TheGuardEndsALongMatch)
{
    // Reset because the counter is global and would otherwise carry over between runs of this
    // test.
    checks = 0;
    State bounded(&kCounting);
    // Exponential backtracking within the depth bound: it would take far beyond any test's time.
    const std::string result = bounded.run("return string.find(string.rep('a', 60), string.rep('a*', 60) .. 'b')");
    EXPECT_NE(result.find("stopped by the guard"), std::string::npos) << result;
    // Exactly three: the error raised at the third check ends the match, so no check runs after
    // it.
    EXPECT_EQ(checks, 3);
}
