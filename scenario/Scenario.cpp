/*
 * Turns a step into the single line a report shows for it, built only from the fields its kind
 * uses. Ports print one-based, so port 0 reads as "port1". A kind outside the listed values gives
 * an empty text.
 */
#include "scenario/Scenario.h"

namespace wirelisk::scenario {

std::string Step::describe() const
{
    // This is built for every kind, but only some branches use it. For a message wait on either
    // port (-1), the port is left out below.
    const std::string portText = "port" + std::to_string(port + 1);
    switch (kind) {
    case StepKind::Send:
        return "send on " + portText + (client > 0 ? " to connection " + std::to_string(client) : std::string());
    case StepKind::Expect: {
        std::string what;
        switch (pattern.kind) {
        case PatternKind::Exact:
            what = "text '" + escapedText(pattern.bytes) + "'";
            break;
        case PatternKind::Hex:
            what = "hex '" + pattern.source + "'";
            break;
        case PatternKind::Regex:
            what = "regex '" + pattern.source + "'";
            break;
        case PatternKind::Length:
            what = "length " + std::to_string(pattern.length);
            break;
        }
        // Example: negate false, received true, port 0, regex ^OK, count 1 and withinMs 1000 give
        // "receive on port1: regex '^OK' within 1000 ms". The " xN" suffix appears only for a
        // count of 2 or more.
        return std::string(negate ? "no " : "") + (received ? "receive on " : "send on ") + portText + ": " + what
            + (count > 1 ? " x" + std::to_string(count) : std::string()) + " within " + std::to_string(withinMs) + " ms";
    }
    case StepKind::Wait:
        switch (wait) {
        case WaitKind::Time:
            return "wait " + std::to_string(waitMs) + " ms";
        case WaitKind::Open:
            return "wait until " + portText + " has a connection, within " + std::to_string(withinMs) + " ms";
        case WaitKind::Close:
            return "wait until " + portText + " has no connection, within " + std::to_string(withinMs) + " ms";
        case WaitKind::Message:
            // Port -1 stands for either port, so no port is named in that case.
            return "wait for message " + std::to_string(messageId) + (port >= 0 ? " on " + portText : std::string()) + ", within "
                + std::to_string(withinMs) + " ms";
        }
        break;
    case StepKind::Set:
        return "set " + field + " = " + value;
    case StepKind::Start:
        return "start " + portText;
    case StepKind::Stop:
        return "stop " + portText;
    }
    return "";
}

} // namespace wirelisk::scenario
