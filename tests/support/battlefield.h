#pragma once
// A local battlefield without mission or screen for the tests of the field and the in-game
// screen: eight players, diplomacy, the item control, an object controller without map, a
// 32 x 32 field in the global data and the field hooks, and a 640 x 480 16-bit graphics system
// (the owner markers and unit views are surfaces). Header only: the field tests link no screen.
//
//   class MyTest : public testsupport::BattlefieldTest {};
//   TEST_F(MyTest, Something) { UNIT* u = Unit(1, 0, 5, 5, 11); ... }
//
// Tear-down removes every item and unit that is left, so a test needs to clean up nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "gfxsys.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "objbase.h"
#include "objctrl.h"
#include "skplayer.h"
#include "szenario.h"
#include "timing.h"
#include "unit.h"
#include "unittype.h"

namespace testsupport {

// Fills an empty player control with its eight players, each knowing its slot.
inline void AddPlayers(PLAYER_CTRL& players)
{
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* p = new SK_PLAYER;
        p->SetIndex(uint16_t(i));
        players.Add(p);
    }
}

// A used, deployed unit record of the type on the cell (CELL_OFFMAP for an air unit), from the
// start slot given.
inline MISSION_UNIT_RECORD DeployedUnitRecord(int16_t type, int16_t cx, int16_t cy, int16_t startSlot = 0)
{
    MISSION_UNIT_RECORD r;
    r.used = 1;
    r.type = type;
    r.cellX = cx;
    r.cellY = cy;
    r.deployed = 1;
    r.startSlot = startSlot;
    return r;
}

// Takes every item of the control off the field and deletes it with its view.
inline void RemoveAllItems(GAMEFELD_BASE* field, ITEM_CTRL* items, OBJ_CTRL_BASE* ctrl)
{
    std::vector<ITEM_BASE*> all;
    for (int32_t i = 0; i < items->GetItems()->GetCapacity(); ++i)
        if (void* p = items->GetItems()->GetAt(i)) all.push_back(static_cast<ITEM_BASE*>(p));
    for (ITEM_BASE* item : all) RemoveItem(field, item, ctrl, 1);
}

class BattlefieldTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitDirectionTables();
        TIMING_Randomize(1);
        GlobalData = &data;
        data.playerCtrl = &players;
        data.diplomacy = &diplomacy;
        data.itemCtrl = &items;
        data.objCtrl = &ctrl;
        AddPlayers(players);
        FieldHooks = FIELD_HOOKS();
        FieldHooks.gamefeld = &field;
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
    }
    void TearDown() override
    {
        RemoveAllItems(&field, &items, &ctrl);
        RemoveAllUnits(&players, &ctrl);
        ctrl.RemoveAll();
        if (sys) GFXSYS_Remove(sys);
        sys = nullptr;
        FieldHooks = FIELD_HOOKS();
        GlobalData = nullptr;
    }

    // A deployed unit of the player on the cell (an air unit for the air types), tagged.
    UNIT* Unit(int16_t type, int16_t player, int16_t cx, int16_t cy, uint32_t tag)
    {
        MISSION_UNIT_RECORD r = DeployedUnitRecord(type, cx, cy);
        r.owner = player;
        r.tag = tag;
        UNIT* u = type >= UNIT_FIRST_AIR_TYPE ? CreateAirUnit(&ctrl, players.GetPlayer(player), r, nullptr)
                                              : CreateUnit(&field, &ctrl, players.GetPlayer(player), r, nullptr, 0);
        if (u) u->SetTag(tag);
        return u;
    }
    // An item of the owner lying on the cell.
    ITEM_BASE* Item(int16_t type, int16_t owner, int16_t cx, int16_t cy, uint32_t tag)
    {
        ITEM_SAVE_RECORD r;
        r.type = type;
        r.owner = owner;
        r.onMap = 1;
        r.cellX = cx;
        r.cellY = cy;
        r.tag = tag;
        return CreateItem(&field, &ctrl, &players, r, 0);
    }

    GLOBALDATA_BASE data;
    OBJ_CTRL ctrl{nullptr, nullptr};
    PLAYER_CTRL players;
    DIPLOMACY diplomacy{8};
    ITEM_CTRL items{512};
    GAMEFELD_BASE field{1024, 32, 32};
    GfxSystem* sys = nullptr;
};

} // namespace testsupport
