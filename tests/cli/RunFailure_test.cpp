#include "cli/RunCommand.h"
#include "commset/MessageIds.h"
#include "platform/WinsockError.h"

#include <gtest/gtest.h>

using namespace wirelisk;
namespace msg = wirelisk::commset::msg;

// Guards the runner's exit status: one peer resetting its connection to a server that goes on
// serving is not the port failing, unless asked; the engine's own failures always are.
TEST(RunFailure, OnlyAnEnginesFailureEndsTheRunOnAnErrorUnlessConnectionsAreAskedFor)
{
    struct Case {
        log::LogKind kind;
        std::int32_t subPort;
        std::int32_t messageId;
        std::int32_t errorCode;
        bool failsByDefault;
        bool failsWithConnections;
    };
    const Case cases[] = {
        {log::Message, 0, msg::engine::ConnectFailed, platform::kWsaEConnRefused, true, true}, // the client's connect was refused
        {log::Message, 0, msg::engine::ListenError, platform::kWsaEAddrInUse, true, true},     // the server could not listen
        {log::Message, 0, msg::serial::OpenFailed, 0, true, true},                             // the serial port could not be opened
        {log::Message, 3, msg::engine::ClosedOnError, platform::kWsaEConnReset, false, true},  // client 3 of a server reset its connection
        {log::Message, 3, msg::engine::AcceptPortExit, 0, false, false},                       // client 3 went away
        {log::Message, 0, msg::engine::PeerClosed, 0, false, false},                           // the peer closed
        {log::Message, 0, msg::engine::SocketStopped, 0, false, false},                        // the user's stop
        {log::Recv, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        log::LogRecord record;
        record.kind = c.kind;
        record.subPort = c.subPort;
        record.messageId = c.messageId;
        record.errorCode = c.errorCode;
        EXPECT_EQ(cli::failsTheRun(record, false), c.failsByDefault) << c.messageId << " on " << c.subPort;
        EXPECT_EQ(cli::failsTheRun(record, true), c.failsWithConnections) << c.messageId << " on " << c.subPort;
    }
}
