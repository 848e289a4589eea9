#include "ongame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <climits>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "aims.h"
#include "computer.h"
#include "fieldhook.h"
#include "gfxsys.h"
#include "inforeq.h"
#include "gfxtest.h"
#include "gfxobj16.h"
#include "select.h"
#include "gamefeld.h"
#include "globdata.h"
#include "ioeve.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "mainwin.h"
#include "objctrl.h"
#include "ongametest.h"
#include "requestr.h"
#include "pfile.h"
#include "ptime.h"
#include "skplayer.h"
#include "szenario.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "ongameaccess.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// What the in-game screen's turn code works on, without a mission on screen: eight players, the
// item control, an object controller, a 32 x 32 game field, the aims and the opponent's driver.
class TurnTest : public testing::Test {
protected:
    void SetUp() override
    {
        plat::UseTestClock(5000);
        InitDirectionTables();
        GlobalData = &data;
        data.playerCtrl = &players;
        data.itemCtrl = &items;
        data.objCtrl = &ctrl;
        data.szenario = &szenario;
        testsupport::AddPlayers(players);
        FieldHooks = FIELD_HOOKS();
        FieldHooks.gamefeld = &field;
        screen = new ONGAME(nullptr, 1, ONGAME_NEW);
        data.ongame = screen;
        OngameTestAccess::gamefeld(screen) = &field;
        OngameTestAccess::computer(screen) = &computer;
        OngameTestAccess::aims(screen) = &reach;
        data.ClearFlowCommand();
        testsupport::ClearLog();
    }
    void TearDown() override
    {
        OngameTestAccess::gamefeld(screen) = nullptr;
        OngameTestAccess::computer(screen) = nullptr;
        OngameTestAccess::aims(screen) = nullptr;
        data.ongame = nullptr;
        delete screen;
        testsupport::RemoveAllItems(&field, &items, &ctrl);
        FieldHooks = FIELD_HOOKS();
        GlobalData = nullptr;
        plat::UseRealClock();
    }

    SK_PLAYER* Player(int16_t i) { return players.GetPlayer(i); }
    // A deployed unit of the player, off the map.
    UNIT* AddDeployedUnit(int16_t i)
    {
        MISSION_UNIT_RECORD record;
        record.type = 1;
        UNIT* unit = NewUnit(Player(i), record);
        EXPECT_NE(nullptr, unit);
        if (!unit) return nullptr;
        UNIT_LIST* list = Player(i)->GetUnitList();
        EXPECT_EQ(0, list->Units().Link(unit));
        list->Add(unit);
        return unit;
    }
    ITEM_BASE* AddStockItem(int16_t owner)
    {
        ITEM_SAVE_RECORD record;
        MISSION_ITEM_RECORD head;
        head.type = 2;
        head.owner = owner;
        MissionItemToSaveRecord(head, &record);
        return CreateItem(&field, &ctrl, &players, record, 1);
    }
    int32_t ItemCount() { return items.GetItems()->Count(); }

    GLOBALDATA_BASE data;
    OBJ_CTRL ctrl{nullptr, nullptr};
    PLAYER_CTRL players;
    ITEM_CTRL items{512};
    GAMEFELD_BASE field{1024, 32, 32};
    SZENARIO_BASE szenario;
    REACHEVENT reach;
    COMPUTER computer;
    ONGAME* screen = nullptr;
};

// ---- the turn order on one station

struct OrderCase {
    const char* name;
    std::vector<int16_t> active;
    int16_t start;
    std::vector<int16_t> expected;   // the current player after each NextTurn; -1: refused
};

TEST_F(TurnTest, TurnsPassToTheNextPlayerThatTakesPart)
{
    const OrderCase cases[] = {
        {"0, 2 and 5", {0, 2, 5}, 0, {2, 5, 0, 2}},
        {"after 6 comes 0", {1, 6}, 6, {1, 6, 1}},
        {"the neutral player never plays", {0, 7}, 0, {0, 0}},
        {"a lone player keeps the turn", {3}, 3, {3, 3}},
        {"nobody takes part: one round, then refused", {}, 4, {-1}},
        {"only the neutral player takes part", {7}, 0, {-1}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) Player(i)->ClearActive();
        for (int16_t i : c.active) Player(i)->SetActive();
        // Player 0 keeps a unit so that it does not lose when its turn comes.
        if (Player(0)->GetUnitList()->GetDeployedCount() == 0) AddDeployedUnit(0);
        data.currentPlayer = Player(c.start);
        players.ResetTurnCounter();

        int16_t turns = 0;
        for (int16_t want : c.expected) {
            const int16_t passed = screen->NextTurn(1);
            if (want < 0) {
                EXPECT_EQ(0, passed);
                EXPECT_EQ(Player(c.start), data.currentPlayer);
            } else {
                EXPECT_EQ(1, passed);
                ++turns;
                ASSERT_NE(nullptr, data.currentPlayer);
                EXPECT_EQ(want, int16_t(data.currentPlayer->GetIndex()));
            }
        }
        EXPECT_EQ(turns, players.GetCurrentIndex());
    }
}

TEST_F(TurnTest, AComputerTurnStartsTheOpponentAndCannotBeEndedByTheUser)
{
    AddDeployedUnit(0);
    Player(0)->SetActive();
    Player(1)->SetActive();
    Player(1)->SetComputer();
    data.currentPlayer = Player(0);
    data.SetFlowCommand(FLOW_ENDTURN);

    ASSERT_EQ(1, screen->NextTurn(1));
    EXPECT_EQ(Player(1), data.currentPlayer);
    EXPECT_EQ(1, screen->IsComputerTurn());
    EXPECT_EQ(Player(1), computer.GetPlayer());
    EXPECT_EQ(STEP_Startup, computer.GetStep());
    // The end-of-turn command is used up; the "computer plays" message is asked for.
    EXPECT_EQ(FLOW_MESSAGE, data.GetFlowCommand());
    EXPECT_EQ(0x1FA, data.messageTextId);
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, "ONGAME: ----------------- MODE CHANGED -----------------------"));

    // End of turn by the user during the computer's turn: ignored.
    EXPECT_EQ(0, screen->NextTurn(1));
    EXPECT_EQ(Player(1), data.currentPlayer);
    EXPECT_EQ(1, players.GetCurrentIndex());

    // The opponent finds no aims, ends its turn, and the turn comes back to player 0.
    data.ClearFlowCommand();
    for (int tick = 0; tick < 20 && data.GetFlowCommand() != FLOW_ENDTURN; ++tick) computer.Tick();
    ASSERT_EQ(FLOW_ENDTURN, data.GetFlowCommand());
    EXPECT_EQ(0, screen->IsComputerTurn());
    EXPECT_EQ(1, screen->NextTurn(1));
    EXPECT_EQ(Player(0), data.currentPlayer);
    EXPECT_EQ(2, players.GetCurrentIndex());
}

TEST_F(TurnTest, InANetworkGameEndingTheTurnOnlyWaits)
{
    AddDeployedUnit(0);
    Player(0)->SetActive();
    Player(2)->SetActive();
    data.currentPlayer = Player(0);
    OngameTestAccess::how(screen) = ONGAME_NETWORK;

    EXPECT_EQ(0, screen->NextTurn(1));
    EXPECT_EQ(1, OngameTestAccess::netWait(screen));
    EXPECT_EQ(Player(0), data.currentPlayer);
    EXPECT_EQ(0, players.GetCurrentIndex());

    data.SetFlowCommand(FLOW_ENDTURN);
    screen->StartNetworkTurn(2, 0);
    EXPECT_EQ(Player(2), data.currentPlayer);
    EXPECT_EQ(Player(2), screen->GetLocalPlayer());
    EXPECT_EQ(0, OngameTestAccess::netWait(screen));
    EXPECT_EQ(FLOW_NONE, data.GetFlowCommand());
    EXPECT_TRUE(testsupport::Logged(LOG_INFO, "NETWORK START: PLAYER IS 2"));

    // Only slots 0..6 start a turn.
    for (int16_t index : {int16_t(-1), int16_t(7), int16_t(8)}) {
        OngameTestAccess::netWait(screen) = 1;
        screen->StartNetworkTurn(index, 0);
        EXPECT_EQ(1, OngameTestAccess::netWait(screen));
        EXPECT_EQ(Player(2), data.currentPlayer);
    }
}

// ---- defeat and victory

struct LostCase {
    const char* name;
    int16_t index;
    bool computer;
    bool withUnit;
    bool alreadyLost;
    int16_t expected;
};

TEST_F(TurnTest, OnOneStationOnlyPlayerZeroLosesByHavingNoUnits)
{
    const LostCase cases[] = {
        {"player 0 without units", 0, false, false, false, 1},
        {"player 0 with a deployed unit", 0, false, true, false, 0},
        {"a computer player without units", 1, true, false, false, 0},
        {"a second human without units", 2, false, false, false, 0},
        {"the neutral player", 7, false, false, false, 0},
        {"player 0 already lost", 0, false, false, true, 0},
    };
    for (const LostCase& c : cases) {
        SCOPED_TRACE(c.name);
        SK_PLAYER* p = Player(c.index);
        p->SetActive();
        p->ClearFlag4();
        if (c.computer) p->SetComputer();
        if (c.alreadyLost) p->SetLost();
        UNIT* unit = c.withUnit ? AddDeployedUnit(c.index) : nullptr;
        data.ClearFlowCommand();
        OngameTestAccess::result(screen) = ONGAME_PLAYING;
        reach.Init();

        EXPECT_EQ(c.expected, screen->CheckPlayerLost(p));
        if (c.expected) {
            EXPECT_EQ(1, p->HasLost());
            EXPECT_EQ(0, p->TakesPart());
            EXPECT_EQ(ONGAME_RESULT_LOST, OngameTestAccess::result(screen));
            // The lost requester is open: closing it ends the mission.
            EXPECT_TRUE(data.IsRequesterOpen());
            EXPECT_EQ(FLOW_NONE, data.GetFlowCommand());
            EXPECT_EQ(1, reach.IsDisabled());
            data.CloseRequester(screen);
        } else {
            EXPECT_EQ(c.alreadyLost ? 1 : 0, p->HasLost());
            EXPECT_EQ(1, p->TakesPart());
            EXPECT_EQ(ONGAME_PLAYING, OngameTestAccess::result(screen));
            EXPECT_EQ(FLOW_NONE, data.GetFlowCommand());
        }
        if (unit) {
            p->GetUnitList()->Remove(unit);
            p->GetUnitList()->Units().Unlink(unit);
            delete unit;
        }
    }
}

TEST_F(TurnTest, InANetworkGameEveryPlayerCanLoseAndTheGameGoesOn)
{
    OngameTestAccess::how(screen) = ONGAME_NETWORK;
    SK_PLAYER* p = Player(3);
    p->SetActive();
    data.SetFlowCommand(FLOW_GAMEMENU);   // what the player chose in the same pass
    EXPECT_EQ(1, screen->CheckPlayerLost(p));
    EXPECT_EQ(1, p->HasLost());
    // The box names the player by its number (this fixture has no texts); the choice stays.
    EXPECT_TRUE(data.IsRequesterOpen());
    EXPECT_STREQ(" 4", data.textBuffer);
    EXPECT_EQ(FLOW_GAMEMENU, data.GetFlowCommand());
    EXPECT_EQ(ONGAME_PLAYING, OngameTestAccess::result(screen));
    // Checked and told once only.
    data.CloseRequester(screen);
    EXPECT_EQ(0, screen->CheckPlayerLost(p));
    screen->ShowWaitingTurnBox();
    EXPECT_FALSE(data.IsRequesterOpen());
}

TEST_F(TurnTest, AWonMissionNumbersUnitsThenItemsAndEnds)
{
    UNIT* a = AddDeployedUnit(0);
    UNIT* b = AddDeployedUnit(0);
    UNIT* c = AddDeployedUnit(3);
    ITEM_BASE* x = AddStockItem(0);
    ITEM_BASE* y = AddStockItem(3);
    ASSERT_TRUE(a && b && c && x && y);

    screen->GameWon(Player(0));
    EXPECT_EQ(100000u, a->GetTag());
    EXPECT_EQ(100001u, b->GetTag());
    EXPECT_EQ(100002u, c->GetTag());
    EXPECT_EQ(100003u, x->GetTag());
    EXPECT_EQ(100004u, y->GetTag());
    EXPECT_EQ(ONGAME_RESULT_WON, OngameTestAccess::result(screen));
    // The won requester is open; closing it turns the result into the flow command.
    EXPECT_TRUE(data.IsRequesterOpen());
    EXPECT_EQ(1, reach.IsDisabled());
    EXPECT_TRUE(testsupport::Logged(LOG_DEBUG, "Ongame: GAME WON detected !"));
    data.SetFlowCommand(FLOW_REQUESTER_CLOSED);
    EXPECT_EQ(0, screen->HandleMenuAction());
    EXPECT_FALSE(data.IsRequesterOpen());
    EXPECT_EQ(FLOW_WON, data.GetFlowCommand());
}

// ---- mission events

// A mission header in map\mis001.hdr of a temporary current directory, loaded into the scenario.
class TurnEventTest : public TurnTest {
protected:
    void SetUp() override
    {
        TurnTest::SetUp();
        char buffer[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(buffer, sizeof buffer));
        oldDir = buffer;
        ASSERT_EQ(0, chdir(tmp.path().c_str()));
        ASSERT_EQ(0, plat::MakeDir("map"));
        MISSION_HEADER* header = new MISSION_HEADER;
        header->items[4].type = 2;        // item record 4: in player 1's stock
        header->items[4].owner = 1;
        header->items[5].type = 0;        // item record 5: no such type
        std::string bytes(MISSION_HEADER_SIZE, '\0');
        ASSERT_EQ(0, MissionHeaderWrite(*header, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
        delete header;
        testsupport::WriteFile(tmp.file("map/mis001.hdr"), bytes);
        ASSERT_EQ(0, szenario.LoadMission(1));
    }
    void TearDown() override
    {
        szenario.FreeMission();
        EXPECT_EQ(0, chdir(oldDir.c_str()));
        TurnTest::TearDown();
    }

    testsupport::TempDir tmp;
    std::string oldDir;
};

TEST_F(TurnEventTest, AnEventFiresOnceOnItsOwnSide)
{
    MISSION_EVENT event;
    event.flags = 0x1 | 0x4;          // side 0: text and bring in
    event.text = 2;
    event.records[0] = 4;

    // Side 1 has none of these bits: nothing happens and the record stays.
    screen->TriggerMissionEvent(&event, 1);
    EXPECT_EQ(0, ItemCount());
    EXPECT_EQ(0x5u, event.flags);

    screen->TriggerMissionEvent(&event, 0);
    ASSERT_EQ(1, ItemCount());
    EXPECT_EQ(1, items.GetStockCount(Player(1), 2));
    EXPECT_EQ(0u, event.flags);
    EXPECT_EQ(-1, event.text);
    EXPECT_EQ(-1, event.records[0]);

    screen->TriggerMissionEvent(&event, 0);
    EXPECT_EQ(1, ItemCount());
}

TEST_F(TurnEventTest, AnEventWhoseRecordCannotBeMadeStaysForLater)
{
    MISSION_EVENT event;
    event.flags = 0x8;                // side 1: bring in
    event.records[0] = 4;
    event.records[1] = 5;
    screen->TriggerMissionEvent(&event, 1);
    EXPECT_EQ(1, ItemCount());
    EXPECT_EQ(0x8u, event.flags);
    EXPECT_EQ(5, event.records[1]);
}

}

TEST_F(TurnTest, AnItemsEventDoesNotRemoveTheItemThatHoldsIt)
{
    ITEM_BASE* item = AddStockItem(0);
    ASSERT_NE(nullptr, item);
    item->SetTag(4711);
    MISSION_EVENT* event = item->GetEvent();
    event->flags = 0x40;              // side 1 (the item's destruction): remove the item 4711
    event->itemTag = 4711;
    screen->TriggerMissionEvent(event, 1);
    EXPECT_EQ(item, items.FindItemByTag(4711));
    EXPECT_EQ(0u, item->GetEvent()->flags);
}

// ---- on demo mission 1

namespace {
class TurnMissionTest : public testsupport::OngameTest {
protected:
    // The player ends the turn and the computer's turn begins.
    void HandTheTurnToTheComputer()
    {
        GlobalData->SetFlowCommand(FLOW_ENDTURN);
        game_->HandleMenuAction();
        ASSERT_EQ(1, game_->IsComputerTurn());
    }
};

TEST_F(TurnMissionTest, AComputerPlayersTurnEndsByItselfAndTheTurnComesBack)
{
    ASSERT_TRUE(game_->IsInitialised());
    GLOBALDATA_BASE* global = GlobalData;
    SK_PLAYER* local = game_->GetLocalPlayer();
    ASSERT_NE(nullptr, local);
    ASSERT_EQ(local, global->currentPlayer);
    const int16_t turns = global->playerCtrl->GetCurrentIndex();

    global->SetFlowCommand(FLOW_ENDTURN);
    game_->HandleMenuAction();
    SK_PLAYER* opponent = global->currentPlayer;
    ASSERT_NE(local, opponent);
    ASSERT_EQ(1, opponent->IsComputer());
    EXPECT_EQ(1, game_->IsComputerTurn());

    // End of turn by the user while the computer plays: ignored.
    global->SetFlowCommand(FLOW_ENDTURN);
    game_->HandleMenuAction();
    EXPECT_EQ(opponent, global->currentPlayer);

    // The opponent plays its turn (its units move between the passes' drawing) and hands the turn
    // on; every computer player in turn.
    for (int pass = 0; pass < 20000 && global->currentPlayer != local; ++pass) {
        plat::AdvanceTestClock(20);
        game_->Tick();
        game_->HandleMenuAction();
        game_->Draw();
    }
    EXPECT_EQ(local, global->currentPlayer);
    EXPECT_EQ(0, game_->IsComputerTurn());
    EXPECT_GE(global->playerCtrl->GetCurrentIndex(), turns + 2);
    EXPECT_TRUE(testsupport::GameLogged(LOG_DEBUG, "COM: >>>>>>>>>> STEP_Shutdown <<<<<<<<<<."));
    EXPECT_TRUE(testsupport::GameLogged(LOG_INFO, "ONGAME: ----------------- MODE CHANGED -----------------------"));
    EXPECT_EQ(ONGAME_PLAYING, OngameTestAccess::result(game_));
}

// The opponent's end of turn and a requester's close in the same pass: a timed message is open
// and runs out in every pass of the computer's turn, so the pass in which the opponent ends its
// turn is one in which the message closes too. Both are handled: the turn comes back.
TEST_F(TurnMissionTest, AComputerTurnEndingInThePassATimedMessageClosesStillHandsTheTurnOn)
{
    ASSERT_TRUE(game_->IsInitialised());
    GLOBALDATA_BASE* global = GlobalData;
    SK_PLAYER* local = game_->GetLocalPlayer();
    ASSERT_NO_FATAL_FAILURE(HandTheTurnToTheComputer());
    int closed = 0;
    for (int pass = 0; pass < 20000 && global->currentPlayer != local; ++pass) {
        if (!global->IsRequesterOpen()) {
            global->PostMessage(0x1FF, 0);
            game_->HandleMenuAction();
            ASSERT_TRUE(global->IsRequesterOpen());
        }
        plat::AdvanceTestClock(20);
        game_->Tick();
        if (global->GetFlowCommand() == FLOW_REQUESTER_CLOSED) ++closed;
        game_->HandleMenuAction();
    }
    EXPECT_EQ(local, global->currentPlayer) << "the end of turn was lost";
    EXPECT_EQ(0, game_->IsComputerTurn());
    EXPECT_GT(closed, 0);
}

// The slot keeps what waits in it: a close that comes second waits for the command before it, and
// a command set after a close goes first; the close then comes in through the requester's poll.
TEST_F(TurnMissionTest, ARequestersCloseAndAnotherCommandInOnePassAreBothHandled)
{
    ASSERT_TRUE(game_->IsInitialised());
    GLOBALDATA_BASE* global = GlobalData;
    for (bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "close first" : "close second");
        global->PostMessage(0x1FF, 60000);
        game_->HandleMenuAction();
        ASSERT_TRUE(global->IsRequesterOpen());
        if (closeFirst) global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
        global->SetFlowCommand(FLOW_NEXTEQUIP);
        if (!closeFirst) global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
        EXPECT_EQ(FLOW_NEXTEQUIP, global->GetFlowCommand());
        // A message does not take the slot from it either.
        global->CloseRequester(game_);
        global->SetFlowCommand(FLOW_NEXTEQUIP);
        global->PostMessage(0x1FF, 60000);
        EXPECT_EQ(FLOW_NEXTEQUIP, global->GetFlowCommand());
        global->ClearFlowCommand();

        global->PostMessage(0x1FF, 60000);
        game_->HandleMenuAction();
        if (closeFirst) global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
        global->SetFlowCommand(FLOW_GAMEMENU);
        if (!closeFirst) global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
        ASSERT_EQ(FLOW_GAMEMENU, global->GetFlowCommand());
        ASSERT_EQ(0, game_->HandleMenuAction());   // the game menu replaces the message
        ASSERT_TRUE(global->IsRequesterOpen());
        global->PollRequester();
        EXPECT_EQ(0, global->GetFlowCommand()) << "the close was for the requester that is gone";
        global->CloseRequester(game_);
    }
    // A close waiting beside another command comes in through the poll once the slot is free.
    global->PostMessage(0x1FF, 60000);
    game_->HandleMenuAction();
    global->SetFlowCommand(FLOW_INFO);
    global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
    global->ClearFlowCommand();
    global->PollRequester();
    EXPECT_EQ(FLOW_REQUESTER_CLOSED, global->GetFlowCommand());
    game_->HandleMenuAction();
    EXPECT_FALSE(global->IsRequesterOpen());
}

// The opponent's orders select its units one by one, so the unit panel shows them; when the turn
// comes back the player's first unit is selected while the turn requester is open, and once the
// requester is closed the panel shows that unit, not the opponent's last one.
TEST_F(TurnMissionTest, AfterTheComputersTurnTheUnitPanelShowsThePlayersSelectedUnit)
{
    ASSERT_TRUE(game_->IsInitialised());
    GLOBALDATA_BASE* global = GlobalData;
    SK_PLAYER* local = game_->GetLocalPlayer();
    ASSERT_NO_FATAL_FAILURE(HandTheTurnToTheComputer());
    bool enemyShown = false;
    for (int pass = 0; pass < 20000 && global->currentPlayer != local; ++pass) {
        plat::AdvanceTestClock(20);
        game_->Tick();
        game_->HandleMenuAction();
        // The player sees the opponent's units (they stand in sight in a real game).
        for (int16_t p = 1; p < 8; ++p) {
            UNIT_LIST* list = global->playerCtrl->GetPlayer(p)->GetUnitList();
            for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u)) u->SetFlag10();
        }
        game_->Draw();
        UNIT* shown = UnitOfView(game_->GetSelect()->GetSelectedObject());
        if (shown && shown->GetOwner() != local && !global->IsRequesterOpen()) enemyShown = true;
    }
    ASSERT_EQ(local, global->currentPlayer);
    ASSERT_TRUE(enemyShown) << "the opponent's orders showed its units in the panel";
    UNIT* selected = UnitOfView(game_->GetSelect()->GetSelectedObject());
    ASSERT_NE(nullptr, selected);
    EXPECT_EQ(local, selected->GetOwner());
    // The player closes the turn requester.
    for (int pass = 0; pass < 100 && global->IsRequesterOpen(); ++pass) {
        if (!global->requester->IgnoresInput()) global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
        plat::AdvanceTestClock(20);
        game_->Tick();
        game_->HandleMenuAction();
        game_->Draw();
    }
    ASSERT_FALSE(global->IsRequesterOpen());
    game_->Draw();
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    const std::vector<uint16_t> shown = testsupport::SurfacePixels(*screen);
    game_->GetSelect()->DrawPanel();
    const std::vector<uint16_t> wanted = testsupport::SurfacePixels(*screen);
    ASSERT_EQ(wanted.size(), shown.size());
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != wanted[i];
    EXPECT_EQ(0, differing) << "the panel still shows another unit";
}


// The panel's two places on the screen: the unit's weapon panel (in the minimap's place) and its
// information panel.
// The pixels of the screen's rectangles {x, y, width, height}, one after the other.
std::vector<uint16_t> Pixels(GFXOBJ16_SURFACE& screen, std::initializer_list<std::array<int, 4>> places)
{
    std::vector<uint16_t> out;
    EXPECT_TRUE(screen.BeginDraw());
    for (const auto& r : places)
        for (int y = r[1]; y < r[1] + r[3]; ++y)
            for (int x = r[0]; x < r[0] + r[2]; ++x) out.push_back(screen.ReadPixel(int16_t(x), int16_t(y)));
    screen.EndDraw();
    return out;
}

std::vector<uint16_t> PanelPixels(GFXOBJ16_SURFACE& screen)
{
    return Pixels(screen, {{494, 0, 140, 161}, {495, 165, 138, 151}});
}

// The unit bar at the bottom left: each unit's icon with its move points and its lights.
std::vector<uint16_t> IconBarPixels(GFXOBJ16_SURFACE& screen)
{
    return Pixels(screen, {{ONGAME_ICONBAR_X, ONGAME_ICONBAR_Y, UNITLIST_BAR_STEP * UNITLIST_BAR_POSITIONS,
                            UNITLIST_BAR_STEP}});
}

// The player's units have used up their turn; when the next turn starts, on one station after the
// computer's turn or in a network game, the unit bar and the panel under the turn's box show the
// new turn's move points and lights from the box's first frame on, not the last turn's.
TEST_F(TurnMissionTest, UnderTheTurnsBoxTheUnitBarShowsTheNewTurn)
{
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network turn" : "after the computer's turn");
        StartMission(1, ONGAME_NEW);
        ASSERT_TRUE(game_->IsInitialised());
        GLOBALDATA_BASE* global = GlobalData;
        SK_PLAYER* local = game_->GetLocalPlayer();
        GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
        UNIT_LIST* units = local->GetUnitList();
        for (UNIT* u = units->FirstUnit(); u; u = units->NextUnit(u)) {
            u->GetAction()->SetMovePoints(0);
            u->GetAction()->CountMove();
        }
        game_->GetSelect()->Select(units->FirstUnit()->GetView());
        global->redraw.SetFlags(REDRAW_ALL);
        game_->Draw();
        const std::vector<uint16_t> spent = IconBarPixels(*screen);
        const std::vector<uint16_t> spentPanel = PanelPixels(*screen);

        if (network) {
            game_->StartNetworkTurn(int16_t(local->GetIndex()), 1);
            game_->Draw();
        } else {
            ASSERT_NO_FATAL_FAILURE(HandTheTurnToTheComputer());
            for (int pass = 0; pass < 20000 && global->currentPlayer != local; ++pass) {
                plat::AdvanceTestClock(20);
                game_->Tick();
                game_->HandleMenuAction();
                game_->Draw();
            }
            ASSERT_EQ(local, global->currentPlayer);
        }
        ASSERT_TRUE(global->IsRequesterOpen()) << "the turn's box";
        EXPECT_LT(0, units->FirstUnit()->GetAction()->GetMovePoints());
        const std::vector<uint16_t> bar = IconBarPixels(*screen);
        const std::vector<uint16_t> panel = PanelPixels(*screen);
        EXPECT_TRUE(spent != bar) << "the bar still shows the spent turn";
        EXPECT_TRUE(spentPanel != panel) << "the panel still shows the spent turn";
        units->DrawIconBar(ONGAME_ICONBAR_X, ONGAME_ICONBAR_Y, game_->GetButtonLib());
        EXPECT_TRUE(IconBarPixels(*screen) == bar) << "the bar is not the new turn's";
        game_->GetSelect()->DrawPanel();
        EXPECT_TRUE(PanelPixels(*screen) == panel) << "the panel is not the new turn's";
    }
}

// The player watches the computer's turn: the view follows the opponent's orders, but the panel
// shows only what the player sees. On every frame the panel shows the selected unit as it is now
// (not what it showed of a unit that has gone out of sight since), and the selection is the
// player's own unit, an opponent's unit in sight, or none.
TEST_F(TurnMissionTest, InTheComputersTurnThePanelShowsNoUnitThePlayerCannotSee)
{
    ASSERT_TRUE(game_->IsInitialised());
    GLOBALDATA_BASE* global = GlobalData;
    SK_PLAYER* local = game_->GetLocalPlayer();
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    global->redraw.SetFlags(REDRAW_ALL);
    game_->Draw();
    ASSERT_NO_FATAL_FAILURE(HandTheTurnToTheComputer());
    SK_PLAYER* opponent = global->currentPlayer;
    std::map<UNIT*, std::pair<int32_t, int32_t>> places;
    int movedOutOfSight = 0, checked = 0;
    for (int pass = 0; pass < 20000 && global->currentPlayer != local; ++pass) {
        plat::AdvanceTestClock(20);
        game_->Tick();
        game_->HandleMenuAction();
        game_->Draw();
        UNIT* selected = UnitOfView(game_->GetSelect()->GetSelectedObject());
        if (selected) {
            ASSERT_TRUE(selected->GetOwner() == local || selected->TestFlag8Or10()) << "pass " << pass;
        }
        UNIT_LIST* units = opponent->GetUnitList();
        for (UNIT* u = units->FirstUnit(); u; u = units->NextUnit(u)) {
            if (!u->GetView()) continue;
            const std::pair<int32_t, int32_t> at{u->GetView()->GetX(), u->GetView()->GetY()};
            if (places.count(u) && places[u] != at && !u->TestFlag8Or10()) ++movedOutOfSight;
            places[u] = at;
        }
        if (global->IsRequesterOpen() || pass % 4 != 0) continue;
        // What the panel shows against the panel drawn afresh.
        const std::vector<uint16_t> shown = PanelPixels(*screen);
        game_->GetSelect()->DrawPanel();
        ASSERT_EQ(PanelPixels(*screen), shown) << "the panel is out of date on pass " << pass;
        ++checked;
    }
    ASSERT_EQ(local, global->currentPlayer);
    EXPECT_GT(movedOutOfSight, 0) << "the opponent acted out of the player's sight";
    EXPECT_GT(checked, 10);
}

// A selected unit of the opponent that goes out of sight leaves the panel empty at once; when it
// comes back into sight the panel shows it again.
TEST_F(TurnMissionTest, ASelectedUnitGoingOutOfSightLeavesThePanel)
{
    ASSERT_TRUE(game_->IsInitialised());
    GLOBALDATA_BASE* global = GlobalData;
    SK_PLAYER* local = game_->GetLocalPlayer();
    SK_PLAYER* opponent = global->playerCtrl->GetPlayer(1);
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    SELECT_BASE* select = game_->GetSelect();
    global->redraw.SetFlags(REDRAW_ALL);
    game_->Draw();
    select->Select(nullptr);
    game_->Draw();
    const std::vector<uint16_t> empty = PanelPixels(*screen);

    // An opponent's unit the player's units do not see, shown as if a scout had it in sight.
    game_->UpdateVisibility(local);
    UNIT* far = nullptr;
    for (UNIT* u = opponent->GetUnitList()->FirstUnit(); u && !far; u = opponent->GetUnitList()->NextUnit(u))
        if (u->GetView() && !u->GetView()->IsAir() && !u->TestFlag8Or10()) far = u;
    ASSERT_NE(nullptr, far);
    game_->SetUnitsSeen(opponent, 1);
    select->Select(far->GetView());
    game_->Draw();
    const std::vector<uint16_t> unit = PanelPixels(*screen);
    ASSERT_NE(empty, unit) << "the panel shows the unit in sight";

    game_->UpdateVisibility(local);   // the scout's sight is gone
    ASSERT_EQ(0, far->TestFlag8Or10());
    game_->Draw();
    EXPECT_EQ(empty, PanelPixels(*screen)) << "the panel still shows the unit out of sight";

    game_->SetUnitsSeen(opponent, 1);
    game_->Draw();
    EXPECT_EQ(unit, PanelPixels(*screen));
    select->Select(nullptr);
}

// Mission 1 lost in the computer's turn as its aims decide it (both of the player's ground
// vehicles gone), or won in it (the enemy's command bunker destroyed, as the player's opportunity
// fire destroys it). From then on the mission only waits for its requester: the computer's turn
// stops where it is, the player is the current player again, and no turn starts, neither by the
// computer's end of turn nor by an end of turn that came in the pass of the decision; not in twice
// the time a whole computer turn took before.
TEST_F(TurnMissionTest, OnceTheMissionIsDecidedInTheComputersTurnNoTurnStartsAndThePlayerIsBack)
{
    for (const bool won : {false, true}) {
        SCOPED_TRACE(won ? "won" : "lost");
        StartMission(1, ONGAME_NEW);
        ASSERT_TRUE(game_->IsInitialised());
        GLOBALDATA_BASE* global = GlobalData;
        SK_PLAYER* local = game_->GetLocalPlayer();
        auto pass = [&] {
            plat::AdvanceTestClock(20);
            game_->Tick();
            game_->HandleMenuAction();
        };

        // A whole turn of the computer, and the player's turn requester closed.
        ASSERT_NO_FATAL_FAILURE(HandTheTurnToTheComputer());
        int turnPasses = 0;
        for (; turnPasses < 20000 && global->currentPlayer != local; ++turnPasses) pass();
        ASSERT_EQ(local, global->currentPlayer);
        for (int i = 0; i < 100 && global->IsRequesterOpen(); ++i) {
            if (!global->requester->IgnoresInput()) global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
            pass();
        }
        ASSERT_FALSE(global->IsRequesterOpen());

        // The next turn of the computer, under way when the mission is decided.
        ASSERT_NO_FATAL_FAILURE(HandTheTurnToTheComputer());
        SK_PLAYER* opponent = global->currentPlayer;
        for (int i = 0; i < 50; ++i) pass();
        ASSERT_EQ(opponent, global->currentPlayer);
        ASSERT_EQ(1, game_->IsComputerTurn());
        // The opponent's last order showed one of its units in sight in the panel.
        UNIT* watched = opponent->GetUnitList()->FirstUnit();
        while (watched && (!watched->GetView() || watched->GetView()->IsAir()))
            watched = opponent->GetUnitList()->NextUnit(watched);
        ASSERT_NE(nullptr, watched);
        watched->SetFlag10();
        game_->GetSelect()->Select(watched->GetView());
        global->redraw.SetFlags(REDRAW_ALL);
        game_->Draw();
        for (const uint32_t tag : won ? std::vector<uint32_t>{1004} : std::vector<uint32_t>{101, 102}) {
            // As a shot that destroys it: the aims hear of it, the unit goes.
            UNIT* unit = testsupport::AnyUnit(tag);
            ASSERT_NE(nullptr, unit) << tag;
            game_->GetAims()->UnitDestroyed(tag);
            game_->DestroyUnit(unit);
        }
        const int16_t decided = won ? ONGAME_RESULT_WON : ONGAME_RESULT_LOST;
        for (int i = 0; i < 200 && OngameTestAccess::result(game_) == ONGAME_PLAYING; ++i) pass();
        ASSERT_EQ(decided, OngameTestAccess::result(game_));
        ASSERT_TRUE(global->IsRequesterOpen());
        EXPECT_EQ(local, global->currentPlayer);
        EXPECT_EQ(0, game_->IsComputerTurn());
        // Behind the requester the panel shows the player's own unit (none when the player has
        // no ground unit left).
        UNIT* shown = UnitOfView(game_->GetSelect()->GetSelectedObject());
        if (won) {
            ASSERT_NE(nullptr, shown);
        }
        if (shown) {
            EXPECT_EQ(local, shown->GetOwner());
        }
        game_->Draw();
        GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
        const std::vector<uint16_t> behind = PanelPixels(*screen);
        game_->GetSelect()->DrawPanel();
        EXPECT_EQ(PanelPixels(*screen), behind) << "the panel behind the requester is out of date";

        const int16_t turns = global->playerCtrl->GetCurrentIndex();
        testsupport::ClearGameLog();
        global->SetFlowCommand(FLOW_ENDTURN);
        for (int i = 0; i < 2 * turnPasses + 100; ++i) pass();
        EXPECT_FALSE(testsupport::GameLogged(LOG_INFO, "MODE CHANGED"));
        EXPECT_FALSE(testsupport::GameLogged(LOG_DEBUG, "COM: >>>>>>>>>>"));
        EXPECT_FALSE(testsupport::GameLogged(LOG_DEBUG, "COM: waiting"));
        EXPECT_EQ(turns, global->playerCtrl->GetCurrentIndex());
        EXPECT_EQ(local, global->currentPlayer);
        EXPECT_EQ(0, game_->IsComputerTurn());
        EXPECT_EQ(decided, OngameTestAccess::result(game_));
        EXPECT_TRUE(global->IsRequesterOpen());

        // What is still under way behind the requester does not decide it again: the other
        // side's aim met, or the player's last units destroyed.
        for (const uint32_t tag : won ? std::vector<uint32_t>{101, 102} : std::vector<uint32_t>{1004}) {
            UNIT* unit = testsupport::AnyUnit(tag);
            game_->GetAims()->UnitDestroyed(tag);
            if (!unit) continue;   // the computer's turn may have destroyed it already
            game_->DestroyUnit(unit);
        }
        UNIT_LIST* own = local->GetUnitList();
        while (UNIT* unit = own ? own->FirstUnit() : nullptr) game_->DestroyUnit(unit);
        for (int i = 0; i < 200; ++i) pass();
        EXPECT_EQ(decided, OngameTestAccess::result(game_));
        EXPECT_EQ(local, global->currentPlayer);
    }
}

// A requester that takes the place of the open game menu (the turn comes back, the mission is
// decided; or the player chose Save or Load in the menu and the file requester opens) is drawn
// over the map as the same requester opened over the map alone: nothing of the larger menu stays
// on screen around it.
TEST_F(TurnMissionTest, ARequesterInThePlaceOfTheGameMenuLeavesNothingOfTheMenuAround)
{
    ASSERT_TRUE(game_->IsInitialised());
    GLOBALDATA_BASE* global = GlobalData;
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    auto info = [&] {
        ASSERT_EQ(1, game_->OpenModal(CreateInfoRequester(ONGAME_Picture(game_->GetPictureLib(), 5),
                                                          game_->GetButtonLib(), 0x70)));
    };
    auto chosen = [&](uint16_t command) {
        return [this, global, command] {
            global->SetFlowCommand(command);   // as the menu's button sets it
            game_->HandleMenuAction();
        };
    };
    const struct {
        const char* what;
        std::function<void()> open;
    } rows[] = {
        {"an info requester", info},
        {"Save chosen in the menu", chosen(FLOW_SAVEGAME)},
        {"Load chosen in the menu", chosen(FLOW_LOADGAME)},
    };
    auto frame = [&] {
        game_->Draw();
        return testsupport::SurfacePixels(*screen);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        global->CloseRequester(game_);
        global->redraw.SetFlags(REDRAW_ALL);
        frame();

        global->SetFlowCommand(FLOW_GAMEMENU);
        game_->HandleMenuAction();
        ASSERT_TRUE(global->IsRequesterOpen());
        const std::vector<uint16_t> menu = frame();
        row.open();
        ASSERT_TRUE(global->IsRequesterOpen());
        const std::vector<uint16_t> swapped = frame();

        global->CloseRequester(game_);
        global->redraw.SetFlags(REDRAW_ALL);
        frame();
        row.open();
        ASSERT_TRUE(global->IsRequesterOpen());
        const std::vector<uint16_t> alone = frame();

        ASSERT_EQ(alone.size(), swapped.size());
        int differing = 0, fromMenu = 0;
        for (size_t i = 0; i < alone.size(); ++i) {
            differing += swapped[i] != alone[i];
            fromMenu += swapped[i] != alone[i] && swapped[i] == menu[i];
        }
        ASSERT_NE(menu, alone) << "the game menu showed";
        EXPECT_EQ(0, differing) << fromMenu << " of them as the game menu showed them";
    }
    global->CloseRequester(game_);
}

TEST_F(TurnMissionTest, WonAndLostEndTheMissionThroughTheScreensFlow)
{
    ASSERT_TRUE(game_->IsInitialised());
    GLOBALDATA_BASE* global = GlobalData;
    // The won and the lost requester show their texts; the mission goes on until the player closes
    // them, then it ends on the next pass.
    const struct {
        bool won;
        const char* text;
        uint16_t command;
        int16_t wonMission;
    } cases[] = {{true, "Sieg! Mission gewonnen.", FLOW_WON, 1},
                 {false, "Niederlage: Spieler 1", FLOW_LOST, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StartMission(1, ONGAME_NEW);
        ASSERT_TRUE(game_->IsInitialised());
        global->ClearFlowCommand();
        if (c.won) game_->GameWon(game_->GetLocalPlayer());
        else game_->GameLost(game_->GetLocalPlayer());
        ASSERT_TRUE(global->IsRequesterOpen());
        EXPECT_EQ(INPUT_REQUESTER, global->GetInputContext());
        if (!c.won) EXPECT_STREQ(c.text, global->textBuffer);
        else EXPECT_STREQ(c.text, global->texts->GetObject(0x1F8));
        for (int pass = 0; pass < 10; ++pass) {
            plat::AdvanceTestClock(20);
            game_->Tick();
            ASSERT_EQ(0, game_->HandleMenuAction());
            game_->Draw();
        }
        // Esc closes the requester; the next pass ends the mission.
        IOEVE* key = IOEVE_Create();
        key->kind.Set(IOEVE_CHAR);
        key->character = 27;
        REQUESTER::Input(key);
        IOEVE_Free(key);
        EXPECT_EQ(0, game_->HandleMenuAction());
        EXPECT_FALSE(global->IsRequesterOpen());
        EXPECT_EQ(c.command, global->GetFlowCommand());
        EXPECT_EQ(1, game_->HandleMenuAction());
        EXPECT_EQ(c.wonMission, global->wonMission);
    }
}
}
