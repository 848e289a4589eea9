// Saved games on the demo mission: the file's layout and sizes, what a reader refuses, a save
// that fails leaving the previous one intact, and the round trip through the in-game screen's
// save path and a new start: every unit, item, player, turn, aim and diplomacy record as it was.
#include "savegame.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "action.h"
#include "aims.h"
#include "democampaign.h"
#include "eventtest.h"
#include "file.h"
#include "filerequ.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "ioeve.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "mainwin.h"
#include "ongame.h"
#include "ongametest.h"
#include "pfile.h"
#include "ptime.h"
#include "savereq.h"
#include "skplayer.h"
#include "szenario.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"
#include "ongameaccess.h"

namespace {

using testsupport::CharEvent;

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using testsupport::ClearLog;
using testsupport::Logged;
using testsupport::ReadFile;
using testsupport::TempDir;

uint16_t U16At(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
void PutU16At(std::string* b, size_t at, uint16_t v)
{
    (*b)[at] = static_cast<char>(v & 0xFF);
    (*b)[at + 1] = static_cast<char>(v >> 8);
}
void WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Everything a saved mission must bring back, as bytes: per player its 8-byte record and its
// units' save records (sorted: the restore makes the deployed units first), the items' records
// (sorted), the turn counter, the aims' save record and the diplomacy table.
struct Snapshot {
    std::vector<std::string> players;
    std::vector<std::vector<std::string>> units;
    std::vector<std::string> items;
    int16_t turns = 0;
    std::string aims, diplomacy;
    size_t unitCount = 0;
    std::vector<int> stock;   // per player and type
};

Snapshot Take(ONGAME* game)
{
    Snapshot s;
    GLOBALDATA_BASE* g = GlobalData;
    for (int16_t i = 0; i < 8; ++i) {
        SK_PLAYER* p = g->playerCtrl->GetPlayer(i);
        uint8_t rec[SKPLAYER_RECORD_SIZE] = {};
        p->SaveState(rec, sizeof rec);
        s.players.emplace_back(reinterpret_cast<char*>(rec), sizeof rec);
        std::vector<std::string> units;
        UNIT_LIST* list = p->GetUnitList();
        for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u)) {
            uint8_t r[UNIT_SAVE_RECORD_SIZE] = {};
            u->Save(r, sizeof r);
            units.emplace_back(reinterpret_cast<char*>(r), sizeof r);
        }
        std::sort(units.begin(), units.end());
        s.unitCount += units.size();
        s.units.push_back(units);
    }
    PTRARY* items = g->itemCtrl->GetItems();
    for (int32_t i = 0; i < items->GetCapacity(); ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i));
        if (!item) continue;
        ITEM_SAVE_RECORD record;
        item->WriteItemSaveData(&record);
        uint8_t r[ITEM_SAVE_RECORD_SIZE];
        ItemSaveRecordWrite(record, r, sizeof r);
        s.items.emplace_back(reinterpret_cast<char*>(r), sizeof r);
    }
    std::sort(s.items.begin(), s.items.end());
    for (int16_t p = 0; p < 8; ++p)
        for (int16_t t = 0; t < ITEMCTRL_TYPES; ++t)
            s.stock.push_back(g->itemCtrl->GetStockCount(g->playerCtrl->GetPlayer(p), t));
    s.turns = g->playerCtrl->GetCurrentIndex();
    uint8_t aims[AIM_SAVE_RECORD_SIZE] = {};
    game->GetAims()->GetSaveData(aims, sizeof aims);
    s.aims.assign(reinterpret_cast<char*>(aims), sizeof aims);
    uint8_t dip[BLOCK_DIPLOMACY_SIZE] = {};
    g->diplomacy->Save(dip, sizeof dip);
    s.diplomacy.assign(reinterpret_cast<char*>(dip), sizeof dip);
    return s;
}

class SaveGameTest : public testsupport::OngameEnvTest {
protected:
    void SetUp() override
    {
        OngameEnvTest::SetUp();
        if (HasFatalFailure()) return;
        FILEREQUESTER::ResetRun();
        char here[600];
        ASSERT_NE(nullptr, DIR_GetCurrentDir(here, sizeof here));
        home_ = here;
        // The requesters work in the current directory: the test's own.
        ASSERT_EQ(0, DIR_ChangeDir(dir_.path().c_str()));
    }
    void TearDown() override
    {
        if (!home_.empty()) DIR_ChangeDir(home_.c_str());
        FILEREQUESTER::ResetRun();
        OngameEnvTest::TearDown();
    }

    // Mission 1 played until the turn counter reaches `turns` and player 0 is on again.
    void Play(int16_t turns)
    {
        GlobalData->mission = 1;   // as the program flow sets it
        ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
        ASSERT_TRUE(game_->IsInitialised());
        PlayOn(turns);
    }

    // The mission in progress played on: player 0 ends each of its turns until the turn counter
    // reaches `turns` and player 0 is on again.
    void PlayOn(int16_t turns)
    {
        GLOBALDATA_BASE* g = GlobalData;
        for (int pass = 0; pass < 200000; ++pass) {
            if (g->playerCtrl->GetCurrentIndex() >= turns && !OngameTestAccess::computerTurn(game_) &&
                g->currentPlayer == g->playerCtrl->GetPlayer(0) && !g->IsRequesterOpen())
                return;
            // The user reads each requester (turn announcements, messages) and closes it before going on.
            if (g->IsRequesterOpen() && !g->requester->IgnoresInput()) g->CloseRequester(game_);
            else if (!OngameTestAccess::computerTurn(game_) && g->GetFlowCommand() == 0 &&
                     g->currentPlayer == g->playerCtrl->GetPlayer(0))
                g->SetFlowCommand(FLOW_ENDTURN);
            game_->Tick();
            ASSERT_EQ(0, game_->HandleMenuAction()) << "the mission ended";
            plat::Sleep(5);
        }
        FAIL() << "the turns did not come round";
    }

    // The in-game save or load path: the requester through flow command 10 or 12, the name typed
    // into its field, Enter, and the flow handler's end of it. The handler's result.
    int16_t ThroughRequester(uint16_t command, const char* name)
    {
        GLOBALDATA_BASE* g = GlobalData;
        g->SetFlowCommand(command);
        EXPECT_EQ(0, game_->HandleMenuAction());
        GFXFileRequester* requester = SAVEGAME_REQUESTER::GetFileRequester();
        EXPECT_NE(nullptr, requester);
        if (!requester) return -1;
        for (int i = 0; i < 6; ++i) {
            IOEVE back = CharEvent(8);
            SAVEGAME_REQUESTER::Input(&back);
        }
        for (const char* p = name; *p; ++p) {
            IOEVE c = CharEvent(static_cast<uint8_t>(*p));
            SAVEGAME_REQUESTER::Input(&c);
        }
        IOEVE enter = CharEvent(13);
        SAVEGAME_REQUESTER::Input(&enter);
        g->PollRequester();
        EXPECT_EQ(FLOW_FILEREQ_DONE, g->GetFlowCommand());
        return game_->HandleMenuAction();
    }

    std::string Saved(const char* name) { return ReadFile(dir_.file(name)); }

    TempDir dir_;
    std::string home_;
};

TEST_F(SaveGameTest, MissionRoundTripThroughTheSavePathAndANewStart)
{
    Play(2);
    if (HasFatalFailure()) return;
    GLOBALDATA_BASE* g = GlobalData;
    // A unit of the player loads an item of its stock through the item panel: the save holds an
    // item carried, which has no cell of its own on the map.
    SK_PLAYER* me = g->playerCtrl->GetPlayer(0);
    ITEM_BASE* load = nullptr;
    UNIT* carrier = nullptr;
    PTRARY* items = g->itemCtrl->GetItems();
    for (int32_t i = 0; i < items->GetCapacity() && !carrier; ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i));
        if (!item || !item->IsInStock() || item->GetOwner() != me) continue;
        UNIT_LIST* list = me->GetUnitList();
        for (UNIT* u = list->FirstUnit(); u && !carrier; u = list->NextUnit(u))
            if (u->GetView() && u->GetCell() >= 0 && u->GetAction()->CanLoadItem(item) > 0) load = item, carrier = u;
    }
    ASSERT_NE(nullptr, carrier) << "a unit of the player can load an item of its stock";
    game_->EquipSelectedItem(load, carrier->GetView());
    ASSERT_EQ(carrier, load->GetCarrier());
    const uint32_t loadTag = load->GetTag(), carrierTag = carrier->GetTag();
    const Snapshot before = Take(game_);
    ASSERT_GT(before.unitCount, 0u);
    ASSERT_GE(before.turns, 2);

    EXPECT_EQ(0, ThroughRequester(FLOW_SAVEGAME, "round.sav"));
    EXPECT_EQ(FLOW_MESSAGE, g->GetFlowCommand());
    EXPECT_EQ(0x1FF, g->messageTextId);
    ASSERT_EQ(SAVEGAME_MISSION_FILE_SIZE, Saved("round.sav").size());
    g->ClearFlowCommand();

    // The program ends and starts again: the battlefield objects go and come back empty.
    EndMission();
    g->ExitOngame();
    FILEREQUESTER::ResetRun();
    ASSERT_EQ(0, g->InitOngame());

    ASSERT_EQ(0, g->LoadGame(dir_.file("round.sav").c_str()));
    EXPECT_EQ(1, g->IsIngameSave());
    EXPECT_EQ(1, g->GetSavedMission());
    ASSERT_NE(nullptr, StartMission(g->GetSavedMission(), ONGAME_LOADED));
    ASSERT_TRUE(game_->IsInitialised());
    EXPECT_EQ(nullptr, g->loadedGame) << "the restored game is freed";

    const Snapshot after = Take(game_);
    EXPECT_EQ(before.players, after.players);
    ASSERT_EQ(before.units.size(), after.units.size());
    for (size_t p = 0; p < before.units.size(); ++p) EXPECT_EQ(before.units[p], after.units[p]) << "player " << p;
    EXPECT_EQ(before.items, after.items);
    EXPECT_EQ(before.stock, after.stock);
    EXPECT_EQ(before.turns, after.turns);
    EXPECT_EQ(before.aims, after.aims);
    EXPECT_EQ(before.diplomacy, after.diplomacy);

    // The loaded mission plays on, the item still in its unit.
    auto carried = [&] {
        ITEM_BASE* item = g->FindItem(loadTag);
        UNIT* unit = g->FindUnit(carrierTag);
        ASSERT_TRUE(item && unit);
        EXPECT_EQ(unit, item->GetCarrier());
        EXPECT_EQ(0, item->IsInStock());
        bool inSlot = false;
        for (int16_t slot = 0; slot < ACTION_ITEM_SLOTS; ++slot)
            inSlot |= unit->GetAction()->GetItem(slot) == static_cast<CARRIED_ITEM*>(item);
        EXPECT_TRUE(inSlot) << "the unit has the item in a slot";
    };
    carried();
    PlayOn(int16_t(before.turns + 1));
    if (HasFatalFailure()) return;
    carried();

    // Loading through the in-game screen's load path leaves the screen for the loaded mission.
    EXPECT_EQ(1, ThroughRequester(FLOW_LOADGAME, "round.sav"));
    EXPECT_EQ(FLOW_LOADED_INGAME, g->GetFlowCommand());
    EXPECT_NE(nullptr, g->loadedGame);
    g->ClearFlowCommand();
}

// A wreck saved with the game, and one made after the game is loaded again through the in-game
// load path: every item keeps a tag of its own, so the next save of that game loads as well.
TEST_F(SaveGameTest, RemainsMadeAfterALoadTakeTagsPastTheRestoredOnes)
{
    GLOBALDATA_BASE* g = GlobalData;
    g->mission = 1;
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    ASSERT_TRUE(game_->IsInitialised());
    auto tags = [g] {
        std::vector<uint32_t> t;
        PTRARY* items = g->itemCtrl->GetItems();
        for (int32_t i = 0; i < items->GetCapacity(); ++i)
            if (ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i))) t.push_back(item->GetTag());
        std::sort(t.begin(), t.end());
        return t;
    };
    // A ground unit of player 1 that leaves a wreck, destroyed as a shot destroys it (the player
    // keeps other units: no defeat ends the mission). The wreck's tag.
    auto destroyOne = [&]() -> uint32_t {
        UNIT_LIST* list = g->playerCtrl->GetPlayer(1)->GetUnitList();
        UNIT* doomed = nullptr;
        int units = 0;
        for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u)) {
            ++units;
            if (!doomed && u->GetCell() >= 0 && u->GetView() && !u->GetView()->IsAir() && u->GetInfo() &&
                u->GetInfo()->wreckItem != 0)
                doomed = u;
        }
        EXPECT_GT(units, 1);
        EXPECT_NE(nullptr, doomed);
        if (!doomed) return 0;
        const int32_t cell = doomed->GetCell();
        const int16_t wreckType = doomed->GetInfo()->wreckItem;
        const size_t count = tags().size();
        game_->DestroyUnit(doomed);
        EXPECT_EQ(count + 1, tags().size());
        GAME_OBJ* left = OngameTestAccess::gamefeld(game_)->GetObjectAt(cell);
        EXPECT_TRUE(left && left->GetKind() == GAME_OBJ::KIND_ITEM);
        if (!left || left->GetKind() != GAME_OBJ::KIND_ITEM) return 0;
        EXPECT_EQ(wreckType, static_cast<ITEM_BASE*>(left)->GetType());
        return static_cast<ITEM_BASE*>(left)->GetTag();
    };
    // Loaded through the in-game requester, then the screen of the loaded mission as the
    // program flow makes it.
    auto loadAndRestore = [&](const char* name) {
        ASSERT_EQ(1, ThroughRequester(FLOW_LOADGAME, name)) << name;
        ASSERT_EQ(FLOW_LOADED_INGAME, g->GetFlowCommand());
        g->ClearFlowCommand();
        EndMission();
        g->mission = g->GetSavedMission();
        ASSERT_NE(nullptr, StartMission(g->mission, ONGAME_LOADED));
        ASSERT_TRUE(game_->IsInitialised());
    };
    auto save = [&](const char* name) {
        EXPECT_EQ(0, ThroughRequester(FLOW_SAVEGAME, name));
        EXPECT_EQ(0x1FF, g->messageTextId) << name << " saved";
        g->ClearFlowCommand();
    };

    const uint32_t first = destroyOne();
    EXPECT_EQ(uint32_t(ONGAME_FIRST_REMAINS_TAG), first);
    save("wreck.sav");
    loadAndRestore("wreck.sav");
    if (HasFatalFailure()) return;
    std::vector<uint32_t> restored = tags();
    ASSERT_TRUE(std::binary_search(restored.begin(), restored.end(), first)) << "the wreck is restored";

    const uint32_t second = destroyOne();
    EXPECT_NE(first, second);
    std::vector<uint32_t> now = tags();
    EXPECT_EQ(now.end(), std::adjacent_find(now.begin(), now.end())) << "an item tag is used twice";

    save("again.sav");
    loadAndRestore("again.sav");
    if (HasFatalFailure()) return;
    EXPECT_EQ(now, tags()) << "both wrecks and every other item come back";
}

TEST_F(SaveGameTest, LayoutOfTheMissionAndCampaignSaves)
{
    GlobalData->mission = 1;
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    ASSERT_TRUE(game_->IsInitialised());
    GLOBALDATA_BASE* g = GlobalData;
    ASSERT_EQ(0, g->SaveGame(dir_.file("m.sav").c_str(), game_->GetAims()));
    const std::string m = Saved("m.sav");
    ASSERT_EQ(771832u, m.size());
    EXPECT_EQ(0, std::memcmp(m.data(), "Kelvoxa SkarTolverns saved game V1.1\0", 37));
    EXPECT_EQ(std::string(64 - 37, '\0'), m.substr(37, 64 - 37));
    EXPECT_EQ(1, U16At(m, 64));
    EXPECT_EQ(1, U16At(m, 66));
    EXPECT_EQ(uint16_t(g->campaignMap), U16At(m, 68));
    EXPECT_EQ(uint16_t(g->playerCtrl->GetCurrentIndex()), U16At(m, 70));

    // Each player's units in its own slot; the first deployed record of player 0 is its first
    // deployed unit's record.
    for (int16_t i = 0; i < 8; ++i) {
        UNIT_LIST* list = g->playerCtrl->GetPlayer(i)->GetUnitList();
        int deployed = 0, reserve = 0;
        for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u)) (u->IsDeployed() ? deployed : reserve)++;
        EXPECT_EQ(deployed, U16At(m, 72 + 0x1B354 + 2 * i)) << i;
        EXPECT_EQ(reserve, U16At(m, 72 + 0x63364 + 2 * i)) << i;
    }
    UNIT* first = g->playerCtrl->GetPlayer(0)->GetUnitList()->First(1);
    ASSERT_NE(nullptr, first);
    uint8_t rec[UNIT_SAVE_RECORD_SIZE] = {};   // the save leaves two bytes as the buffer holds them: zero, as in the file
    first->Save(rec, sizeof rec);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), sizeof rec), m.substr(72 + 0x1B364, sizeof rec));
    EXPECT_EQ(g->itemCtrl->GetItems()->Count(), U16At(m, 72 + 0x16B50));
    // The mission header, the aims and the diplomacy table (n = 8, then 64 relations).
    std::string header(MISSION_HEADER_SIZE, '\0');
    MissionHeaderWrite(*g->szenario->GetMissionHeader(), reinterpret_cast<uint8_t*>(header.data()), header.size());
    EXPECT_EQ(header, m.substr(72 + 0xAB3B4, MISSION_HEADER_SIZE));
    uint8_t aims[AIM_SAVE_RECORD_SIZE];
    game_->GetAims()->GetSaveData(aims, sizeof aims);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(aims), sizeof aims), m.substr(72 + 0xBC404, sizeof aims));
    EXPECT_EQ(8, U16At(m, 72 + 0xBC66C));
    EXPECT_EQ(std::string(2, '\0'), m.substr(m.size() - 2));

    // A campaign-map save: the store after the header, player 0's deployed units renumbered.
    ASSERT_EQ(0, g->SaveCampaign(dir_.file("c.sav").c_str()));
    const std::string c = Saved("c.sav");
    ASSERT_EQ(93080u, c.size());
    EXPECT_EQ(0, U16At(c, 64));
    EXPECT_EQ(0, U16At(c, 70));
    UNIT_LIST* list = g->playerCtrl->GetPlayer(0)->GetUnitList();
    int16_t slot = 0;
    for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u))
        if (u->IsDeployed()) {
            EXPECT_EQ(slot++, u->GetStartSlot());
        }
    EXPECT_EQ(slot, U16At(c, 72 + 0x4804));
    EXPECT_EQ(c.substr(72, STORE_SIZE), std::string(reinterpret_cast<char*>(g->store), STORE_SIZE));
    // A won mission keeps only items in stock in the store.
    g->StoreObjectsAndUnits();
    uint16_t inStock = 0;
    PTRARY* items = g->itemCtrl->GetItems();
    for (int32_t i = 0; i < items->GetCapacity(); ++i) {
        ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i));
        if (item && item->GetOwner() == g->playerCtrl->GetPlayer(0) && item->IsInStock()) ++inStock;
    }
    EXPECT_EQ(inStock, U16At(std::string(reinterpret_cast<char*>(g->store), STORE_SIZE), 0));

    ASSERT_EQ(0, g->LoadGame(dir_.file("c.sav").c_str()));
    EXPECT_EQ(0, g->IsIngameSave());
    EXPECT_EQ(1, g->CheckSaveMagic());
    g->FreeLoadedGame();
    EXPECT_EQ(-1, g->IsIngameSave());
    EXPECT_EQ(100, g->GetSavedMission());
    EXPECT_EQ(100, g->GetSavedCampaign());
    EXPECT_EQ(0, g->CheckSaveMagic());
    EXPECT_EQ(-1, g->LoadIngameStore());
}

TEST_F(SaveGameTest, DamagedFilesAreRefusedAndLeaveNoGameLoaded)
{
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    GLOBALDATA_BASE* g = GlobalData;
    ASSERT_EQ(0, g->SaveGame(dir_.file("m.sav").c_str(), game_->GetAims()));
    ASSERT_EQ(0, g->SaveCampaign(dir_.file("c.sav").c_str()));
    const std::string m = Saved("m.sav"), c = Saved("c.sav");
    const size_t body = SAVEGAME_HEADER_SIZE;
    struct Case {
        const char* what;
        std::string bytes;
        const char* line = "GLOBALDATA_BASE::LoadGame : Damaged saved game";
    };
    const char* notOurs = "GLOBALDATA_BASE::LoadGame : Not a SkarTolverns file !";
    auto with = [](std::string b, size_t at, uint16_t v) {
        PutU16At(&b, at, v);
        return b;
    };
    std::string magic = m;
    magic[0] = 'k';
    std::string longer = m;
    longer[36] = '!';
    const std::vector<Case> cases = {
        {"wrong magic", magic, notOurs},
        {"byte 36 not zero", longer, notOurs},
        {"truncated mission save", m.substr(0, m.size() - 1)},
        {"header only", m.substr(0, 72)},
        {"in-game word 2", with(m, 64, 2)},
        {"campaign save claiming a mission", with(c, 64, 1)},
        {"mission save claiming the campaign map", with(m, 64, 0)},
        {"mission 1000", with(m, 66, 1000)},
        {"campaign 1000", with(c, 68, 1000)},
        {"300 items", with(m, body + 0x16B50, 300)},
        {"300 units of player 3", with(m, body + 0x1B354 + 6, 300)},
        {"300 reserve units of player 7", with(m, body + 0x63364 + 14, 300)},
        {"300 stored units", with(c, body + 0x4804, 300)},
        {"300 stored reserve units", with(c, body + 0xD808, 300)},
        {"300 stored items", with(c, body, 300)},
        {"17 locations", with(c, body + 0x1680C, 17)},
        {"diplomacy 9", with(m, body + 0xBC66C, 9)},
        {"diplomacy 0", with(m, body + 0xBC66C, 0)},
        // Inside the records: what a restore could not make.
        {"player 0's first unit of type 99", with(m, body + BLOCK_OFS_DEPLOYED + 2, 99)},
        {"player 0's first unit of type 0", with(m, body + BLOCK_OFS_DEPLOYED + 2, 0)},
        {"player 0's first unit on cell 40", with(with(m, body + BLOCK_OFS_DEPLOYED + 0x10, 40), body + BLOCK_OFS_DEPLOYED + 0x12, 40)},
        {"player 0's first unit owned by player 9", with(m, body + BLOCK_OFS_DEPLOYED + 8, 9)},
        {"first item of type 99", with(m, body + BLOCK_OFS_ITEMS + 2, 99)},
        {"first item owned by player 8", with(m, body + BLOCK_OFS_ITEMS + 4, 8)},
        {"mission header with 129 units of player 0", with(m, body + BLOCK_OFS_HEADER + MISSION_OFS_UNITCOUNT, 129)},
        {"stored unit of type 99", with(with(m, body + STORE_OFS_DEPLOYED_COUNT, 1), body + STORE_OFS_DEPLOYED + 2, 99)},
        {"stored place of mission 1000", with(with(m, body + STORE_OFS_LOCATION_COUNT, 1), body + STORE_OFS_LOCATIONS + 12, 1000)},
        {"stored place with picture 13", with(with(m, body + STORE_OFS_LOCATION_COUNT, 1), body + STORE_OFS_LOCATIONS + 8, 13)},
    };
    ASSERT_GT(U16At(m, body + BLOCK_OFS_DEPLOYED_COUNTS), 1);
    ASSERT_GT(U16At(m, body + BLOCK_OFS_ITEM_COUNT), 1);

    // Saves the game could not have written for its mission, or whose campaign or missions are
    // not in the game's data: each refused with its own line.
    const auto line = [](const char* what) { return std::string("GLOBALDATA_BASE::LoadGame : Damaged saved game, ") + what; };
    const size_t players = body + BLOCK_OFS_PLAYERS + 4;   // player i's flag word at players + 8 * i
    auto flags = [&](int i) { return U16At(m, players + 8 * i); };
    auto withFlags = [&](int i, uint16_t v) { return with(m, players + 8 * i, v); };
    const size_t header = body + BLOCK_OFS_HEADER;
    ASSERT_EQ(0, flags(0) & 1);
    ASSERT_GT(U16At(m, header + MISSION_OFS_UNITCOUNT + 2), 0) << "player 1 has units in mission 1";
    ASSERT_EQ(0, U16At(m, header + MISSION_OFS_UNITCOUNT + 2 * 5)) << "player 5 has none";
    ASSERT_EQ(0, U16At(m, body + STORE_OFS_DEPLOYED_COUNT)) << "no campaign group in this mission";
    // Player 0 without units of the mission's own, its group from the store: it takes part.
    std::string grouped = with(with(with(m, header + MISSION_OFS_UNITCOUNT, 0), body + STORE_OFS_DEPLOYED_COUNT, 1),
                               players, uint16_t(flags(0) & ~2));
    grouped.replace(body + STORE_OFS_DEPLOYED, UNIT_SAVE_RECORD_SIZE, m.substr(body + BLOCK_OFS_DEPLOYED, UNIT_SAVE_RECORD_SIZE));
    // An item lying on the map, not carried; units of player 0 (the first a ground unit).
    size_t onMap = 0;
    for (size_t n = 0; n < U16At(m, body + BLOCK_OFS_ITEM_COUNT) && !onMap; ++n) {
        const size_t at = body + BLOCK_OFS_ITEMS + n * ITEM_SAVE_RECORD_SIZE;
        if (U16At(m, at + ITEM_OFS_ONMAP) && m.substr(at + ITEM_OFS_CARRIER, 4) == std::string(4, '\xFF')) onMap = at;
    }
    ASSERT_NE(0u, onMap);
    const size_t unit0 = body + BLOCK_OFS_DEPLOYED, unit1 = unit0 + UNIT_SAVE_RECORD_SIZE;
    ASSERT_LT(U16At(m, unit0 + 2), 30) << "a ground unit";
    const size_t item0 = body + BLOCK_OFS_ITEMS, item1 = item0 + ITEM_SAVE_RECORD_SIZE;
    auto copied = [&](size_t from, size_t to, size_t n) {
        std::string b = m;
        b.replace(to, n, m.substr(from, n));
        return b;
    };
    const std::vector<Case> made = {
        {"player 0 marked as computer", withFlags(0, flags(0) | 1), "player."},
        {"player 1 marked human", withFlags(1, flags(1) & ~1), "player."},
        {"player 5 marked human, taking part, with no units", withFlags(5, 2), "player."},
        {"neutral player marked as computer", withFlags(7, flags(7) | 1), "player."},
        {"player 1 has lost", withFlags(1, flags(1) | 4), "player."},
        {"player 0 has lost", withFlags(0, flags(0) | 4), "player."},
        {"player 0 with a flag no player has", withFlags(0, flags(0) | 8), "player."},
        {"player 1 with units of the mission not taking part", withFlags(1, flags(1) & ~2), "player."},
        {"player 0 with a group from the store not taking part", grouped, "player."},
        {"the mission's header of mission 1 under mission 2", with(m, 66, 2), "mission header of another mission."},
        {"mission 999", with(m, 66, 999), "mission not found."},
        {"mission save of campaign 7", with(m, 68, 7), "campaign not found."},
        {"campaign-map save of campaign 7", with(c, 68, 7), "campaign not found."},
        {"a place of mission 999", with(with(m, body + STORE_OFS_LOCATION_COUNT, 1), body + STORE_OFS_LOCATIONS + 12, 999),
         "a place's mission not found."},
        // Each bound of the field alone, the other cell of the record left as the game wrote it.
        {"an item on the map in column 40", with(m, onMap + ITEM_OFS_CELLX, 40), "item."},
        {"an item on the map in column -1", with(m, onMap + ITEM_OFS_CELLX, uint16_t(-1)), "item."},
        {"an item on the map in row 40", with(m, onMap + ITEM_OFS_CELLY, 40), "item."},
        {"an item on the map in row -1", with(m, onMap + ITEM_OFS_CELLY, uint16_t(-1)), "item."},
        {"a ground unit in column -1", with(m, unit0 + 0x10, uint16_t(-1)), "unit."},
        {"a ground unit in row -1", with(m, unit0 + 0x12, uint16_t(-1)), "unit."},
        // Half of the off-map cell (-42, -42).
        {"a ground unit at cell -42, 3", with(with(m, unit0 + 0x10, uint16_t(-42)), unit0 + 0x12, 3), "unit."},
        {"a ground unit at cell 3, -42", with(with(m, unit0 + 0x10, 3), unit0 + 0x12, uint16_t(-42)), "unit."},
        // The mission's header as its file has it but for one value, before the aims or after them.
        {"the mission's header with another sight bonus", with(m, header, uint16_t(U16At(m, header) + 1)),
         "mission header of another mission."},
        {"the mission's header with another first type value",
         with(m, header + MISSION_OFS_TYPEVALUES, uint16_t(U16At(m, header + MISSION_OFS_TYPEVALUES) + 1)),
         "mission header of another mission."},
        {"two units with one tag", copied(unit0 + 0x0C, unit1 + 0x0C, 4), "tag used twice."},
        {"two items with one tag", copied(item0 + ITEM_OFS_TAG, item1 + ITEM_OFS_TAG, 4), "tag used twice."},
    };
    std::vector<Case> all = cases;
    std::vector<std::string> lines;
    for (const Case& k : made) lines.push_back(line(k.line));
    for (size_t i = 0; i < made.size(); ++i) all.push_back({made[i].what, made[i].bytes, lines[i].c_str()});

    // The mission in progress and the store, which a load that took the file would change.
    const Snapshot before = Take(game_);
    const std::string stored(reinterpret_cast<const char*>(g->store), STORE_SIZE);
    for (const Case& k : all) {
        SCOPED_TRACE(k.what);
        const std::string path = dir_.file("bad.sav");
        WriteBytes(path, k.bytes);
        ASSERT_EQ(0, g->LoadGame(dir_.file("m.sav").c_str()));
        ClearLog();
        EXPECT_EQ(-1, g->LoadGame(path.c_str()));
        EXPECT_EQ(nullptr, g->loadedGame);
        EXPECT_EQ(-1, g->IsIngameSave());
        EXPECT_TRUE(Logged(LOG_ERROR, k.line));
        const Snapshot after = Take(game_);
        EXPECT_EQ(before.players, after.players);
        EXPECT_EQ(before.units, after.units);
        EXPECT_EQ(before.items, after.items);
        EXPECT_EQ(before.turns, after.turns);
        EXPECT_EQ(stored, std::string(reinterpret_cast<const char*>(g->store), STORE_SIZE));
        EXPECT_EQ(1, g->mission);
        EXPECT_EQ(DEMO_CAMPAIGN, g->campaignMap);
    }
    // A place of another mission of the game's data is one the game writes.
    WriteBytes(dir_.file("ok.sav"), with(with(m, body + STORE_OFS_LOCATION_COUNT, 1), body + STORE_OFS_LOCATIONS + 12, 2));
    EXPECT_EQ(0, g->LoadGame(dir_.file("ok.sav").c_str()));
    ClearLog();
    EXPECT_EQ(-1, g->LoadGame(dir_.file("missing.sav").c_str()));
    EXPECT_TRUE(Logged(LOG_ERROR, "GLOBALDATA_BASE::LoadGame : File load error"));
    // Something larger than any saved game is not even read.
    WriteBytes(dir_.file("big.sav"), m + std::string(10, '\0'));
    EXPECT_EQ(-1, g->LoadGame(dir_.file("big.sav").c_str()));
    // The originals load.
    EXPECT_EQ(0, g->LoadGame(dir_.file("c.sav").c_str()));
    EXPECT_EQ(0, g->LoadGame(dir_.file("m.sav").c_str()));
}

// A damaged file chosen in the in-game load requester is refused before anything of it is used:
// the mission goes on with every unit, item, turn and the store as they were.
TEST_F(SaveGameTest, ARefusedLoadLeavesTheMissionInProgressAsItWas)
{
    Play(1);
    if (HasFatalFailure()) return;
    GLOBALDATA_BASE* g = GlobalData;
    ASSERT_EQ(0, g->SaveGame(dir_.file("m.sav").c_str(), game_->GetAims()));
    std::string bad = Saved("m.sav");
    PutU16At(&bad, SAVEGAME_HEADER_SIZE + BLOCK_OFS_DEPLOYED + 2, 99);
    WriteBytes(dir_.file("bad.sav"), bad);
    // The store holds something of its own, which a load that took the file would overwrite.
    uint8_t* store = reinterpret_cast<uint8_t*>(g->store);
    store[STORE_OFS_RESERVE_COUNT] = 0;
    store[STORE_SIZE - 1] = 0x5A;
    const std::string stored(reinterpret_cast<const char*>(store), STORE_SIZE);
    const Snapshot before = Take(game_);

    ClearLog();
    EXPECT_EQ(0, ThroughRequester(FLOW_LOADGAME, "bad.sav"));
    EXPECT_TRUE(Logged(LOG_ERROR, "GLOBALDATA_BASE::LoadGame : Damaged saved game, unit."));
    EXPECT_NE(FLOW_LOADED_INGAME, g->GetFlowCommand());
    EXPECT_EQ(nullptr, g->loadedGame);
    const Snapshot after = Take(game_);
    EXPECT_EQ(before.units, after.units);
    EXPECT_EQ(before.items, after.items);
    EXPECT_EQ(before.turns, after.turns);
    EXPECT_EQ(stored, std::string(reinterpret_cast<const char*>(store), STORE_SIZE));
}

TEST_F(SaveGameTest, AFailingWriteLeavesThePreviousSaveIntact)
{
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    GLOBALDATA_BASE* g = GlobalData;
    const std::string path = dir_.file("keep.sav");
    ASSERT_EQ(0, g->SaveCampaign(path.c_str()));
    const std::string previous = ReadFile(path);
    ASSERT_EQ(SAVEGAME_CAMPAIGN_FILE_SIZE, previous.size());

    // Writes beyond 100,000 bytes fail (the process's file size limit), in the middle of the
    // mission save.
    struct rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 100000;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const int16_t failed = g->SaveGame(path.c_str(), game_->GetAims());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(-1, failed);
    EXPECT_EQ(previous, ReadFile(path));
    EXPECT_FALSE(plat::FileExists((path + ".tmp").c_str())) << "no temporary file is left";
    // A save into a directory that does not exist fails too, touching nothing.
    EXPECT_EQ(-1, g->SaveGame(dir_.file("none/x.sav").c_str(), game_->GetAims()));
}

// A chosen path too long to be used is a save that failed, and the player is told so.
TEST_F(SaveGameTest, APathThatCannotBeUsedIsReportedAsNotSaved)
{
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    GLOBALDATA_BASE* g = GlobalData;
    const std::string name(505, 'a');
    EXPECT_EQ(0, ThroughRequester(FLOW_SAVEGAME, name.c_str()));
    EXPECT_EQ(FLOW_MESSAGE, g->GetFlowCommand());
    EXPECT_EQ(0x200, g->messageTextId);
    g->ClearFlowCommand();
    // Cancelled, nothing is said.
    g->SetFlowCommand(FLOW_SAVEGAME);
    EXPECT_EQ(0, game_->HandleMenuAction());
    IOEVE escape = CharEvent(27);
    SAVEGAME_REQUESTER::Input(&escape);
    g->PollRequester();
    ASSERT_EQ(FLOW_FILEREQ_DONE, g->GetFlowCommand());
    EXPECT_EQ(0, game_->HandleMenuAction());
    EXPECT_EQ(0, g->GetFlowCommand());
}

// A load that fails says so in the mission, as a save that fails does, and the mission goes on;
// a load given up says nothing.
TEST_F(SaveGameTest, ALoadThatFailsSaysSoAndTheMissionGoesOn)
{
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    GLOBALDATA_BASE* g = GlobalData;
    {
        std::FILE* out = std::fopen(dir_.file("notes.txt").c_str(), "wb");
        ASSERT_NE(nullptr, out);
        std::fputs("Dies ist kein Spielstand.\n", out);
        std::fclose(out);
    }
    const std::string tooLong(505, 'a');
    for (const std::string& name : {std::string("notes.txt"), std::string("missing.sav"), tooLong}) {
        SCOPED_TRACE(name.size() > 20 ? "a path too long" : name);
        EXPECT_EQ(0, ThroughRequester(FLOW_LOADGAME, name.c_str()));
        EXPECT_FALSE(g->IsRequesterOpen());
        EXPECT_EQ(FLOW_MESSAGE, g->GetFlowCommand());
        EXPECT_EQ(SAVEGAME_TEXT_NOT_LOADED, g->messageTextId);
        EXPECT_TRUE(game_->IsInitialised());
        g->ClearFlowCommand();
    }
    g->SetFlowCommand(FLOW_LOADGAME);
    EXPECT_EQ(0, game_->HandleMenuAction());
    IOEVE escape = CharEvent(27);
    SAVEGAME_REQUESTER::Input(&escape);
    g->PollRequester();
    ASSERT_EQ(FLOW_FILEREQ_DONE, g->GetFlowCommand());
    EXPECT_EQ(0, game_->HandleMenuAction());
    EXPECT_EQ(0, g->GetFlowCommand());
}

// The save requester covers the map and the left edge of the side panel (the minimap's frame and
// label, the unit panel): once it is closed the screen is what it was before it opened.
TEST_F(SaveGameTest, WhatTheSaveRequesterCoveredIsDrawnAgainWhenItCloses)
{
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    GLOBALDATA_BASE* g = GlobalData;
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    g->redraw.SetAllFlags();
    game_->Draw();
    const std::vector<uint16_t> before = testsupport::SurfacePixels(*screen);

    g->SetFlowCommand(FLOW_SAVEGAME);
    EXPECT_EQ(0, game_->HandleMenuAction());
    ASSERT_NE(nullptr, SAVEGAME_REQUESTER::GetFileRequester());
    game_->Draw();
    ASSERT_NE(before, testsupport::SurfacePixels(*screen)) << "the requester is on the screen";
    IOEVE escape = CharEvent(27);
    SAVEGAME_REQUESTER::Input(&escape);
    g->PollRequester();
    ASSERT_EQ(FLOW_FILEREQ_DONE, g->GetFlowCommand());
    EXPECT_EQ(0, game_->HandleMenuAction());
    game_->Draw();
    const std::vector<uint16_t> after = testsupport::SurfacePixels(*screen);
    ASSERT_EQ(before.size(), after.size());
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
    EXPECT_EQ(0, differing);
}

TEST_F(SaveGameTest, MoreThan256ItemsKeepTheFirst256AndWarn)
{
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    GLOBALDATA_BASE* g = GlobalData;
    SK_PLAYER* owner = g->playerCtrl->GetPlayer(0);
    for (int i = 0; i < 300; ++i) {
        ITEM_SAVE_RECORD record;
        record.type = 3;
        record.tag = 5000u + uint32_t(i);
        ITEM_BASE* item = g->itemCtrl->NewItem(owner, record);
        ASSERT_NE(nullptr, item);
        ASSERT_EQ(0, g->itemCtrl->Append(item));
        g->itemCtrl->PutInStock(item);
    }
    ClearLog();
    ASSERT_EQ(0, g->SaveGame(dir_.file("many.sav").c_str(), game_->GetAims()));
    EXPECT_EQ(256, U16At(Saved("many.sav"), 72 + 0x16B50));
    EXPECT_TRUE(Logged(LOG_WARNING, "Saved game: more than 256 items, the rest is not kept."));
    ClearLog();
    g->StoreObjects(owner, reinterpret_cast<uint8_t*>(g->store));
    EXPECT_EQ(256, U16At(std::string(reinterpret_cast<char*>(g->store), 4), 0));
    EXPECT_TRUE(Logged(LOG_WARNING, "Saved game: more than 256 items, the rest is not kept."));
    // The file still loads.
    EXPECT_EQ(0, g->LoadGame(dir_.file("many.sav").c_str()));
}

TEST_F(SaveGameTest, NamesDifferingInCaseAreOneFile)
{
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    GLOBALDATA_BASE* g = GlobalData;
    ASSERT_EQ(0, g->SaveCampaign(dir_.file("sk.sav").c_str()));
    ASSERT_EQ(0, g->SaveGame(dir_.file("sk.SAV").c_str(), game_->GetAims()));
    EXPECT_EQ(SAVEGAME_MISSION_FILE_SIZE, Saved("sk.sav").size());
    EXPECT_TRUE(ReadFile(dir_.file("sk.SAV")).empty()) << "no second file";
    ASSERT_EQ(0, g->LoadGame(dir_.file("SK.Sav").c_str()));
    EXPECT_EQ(1, g->IsIngameSave());
}

}  // namespace
