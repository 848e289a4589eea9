// Allocation and release through the tracking table against plain malloc/free, with a given number
// of live blocks spread over the benchmark's threads. Each iteration releases a random live block
// and allocates a new one in its place, so the number of live blocks stays constant.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "blmem.h"

namespace {

struct TableOnce {
    TableOnce() { BL_InitBaseLib(32767); }
};

struct Rng {
    uint64_t s;
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s);
    }
};

struct Tracked {
    static void* Get(size_t n) { return BL_GETMEM(n); }
    static void Free(void* p) { BL_FREEMEM(p); }
};

struct Plain {
    static void* Get(size_t n) { return std::malloc(n); }
    static void Free(void* p) { std::free(p); }
};

template <class A>
void Replace(benchmark::State& state) {
    static TableOnce once;
    const size_t live = static_cast<size_t>(state.range(0)) / static_cast<size_t>(state.threads());
    Rng rng{0x9E3779B97F4A7C15ull + static_cast<uint64_t>(state.thread_index()) * 7919};
    std::vector<void*> blocks(live);
    for (auto& b : blocks) b = A::Get(16 + rng.Next() % 240);
    for (auto _ : state) {
        uint32_t r = rng.Next();
        size_t k = r % live;
        A::Free(blocks[k]);
        blocks[k] = A::Get(16 + (r >> 16) % 240);
        benchmark::DoNotOptimize(blocks[k]);
    }
    for (void* b : blocks) A::Free(b);
    state.SetItemsProcessed(state.iterations());
}

void Args(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(30000)->Threads(1)->Threads(4)->UseRealTime();
}

BENCHMARK(Replace<Plain>)->Name("malloc_free")->Apply(Args);
BENCHMARK(Replace<Tracked>)->Name("BL_GetMem_FreeMem")->Apply(Args);

} // namespace
