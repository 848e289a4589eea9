// The in-game loop on demo mission 1: the program-flow commands it acts on (and when it refuses
// them), the aim check, edge scrolling on the scroll timer, drawing by the redraw bits while a
// requester is open, and the loop itself (leaving, the window's signals, sleeping when idle).
#include "ongame.h"

#include <gtest/gtest.h>

#include <string>

#include "aims.h"
#include "blmem.h"
#include "clickit.h"
#include "command.h"
#include "display.h"
#include "fcflib.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "gamefeld.h"
#include "inforeq.h"
#include "ioeve.h"
#include "lebytes.h"
#include "libtest.h"
#include "mainwin.h"
#include "map.h"
#include "menus.h"
#include "objctrl.h"
#include "ongametest.h"
#include "ptime.h"
#include "requestr.h"
#include "savereq.h"
#include "skplayer.h"
#include "unit.h"
#include "unitinfo.h"
#include "unitlist.h"
#include "unitview.h"
#include "voke.h"
#include "winmsg.h"
#include "ongameaccess.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Aims whose check gives a fixed answer.
class FixedAims : public REACHEVENT {
public:
    explicit FixedAims(int16_t answer) : answer_(answer) {}
    int16_t CheckPoints() override
    {
        ++checks;
        return answer_;
    }
    int checks = 0;

private:
    int16_t answer_;
};

// An in-game screen that leaves its loop after a number of passes (as if the lost requester had
// been closed) and counts them.
class CountedOngame : public ONGAME {
public:
    CountedOngame(GFXOBJ16_SURFACE* background, int passes) : ONGAME(background, 1, ONGAME_NEW), passesLeft(passes) {}
    void Tick() override
    {
        ONGAME::Tick();
        ++passes;
        if (--passesLeft == 0) GlobalData->SetFlowCommand(FLOW_LOST);
    }
    int passes = 0;
    int passesLeft;
};

class OngameLoopTest : public testsupport::OngameTest {
protected:
    // An info requester over the screen, modal.
    REQUESTER* OpenRequester()
    {
        auto* r =
            new REQUESTER(App.gfx->drawScreen, game_->GetButtonLib(), &BUTTONS_INFO, game_->GetPictureLib()->GetObject(5));
        EXPECT_TRUE(r->IsInitialised());
        GlobalData->OpenRequester(game_, r, REQUESTER::Input);
        return r;
    }
    UNIT* FirstUnit() { return game_->GetLocalPlayer()->GetUnitList()->FirstUnit(); }
    int32_t ViewX() { return game_->GetMap()->GetScrollX() + game_->GetMap()->GetFineX(); }
    int32_t ViewY() { return game_->GetMap()->GetScrollY() + game_->GetMap()->GetFineY(); }
};

TEST_F(OngameLoopTest, SaveAndLoadAreRefusedWhileMovingInTheComputersTurnAndInNetworkGames)
{
    enum Why { kAllowed, kComputerTurn, kNetwork, kUnitMoving };
    const struct {
        const char* name;
        Why why;
    } cases[] = {
        {"allowed", kAllowed},
        {"computer's turn", kComputerTurn},
        {"network game", kNetwork},
        {"a unit moves", kUnitMoving},
    };
    ASSERT_NE(nullptr, FirstUnit());
    for (uint16_t command : {uint16_t(FLOW_SAVEGAME), uint16_t(FLOW_LOADGAME)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (command == FLOW_SAVEGAME ? " save" : " load"));
            game_->ClearComputerTurn();
            OngameTestAccess::how(game_) = ONGAME_NEW;
            FirstUnit()->GetView()->SetState(GROUND_IDLE);
            if (c.why == kComputerTurn) game_->SetComputerTurn();
            if (c.why == kNetwork) OngameTestAccess::how(game_) = ONGAME_NETWORK;
            if (c.why == kUnitMoving) FirstUnit()->GetView()->SetState(GROUND_STEPPING);
            OpenRequester();
            GlobalData->SetFlowCommand(command);
            EXPECT_EQ(0, game_->HandleMenuAction());
            EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand());
            // Going ahead replaces what is open by the save or load requester; a refusal leaves it.
            EXPECT_TRUE(GlobalData->IsRequesterOpen());
            EXPECT_EQ(c.why == kAllowed, SAVEGAME_REQUESTER::GetFileRequester() != nullptr);
            if (c.why == kAllowed) {
                EXPECT_EQ(command == FLOW_SAVEGAME ? 6 : 5, GlobalData->GetFileRequestPurpose());
            }
            GlobalData->CloseRequester(game_);
        }
    }
    game_->ClearComputerTurn();
    OngameTestAccess::how(game_) = ONGAME_NEW;
    FirstUnit()->GetView()->SetState(GROUND_IDLE);
}

TEST_F(OngameLoopTest, AimCheckRunsOnItsTimerAndNeverEndsANetworkGame)
{
    const struct {
        const char* name;
        int16_t answer;
        int16_t how;
        int16_t resultBefore;   // a won or lost requester already open
    } cases[] = {
        {"undecided", 0, ONGAME_NEW, ONGAME_PLAYING},
        {"won in a network game", 1, ONGAME_NETWORK, ONGAME_PLAYING},
        {"lost in a network game", -1, ONGAME_NETWORK, ONGAME_PLAYING},
        {"won", 1, ONGAME_NEW, ONGAME_PLAYING},
        {"lost", -2, ONGAME_NEW, ONGAME_PLAYING},
        {"won with the requester open", 1, ONGAME_NEW, ONGAME_RESULT_WON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete game_->GetAims();
        auto* aims = new FixedAims(c.answer);
        OngameTestAccess::aims(game_) = aims;
        OngameTestAccess::how(game_) = c.how;
        OngameTestAccess::result(game_) = c.resultBefore;
        OngameTestAccess::aimTimer(game_).Start(800);
        GlobalData->redraw.ResetFlags();
        plat::AdvanceTestClock(799);
        game_->Tick();
        EXPECT_EQ(0, aims->checks);
        plat::AdvanceTestClock(1);
        game_->Tick();
        EXPECT_EQ(1, aims->checks);
        EXPECT_NE(0, GlobalData->redraw.TestFlags(REDRAW_MINIMAPCONTENTS));
        if (c.how == ONGAME_NETWORK) {
            EXPECT_EQ(ONGAME_PLAYING, OngameTestAccess::result(game_));
        }
        // The aims are switched off only once the mission can end through its requester: without
        // one the next check asks again.
        const bool ending = OngameTestAccess::result(game_) != ONGAME_PLAYING;
        EXPECT_EQ(ending && c.answer != 0 && c.how != ONGAME_NETWORK, aims->IsDisabled() != 0);
        game_->Tick();
        EXPECT_EQ(1, aims->checks);
    }
    OngameTestAccess::how(game_) = ONGAME_NEW;
    OngameTestAccess::result(game_) = ONGAME_PLAYING;
}

TEST_F(OngameLoopTest, EscClosesTheRequesterThroughCommand15)
{
    OpenRequester();
    ASSERT_EQ(INPUT_REQUESTER, GlobalData->GetInputContext());
    IOEVE* key = IOEVE_Create();
    key->kind.Set(IOEVE_CHAR);
    key->character = 27;
    REQUESTER::Input(key);
    IOEVE_Free(key);
    ASSERT_EQ(FLOW_REQUESTER_CLOSED, GlobalData->GetFlowCommand());
    GlobalData->redraw.ResetFlags();
    EXPECT_EQ(0, game_->HandleMenuAction());
    EXPECT_FALSE(GlobalData->IsRequesterOpen());
    EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand());
    EXPECT_EQ(0xADu, GlobalData->redraw.GetFlags() & 0xADu);
}

TEST_F(OngameLoopTest, ClosingTheWonOrLostRequesterEndsTheMissionOnTheNextPass)
{
    const struct {
        int16_t result;
        int16_t wonMission;
    } cases[] = {{ONGAME_RESULT_WON, 1}, {ONGAME_RESULT_LOST, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        GlobalData->ClearFlowCommand();   // the case before ended the mission with its command
        GlobalData->wonMission = 77;
        GlobalData->campaignMapMode = 0;
        OpenRequester();
        OngameTestAccess::result(game_) = c.result;
        GlobalData->SetFlowCommand(FLOW_REQUESTER_CLOSED);
        EXPECT_EQ(0, game_->HandleMenuAction());
        EXPECT_FALSE(GlobalData->IsRequesterOpen());
        EXPECT_EQ(uint16_t(c.result), GlobalData->GetFlowCommand());
        EXPECT_EQ(1, game_->HandleMenuAction());
        EXPECT_EQ(uint16_t(c.result), GlobalData->GetFlowCommand());
        EXPECT_EQ(c.wonMission, GlobalData->wonMission);
        EXPECT_EQ(1, GlobalData->campaignMapMode);
    }
}

TEST_F(OngameLoopTest, LeavingForgetsTheWonMissionAfterASecond)
{
    for (uint16_t command : {uint16_t(FLOW_LEAVE), uint16_t(FLOW_MAINMENU)}) {
        SCOPED_TRACE(command);
        OpenRequester();
        GlobalData->wonMission = 5;
        GlobalData->campaignMapMode = 0;
        GlobalData->SetFlowCommand(command);
        const uint32_t before = plat::GetTickCount();
        EXPECT_EQ(1, game_->HandleMenuAction());
        EXPECT_GE(plat::GetTickCount() - before, 1000u);
        EXPECT_FALSE(GlobalData->IsRequesterOpen());
        EXPECT_EQ(command, GlobalData->GetFlowCommand());
        EXPECT_EQ(-1, GlobalData->wonMission);
        EXPECT_EQ(1, GlobalData->campaignMapMode);
    }
}

TEST_F(OngameLoopTest, CommandsHandledInsideTheScreenAreCleared)
{
    for (uint16_t command : {FLOW_UNITINFO, FLOW_EQUIP, FLOW_GAMEMENU, FLOW_INFO, FLOW_MESSAGE, FLOW_FILEREQ_DONE,
                             FLOW_NEXTEQUIP}) {
        SCOPED_TRACE(command);
        GlobalData->SetFlowCommand(command);
        EXPECT_EQ(0, game_->HandleMenuAction());
        EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand());
    }
    // Commands of other screens are left alone.
    GlobalData->SetFlowCommand(FLOW_NEWGAME);
    EXPECT_EQ(0, game_->HandleMenuAction());
    EXPECT_EQ(FLOW_NEWGAME, GlobalData->GetFlowCommand());
}

TEST_F(OngameLoopTest, CatalogueCountsThroughTheUnitTypesAndStartsAgain)
{
    ONGAME_SetCatalogueCounter(32);
    const int16_t expected[] = {33, 34, 2, 3};
    for (int16_t after : expected) {
        GlobalData->SetFlowCommand(FLOW_NEXTEQUIP);
        game_->HandleMenuAction();
        EXPECT_EQ(after, ONGAME_GetCatalogueCounter());
    }
    ONGAME_SetCatalogueCounter(1);
}

TEST_F(OngameLoopTest, ScrollFlagsMoveTheMapEightPixelsPerScrollTick)
{
    MAP* map = game_->GetMap();
    const struct {
        uint32_t flags;
        int dx, dy;
    } cases[] = {
        {SCROLL_RIGHT, 8, 0},
        {SCROLL_DOWN, 0, 8},
        {SCROLL_RIGHT | SCROLL_DOWN, 8, 8},
        {SCROLL_LEFT | SCROLL_UP, -8, -8},
        {SCROLL_LEFT | SCROLL_RIGHT, -8, 0},  // left wins
        {SCROLL_UP | SCROLL_DOWN, 0, -8},     // up wins
        {0, 0, 0},
    };
    // Start away from the map's edges.
    for (int i = 0; i < 8; ++i) map->Scroll(OngameTestAccess::backgroundPicture(game_), 8, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        map->ScrollFlags().Assign(c.flags);
        const int32_t x = ViewX();
        const int32_t y = ViewY();
        OngameTestAccess::scrollTimer(game_).Start(15);
        plat::AdvanceTestClock(14);
        game_->Tick();
        EXPECT_EQ(x, ViewX());
        EXPECT_EQ(y, ViewY());
        plat::AdvanceTestClock(1);
        game_->Tick();
        EXPECT_EQ(x + c.dx, ViewX());
        EXPECT_EQ(y + c.dy, ViewY());
    }
    map->ScrollFlags().Assign(0);
}

TEST_F(OngameLoopTest, OpenRequesterLetsOnlyItselfAndTheFlipBeDrawn)
{
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    // A pixel of the side panel, away from the requester.
    const int px = 600;
    const int py = 470;
    const uint16_t fill = 0x1234;
    // A requester shown in an earlier frame holds back all else; one opened since the last frame
    // stands over what its pass asked for, drawn first.
    enum Case { kNone, kOpenedNow, kShownBefore };
    for (Case c : {kNone, kOpenedNow, kShownBefore}) {
        SCOPED_TRACE(c == kNone ? "no requester" : (c == kOpenedNow ? "requester opened now" : "requester shown before"));
        if (c != kNone) OpenRequester();
        if (c == kShownBefore) game_->Draw();
        screen->Clear(fill);
        GlobalData->redraw.SetAllFlags();
        game_->Draw();
        EXPECT_EQ(1, OngameTestAccess::presented(game_));
        EXPECT_EQ(0u, GlobalData->redraw.GetFlags());
        EXPECT_EQ(c == kShownBefore, testsupport::PixelAt(*screen, px, py) == fill);
        GlobalData->CloseRequester(game_);
    }
    // What the requester held back is drawn once it is closed.
    game_->Draw();
    EXPECT_EQ(1, OngameTestAccess::presented(game_));
    EXPECT_NE(fill, testsupport::PixelAt(*screen, px, py));
    // Nothing to draw: nothing presented.
    game_->Draw();
    EXPECT_EQ(0, OngameTestAccess::presented(game_));
}

TEST_F(OngameLoopTest, LoopLeavesOnItsCommandAndSleepsWhenIdle)
{
    EndMission();
    auto* counted = KNEW CountedOngame(GlobalData->background, 200);
    game_ = counted;
    ASSERT_TRUE(counted->IsInitialised());
    GlobalData->SetInputContext(INPUT_MAINMENU);
    const uint32_t before = plat::GetTickCount();
    counted->Run();
    EXPECT_EQ(200, counted->passes);
    EXPECT_EQ(FLOW_LOST, GlobalData->GetFlowCommand());
    // Left in order: the context before the loop is back and no callback stays registered.
    EXPECT_EQ(INPUT_MAINMENU, GlobalData->GetInputContext());
    EXPECT_EQ(nullptr, counted->GetInputCallback());
    // Nothing moves in the demo mission's first seconds but its animations: most passes sleep out
    // a refresh instead of spinning.
    EXPECT_GE(plat::GetTickCount() - before, 100u * SCREEN_IDLE_WAIT_MS);
}

// The server's start of a turn that comes while a unit is still on its way waits; the screen's
// tick carries it out on the first pass after the unit has arrived.
TEST_F(OngameLoopTest, TheTickCarriesOutAHeldStartOfTurnOnceTheUnitHasArrived)
{
    COMMAND* command = game_->GetCommand();
    GAMEFELD_BASE* field = game_->GetGamefeld();
    ASSERT_TRUE(command && field);
    // A unit of the local player sent to the farthest cell it can reach.
    UNIT* mover = nullptr;
    int32_t goal = -1;
    UNIT_LIST* units = game_->GetLocalPlayer()->GetUnitList();
    for (UNIT* u = units->FirstUnit(); u && !mover; u = units->NextUnit(u)) {
        if (!u->GetView() || u->GetView()->IsAir() || u->GetCell() < 0) continue;
        MAPPOS_LIST* area = game_->FindMoveCells(u, u->GetAction()->GetMoveRange(), 1);
        int16_t best = 1;
        for (int32_t i = 0; area && i < area->GetSize(); ++i) {
            const int32_t cell = area->GetAt(i);
            if (cell >= 0 && field->CellDistance(u->GetCell(), cell) > best) {
                best = field->CellDistance(u->GetCell(), cell);
                goal = cell;
                mover = u;
            }
        }
        delete area;
    }
    ASSERT_NE(nullptr, mover);
    testsupport::TurnStartLink link;
    ONGAME_NETLINK* before = ONGAME_SetNetLink(&link);
    game_->MoveUnit(mover->GetView(), goal, 1);
    ASSERT_EQ(1, game_->UnitOnItsWay());

    uint8_t start[NETCMD_SIZE_BARE];
    le::PutU16(start, NETCMD_STARTTURN);
    EXPECT_EQ(NETCMD_HELD, command->ExecuteNetCMD(start, sizeof start, -1));
    EXPECT_EQ(1u, command->HeldCount());
    int passesOnItsWay = 0;
    bool arrivedBefore = false;   // the unit was at rest when the pass that started the turn began
    for (int pass = 0; pass < 5000 && link.starts == 0; ++pass) {
        arrivedBefore = game_->UnitOnItsWay() == 0;
        passesOnItsWay += arrivedBefore ? 0 : 1;
        plat::AdvanceTestClock(20);
        game_->Tick();
    }
    ONGAME_SetNetLink(before);
    EXPECT_EQ(1, link.starts);
    EXPECT_EQ(0u, command->HeldCount());
    EXPECT_TRUE(arrivedBefore);
    EXPECT_GT(passesOnItsWay, 1);
    EXPECT_EQ(goal, mover->GetCell());
}

TEST_F(OngameLoopTest, LoopReturnsAtOnceWhenTheWindowCloses)
{
    EndMission();
    auto* counted = KNEW CountedOngame(GlobalData->background, 1000);
    game_ = counted;
    ASSERT_TRUE(counted->IsInitialised());
    App.flags.SetFlags(APP_FLAG_RESTORE | APP_FLAG_LEAVE);
    counted->Run();
    EXPECT_EQ(1, counted->passes);
    EXPECT_EQ(0, App.flags.TestFlags(APP_FLAG_RESTORE));
    App.flags.ResetFlags();
}

TEST(OngameCopyRequestPath, PathsMustFitTheSharedBuffer)
{
    const struct {
        size_t length;
        int16_t result;
    } cases[] = {{1, 0}, {MAIN_TEXTBUFFER_SIZE - 1, 0}, {MAIN_TEXTBUFFER_SIZE, -1}, {4000, -1}, {0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string path(c.length, 'a');
        MAIN_TextBuffer[0] = 'x';
        EXPECT_EQ(c.result, ONGAME_CopyRequestPath(path.c_str()));
        EXPECT_EQ(c.result == 0 ? path : std::string(), std::string(MAIN_TextBuffer));
    }
    EXPECT_EQ(-1, ONGAME_CopyRequestPath(nullptr));
    EXPECT_EQ('\0', MAIN_TextBuffer[0]);
}

}  // namespace

namespace {

// Input as the window delivers it, dispatched as a pass of the loop does.
void SendToWindow(uint32_t message, plat::WPARAM wParam, int32_t x, int32_t y)
{
    MainWndProc(nullptr, message, wParam, plat::MakeLParam(uint32_t(x) & 0xFFFFu, uint32_t(y) & 0xFFFFu));
}

class OngameMenuTest : public OngameLoopTest {
protected:
    void SetUp() override
    {
        OngameLoopTest::SetUp();
        // The loop's entry: the screen's callback on the input channels, its input context.
        game_->RegisterInput(ONGAME::HandleMouse);
        GlobalData->SetInputContext(INPUT_ONGAME);
        MAIN_InputLock.store(0);
    }
    void TearDown() override
    {
        MAIN_InputLock.store(1);
        GlobalData->CloseRequester(game_);
        game_->UnregisterInput();
        OngameLoopTest::TearDown();
    }
    // One pass: input, tick, the flow command, drawing. 1 when the screen leaves.
    int16_t Pass()
    {
        plat::AdvanceTestClock(20);
        DispatchInputEvents();
        game_->Tick();
        const int16_t leave = game_->HandleMenuAction();
        if (!leave) game_->Draw();
        return leave;
    }
};

}  // namespace

TEST_F(OngameMenuTest, EscOpensTheGameMenuAndItsContinueButtonReturnsToPlay)
{
    SendToWindow(plat::WM_CHAR, 27, 0, 0);
    ASSERT_EQ(0, Pass());
    ASSERT_TRUE(GlobalData->IsRequesterOpen());
    EXPECT_NE(nullptr, dynamic_cast<GAMEMENU_REQUESTER*>(GlobalData->requester));
    EXPECT_EQ(INPUT_REQUESTER, GlobalData->GetInputContext());
    // The menu is on the screen: its continue button's picture at (362, 311).
    GFXOBJ16_SURFACE* ok = game_->GetButtonLib()->GetObject(136);
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(testsupport::PixelAt(*ok, 19, 19), testsupport::PixelAt(*App.gfx->drawScreen, 362 + 19, 311 + 19));

    // "Back to the game": the continue button, pressed and released.
    SendToWindow(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, 362 + 19, 311 + 19);
    SendToWindow(plat::WM_LBUTTONUP, 0, 362 + 19, 311 + 19);
    EXPECT_EQ(0, Pass());
    EXPECT_FALSE(GlobalData->IsRequesterOpen());
    EXPECT_EQ(INPUT_ONGAME, GlobalData->GetInputContext());
    EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand());
    EXPECT_EQ(ONGAME_PLAYING, OngameTestAccess::result(game_));
    // Esc again opens it again; its leave button ends the mission.
    SendToWindow(plat::WM_CHAR, 27, 0, 0);
    ASSERT_EQ(0, Pass());
    ASSERT_TRUE(GlobalData->IsRequesterOpen());
    SendToWindow(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, 92 + 23, 230 + 18);
    EXPECT_EQ(1, Pass());
    EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand());
    EXPECT_FALSE(GlobalData->IsRequesterOpen());
}

TEST_F(OngameMenuTest, SaveFromTheMenuOpensTheSaveRequester)
{
    SendToWindow(plat::WM_CHAR, 27, 0, 0);
    ASSERT_EQ(0, Pass());
    SendToWindow(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, 92 + 23, 192 + 18);
    EXPECT_EQ(0, Pass());
    // The game menu gave way to the file requester, which saves (purpose 6).
    EXPECT_TRUE(GlobalData->IsRequesterOpen());
    EXPECT_EQ(6, GlobalData->fileRequestPurpose);
    EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand());
}

TEST_F(OngameMenuTest, TheUnitPanelAndTheStockOpenUnitInfoAndEquipment)
{
    UNIT* unit = game_->GetLocalPlayer()->GetUnitList()->GetIconBarUnit(0);
    ASSERT_NE(nullptr, unit);
    // A right click on the unit's icon.
    SendToWindow(plat::WM_MOUSEMOVE, 0, 8 + 18, 440 + 18);
    SendToWindow(plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, 8 + 18, 440 + 18);
    SendToWindow(plat::WM_RBUTTONUP, 0, 8 + 18, 440 + 18);
    ASSERT_EQ(0, Pass());
    ASSERT_EQ(0, Pass());
    auto* info = dynamic_cast<UNITINFO_REQUESTER*>(GlobalData->requester);
    ASSERT_NE(nullptr, info);
    // The unit's large picture at (30, 107).
    GFXOBJ16_SURFACE* first = UNITINFO_LoadPicture(unit->GetType(), 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(testsupport::PixelAt(*first, 160, 120), testsupport::PixelAt(*App.gfx->drawScreen, 30 + 160, 107 + 120));
    delete first;
    GlobalData->SetFlowCommand(FLOW_REQUESTER_CLOSED);
    EXPECT_EQ(0, Pass());

    // The equipment of an item type (the stock grid's right click leaves it in the text id).
    GlobalData->messageTextId = 3;
    GlobalData->SetFlowCommand(FLOW_EQUIP);
    EXPECT_EQ(0, Pass());
    EXPECT_NE(nullptr, dynamic_cast<EQUIP_REQUESTER*>(GlobalData->requester));
    // While one requester is open no second one opens.
    GlobalData->SetFlowCommand(FLOW_UNITINFO);
    EXPECT_EQ(0, Pass());
    EXPECT_NE(nullptr, dynamic_cast<EQUIP_REQUESTER*>(GlobalData->requester));
}

TEST_F(OngameMenuTest, APostedMessageShowsForItsTimeAndGoes)
{
    GlobalData->PostMessage(0x1FA, 700);
    ASSERT_EQ(0, Pass());
    ASSERT_NE(nullptr, dynamic_cast<TIMED_INFO_REQUESTER*>(GlobalData->requester));
    SendToWindow(plat::WM_CHAR, 27, 0, 0);
    int passes = 1;
    while (GlobalData->IsRequesterOpen() && passes < 100) {
        EXPECT_EQ(0, Pass());
        ++passes;
    }
    // 700 ms of 20 ms passes, whatever the input meanwhile.
    EXPECT_GE(passes, 35);
    EXPECT_LE(passes, 37);
}

// What the player sees, not only what the screen keeps: the frame shown while the message is open
// carries its text strip at the message's place, every pass of its time, and the first frame
// after it has gone no longer does.
TEST_F(OngameMenuTest, APostedMessageIsOnTheVisibleScreenForItsTime)
{
    const int x = INFOREQ_X + INFOREQ_TEXT_X + 2;
    const int y = INFOREQ_Y + INFOREQ_TEXT_Y + 2;
    const uint16_t strip = GFXSYS_Flag565 ? 0xEF99 : GFXOBJ16_Pixel565To555(0xEF99);
    auto shown = [&] {
        plat::ScreenShot shot;
        return plat::ReadVisibleScreen(&shot) && shot.width > x && shot.height > y && shot.At(x, y) == strip;
    };
    ASSERT_EQ(0, Pass());
    ASSERT_FALSE(shown());
    GlobalData->PostMessage(0x1FA, 700);
    int passes = 0;
    while (passes < 100) {
        ASSERT_EQ(0, Pass());
        if (!GlobalData->IsRequesterOpen()) break;
        ++passes;
        EXPECT_TRUE(shown()) << "pass " << passes;
    }
    EXPECT_GE(passes, 34);
    EXPECT_FALSE(shown());
}

namespace {

// The state of the screen's button with that id (CLICKIT_NORMAL when there is none).
uint16_t ButtonState(uint16_t id)
{
    for (uint16_t panelId = 0; panelId < 16; ++panelId) {
        MENU_PANEL* panel = GlobalData->menuChain->FindById(panelId);
        CLICKIT_LIST* list = panel ? panel->GetButtonList() : nullptr;
        for (int32_t i = 0; list && list->GetButton(i); ++i)
            if (list->GetButton(i)->GetId() == id) return list->GetButton(i)->GetState();
    }
    return CLICKIT_NORMAL;
}

}  // namespace

// A requester closes, by a click, a key or its time running out: the screen's buttons show the
// pointer where it is then, the one under it lit and no other, also once their hover look has run
// again on its timer. It opened with the pointer on "Menü". A move the screen had no pass to take
// before the requester closed counts too.
TEST_F(OngameMenuTest, AfterARequesterOnlyTheButtonUnderThePointerIsLit)
{
    constexpr uint16_t kMenu = 30, kEnd = 31;
    const int menuX = 391 + 20, menuY = 439 + 8, endX = 447 + 19, endY = 439 + 19;
    enum How { CLICK, KEY, TIME, QUEUED };
    struct Case {
        How how;
        int x, y;      // the pointer while the requester is open and when it closes
        uint16_t lit;  // 0: none
    };
    const Case cases[] = {
        {CLICK, 362 + 19, 311 + 19, 0},   // the game menu's continue button
        {KEY, endX, endY, kEnd},          // Esc on an info requester
        {TIME, endX, endY, kEnd},         // a message
        {QUEUED, endX, endY, kEnd},       // closed by the program while the move waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.how));
        SendToWindow(plat::WM_MOUSEMOVE, 0, menuX, menuY);
        ASSERT_EQ(0, Pass());
        ASSERT_EQ(CLICKIT_HIGHLIGHT, ButtonState(kMenu));
        if (c.how == CLICK) SendToWindow(plat::WM_CHAR, 27, 0, 0);
        if (c.how == KEY || c.how == QUEUED) OpenRequester();
        if (c.how == TIME) GlobalData->PostMessage(0x1FA, 300);
        ASSERT_EQ(0, Pass());
        ASSERT_TRUE(GlobalData->IsRequesterOpen());

        SendToWindow(plat::WM_MOUSEMOVE, 0, c.x, c.y);
        if (c.how == CLICK) {
            SendToWindow(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, c.x, c.y);
            SendToWindow(plat::WM_LBUTTONUP, 0, c.x, c.y);
        }
        if (c.how == KEY) SendToWindow(plat::WM_CHAR, 27, 0, 0);
        if (c.how == QUEUED) GlobalData->CloseRequester(game_);
        for (int pass = 0; pass < 50 && GlobalData->IsRequesterOpen(); ++pass) ASSERT_EQ(0, Pass());
        ASSERT_FALSE(GlobalData->IsRequesterOpen());
        for (int pass = 0; pass < 10; ++pass) ASSERT_EQ(0, Pass());
        EXPECT_EQ(c.lit == kMenu, ButtonState(kMenu) == CLICKIT_HIGHLIGHT);
        EXPECT_EQ(c.lit == kEnd, ButtonState(kEnd) == CLICKIT_HIGHLIGHT);
    }
}
