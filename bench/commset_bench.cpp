// Saving and loading a communication set with a large send data block.
#include "commset/CommSetFile.h"

#include <benchmark/benchmark.h>

using namespace wirelisk;

static void BM_CommSetBuildAndParse(benchmark::State& state)
{
    commset::CommSet set;
    // The send data block is range(0) bytes, from 1 KiB to 16 MiB.
    set.sendData.assign(static_cast<std::size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        const Bytes image = commset::buildCommSetImage(set);
        commset::CommSet loaded;
        benchmark::DoNotOptimize(commset::parseCommSetImage(image, loaded));
    }
    // The throughput counts the send data once per iteration, although each iteration both builds
    // and parses it.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CommSetBuildAndParse)->Arg(1024)->Arg(1 << 20)->Arg(16 << 20);
