// The campaign's mission group on its road through the demo campaign, headless: the group chosen
// on the campaign map (with + and -) and only it enters the first mission beside the mission's own
// units, each ground unit of the group on the start cell of its slot; a won mission writes its
// survivors with their damage and player 0's stock into the in-game store, the campaign map shows
// them with the reserve as it was, and the next place's mission fields them again with the stock.
#include "ongame.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "action.h"
#include "bigmap.h"
#include "gauge.h"
#include "gamefeld.h"
#include "globdata.h"
#include "hit.h"
#include "itemctrl.h"
#include "libtest.h"
#include "location.h"
#include "objctrl.h"
#include "ongameaccess.h"
#include "ongametest.h"
#include "ptime.h"
#include "savegame.h"
#include "skplayer.h"
#include "szenario.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

constexpr int16_t kCampaign = 100;
constexpr int16_t kButtonStart = 2, kButtonIn = 4, kButtonOut = 5;

// Tag -> unit type of player 0's units; deployed or in reserve.
std::map<uint32_t, int16_t> Units(bool deployed)
{
    std::map<uint32_t, int16_t> units;
    UNIT_LIST* list = GlobalData->playerCtrl->GetPlayer(0)->GetUnitList();
    for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u))
        if ((u->IsDeployed() != 0) == deployed) units[u->GetTag()] = u->GetType();
    return units;
}

UNIT* Unit(uint32_t tag)
{
    UNIT_LIST* list = GlobalData->playerCtrl->GetPlayer(0)->GetUnitList();
    for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u))
        if (u->GetTag() == tag) return u;
    return nullptr;
}

// Player 0's stock, item type -> count, and the number of items in it.
std::map<int16_t, int> Stock()
{
    std::map<int16_t, int> stock;
    SK_PLAYER* player = GlobalData->playerCtrl->GetPlayer(0);
    for (int16_t t = 0; t < ITEMCTRL_TYPES; ++t)
        if (const int n = GlobalData->itemCtrl->GetStockCount(player, t)) stock[t] = n;
    return stock;
}
size_t StockItems()
{
    size_t n = 0;
    for (const auto& [type, count] : Stock()) n += size_t(count);
    return n;
}

// A unit's record as a saved game keeps it, without the cell and the start slot (which the
// mission and the store set): its combat state, the damage among it.
std::string State(UNIT* unit)
{
    uint8_t record[UNIT_SAVE_RECORD_SIZE] = {};
    unit->Save(record, sizeof record);
    const size_t combat = size_t(MISSION_UNIT_RECORD_SIZE);
    return std::string(reinterpret_cast<const char*>(record) + combat, size_t(UNIT_SAVE_RECORD_SIZE) - combat);
}

class CampaignGroupTest : public testsupport::OngameEnvTest {
protected:
    void TearDown() override
    {
        CloseMap();
        OngameEnvTest::TearDown();
    }
    BIG_MAP* OpenMap(int16_t mode, int16_t won)
    {
        CloseMap();
        GlobalData->campaignMap = kCampaign;
        map_ = new BIG_MAP(GlobalData->background, kCampaign, mode, won);
        GlobalData->bigMap = map_;
        return map_;
    }
    void CloseMap()
    {
        delete map_;
        map_ = nullptr;
        if (GlobalData) GlobalData->bigMap = nullptr;
    }
    // The unit chosen and moved into (+) or out of (-) the mission group.
    void Move(uint32_t tag, int16_t button)
    {
        UNIT* unit = Unit(tag);
        ASSERT_NE(nullptr, unit);
        GlobalData->currentPlayer->GetUnitList()->SetSelected(unit);
        map_->PressButton(button);
    }
    // The place with that record index chosen, as a click on it chooses it, and its mission
    // started: the map fills the store and names the mission. The map is closed.
    void StartPlace(int16_t index)
    {
        LOCATION* place = nullptr;
        for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n; n = n->GetNext()) {
            LOCATION* l = dynamic_cast<LOCATION*>(static_cast<OBJ_BASE*>(n));
            if (l && int16_t(l->GetTag()) == index) place = l;
        }
        ASSERT_NE(nullptr, place);
        RECTANGLE b;
        place->GetBounds(&b);
        map_->ClickLocation(place->GetX() + b.x + b.W() / 2 + 7 - map_->GetMap()->ScreenToMapX(7),
                            place->GetY() + b.y + b.H() / 2 + 7 - map_->GetMap()->ScreenToMapY(7));
        ASSERT_EQ(place, map_->GetSelectedLocation());
        map_->PressButton(kButtonStart);
        ASSERT_EQ(FLOW_GOON, GlobalData->GetFlowCommand());
        ASSERT_EQ(place->GetMission(), GlobalData->mission);
        GlobalData->ClearFlowCommand();
        CloseMap();
    }
    // The mission's own units of player 0, tag -> type, from its header.
    static std::map<uint32_t, int16_t> OwnUnits()
    {
        std::map<uint32_t, int16_t> own;
        const MISSION_HEADER* h = GlobalData->szenario->GetMissionHeader();
        for (int16_t i = 0; h && i < h->unitCount[0]; ++i) own[h->units[0][i].tag] = h->units[0][i].type;
        return own;
    }
    // The mission's own stock of player 0, type -> count.
    static std::map<int16_t, int> OwnStock()
    {
        std::map<int16_t, int> stock;
        const MISSION_HEADER* h = GlobalData->szenario->GetMissionHeader();
        for (int16_t i = 0; h && i < h->itemCount; ++i)
            if (h->items[i].owner == 0 && !h->items[i].onMap) ++stock[h->items[i].type];
        return stock;
    }
    // Every ground unit of the group stands on the start cell of its slot (row 0), each on a
    // cell of its own, none where a unit of the mission's own stands.
    void ExpectOnStartCells(const std::map<uint32_t, int16_t>& group)
    {
        const MISSION_HEADER* h = GlobalData->szenario->GetMissionHeader();
        GAMEFELD_BASE* field = game_ ? game_->GetGamefeld() : nullptr;
        ASSERT_TRUE(h && field);
        std::set<int32_t> cells;
        for (const auto& [tag, type] : group) {
            UNIT* u = Unit(tag);
            ASSERT_NE(nullptr, u) << tag;
            if (u->GetView()->IsAir()) continue;
            const int16_t slot = u->GetStartSlot();
            ASSERT_TRUE(slot >= 0 && slot < int16_t(SZENARIO_START_SLOTS)) << tag;
            EXPECT_EQ(field->CellIndex(h->startX[0][slot], h->startY[0][slot]), u->GetCell()) << tag;
            EXPECT_TRUE(cells.insert(u->GetCell()).second) << tag;
        }
        for (int16_t i = 0; i < h->unitCount[0]; ++i)
            if (h->units[0][i].cellX >= 0) {
                EXPECT_EQ(0u, cells.count(field->CellIndex(h->units[0][i].cellX, h->units[0][i].cellY)))
                    << h->units[0][i].tag;
            }
    }

    BIG_MAP* map_ = nullptr;
};

std::map<uint32_t, int16_t> Joined(std::map<uint32_t, int16_t> a, const std::map<uint32_t, int16_t>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

TEST_F(CampaignGroupTest, TheChosenGroupPlaysTheMissionAndComesBackWithItsDamageToTheNextOne)
{
    // The campaign map of a new game: the player takes a unit out of the group and the reserve
    // unit in.
    ASSERT_TRUE(OpenMap(0, -1)->IsInitialised());
    const std::map<uint32_t, int16_t> troops = Joined(Units(true), Units(false));
    ASSERT_EQ(3u, Units(true).size());
    ASSERT_EQ(1u, Units(false).size());
    const uint32_t reserveTag = Units(false).begin()->first;
    const uint32_t outTag = Units(true).begin()->first;
    Move(outTag, kButtonOut);
    Move(reserveTag, kButtonIn);
    const std::map<uint32_t, int16_t> group = Units(true);
    ASSERT_EQ(3u, group.size());
    ASSERT_EQ(0u, group.count(outTag));
    ASSERT_EQ(1u, group.count(reserveTag));
    const std::map<uint32_t, int16_t> reserve = Units(false);
    const std::string reserveState = State(Unit(outTag));
    ASSERT_NO_FATAL_FAILURE(StartPlace(0));

    // The first mission: exactly the chosen group and the mission's own units.
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    ASSERT_TRUE(game_->IsInitialised());
    const std::map<uint32_t, int16_t> own1 = OwnUnits();
    ASSERT_FALSE(own1.empty());
    EXPECT_EQ(Joined(group, own1), Units(true));
    EXPECT_TRUE(Units(false).empty());
    ASSERT_NO_FATAL_FAILURE(ExpectOnStartCells(group));
    for (const auto& [tag, type] : group) EXPECT_EQ(type, troops.at(tag));
    EXPECT_EQ(OwnStock(), Stock());

    // A unit of the group is damaged, a stock item is used up; the mission is won.
    UNIT* damaged = nullptr;
    for (const auto& [tag, type] : group)
        if (!damaged && !Unit(tag)->GetView()->IsAir()) damaged = Unit(tag);
    ASSERT_NE(nullptr, damaged);
    const uint32_t damagedTag = damaged->GetTag();
    const int32_t whole = damaged->GetAction()->GetStructure()->GetPercent();
    HIT_RECORD hit = {};
    hit.power[DAMAGE_FRAME] = 30;
    damaged->GetAction()->ApplyDamage(nullptr, &hit);
    ASSERT_FALSE(damaged->GetAction()->IsDestroyed());
    ASSERT_NE(whole, damaged->GetAction()->GetStructure()->GetPercent());
    const std::string damagedState = State(damaged);
    PTRARY* items = GlobalData->itemCtrl->GetItems();
    ITEM_BASE* used = nullptr;
    for (int32_t i = 0; i < items->GetCapacity() && !used; ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i));
        if (item && item->IsInStock() && item->GetOwner() == GlobalData->playerCtrl->GetPlayer(0)) used = item;
    }
    ASSERT_NE(nullptr, used);
    RemoveItem(game_->GetGamefeld(), used, GlobalData->objCtrl, 1);
    const std::map<int16_t, int> carriedStock = Stock();
    const std::map<uint32_t, int16_t> survivors = Units(true);
    GlobalData->SetFlowCommand(FLOW_WON);
    EXPECT_EQ(1, game_->HandleMenuAction());
    EXPECT_EQ(1, GlobalData->wonMission);
    EndMission();

    // The campaign map after the win: the survivors in the group with their damage, the reserve
    // as it was.
    ASSERT_TRUE(OpenMap(1, 1)->IsInitialised());
    EXPECT_EQ(survivors, Units(true));
    EXPECT_EQ(reserve, Units(false));
    ASSERT_NE(nullptr, Unit(damagedTag));
    EXPECT_EQ(damagedState, State(Unit(damagedTag)));
    EXPECT_EQ(reserveState, State(Unit(outTag)));
    ASSERT_NO_FATAL_FAILURE(StartPlace(1));

    // The next place's mission fields the whole group, the damaged unit as it came back, and the
    // carried stock beside the mission's own.
    ASSERT_NE(nullptr, StartMission(2, ONGAME_NEW));
    ASSERT_TRUE(game_->IsInitialised());
    EXPECT_EQ(Joined(survivors, OwnUnits()), Units(true));
    ASSERT_NO_FATAL_FAILURE(ExpectOnStartCells(survivors));
    ASSERT_NE(nullptr, Unit(damagedTag));
    EXPECT_EQ(damagedState, State(Unit(damagedTag)));
    std::map<int16_t, int> stock = OwnStock();
    for (const auto& [type, n] : carriedStock) stock[type] += n;
    EXPECT_EQ(stock, Stock());
}

// A won mission writes the units player 0 has on the map and its stock into the store, a lost one
// leaves the store as the campaign map filled it.
TEST_F(CampaignGroupTest, OnlyAWonMissionWritesItsGroupAndStockIntoTheStore)
{
    for (const uint16_t end : {uint16_t(FLOW_WON), uint16_t(FLOW_LOST)}) {
        SCOPED_TRACE(end);
        ASSERT_TRUE(OpenMap(0, -1)->IsInitialised());
        ASSERT_NO_FATAL_FAILURE(StartPlace(0));
        const uint8_t* store = reinterpret_cast<const uint8_t*>(GlobalData->store);
        const std::string before(reinterpret_cast<const char*>(store), STORE_SIZE);
        ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
        const size_t group = Units(true).size();
        const size_t stock = StockItems();
        GlobalData->SetFlowCommand(end);
        EXPECT_EQ(1, game_->HandleMenuAction());
        EndMission();
        if (end == FLOW_LOST) {
            EXPECT_EQ(before, std::string(reinterpret_cast<const char*>(store), STORE_SIZE));
            continue;
        }
        EXPECT_EQ(group, size_t(store[STORE_OFS_DEPLOYED_COUNT] | (store[STORE_OFS_DEPLOYED_COUNT + 1] << 8)));
        EXPECT_EQ(stock, size_t(store[STORE_OFS_ITEM_COUNT] | (store[STORE_OFS_ITEM_COUNT + 1] << 8)));
        EXPECT_GT(stock, 0u);
        EXPECT_GT(group, 3u);   // the group and the mission's own units
    }
}

// The group and the reserve the store holds.
std::pair<int, int> StoreCounts()
{
    const uint8_t* store = reinterpret_cast<const uint8_t*>(GlobalData->store);
    return {store[STORE_OFS_DEPLOYED_COUNT] | (store[STORE_OFS_DEPLOYED_COUNT + 1] << 8),
            store[STORE_OFS_RESERVE_COUNT] | (store[STORE_OFS_RESERVE_COUNT + 1] << 8)};
}


// A mission that ends in the computer's turn: lost as its aims decide it (the player's two ground
// vehicles gone), won (the enemy's command bunker destroyed, as the player's opportunity fire
// destroys it, while a unit of the group carries a stock item), or left by the game menu. The
// campaign stays the player's: the map after it shows the group (the survivors after the win) and
// the reserve, a save of it holds them and loads them back, and the next mission fields the group;
// the item carried at the win comes back into the stock.
TEST_F(CampaignGroupTest, AMissionEndedInTheComputersTurnLeavesTheGroupAndTheReserveToThePlayer)
{
    enum End { kLost, kWon, kLeft };
    for (const End end : {kLost, kWon, kLeft}) {
        SCOPED_TRACE(end == kLost ? "lost" : (end == kWon ? "won" : "left"));
        ASSERT_TRUE(OpenMap(0, -1)->IsInitialised());
        const std::map<uint32_t, int16_t> group = Units(true), reserve = Units(false);
        ASSERT_EQ(3u, group.size());
        ASSERT_EQ(1u, reserve.size());
        ASSERT_NO_FATAL_FAILURE(StartPlace(0));
        ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
        ASSERT_TRUE(game_->IsInitialised());
        GLOBALDATA_BASE* global = GlobalData;
        SK_PLAYER* local = game_->GetLocalPlayer();
        auto pass = [&] {
            plat::AdvanceTestClock(20);
            game_->Tick();
            return game_->HandleMenuAction();
        };

        // Before the win a unit of the group takes an item out of the stock.
        size_t carried = 0;
        if (end == kWon) {
            PTRARY* items = global->itemCtrl->GetItems();
            for (int32_t i = 0; i < items->GetCapacity() && !carried; ++i) {
                ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i));
                if (!item || !item->IsInStock() || item->GetOwner() != local) continue;
                for (const auto& [tag, type] : group) {
                    EquipItemInUnit(item, Unit(tag), 1);
                    if (item->GetCarrier() == Unit(tag)) {
                        carried = 1;
                        break;
                    }
                }
            }
            ASSERT_EQ(1u, carried) << "no unit of the group could take an item";
        }

        // The computer's turn, under way.
        global->SetFlowCommand(FLOW_ENDTURN);
        game_->HandleMenuAction();
        ASSERT_EQ(1, game_->IsComputerTurn());
        for (int i = 0; i < 50; ++i) ASSERT_EQ(0, pass());
        ASSERT_NE(local, global->currentPlayer);

        std::map<uint32_t, int16_t> next = group;
        int16_t won = -1;
        size_t stock = 0;
        if (end == kLeft) {
            global->SetFlowCommand(FLOW_LEAVE);
            ASSERT_EQ(1, game_->HandleMenuAction());
        } else {
            for (const uint32_t tag : end == kWon ? std::vector<uint32_t>{1004} : std::vector<uint32_t>{101, 102}) {
                // As a shot that destroys it: the aims hear of it, the unit goes.
                ASSERT_NE(nullptr, testsupport::AnyUnit(tag)) << tag;
                game_->GetAims()->UnitDestroyed(tag);
                game_->DestroyUnit(testsupport::AnyUnit(tag));
            }
            for (int i = 0; i < 200 && OngameTestAccess::result(game_) == ONGAME_PLAYING; ++i) ASSERT_EQ(0, pass());
            ASSERT_EQ(end == kWon ? ONGAME_RESULT_WON : ONGAME_RESULT_LOST, OngameTestAccess::result(game_));
            if (end == kWon) {
                next = Units(true);
                won = 1;
                stock = StockItems() + carried;
            }
            // The player closes the requester; the mission ends.
            global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
            int left = 0;
            for (int i = 0; i < 10 && !left; ++i) left = pass();
            ASSERT_EQ(1, left);
        }
        if (end == kWon) {
            EXPECT_EQ(next.size(), size_t(StoreCounts().first));
            const uint8_t* store = reinterpret_cast<const uint8_t*>(global->store);
            EXPECT_EQ(stock, size_t(store[STORE_OFS_ITEM_COUNT] | (store[STORE_OFS_ITEM_COUNT + 1] << 8)));
        }
        EndMission();

        // The campaign map: the group and the reserve are the player's, in the map and in its save.
        ASSERT_TRUE(OpenMap(1, won)->IsInitialised());
        EXPECT_EQ(global->playerCtrl->GetPlayer(0), global->currentPlayer);
        EXPECT_EQ(next, Units(true));
        EXPECT_EQ(reserve, Units(false));
        testsupport::TempDir dir;
        ASSERT_EQ(0, global->SaveCampaign(dir.file("map.sav").c_str()));
        EXPECT_EQ(std::make_pair(int(next.size()), int(reserve.size())), StoreCounts());
        CloseMap();
        ASSERT_EQ(0, global->LoadGame(dir.file("map.sav").c_str()));
        ASSERT_EQ(0, global->IsIngameSave());
        ASSERT_TRUE(OpenMap(2, -1)->IsInitialised());
        EXPECT_EQ(next, Units(true));
        EXPECT_EQ(reserve, Units(false));

        // The next mission (the next place after the win, the same one else) fields the group.
        ASSERT_NO_FATAL_FAILURE(StartPlace(end == kWon ? 1 : 0));
        ASSERT_NE(nullptr, StartMission(end == kWon ? 2 : 1, ONGAME_NEW));
        ASSERT_TRUE(game_->IsInitialised());
        EXPECT_EQ(Joined(next, OwnUnits()), Units(true));
        if (end == kWon) {
            std::map<int16_t, int> expected = OwnStock();
            size_t own = 0;
            for (const auto& [type, n] : expected) own += size_t(n);
            EXPECT_EQ(own + stock, StockItems());
        }
        EndMission();
        global->FreeLoadedGame();
    }
}

}  // namespace
