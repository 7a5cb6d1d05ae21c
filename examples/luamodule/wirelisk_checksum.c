/*
 * An example Lua extension module for Wirelisk: three checksums that every script can call.
 *
 *     Crc16Modbus(data)  CRC-16/MODBUS (reflected polynomial 0xA001, start 0xFFFF)
 *     Sum8(data)         the sum of the bytes, modulo 256
 *     Xor8(data)         the bytes XORed together
 *
 * `data` is a byte table or a byte string, read the way the program's own functions read them:
 * a table's elements 1, 2, 3 ... up to the first one that is nil or not a number, each truncated
 * toward zero with its low 8 bits kept (256 -> 0, -1 -> 255); a string up to its first zero byte.
 * Anything else is a Lua error, which ends the script like any other run-time error.
 * Example: Crc16Modbus({0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39}) == 0x4B37.
 *
 * The program finds the functions through GetModuleName, which names one function per index and
 * answers non-zero after the last; each name must be exported by this library as a Lua C function.
 * Everything else is hidden (-fvisibility=hidden), so only those four symbols are exported.
 *
 * The functions keep no state, so scripts on any number of connection threads may call them.
 */
#include <lauxlib.h>
#include <lua.h>

#include <math.h>
#include <stddef.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

/* Low 8 bits of a number truncated toward zero, for any value a Lua number can hold. */
static unsigned char lowByte(lua_Number value)
{
    double rest;
    if (value != value) /* NaN */
        return 0;
    rest = fmod(trunc((double)value), 256.0);
    if (rest < 0)
        rest += 256.0;
    return (unsigned char)rest;
}

typedef void (*ByteSink)(void* state, unsigned char byte);

/* Feeds the bytes of argument 1 to `sink`. */
static void readData(lua_State* L, ByteSink sink, void* state)
{
    if (lua_type(L, 1) == LUA_TTABLE) {
        int i;
        for (i = 1;; ++i) {
            int isNumber;
            lua_rawgeti(L, 1, i);
            isNumber = lua_isnumber(L, -1);
            if (isNumber)
                sink(state, lowByte(lua_tonumber(L, -1)));
            lua_pop(L, 1);
            if (!isNumber)
                break;
        }
    } else if (lua_type(L, 1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, 1, &length);
        size_t i;
        for (i = 0; i < length && text[i] != '\0'; ++i)
            sink(state, (unsigned char)text[i]);
    } else {
        luaL_typerror(L, 1, "byte table or byte string");
    }
}

static void crcByte(void* state, unsigned char byte)
{
    unsigned* crc = (unsigned*)state;
    int bit;
    *crc ^= byte;
    for (bit = 0; bit < 8; ++bit)
        *crc = (*crc & 1u) ? (*crc >> 1) ^ 0xA001u : *crc >> 1;
}

static void sumByte(void* state, unsigned char byte)
{
    unsigned* sum = (unsigned*)state;
    *sum = (*sum + byte) & 0xFFu;
}

static void xorByte(void* state, unsigned char byte)
{
    unsigned* value = (unsigned*)state;
    *value ^= byte;
}

EXPORT int Crc16Modbus(lua_State* L)
{
    unsigned crc = 0xFFFFu;
    readData(L, crcByte, &crc);
    lua_pushnumber(L, (lua_Number)crc);
    return 1;
}

EXPORT int Sum8(lua_State* L)
{
    unsigned sum = 0;
    readData(L, sumByte, &sum);
    lua_pushnumber(L, (lua_Number)sum);
    return 1;
}

EXPORT int Xor8(lua_State* L)
{
    unsigned value = 0;
    readData(L, xorByte, &value);
    lua_pushnumber(L, (lua_Number)value);
    return 1;
}

static const char* const kFunctionNames[] = {"Crc16Modbus", "Sum8", "Xor8"};

/* Puts the index-th function name into `name` (size bytes) and answers 0; non-zero past the last
 * name or when the name does not fit. */
EXPORT int GetModuleName(char* name, int size, int index)
{
    size_t length;
    if (!name || index < 0 || (size_t)index >= sizeof kFunctionNames / sizeof kFunctionNames[0])
        return 1;
    length = strlen(kFunctionNames[index]);
    if (size <= 0 || length >= (size_t)size)
        return 1;
    memcpy(name, kFunctionNames[index], length + 1);
    return 0;
}
