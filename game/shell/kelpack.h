#pragma once
// Packed buffers and files: LZRW3-A data (pack.h) behind a 24-byte header, little-endian:
//   12 bytes magic "KELPACK" zero-padded | u32 header size (24) | u32 packed size | u32 unpacked size
// followed by the packed size bytes of compressed data.
//
// A packed buffer may come from a file: its header is checked against the buffer's length and
// the target's capacity before anything is read or written.
#include <cstdint>

enum : uint32_t {
    KELPACK_HEADER_SIZE = 24,
    KELPACK_MAGIC_SIZE = 12,
    // Extra room the compressor's output buffer gets beyond the input length.
    KELPACK_SLACK = 1024,
    // Largest unpacked size a packed buffer may claim (64 MiB). The game's packed files are
    // pictures and data of well under a megabyte; the bound keeps a 30-byte header from asking
    // for gigabytes.
    KELPACK_MAX_UNPACKED = 64u * 1024u * 1024u,
    // An LZRW3-A block grows by at most this factor when it unpacks: a group is a 2-byte control
    // word and 16 two-byte copy items of at most 18 bytes each (34 bytes -> 288, about 8.5 times).
    KELPACK_MAX_EXPANSION = 9,
};

// Packs size bytes into a new tracked block (header and packed data); *totalSize (when given)
// receives packed size + 24. NULL when data is missing (NULL is allowed for size 0), the input is too large for one block or
// memory runs out; nothing stays allocated then.
void* PackBuffer(const void* data, uint32_t size, uint32_t* totalSize);

// Unpacks a packed buffer of packedLength bytes. With target NULL a new tracked block of the
// header's unpacked size is allocated (free it with BL_FREEMEM); otherwise the data goes into the
// target of targetCapacity bytes. *unpackedSize (when given) receives the produced size. The magic
// is not checked. NULL when the buffer is shorter than its header or than the packed size the
// header claims, when the target cannot hold the unpacked size, when the data does not unpack to
// exactly the unpacked size, or when memory runs out; an allocated target is freed again (a given
// target may then hold partial output). A claimed unpacked size that the packed data cannot
// produce (more than KELPACK_MAX_EXPANSION times the packed size) or that exceeds
// KELPACK_MAX_UNPACKED is refused before anything is allocated.
void* UnpackBuffer(const void* packed, uint32_t packedLength, void* target, uint32_t targetCapacity,
                   uint32_t* unpackedSize);

// Console tool bodies: load the input file whole, pack or unpack it, print progress to stdout and
// replace the output file with the result. 0, or -1 after printing the error.
int16_t PackFile(const char* inputFile, const char* outputFile);
int16_t UnpackFile(const char* inputFile, const char* outputFile);
