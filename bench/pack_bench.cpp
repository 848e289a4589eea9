// LZRW3-A and CRC-32 throughput on 64 KB blocks, each beside its reference in the same run:
// - compression beside a plain C compressor written from the block format (lzrw3a_ref.c), which
//   must give the same bytes, on text, picture and random blocks;
// - decompression beside the plain C decompressor there (which trusts its block, where ours
//   checks every item against both buffers) on text, prose and picture blocks;
// - CRC-32 beside zlib's crc32() (when built with zlib), and with the table method forced.
#include "crc.h"
#include "lzrw3a_ref.h"
#include "pack.h"

#include <benchmark/benchmark.h>
#ifdef TOLVERN_BENCH_ZLIB
#include <zlib.h>
#endif

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Every generator below returns exactly this many bytes, and the packing buffers add 1024 bytes of
// room on top of it.
constexpr size_t kBlock = 64 * 1024;

std::vector<uint8_t> TextLike()
{
    static const char* words[] = {"Einheit ", "Panzer ", "Mission ", "der ", "die ", "und ", "Feld ",
                                  "Munition ", "Treibstoff ", "\r\n", "Angriff ", "Gruppe ", "Spieler ",
                                  "Kampagne ", "Ziel ", "erreicht. "};
    // A fixed seed gives the same block on every run, so figures from different runs compare.
    std::mt19937 rng(1);
    std::vector<uint8_t> b;
    while (b.size() < kBlock) {
        // The modulus must match the sixteen entries of words; a word added without changing it
        // would never be drawn.
        const char* w = words[rng() % 16];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    // The loop overshoots by up to one word's length; resize cuts the last word so the block is
    // exactly kBlock.
    b.resize(kBlock);
    return b;
}

// Prose-like text: 400 words built from syllables, drawn with a Zipf-like bias, with commas and
// full stops; fewer and shorter repeats than TextLike.
std::vector<uint8_t> ProseLike()
{
    static const char* syllables[] = {"ein", "ge", "be", "ver", "der", "die", "an", "auf", "zu", "sch", "ung", "en",
                                      "er", "lich", "keit", "tr", "st", "ff", "ha", "mo", "ra", "ti", "on", "el"};
    std::mt19937 rng(4);
    std::vector<std::string> words;
    for (int w = 0; w < 400; ++w) {
        std::string word;
        // n is set once when the loop starts, so each word has 1 to 4 syllables drawn from all 24.
        for (unsigned k = 0, n = 1 + rng() % 4; k < n; ++k) word += syllables[rng() % 24];
        // About one word in five gets a capital; every syllable starts with a lowercase letter, so
        // the subtraction gives its uppercase form.
        if (rng() % 5 == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        words.push_back(word);
    }
    std::vector<uint8_t> b;
    while (b.size() < kBlock) {
        // The product of two uniform draws favours the first words, as real word use does.
        const std::string& w = words[(rng() % 400) * (rng() % 400) / 400];
        b.insert(b.end(), w.begin(), w.end());
        const unsigned r = rng() % 16;
        // r runs 0..15, so each of the three punctuated separators comes 1 time in 16 and a plain
        // space 13 times in 16.
        const char* sep = r == 0 ? ". " : r == 1 ? ", " : r == 2 ? ".\r\n" : " ";
        b.insert(b.end(), sep, sep + std::strlen(sep));
    }
    b.resize(kBlock);
    return b;
}

// 16-bit pixels of a 256-pixel-wide picture: gradients, flat areas and some noise.
std::vector<uint8_t> PictureLike()
{
    std::mt19937 rng(2);
    std::vector<uint8_t> b(kBlock);
    // 32768 pixels of 2 bytes fill the block: 128 rows of 256.
    for (size_t i = 0; i < kBlock / 2; ++i) {
        size_t x = i % 256, y = i / 256;
        // Left of x = 96 the colour is one constant. Elsewhere each field stays within its 5 bits,
        // since x / 8 and y / 4 are at most 31. For x = 100, y = 8 this gives (12 << 11) | (2 <<
        // 5) | 12.
        uint16_t px = (x < 96) ? 0x2945 : static_cast<uint16_t>(((x / 8) << 11) | ((y / 4) << 5) | (x ^ y) % 32);
        // On average one pixel in 16 has some of its bits flipped by the noise.
        if (rng() % 16 == 0) px ^= static_cast<uint16_t>(rng() & 0x0821);
        // Low byte first, so the block holds the pixels in little-endian order.
        b[2 * i] = static_cast<uint8_t>(px);
        b[2 * i + 1] = static_cast<uint8_t>(px >> 8);
    }
    return b;
}

std::vector<uint8_t> RandomBlock()
{
    std::mt19937 rng(3);
    std::vector<uint8_t> b(kBlock);
    // Keeps only the top 8 bits of each 32-bit draw.
    for (auto& x : b) x = static_cast<uint8_t>(rng() >> 24);
    return b;
}

// The reference compressor's block for src.
std::vector<uint8_t> ReferenceBlock(const std::vector<uint8_t>& src)
{
    std::vector<const unsigned char*> table(LZRW3A_REF_TABLE);
    std::vector<uint8_t> dst(src.size() + 1024);
    // Trimming to the returned length lets the comparison in Compress check exactly the bytes
    // produced.
    dst.resize(lzrw3a_ref_compress(src.data(), src.size(), dst.data(), table.data()));
    return dst;
}

void Compress(benchmark::State& state, const std::vector<uint8_t>& src)
{
    std::vector<uint8_t> wrk(LZRW3A_WORKMEM), dst(src.size() + 1024);
    size_t n = 0;
    for (auto _ : state) {
        // Every iteration packs the same input, so n after the loop is the size of any one pass.
        LZRW3A_DoCompress(wrk.data(), src.data(), src.size(), dst.data(), dst.size(), &n);
        benchmark::DoNotOptimize(dst.data());
    }
    dst.resize(n);
    // The check runs after the timed loop, so it costs nothing in the figures; a mismatch marks
    // the result as an error instead of reporting it.
    if (dst != ReferenceBlock(src)) state.SkipWithError("block differs from the reference compressor's");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
    // Packed size over original size: 32768 bytes from 65536 gives 0.5, and above 1 means the
    // block grew.
    state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(src.size());
}

void CompressReference(benchmark::State& state, const std::vector<uint8_t>& src)
{
    std::vector<const unsigned char*> table(LZRW3A_REF_TABLE);
    std::vector<uint8_t> dst(src.size() + 1024);
    size_t n = 0;
    for (auto _ : state) {
        n = lzrw3a_ref_compress(src.data(), src.size(), dst.data(), table.data());
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
    state.counters["ratio"] = static_cast<double>(n) / static_cast<double>(src.size());
}

void Decompress(benchmark::State& state, const std::vector<uint8_t>& src)
{
    std::vector<uint8_t> wrk(LZRW3A_WORKMEM), packed(src.size() + 1024), out(src.size());
    size_t n = 0, m = 0;
    // Compressed once before timing, so the loop measures decompression alone; n, not the buffer
    // size, bounds what the decompressor reads.
    LZRW3A_DoCompress(wrk.data(), src.data(), src.size(), packed.data(), packed.size(), &n);
    for (auto _ : state) {
        LZRW3A_DoDecompress(wrk.data(), packed.data(), n, out.data(), out.size(), &m);
        benchmark::DoNotOptimize(out.data());
    }
    // out and m come from the last iteration; every pass decodes the same block.
    if (m != src.size() || std::memcmp(out.data(), src.data(), m) != 0) state.SkipWithError("round trip failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}

void DecompressReference(benchmark::State& state, const std::vector<uint8_t>& src)
{
    // The reference decoder gets the reference compressor's block, the same bytes Compress
    // requires of ours.
    const std::vector<uint8_t> packed = ReferenceBlock(src);
    std::vector<const unsigned char*> table(LZRW3A_REF_TABLE);
    std::vector<uint8_t> out(src.size());
    size_t m = 0;
    for (auto _ : state) {
        m = lzrw3a_ref_decompress(packed.data(), packed.size(), out.data(), table.data());
        benchmark::DoNotOptimize(out.data());
    }
    if (m != src.size() || std::memcmp(out.data(), src.data(), m) != 0) state.SkipWithError("round trip failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}

void BM_Lzrw3aCompressText(benchmark::State& s) { Compress(s, TextLike()); }
void BM_Lzrw3aCompressText_Reference(benchmark::State& s) { CompressReference(s, TextLike()); }
void BM_Lzrw3aCompressProse(benchmark::State& s) { Compress(s, ProseLike()); }
void BM_Lzrw3aCompressProse_Reference(benchmark::State& s) { CompressReference(s, ProseLike()); }
void BM_Lzrw3aCompressPicture(benchmark::State& s) { Compress(s, PictureLike()); }
void BM_Lzrw3aCompressPicture_Reference(benchmark::State& s) { CompressReference(s, PictureLike()); }
void BM_Lzrw3aCompressRandom(benchmark::State& s) { Compress(s, RandomBlock()); }
void BM_Lzrw3aCompressRandom_Reference(benchmark::State& s) { CompressReference(s, RandomBlock()); }
void BM_Lzrw3aDecompressText(benchmark::State& s) { Decompress(s, TextLike()); }
void BM_Lzrw3aDecompressText_Reference(benchmark::State& s) { DecompressReference(s, TextLike()); }
void BM_Lzrw3aDecompressProse(benchmark::State& s) { Decompress(s, ProseLike()); }
void BM_Lzrw3aDecompressProse_Reference(benchmark::State& s) { DecompressReference(s, ProseLike()); }
void BM_Lzrw3aDecompressPicture(benchmark::State& s) { Decompress(s, PictureLike()); }
void BM_Lzrw3aDecompressPicture_Reference(benchmark::State& s) { DecompressReference(s, PictureLike()); }

void Crc32(benchmark::State& state, int method)
{
    // The method in use is restored at the end, so the benchmarks that follow run with the one
    // that was set before.
    const int was = PACK_Crc32Method();
    if (PACK_Crc32UseMethod(method) != 0) {
        state.SkipWithError("method not available on this processor");
        return;
    }
    std::vector<uint8_t> buf = TextLike();
    uint32_t crc = 0;
    for (auto _ : state) {
        crc = PACK_Crc32(buf.data(), buf.size());
        benchmark::DoNotOptimize(crc);
    }
    // Restored before the counters are set; the early return above skips this.
    PACK_Crc32UseMethod(was);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}

// Whatever the processor offers (carry-less multiply where it exists).
void BM_Crc32(benchmark::State& state) { Crc32(state, PACK_Crc32Method()); }
// Forces the table method, so it can be compared with whatever BM_Crc32 picks on this processor.
void BM_Crc32Table(benchmark::State& state) { Crc32(state, PACK_CRC32_TABLE); }

#ifdef TOLVERN_BENCH_ZLIB
// zlib's CRC-32 starts from all ones and inverts; the work per byte is the same.
void BM_Crc32_Zlib(benchmark::State& state)
{
    std::vector<uint8_t> buf = TextLike();
    for (auto _ : state) {
        // The cast to uInt holds for a 64 KB block.
        uLong crc = crc32(0L, buf.data(), static_cast<uInt>(buf.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}
#endif

void BM_Crc32Bytewise(benchmark::State& state)
{
    std::vector<uint8_t> buf = TextLike();
    for (auto _ : state) {
        // Starts from 0 in each iteration, so every pass does the same 65536 updates.
        uint32_t crc = 0;
        // One call per byte measures the cost of updating byte by byte against the block call of
        // BM_Crc32.
        for (uint8_t b : buf) crc = PACK_Crc32Update(crc, b);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.size()));
}

} // namespace

// Each benchmark is registered next to its reference, so the two print side by side.
BENCHMARK(BM_Lzrw3aCompressText);
BENCHMARK(BM_Lzrw3aCompressText_Reference);
BENCHMARK(BM_Lzrw3aCompressProse);
BENCHMARK(BM_Lzrw3aCompressProse_Reference);
BENCHMARK(BM_Lzrw3aCompressPicture);
BENCHMARK(BM_Lzrw3aCompressPicture_Reference);
BENCHMARK(BM_Lzrw3aCompressRandom);
BENCHMARK(BM_Lzrw3aCompressRandom_Reference);
BENCHMARK(BM_Lzrw3aDecompressText);
BENCHMARK(BM_Lzrw3aDecompressText_Reference);
BENCHMARK(BM_Lzrw3aDecompressProse);
BENCHMARK(BM_Lzrw3aDecompressProse_Reference);
BENCHMARK(BM_Lzrw3aDecompressPicture);
BENCHMARK(BM_Lzrw3aDecompressPicture_Reference);
BENCHMARK(BM_Crc32);
BENCHMARK(BM_Crc32Table);
#ifdef TOLVERN_BENCH_ZLIB
// Registered only in builds with zlib, matching the guarded definition above.
BENCHMARK(BM_Crc32_Zlib);
#endif
BENCHMARK(BM_Crc32Bytewise);
