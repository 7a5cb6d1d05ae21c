#pragma once
// Win32 system error numbers for the failures of serial devices and files, mapped from errno in
// one table, so the log shows the numbers (and, through SystemErrorText.h, the texts) its readers
// know. Pure functions, any thread.
#include <cstdint>

namespace wirelisk::platform {

// ENOENT 2, EACCES 5, EBUSY 5, ... ; a number the table does not know gives 31 ("A device
// attached to the system is not functioning.").
std::int32_t win32ErrorFromErrno(int errnoValue);

} // namespace wirelisk::platform
