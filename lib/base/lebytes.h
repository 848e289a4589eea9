#pragma once
// Little-endian fields of the game's fixed-size records (saved games, mission and campaign files,
// network records, pictures, sounds): read and written byte by byte, whatever the host's order and
// alignment. The one typed form of BL_GetWord/BL_GetLong with the low byte first.
#include <cstdint>

#include "blmem.h"

namespace le {
inline int16_t I16(const uint8_t* p) { return static_cast<int16_t>(BL_GetWord(p, 1)); }
inline uint16_t U16(const uint8_t* p) { return BL_GetWord(p, 1); }
inline uint32_t U32(const uint8_t* p) { return BL_GetLong(p, 1); }
inline int32_t I32(const uint8_t* p) { return static_cast<int32_t>(BL_GetLong(p, 1)); }
inline void PutI16(uint8_t* p, int16_t v) { BL_PutWord(p, static_cast<uint16_t>(v), 1); }
inline void PutU16(uint8_t* p, uint16_t v) { BL_PutWord(p, v, 1); }
inline void PutU32(uint8_t* p, uint32_t v) { BL_PutLong(p, v, 1); }
inline void PutI32(uint8_t* p, int32_t v) { BL_PutLong(p, static_cast<uint32_t>(v), 1); }
} // namespace le
