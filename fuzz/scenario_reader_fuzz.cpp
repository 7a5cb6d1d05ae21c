// Feeds arbitrary text to the scenario reader. It must read or give one line naming the source;
// whatever reads must hold only checked values. Files are never opened from fuzz input.
#include "scenario/ScenarioReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace wirelisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    scenario::Scenario s;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    scenario::ReadOptions options;
    options.readFiles = false;
    if (!scenario::parseScenario(text, "fuzz.wkt", "", s, error, options)) {
        if (error.rfind("fuzz.wkt:", 0) != 0)
            __builtin_trap();
        return 0;
    }
    if (s.cases.empty())
        __builtin_trap();
    for (const scenario::TestCase& c : s.cases) {
        if (c.steps.empty())
            __builtin_trap();
        for (const scenario::Step& step : c.steps) {
            if (step.port < -1 || step.port > 1 || step.withinMs < 1 || step.count < 1 || step.line == 0)
                __builtin_trap();
            // A compiled pattern meets a block of its own source without harm.
            if (step.kind == scenario::StepKind::Expect)
                scenario::matchBlock(step.pattern, asBytes(step.pattern.source), nullptr);
        }
    }
    return 0;
}
