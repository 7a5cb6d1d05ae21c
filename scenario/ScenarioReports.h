#pragma once
// What a scenario run tells the outside: one NDJSON object per log record and per verdict, JUnit
// XML as CI systems show it, TAP, and the failure text of a step. All UTF-8. Free functions.
#include "log/LogRecord.h"
#include "scenario/Scenario.h"
#include "scenario/ScenarioRunner.h"

#include <string>
#include <string_view>

namespace wirelisk::scenario {

// A JSON string literal, quotes included; control characters escaped.
std::string jsonString(std::string_view utf8);

// {"type":"record","number":..,"port":1,"connection":..,"kind":"receive",...} without a line end.
std::string recordJson(const log::LogRecord& record);
// {"type":"step","case":..,"step":..,"line":..,"verdict":"fail",...}
std::string stepJson(const Scenario& scenario, std::size_t caseIndex, std::size_t stepIndex, const StepResult& result);
// {"type":"case","name":..,"verdict":"pass","seconds":..}
std::string caseJson(const Scenario& scenario, std::size_t caseIndex, const CaseResult& result);
// {"type":"summary","cases":..,"failed":..,"status":..}
std::string summaryJson(const Scenario& scenario, const ScenarioResult& result, int status);

// What a failed step expected, what came instead (hex and text) and when: a few lines.
std::string failureText(const Step& step, const StepResult& result);

std::string junitXml(const Scenario& scenario, const ScenarioResult& result);
std::string tapText(const Scenario& scenario, const ScenarioResult& result);

} // namespace wirelisk::scenario
