// Game-field files: any bytes become the terrain of a 32 x 32 field (or are refused when too
// short); the searches then run over that terrain, whatever bits it holds.
#include <cstddef>
#include <cstdint>

#include "blmem.h"
#include "gamefeld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = BL_InitBaseLib(65536) == 0;
    if (!ready) return 0;
    static GAMEFELD_BASE field(1024, 32, 32);
    if (!field.IsInitialised()) return 0;
    field.ClearAllCells();
    if (field.ReadTerrain(data, uint32_t(size)) != 0) {
        if (size >= 4096) __builtin_trap();
        return 0;
    }
    // Costs from the bytes after the terrain (signed, as a unit's table may hold).
    int8_t costs[16];
    for (int i = 0; i < 16; ++i) costs[i] = size > 4096u + i ? int8_t(data[4096 + i]) : int8_t(10);
    FIELD_OBJ walker(1, -1, -1);
    walker.terrainMask = size > 4112 ? uint32_t(data[4112]) * 0x01010101u : 0xFFFFFFFFu;
    const int32_t start = size > 4113 ? data[4113] * 4 : 0;
    const int32_t goal = size > 4114 ? 1023 - data[4114] * 4 : 1023;
    MAPPOS_LIST* area = field.ReachArea(&walker, start, 40, 2, 1, costs);
    delete area;
    MAPPOS_LIST* path = field.FindPath(&walker, start, goal, 2, 8);
    if (path) {
        if (path->GetAt(path->GetSize() - 1) != goal) __builtin_trap();
        delete path;
    }
    return 0;
}
