// Table-driven checksums. PACK_Crc32 runs over 16 bytes per step with slicing tables; every
// result equals the byte-by-byte definition.
#include "crc.h"

#include <array>
#include <cstring>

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

uint32_t PACK_Crc32(const void* buffer, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uint32_t crc = 0;
    if (!p) return crc;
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
