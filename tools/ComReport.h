#pragma once
// The COM tool's report: a serial port's default state as plain text, the properties, the line
// settings, the event mask and the modem status, with a check list for each flag word. The text
// is CP932 with CR LF line ends, as the tool's window and a copy of it show it. Free functions
// without shared state; any thread.
#include "platform/SerialProperties.h"

#include <string>

namespace wirelisk::platform {
class SerialPortMap;
}

namespace wirelisk::tools {

// What the report is made of: the Win32 error of the open or of one of the four queries, or the
// properties. The first nonzero error ends the report with its line; a query's error follows its
// section heading.
struct ReportInput {
    int openError = 0;
    int propertiesError = 0; // GetCommProperties
    int stateError = 0;      // GetCommState
    int maskError = 0;       // GetCommMask
    int modemStatusError = 0; // GetCommModemStatus
    platform::SerialProperties properties;
};

// The report for "COM<comNumber>" (1-based).
std::string comReport(int comNumber, const ReportInput& input);

// Opens the device of COM index `comIndex` (0-based) as `ports` maps it, queries it and formats
// the report; a COM name mapped to no device reports open error 2.
std::string comReportForPort(int comIndex, const platform::SerialPortMap& ports);

} // namespace wirelisk::tools
