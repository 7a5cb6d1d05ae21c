/*
 * Implements Lua-style pattern matching for string.find, string.match, string.gmatch and
 * string.gsub. Each entry point reads its arguments and fills a MatchState over the subject. It
 * then calls match at each start position, which recurses through matchBody one pattern item at a
 * time and records captures in the state's capture array. Every recursion passes through match,
 * which spends one level of the depth budget, and every pass of matchBody counts a step so the
 * guard's check runs from time to time. The guard pointer travels as upvalue 1 of each closure,
 * and pushCaptures hands the captures back to Lua once a match succeeds.
 */
#include "script/LuaPatterns.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cctype>
#include <cstddef>
#include <cstring>

// The matcher follows the one of Lua 5.1's string library (lstrlib.c, Copyright (C) 1994-2012
// Lua.org, PUC-Rio, under the MIT licence, as Lua itself), with the recursion bound and the
// stop check added, so that scripts see the same results and messages they always did.
//
// Lua raises errors by longjmp: nothing in this file holds an object with a destructor.

namespace wirelisk::script {

namespace {

constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// The capture array's size; startCapture raises "too many captures" when a pattern opens one more
// than this.
constexpr int kMaxCaptures = LUA_MAXCAPTURES;
// The len of a capture whose ')' has not been reached yet; endCapture replaces it with the real
// length.
constexpr std::ptrdiff_t kCapUnfinished = -1;
// The len of an empty capture "()", which pushOneCapture turns into a 1-based position instead of
// a string.
constexpr std::ptrdiff_t kCapPosition = -2;

// Characters go through unsigned char before the <cctype> calls and byte comparisons, since those
// need values in 0..255 and plain char may be signed.
int uchar(char c)
{
    return static_cast<unsigned char>(c);
}

// Shared by every nesting level of one match: the subject's bounds, the state for errors and the
// guard, plus level (captures opened so far, the used part of capture), depth and the step
// counter.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    lua_State* L;
    const PatternGuard* guard;
    int level;
    int depth; // levels of recursion still allowed
    // Steps since the guard's check last ran; prepare zeroes it once per library call and restart
    // does not, so the count carries across start positions.
    long steps;
    struct {
        const char* init;
        std::ptrdiff_t len;
    } capture[kMaxCaptures];
};

// The guard stored as light userdata in upvalue 1 of the running closure; when it is null, step
// never checks.
const PatternGuard* guardOf(lua_State* L)
{
    return static_cast<const PatternGuard*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Set once per library call; level and depth are set separately by restart before each start
// position.
void prepare(MatchState& ms, lua_State* L, const char* s, std::size_t length, const PatternGuard* guard)
{
    ms.L = L;
    ms.srcInit = s;
    ms.srcEnd = s + length;
    ms.guard = guard;
    ms.steps = 0;
}

// Called before each new start position: it drops the captures of the previous failed attempt and
// refills the recursion budget.
void restart(MatchState& ms)
{
    ms.level = 0;
    ms.depth = kMaxMatchDepth;
}

void step(MatchState& ms)
{
    // With kMatchSteps at 4096, the check runs on the 4096th, 8192nd, ... pass through matchBody
    // within one library call.
    if (++ms.steps >= kMatchSteps) {
        ms.steps = 0;
        if (ms.guard && ms.guard->check)
            ms.guard->check(ms.L);
    }
}

int checkCapture(MatchState& ms, int l)
{
    // Turns the pattern digit into an index: '1' becomes 0, so %1 refers to capture[0]; '0' gives
    // -1 and is refused.
    l -= '1';
    if (l < 0 || l >= ms.level || ms.capture[l].len == kCapUnfinished)
        return luaL_error(ms.L, "invalid capture index");
    return l;
}

// Finds the innermost capture still open, scanning from the newest; a ')' with none open raises
// "invalid pattern capture".
int captureToClose(MatchState& ms)
{
    int level = ms.level;
    for (level--; level >= 0; level--)
        if (ms.capture[level].len == kCapUnfinished)
            return level;
    return luaL_error(ms.L, "invalid pattern capture");
}

// Returns the pointer just past the single-character class at p: two characters for %x, up to and
// past the ']' for a set, and one character otherwise. A ']' straight after '[' or '[^' counts as
// a member, since the loop consumes one character before its first test.
const char* classEnd(MatchState& ms, const char* p)
{
    switch (*p++) {
    case kEscape:
        if (*p == '\0')
            luaL_error(ms.L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        do { // look for the closing ']'
            if (*p == '\0')
                luaL_error(ms.L, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && *p != '\0')
                p++; // an escape such as %]
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// Tests c against a class letter: a lower-case letter gives the class and its upper-case form the
// complement, so %A is every non-letter. Any other character matches only itself, so %. is a
// literal dot.
bool matchClass(int c, int cl)
{
    int res;
    switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
    }
    return std::islower(cl) ? res != 0 : res == 0;
}

// p points at the '[' and ec at the closing ']', and the loop's ++p skips the '[' (or the '^'). A
// range needs a character after the '-' before ec, so in [a-] the '-' is a literal member. Any hit
// returns sig, so the '^' form inverts every test.
bool matchBracketClass(int c, const char* p, const char* ec)
{
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (matchClass(c, uchar(*p)))
                return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p))
                return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// ep is the end given by classEnd; for a set, ep - 1 is its closing ']'.
bool singleMatch(int c, const char* p, const char* ep)
{
    switch (*p) {
    case '.': return true;
    case kEscape: return matchClass(c, uchar(*(p + 1)));
    case '[': return matchBracketClass(c, p, ep - 1);
    default: return uchar(*p) == c;
    }
}

// %bxy: s must start with x, and the count then rises on each x and falls on each y. The match
// ends just past the y that brings the count to zero. For %b() on "(a(b))c" the count goes 1, 2,
// 1, 0, covering the first six bytes. The y test comes first, so for %bxx the next x closes.
const char* matchBalance(MatchState& ms, const char* s, const char* p)
{
    if (*p == 0 || *(p + 1) == 0)
        luaL_error(ms.L, "unbalanced pattern");
    if (*s != *p)
        return nullptr;
    const char b = *p;
    const char e = *(p + 1);
    int open = 1;
    while (++s < ms.srcEnd) {
        if (*s == e) {
            if (--open == 0)
                return s + 1;
        } else if (*s == b) {
            open++;
        }
    }
    return nullptr;
}

const char* match(MatchState& ms, const char* s, const char* p);

// Greedy repetition for '*' and '+': it counts how far the item matches, then backs off one
// character at a time until the rest after the quantifier matches. For "a*b" on "aaab", i is 3 and
// the first try succeeds.
const char* maxExpand(MatchState& ms, const char* s, const char* p, const char* ep)
{
    std::ptrdiff_t i = 0; // the most repetitions the item allows
    while (s + i < ms.srcEnd && singleMatch(uchar(*(s + i)), p, ep))
        i++;
    // Try the rest with the most repetitions first.
    while (i >= 0) {
        const char* res = match(ms, s + i, ep + 1);
        if (res)
            return res;
        i--;
    }
    return nullptr;
}

// Lazy '-': it tries the rest of the pattern first and takes one more item only when that fails.
// For "a-b" on "aab" it tries at 0, then 1, and succeeds at 2.
const char* minExpand(MatchState& ms, const char* s, const char* p, const char* ep)
{
    for (;;) {
        const char* res = match(ms, s, ep + 1);
        if (res)
            return res;
        if (s < ms.srcEnd && singleMatch(uchar(*s), p, ep))
            s++;
        else
            return nullptr;
    }
}

// Opens capture `level` at s and matches the rest. On failure the level is taken back, so a retry
// at another position reuses the slot. `what` is kCapUnfinished for '(' and kCapPosition for '()'.
const char* startCapture(MatchState& ms, const char* s, const char* p, std::ptrdiff_t what)
{
    const int level = ms.level;
    if (level >= kMaxCaptures)
        luaL_error(ms.L, "too many captures");
    ms.capture[level].init = s;
    ms.capture[level].len = what;
    ms.level = level + 1;
    const char* res = match(ms, s, p);
    if (!res)
        ms.level--; // undo the capture
    return res;
}

// Closes the innermost open capture with its length. If the rest then fails, the capture is marked
// open again, so an outer backtrack can close it elsewhere.
const char* endCapture(MatchState& ms, const char* s, const char* p)
{
    const int l = captureToClose(ms);
    ms.capture[l].len = s - ms.capture[l].init;
    const char* res = match(ms, s, p);
    if (!res)
        ms.capture[l].len = kCapUnfinished;
    return res;
}

// A back reference matches only the same bytes again; it needs at least len bytes left in the
// subject before the memcmp.
const char* matchCapture(MatchState& ms, const char* s, int l)
{
    l = checkCapture(ms, l);
    const auto len = static_cast<std::size_t>(ms.capture[l].len);
    if (static_cast<std::size_t>(ms.srcEnd - s) >= len && std::memcmp(ms.capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

// Handles one pattern element at s and continues with the next through goto rather than a call, so
// plain sequences cost no recursion depth. Only captures, '?' and the repetitions recurse through
// match. Returns the end of the match in the subject, or null.
const char* matchBody(MatchState& ms, const char* s, const char* p)
{
init: // tail calls become jumps
    step(ms);
    switch (*p) {
    case '(':
        if (*(p + 1) == ')')
            return startCapture(ms, s, p + 2, kCapPosition);
        return startCapture(ms, s, p + 1, kCapUnfinished);
    case ')':
        return endCapture(ms, s, p + 1);
    case kEscape:
        switch (*(p + 1)) {
        case 'b':
            s = matchBalance(ms, s, p + 2);
            if (!s)
                return nullptr;
            p += 4;
            goto init;
        case 'f': {
            p += 2;
            if (*p != '[')
                luaL_error(ms.L, "missing '[' after '%%f' in pattern");
            const char* ep = classEnd(ms, p);
            // %f[set] matches where the previous character is not in the set and the current one
            // is, taking 0 before the subject's start; %f[%w] on "a b" matches at 0 and 2. At the
            // end, the Lua string's terminating NUL is read as the current character.
            const int previous = s == ms.srcInit ? 0 : uchar(*(s - 1));
            if (matchBracketClass(previous, p, ep - 1) || !matchBracketClass(uchar(*s), p, ep - 1))
                return nullptr;
            p = ep;
            goto init;
        }
        default:
            if (std::isdigit(uchar(*(p + 1)))) { // a back reference %1-%9
                s = matchCapture(ms, s, uchar(*(p + 1)));
                if (!s)
                    return nullptr;
                p += 2;
                goto init;
            }
            // Any other escape, such as %a or %%, is a single-character class item.
            goto item;
        }
    // End of pattern: the match succeeds, ending at s.
    case '\0':
        return s;
    case '$':
        // '$' anchors only as the pattern's last character; anywhere else it is a literal item.
        if (*(p + 1) == '\0')
            return s == ms.srcEnd ? s : nullptr;
        goto item;
    default:
        goto item;
    }
// A single-character item followed by its quantifier, if any: m tells whether the item matches at
// s, and it is false at the subject's end.
item: {
    const char* ep = classEnd(ms, p);
    const bool m = s < ms.srcEnd && singleMatch(uchar(*s), p, ep);
    switch (*ep) {
    // Optional: it first tries the item followed by the rest, and on failure skips the item and
    // goes on at the same s.
    case '?': {
        const char* res = nullptr;
        if (m && (res = match(ms, s + 1, ep + 1)) != nullptr)
            return res;
        p = ep + 1;
        goto init;
    }
    case '*':
        return maxExpand(ms, s, p, ep);
    // One required match, then the same greedy loop as '*' from the next character.
    case '+':
        return m ? maxExpand(ms, s + 1, p, ep) : nullptr;
    case '-':
        return minExpand(ms, s, p, ep);
    default:
        if (!m)
            return nullptr;
        s++;
        p = ep;
        goto init;
    }
}
}

// Every recursive entry goes through here, spending one of kMaxMatchDepth levels and giving it
// back on return. The 201st nested entry raises "pattern too complex"; restart refills the budget
// for each start position.
const char* match(MatchState& ms, const char* s, const char* p)
{
    if (ms.depth-- == 0)
        luaL_error(ms.L, "pattern too complex");
    const char* res = matchBody(ms, s, p);
    ms.depth++;
    return res;
}

// Pushes capture i: a string for a closed capture, a 1-based position for "()" (a "()" at the
// third byte gives 3), and for i 0 with no captures the whole match from s to e.
void pushOneCapture(MatchState& ms, int i, const char* s, const char* e)
{
    if (i >= ms.level) {
        if (i == 0) // no captures: the whole match
            lua_pushlstring(ms.L, s, static_cast<std::size_t>(e - s));
        else
            luaL_error(ms.L, "invalid capture index");
        return;
    }
    const std::ptrdiff_t l = ms.capture[i].len;
    if (l == kCapUnfinished)
        luaL_error(ms.L, "unfinished capture");
    if (l == kCapPosition)
        lua_pushinteger(ms.L, ms.capture[i].init - ms.srcInit + 1);
    else
        lua_pushlstring(ms.L, ms.capture[i].init, static_cast<std::size_t>(l));
}

// With no captures, one value (the whole match) is pushed only when s is non-null; find passes
// null so that it returns just its two positions.
int pushCaptures(MatchState& ms, const char* s, const char* e)
{
    const int levels = (ms.level == 0 && s) ? 1 : ms.level;
    luaL_checkstack(ms.L, levels, "too many captures");
    for (int i = 0; i < levels; i++)
        pushOneCapture(ms, i, s, e);
    return levels;
}

// Negative positions count from the end: -1 on a 5-byte string becomes 5, and -7 becomes -1 and is
// clamped to 0.
std::ptrdiff_t relativePosition(std::ptrdiff_t pos, std::size_t length)
{
    if (pos < 0)
        pos += static_cast<std::ptrdiff_t>(length) + 1;
    return pos >= 0 ? pos : 0;
}

// Plain substring search: memchr finds each candidate first byte, then memcmp checks the remaining
// l2 - 1 bytes. An empty needle is found at s1.
const char* findPlain(const char* s1, std::size_t l1, const char* s2, std::size_t l2)
{
    if (l2 == 0)
        return s1;
    if (l2 > l1)
        return nullptr;
    const char* init = nullptr;
    l2--; // the first character is found by memchr
    // l1 becomes the number of start positions that still leave room for the needle: 8 for a
    // 10-byte subject and a 3-byte needle.
    l1 = l1 - l2;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        init++;
        if (std::memcmp(init, s2 + 1, l2) == 0)
            return init - 1;
        // The search resumes just after the failed candidate, shrinking the remaining count by
        // what was passed.
        l1 -= static_cast<std::size_t>(init - s1);
        s1 = init;
    }
    return nullptr;
}

// Shared body of string.find and string.match. The start (argument 3, default 1) is made 0-based
// and clamped to the subject, so 0 and -100 both start at the beginning. find uses the plain
// search when argument 4 is true or the pattern has no special character. Otherwise each start
// position is tried in turn, only the first when there is a '^' anchor.
int findOrMatch(lua_State* L, bool find)
{
    std::size_t l1 = 0;
    std::size_t l2 = 0;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    std::ptrdiff_t init = relativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<std::size_t>(init) > l1)
        init = static_cast<std::ptrdiff_t>(l1);
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        const char* s2 = findPlain(s + init, l1 - static_cast<std::size_t>(init), p, l2);
        if (s2) {
            // find returns 1-based inclusive positions: a 3-byte needle at offset 4 gives 5 and 7.
            lua_pushinteger(L, s2 - s + 1);
            lua_pushinteger(L, s2 - s + static_cast<std::ptrdiff_t>(l2));
            return 2;
        }
    } else {
        MatchState ms;
        prepare(ms, L, s, l1, guardOf(L));
        const bool anchor = *p == '^';
        if (anchor)
            p++;
        const char* s1 = s + init;
        // The loop also tries the position at srcEnd itself, so an empty match at the end of the
        // subject is found.
        do {
            restart(ms);
            const char* res = match(ms, s1, p);
            if (res) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1);
                    lua_pushinteger(L, res - s);
                    // find gives the two positions and then the captures only; with no captures,
                    // pushCaptures adds nothing.
                    return pushCaptures(ms, nullptr, nullptr) + 2;
                }
                return pushCaptures(ms, s1, res);
            }
        } while (s1++ < ms.srcEnd && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int strFind(lua_State* L)
{
    return findOrMatch(L, true);
}

int strMatch(lua_State* L)
{
    return findOrMatch(L, false);
}

// Upvalues: the guard, the subject, the pattern, the position to go on from.
int gmatchNext(lua_State* L)
{
    std::size_t ls = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(2), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(3));
    MatchState ms;
    prepare(ms, L, s, ls, guardOf(L));
    // Upvalue 4 is a 0-based offset, and the loop runs up to srcEnd itself, so an empty match at
    // the end is produced once. A leading '^' is not an anchor here; it is matched as a literal
    // item.
    for (const char* src = s + static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(4))); src <= ms.srcEnd; src++) {
        restart(ms);
        const char* e = match(ms, src, p);
        if (e) {
            lua_Integer next = e - s;
            if (e == src)
                next++; // an empty match moves on by one
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(4));
            return pushCaptures(ms, src, e);
        }
    }
    // Returning no value gives the generic for its nil and ends the loop.
    return 0;
}

// Builds the iterator with the upvalues guard, subject, pattern and 0. lua_settop drops any extra
// arguments, and the guard is moved below the two arguments so the stack holds the values in
// upvalue order.
int strGmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatchNext, 4);
    return 1;
}

// Copies the replacement, expanding %0 to the whole match and %1-%9 to the captures (%1 is the
// whole match when there are none). %x for any other x gives x itself, so %% gives one '%'. A
// number in argument 3 is converted to a string in place by lua_tolstring.
void addString(MatchState& ms, luaL_Buffer* b, const char* s, const char* e)
{
    std::size_t l = 0;
    const char* news = lua_tolstring(ms.L, 3, &l);
    for (std::size_t i = 0; i < l; i++) {
        if (news[i] != kEscape) {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++; // the escape; a trailing one reads the string's terminating NUL
        if (!std::isdigit(uchar(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
        } else {
            pushOneCapture(ms, news[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

// For a function, the captures are its arguments; for a table, the first capture (or the whole
// match) is the key. A result of nil or false keeps the matched text, and any other result that is
// neither string nor number raises an error.
void addValue(MatchState& ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = ms.L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        addString(ms, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = pushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        pushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        break;
    }
    if (!lua_toboolean(L, -1)) { // nil or false keeps the original text
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<std::size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

// Walks the subject once: a match adds its replacement and moves past the matched text, while no
// match or an empty match copies one byte and moves on. Argument 4 limits the number of matches,
// and the tail left after the last step is copied unchanged. With '^' only the first position is
// tried.
int strGsub(lua_State* L)
{
    std::size_t srcl = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    // The default of srcl + 1 covers one empty match per position: "ab" with pattern "x*" and
    // replacement "-" gives "-a-b-" and 3.
    const int maxSubstitutions = luaL_optint(L, 4, static_cast<int>(srcl + 1));
    const bool anchor = *p == '^';
    if (anchor)
        p++;
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
        "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    prepare(ms, L, src, srcl, guardOf(L));
    int n = 0;
    while (n < maxSubstitutions) {
        restart(ms);
        const char* e = match(ms, src, p);
        if (e) {
            n++;
            addValue(ms, &b, src, e);
        }
        if (e && e > src)
            src = e;
        else if (src < ms.srcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor)
            break;
    }
    luaL_addlstring(&b, src, static_cast<std::size_t>(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

} // namespace

void installPatternFunctions(lua_State* L, const PatternGuard* guard)
{
    static constexpr struct {
        const char* name;
        lua_CFunction function;
    } kFunctions[] = {{"find", strFind}, {"match", strMatch}, {"gmatch", strGmatch}, {"gsub", strGsub}};
    lua_getglobal(L, "string");
    for (const auto& f : kFunctions) {
        // Each closure gets the guard as its only upvalue; Lua holds light userdata as void*, and
        // the matcher reads the guard back through a const pointer.
        lua_pushlightuserdata(L, const_cast<PatternGuard*>(guard));
        lua_pushcclosure(L, f.function, 1);
        lua_setfield(L, -2, f.name);
    }
    lua_pop(L, 1);
}

} // namespace wirelisk::script
