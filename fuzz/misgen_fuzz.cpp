// The saved-game restore's record path: a unit count and an item count (i16 each) followed by
// bytes that are read as 144-byte unit save records and as 72-byte item save records, created on
// a 32 x 32 field as a restored mission does. Counts past the bytes or above 256 must be refused,
// and whatever is made must come down again without leaving an occupant on the field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "display.h"
#include "fieldhook.h"
#include "fuzzsupport.h"
#include "gamefeld.h"
#include "gfxsys.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "objctrl.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    static GfxSystem* const sys = [] {
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        return GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    }();
    if (!sys || size < 4) return 0;
    const int16_t unitCount = int16_t(data[0] | (data[1] << 8));
    const int16_t itemCount = int16_t(data[2] | (data[3] << 8));
    const uint8_t* records = data + 4;
    const size_t bytes = size - 4;

    GLOBALDATA_BASE global;
    PLAYER_CTRL players;
    DIPLOMACY diplomacy(8);
    ITEM_CTRL items(512);
    OBJ_CTRL ctrl(nullptr, nullptr);
    GAMEFELD_BASE field(1024, 32, 32);
    GlobalData = &global;
    global.playerCtrl = &players;
    global.diplomacy = &diplomacy;
    global.itemCtrl = &items;
    global.objCtrl = &ctrl;
    FieldHooks = FIELD_HOOKS();
    FieldHooks.gamefeld = &field;
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* p = new SK_PLAYER;
        p->SetIndex(uint16_t(i));
        players.Add(p);
    }
    const bool unitsFit = unitCount >= 0 && unitCount <= 256 && size_t(unitCount) * UNIT_SAVE_RECORD_SIZE <= bytes;
    const int16_t u = GenerateUnits(records, bytes, unitCount, &field, &ctrl, &players, nullptr, players.GetPlayer(0));
    if (!unitsFit && u == 0) abort();
    const bool itemsFit = itemCount >= 0 && itemCount <= 256 && size_t(itemCount) * ITEM_SAVE_RECORD_SIZE <= bytes;
    const int16_t i = GenerateItems(records, bytes, itemCount, &field, &ctrl, &players);
    if (!itemsFit && i == 0) abort();

    // The item array keeps holes: collect first, then remove.
    std::vector<ITEM_BASE*> all;
    for (int32_t n = 0; n < items.GetItems()->GetCapacity(); ++n)
        if (void* p = items.GetItems()->GetAt(n)) all.push_back(static_cast<ITEM_BASE*>(p));
    for (ITEM_BASE* item : all) RemoveItem(&field, item, &ctrl, 1);
    if (items.GetItems()->Count() != 0) abort();
    // RemoveAllUnits leaves the field alone (it goes with the mission); take them off it here.
    for (int16_t p = 0; p < SKPLAYER_SLOTS; ++p) {
        UNIT_LIST* list = players.GetPlayer(p)->GetUnitList();
        while (UNIT* unit = list->Units().GetNth(0)) {
            unit->SetOwner(players.GetPlayer(p));
            RemoveUnit(&field, unit, &ctrl, 1);
        }
    }
    RemoveAllUnits(&players, &ctrl);
    for (int32_t c = 0; c < field.GetCellCount(); ++c)
        if (field.CellAt(c)->object) abort();
    FieldHooks = FIELD_HOOKS();
    GlobalData = nullptr;
    return 0;
}
