/*
 * Runs scenarios end to end: each is parsed from text, run by runScenario, and its verdicts are
 * gathered through a ScenarioListener, then turned into failure text, JUnit XML and TAP. Device is
 * a TCP server on its own thread that answers each line; scenarioText points port1 at it and
 * drives three cases: a handshake that sends a captured id back, a case that goes on past a
 * failure, and one that stops at its failure. Other tests cover a send with no connection, the
 * JSON of strings and log records, and a server port with two clients reached one at a time and
 * all together.
 */
#include "scenario/ScenarioReader.h"
#include "scenario/ScenarioReports.h"
#include "scenario/ScenarioRunner.h"

#include "engine/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace wirelisk;
using namespace wirelisk::scenario;
using namespace std::chrono_literals;

namespace {

// The device under test: a TCP server on 127.0.0.1 that answers each line. "HELLO" gets
// "ID n" (42, 43, ...), "ACK 42" gets "DONE 42", anything else "BAD ...". It serves one client
// until the client closes or 20 s pass.
class Device {
public:
    // Listens on construction, so the port is known before the scenario text is built; serving
    // starts only with start().
    Device() : listener_(test::peerListen()) {}
    // Joins the serving thread, which ends by itself: no client within 10 s, the client closing,
    // or the 20 s serving window running out.
    ~Device()
    {
        if (thread_.joinable())
            thread_.join();
    }
    std::uint16_t port() const { return listener_.localPort(); }
    void start()
    {
        // The thread uses this object; the join in the destructor keeps it alive until serve
        // returns.
        thread_ = std::thread([this] { serve(); });
    }

private:
    void serve()
    {
        // Waits up to 10 s for the one client; without one it serves nothing.
        const test::PeerSocket client = test::peerAccept(listener_, 10s);
        if (!client.valid())
            return;
        int next = 42;
        std::string pending;
        const auto end = std::chrono::steady_clock::now() + 20s;
        // Polls in 100 ms slices, so the deadline is checked even while the client is quiet.
        while (std::chrono::steady_clock::now() < end) {
            if (!client.readable(100ms))
                continue;
            std::uint8_t buffer[512];
            const ssize_t got = ::recv(client.fd(), buffer, sizeof buffer, 0);
            // 0 means the client closed and a negative value means a receive error; both end
            // serving.
            if (got <= 0)
                return;
            pending.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
            // Lines can arrive split or several at once, so pending holds the unfinished tail
            // until its CRLF comes. "HELLO\r\nACK" answers HELLO and keeps "ACK".
            for (std::size_t eol; (eol = pending.find("\r\n")) != std::string::npos;) {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 2);
                // next counts the HELLOs: the first case's HELLO gets ID 42 and the second case's
                // gets ID 43.
                const std::string reply = line == "HELLO" ? "ID " + std::to_string(next++) + "\r\n"
                    : line == "ACK 42"                    ? std::string("DONE 42\r\n")
                                                          : "BAD " + line + "\r\n";
                client.sendAll(asBytes(reply));
            }
        }
    }

    test::PeerSocket listener_;
    std::thread thread_;
};

std::string scenarioText(std::uint16_t port)
{
    // The second case's HELLO is answered ID 43, so the NOPE expectation fails after 300 ms with
    // that block as its actual data; the hex expectation after it passes on the same reply, and
    // the negated '.' passes because nothing more comes within 50 ms. In the third case 99 bytes
    // never arrive within 20 ms, and the send after that failure is skipped, since the case keeps
    // the default on_fail.
    return "[set]\n[set.port1]\ncommType = \"TcpClient\"\ntcpClientRemoteAddr = \"127.0.0.1\"\ntcpClientRemotePort = "
        + std::to_string(port)
        + "\n[set.port2]\nusePort = false\n"
          "[[case]]\nname = \"handshake\"\n"
          "[[case.step]]\nwait = \"open\"\nport = 1\nwithin = 10000\n"
          "[[case.step]]\nsend = 1\ntext = \"HELLO\\r\\n\"\n"
          "[[case.step]]\nexpect = 1\nregex = '^ID (?<id>[0-9]+)\\r\\n$'\nwithin = 10000\n"
          // The device answers DONE only to the number it gave: the capture went into this send.
          "[[case.step]]\nsend = 1\ntext = \"ACK ${id}\\r\\n\"\n"
          "[[case.step]]\nexpect = 1\ntext = \"DONE 42\\r\\n\"\nwithin = 10000\n"
          "[[case.step]]\nexpect = 1\ndirection = \"send\"\nregex = '^(HELLO|ACK 42)\\r\\n$'\ncount = 2\nwithin = 10000\n"
          "[[case]]\nname = \"wrong answer\"\non_fail = \"continue\"\n"
          "[[case.step]]\nsend = 1\ntext = \"HELLO\\r\\n\"\n"
          "[[case.step]]\nexpect = 1\ntext = \"NOPE\\r\\n\"\nwithin = 300\n"
          "[[case.step]]\nexpect = 1\nhex = \"49 44 20 34 ?? 0D 0A\"\nwithin = 10000\n"
          "[[case.step]]\nexpect = 1\nnot = true\nregex = '.'\nwithin = 50\n"
          "[[case]]\nname = \"stops at its failure\"\n"
          "[[case.step]]\nexpect = 1\nlength = 99\nwithin = 20\n"
          "[[case.step]]\nsend = 1\ntext = \"never\\r\\n\"\n";
}

} // namespace

TEST(ScenarioRunner, DecidesEachStepAgainstARealPeer)
{
    Device device;
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(parseScenario(scenarioText(device.port()), "loop.wkt", "", scenario, error)) << error;
    // Started only after parsing succeeds; its accept then waits up to 10 s for the run to
    // connect.
    device.start();

    struct Recorder : ScenarioListener {
        std::atomic<int> records {0};
        std::vector<std::string> lines;
        void recordLogged(const log::LogRecord&) override { ++records; }
        void stepDone(std::size_t c, std::size_t s, const StepResult& r) override
        {
            lines.push_back(std::to_string(c) + "." + std::to_string(s) + (r.verdict == Verdict::Passed ? " pass" : r.verdict == Verdict::Failed ? " fail" : " skip"));
        }
    } recorder;
    // No session callback is given.
    const ScenarioResult result = runScenario(scenario, {}, &recorder);

    ASSERT_EQ(result.cases.size(), 3u);
    EXPECT_TRUE(result.cases[0].passed);
    const std::vector<std::string> expected {"0.0 pass", "0.1 pass", "0.2 pass", "0.3 pass", "0.4 pass", "0.5 pass",
        "1.0 pass", "1.1 fail", "1.2 pass", "1.3 pass", "2.0 fail", "2.1 skip"};
    EXPECT_EQ(recorder.lines, expected);
    EXPECT_GT(recorder.records.load(), 0);

    // The failure says what was expected and what came instead.
    const StepResult& wrong = result.cases[1].steps[1];
    EXPECT_FALSE(result.cases[1].passed);
    EXPECT_NE(wrong.expected.find("NOPE"), std::string::npos) << wrong.expected;
    EXPECT_TRUE(wrong.anyActual);
    EXPECT_EQ(toText(wrong.actual), "ID 43\r\n");
    const std::string text = failureText(scenario.cases[1].steps[1], wrong);
    // The failure text carries the actual block in hex as well as escaped: 49 44 20 34 33 0D 0A is
    // "ID 43\r\n" in the form hexText writes.
    EXPECT_NE(text.find("49 44 20 34 33 0D 0A"), std::string::npos) << text;
    EXPECT_NE(text.find("ID 43\\r\\n"), std::string::npos) << text;
    // The second and third cases failed.
    EXPECT_EQ(result.failedCases(), 2);
    EXPECT_FALSE(result.cases[0].excerpt.empty());

    const std::string xml = junitXml(scenario, result);
    // The suite is named "loop", the file name "loop.wkt" without its extension.
    EXPECT_NE(xml.find("<testsuite name=\"loop\" tests=\"3\" failures=\"2\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<failure message=\"line "), std::string::npos) << xml;
    const std::string tap = tapText(scenario, result);
    // TAP numbers the cases from 1 and names each.
    EXPECT_NE(tap.find("1..3\nok 1 - handshake\nnot ok 2 - wrong answer\n"), std::string::npos) << tap;
}

TEST(ScenarioRunner, SendWithoutAConnectionFails)
{
    Scenario scenario;
    std::string error;
    // Neither port is used, so the send on port1 fails at once, and the wait on port2 after it is
    // skipped because the case stops at its failure.
    ASSERT_TRUE(parseScenario("[set]\n[set.port1]\nusePort = false\n[set.port2]\nusePort = false\n"
                              "[[case]]\n[[case.step]]\nsend = 1\ntext = \"x\"\n[[case.step]]\nwait = \"open\"\nport = 2\nwithin = 20\n",
        "none.wkt", "", scenario, error))
        << error;
    const ScenarioResult result = runScenario(scenario, {}, nullptr);
    ASSERT_EQ(result.cases.size(), 1u);
    ASSERT_EQ(result.cases[0].steps.size(), 2u);
    EXPECT_EQ(result.cases[0].steps[0].verdict, Verdict::Failed);
    EXPECT_NE(result.cases[0].steps[0].message.find("port1 has no open connection"), std::string::npos);
    EXPECT_EQ(result.cases[0].steps[1].verdict, Verdict::Skipped);
}

TEST(ScenarioReports, JsonStringsAndRecords)
{
    EXPECT_EQ(jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    log::LogRecord r;
    r.port = 1;
    r.kind = log::Recv;
    r.subPort = 2;
    r.remoteAddr = 0x0100007F;
    r.remotePort = 5000;
    r.data = {'O', 'K', '\r', '\n'};
    const std::string json = recordJson(r);
    // port 1 in the record is written as "port":2, one higher; subPort is written as the
    // connection.
    EXPECT_NE(json.find("\"port\":2,\"connection\":2,\"kind\":\"receive\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"remote\":\"127.0.0.1:5000\""), std::string::npos) << json;
    // data is the escaped text, with CR and LF as \r and \n, whose backslashes are then doubled
    // again for JSON.
    EXPECT_NE(json.find("\"hex\":\"4F 4B 0D 0A\",\"data\":\"OK\\\\r\\\\n\""), std::string::npos) << json;
}

TEST(ScenarioRunner, SendsToOneClientOfAServerPort)
{
    // A free port for the server port: the system picks one, and it is given back at once.
    std::uint16_t port = 0;
    {
        // The probe closes at the end of this block, so the port is free again when the scenario's
        // server takes it.
        const test::PeerSocket probe = test::peerListen();
        port = probe.localPort();
    }
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(parseScenario("[set]\n[set.port1]\ncommType = \"TcpServer\"\ntcpServerLocalPort = " + std::to_string(port)
                                  + "\n[set.port2]\nusePort = false\n[[case]]\n"
                                    "[[case.step]]\nwait = 0\n"
                                    // Each client's connection has its own thread: either may be logged first.
                                    "[[case.step]]\nexpect = 1\nregex = '^[AB]\\r\\n$'\ncount = 2\nwithin = 10000\n"
                                    "[[case.step]]\nsend = 1\nclient = 2\ntext = \"TO B\\r\\n\"\n"
                                    "[[case.step]]\nsend = 1\ntext = \"ALL\\r\\n\"\n"
                                    // One block to B, then one to each client.
                                    "[[case.step]]\nexpect = 1\ndirection = \"send\"\nregex = '^(TO B|ALL)\\r\\n$'\ncount = 3\nwithin = 10000\n"
                                    "[[case.step]]\nsend = 1\nclient = 9\ntext = \"nobody\"\n",
        "server.wkt", "", scenario, error))
        << error;
    // The server listens before the first step runs: the clients connect once it is done.
    struct Listening : ScenarioListener {
        std::promise<void> started;
        // Step 0 waits 0 ms and runs only once the server port listens, so its end tells the peers
        // to connect; it ends once, so the promise is set only once.
        void stepDone(std::size_t, std::size_t step, const StepResult&) override
        {
            if (step == 0)
                started.set_value();
        }
    } listening;
    Bytes gotA;
    Bytes gotB;
    std::future<void> started = listening.started.get_future();
    std::thread peers([&] {
        // Gives up after 20 s, so the join below cannot hang when the run never reaches step 0.
        if (started.wait_for(20s) != std::future_status::ready)
            return;
        // The second client to connect is the server's connection 2.
        const test::PeerSocket a = test::peerConnect(port, 10s);
        a.sendAll(asBytes("A\r\n"));
        const test::PeerSocket b = test::peerConnect(port, 10s);
        b.sendAll(asBytes("B\r\n"));
        // b gets "TO B\r\n" (6 bytes) and then "ALL\r\n" (5 bytes), 11 in all; a gets only
        // "ALL\r\n", 5 bytes.
        gotB = b.readExactly(11, 10s);
        gotA = a.readExactly(5, 10s);
    });
    // Blocks this thread while the peers thread connects and reads.
    const ScenarioResult result = runScenario(scenario, {}, &listening);
    // gotA and gotB are written by the peers thread, so they are read only after it is joined.
    peers.join();
    ASSERT_EQ(result.cases.size(), 1u);
    const std::vector<StepResult>& steps = result.cases[0].steps;
    ASSERT_EQ(steps.size(), 6u);
    // Steps 0 to 4 pass; step 5 sends to client 9, which does not exist, and must fail.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(steps[i].verdict, Verdict::Passed) << i << ": " << steps[i].message;
    EXPECT_EQ(toText(gotB), "TO B\r\nALL\r\n");
    EXPECT_EQ(toText(gotA), "ALL\r\n");
    EXPECT_EQ(steps[5].verdict, Verdict::Failed);
    EXPECT_NE(steps[5].message.find("numbered 9"), std::string::npos) << steps[5].message;
}
