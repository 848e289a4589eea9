// The unit save record (144 bytes: the mission unit record and the combat state) of saved games
// and the in-game store, restored from arbitrary bytes as the mission code does: the first 60
// bytes make the unit, Load restores the rest. Whatever is accepted must save again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "blmem.h"
#include "mevent.h"
#include "unit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (BL_InitBaseLib(32767) == 0);
    (void)ready;

    MISSION_UNIT_RECORD record;
    if (MissionUnitRecordRead(&record, data, size) != 0) return 0;
    UNIT* unit = NewUnit(nullptr, record);
    if (!unit) return 0;
    if (unit->Load(data, size) == 0) {
        std::vector<uint8_t> out(UNIT_SAVE_RECORD_SIZE, 0);
        if (unit->Save(out.data(), out.size()) != 0) abort();
        MISSION_UNIT_RECORD again;
        if (MissionUnitRecordRead(&again, out.data(), out.size()) != 0) abort();
        if (again.type != record.type || again.tag != record.tag || again.script.kind != record.script.kind) abort();
    }
    unit->Delete();
    return 0;
}
