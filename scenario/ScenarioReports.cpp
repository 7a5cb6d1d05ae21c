/*
 * Turns a scenario and its run results into the text a run gives out: NDJSON objects for records,
 * steps, cases and the summary, a JUnit XML document, TAP output and a plain failure text. Result
 * vectors are read in parallel with the scenario: result case i belongs to scenario case i, and
 * result step s to that case's step s, so both must come from the same scenario. Strings go
 * through jsonString or xmlEscaped before they are placed, and the message texts of log records
 * are converted from CP932 to UTF-8. Durations and times are printed as seconds with three
 * decimals through number.
 */
#include "scenario/ScenarioReports.h"

#include "commset/MessageCatalog.h"
#include "log/LogText.h"
#include "platform/Cp932.h"

#include <cstdio>
#include <filesystem>

namespace wirelisk::scenario {
namespace {

// Fixed three decimals, so 1.5 seconds prints as "1.500"; snprintf truncates rather than overruns
// the 32-byte buffer.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Maps a verdict to the lowercase word the JSON and step outputs use; caseJson writes its own
// "pass" or "fail" from CaseResult::passed instead.
const char* verdictName(Verdict v)
{
    switch (v) {
    case Verdict::Passed:
        return "pass";
    case Verdict::Failed:
        return "fail";
    case Verdict::Skipped:
        return "skip";
    }
    return "";
}

// Escapes the five XML-special characters so the text fits attribute values and element content
// alike; bytes of 0x80 and above pass through unchanged, so UTF-8 sequences stay intact.
std::string xmlEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // XML 1.0 has no place for other control characters, even escaped.
            out += static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r' ? '?' : c;
        }
    }
    return out;
}

// The scenario's own name when it has one, otherwise the source file name without folder or
// extension, so "cases/login.toml" gives "login".
std::string suiteName(const Scenario& scenario)
{
    if (!scenario.name.empty())
        return scenario.name;
    return std::filesystem::path(scenario.source).stem().string();
}

// Zero-padded date and time with milliseconds in an ISO 8601 shape with a "T" separator; each
// field is widened to unsigned so it matches %u whatever its stored type.
std::string timeText(const platform::SystemTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", unsigned {t.year}, unsigned {t.month}, unsigned {t.day},
        unsigned {t.hour}, unsigned {t.minute}, unsigned {t.second}, unsigned {t.milliseconds});
    return text;
}

} // namespace

std::string jsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string recordJson(const log::LogRecord& r)
{
    static const char* const kKinds[] = {"message", "send", "receive"};
    // Record number and port are printed counting from 1, while the connection is the stored
    // subPort as is; a kind outside 0..2 is named "other" rather than indexing past kKinds.
    std::string out = "{\"type\":\"record\",\"number\":" + std::to_string(r.number + 1) + ",\"port\":" + std::to_string(r.port + 1)
        + ",\"connection\":" + std::to_string(r.subPort) + ",\"kind\":"
        + jsonString(r.kind >= 0 && r.kind <= 2 ? kKinds[r.kind] : "other") + ",\"time\":" + jsonString(timeText(r.time));
    // A negative remotePort means the record has no peer; an IPv6 address is put in brackets so
    // the port after the last colon stays readable, as in "[addr]:502".
    if (r.remotePort >= 0)
        out += ",\"remote\":" + jsonString(
            (r.remoteIpv6 ? "[" + log::remoteAddressText(r) + "]" : log::ipv4Text(r.remoteAddr)) + ":" + std::to_string(r.remotePort));
    // Message records carry the catalog text and an optional detail, both converted to UTF-8; data
    // records carry their length and their bytes both as hex and as escaped text.
    if (r.kind == log::Message) {
        out += ",\"id\":" + std::to_string(r.messageId) + ",\"error\":" + std::to_string(r.errorCode)
            + ",\"text\":" + jsonString(platform::cp932ToUtf8(commset::messageText(r.messageId)));
        if (!r.dataText().empty())
            out += ",\"detail\":" + jsonString(platform::cp932ToUtf8(r.dataText()));
    } else {
        out += ",\"length\":" + std::to_string(r.data.size()) + ",\"hex\":" + jsonString(hexText(r.data))
            + ",\"data\":" + jsonString(escapedText(r.data));
    }
    return out + "}";
}

std::string stepJson(const Scenario& scenario, std::size_t caseIndex, std::size_t stepIndex, const StepResult& result)
{
    const TestCase& c = scenario.cases[caseIndex];
    const Step& step = c.steps[stepIndex];
    // Step numbers count from 1 within the case; "line" is the step's line in the scenario file.
    std::string out = "{\"type\":\"step\",\"case\":" + jsonString(c.name) + ",\"step\":" + std::to_string(stepIndex + 1)
        + ",\"line\":" + std::to_string(step.line) + ",\"what\":" + jsonString(step.describe())
        + ",\"verdict\":" + jsonString(verdictName(result.verdict));
    // A skipped step was never decided, so it gets no time; only a failed step carries message,
    // expected and actual fields.
    if (result.verdict != Verdict::Skipped)
        out += ",\"at\":" + number(result.atSeconds);
    if (result.verdict == Verdict::Failed) {
        out += ",\"message\":" + jsonString(result.message);
        if (!result.expected.empty())
            out += ",\"expected\":" + jsonString(result.expected);
        if (result.anyActual)
            out += ",\"actualHex\":" + jsonString(hexText(result.actual)) + ",\"actualText\":" + jsonString(escapedText(result.actual));
    }
    return out + "}";
}

std::string caseJson(const Scenario& scenario, std::size_t caseIndex, const CaseResult& result)
{
    return "{\"type\":\"case\",\"name\":" + jsonString(scenario.cases[caseIndex].name) + ",\"line\":"
        + std::to_string(scenario.cases[caseIndex].line) + ",\"verdict\":" + jsonString(result.passed ? "pass" : "fail")
        + ",\"seconds\":" + number(result.seconds) + "}";
}

// status is only copied from the caller; failed counts the cases whose passed flag is false.
std::string summaryJson(const Scenario& scenario, const ScenarioResult& result, int status)
{
    return "{\"type\":\"summary\",\"scenario\":" + jsonString(suiteName(scenario)) + ",\"cases\":" + std::to_string(result.cases.size())
        + ",\"failed\":" + std::to_string(result.failedCases()) + ",\"engineFailed\":" + (result.engineFailed ? "true" : "false")
        + ",\"seconds\":" + number(result.seconds) + ",\"status\":" + std::to_string(status) + "}";
}

// The lines after the first are indented to line up under "expected:"; a positive expectation that
// failed with no block at all says so, while a "not" expectation or any other step leaves the
// arrived line out.
std::string failureText(const Step& step, const StepResult& result)
{
    std::string out = "line " + std::to_string(step.line) + ": " + step.describe() + ": " + result.message + "\n";
    if (!result.expected.empty())
        out += "  expected: " + result.expected + "\n";
    if (result.anyActual) {
        out += "  arrived:  hex  " + hexText(result.actual) + "\n";
        out += "            text " + escapedText(result.actual) + "\n";
    } else if (step.kind == StepKind::Expect && !step.negate) {
        out += "  arrived:  nothing on that port and direction\n";
    }
    out += "  at " + number(result.atSeconds) + " s\n";
    return out;
}

std::string junitXml(const Scenario& scenario, const ScenarioResult& result)
{
    const std::string suite = xmlEscaped(suiteName(scenario));
    // The same counts go on testsuites and on testsuite; errors and skipped are written as zero.
    const std::string counts = " tests=\"" + std::to_string(result.cases.size()) + "\" failures=\""
        + std::to_string(result.failedCases()) + "\" errors=\"0\" time=\"" + number(result.seconds) + "\"";
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + suite + "\"" + counts + ">\n";
    out += "  <testsuite name=\"" + suite + "\"" + counts + " skipped=\"0\">\n";
    for (std::size_t i = 0; i < result.cases.size(); ++i) {
        const CaseResult& c = result.cases[i];
        const TestCase& testCase = scenario.cases[i];
        out += "    <testcase name=\"" + xmlEscaped(c.name) + "\" classname=\"" + suite + "\" time=\"" + number(c.seconds) + "\">\n";
        // The failure's message attribute is the first failed step, on one line; the element body
        // holds the failureText of every failed step, in order.
        if (!c.passed) {
            std::string message;
            std::string body;
            for (std::size_t s = 0; s < c.steps.size(); ++s) {
                if (c.steps[s].verdict != Verdict::Failed)
                    continue;
                if (message.empty())
                    message = "line " + std::to_string(testCase.steps[s].line) + ": " + testCase.steps[s].describe() + ": "
                        + c.steps[s].message;
                body += failureText(testCase.steps[s], c.steps[s]);
            }
            out += "      <failure message=\"" + xmlEscaped(message) + "\" type=\"expectation\">" + xmlEscaped(body) + "</failure>\n";
        }
        // The case's log excerpt goes into system-out, one record per line; a case with no excerpt
        // gets no system-out element.
        std::string excerpt;
        for (const std::string& line : c.excerpt)
            excerpt += line + "\n";
        if (!excerpt.empty())
            out += "      <system-out>" + xmlEscaped(excerpt) + "</system-out>\n";
        out += "    </testcase>\n";
    }
    out += "  </testsuite>\n</testsuites>\n";
    return out;
}

std::string tapText(const Scenario& scenario, const ScenarioResult& result)
{
    // The plan line "1..N" comes first, then one test point per case; a failed case is followed by
    // an indented YAML block between "---" and "..." listing each failed step.
    std::string out = "TAP version 13\n1.." + std::to_string(result.cases.size()) + "\n";
    for (std::size_t i = 0; i < result.cases.size(); ++i) {
        const CaseResult& c = result.cases[i];
        // A "#" in a name would start a TAP directive.
        std::string name = c.name;
        for (char& ch : name)
            if (ch == '#' || ch == '\n' || ch == '\r')
                ch = ' ';
        out += (c.passed ? "ok " : "not ok ") + std::to_string(i + 1) + " - " + name + "\n";
        if (c.passed)
            continue;
        out += "  ---\n  failures:\n";
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            if (c.steps[s].verdict != Verdict::Failed)
                continue;
            const Step& step = scenario.cases[i].steps[s];
            // Strings are written as JSON literals, which YAML reads as double-quoted scalars, so
            // quotes, colons and control characters in them cannot break the block.
            out += "    - line: " + std::to_string(step.line) + "\n      step: " + jsonString(step.describe())
                + "\n      message: " + jsonString(c.steps[s].message) + "\n";
            if (!c.steps[s].expected.empty())
                out += "      expected: " + jsonString(c.steps[s].expected) + "\n";
            if (c.steps[s].anyActual)
                out += "      actual_hex: " + jsonString(hexText(c.steps[s].actual)) + "\n      actual_text: "
                    + jsonString(escapedText(c.steps[s].actual)) + "\n";
            out += "      at: " + number(c.steps[s].atSeconds) + "\n";
        }
        out += "  ...\n";
    }
    return out;
}

} // namespace wirelisk::scenario
