// Feeds arbitrary bytes to the communication-set reader. Most inputs fail the checksum, so the
// input is also tried with a corrected size and checksum, which lets the fuzzer reach the items.
#include "commset/CommSetFile.h"
#include "platform/ByteWriter.h"

#include <cstddef>
#include <cstdint>

using namespace wirelisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    commset::CommSet set;
    commset::parseCommSetImage(ByteSpan(data, size), set);

    if (size >= 32) {
        Bytes sealed(data, data + size);
        platform::storeU32(sealed.data() + 24, static_cast<std::uint32_t>(sealed.size()));
        platform::storeU32(sealed.data() + 28, 0);
        platform::storeU32(sealed.data() + 28, commset::commSetChecksum(sealed));
        if (commset::parseCommSetImage(sealed, set) == commset::CommSetLoaded) {
            // Whatever loads must save to an image that loads to the same set.
            commset::CommSet again;
            if (commset::parseCommSetImage(commset::buildCommSetImage(set), again) != commset::CommSetLoaded || !(again == set))
                __builtin_trap();
        }
    }
    return 0;
}
