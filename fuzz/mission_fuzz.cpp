// Mission headers ("map\misNNN.hdr", 69,712 bytes) from arbitrary bytes: whatever the reader
// accepts must be written back to the same bytes; its aims are then played through every report
// and check, and the aim save record is taken and restored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aims.h"
#include "blmem.h"
#include "logsys.h"
#include "szenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (BL_InitBaseLib(32767) == 0 && (LOG_Off(), true));
    (void)ready;

    static MISSION_HEADER header;
    if (MissionHeaderRead(&header, data, size) != 0) return 0;
    static std::vector<uint8_t> out(MISSION_HEADER_SIZE);
    if (MissionHeaderWrite(header, out.data(), out.size()) != 0) abort();
    if (std::memcmp(out.data(), data, MISSION_HEADER_SIZE) != 0) abort();

    REACHEVENT aims;
    aims.SetAims(&header.aims);
    for (size_t i = 0; i < AIM_COUNT; ++i) {
        const MISSION_AIM& a = header.aims.aims[i];
        aims.UnitDestroyed(a.unitTag);
        aims.UnitReachedPos(a.unitTag, a.player, a.cellX, a.cellY);
        aims.UnitCollectItem(a.unitTag, static_cast<uint32_t>(a.itemTag), a.player);
        aims.OwnerChange(a.unitTag, a.player);
        aims.CheckTimeAim(&header.aims.aims[i]);
    }
    for (int i = 0; i < 17; ++i) aims.CheckPoints();
    uint8_t record[AIM_SAVE_RECORD_SIZE];
    if (aims.GetSaveData(record, sizeof record) != 0 || aims.SetSaveData(record, sizeof record) != 0) abort();
    return 0;
}
