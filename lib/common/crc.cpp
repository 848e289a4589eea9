// Table-driven checksums. PACK_Crc32 folds 64 bytes per step with carry-less multiplication where
// the processor has it, and otherwise runs over 16 bytes per step with slicing tables; every
// result equals the byte-by-byte definition.
#include "crc.h"

#include <array>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CRC_HAVE_CLMUL 1
#else
#define CRC_HAVE_CLMUL 0
#endif

namespace {

constexpr int kSlices = 16;

using Slices = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr Slices MakeCrc32Slices()
{
    Slices t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    // t[s][i]: the CRC of byte i followed by s zero bytes.
    for (int s = 1; s < kSlices; ++s) {
        for (int i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
    return t;
}

constexpr std::array<uint32_t, 256> MakeCrc16Table()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 8;
        for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? ((c << 1) ^ 0x1021) : (c << 1);
        t[i] = c & 0xFFFF;
    }
    return t;
}

constexpr Slices kCrc32 = MakeCrc32Slices();
constexpr std::array<uint32_t, 256> kCrc16 = MakeCrc16Table();

static_assert(kCrc32[0][1] == 0x77073096u);
static_assert(kCrc16[1] == 0x1021u);

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

} // namespace

const uint32_t PACK_Crc32Table[256] = {
#define R(i) kCrc32[0][i]
#define R4(i) R(i), R(i + 1), R(i + 2), R(i + 3)
#define R16(i) R4(i), R4(i + 4), R4(i + 8), R4(i + 12)
#define R64(i) R16(i), R16(i + 16), R16(i + 32), R16(i + 48)
    R64(0), R64(64), R64(128), R64(192)
#undef R
#define R(i) kCrc16[i]
};
const uint32_t PACK_Crc16Table[256] = {R64(0), R64(64), R64(128), R64(192)};
#undef R
#undef R4
#undef R16
#undef R64

uint32_t PACK_Crc32Update(uint32_t crc, uint8_t byte) { return kCrc32[0][(crc ^ byte) & 0xFF] ^ (crc >> 8); }

namespace {

uint32_t Crc32Table(uint32_t crc, const uint8_t* p, size_t length)
{
    const auto& t = kCrc32;
    while (length >= 16) {
        uint32_t a = Load32(p) ^ crc;
        uint32_t b = Load32(p + 4);
        uint32_t c = Load32(p + 8);
        uint32_t d = Load32(p + 12);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
        p += 16;
        length -= 16;
    }
    while (length--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if CRC_HAVE_CLMUL
// Folding with carry-less multiplication (the method of Gopal et al., "Fast CRC Computation for
// Generic Polynomials Using PCLMULQDQ Instruction", Intel 2009), in the bit-reflected domain of
// the polynomial 0xEDB88320. Four 128-bit lanes are folded forward 64 bytes at a time, then
// into one lane, which is reduced to 64 and finally (Barrett) to 32 bits. Needs length >= 64 and
// a multiple of 16; the caller runs the rest through the tables.
// Constants: k1 = x^(4*128+32) mod P, k2 = x^(4*128-32) mod P (64-byte fold), k3 = x^(128+32)
// mod P, k4 = x^(128-32) mod P (16-byte fold), k5 = x^64 mod P, each bit-reflected and shifted
// by one; P' = the polynomial with its top bit, mu = floor(x^64 / P), both reflected.
#define CRC_CLMUL_TARGET __attribute__((target("sse2,pclmul")))

CRC_CLMUL_TARGET inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// x folded 128 bits forward by the constant pair k, plus the next data block.
CRC_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

CRC_CLMUL_TARGET uint32_t Crc32Clmul(uint32_t crc, const uint8_t* buf, size_t len)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596LL, 0x0154442bd4LL);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009eLL, 0x01751997d0LL);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124LL);
    const __m128i poly = _mm_set_epi64x(0x01f7011641LL, 0x01db710641LL);
    const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);

    __m128i x1 = _mm_xor_si128(Load128(buf), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load128(buf + 16);
    __m128i x3 = Load128(buf + 32);
    __m128i x4 = Load128(buf + 48);
    buf += 64;
    len -= 64;
    while (len >= 64) {
        x1 = Fold(x1, k1k2, Load128(buf));
        x2 = Fold(x2, k1k2, Load128(buf + 16));
        x3 = Fold(x3, k1k2, Load128(buf + 32));
        x4 = Fold(x4, k1k2, Load128(buf + 48));
        buf += 64;
        len -= 64;
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (len >= 16) {
        x1 = Fold(x1, k3k4, Load128(buf));
        buf += 16;
        len -= 16;
    }

    // 128 to 64 bits.
    __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), k5, 0x00), _mm_srli_si128(x, 4));
    // Barrett reduction to 32 bits.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    x = _mm_xor_si128(x, t);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
}

bool HaveClmul()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}
#else
bool HaveClmul() { return false; }
#endif

// Below this length the tables are faster than setting up the folding.
constexpr size_t kClmulMinimum = 64;

// -1 until the first call decides.
std::atomic<int> g_method{-1};

int Method()
{
    int m = g_method.load(std::memory_order_relaxed);
    if (m < 0) {
        m = HaveClmul() ? PACK_CRC32_CLMUL : PACK_CRC32_TABLE;
        g_method.store(m, std::memory_order_relaxed);
    }
    return m;
}

} // namespace

int PACK_Crc32Method() { return Method(); }

int PACK_Crc32UseMethod(int method)
{
    if (method == PACK_CRC32_TABLE || (method == PACK_CRC32_CLMUL && HaveClmul())) {
        g_method.store(method, std::memory_order_relaxed);
        return 0;
    }
    return -1;
}

uint32_t PACK_Crc32(const void* buffer, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uint32_t crc = 0;
    if (!p) return crc;
#if CRC_HAVE_CLMUL
    if (length >= kClmulMinimum && Method() == PACK_CRC32_CLMUL) {
        const size_t folded = length & ~static_cast<size_t>(15);
        crc = Crc32Clmul(crc, p, folded);
        p += folded;
        length -= folded;
    }
#endif
    return Crc32Table(crc, p, length);
}

int PACK_CheckCrc32(const void* buffer, size_t length, uint32_t expected)
{
    return PACK_Crc32(buffer, length) == expected ? 1 : 0;
}

uint32_t PACK_Crc16Update(uint32_t crc, uint8_t byte) { return (crc << 8) ^ kCrc16[((crc >> 8) ^ byte) & 0xFF]; }

uint32_t PACK_Crc16UpdateAugmented(uint32_t crc, uint8_t byte) { return kCrc16[(crc >> 8) & 0xFF] ^ (crc << 8) ^ byte; }

uint8_t PACK_Xor(const void* buffer, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uint8_t x = 0;
    if (!p) return x;
    for (size_t i = 0; i < length; ++i) x ^= p[i];
    return x;
}
