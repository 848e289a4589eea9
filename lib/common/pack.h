#pragma once
// LZRW3-A block compression (version 1.0, hash-table depth 8) behind one entry point.
//
// A block is 4 flag bytes followed either by the item stream (first byte 0) or, when compression
// would not shrink the data, by the data unchanged (first byte 1). Blocks are byte-identical to
// the published compressor's, and its blocks decompress here.
#include <cstddef>
#include <cstdint>

enum : uint32_t {
    LZRW3A_ACTION_IDENTITY = 0,
    LZRW3A_ACTION_COMPRESS = 1,
    LZRW3A_ACTION_DECOMPRESS = 2,
};

// Bytes of working memory a call needs: the 4096-entry table of 32-bit offsets plus alignment.
// (Compression also keeps 4 KB on the stack: the first byte of each entry's string.)
constexpr size_t LZRW3A_WORKMEM = 16400;
// Bytes beyond the source length that compression may touch in the destination before it
// falls back to the copy form. Callers that reserve source + 1024 have more than enough.
constexpr size_t LZRW3A_OVERRUN = 64;
// Largest block the 32-bit table offsets can address.
constexpr size_t LZRW3A_MAX_BLOCK = 0x7FFFFFF0;

struct LZRW3A_IDENTITY {
    uint32_t id;        // 0x01B90B91
    uint32_t memory;    // LZRW3A_WORKMEM
    const char* name;   // "LZRW3-A"
    const char* version;
    const char* date;
    const char* copyright;
    const char* author;
    const char* affiliation;
    const char* vendor;
};

// One entry point:
// - action 0 stores the address of the identity record in *dstLen (the other arguments are not
//   used); returns 0.
// - action 1 compresses src into dst (LZRW3A_DoCompress); dstCapacity must be at least
//   srcLen + LZRW3A_OVERRUN.
// - action 2 decompresses the block src into dst (LZRW3A_DoDecompress), writing at most
//   dstCapacity bytes.
// *dstLen receives the bytes written (0 after a failure). wrkMem is LZRW3A_WORKMEM bytes of
// scratch memory that needs no initialisation. Returns 0, or -1 (unknown actions do nothing and
// return -1).
int LZRW3A_Compress(uint32_t action, void* wrkMem, const uint8_t* src, size_t srcLen, uint8_t* dst,
                    size_t dstCapacity, size_t* dstLen);

const LZRW3A_IDENTITY* LZRW3A_Identity();

// Compresses srcLen bytes; -1 when an argument is missing, the block is too large or the
// destination is smaller than srcLen + LZRW3A_OVERRUN.
int LZRW3A_DoCompress(void* wrkMem, const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCapacity,
                      size_t* dstLen);

// Decompresses a block that may come from outside: every read is checked against the block's end
// and every write against dstCapacity. A block that is truncated, that would overflow the
// destination or that is shorter than its flag bytes fails with -1 (the destination may then hold
// partial output).
int LZRW3A_DoDecompress(void* wrkMem, const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCapacity,
                        size_t* dstLen);
