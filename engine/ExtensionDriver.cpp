/*
 * Drives a loaded extension library through the life of one connection. load() opens the library
 * and accepts it only if it answers the version query with one of two known versions. The
 * connection loop then calls opened, established, received, timer and closing. Each of these
 * builds a request from the last response and calls the library, after which carryOut works
 * through the answer's actions: send, end, timers, and reading or replacing the send data. The
 * response, the text buffer and each timer's one-shot flag are kept between calls. Re-calls within
 * a turn are bounded.
 */
#include "engine/ExtensionDriver.h"

#include "commset/MessageIds.h"
#include "engine/ConnectionLoop.h"
#include "engine/Report.h"

#include <climits>
#include <cstring>

namespace wirelisk::engine {

namespace msg = commset::msg;

namespace {

// These actions end the chain of calls unless ActMore is also set. Any other nonzero action has
// the library called again.
constexpr std::uint32_t kRequestBits = ActSend | ActEnd | ActSetTimer | ActKillTimer | ActGetEditor | ActSetEditor;
// The high bit of a timer param marks a one-shot timer; the remaining bits choose the timer.
constexpr std::uint32_t kOneTick = 0x80000000u;

int timerPeriod(std::uint32_t periodMs)
{
    // Periods above INT_MAX are clamped: 0xFFFFFFFF gives INT_MAX.
    return periodMs > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(periodMs);
}

} // namespace

ExtensionDriver::ExtensionDriver(EngineEnvironment& env)
    : env_(env)
{
}

ExtensionDriver::~ExtensionDriver() = default;

std::unique_ptr<ExtensionDriver> ExtensionDriver::load(EngineEnvironment& env, const commset::PortSettings& settings, std::int32_t port,
    std::int32_t subPort)
{
    // No connection loop exists yet, so load errors are reported through a reporter of its own.
    EngineReporter reporter(env, port, subPort);
    std::unique_ptr<ExtensionDriver> driver(new ExtensionDriver(env));
    if (driver->library_.open(settings.extensionDllPath, env.control(port).setFolder) != extension::ExtensionLibrary::LoadError::None) {
        reporter.messageWithText(msg::engine::DllLoadError, driver->library_.errorText());
        return nullptr;
    }
    ExtRequest request {};
    request.code = QueryVersion;
    // At load, anything but WKX_RESULT_OK is refused. Later calls fail only on WKX_RESULT_FAILURE.
    if (driver->library_.call(driver->response_, request) != WKX_RESULT_OK) {
        reporter.message(msg::engine::DllInternalError);
        return nullptr;
    }
    if (driver->response_.action != WKX_VERSION_100 && driver->response_.action != WKX_VERSION_256) {
        reporter.message(msg::engine::DllNoVersion);
        return nullptr;
    }
    return driver;
}

ExtRequest ExtensionDriver::nextRequest(std::uint32_t code) const
{
    // The next request is built from the last response, with only its code replaced.
    ExtRequest request = extension::requestFrom(response_);
    request.code = code;
    return request;
}

void ExtensionDriver::postMessage(EngineReporter& reporter)
{
    if (response_.severity == WKX_SEVERITY_NONE)
        return;
    // Any severity other than none, information or caution is reported as a warning.
    const int id = response_.severity == WKX_SEVERITY_INFORMATION ? msg::engine::DllInfo
        : response_.severity == WKX_SEVERITY_CAUTION              ? msg::engine::DllNotice
                                                                  : msg::engine::DllWarning;
    // The buffer is ours and of fixed size: a text without its terminator ends with the buffer.
    const void* end = std::memchr(text_.data(), 0, text_.size());
    // The length runs to the first NUL, or to the whole buffer when there is none.
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - text_.data()) : text_.size();
    reporter.messageWithText(id, std::string_view(text_.data(), length));
}

bool ExtensionDriver::call(ConnectionLoop& loop, ExtRequest& request)
{
    // The response and the text are cleared on each call, so a message from an earlier answer is
    // never posted again.
    response_ = {};
    text_.fill(0);
    request.textSize = WKX_TEXT_SIZE;
    request.word8 = 0;
    request.text = text_.data();
    if (library_.call(response_, request) == WKX_RESULT_FAILURE) {
        loop.reporter().message(msg::engine::DllInternalError);
        return false;
    }
    postMessage(loop.reporter());
    return true;
}

bool ExtensionDriver::internalError(ConnectionLoop& loop, const std::string& detail)
{
    loop.reporter().messageWithText(msg::engine::DllInternalError, detail);
    return false;
}

std::optional<Bytes> ExtensionDriver::responseData(ConnectionLoop& loop, const char* what)
{
    const std::uint32_t length = response_.dataLength;
    // A zero length gives empty data, even when the pointer is null.
    if (length == 0)
        return Bytes();
    const std::string prefix = std::string(what) + ": " + std::to_string(length) + " bytes";
    if (!response_.data) {
        internalError(loop, prefix + " at a null pointer");
        return std::nullopt;
    }
    if (length > kMaxDataLength) {
        internalError(loop, prefix + ", more than the " + std::to_string(kMaxDataLength) + " an answer may carry");
        return std::nullopt;
    }
    Bytes bytes(length);
    // A short copy count means the library's pointer could not be read in full.
    if (platform::DynamicLibrary::copyMemory(response_.data, bytes.data(), bytes.size()) != bytes.size()) {
        internalError(loop, prefix + " at an address that cannot be read");
        return std::nullopt;
    }
    return bytes;
}

bool ExtensionDriver::carryOut(ConnectionLoop& loop)
{
    // Counts the re-calls and the editor fetches of this one turn.
    int calls = 0;
    std::uint64_t sendBytes = 0;
    while (response_.action != 0) {
        const std::uint32_t action = response_.action;
        const bool more = (action & ActMore) != 0;
        ExtRequest request = extension::requestFrom(response_);

        if (action & ActSend) {
            // Checked before the bytes are copied, so a library that keeps sending costs at most
            // the bound in memory. A single answer too long is refused as such below.
            if (response_.dataLength <= kMaxDataLength)
                sendBytes += response_.dataLength;
            if (sendBytes > kMaxSendBytesPerTurn) {
                return internalError(loop,
                    "ActSend: " + std::to_string(response_.dataLength) + " bytes, past the "
                        + std::to_string(kMaxSendBytesPerTurn) + " bytes one turn may queue");
            }
            std::optional<Bytes> data = responseData(loop, "ActSend");
            if (!data)
                return false;
            // Route 0 is this connection, 1 and 2 every connection of Port1 or Port2.
            if (response_.param == 0) {
                loop.connection().push(std::move(*data), kSendKindAutomatic);
                loop.connection().signal();
            } else if (response_.param <= 2) {
                loop.env().router.toPort(static_cast<std::int32_t>(response_.param) - 1, *data, kSendKindAutomatic);
            }
        } else if (action & ActEnd) {
            // Ending returns false, the same as every failure here.
            return false;
        } else if (action & ActSetTimer) {
            // Param 0 or 0x80000000 picks timer 0; any other low bits pick timer 1.
            const int timer = (response_.param & ~kOneTick) != 0 ? 1 : 0;
            // A timer that runs keeps its period and its kind.
            if (!loop.timerRunning(timer)) {
                oneTick_[static_cast<std::size_t>(timer)] = (response_.param & kOneTick) != 0;
                loop.startTimer(timer, timerPeriod(response_.period));
            }
        } else if (action & ActKillTimer) {
            loop.stopTimer(response_.param != 0 ? 1 : 0);
        } else if (action & ActGetEditor) {
            // Editor fetches count against the same bound as re-calls.
            if (++calls > kMaxCallsPerTurn)
                break;
            Bytes editor = env_.sendData.sendDataCopy();
            // Sizes beyond UINT32_MAX are clamped.
            request.dataLength = static_cast<std::uint32_t>(std::min<std::size_t>(editor.size(), UINT32_MAX));
            request.data = editor.empty() ? nullptr : editor.data();
            // Straight to the library: the response keeps what it held, no message is taken.
            if (library_.call(response_, request) == WKX_RESULT_FAILURE) {
                loop.reporter().message(msg::engine::DllInternalError);
                return false;
            }
            // The new answer is worked through at once, without the request-bit check below.
            continue;
        } else if (action & ActSetEditor) {
            std::optional<Bytes> data = responseData(loop, "ActSetEditor");
            if (!data)
                return false;
            env_.sink.call(EditorReplaceReport {std::move(*data)});
        }

        // A request action without ActMore ends the turn. The action is cleared so a later
        // carryOut does not repeat it.
        if ((action & kRequestBits) != 0 && !more) {
            response_.action = 0;
            break;
        }
        // ActMore, or an action with none of the request bits: the library is called again.
        if (++calls > kMaxCallsPerTurn)
            break;
        if (!call(loop, request))
            return false;
    }
    // The loop broke out on the bound, and this is reported as a failure.
    if (calls > kMaxCallsPerTurn) {
        return internalError(loop,
            "the extension asked to be called again more than " + std::to_string(kMaxCallsPerTurn) + " times in a row");
    }
    return true;
}

bool ExtensionDriver::turn(ConnectionLoop& loop, ExtRequest& request)
{
    // What the library queued on this connection goes out now, in queue order, rather than after
    // another trip through the wait: an echo should not cost a second wake-up.
    return call(loop, request) && carryOut(loop) && sendSignalled(loop);
}

bool ExtensionDriver::opened(ConnectionLoop& loop)
{
    ExtRequest request = nextRequest(Open);
    request.param = 0;
    request.dataLength = 0;
    request.data = nullptr;
    if (!call(loop, request))
        return false;
    // A param of 1 in the library's answer asks for the port's extension settings.
    if (response_.param == 1) {
        // A copy: whatever the library does to the bytes, the port's settings stay as they are.
        Bytes settings = loop.settings().extensionDllSettings;
        request = nextRequest(TakeSettings);
        request.dataLength = static_cast<std::uint32_t>(settings.size());
        request.data = settings.empty() ? nullptr : settings.data();
        if (!call(loop, request))
            return false;
    }
    return true;
}

bool ExtensionDriver::established(ConnectionLoop& loop)
{
    ExtRequest request = nextRequest(Start);
    return turn(loop, request);
}

bool ExtensionDriver::timer(ConnectionLoop& loop, int timer)
{
    // A tick already on its way when the timer was stopped.
    if (!loop.timerRunning(timer))
        return true;
    // A one-shot timer is stopped before its tick is handed over, so it fires only once.
    if (oneTick_[static_cast<std::size_t>(timer)])
        loop.stopTimer(timer);
    ExtRequest request = nextRequest(TimerTick);
    request.param = static_cast<std::uint32_t>(timer);
    return turn(loop, request);
}

bool ExtensionDriver::sendSignalled(ConnectionLoop& loop)
{
    Bytes element;
    std::int32_t sendKind = 0;
    while (loop.connection().pop(element, sendKind)) {
        // An empty element is reported and skipped.
        if (element.empty()) {
            loop.reporter().message(loop.messages().sendDataZero);
            continue;
        }
        // Automatic sends such as replies and routed data bypass the library.
        if (sendKind != kSendKindUser) {
            if (!loop.sendElement(element))
                return false;
            continue;
        }
        ExtRequest request = nextRequest(Sending);
        request.dataLength = static_cast<std::uint32_t>(element.size());
        request.data = element.data();
        if (!call(loop, request))
            return false;
        // The library may have changed the bytes in place; param 0 sends them, anything else drops them.
        if (response_.param == 0 && !loop.sendElement(element))
            return false;
        if (!carryOut(loop))
            return false;
    }
    return true;
}

bool ExtensionDriver::received(ConnectionLoop& loop, const ReceivedBlock& block)
{
    if (block.from)
        loop.reporter().receivedFrom(block.data, *block.from);
    else
        loop.reporter().received(block.data);
    // The data is copied into a scratch buffer, so the library can write into its copy without
    // touching the received block.
    scratch_.assign(block.data.begin(), block.data.end());
    ExtRequest request = nextRequest(Received);
    request.dataLength = static_cast<std::uint32_t>(scratch_.size());
    request.data = scratch_.data();
    return turn(loop, request);
}

void ExtensionDriver::closing(ConnectionLoop& loop)
{
    ExtRequest request = nextRequest(Close);
    // The result is ignored: the connection closes either way.
    call(loop, request);
}

} // namespace wirelisk::engine
