#pragma once
// BEID: hands out small positive ids 1..n, lowest free first. Entry 0 of the map is never handed
// out; entry i says whether id i is free (1) or in use (2). No lock.
#include <cstdint>

enum : uint8_t { BEID_FREE = 1, BEID_USED = 2 };

struct BEID {
    uint8_t* map;      // n + 1 entries
    uint32_t entries;  // n + 1
};

// Ids 1..n, all free; NULL on failure.
BEID* BEID_Create(uint32_t n);
void BEID_Destroy(BEID* ids);
// The lowest free id, now in use; 0 when all are in use.
uint32_t BEID_GetId(BEID* ids);
// Frees an id; 0 and ids beyond n are ignored.
void BEID_FreeId(BEID* ids, uint32_t id);
// 1 when the id lies in 1..n.
int16_t BEID_IsValid(BEID* ids, uint32_t id);
// 1 when the id's entry says free.
int16_t BEID_IsFree(BEID* ids, uint32_t id);
// Writes the n + 1 map bytes to the file; 0 or -1.
int16_t BEID_Save(BEID* ids, const char* fileName);
// Reads the map back from a file of exactly n + 1 bytes; otherwise -1 and the map stays as it was.
int16_t BEID_Load(BEID* ids, const char* fileName);
