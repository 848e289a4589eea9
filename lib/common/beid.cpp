/*
 * Keeps one byte per id in a map with an unused entry 0, so id i indexes map[i] directly. Create
 * fills the map with free marks, GetId scans upward from 1 and marks the first free entry used,
 * and FreeId marks it free again. Save and Load copy the raw map to and from a file of exactly
 * entries bytes.
 */
#include "beid.h"

#include <cstring>
#include <new>

#include "blfile.h"
#include "blmem.h"
#include "file.h"

BEID* BEID_Create(uint32_t n)
{
    // Refusing n at or above 0x7FFFFFFF keeps n + 1 from wrapping and keeps entries within int32_t
    // for the size comparisons in Save and Load.
    if (n >= 0x7FFFFFFFu) return nullptr;
    BEID* ids = KNEW BEID{};
    if (!ids) return nullptr;
    ids->entries = n + 1;
    ids->map = KNEW uint8_t[ids->entries];
    if (!ids->map) {
        delete ids;
        return nullptr;
    }
    std::memset(ids->map, BEID_FREE, ids->entries);
    ids->map[0] = BEID_USED;  // never handed out
    return ids;
}

void BEID_Destroy(BEID* ids)
{
    if (!ids) return;
    delete[] ids->map;
    delete ids;
}

uint32_t BEID_GetId(BEID* ids)
{
    if (!ids) return 0;
    // A linear scan from 1: with ids 1 and 3 in use and 2 free, the call returns 2.
    for (uint32_t i = 1; i < ids->entries; ++i) {
        if (ids->map[i] == BEID_FREE) {
            ids->map[i] = BEID_USED;
            return i;
        }
    }
    return 0;
}

void BEID_FreeId(BEID* ids, uint32_t id)
{
    // An id that is already free stays free, so freeing twice has no further effect.
    if (BEID_IsValid(ids, id)) ids->map[id] = BEID_FREE;
}

int16_t BEID_IsValid(BEID* ids, uint32_t id) { return (ids && id >= 1 && id < ids->entries) ? 1 : 0; }

int16_t BEID_IsFree(BEID* ids, uint32_t id)
{
    return (ids && id < ids->entries && ids->map[id] == BEID_FREE) ? 1 : 0;
}

int16_t BEID_Save(BEID* ids, const char* fileName)
{
    if (!ids) return -1;
    return FILE_Save(fileName, ids->map, ids->entries) == static_cast<int32_t>(ids->entries) ? 0 : -1;
}

int16_t BEID_Load(BEID* ids, const char* fileName)
{
    if (!ids || BL_LengthFile(fileName) != static_cast<int32_t>(ids->entries)) return -1;
    // Read into a block of its own so that a failed or changed file leaves the map untouched.
    uint32_t size = 0;
    uint8_t* bytes = static_cast<uint8_t*>(FILE_Load(fileName, nullptr, 0, &size));
    if (!bytes) return -1;
    const bool ok = size == ids->entries;
    if (ok) std::memcpy(ids->map, bytes, size);
    BL_FREEMEM(bytes);
    return ok ? 0 : -1;
}
