/* Straightforward LZRW3-A compressor: a table of pointers, byte-by-byte string compares
   (unrolled), one item at a time. The benchmark checks that it writes the same bytes as LZRW3A_DoCompress. */
#include "lzrw3a_ref.h"

#include <string.h>

/* Gives the first of eight adjacent table slots that make up one partition, always a multiple of 8
   from 0 to 4088, so an index of partition plus slot fits in 12 bits. */
#define HASH(p) \
    ((((40543u * ((((unsigned)(p)[0]) << 8) ^ (((unsigned)(p)[1]) << 4) ^ (unsigned)(p)[2])) >> 4) & 0x1FFu) << 3)
#define MAX_ITEM 18
#define GROUP_RAW (16 * MAX_ITEM)

/* Every slot starts out pointing here, and its 18 characters let the unrolled compare read a full
   item from any slot. */
static const unsigned char start_string[] = "123456789012345678";

size_t lzrw3a_ref_compress(const unsigned char *src, size_t n, unsigned char *dst, const unsigned char **table)
{
    const unsigned char *p_src = src;
    const unsigned char *p_end = src + n;
    unsigned char *p_dst = dst + 4;
    unsigned char *p_control = p_dst;
    /* The top 16 bits are a sentinel that reaches the low half after 16 items. Each item clears or
       keeps its bit and shifts right, so the first item ends at bit 0, and a set bit means a copy. */
    unsigned control = 0xFFFF0000u;
    const unsigned char **h1 = 0, **h2 = 0;
    unsigned cycle = 0;
    unsigned k;

    for (k = 0; k < LZRW3A_REF_TABLE; k++) table[k] = start_string;
    /* A first byte of 0 marks a compressed block, and 1 marks a stored one. */
    dst[0] = dst[1] = dst[2] = dst[3] = 0;
    p_dst += 2;

#define UPDATE(base, ptr) do { (base)[cycle] = (ptr); cycle = (cycle + 1) & 7; } while (0)

    for (;;) {
        size_t remaining;
        int unroll;
        /* Once the output is longer than the input, the block is rewritten as a stored copy of n +
           4 bytes. */
        if ((size_t)(p_dst - dst) > n) {
            dst[0] = 1;
            dst[1] = dst[2] = dst[3] = 0;
            memcpy(dst + 4, src, n);
            return n + 4;
        }
        remaining = (size_t)(p_end - p_src);
        if (remaining == 0) break;
        /* With 288 bytes left, 16 items of at most 18 bytes each cannot pass the end, so they run
           without a test. */
        unroll = remaining >= GROUP_RAW ? 16 : 1;
        /* Fewer than 18 bytes are left, and the compare reads 18 ahead, so these bytes go out as
           literals without a search. */
        if (remaining < MAX_ITEM) {
            *p_dst++ = *p_src++;
            control &= ~0x10000u;
            control >>= 1;
            unroll = 0;
        }
        while (unroll--) {
            const unsigned char *here = p_src;
            const unsigned char **part = table + HASH(p_src);
            unsigned best_len = 0, best_d = 0, d;
            for (d = 0; d < 8; d++) {
                const unsigned char *p = part[d];
                const unsigned char *s = p_src;
                unsigned len;
                /* The comparison unrolled, one test per byte, as fast C compressors write it. */
#define CMP(k) if (p[k] != s[k]) { len = k; goto compared; }
                CMP(0) CMP(1) CMP(2) CMP(3) CMP(4) CMP(5) CMP(6) CMP(7) CMP(8)
                CMP(9) CMP(10) CMP(11) CMP(12) CMP(13) CMP(14) CMP(15) CMP(16) CMP(17)
#undef CMP
                len = MAX_ITEM;
            compared:
                /* A strict compare keeps the lowest slot on ties. */
                if (len > best_len) {
                    best_len = len;
                    best_d = d;
                }
            }
            /* A literal's position enters the table two items late, through h2. h1 and h2 hold the
               partitions hashed at the previous two positions. */
            if (best_len < 3) {
                *p_dst++ = *p_src++;
                control &= ~0x10000u;
                /* Every update shares one cycle counter, and the decompressor repeats these
                   updates in the same order, so both tables stay equal. */
                if (h2) UPDATE(h2, here - 2);
                h2 = h1;
                h1 = part;
            } else {
                /* For example, index 0x5A3 with length 10 gives the bytes 0x57 and 0xA3. */
                unsigned index = (unsigned)(part - table) + best_d;
                *p_dst++ = (unsigned char)(((index & 0xF00) >> 4) | (best_len - 3));
                *p_dst++ = (unsigned char)(index & 0xFF);
                p_src += best_len;
                /* A copy first flushes any pending literal positions, oldest first, and then
                   records its own start. */
                if (h1) {
                    if (h2) {
                        UPDATE(h2, here - 2);
                        h2 = 0;
                    }
                    UPDATE(h1, here - 1);
                    h1 = 0;
                }
                UPDATE(part, here);
            }
            control >>= 1;
        }
        /* After 16 items the word is written and two bytes are reserved for the next one. */
        if ((control & 0xFFFF0000u) == 0) {
            p_control[0] = (unsigned char)(control & 0xFF);
            p_control[1] = (unsigned char)(control >> 8);
            p_control = p_dst;
            p_dst += 2;
            control = 0xFFFF0000u;
        }
    }
#undef UPDATE
    while (control & 0xFFFF0000u) control >>= 1;
    p_control[0] = (unsigned char)(control & 0xFF);
    p_control[1] = (unsigned char)(control >> 8);
    /* The reserved word is dropped when no item follows it. */
    if (p_control + 2 == p_dst) p_dst -= 2;
    return (size_t)(p_dst - dst);
}

/* The decompressor as fast C decompressors write it: a table of pointers, byte-by-byte copies,
   and 16 items without a test for the input's end while a whole group is left. */
size_t lzrw3a_ref_decompress(const unsigned char *src, size_t n, unsigned char *dst, const unsigned char **table)
{
    const unsigned char *p_src = src + 4;
    const unsigned char *p_end = src + n;
    /* 32 bytes are 16 items of at most two bytes each. */
    const unsigned char *p_end16 = n >= 4 + 32 ? p_end - 32 : src;
    unsigned char *p_dst = dst;
    /* Only the sentinel bit is left, so the next control word is due. Its 0x10000 bit marks the
       end of the group. */
    unsigned control = 1;
    unsigned literals = 0;
    unsigned cycle = 0;
    unsigned k;

    if (src[0] == 1) {
        memcpy(dst, src + 4, n - 4);
        return n - 4;
    }
    for (k = 0; k < LZRW3A_REF_TABLE; k++) table[k] = start_string;

#define UPDATE(base, ptr) do { table[(base) + cycle] = (ptr); cycle = (cycle + 1) & 7; } while (0)
    while (p_src != p_end) {
        int unroll;
        if (control == 1) {
            control = 0x10000u | p_src[0] | ((unsigned)p_src[1] << 8);
            p_src += 2;
        }
        /* Past a group's start only one item at a time, so 16 are only ever unrolled from one. */
        unroll = (control & 0xFFFF0000u) == 0x10000u && p_src <= p_end16 ? 16 : 1;
        while (unroll--) {
            if (control & 1) {
                unsigned c1 = *p_src++;
                unsigned index = ((c1 & 0xF0) << 4) | *p_src++;
                const unsigned char *p = table[index];
                unsigned char *z = p_dst;
                unsigned len = (c1 & 0x0F) + 3;
                while (len--) *p_dst++ = *p++;
                if (literals) {
                    const unsigned char *r = z - literals;
                    /* These mirror the compressor's deferred literal updates: a copy flushes the
                       one or two pending positions first. */
                    UPDATE(HASH(r), r);
                    if (literals == 2) UPDATE(HASH(r + 1), r + 1);
                    literals = 0;
                }
                /* The copied bytes' start goes into the partition that the index came from. */
                UPDATE(index & ~7u, z);
            } else {
                *p_dst++ = *p_src++;
                if (++literals == 3) {
                    const unsigned char *r = p_dst - 3;
                    UPDATE(HASH(r), r);
                    literals = 2;
                }
            }
            control >>= 1;
        }
    }
#undef UPDATE
    return (size_t)(p_dst - dst);
}
