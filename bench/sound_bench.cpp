// Mixing cost of the sound layer: 64 looping voices of mixed formats and rates (so every voice is
// resampled or at least interpolated), one second of output per iteration. The counter
// "x_realtime" is seconds of audio mixed per second of run time, the multiple of real time.
#include "sound.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

plat::SoundBuffer* MakeVoice(plat::SoundDevice* dev, uint16_t bits, uint16_t channels, uint32_t rate,
                             uint32_t seed) {
    plat::SoundBufferDesc d;
    d.flags = plat::SNDBUF_STATIC | plat::SNDBUF_CTRLVOLUME | plat::SNDBUF_CTRLPAN | plat::SNDBUF_CTRLFREQUENCY;
    d.format.bitsPerSample = bits;
    d.format.channels = channels;
    d.format.samplesPerSec = rate;
    d.format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    d.format.avgBytesPerSec = rate * d.format.blockAlign;
    d.bytes = d.format.avgBytesPerSec * 3 / 4;  // 0.75 s, so loops wrap inside the second
    plat::SoundBuffer* b = nullptr;
    if (dev->CreateSoundBuffer(d, &b) != plat::DS_OK) return nullptr;
    void* p = nullptr;
    uint32_t n = 0;
    if (b->Lock(0, 0, &p, &n, plat::SNDLOCK_ENTIREBUFFER) != plat::DS_OK) return nullptr;
    auto* bytes = static_cast<uint8_t*>(p);
    uint32_t x = seed;
    for (uint32_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(x >> 16);
    }
    b->Unlock(p, n);
    b->SetVolume(-static_cast<int32_t>(seed % 8) * 300);
    b->SetPan(static_cast<int32_t>(seed % 5) * 1000 - 2000);
    return b;
}

void BM_Mix64VoicesOneSecond(benchmark::State& state) {
    plat::UseNullSoundDevice(true);
    plat::SoundDevice* dev = nullptr;
    if (plat::CreateSoundDevice(&dev) != plat::DS_OK) {
        state.SkipWithError("no null sound device");
        return;
    }
    static const uint32_t kRates[] = {11025, 22050, 44100, 8000};
    std::vector<plat::SoundBuffer*> voices;
    for (uint32_t i = 0; i < 64; ++i) {
        plat::SoundBuffer* b = MakeVoice(dev, (i & 1) ? 16 : 8, (i & 2) ? 2 : 1, kRates[(i >> 2) % 4], i + 1);
        if (b == nullptr || b->Play(plat::SNDPLAY_LOOPING) != plat::DS_OK) {
            state.SkipWithError("voice set-up failed");
            return;
        }
        voices.push_back(b);
    }
    const uint32_t frames = dev->Rate();
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    for (auto _ : state) {
        dev->Mix(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    for (plat::SoundBuffer* b : voices) b->Release();
    dev->Release();
    plat::UseNullSoundDevice(false);
}
BENCHMARK(BM_Mix64VoicesOneSecond)->Unit(benchmark::kMillisecond);

} // namespace
