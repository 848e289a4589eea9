// LZRW3-A. Both sides keep a 4096-entry table (512 partitions of 8) that says where earlier
// strings stand; a copy item names a table entry rather than an offset. The table holds 32-bit
// values: 0 for the constant start string, otherwise a position in the data plus 1, so the
// working memory is the same on every word size.
#include "pack.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kFlagCompress = 0;
constexpr uint32_t kFlagCopy = 1;
constexpr size_t kFlagBytes = 4;
constexpr size_t kTableLength = 4096;
constexpr unsigned kDepthMask = 7;
constexpr size_t kMaxRawItem = 18;
constexpr size_t kGroupItems = 16;
constexpr size_t kMaxRawGroup = kGroupItems * kMaxRawItem;
constexpr uint32_t kTopWord = 0xFFFF0000u;

// Every table entry refers to the start of this string at the start of a block. With its
// terminator it is 19 bytes, so the 18 bytes a comparison reads stay inside it.
const uint8_t kStart[] = "123456789012345678";

const LZRW3A_IDENTITY kIdentity = {
    0x01B90B91u,
    static_cast<uint32_t>(LZRW3A_WORKMEM),
    "LZRW3-A",
    "1.0",
    "15-Jul-1990",
    "Public domain.",
    "-",
    "-",
    "-",
};

inline uint32_t Hash(const uint8_t* p)
{
    uint32_t v = (static_cast<uint32_t>(p[0]) << 8) ^ (static_cast<uint32_t>(p[1]) << 4) ^ p[2];
    return (((40543u * v) >> 4) & 0x1FF) << 3;
}

uint32_t* Table(void* wrkMem)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(wrkMem);
    a = (a + 3) & ~static_cast<uintptr_t>(3);
    return reinterpret_cast<uint32_t*>(a);
}

// Eight bytes with byte k in bits 8k..8k+7.
inline uint64_t LoadHeads(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// Length of the common prefix of s and p, at most 18, without branches (which candidate wins
// is data-dependent and defeats branch prediction). Both must have 18 readable bytes.
inline unsigned MatchLength(const uint8_t* s, const uint8_t* p)
{
#if defined(__SSE2__)
    // Bytes 0..15 and 2..17; where the two overlap they agree.
    auto equal16 = [](const uint8_t* x, const uint8_t* y) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    };
    const uint32_t equal = equal16(s, p) | (equal16(s + 2, p + 2) << 2);
#else
    uint32_t equal = 0;
    for (unsigned k = 0; k < kMaxRawItem; ++k) equal |= static_cast<uint32_t>(s[k] == p[k]) << k;
#endif
    // Bit 18 of ~equal is always set, so the count stops at 18.
    return static_cast<unsigned>(__builtin_ctz(~equal));
}

// Copies len (3..18) bytes between ranges that do not overlap, as two loads and two stores that
// may overlap each other: no bytes outside the len are touched.
inline void CopyShort(uint8_t* to, const uint8_t* from, size_t len)
{
    if (len >= 16) {
        uint8_t a[16], b[16];
        std::memcpy(a, from, 16);
        std::memcpy(b, from + len - 16, 16);
        std::memcpy(to, a, 16);
        std::memcpy(to + len - 16, b, 16);
    } else if (len >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + len - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + len - 8, &b, 8);
    } else if (len >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + len - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + len - 4, &b, 4);
    } else {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
}

// Copies n (1..16) bytes between ranges that do not overlap, touching no byte outside them.
inline void CopyRun(uint8_t* to, const uint8_t* from, size_t n)
{
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else {
        for (size_t k = 0; k < n; ++k) to[k] = from[k];
    }
}

} // namespace

const LZRW3A_IDENTITY* LZRW3A_Identity() { return &kIdentity; }

int LZRW3A_DoCompress(void* wrkMem, const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCapacity,
                      size_t* dstLen)
{
    if (dstLen) *dstLen = 0;
    if (!wrkMem || !dst || !dstLen || (!src && srcLen) || srcLen > LZRW3A_MAX_BLOCK ||
        dstCapacity < srcLen + LZRW3A_OVERRUN)
        return -1;

    uint32_t* hash = Table(wrkMem);
    for (size_t k = 0; k < kTableLength; ++k) hash[k] = 0;

    dst[0] = kFlagCompress;
    dst[1] = dst[2] = dst[3] = 0;
    size_t o = kFlagBytes;
    size_t ctrl = o;
    o += 2;
    uint32_t control = kTopWord;
    int h1 = -1;  // partitions of the last two literals not yet entered into the table
    int h2 = -1;
    unsigned cycle = 0;
    size_t i = 0;

    // Beside each entry, the first byte of the string it refers to: one 8-byte load then tells
    // which of a partition's 8 candidates can match at all, so a block where few do (random data,
    // pictures) skips most string loads. The bytes live on the stack; the entries' layout in the
    // working memory stays as it is.
    alignas(8) uint8_t heads[kTableLength];
    std::memset(heads, kStart[0], sizeof heads);

    auto update = [&](int base, size_t pos) {
        hash[base + cycle] = static_cast<uint32_t>(pos + 1);
        heads[base + cycle] = src[pos];
        cycle = (cycle + 1) & kDepthMask;
    };
    // Where entry e refers to, as bases[e != 0] + e: an indexed load instead of a branch, which
    // the entries still empty at the start would make mispredict.
    const uintptr_t bases[2] = {reinterpret_cast<uintptr_t>(kStart), reinterpret_cast<uintptr_t>(src) - 1};

    for (;;) {
        if (o > srcLen) {
            // The items would not be shorter than the data: store it unchanged.
            dst[0] = kFlagCopy;
            dst[1] = dst[2] = dst[3] = 0;
            if (srcLen) std::memcpy(dst + kFlagBytes, src, srcLen);
            *dstLen = srcLen + kFlagBytes;
            return 0;
        }
        size_t remaining = srcLen - i;
        int unroll = 16;
        if (remaining < kMaxRawGroup) {
            unroll = 1;
            if (remaining < kMaxRawItem) {
                if (remaining == 0) break;
                // The last few bytes go out as literals; nothing searches the table after them.
                dst[o++] = src[i++];
                control &= ~0x10000u;
                control >>= 1;
                unroll = 0;
            }
        }
        for (; unroll > 0; --unroll) {
            const size_t ziv = i;
            const uint8_t* s = src + i;
            const int b = static_cast<int>(Hash(s));
            // Byte d of `hits` has its top bit set when candidate d starts with s's first byte
            // (and, rarely, above such a byte: a wasted comparison, never a missed one).
            const uint64_t x = LoadHeads(heads + b) ^ (0x0101010101010101ull * s[0]);
            uint64_t hits = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
            unsigned bestLen = 0;
            unsigned bestPos = 0;
            // Candidates in table order; only one whose byte at the best length so far agrees can
            // be longer, so on repetitive data (where most share their first bytes) a single
            // compare drops most of them. A longer one wins; the lower keeps a tie.
            if (hits && (hits & (hits - 1)) == 0) {
                const unsigned d = static_cast<unsigned>(__builtin_ctzll(hits)) / 8;
                const uint32_t e = hash[b + d];
                bestLen = MatchLength(s, reinterpret_cast<const uint8_t*>(bases[e != 0] + e));
                bestPos = d;
                hits = 0;
            }
            while (hits) {
                const unsigned d = static_cast<unsigned>(__builtin_ctzll(hits)) / 8;
                hits &= hits - 1;
                const uint32_t e = hash[b + d];
                const uint8_t* p = reinterpret_cast<const uint8_t*>(bases[e != 0] + e);
                if (p[bestLen] != s[bestLen]) continue;
                const unsigned len = MatchLength(s, p);
                if (len > bestLen) {
                    bestLen = len;
                    bestPos = d;
                    if (len == kMaxRawItem) break;
                }
            }
            if (bestLen < 3) {
                dst[o++] = src[i++];
                control &= ~0x10000u;
                if (h2 >= 0) update(h2, ziv - 2);
                h2 = h1;
                h1 = b;
            } else {
                unsigned index = static_cast<unsigned>(b) + bestPos;
                dst[o++] = static_cast<uint8_t>(((index & 0xF00) >> 4) | (bestLen - 3));
                dst[o++] = static_cast<uint8_t>(index & 0xFF);
                i += bestLen;
                if (h1 >= 0) {
                    if (h2 >= 0) {
                        update(h2, ziv - 2);
                        h2 = -1;
                    }
                    update(h1, ziv - 1);
                    h1 = -1;
                }
                update(b, ziv);
            }
            control >>= 1;
        }
        if ((control & kTopWord) == 0) {
            dst[ctrl] = static_cast<uint8_t>(control & 0xFF);
            dst[ctrl + 1] = static_cast<uint8_t>((control >> 8) & 0xFF);
            ctrl = o;
            o += 2;
            control = kTopWord;
        }
    }

    // The unused bits of the last control word end up as ones.
    while (control & kTopWord) control >>= 1;
    dst[ctrl] = static_cast<uint8_t>(control & 0xFF);
    dst[ctrl + 1] = static_cast<uint8_t>((control >> 8) & 0xFF);
    if (ctrl + 2 == o) o -= 2;  // a group without items
    *dstLen = o;
    return 0;
}

int LZRW3A_DoDecompress(void* wrkMem, const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCapacity,
                        size_t* dstLen)
{
    if (dstLen) *dstLen = 0;
    if (!wrkMem || !src || !dstLen || (!dst && dstCapacity) || srcLen < kFlagBytes)
        return -1;

    if (src[0] == kFlagCopy) {
        size_t n = srcLen - kFlagBytes;
        if (n > dstCapacity) return -1;
        if (n) std::memcpy(dst, src + kFlagBytes, n);
        *dstLen = n;
        return 0;
    }
    if (dstCapacity > LZRW3A_MAX_BLOCK) dstCapacity = LZRW3A_MAX_BLOCK;

    uint32_t* hash = Table(wrkMem);
    for (size_t k = 0; k < kTableLength; ++k) hash[k] = 0;

    size_t ip = kFlagBytes;
    size_t op = 0;
    uint32_t control = 1;
    unsigned literals = 0;  // literals not yet entered into the table (0..2)
    unsigned cycle = 0;

    auto update = [&](uint32_t base, size_t pos) {
        hash[base + cycle] = static_cast<uint32_t>(pos + 1);
        cycle = (cycle + 1) & kDepthMask;
    };
    // One item; the caller has made sure that its bytes are there to read and that its longest
    // copy fits the destination. False for a table entry that does not name earlier output.
    auto literal = [&]() {
        dst[op++] = src[ip++];
        if (++literals == 3) {
            const size_t r = op - 3;
            update(Hash(dst + r), r);
            literals = 2;
        }
    };
    auto copy = [&](size_t len, unsigned index) {
        const uint32_t e = hash[index];
        const size_t z = op;
        uint8_t* to = dst + op;
        if (e == 0) {
            CopyShort(to, kStart, len);
        } else {
            const size_t from = e - 1;
            if (from >= op) return false;  // cannot happen: entries only name earlier output
            const size_t distance = op - from;
            const uint8_t* at = dst + from;
            if (distance >= len) {
                CopyShort(to, at, len);
            } else if (distance >= 8) {
                // Overlapping, but each 8-byte step reads only what is already written.
                size_t k = 0;
                for (; k + 8 <= len; k += 8) std::memcpy(to + k, at + k, 8);
                for (; k < len; ++k) to[k] = at[k];
            } else {
                // Closer than a step: the copy repeats its first `distance` bytes. Eight of them
                // in that rhythm, stored at steps of a whole number of periods.
                static const uint8_t kWholePeriods[8] = {0, 8, 8, 6, 8, 5, 6, 7};
                uint8_t pattern[8];
                for (size_t k = 0; k < 8; ++k) pattern[k] = k < distance ? at[k] : pattern[k - distance];
                const size_t step = kWholePeriods[distance];
                size_t k = 0;
                for (; k + 8 <= len; k += step) std::memcpy(to + k, pattern, 8);
                for (; k < len; ++k) to[k] = at[k];
            }
        }
        op += len;
        if (literals > 0) {
            const size_t r = z - literals;
            update(Hash(dst + r), r);
            if (literals == 2) update(Hash(dst + r + 1), r + 1);
            literals = 0;
        }
        update(index & ~kDepthMask, z);
        return true;
    };

    while (ip != srcLen) {
        if (control == 1) {
            if (srcLen - ip < 2) return -1;
            control = 0x10000u | src[ip] | (static_cast<uint32_t>(src[ip + 1]) << 8);
            ip += 2;
            if (srcLen - ip >= 2 * kGroupItems && dstCapacity - op >= kMaxRawGroup) {
                // The whole group's items can be read and written: no check per item. The block
                // cannot end inside the group either, since 16 items take at most these bytes.
                // Literals go in runs: the bits up to the next copy (the group's end marker
                // stops the count).
                for (unsigned left = kGroupItems; left > 0;) {
                    if (control & 1) {
                        const unsigned c1 = src[ip];
                        const unsigned index = ((c1 & 0xF0) << 4) | src[ip + 1];
                        ip += 2;
                        if (!copy((c1 & 0x0F) + 3, index)) return -1;
                        control >>= 1;
                        --left;
                    } else {
                        const unsigned n = static_cast<unsigned>(__builtin_ctz(control));
                        CopyRun(dst + op, src + ip, n);
                        // The table takes each literal once two more bytes follow it, in order,
                        // the pending ones from before the run first.
                        const size_t first = op - literals;
                        ip += n;
                        op += n;
                        for (size_t r = first; r + 3 <= op; ++r) update(Hash(dst + r), r);
                        literals = literals + n >= 2 ? 2 : literals + n;
                        control >>= n;
                        left -= n;
                    }
                }
                continue;
            }
        }
        if (control & 1) {
            if (srcLen - ip < 2) return -1;
            const unsigned c1 = src[ip];
            const unsigned index = ((c1 & 0xF0) << 4) | src[ip + 1];
            ip += 2;
            const size_t len = (c1 & 0x0F) + 3;
            if (dstCapacity - op < len) return -1;
            if (!copy(len, index)) return -1;
        } else {
            if (ip >= srcLen || op >= dstCapacity) return -1;
            literal();
        }
        control >>= 1;
    }
    *dstLen = op;
    return 0;
}

int LZRW3A_Compress(uint32_t action, void* wrkMem, const uint8_t* src, size_t srcLen, uint8_t* dst,
                    size_t dstCapacity, size_t* dstLen)
{
    switch (action) {
    case LZRW3A_ACTION_IDENTITY:
        if (!dstLen) return -1;
        *dstLen = reinterpret_cast<uintptr_t>(&kIdentity);
        return 0;
    case LZRW3A_ACTION_COMPRESS:
        return LZRW3A_DoCompress(wrkMem, src, srcLen, dst, dstCapacity, dstLen);
    case LZRW3A_ACTION_DECOMPRESS:
        return LZRW3A_DoDecompress(wrkMem, src, srcLen, dst, dstCapacity, dstLen);
    default:
        return -1;
    }
}
