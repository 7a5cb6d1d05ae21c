// Feeds arbitrary bytes to the capture helper's argument reader, split at NUL bytes into an
// argument vector as the kernel hands it over. A line it takes must be one the engine could have
// built: building it again from the request gives a line that reads back to the same request.
#include "capture/HelperArguments.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace wirelisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    const capture::HelperParse parse = capture::parseHelperArguments(args);
    if (!parse.ok) {
        if (parse.error.empty() || parse.error.find('\n') != std::string::npos)
            __builtin_trap();
        return 0;
    }
    const capture::HelperRequest& request = parse.request;
    if (request.snapLength < capture::kMinSnapLength || request.snapLength > capture::kMaxSnapLength
        || request.filter.size() > capture::kMaxFilterLength || request.interfaceName.size() > capture::kMaxInterfaceName
        || request.interfaceName.empty() == !request.address)
        __builtin_trap();
    const capture::HelperParse again = capture::parseHelperArguments(capture::helperArguments(request));
    if (!again.ok || !(again.request == request))
        __builtin_trap();
    return 0;
}
