// Builds Lua values from arbitrary bytes (numbers of any size or sign, NaN and infinities,
// strings with zero bytes, booleans, nested tables, holes) and hands them to the host functions
// that read byte tables and byte strings: SendData on every route, TableCat, SetEditorData,
// StringToTable and the Bit functions. Whatever the values, the readers must stay in bounds, and
// every byte they produce must come from a value the rules allow.
#include "script/ScriptHost.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace wirelisk;

class Connection final : public script::ScriptConnection {
public:
    // The script below raises "out of range" only when a reader produced a byte it may not.
    void postMessage(std::int32_t, std::string_view text) override
    {
        if (text.find("out of range") != std::string_view::npos)
            std::abort();
    }
    void sendNow(ByteSpan data) override { sent += data.size(); }
    void routeSend(ByteSpan data, int route) override
    {
        if (route != 1 && route != 2)
            std::abort();
        sent += data.size();
    }
    void startTimer(int, int) override {}
    void stopTimer(int) override {}
    bool timerRunning(int) override { return false; }
    void requestDisconnect() override {}
    Bytes editorData() override { return editor; }
    void replaceEditorData(ByteSpan data) override { editor.assign(data.begin(), data.end()); }
    bool stopRequested() override { return false; }

    std::size_t sent = 0;
    Bytes editor;
};

// Reads the fuzz bytes as a small program that writes one Lua expression.
class ValueWriter {
public:
    ValueWriter(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::string value(int depth)
    {
        switch (next() % 8) {
        case 0:
            return number();
        case 1:
            return string();
        case 2:
            return "nil";
        case 3:
            return next() & 1 ? "true" : "false";
        case 4:
            if (depth < 4)
                return table(depth + 1);
            return number();
        case 5:
            return "0/0";
        case 6:
            return next() & 1 ? "1/0" : "-1/0";
        default:
            return std::to_string(static_cast<int>(next()) - 128);
        }
    }

    std::string table(int depth)
    {
        std::string out = "{";
        const int count = next() % 24;
        for (int i = 0; i < count && !done(); ++i)
            out += value(depth) + ",";
        return out + "}";
    }

    bool done() const { return pos_ >= size_; }

private:
    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

    std::string number()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | next();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            return "0";
        char text[64];
        std::snprintf(text, sizeof text, "(%.17g)", value);
        return text;
    }

    // A quoted string with escapes, zero bytes included.
    std::string string()
    {
        std::string out = "\"";
        const int length = next() % 40;
        for (int i = 0; i < length; ++i)
            out += "\\" + std::to_string(next());
        return out + "\"";
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ValueWriter writer(data, size);
    const std::string a = writer.value(0);
    const std::string b = writer.value(0);
    const std::string script = "function OnConnected()\n"
                               "  local a = " + a + "\n"
                               "  local b = " + b + "\n"
                               "  SendData(a) SendData(a, 1) SendData(b, 2) SendData(a, b)\n"
                               "  local t = TableCat(a, b)\n"
                               "  if type(t) == 'table' then for i = 1, #t do\n"
                               "    if t[i] < 0 or t[i] > 255 or t[i] ~= math.floor(t[i]) then error('byte out of range') end\n"
                               "  end end\n"
                               "  SetEditorData(a)\n"
                               "  local s = StringToTable(b)\n"
                               "  if type(s) == 'table' then for i = 1, #s do\n"
                               "    if s[i] < -128 or s[i] > 127 then error('signed byte out of range') end\n"
                               "  end end\n"
                               "  BitOr(a, b) BitAnd(a, b) BitOff(a, b)\n"
                               "end\n"
                               "function OnDisConnected() end\n";
    Connection connection;
    script::ScriptInstance instance(connection, nullptr, {}, std::size_t {64} << 20);
    const Bytes text(script.begin(), script.end());
    // Any other script error (a value the rules refuse) is fine.
    instance.start(text);
    instance.finish();
    return 0;
}
