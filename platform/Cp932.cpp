/*
 * Converts text between code sets with iconv. One shared loop feeds the input through a 1024-byte
 * buffer. The public functions choose the code sets and whether a bad sequence stops the
 * conversion or becomes '?'. Each call opens and closes its own descriptor, so calls share no
 * state.
 */
#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>

namespace wirelisk::platform {
namespace {

enum class OnError { Stop, Replace };

bool convert(const char* from, const char* to, std::string_view input, std::string& output, OnError onError)
{
    output.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    bool ok = true;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        if (rc != static_cast<std::size_t>(-1))
            continue;
        // E2BIG only means the buffer filled: it was appended above, and the loop goes on with a
        // fresh one, so 3000 output bytes take three passes.
        if (errno == E2BIG)
            continue;
        ok = false;
        if (onError == OnError::Stop)
            break;
        // EILSEQ or EINVAL: skip one byte and mark it.
        output.push_back('?');
        ++in;
        --inLeft;
        // Resets the conversion state after the skipped byte so the next sequence starts clean.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flushes any final shift sequence; a stopped conversion returns without it.
    if (ok || onError == OnError::Replace) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &out, &outLeft);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
    }
    iconv_close(cd);
    return ok;
}

} // namespace

bool convertCodeSet(const char* from, const char* to, std::string_view input, std::string& output)
{
    return convert(from, to, input, output, OnError::Stop);
}

std::string cp932ToUtf8(std::string_view cp932)
{
    std::string out;
    convert("CP932", "UTF-8", cp932, out, OnError::Replace);
    return out;
}

std::string utf8ToCp932(std::string_view utf8)
{
    std::string out;
    convert("UTF-8", "CP932", utf8, out, OnError::Replace);
    return out;
}

} // namespace wirelisk::platform
