#pragma once
// ExtensionDriver: a connection of a port whose data path goes through an extension library
// (extensionOn), on any transport. The library is loaded per connection, before the connection is
// announced, and unloaded when the driver goes. Then:
// - Open after ConnectionOpened (and TakeSettings with the port's stored settings when the
//   library asks for them), Start once the transport is ready;
// - a received block is logged, then handed over with Received;
// - each element the user queued is offered with Sending (the library may change the bytes, or
//   drop them); elements queued automatically (routed here, replies) go out without asking;
// - timers 0 and 1 run only on the library's request; a one-tick timer is stopped before its
//   tick is delivered;
// - Close when the loop ends, whatever ended it.
// After each call the response's request bits are carried out in their order (send, end, timers,
// editor), calling again while the library asks for more.
//
// The boundary is guarded where the program can guard it: a connection ends with 10031 and a
// detail when the library asks to be called again more than kMaxCallsPerTurn times in one turn,
// asks to send more than kMaxSendBytesPerTurn bytes in all in one turn, or answers with bytes it
// cannot have (a null pointer, more than kMaxDataLength, an unreadable
// page); its message text is read only within the program's 260-byte buffer. Code running inside
// the library can still take the process down. Owned by the engine thread that runs the loop.
#include "engine/ConnectionDriver.h"
#include "engine/EngineEnvironment.h"
#include "extension/ExtensionLibrary.h"
#include "wirelisk/extension.h"

#include <array>
#include <memory>
#include <optional>

namespace wirelisk::engine {

class EngineReporter;

class ExtensionDriver final : public ConnectionDriver {
public:
    static constexpr int kMaxCallsPerTurn = 1000;
    static constexpr std::uint32_t kMaxDataLength = 64u << 20;
    // What one turn (one call and the calls it asks for) may queue with ActSend, all routes.
    static constexpr std::uint64_t kMaxSendBytesPerTurn = std::uint64_t {64} << 20;

    // Loads the port's library and asks its version. Reports 10030, 10031 or 10032 and returns
    // null when the connection cannot be served.
    static std::unique_ptr<ExtensionDriver> load(EngineEnvironment& env, const commset::PortSettings& settings, std::int32_t port,
        std::int32_t subPort);
    ~ExtensionDriver() override;

    bool opened(ConnectionLoop& loop) override;
    bool established(ConnectionLoop& loop) override;
    bool timer(ConnectionLoop& loop, int timer) override;
    bool sendSignalled(ConnectionLoop& loop) override;
    bool received(ConnectionLoop& loop, const ReceivedBlock& block) override;
    void closing(ConnectionLoop& loop) override;

private:
    explicit ExtensionDriver(EngineEnvironment& env);

    // The next request: the last response with a new code and no data.
    ExtRequest nextRequest(std::uint32_t code) const;
    // One call with a fresh response and the message buffer; posts the library's message. False
    // (10031 reported) when the library failed.
    bool call(ConnectionLoop& loop, ExtRequest& request);
    // A call, then the requests of its response.
    bool turn(ConnectionLoop& loop, ExtRequest& request);
    // Carries out the response's request bits until none is left; false ends the loop.
    bool carryOut(ConnectionLoop& loop);
    // The bytes the response points at, checked; nullopt (10031 with `what` reported) when they
    // cannot be taken.
    std::optional<Bytes> responseData(ConnectionLoop& loop, const char* what);
    bool internalError(ConnectionLoop& loop, const std::string& detail);
    void postMessage(EngineReporter& reporter);

    EngineEnvironment& env_;
    extension::ExtensionLibrary library_;
    ExtResponse response_ {};
    std::array<char, WKX_TEXT_SIZE> text_ {};
    std::array<bool, 2> oneTick_ {};
    Bytes scratch_; // the bytes handed over with Received, the library's to change
};

} // namespace wirelisk::engine
