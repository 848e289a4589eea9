#pragma once
// Checksums: the CRC-32 the network packets carry, a CRC-16/CCITT and a byte XOR.
#include <cstddef>
#include <cstdint>

// CRC-32 over the reflected polynomial 0xEDB88320, starting from 0 and without a final XOR
// (so not the common CRC-32, which starts from all ones and inverts): "abc" gives 0xCA6598D0,
// no bytes give 0.
uint32_t PACK_Crc32(const void* buffer, size_t length);
// How PACK_Crc32 computes. The first call picks the fastest method the processor has (carry-less
// multiply folding where the processor offers PCLMULQDQ, the sliced tables elsewhere); every
// method gives the same results.
enum : int {
    PACK_CRC32_TABLE = 0,  // sliced tables, 16 bytes per step; runs everywhere
    PACK_CRC32_CLMUL = 1,  // carry-less multiply folding, 64 bytes per step (x86 with PCLMULQDQ)
};
// The method in use.
int PACK_Crc32Method();
// Makes PACK_Crc32 use `method` from now on (tests and benchmarks force the table method this
// way); -1 when this processor or build cannot run it, and nothing changes.
int PACK_Crc32UseMethod(int method);
// One byte step of PACK_Crc32: crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8).
uint32_t PACK_Crc32Update(uint32_t crc, uint8_t byte);
// 1 when PACK_Crc32 of the buffer equals `expected`, else 0.
int PACK_CheckCrc32(const void* buffer, size_t length, uint32_t expected);

// One step of CRC-16/CCITT (polynomial 0x1021, most significant bit first):
// crc = (crc << 8) ^ table[((crc >> 8) ^ byte) & 0xFF]; the caller keeps the low 16 bits.
uint32_t PACK_Crc16Update(uint32_t crc, uint8_t byte);
// The augmented-message form: crc = table[(crc >> 8) & 0xFF] ^ (crc << 8) ^ byte.
uint32_t PACK_Crc16UpdateAugmented(uint32_t crc, uint8_t byte);

// XOR of all bytes; 0 for none.
uint8_t PACK_Xor(const void* buffer, size_t length);

// The tables (256 entries each), for tests and for callers that step by hand.
extern const uint32_t PACK_Crc32Table[256];
extern const uint32_t PACK_Crc16Table[256];
