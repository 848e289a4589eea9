// A saved-game file as the load path reads it: GLOBALDATA_BASE::LoadGame from a file (or, as
// the game's data is not here, the checks of the file's own bytes), then, for an accepted mission save, the restore of its players, units, items, aims, diplomacy and store on a
// 32 x 32 field, for an accepted campaign-map save the campaign's locations and troops from its
// store, and the tear-down of whatever was made. A refused file must leave no game loaded;
// an accepted one must have the size its in-game word announces, and a campaign-map save's
// troops and places must all be makeable (its records were checked before it was accepted).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aims.h"
#include "bigmap.h"
#include "blmem.h"
#include "display.h"
#include "fieldhook.h"
#include "fuzzsupport.h"
#include "gamefeld.h"
#include "gfxsys.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "objctrl.h"
#include "savegame.h"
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
    if (!sys) return 0;
    const std::string& path = fuzzsupport::WriteInput(data, size);

    GLOBALDATA_BASE global;
    GlobalData = &global;
    if (global.LoadGame(path.c_str()) != 0) {
        if (global.loadedGame || global.IsIngameSave() != -1) abort();
        // The game's data (campaigns, missions) is not here, so LoadGame refuses what names it;
        // a file its own bytes pass is taken as loaded, for the restore below.
        if (SAVEGAME_Check(data, size) != 0) {
            GlobalData = nullptr;
            return 0;
        }
        global.loadedGame = static_cast<uint8_t*>(BL_GETMEM(size));
        if (!global.loadedGame) abort();
        std::memcpy(global.loadedGame, data, size);
        global.loadedGameSize = static_cast<uint32_t>(size);
    }
    const int16_t ingame = global.IsIngameSave();
    if (ingame != 0 && ingame != 1) abort();
    if (global.loadedGameSize != (ingame ? SAVEGAME_MISSION_FILE_SIZE : SAVEGAME_CAMPAIGN_FILE_SIZE)) abort();
    SAVED_ONGAME saved;
    if ((SAVEGAME_SplitMission(global.loadedGame, global.loadedGameSize, &saved) == 0) != (ingame == 1)) abort();

    std::vector<uint8_t> store(INGAME_STORE_SIZE);
    global.store = reinterpret_cast<INGAME_STORE*>(store.data());
    if (global.LoadIngameStore() != 0) abort();
    if (ingame == 1) {
        PLAYER_CTRL players;
        DIPLOMACY diplomacy(8);
        ITEM_CTRL items(512);
        OBJ_CTRL ctrl(nullptr, nullptr);
        GAMEFELD_BASE field(1024, 32, 32);
        SZENARIO_BASE szenario;
        REACHEVENT aims;
        global.playerCtrl = &players;
        global.diplomacy = &diplomacy;
        global.itemCtrl = &items;
        global.objCtrl = &ctrl;
        global.szenario = &szenario;
        FieldHooks = FIELD_HOOKS();
        FieldHooks.gamefeld = &field;
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
            SK_PLAYER* p = new SK_PLAYER;
            p->SetIndex(uint16_t(i));
            players.Add(p);
        }
        saved.storeTarget = store.data();
        saved.storeTargetSize = store.size();
        // The mission's texts are not there: the restore ends with -1 after making the rest.
        szenario.RestoreOngame(saved, &ctrl, nullptr, &field, &aims);

        std::vector<ITEM_BASE*> all;
        for (int32_t n = 0; n < items.GetItems()->GetCapacity(); ++n)
            if (void* p = items.GetItems()->GetAt(n)) all.push_back(static_cast<ITEM_BASE*>(p));
        for (ITEM_BASE* item : all) RemoveItem(&field, item, &ctrl, 1);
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
        global.playerCtrl = nullptr;
        global.diplomacy = nullptr;
        global.itemCtrl = nullptr;
        global.objCtrl = nullptr;
        global.szenario = nullptr;
    }
    if (ingame == 0) {
        // A campaign-map save: its locations read and a won mission applied, its troops restored
        // for the human player without map objects, and taken out again.
        LOCATION_RECORD locations[SZENARIO_MAX_LOCATIONS];
        const SZENARIO_STORE_VIEW view = BIGMAP_StoreView(store.data());
        const int16_t count = SzenarioStoreLocations(view, locations);
        if (count > int16_t(SZENARIO_MAX_LOCATIONS)) abort();
        if (count > 0) SZENARIO_BASE::ModifyLocations(locations, count, locations[0].mission);
        PLAYER_CTRL players;
        ITEM_CTRL items(512);
        OBJ_CTRL ctrl(nullptr, nullptr);
        global.playerCtrl = &players;
        global.itemCtrl = &items;
        global.objCtrl = &ctrl;
        SK_PLAYER* human = new SK_PLAYER;
        human->SetIndex(0);
        players.Add(human);
        SZENARIO_BASE szenario;
        // An accepted file was checked whole: every troop of it can be made.
        if (szenario.RestoreUnits(view.deployed.bytes, view.deployed.size, view.deployed.count, &ctrl, human) != 0 ||
            szenario.RestoreUnits(view.reserve.bytes, view.reserve.size, view.reserve.count, &ctrl, human) != 0)
            abort();
        for (int16_t i = 0; i < count; ++i)
            if (!LocationRecordValid(locations[i])) abort();
        if (human->GetUnitList()->Units().GetCount() > uint32_t(2 * SAVED_MAX_RECORDS)) abort();
        if (ctrl.GetList()->GetCount() != 0) abort();
        RemoveAllUnits(&players, &ctrl);
        global.playerCtrl = nullptr;
        global.itemCtrl = nullptr;
        global.objCtrl = nullptr;
    }
    global.store = nullptr;
    global.FreeLoadedGame();
    GlobalData = nullptr;
    return 0;
}
