/*
 * Turns scenario TOML text into a Scenario, checking every key, type and range and stopping at the
 * first problem. Each problem is reported as a "source:line: key: message" text. parseScenario
 * rejects characters beyond ASCII outside strings and comments, parses with toml++, and hands the
 * document to a Reader. The Reader reads the top-level keys, then each case, then each step by its
 * single action key. Set files and send data files resolve against a folder and are read only when
 * ReadOptions allows file reads. A variable becomes usable in send data only after an earlier
 * expect step's regex names it as a group, counting across cases in file order. On any failure the
 * output is reset to an empty Scenario.
 */
#include "scenario/ScenarioReader.h"

#include "commset/CommSetFields.h"
#include "commset/TextSetFile.h"
#include "platform/FileIo.h"

// As in the text set reader: toml++'s own checks are left out whatever the build, so hostile
// input meets no assumption (its parser reports what they would have caught).
#define TOML_ASSERT(expr) static_cast<void>(0)
#pragma push_macro("NDEBUG")
#undef NDEBUG
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

#include <filesystem>
#include <set>

namespace wirelisk::scenario {
namespace {

// Upper bound for "within" in expect and connection/message waits: 600,000 ms, which is ten
// minutes.
constexpr std::int64_t kMaxWithinMs = 600'000;
// Upper bound for a timed wait: 3,600,000 ms, which is one hour.
constexpr std::int64_t kMaxWaitMs = 3'600'000;

struct Failure {
    std::uint32_t line;
    std::string key;
    std::string what;
};

std::uint32_t lineOf(const toml::node& node, std::uint32_t fallback)
{
    return node.source().begin.line ? node.source().begin.line : fallback;
}

// A variable name is 1 to 64 ASCII letters, digits or underscores, not starting with a digit. For
// example "rx_1" passes, while "1rx" and "rx-1" fail.
bool validName(std::string_view name)
{
    if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Lives for one parse. It keeps the first error text and the set of variable names captured so
// far, so one Reader must read the steps in file order.
class Reader {
public:
    Reader(std::string_view text, const std::string& source, const std::string& folder, ReadOptions options)
        : text_(text), source_(source), folder_(folder), options_(options)
    {
    }

    // Top-level keys may come in any order. The cases are only remembered in the loop and read
    // after it, so an on_fail given after the [[case]] tables still sets every case's default.
    bool read(const toml::table& document, Scenario& out)
    {
        out.source = source_;
        out.setPath = source_;
        out.setFolder = folder_;
        bool haveSet = false;
        bool stopDefault = true;
        const toml::array* cases = nullptr;
        std::uint32_t casesLine = 1;
        for (auto&& [key, node] : document) {
            const std::string name(key.str());
            const std::uint32_t line = key.source().begin.line ? key.source().begin.line : lineOf(node, 1);
            if (name == "name") {
                if (!stringOf(node, line, name, out.name))
                    return false;
            } else if (name == "set") {
                if (!readSet(node, line, out))
                    return false;
                haveSet = true;
            } else if (name == "on_fail") {
                if (!onFail(node, line, stopDefault))
                    return false;
            } else if (name == "start_ports") {
                if (!node.is_boolean())
                    return fail(line, name, "expects true or false");
                out.startPorts = node.as_boolean()->get();
            } else if (name == "case") {
                cases = node.as_array();
                casesLine = line;
                if (cases == nullptr || !cases->is_array_of_tables())
                    return fail(line, name, "expects [[case]] tables");
            } else {
                return fail(line, name, "unknown key");
            }
        }
        if (!haveSet)
            return fail(1, "set", "missing: name a set file (set = \"my.wkt\") or embed one ([set])");
        // casesLine stays 1 when no "case" key exists at all, so the error then points at the top
        // of the file.
        if (cases == nullptr || cases->empty())
            return fail(casesLine, "case", "missing: a scenario needs at least one [[case]]");
        // Cases are numbered from 1 for their default name: the third unnamed case is called "case
        // 3". The as_table() calls are non-null because is_array_of_tables was checked above.
        for (std::size_t i = 0; i < cases->size(); ++i) {
            TestCase testCase;
            testCase.stopOnFail = stopDefault;
            testCase.name = "case " + std::to_string(i + 1);
            if (!readCase(*cases->get(i)->as_table(), lineOf(*cases->get(i), casesLine), testCase))
                return false;
            out.cases.push_back(std::move(testCase));
        }
        return true;
    }

    const std::string& error() const { return error_; }

private:
    // Always returns false, so callers can write "return fail(...)". Example text: "a.toml:12:
    // within: value 0 out of range 1..600000". An empty key drops the "key: " part.
    bool fail(std::uint32_t line, const std::string& key, const std::string& what)
    {
        error_ = source_ + ":" + std::to_string(line) + ": " + (key.empty() ? "" : key + ": ") + what;
        return false;
    }

    bool stringOf(const toml::node& node, std::uint32_t line, const std::string& key, std::string& out)
    {
        if (!node.is_string())
            return fail(line, key, "expects a string");
        out = node.as_string()->get();
        return true;
    }

    // Both bounds are inclusive. A value of another TOML type fails before any range check.
    bool integerOf(const toml::node& node, std::uint32_t line, const std::string& key, std::int64_t low, std::int64_t high,
        std::int64_t& out)
    {
        if (!node.is_integer())
            return fail(line, key, "expects a whole number");
        out = node.as_integer()->get();
        if (out < low || out > high)
            return fail(line, key, "value " + std::to_string(out) + " out of range " + std::to_string(low) + ".."
                + std::to_string(high));
        return true;
    }

    // The integer test comes first so a non-number gets the port-specific message. Ports are
    // written 1 or 2 and stored zero-based, so 2 becomes 1.
    bool portOf(const toml::node& node, std::uint32_t line, const std::string& key, int& port)
    {
        std::int64_t n = 0;
        if (!node.is_integer())
            return fail(line, key, "expects a port, 1 or 2");
        if (!integerOf(node, line, key, 1, 2, n))
            return false;
        port = static_cast<int>(n - 1);
        return true;
    }

    bool onFail(const toml::node& node, std::uint32_t line, bool& stop)
    {
        std::string value;
        if (!stringOf(node, line, "on_fail", value))
            return false;
        if (value != "stop" && value != "continue")
            return fail(line, "on_fail", "expects \"stop\" or \"continue\", not '" + value + "'");
        stop = value == "stop";
        return true;
    }

    // Relative paths are joined to the folder: folder "/t" and "a.wkt" give "/t/a.wkt". Absolute
    // paths, or any path when no folder is known, pass unchanged.
    std::string pathOf(const std::string& path) const
    {
        const std::filesystem::path p(path);
        return p.is_absolute() || folder_.empty() ? path : (std::filesystem::path(folder_) / p).string();
    }

    bool readSet(const toml::node& node, std::uint32_t line, Scenario& out)
    {
        // An embedded [set] table is parsed again from the whole scenario text under the "set"
        // key. setPath and setFolder then stay the scenario's own.
        if (node.is_table()) {
            std::string error;
            if (!commset::parseTextSetTable(text_, source_, "set", out.set, error)) {
                error_ = error;
                return false;
            }
            return true;
        }
        std::string path;
        if (!node.is_string())
            return fail(line, "set", "expects a set file's name or a [set] table");
        path = node.as_string()->get();
        // With file reads turned off, a named set file is an error rather than being skipped.
        if (!options_.readFiles)
            return fail(line, "set", "set files are not read here");
        const std::string full = pathOf(path);
        if (const std::string error = commset::loadAnySet(out.set, full); !error.empty())
            return fail(line, "set", error);
        // A loaded set's relative paths resolve from the set file's own folder, not the
        // scenario's.
        out.setPath = full;
        out.setFolder = std::filesystem::path(full).parent_path().string();
        return true;
    }

    // Works like read: keys in any order, with steps read after the loop. The case's stopOnFail
    // starts from the scenario default and is overridden by its own on_fail.
    bool readCase(const toml::table& table, std::uint32_t line, TestCase& out)
    {
        out.line = line;
        const toml::array* steps = nullptr;
        std::uint32_t stepsLine = line;
        for (auto&& [key, node] : table) {
            const std::string name(key.str());
            const std::uint32_t at = key.source().begin.line ? key.source().begin.line : lineOf(node, line);
            if (name == "name") {
                if (!stringOf(node, at, name, out.name))
                    return false;
            } else if (name == "on_fail") {
                if (!onFail(node, at, out.stopOnFail))
                    return false;
            } else if (name == "step") {
                steps = node.as_array();
                stepsLine = at;
                if (steps == nullptr || !steps->is_array_of_tables())
                    return fail(at, name, "expects [[case.step]] tables");
            } else {
                return fail(at, name, "unknown key");
            }
        }
        if (steps == nullptr || steps->empty())
            return fail(stepsLine, "step", "missing: a case needs at least one [[case.step]]");
        for (std::size_t i = 0; i < steps->size(); ++i) {
            Step step;
            if (!readStep(*steps->get(i)->as_table(), lineOf(*steps->get(i), stepsLine), step))
                return false;
            out.steps.push_back(std::move(step));
        }
        return true;
    }

    // A step is the table with exactly one of the action keys; the others qualify it.
    bool readStep(const toml::table& table, std::uint32_t line, Step& step)
    {
        // Scanned in this fixed order, so a table with two actions reports the second one found
        // here, naming the first.
        static const std::pair<const char*, StepKind> kActions[] = {{"send", StepKind::Send}, {"expect", StepKind::Expect},
            {"wait", StepKind::Wait}, {"set", StepKind::Set}, {"start", StepKind::Start}, {"stop", StepKind::Stop}};
        const toml::node* action = nullptr;
        std::string actionKey;
        for (const auto& [name, kind] : kActions) {
            if (const toml::node* node = table.get(name)) {
                if (action != nullptr)
                    return fail(lineOf(*node, line), name, "a step does one thing; '" + actionKey + "' is here too");
                action = node;
                actionKey = name;
                step.kind = kind;
            }
        }
        // Set to the table's line first so the "needs an action" error has a line. It is replaced
        // below by the action key's line.
        step.line = line;
        if (action == nullptr) {
            // Without an action, an unrelated key is reported as unknown before the missing
            // action. A key that belongs to send, expect or wait defers to the missing-action
            // error.
            for (auto&& [key, node] : table)
                if (!known(StepKind::Send, key.str()) && !known(StepKind::Expect, key.str()) && !known(StepKind::Wait, key.str()))
                    return fail(key.source().begin.line ? key.source().begin.line : line, std::string(key.str()), "unknown key");
            return fail(line, "", "a step needs one of send, expect, wait, set, start, stop");
        }
        step.line = lineOf(*action, line);
        // Every key must belong to this step's kind. One that belongs to another kind is called
        // out as misplaced; anything else is unknown.
        for (auto&& [key, node] : table)
            if (!known(step.kind, key.str()))
                return fail(key.source().begin.line ? key.source().begin.line : line, std::string(key.str()),
                    known(StepKind::Send, key.str()) || known(StepKind::Expect, key.str()) || known(StepKind::Wait, key.str())
                            || known(StepKind::Set, key.str())
                        ? "not a key of a " + actionKey + " step"
                        : "unknown key");
        switch (step.kind) {
        case StepKind::Send:
            return readSend(table, *action, step);
        case StepKind::Expect:
            return readExpect(table, *action, step);
        case StepKind::Wait:
            return readWait(table, *action, step);
        case StepKind::Set:
            return readSetStep(table, *action, step);
        case StepKind::Start:
        case StepKind::Stop:
            return portOf(*action, step.line, actionKey, step.port);
        }
        return true;
    }

    // text and hex are shared by send and expect, and within by expect and wait. This is why these
    // lists are checked per kind and not as one set.
    static bool known(StepKind kind, std::string_view key)
    {
        switch (kind) {
        case StepKind::Send:
            return key == "send" || key == "hex" || key == "text" || key == "file" || key == "client";
        case StepKind::Expect:
            return key == "expect" || key == "direction" || key == "text" || key == "hex" || key == "regex" || key == "length"
                || key == "within" || key == "count" || key == "not";
        case StepKind::Wait:
            return key == "wait" || key == "port" || key == "id" || key == "within";
        case StepKind::Set:
            return key == "set" || key == "value";
        case StepKind::Start:
            return key == "start";
        case StepKind::Stop:
            return key == "stop";
        }
        return false;
    }

    // Exactly one of `keys` is in the table: its name and node.
    bool oneOf(const toml::table& table, std::uint32_t line, std::initializer_list<const char*> keys, std::string& name,
        const toml::node*& node)
    {
        // The names are joined into "hex, text, file" style text for the error when none is
        // present. On a second match, name still holds the first key found.
        node = nullptr;
        std::string all;
        for (const char* key : keys) {
            all += (all.empty() ? "" : ", ") + std::string(key);
            if (const toml::node* n = table.get(key)) {
                if (node != nullptr)
                    return fail(lineOf(*n, line), key, "give only one of " + name + " and " + key);
                node = n;
                name = key;
            }
        }
        if (node == nullptr)
            return fail(line, "", "the step needs one of " + all);
        return true;
    }

    bool readSend(const toml::table& table, const toml::node& action, Step& step)
    {
        if (!portOf(action, step.line, "send", step.port))
            return false;
        // Without a client key, client stays 0, which sends to every connection of the port.
        if (const toml::node* client = table.get("client")) {
            std::int64_t n = 0;
            if (!integerOf(*client, lineOf(*client, step.line), "client", 1, 1'000'000, n))
                return false;
            step.client = static_cast<int>(n);
        }
        std::string key;
        const toml::node* node = nullptr;
        if (!oneOf(table, step.line, {"hex", "text", "file"}, key, node))
            return false;
        const std::uint32_t at = lineOf(*node, step.line);
        std::string value;
        if (!stringOf(*node, at, key, value))
            return false;
        // Data from a file becomes a single piece of raw bytes, with no ${} substitution.
        if (key == "file") {
            DataPiece piece;
            if (!readDataFile(value, at, piece.bytes))
                return false;
            step.data.push_back(std::move(piece));
            return true;
        }
        return pieces(value, key == "hex", at, key, step.data);
    }

    bool readDataFile(const std::string& path, std::uint32_t line, Bytes& out)
    {
        if (!options_.readFiles)
            return fail(line, "file", "data files are not read here");
        const std::string problem = platform::readUserFile(pathOf(path), out, kMaxDataFileSize);
        if (!problem.empty())
            return fail(line, "file", "'" + path + "' " + problem);
        return true;
    }

    // Text or hex with ${name} in it: literal pieces and variables. "$${" stands for "${".
    bool pieces(const std::string& value, bool hex, std::uint32_t line, const std::string& key, std::vector<DataPiece>& out)
    {
        std::string literal;
        auto flush = [&]() {
            if (literal.empty())
                return true;
            DataPiece piece;
            if (hex) {
                std::vector<bool> wild;
                std::string error;
                if (!parseWildHex(literal, piece.bytes, wild, error))
                    return fail(line, key, error);
                for (bool w : wild)
                    if (w)
                        return fail(line, key, "?? matches bytes; it cannot be sent");
            } else {
                piece.bytes.assign(literal.begin(), literal.end());
            }
            out.push_back(std::move(piece));
            literal.clear();
            return true;
        };
        for (std::size_t i = 0; i < value.size();) {
            // Checked before "${" so the escape wins. "a$${b}" sends the literal text "a${b}".
            if (value.compare(i, 3, "$${") == 0) {
                literal += "${";
                i += 3;
            } else if (value.compare(i, 2, "${") == 0) {
                const std::size_t close = value.find('}', i + 2);
                if (close == std::string::npos)
                    return fail(line, key, "'${' without its '}'");
                const std::string name = value.substr(i + 2, close - i - 2);
                if (!validName(name))
                    return fail(line, key, "'" + name + "' is not a variable name");
                // Names come only from named groups of expect regexes read earlier. A capture in a
                // later step, or in a later case, does not count here.
                if (!defined_.count(name))
                    return fail(line, key, "unknown variable '" + name + "' (no earlier step captures it)");
                // Flushing before the variable keeps the pieces in text order. "id=${n};" gives
                // the pieces "id=", variable n, then ";".
                if (!flush())
                    return false;
                DataPiece piece;
                piece.variable = name;
                out.push_back(std::move(piece));
                i = close + 1;
            } else {
                literal += value[i++];
            }
        }
        return flush();
    }

    bool readExpect(const toml::table& table, const toml::node& action, Step& step)
    {
        if (!portOf(action, step.line, "expect", step.port))
            return false;
        if (const toml::node* node = table.get("direction")) {
            std::string value;
            const std::uint32_t at = lineOf(*node, step.line);
            if (!stringOf(*node, at, "direction", value))
                return false;
            if (value != "receive" && value != "send")
                return fail(at, "direction", "expects \"receive\" or \"send\", not '" + value + "'");
            step.received = value == "receive";
        }
        std::int64_t n = 0;
        if (const toml::node* node = table.get("within")) {
            if (!integerOf(*node, lineOf(*node, step.line), "within", 1, kMaxWithinMs, n))
                return false;
            step.withinMs = static_cast<int>(n);
        }
        // count may be 1 to 100,000. It stays at the default of 1 when not given.
        if (const toml::node* node = table.get("count")) {
            if (!integerOf(*node, lineOf(*node, step.line), "count", 1, 100'000, n))
                return false;
            step.count = static_cast<int>(n);
        }
        if (const toml::node* node = table.get("not")) {
            if (!node->is_boolean())
                return fail(lineOf(*node, step.line), "not", "expects true or false");
            step.negate = node->as_boolean()->get();
            // Checked through the table, so the order of the not and count keys in the file does
            // not matter.
            if (step.negate && table.get("count"))
                return fail(lineOf(*node, step.line), "not", "cannot be given together with count");
        }
        std::string key;
        const toml::node* node = nullptr;
        if (!oneOf(table, step.line, {"text", "hex", "regex", "length"}, key, node))
            return false;
        const std::uint32_t at = lineOf(*node, step.line);
        Pattern& p = step.pattern;
        if (key == "length") {
            // The range is 0 to 64 << 20, which is 67,108,864 bytes. source holds the decimal text
            // so the pattern can be printed like the others.
            if (!integerOf(*node, at, key, 0, std::int64_t {64} << 20, n))
                return false;
            p.kind = PatternKind::Length;
            p.length = static_cast<std::size_t>(n);
            p.source = std::to_string(n);
            return true;
        }
        if (!stringOf(*node, at, key, p.source))
            return false;
        if (key == "text") {
            p.kind = PatternKind::Exact;
            p.bytes.assign(p.source.begin(), p.source.end());
        } else if (key == "hex") {
            p.kind = PatternKind::Hex;
            std::string error;
            if (!parseWildHex(p.source, p.bytes, p.wild, error))
                return fail(at, key, error);
        } else {
            p.kind = PatternKind::Regex;
            std::string error;
            p.regex = platform::Regex::compile(p.source, error);
            if (!p.regex)
                return fail(at, key, "does not compile " + error);
            // Each named group becomes a variable for later send steps. A negated expectation
            // succeeds when nothing matches, so it cannot capture and any named group is rejected.
            for (const std::string& name : p.regex->groupNames()) {
                if (step.negate)
                    return fail(at, key, "an expectation with not = true captures nothing ('" + name + "')");
                defined_.insert(name);
            }
        }
        return true;
    }

    bool readWait(const toml::table& table, const toml::node& action, Step& step)
    {
        std::int64_t n = 0;
        // Defaults to either port. Only a message wait may keep -1, since open and close require a
        // port below.
        step.port = -1;
        if (action.is_integer()) {
            if (!integerOf(action, step.line, "wait", 0, kMaxWaitMs, n))
                return false;
            step.wait = WaitKind::Time;
            step.waitMs = static_cast<int>(n);
            // A timed wait takes the number alone; port, id and within are rejected rather than
            // ignored.
            for (const char* extra : {"port", "id", "within"})
                if (const toml::node* node = table.get(extra))
                    return fail(lineOf(*node, step.line), extra, "a wait for a time takes no " + std::string(extra));
            return true;
        }
        std::string what;
        if (!action.is_string())
            return fail(step.line, "wait", "expects milliseconds, \"open\", \"close\" or \"message\"");
        what = action.as_string()->get();
        if (what == "open")
            step.wait = WaitKind::Open;
        else if (what == "close")
            step.wait = WaitKind::Close;
        else if (what == "message")
            step.wait = WaitKind::Message;
        else
            return fail(step.line, "wait", "expects milliseconds, \"open\", \"close\" or \"message\", not '" + what + "'");
        // Connection and message waits default to 5000 ms, not the Step default of 1000.
        step.withinMs = 5000;
        if (const toml::node* node = table.get("within")) {
            if (!integerOf(*node, lineOf(*node, step.line), "within", 1, kMaxWithinMs, n))
                return false;
            step.withinMs = static_cast<int>(n);
        }
        const toml::node* port = table.get("port");
        if (port != nullptr) {
            if (!portOf(*port, lineOf(*port, step.line), "port", step.port))
                return false;
        } else if (step.wait != WaitKind::Message) {
            return fail(step.line, "port", "missing: which port's connection to wait for");
        }
        const toml::node* id = table.get("id");
        if (step.wait == WaitKind::Message) {
            if (id == nullptr)
                return fail(step.line, "id", "missing: the message id to wait for");
            if (!integerOf(*id, lineOf(*id, step.line), "id", 1, 99'999, n))
                return false;
            step.messageId = static_cast<int>(n);
        } else if (id != nullptr) {
            return fail(lineOf(*id, step.line), "id", "only a wait for a message takes an id");
        }
        return true;
    }

    bool readSetStep(const toml::table& table, const toml::node& action, Step& step)
    {
        if (!stringOf(action, step.line, "set", step.field))
            return false;
        const toml::node* value = table.get("value");
        if (value == nullptr)
            return fail(step.line, "value", "missing: the field's new value");
        const std::uint32_t at = lineOf(*value, step.line);
        // Whole numbers and booleans are turned into their text form, "true" or "false", so the
        // value is always passed on as a string.
        if (value->is_string())
            step.value = value->as_string()->get();
        else if (value->is_integer())
            step.value = std::to_string(value->as_integer()->get());
        else if (value->is_boolean())
            step.value = value->as_boolean()->get() ? "true" : "false";
        else
            return fail(at, "value", "expects a string, a whole number or true/false");
        // Tried on a copy now, so a wrong name or value stops the scenario before it runs.
        commset::CommSet scratch;
        if (const std::string error = commset::setField(scratch, step.field, step.value, commset::FileArguments::Literal);
            !error.empty())
            return fail(at, step.field, error);
        return true;
    }

    std::string_view text_;
    std::string source_;
    std::string folder_;
    ReadOptions options_;
    // Variable names captured by named regex groups of expect steps read so far. It grows in file
    // order across all cases.
    std::set<std::string> defined_;
    std::string error_;
};

} // namespace

// text is viewed, not copied, by the Reader, and must outlive this call. out is reset both on
// entry and on failure, so a failed parse never leaves a partial Scenario.
bool parseScenario(std::string_view text, const std::string& source, const std::string& folder, Scenario& out,
    std::string& error, ReadOptions options)
{
    out = Scenario();
    // The checker returns the first offending line, or 0 when there is none.
    if (const std::size_t line = commset::tomlUnsafeCharacterLine(text); line != 0) {
        error = source + ":" + std::to_string(line) + ": characters beyond ASCII belong in strings and comments only";
        return false;
    }
    Reader reader(text, source, folder, options);
    try {
        const toml::table document = toml::parse(text, source);
        if (reader.read(document, out))
            return true;
        error = reader.error();
    } catch (const toml::parse_error& e) {
        // Parse errors from toml++ carry their own line. Errors found by the Reader are already
        // formatted.
        error = source + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    } catch (const std::bad_alloc&) {
        error = source + ": not enough memory to read it";
    }
    out = Scenario();
    return false;
}

// The file is read under a size limit. Its absolute parent folder becomes the base for relative
// set and data file paths, while the path as given is kept as the source in messages.
bool loadScenario(const std::string& path, Scenario& out, std::string& error)
{
    Bytes bytes;
    const std::string problem = platform::readUserFile(path, bytes, kMaxScenarioFileSize);
    if (!problem.empty()) {
        error = path + " " + problem;
        return false;
    }
    std::error_code code;
    const std::string folder = std::filesystem::absolute(path, code).parent_path().string();
    return parseScenario(toText(bytes), path, folder, out, error);
}

} // namespace wirelisk::scenario
