#pragma once
// RandomRegionState: a running port's random-region generator. It keeps the port's regions, one
// block of random bytes per region and the time of the last generation, and writes the blocks
// over copies of the data the port sends. The port controller owns one per port and rebuilds it
// (reset) at every start of the port.
//
// Thread safety: every member function takes the state's mutex for its whole work, so the
// user-interface thread (send command, reply) and engine threads (periodic send) may share one
// state; one generation then serves all of them until the next is due. Each caller passes its
// own thread's Rand.
//
// Blocks are generated lazily: a generation produces, for each region, only the bytes that fall
// inside the data being sent, and a later call within the same refresh interval that meets longer
// data extends the blocks with further values (the bytes already handed out stay as they were).
// So a region reaching far beyond the send data (up to 4 GiB by its addresses) never costs more
// memory than the data itself.
#include "bintools/RandomRegion.h"
#include "bintools/RandomRegionRand.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace wirelisk::bintools {

class RandomRegionState {
public:
    RandomRegionState() = default;
    RandomRegionState(const RandomRegionState&) = delete;
    RandomRegionState& operator=(const RandomRegionState&) = delete;

    // Installs the regions, discards all blocks and sets the last generation time to 0 so that
    // the next apply generates. refreshSeconds 0 (or below) generates before every apply.
    void reset(std::vector<RandomRegion> regions, int refreshSeconds);

    // Returns a copy of `data` with the blocks written over it. Generates first when the refresh
    // interval is 0 or the last generation time plus the interval is earlier than nowSeconds.
    // Regions are written in list order: a region starting at or beyond the end of the data is
    // skipped, one reaching past the end is cut there, one whose end lies below its start is
    // skipped.
    Bytes apply(ByteSpan data, std::int64_t nowSeconds, Rand& rand);

    // The same with the wall clock (seconds since the epoch) and the calling thread's generator.
    Bytes apply(ByteSpan data);

    std::vector<RandomRegion> regions() const;
    int refreshSeconds() const;

private:
    bool due(std::int64_t nowSeconds) const;

    mutable std::mutex mutex_;
    std::vector<RandomRegion> regions_;
    std::vector<Bytes> blocks_;
    std::int64_t lastGeneration_ = 0;
    int refreshSeconds_ = 0;
    bool generated_ = false; // a generation has happened since the last reset
};

} // namespace wirelisk::bintools
