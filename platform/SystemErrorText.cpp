/*
 * Looks up a fixed table of Win32 error texts by binary search and formats the result, falling
 * back to a generic hexadecimal sentence for numbers the table lacks. knownSystemErrorText does
 * the lookup; systemErrorText adds the line end.
 */
#include "platform/SystemErrorText.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace wirelisk::platform {
namespace {

// One table row; its text carries no line end.
struct SystemErrorEntry {
    std::int32_t code;
    std::string_view text;
};

// In ascending order of code, for the binary search below. These are the numbers the serial
// engine, the file layer and the process tools can report, plus their close neighbours.
constexpr std::array<SystemErrorEntry, 47> kTable {{
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {17, "The system cannot move the file to a different disk drive."},
    {19, "The media is write protected."},
    {20, "The system cannot find the device specified."},
    {21, "The device is not ready."},
    {22, "The device does not recognize the command."},
    {23, "Data error (cyclic redundancy check)."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {110, "The system cannot open the device or file specified."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {121, "The semaphore timeout period has expired."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {145, "The directory is not empty."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {996, "Overlapped I/O event is not in a signaled state."},
    {997, "Overlapped I/O operation is in progress."},
    {1117, "The request could not be performed because of an I/O device error."},
    {1165, "A device was not found."},
    {1167, "The device is not connected."},
    {1168, "Element not found."},
    {1450, "Insufficient system resources exist to complete the requested service."},
    {1460, "This operation returned because the timeout period expired."},
    {1784, "The supplied user buffer is not valid for the requested operation."},
    {1921, "The name of the file cannot be resolved by the system."},
}};

// Checked at compile time: a row added out of order stops the build instead of making lower_bound
// miss entries.
static_assert(std::is_sorted(kTable.begin(), kTable.end(), [](const auto& a, const auto& b) { return a.code < b.code; }));

} // namespace

// The view points into the table's static text, so it stays valid for the life of the program.
std::string_view knownSystemErrorText(std::int32_t code)
{
    // lower_bound yields the first row whose code is not below the one asked for. For 5 that is
    // row 5; for 7 it is row 8, whose code differs, so the result is empty.
    const auto it = std::lower_bound(kTable.begin(), kTable.end(), code, [](const SystemErrorEntry& e, std::int32_t c) { return e.code < c; });
    if (it == kTable.end() || it->code != code)
        return {};
    return it->text;
}

std::string systemErrorText(std::int32_t code)
{
    const std::string_view known = knownSystemErrorText(code);
    // Every row's text is non-empty, code 0 included, so empty means only that the number is not
    // in the table.
    if (!known.empty())
        return std::string(known) + "\r\n";
    char text[96];
    // The code is printed as unsigned hexadecimal: 7 gives "0x7" and -1 gives "0xFFFFFFFF". The
    // longest sentence is under 70 bytes, well inside the buffer.
    std::snprintf(text, sizeof text, "The system cannot find message text for message number 0x%X.\r\n", static_cast<unsigned>(code));
    return text;
}

} // namespace wirelisk::platform
