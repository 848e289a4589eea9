// Tile-map cell files: the decoder takes any bytes, accepts only an image of exactly the map's
// cells and draws nothing it cannot find. The first two bytes choose the map's size (1..32 tiles
// per side) so that files of every size meet a map they may fit.
#include <cstddef>
#include <cstdint>

#include "blmem.h"
#include "map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = BL_InitBaseLib(65536) == 0;
    if (!ready || size < 2) return 0;
    const int16_t w = int16_t(1 + data[0] % 32);
    const int16_t h = int16_t(1 + data[1] % 32);
    MAP_BASE map(w, h, 0, 0);
    if (!map.IsInitialised()) return 0;
    map.SetDefaultParts();
    const uint32_t bytes = uint32_t(size - 2);
    const int16_t result = map.ReadCells(data + 2, bytes);
    if (result == 0 && bytes != uint32_t(w) * uint32_t(h) * MAP_CELLBYTES) __builtin_trap();
    // Every cell reads back; a map without a part library or target draws nothing.
    uint32_t sum = 0;
    for (int32_t i = -1; i <= map.GetCellCount(); ++i) sum += map.GetCell(i).part;
    map.DrawVisible();
    (void)map.CellIndexAtPixel(int32_t(sum), -int32_t(sum));
    return 0;
}
