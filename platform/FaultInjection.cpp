/*
 * Holds one atomic error slot per fault point, with zero meaning unarmed. Because takeFault
 * empties a slot with exchange, only one caller receives an armed error.
 */
#include "platform/FaultInjection.h"

#include <array>
#include <atomic>

namespace wirelisk::platform {
namespace {

std::array<std::atomic<int>, static_cast<std::size_t>(FaultPoint::Count)> armed {};

} // namespace

void armFault(FaultPoint point, int winsockError)
{
    armed[static_cast<std::size_t>(point)].store(winsockError);
}

int takeFault(FaultPoint point)
{
    auto& slot = armed[static_cast<std::size_t>(point)];
    // A plain load first, so that unarmed points skip the read-modify-write.
    if (slot.load(std::memory_order_relaxed) == 0)
        return 0;
    return slot.exchange(0);
}

void disarmAllFaults()
{
    for (auto& slot : armed)
        slot.store(0);
}

} // namespace wirelisk::platform
