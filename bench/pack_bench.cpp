// LZRW3-A and CRC-32 throughput on 64 KB blocks.
#include "crc.h"
#include "pack.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr size_t kBlock = 64 * 1024;

std::vector<uint8_t> TextLike()
{
    static const char* words[] = {"Einheit ", "Panzer ", "Mission ", "der ", "die ", "und ", "Feld ",
                                  "Munition ", "Treibstoff ", "\r\n", "Angriff ", "Gruppe ", "Spieler ",
                                  "Kampagne ", "Ziel ", "erreicht. "};
    std::mt19937 rng(1);
    std::vector<uint8_t> b;
    while (b.size() < kBlock) {
        const char* w = words[rng() % 16];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(kBlock);
    return b;
}

// 16-bit pixels of a 256-pixel-wide picture: gradients, flat areas and some noise.
std::vector<uint8_t> PictureLike()
{
    std::mt19937 rng(2);
    std::vector<uint8_t> b(kBlock);
    for (size_t i = 0; i < kBlock / 2; ++i) {
        size_t x = i % 256, y = i / 256;
        uint16_t px = (x < 96) ? 0x2945 : static_cast<uint16_t>(((x / 8) << 11) | ((y / 4) << 5) | (x ^ y) % 32);
        if (rng() % 16 == 0) px ^= static_cast<uint16_t>(rng() & 0x0821);
        b[2 * i] = static_cast<uint8_t>(px);
        b[2 * i + 1] = static_cast<uint8_t>(px >> 8);
    }
    return b;
}

void Compress(benchmark::State& state, const std::vector<uint8_t>& src)
{
    std::vector<uint8_t> wrk(LZRW3A_WORKMEM), dst(src.size() + 1024);
    size_t n = 0;
    for (auto _ : state) {
        LZRW3A_DoCompress(wrk.data(), src.data(), src.size(), dst.data(), dst.size(), &n);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
    state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(src.size());
}

void Decompress(benchmark::State& state, const std::vector<uint8_t>& src)
{
    std::vector<uint8_t> wrk(LZRW3A_WORKMEM), packed(src.size() + 1024), out(src.size());
    size_t n = 0, m = 0;
    LZRW3A_DoCompress(wrk.data(), src.data(), src.size(), packed.data(), packed.size(), &n);
    for (auto _ : state) {
        LZRW3A_DoDecompress(wrk.data(), packed.data(), n, out.data(), out.size(), &m);
        benchmark::DoNotOptimize(out.data());
    }
    if (m != src.size() || std::memcmp(out.data(), src.data(), m) != 0) state.SkipWithError("round trip failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}

void BM_Lzrw3aCompressText(benchmark::State& s) { Compress(s, TextLike()); }
void BM_Lzrw3aCompressPicture(benchmark::State& s) { Compress(s, PictureLike()); }
void BM_Lzrw3aDecompressText(benchmark::State& s) { Decompress(s, TextLike()); }
void BM_Lzrw3aDecompressPicture(benchmark::State& s) { Decompress(s, PictureLike()); }

void BM_Crc32(benchmark::State& state)
{
    std::vector<uint8_t> buf = TextLike();
    uint32_t crc = 0;
    for (auto _ : state) {
        crc = PACK_Crc32(buf.data(), buf.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}

void BM_Crc32Bytewise(benchmark::State& state)
{
    std::vector<uint8_t> buf = TextLike();
    for (auto _ : state) {
        uint32_t crc = 0;
        for (uint8_t b : buf) crc = PACK_Crc32Update(crc, b);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}

} // namespace

BENCHMARK(BM_Lzrw3aCompressText);
BENCHMARK(BM_Lzrw3aCompressPicture);
BENCHMARK(BM_Lzrw3aDecompressText);
BENCHMARK(BM_Lzrw3aDecompressPicture);
BENCHMARK(BM_Crc32);
BENCHMARK(BM_Crc32Bytewise);
