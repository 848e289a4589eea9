// The 72-byte item save record of saved games and the in-game store, restored from arbitrary bytes
// as the mission code does: the record makes the item, ReadItemSaveData restores the rest. Whatever
// is accepted must save again with its type, tag and a condition within the gauge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "blmem.h"
#include "item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (BL_InitBaseLib(32767) == 0);
    (void)ready;

    ITEM_SAVE_RECORD record;
    if (ItemSaveRecordRead(&record, data, size) != 0) return 0;
    if (record.owner < 0 || record.owner > 7) abort();
    ITEM_BASE* item = KNEW ITEM_BASE(nullptr, record, GAME_OBJ::KIND_ITEM);
    if (!item) return 0;
    if (item->IsInitialised()) {
        item->ReadItemSaveData(record);
        DAMAGE_GAUGE* condition = item->GetCondition();
        if (condition->GetDamage() < 0 || condition->GetDamage() > condition->GetMax()) abort();
        if (WEAPON* weapon = item->GetWeapon()) {
            if (weapon->GetAmmo()->GetCurrent() < 0 || weapon->GetAmmo()->GetCurrent() > weapon->GetAmmo()->GetMax())
                abort();
        }
        ITEM_SAVE_RECORD saved;
        item->WriteItemSaveData(&saved);
        std::vector<uint8_t> out(ITEM_SAVE_RECORD_SIZE, 0xCC);
        if (ItemSaveRecordWrite(saved, out.data(), out.size()) != 0) abort();
        ITEM_SAVE_RECORD again;
        if (ItemSaveRecordRead(&again, out.data(), out.size()) != 0) abort();
        if (again.type != record.type || again.tag != record.tag || again.damage != condition->GetDamage()) abort();
    }
    item->Delete();
    return 0;
}
