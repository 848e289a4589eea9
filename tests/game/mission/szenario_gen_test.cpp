/*
 * Exercises mission generation in SZENARIO_BASE and the free functions around it on the
 * battlefield fixture. Covered are building units and items from a mission header stored on disk,
 * refusing bad records and counts, and restoring saved bytes. Network games are covered too: sides
 * are dealt to players and everything is tagged anew. Mission files go into a temporary directory
 * that is made the current directory, and LoadMission reads them back, so GiveSidesToPlayers and
 * GenerateMission work on the loaded header. Results are read through the players' unit lists, the
 * item control, the field's cells and the object controller's list.
 */
#include "szenario.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "action.h"
#include "battlefield.h"
#include "fcf.h"
#include "fcfwrite.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "gfxsys.h"
#include "globdata.h"
#include "display.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "logsys.h"
#include "objctrl.h"
#include "pfile.h"
#include "skplayer.h"
#include "testsupport.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Eight players, diplomacy, the item control, an object controller without map and a 32 x 32
// field: what the in-game screen sets up before it fills a mission.
class SzenarioGenTest : public testsupport::BattlefieldTest {
protected:
    int Units(int16_t player) { return int(players.GetPlayer(player)->GetUnitList()->Units().GetCount()); }
    // Walks the controller's list comparing node pointers, telling whether a view is among the
    // objects the controller holds.
    bool InCtrl(OBJ_BASE* object)
    {
        for (LIST_NODE* n = ctrl.GetList()->GetHead(); n; n = n->GetNext())
            if (n == object) return true;
        return false;
    }
    static MISSION_UNIT_RECORD UnitRecord(int16_t type, int16_t cx, int16_t cy, int16_t used = 1)
    {
        // The used flag is overridden so that a test can put an unused record into a header.
        MISSION_UNIT_RECORD r = testsupport::DeployedUnitRecord(type, cx, cy);
        r.used = used;
        return r;
    }

    // Writes the header (and frees it) with a mission text file as mission `number` into a data
    // tree that is the current directory until LeaveMissionFiles, and loads the mission from it.
    void LoadMissionFiles(MISSION_HEADER* h, int16_t number)
    {
        std::vector<uint8_t> bytes(MISSION_HEADER_SIZE);
        const int16_t written = MissionHeaderWrite(*h, bytes.data(), bytes.size());
        // The header is freed before the first assertion, so a failed write does not leak it;
        // callers must not touch h afterwards.
        delete h;
        ASSERT_EQ(0, written);
        // Entering the temporary directory makes the relative map paths below land inside it;
        // LeaveMissionFiles resets the pointer to leave again.
        cwd_ = std::make_unique<testsupport::WorkingDir>();
        ASSERT_TRUE(cwd_->Enter(tmp_.path()));
        ASSERT_EQ(0, plat::MakeDir("map"));
        const std::string name = "map/mis" + std::to_string(number);
        testsupport::WriteFile(tmp_.file(name + ".hdr"), std::string(bytes.begin(), bytes.end()));
        // The mission's text file holds a single text entry and is written under the same mission
        // number as the header.
        const TCF_ENTRY entries[] = {{TCF_ID_TEXT, "a", "Auftrag"}};
        ASSERT_EQ(0, FCF_WriteTCF(("map\\mis" + std::to_string(number) + ".txt").c_str(), entries, 1));
        // An ASSERT here ends only this helper, so each caller wraps it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well.
        ASSERT_EQ(0, szenario.LoadMission(number));
    }
    void LeaveMissionFiles() { cwd_.reset(); }

    SZENARIO_BASE szenario;
    testsupport::TempDir tmp_;
    std::unique_ptr<testsupport::WorkingDir> cwd_;
};

TEST_F(SzenarioGenTest, MissionHeaderMakesUnitsAndItemsOnTheField)
{
    MISSION_HEADER* h = new MISSION_HEADER;
    // The count is 2, but the second record is unused, so player 0 ends with one unit.
    h->unitCount[0] = 2;
    h->units[0][0] = UnitRecord(1, 3, 4);
    h->units[0][1] = UnitRecord(1, 5, 5, 0);   // unused: makes nothing
    h->unitCount[2] = 1;
    // An air type at CELL_OFFMAP gets no field object and a view at OBJ_OFFMAP.
    h->units[2][0] = UnitRecord(UNIT_FIRST_AIR_TYPE, CELL_OFFMAP, CELL_OFFMAP);
    h->itemCount = 3;
    h->items[0].type = 2;
    h->items[0].onMap = 1;
    h->items[0].cellX = 7;
    h->items[0].cellY = 8;
    h->items[1].type = 2;        // in stock of player 1
    h->items[1].owner = 1;
    h->items[2].type = 2;        // on the map but hidden
    h->items[2].onMap = 1;
    h->items[2].cellX = 9;
    h->items[2].cellY = 9;
    h->items[2].flags = ITEM_HIDDEN;
    ASSERT_NO_FATAL_FAILURE(LoadMissionFiles(h, 901));
    const int16_t generated = szenario.GenerateMission(&field, &ctrl, &players, nullptr, MISSION_STORE_VIEW{});
    LeaveMissionFiles();
    ASSERT_EQ(0, generated);
    EXPECT_NE(nullptr, szenario.GetMissionTexts());
    // Player 0 takes part because it got a unit; player 1 owns only a stocked item and does not.
    EXPECT_EQ(1, players.GetPlayer(0)->TakesPart());
    EXPECT_EQ(0, players.GetPlayer(1)->TakesPart());

    EXPECT_EQ(1, Units(0));
    EXPECT_EQ(1, Units(2));
    UNIT* tank = players.GetPlayer(0)->GetUnitList()->Units().GetNth(0);
    ASSERT_NE(nullptr, tank->GetFieldObject());
    EXPECT_EQ(tank->GetFieldObject(), field.GetCellAt(3, 4)->object);
    // The view's x is the cell times 48: 3 * 48 = 144.
    EXPECT_EQ(3 * 48, tank->GetView()->GetX());
    EXPECT_TRUE(InCtrl(tank->GetView()));
    EXPECT_NE(nullptr, tank->GetClone());
    UNIT* plane = players.GetPlayer(2)->GetUnitList()->Units().GetNth(0);
    EXPECT_EQ(nullptr, plane->GetFieldObject());
    EXPECT_EQ(int32_t(OBJ_OFFMAP), plane->GetView()->GetX());

    // The item list keeps header order, so index 0 is the item at (7, 8) and index 2 the hidden
    // one.
    ASSERT_EQ(3u, items.GetItems()->Count());
    auto* onMap = static_cast<ITEM_BASE*>(items.GetItems()->GetAt(0));
    EXPECT_EQ(onMap->GetFieldObject(), field.GetCellAt(7, 8)->object);
    EXPECT_TRUE(InCtrl(onMap->GetView()));
    EXPECT_EQ(1, items.GetStockCount(players.GetPlayer(1), 2));
    auto* hidden = static_cast<ITEM_BASE*>(items.GetItems()->GetAt(2));
    EXPECT_EQ(hidden->GetFieldObject(), field.GetCellAt(9, 9)->object);
    // The hidden item still holds its cell, but its view is kept out of the controller's list.
    EXPECT_FALSE(InCtrl(hidden->GetView()));
}

TEST_F(SzenarioGenTest, MissionItemRecordJoinsTheSaveRecordByteForByte)
{
    // Each field gets a distinct value, so a field dropped or moved by the conversion changes the
    // compared bytes.
    MISSION_ITEM_RECORD m;
    m.type = 5;
    m.owner = 3;
    // Even the unused field must carry across, since all MISSION_ITEM_RECORD_SIZE bytes are
    // compared.
    m.unused1 = 0xBEEF;
    m.onMap = 1;
    m.cellX = 12;
    m.cellY = 13;
    m.tag = 4711;
    m.flags = 0x40;
    m.event.text = 9;
    ITEM_SAVE_RECORD r;
    MissionItemToSaveRecord(m, &r);
    uint8_t a[MISSION_ITEM_RECORD_SIZE];
    uint8_t b[ITEM_SAVE_RECORD_SIZE];
    ASSERT_EQ(0, MissionItemRecordWrite(m, a, sizeof a));
    ASSERT_EQ(0, ItemSaveRecordWrite(r, b, sizeof b));
    // The mission record's bytes equal the first MISSION_ITEM_RECORD_SIZE bytes of the save
    // record, and the carrier tag, which only the save record has, is set to ITEM_NO_CARRIER.
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
    EXPECT_EQ(ITEM_NO_CARRIER, r.carrierTag);
}

TEST_F(SzenarioGenTest, RecordsWithBadPlayersOrCellsAreRefused)
{
    struct Case {
        int16_t cx, cy, slot;
    } cases[] = {{32, 0, 0}, {0, 32, 0}, {100, 100, 0}, {1, 1, -2}};   // slot 16 and up: the reserve
    for (const Case& c : cases) {
        MISSION_UNIT_RECORD r = UnitRecord(1, c.cx, c.cy);
        r.startSlot = c.slot;
        EXPECT_EQ(nullptr, CreateUnit(&field, &ctrl, players.GetPlayer(0), r, nullptr, 1)) << c.cx << "," << c.cy;
    }
    EXPECT_EQ(0, Units(0));
    ITEM_SAVE_RECORD item;
    item.type = 2;
    // The fixture has players 0 to 7, so owners -1, 8 and 300 are refused.
    for (int16_t owner : {int16_t(-1), int16_t(8), int16_t(300)}) {
        item.owner = owner;
        EXPECT_EQ(nullptr, CreateItem(&field, &ctrl, &players, item, 1)) << owner;
    }
    item.owner = 0;
    item.onMap = 1;
    // Cell 40 is off the 32-wide field, so the item is refused even with a valid owner.
    item.cellX = 40;
    item.cellY = 1;
    EXPECT_EQ(nullptr, CreateItem(&field, &ctrl, &players, item, 1));
    EXPECT_EQ(0u, items.GetItems()->Count());
}

TEST_F(SzenarioGenTest, SavedCountsAreChecked)
{
    std::vector<uint8_t> bytes(UNIT_SAVE_RECORD_SIZE * 2);
    SK_PLAYER* p0 = players.GetPlayer(0);
    // A count past the bytes, negative or above 256 is refused before any record is read.
    EXPECT_EQ(-1, GenerateUnits(bytes.data(), bytes.size(), 3, &field, &ctrl, &players, nullptr, p0));
    EXPECT_EQ(-1, GenerateUnits(bytes.data(), bytes.size(), -1, &field, &ctrl, &players, nullptr, p0));
    std::vector<uint8_t> big(UNIT_SAVE_RECORD_SIZE * 257);
    EXPECT_EQ(-1, GenerateUnits(big.data(), big.size(), 257, &field, &ctrl, &players, nullptr, p0));
    EXPECT_EQ(-1, GenerateItems(bytes.data(), bytes.size(), 5, &field, &ctrl, &players));
    EXPECT_EQ(-1, GenerateItems(nullptr, 0, 1, &field, &ctrl, &players));
    // A zero count with no bytes is accepted and makes nothing.
    EXPECT_EQ(0, GenerateItems(nullptr, 0, 0, &field, &ctrl, &players));
    EXPECT_EQ(0, Units(0));
}

TEST_F(SzenarioGenTest, SavedUnitsAndItemsComeBack)
{
    // A unit made on the field and saved with tag 77 is the input for the round trip.
    UNIT* made = CreateUnit(&field, &ctrl, players.GetPlayer(1), UnitRecord(1, 2, 2), nullptr, 1);
    ASSERT_NE(nullptr, made);
    made->SetTag(77);
    std::vector<uint8_t> units(UNIT_SAVE_RECORD_SIZE);
    ASSERT_EQ(0, made->Save(units.data(), units.size()));
    ITEM_SAVE_RECORD ir;
    ir.type = 2;
    ir.owner = 1;
    // Marked as in stock, the item goes to player 1's stock.
    ir.flags2 = ITEM_INSTOCK;
    ir.tag = 99;
    std::vector<uint8_t> itemBytes(ITEM_SAVE_RECORD_SIZE);
    ASSERT_EQ(0, ItemSaveRecordWrite(ir, itemBytes.data(), itemBytes.size()));
    // Only units are removed; the item exists only as bytes at this point.
    RemoveAllUnits(&players, &ctrl);
    ASSERT_EQ(0, Units(1));

    ASSERT_EQ(0, GenerateUnits(units.data(), units.size(), 1, &field, &ctrl, &players, nullptr, players.GetPlayer(1)));
    ASSERT_EQ(1, Units(1));
    // Player 1 takes part again because a unit was generated for it.
    EXPECT_EQ(1, players.GetPlayer(1)->TakesPart());
    ASSERT_EQ(0, GenerateItems(itemBytes.data(), itemBytes.size(), 1, &field, &ctrl, &players));
    EXPECT_EQ(1, items.GetStockCount(players.GetPlayer(1), 2));
}

TEST_F(SzenarioGenTest, NetworkTroopsAreTaggedFrom100000WithSlotsPerPlayer)
{
    NET_TROOPS troops;
    troops.playerCount = 2;
    // Rows of -1 name no kit, so only the kits set below are dealt.
    for (auto& row : troops.unitKits) row[0] = row[1] = row[2] = -1;
    for (auto& row : troops.itemKits) row[0] = row[1] = row[2] = -1;
    // Kits 0, 1 and 2 hold 2, 2 and 3 unit types.
    troops.unitKits[0][0] = 0;
    troops.unitKits[0][1] = 1;
    troops.unitKits[0][2] = 2;
    troops.unitKits[1][0] = 2;
    troops.itemKits[0][0] = 0;
    // Player 0 is dealt kits 0, 1 and 2 and player 1 kit 2: 2 + 2 + 3 = 7 units for player 0 and 3
    // for player 1.
    CreateNetworkTroops(troops, &field, &ctrl, &players, nullptr);

    ASSERT_EQ(7, Units(0));
    ASSERT_EQ(3, Units(1));
    // Tags run on from NET_FIRST_TAG over player 0's units and then player 1's, while start slots
    // restart at 0 for each player. Player 1's first unit therefore has tag NET_FIRST_TAG + 7 and
    // slot 0.
    uint32_t tag = NET_FIRST_TAG;
    for (int16_t p = 0; p < 2; ++p) {
        UNIT_LIST* list = players.GetPlayer(p)->GetUnitList();
        int16_t slot = 0;
        for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u)) {
            EXPECT_EQ(tag++, u->GetTag());
            EXPECT_EQ(slot++, u->GetStartSlot());
            EXPECT_EQ(1, u->IsDeployed());
        }
        EXPECT_EQ(1, players.GetPlayer(p)->TakesPart());
    }
    // A player dealt no kit takes no part.
    EXPECT_EQ(0, players.GetPlayer(2)->TakesPart());
    ASSERT_EQ(4u, items.GetItems()->Count());
    // Item tags continue after the last unit tag, from NET_FIRST_TAG + 10.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(tag + i, static_cast<ITEM_BASE*>(items.GetItems()->GetAt(i))->GetTag());
    EXPECT_EQ(2, items.GetStockCount(players.GetPlayer(0), 26));
}

// A network game deals the mission's sides out and numbers everything anew. With sides 0 and 1
// swapped, side 1's unit, the item it owns, its point limits and the players its aims name are
// player 0's, and side 0's player 1's; every aim and event names the same unit or item as the
// file did, by its new tag, which its map view carries too. What the file names that was never
// made keeps its tag.
TEST_F(SzenarioGenTest, NetworkSidesAndNumbersCarryTheAimsAndEventsAlong)
{
    MISSION_HEADER* h = new MISSION_HEADER;
    h->unitCount[0] = 1;
    h->units[0][0] = UnitRecord(1, 3, 4);
    h->units[0][0].startSlot = -1;
    h->units[0][0].tag = 101;
    h->unitCount[1] = 1;
    h->units[1][0] = UnitRecord(1, 20, 4);
    h->units[1][0].startSlot = -1;
    h->units[1][0].tag = 1004;
    // Destroyed, it removes the crate and brings in side 1's first unit record again.
    h->units[1][0].event.flags = 0x40 | 0x08 | 0x10;
    h->units[1][0].event.itemTag = 3001;
    h->units[1][0].event.records[0] = 0;
    h->units[1][0].event.player = 1;
    h->itemCount = 2;
    h->items[0].type = 2;
    h->items[0].onMap = 1;
    h->items[0].cellX = 10;
    h->items[0].cellY = 10;
    h->items[0].owner = 1;
    h->items[0].tag = 3001;
    h->items[1].type = 2;
    h->items[1].tag = 3002;
    h->items[1].event.flags = 0x20;   // used, it removes the crate
    h->items[1].event.itemTag = 3001;
    // Builds an active aim of the given kind whose effect wins the mission.
    auto aim = [](uint32_t kind, uint32_t unitTag, int32_t itemTag, int16_t player) {
        MISSION_AIM a;
        a.state = AIM_ACTIVE | kind;
        a.effect = AIM_EFFECT_WON;
        a.unitTag = unitTag;
        a.itemTag = itemTag;
        a.player = player;
        return a;
    };
    h->aims.aims[0] = aim(AIM_UNIT_DESTROYED, 1004, 0, 0);
    h->aims.aims[1] = aim(AIM_OWNER_CHANGED, 101, 0, SKPLAYER_NEUTRAL);
    h->aims.aims[2] = aim(AIM_ITEM_COLLECTED, 101, 3001, 1);
    h->aims.aims[3] = aim(AIM_UNIT_DESTROYED, 3001, 0, 0);   // the crate shot to pieces
    h->aims.aims[4] = aim(AIM_UNIT_REACHED, 0, 0, 1);         // any unit of side 1
    h->aims.aims[5] = aim(AIM_UNIT_DESTROYED, 555, 0, -1);    // brought in later, if ever
    // Limits are kept per side; after the swap, side 0's positive 30 belongs to player 1 and side
    // 1's negative 20 to player 0.
    h->aims.limits[0] = {AIM_LIMIT_POSITIVE, 30, 0};
    h->aims.limits[1] = {AIM_LIMIT_NEGATIVE, 0, 20};
    ASSERT_NO_FATAL_FAILURE(LoadMissionFiles(h, 902));

    // Not a deal of the sides: nothing changes.
    const int16_t twice[SZENARIO_PLAYERS] = {0, 0, 2, 3, 4, 5, 6, 7};
    // Side 0 given twice is not a deal of the sides, so the call returns -1 and the header's tags
    // stay as the file had them.
    EXPECT_EQ(-1, szenario.GiveSidesToPlayers(twice));
    EXPECT_EQ(1004u, szenario.GetMissionHeader()->units[1][0].tag);
    const int16_t swapped[SZENARIO_PLAYERS] = {1, 0, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(0, szenario.GiveSidesToPlayers(swapped));
    const int16_t generated = szenario.GenerateMission(&field, &ctrl, &players, nullptr, MISSION_STORE_VIEW{});
    LeaveMissionFiles();
    ASSERT_EQ(0, generated);
    NET_TROOPS troops;
    troops.playerCount = 2;
    for (auto& row : troops.unitKits) row[0] = row[1] = row[2] = -1;
    for (auto& row : troops.itemKits) row[0] = row[1] = row[2] = -1;
    troops.unitKits[0][0] = 0;
    troops.unitKits[1][0] = 0;
    troops.itemKits[1][0] = 0;
    // The kits are dealt with the mission header passed in; afterwards every tag the header named
    // is checked against the objects that were made.
    CreateNetworkTroops(troops, &field, &ctrl, &players, nullptr, szenario.GetMissionHeader());

    UNIT* bunker = players.GetPlayer(0)->GetUnitList()->FirstUnit();
    UNIT* tank = players.GetPlayer(1)->GetUnitList()->FirstUnit();
    ASSERT_TRUE(bunker && tank);
    // The bunker came from side 1's record at cell 20 and now belongs to player 0; the tank at
    // cell 3 went to player 1.
    EXPECT_EQ(20 * 48, bunker->GetView()->GetX());
    EXPECT_EQ(3 * 48, tank->GetView()->GetX());
    ITEM_BASE* crate = static_cast<ITEM_BASE*>(items.GetItems()->GetAt(0));
    ITEM_BASE* stocked = static_cast<ITEM_BASE*>(items.GetItems()->GetAt(1));
    ASSERT_TRUE(crate && crate->GetView() && stocked);
    // The crate's owner, side 1, is now player 0.
    EXPECT_EQ(players.GetPlayer(0), crate->GetOwner());
    EXPECT_EQ(1, items.GetStockCount(players.GetPlayer(1), 2));
    for (int16_t p = 0; p < 2; ++p)
        for (UNIT* u = players.GetPlayer(p)->GetUnitList()->FirstUnit(); u;
             u = players.GetPlayer(p)->GetUnitList()->NextUnit(u)) {
            // Every unit, including the units dealt from kits, is tagged from NET_FIRST_TAG, and
            // its view carries the same tag.
            EXPECT_GE(u->GetTag(), uint32_t(NET_FIRST_TAG));
            EXPECT_EQ(u->GetTag(), u->GetView()->GetTag());
        }
    EXPECT_GE(crate->GetTag(), uint32_t(NET_FIRST_TAG));
    EXPECT_EQ(crate->GetTag(), crate->GetView()->GetTag());

    const AIM_BLOCK& a = szenario.GetMissionHeader()->aims;
    // aims[0] named side 1's unit 1004 and side 0, so it now holds the bunker's new tag and player
    // 1.
    EXPECT_EQ(bunker->GetTag(), a.aims[0].unitTag);
    EXPECT_EQ(1, a.aims[0].player);
    EXPECT_EQ(tank->GetTag(), a.aims[1].unitTag);
    EXPECT_EQ(SKPLAYER_NEUTRAL, a.aims[1].player);
    EXPECT_EQ(tank->GetTag(), a.aims[2].unitTag);
    EXPECT_EQ(int32_t(crate->GetTag()), a.aims[2].itemTag);
    EXPECT_EQ(0, a.aims[2].player);
    // aims[3] keeps the crate's tag in its unit field and is renumbered along with the crate.
    EXPECT_EQ(crate->GetTag(), a.aims[3].unitTag);
    // Tag 0 means any unit and stays 0, while its side 1 becomes player 0.
    EXPECT_EQ(0u, a.aims[4].unitTag);
    EXPECT_EQ(0, a.aims[4].player);
    // Tag 555 was never made, so it keeps its number, and player -1 stays -1.
    EXPECT_EQ(555u, a.aims[5].unitTag);
    EXPECT_EQ(-1, a.aims[5].player);
    EXPECT_EQ(30, a.limits[1].positive);
    EXPECT_EQ(20, a.limits[0].negative);
    EXPECT_EQ(crate->GetTag(), bunker->GetEvent()->itemTag);
    // Header row 0 now holds the former side 1 record; its event names the crate by its new tag
    // and names player 0 instead of 1.
    EXPECT_EQ(crate->GetTag(), szenario.GetMissionHeader()->units[0][0].event.itemTag);
    EXPECT_EQ(0, szenario.GetMissionHeader()->units[0][0].event.player);
    EXPECT_EQ(crate->GetTag(), stocked->GetEvent()->itemTag);
    // The item record an event brings in again later removes the crate by its new tag too.
    EXPECT_EQ(crate->GetTag(), szenario.GetMissionHeader()->items[1].event.itemTag);
}

TEST_F(SzenarioGenTest, RemoveUnitWithAndWithoutDelete)
{
    // Each round builds a fresh unit at (4, 4); the first round leaves the view to the controller
    // and the second deletes it.
    for (int16_t deleteView : {int16_t(0), int16_t(1)}) {
        UNIT* unit = CreateUnit(&field, &ctrl, players.GetPlayer(0), UnitRecord(1, 4, 4), nullptr, 1);
        ASSERT_NE(nullptr, unit);
        GROUND_OBJECT* view = unit->GetView();
        ASSERT_TRUE(InCtrl(view));
        const uint32_t before = ctrl.GetList()->GetCount();
        // Either way, the cell is freed, the unit is unlinked and it leaves the deployed count.
        RemoveUnit(&field, unit, &ctrl, deleteView);
        EXPECT_EQ(nullptr, field.GetCellAt(4, 4)->object) << deleteView;
        EXPECT_EQ(0, Units(0));
        EXPECT_EQ(0, players.GetPlayer(0)->GetUnitList()->GetDeployedCount());
        if (deleteView) {
            // View and marker sprite are gone at once; only the earlier killed view is left.
            EXPECT_GT(before, ctrl.GetList()->GetCount());
            for (LIST_NODE* n = ctrl.GetList()->GetHead(); n; n = n->GetNext())
                EXPECT_EQ(1, static_cast<OBJ_BASE*>(n)->IsKilled());
        } else {
            // Left for the controller's frame processing, no longer pointing at the unit.
            ASSERT_TRUE(InCtrl(view));
            EXPECT_EQ(1, view->IsKilled());
            EXPECT_EQ(nullptr, view->game_obj);
            // The controller runs over the killed view; it is still in the list in the next round,
            // as that round's check shows.
            ctrl.UpdateAll();
        }
    }
}

TEST_F(SzenarioGenTest, PlaceUnitsAtStartUsesOnlyValidSlotsAndCells)
{
    MISSION_HEADER* header = new MISSION_HEADER;
    // Row 1 of the start table: slot 0 at (10, 11) and slot 1 at (40, 1), which is off the field.
    header->startX[1][0] = 10;
    header->startY[1][0] = 11;
    header->startX[1][1] = 40;   // off the field: the unit stays where it is
    header->startY[1][1] = 1;
    MISSION_UNIT_RECORD a = UnitRecord(1, 1, 1);
    MISSION_UNIT_RECORD b = UnitRecord(1, 2, 2);
    b.startSlot = 1;
    // a keeps the default start slot 0, and b takes slot 1.
    UNIT* ua = CreateUnit(&field, &ctrl, players.GetPlayer(0), a, nullptr, 1);
    UNIT* ub = CreateUnit(&field, &ctrl, players.GetPlayer(0), b, nullptr, 1);
    ASSERT_TRUE(ua && ub);
    // Row 1 moves slot 0's unit to (10, 11), freeing its old cell and setting its view x to 10 *
    // 48 = 480.
    szenario.PlaceUnitsAtStart(header, players.GetPlayer(0), &field, 1);
    EXPECT_EQ(ua->GetFieldObject(), field.GetCellAt(10, 11)->object);
    EXPECT_EQ(nullptr, field.GetCellAt(1, 1)->object);
    EXPECT_EQ(480, ua->GetView()->GetX());
    EXPECT_EQ(ub->GetFieldObject(), field.GetCellAt(2, 2)->object);
    // Row 8 is past rows 0 to 7.
    szenario.PlaceUnitsAtStart(header, players.GetPlayer(0), &field, 8);   // no such row: nothing
    EXPECT_EQ(ua->GetFieldObject(), field.GetCellAt(10, 11)->object);
    delete header;
}

// Two units of one slot (a mission's own unit and a network kit's): the second finds the start
// cell held and takes the nearest free cell; the first stays the cell's occupant.
TEST_F(SzenarioGenTest, PlaceUnitsAtStartOntoAHeldCellTakesTheNearestFreeOne)
{
    // Only slot 0 of row 2 is set, and both units use slot 0.
    MISSION_HEADER* header = new MISSION_HEADER;
    header->startX[2][0] = 10;
    header->startY[2][0] = 11;
    MISSION_UNIT_RECORD a = UnitRecord(1, 1, 1);
    MISSION_UNIT_RECORD b = UnitRecord(1, 2, 2);
    UNIT* ua = CreateUnit(&field, &ctrl, players.GetPlayer(0), a, nullptr, 1);
    UNIT* ub = CreateUnit(&field, &ctrl, players.GetPlayer(0), b, nullptr, 1);
    ASSERT_TRUE(ua && ub);
    ASSERT_EQ(0, ua->GetStartSlot());
    ASSERT_EQ(0, ub->GetStartSlot());
    szenario.PlaceUnitsAtStart(header, players.GetPlayer(0), &field, 2);
    const GAMEFELD_CELL* start = field.GetCellAt(10, 11);
    // Either unit may be the occupant; the other must land within one cell of (10, 11) on each
    // axis and hold that cell.
    ASSERT_TRUE(start->object == ua->GetFieldObject() || start->object == ub->GetFieldObject());
    UNIT* moved = start->object == ua->GetFieldObject() ? ub : ua;
    const int32_t cx = moved->GetView()->GetX() / 48, cy = moved->GetView()->GetY() / 48;
    EXPECT_FALSE(cx == 10 && cy == 11);
    EXPECT_LE(std::abs(cx - 10), 1);
    EXPECT_LE(std::abs(cy - 11), 1);
    EXPECT_EQ(moved->GetFieldObject(), field.GetCellAt(int16_t(cx), int16_t(cy))->object);
    delete header;
}

TEST_F(SzenarioGenTest, FailingRestoreStepsWarnAndFail)
{
    // A default header written to bytes is enough for the header step.
    std::vector<uint8_t> header(MISSION_HEADER_SIZE);
    MISSION_HEADER* h = new MISSION_HEADER;
    ASSERT_EQ(0, MissionHeaderWrite(*h, header.data(), header.size()));
    delete h;
    std::vector<uint8_t> playerBytes(SKPLAYER_RECORD_SIZE * 8);
    std::vector<uint8_t> units(UNIT_SAVE_RECORD_SIZE);
    SAVED_ONGAME saved;
    saved.mission = 1;
    saved.missionHeader = header.data();
    saved.missionHeaderSize = header.size();
    saved.players = playerBytes.data();
    saved.playersSize = playerBytes.size();
    saved.deployed[0] = {units.data(), units.size(), 5};   // claims more records than it holds

    testsupport::ClearLog();
    // The unit step fails and so does the diplomacy step; both warnings are logged and -1 is
    // returned.
    EXPECT_EQ(-1, szenario.RestoreOngame(saved, &ctrl, nullptr, &field, nullptr));
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "RestoreOngame: Cannot generate units."));
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "RestoreOngame: Cannot restore diplomacy."));
    // The mission number and header stay set even though the restore failed.
    EXPECT_EQ(1, szenario.GetMissionNumber());
    EXPECT_NE(nullptr, szenario.GetMissionHeader());

    testsupport::ClearLog();
    // A header size of 100 bytes is refused as a bad mission header.
    saved.missionHeaderSize = 100;
    EXPECT_EQ(-1, szenario.RestoreOngame(saved, &ctrl, nullptr, &field, nullptr));
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "RestoreOngame: Bad mission header."));
}
} // namespace
