#pragma once
// Scenario: a test of a device or program, read from a ".wkt"-style TOML file
// (ScenarioReader.h): the set whose ports talk to it, and test cases of steps that send, expect,
// wait, change the set or start and stop a port. docs/scenarios.md describes the file.
// Plain values; the compiled regular expressions are shared, immutable and any thread may match
// with them.
#include "commset/CommSet.h"
#include "platform/Bytes.h"
#include "scenario/Matcher.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wirelisk::scenario {

enum class StepKind { Send, Expect, Wait, Set, Start, Stop };
enum class WaitKind { Time, Open, Close, Message };

// A piece of the data a send step sends: bytes as written, or a variable's value at send time.
struct DataPiece {
    Bytes bytes;
    std::string variable; // non-empty: the value captured under this name
};

struct Step {
    StepKind kind = StepKind::Send;
    std::uint32_t line = 0;
    int port = 0; // 0 = Port1, 1 = Port2; -1 = either (a wait for a message)
    // Send: the data, and the server connection it goes to (0: every connection of the port).
    std::vector<DataPiece> data;
    int client = 0;
    // Expect: what a block sent or received on the port must look like, and for how long to wait.
    bool received = true;
    Pattern pattern;
    int withinMs = 1000;
    int count = 1;
    bool negate = false;
    // Wait: a time, or until the port has a connection, has none, or logs a message id.
    WaitKind wait = WaitKind::Time;
    int waitMs = 0;
    int messageId = 0;
    // Set: a field of the set by its "set show" name, and its value as the command line takes it.
    std::string field;
    std::string value;

    // One line for reports: "expect port1 receive regex '^OK'".
    std::string describe() const;
};

struct TestCase {
    std::string name;
    std::uint32_t line = 0;
    bool stopOnFail = true;
    std::vector<Step> steps;
};

struct Scenario {
    std::string name;
    std::string source; // the file it came from, as given
    commset::CommSet set;
    std::string setPath;   // the set's file: the one named, or the scenario for an embedded set
    std::string setFolder; // where the set's relative paths are taken from
    bool startPorts = true; // the set's used ports start before the first case
    std::vector<TestCase> cases;
};

} // namespace wirelisk::scenario
