// Demo missions played to their end by the user's own input: mouse presses and releases and the
// Tab key go through the main window's procedure into the event queue, the screen's input
// dispatch hands them on, and the loop's passes (tick, program-flow command, drawing) run between
// them on the test clock. Every position is taken from the game's state: icon-bar slots, the views
// of the markers (their cells), the map's scroll and its screen offset.
//
// Mission 1 is played to a win: the human's ground units are selected, moved toward the command
// bunker and fire at it turn after turn until it is destroyed, with a second person at the station
// on the other side who only ends its turns; or the aircraft waiting off the map strikes at it
// while the computer plays the other side. Mission 2 is played to a loss with a second person at the same station taking the
// computer's side: its units close in on the radio car and destroy it.
#include "ongame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "action.h"
#include "blmem.h"
#include "clickit.h"
#include "gamefeld.h"
#include "globdata.h"
#include "libtest.h"
#include "mainwin.h"
#include "map.h"
#include "menus.h"
#include "objctrl.h"
#include "ongametest.h"
#include "steppedongame.h"
#include "requestr.h"
#include "ptime.h"
#include "select.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "winmsg.h"
#include "ongameaccess.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// One pass of the loop on the test clock.
constexpr uint32_t kPassMs = 20;
// The map's place on the screen.
constexpr int32_t kMapLeft = 7, kMapTop = 7, kMapRight = 487, kMapBottom = 435;
constexpr int16_t kIconBarX = 8, kIconBarY = 440;
constexpr uint16_t kEndTurnButton = 31;
// Bounds: turns of a whole game, orders one unit gets in a turn, passes one order may take.
constexpr int kMaxTurns = 30;
constexpr int kMaxOrdersPerUnit = 6;
constexpr int kMaxPassesPerOrder = 3000;

// The in-game screen with its loop taken apart: the test enters it as Run does and then runs its
// passes one at a time between the posted input.
class PlayedOngame : public testsupport::SteppedOngame {
public:
    using SteppedOngame::SteppedOngame;
    // One pass of the loop; true once the screen has left it (the mission ended). The player reads
    // every requester that opens (the turn announcements, mission events, the won or lost
    // message) and closes it with Esc; a timed message closes by itself.
    bool Pass()
    {
        if (left) return true;
        plat::AdvanceTestClock(kPassMs);
        if (GlobalData->requester && !GlobalData->requester->IgnoresInput()) {
            ++requestersClosed;
            MainWndProc(nullptr, plat::WM_CHAR, 27, 0);
        }
        DispatchInputEvents();
        Tick();
        if (HandleMenuAction() == 1) {
            LeaveLoop();
            left = true;
            return true;
        }
        Draw();
        return false;
    }
    bool left = false;
    int requestersClosed = 0;
};

// What the play did, for the checks after it.
struct PlayLog {
    int moves = 0;
    int shots = 0;
    int turnsEnded = 0;
    int turns = 0;
};

class OngamePlayTest : public testsupport::OngameEnvTest {
protected:
    PlayedOngame* Start(int16_t mission)
    {
        auto* game = KNEW PlayedOngame(GlobalData->background, mission, ONGAME_NEW);
        game_ = game;
        if (!game || !game->IsInitialised()) return nullptr;
        GlobalData->ongame = game;
        // The window takes input once the game runs.
        MAIN_InputLock.store(0);
        game->Enter();
        return game;
    }
    void TearDown() override
    {
        MAIN_InputLock.store(1);
        testsupport::OngameEnvTest::TearDown();
    }
    PlayedOngame* Game() { return static_cast<PlayedOngame*>(game_); }

    // ---- input as the window delivers it
    static void Send(uint32_t message, plat::WPARAM wParam, int32_t x, int32_t y)
    {
        MainWndProc(nullptr, message, wParam, plat::MakeLParam(uint32_t(x) & 0xFFFFu, uint32_t(y) & 0xFFFFu));
    }
    void Click(int32_t x, int32_t y)
    {
        Send(plat::WM_MOUSEMOVE, 0, x, y);
        Send(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, x, y);
        Send(plat::WM_LBUTTONUP, 0, x, y);
        Game()->Pass();
    }
    void PressTab()
    {
        MainWndProc(nullptr, plat::WM_KEYDOWN, plat::VK_TAB, 0);
        MainWndProc(nullptr, plat::WM_CHAR, 9, 0);
        MainWndProc(nullptr, plat::WM_KEYUP, plat::VK_TAB, 0);
        Game()->Pass();
    }
    void PressEndTurnButton()
    {
        const CLICKIT_RECORD* button = nullptr;
        for (uint32_t i = 0; i < (BUTTONS_ONGAME_PANEL.count & 0xFFFFu); ++i)
            if (BUTTONS_ONGAME_PANEL.records[i].id == kEndTurnButton) button = &BUTTONS_ONGAME_PANEL.records[i];
        ASSERT_NE(nullptr, button);
        Click(button->x + button->width / 2, button->y + button->height / 2);
    }
    // Screen point of a map point; false when it lies outside the map's part of the screen.
    bool ToScreen(int32_t mapX, int32_t mapY, int32_t* x, int32_t* y)
    {
        *x = mapX - Game()->GetMap()->GetScrollX() - Game()->GetMap()->GetFineX() + kMapLeft;
        *y = mapY - Game()->GetMap()->GetScrollY() - Game()->GetMap()->GetFineY() + kMapTop;
        return *x >= kMapLeft && *x < kMapRight && *y >= kMapTop && *y < kMapBottom;
    }
    // The middle of an object's clickable area, in map pixels.
    static void Middle(OBJ_BASE* object, int32_t* mapX, int32_t* mapY)
    {
        RECTANGLE b;
        object->GetBounds(&b);
        *mapX = object->GetX() + b.x + b.W() / 2;
        *mapY = object->GetY() + b.y + b.H() / 2;
    }

    bool PumpUntil(const std::function<bool()>& done, int passes = kMaxPassesPerOrder)
    {
        for (int i = 0; i < passes; ++i) {
            if (done()) return true;
            if (Game()->Pass()) return done();
        }
        return done();
    }

    // ---- the game's state
    static SK_PLAYER* Player(int16_t index) { return GlobalData->playerCtrl->GetPlayer(index); }
    static bool Alive(UNIT* unit)
    {
        // An aircraft waiting off the map has no cell yet.
        return unit && unit->GetAction() && !unit->GetAction()->IsDestroyed() && unit->GetView() &&
               (unit->GetCell() >= 0 || unit->GetView()->IsAir());
    }
    static UNIT* FindUnit(uint32_t tag) { return testsupport::AnyUnit(tag); }
    static std::vector<uint32_t> GroundUnits(SK_PLAYER* player)
    {
        std::vector<uint32_t> units;
        UNIT_LIST* list = player->GetUnitList();
        for (UNIT* u = list ? list->FirstUnit() : nullptr; u; u = list->NextUnit(u))
            if (Alive(u) && !u->GetView()->IsAir()) units.push_back(u->GetTag());
        return units;
    }
    static int16_t Shots(UNIT* unit)
    {
        WEAPON* weapon = unit->GetAction()->GetWeapon();
        return weapon ? weapon->GetShots() : 0;
    }
    static bool Idle()
    {
        UNIT_LIST* units = GlobalData->currentPlayer ? GlobalData->currentPlayer->GetUnitList() : nullptr;
        return !units || units->AllUnitsIdle();
    }
    // The live markers of one kind.
    static std::vector<OBJ_BASE*> Markers(int16_t kind)
    {
        std::vector<OBJ_BASE*> found;
        for (LIST_NODE* n = GlobalData->objCtrl->GetList()->GetHead(); n; n = n->GetNext()) {
            OBJ_BASE* o = static_cast<OBJ_BASE*>(n);
            if (o->game_obj && !o->IsKilled() && (o->GetState() & OBJ_CLICKABLE) && o->game_obj->GetKind() == kind)
                found.push_back(o);
        }
        return found;
    }
    int32_t CellOf(OBJ_BASE* object)
    {
        int32_t mx, my;
        Middle(object, &mx, &my);
        return Game()->PixelToCell(mx, my);
    }

    // ---- the user's steps
    // Selects the unit by its icon-bar slot (which also brings it into view) so that its markers
    // show; a second press when the first one only took away an earlier selection of it.
    bool SelectWithMarkers(UNIT* unit)
    {
        UNIT_LIST* list = unit->GetOwner()->GetUnitList();
        int16_t slot = -1;
        for (int16_t i = 0; i < UNITLIST_BAR_POSITIONS && slot < 0; ++i)
            if (list->GetIconBarUnit(i) == unit) slot = i;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (slot >= 0) {
                Click(kIconBarX + slot * UNITLIST_BAR_STEP + UNITLIST_BAR_STEP / 2, kIconBarY + UNITLIST_BAR_STEP / 2);
            } else {
                int32_t mx, my, x, y;
                Middle(unit->GetView(), &mx, &my);
                if (!ToScreen(mx, my, &x, &y)) return false;
                Click(x, y);
            }
            if (Game()->GetSelect()->GetSelectedObject() == unit->GetView() &&
                Game()->GetSelect()->GetSelectState() == 1)
                return true;
        }
        return false;
    }
    // Presses the marker, first scrolling the map to it with the pointer at the screen's edge
    // when it lies outside the map's part of the screen; false when it never comes into view.
    bool ClickMarker(OBJ_BASE* marker)
    {
        int32_t mx, my, x, y;
        Middle(marker, &mx, &my);
        if (!ToScreen(mx, my, &x, &y)) {
            const int32_t edgeX = x < kMapLeft ? 0 : (x >= kMapRight ? 639 : 320);
            const int32_t edgeY = y < kMapTop ? 0 : (y >= kMapBottom ? 479 : 240);
            Send(plat::WM_MOUSEMOVE, 0, edgeX, edgeY);
            PumpUntil([&] { return ToScreen(mx, my, &x, &y); }, 500);
            Send(plat::WM_MOUSEMOVE, 0, 320, 240);
            Game()->Pass();
            if (!ToScreen(mx, my, &x, &y)) return false;
        }
        Click(x, y);
        return true;
    }

    // One unit's part of a turn: fire at the target while a marker shows it, otherwise move to the
    // marker nearest to it. Stops when the unit can do neither or the mission ended. Both are
    // looked up by tag before each order: a shot may destroy the target.
    void ActWith(uint32_t unitTag, uint32_t targetTag, PlayLog* log)
    {
        for (int order = 0; order < kMaxOrdersPerUnit && !Game()->left; ++order) {
            UNIT* unit = FindUnit(unitTag);
            UNIT* target = FindUnit(targetTag);
            if (!Alive(unit) || !Alive(target)) return;
            if (!SelectWithMarkers(unit)) return;
            const int32_t targetCell = target->GetCell();
            OBJ_BASE* chosen = nullptr;
            bool fire = false;
            for (OBJ_BASE* m : Markers(GAME_OBJ::KIND_MARKER_ATTACK))
                if (CellOf(m) == targetCell) chosen = m, fire = true;
            // An aircraft does not move by markers: it strikes at what it can see, the nearer to the
            // target the better, and flies on toward it that way.
            if (!chosen && unit->GetView()->IsAir()) {
                int best = 1 << 30;
                for (OBJ_BASE* m : Markers(GAME_OBJ::KIND_MARKER_ATTACK)) {
                    const int d = Game()->GetGamefeld()->CellDistance(CellOf(m), targetCell);
                    if (d < best) best = d, chosen = m, fire = true;
                }
            }
            if (!chosen) {
                int best = Game()->GetGamefeld()->CellDistance(unit->GetCell(), targetCell);
                for (OBJ_BASE* m : Markers(GAME_OBJ::KIND_MARKER_MOVE)) {
                    int32_t mx, my, x, y;
                    Middle(m, &mx, &my);
                    const int d = Game()->GetGamefeld()->CellDistance(CellOf(m), targetCell);
                    if (d < best && ToScreen(mx, my, &x, &y)) best = d, chosen = m;
                }
            }
            if (!chosen) break;
            const int32_t cellBefore = unit->GetCell();
            const int16_t shotsBefore = Shots(unit);
            ASSERT_TRUE(ClickMarker(chosen));
            // An aircraft sets off on its next frame and fires only when it reaches the target:
            // first the shot, then the way back. A shot that wins the mission ends the loop while
            // the aircraft is still leaving.
            if (fire) {
                ASSERT_TRUE(PumpUntil([&] {
                    UNIT* u = FindUnit(unitTag);
                    return Game()->left || !u || Shots(u) < shotsBefore;
                })) << "unit " << unitTag << " never fired";
            }
            ASSERT_TRUE(PumpUntil([this] { return Game()->left || Idle(); }))
                << "the order of unit " << unitTag << " never ended";
            unit = FindUnit(unitTag);
            if (!unit) return;
            if (fire) {
                ++log->shots;
                EXPECT_EQ(shotsBefore - 1, Shots(unit)) << "unit " << unitTag << " did not fire";
            } else {
                ++log->moves;
                EXPECT_NE(cellBefore, unit->GetCell()) << "unit " << unitTag << " did not move";
            }
        }
    }

    // Ends the user's turn (the button, or Tab every other time) and runs the passes until a turn
    // of `next` begins in which the user may act, ending the turns of other human players on the
    // way. False when that does not come about.
    bool EndTurn(SK_PLAYER* next, PlayLog* log, const std::function<void(SK_PLAYER*)>& otherTurn)
    {
        SK_PLAYER* ending = GlobalData->currentPlayer;
        if (log->turnsEnded++ % 2 == 0)
            PressEndTurnButton();
        else
            PressTab();
        if (Game()->left) return true;
        if (!PumpUntil([&] { return GlobalData->currentPlayer != ending; }, 10)) {
            ADD_FAILURE() << "the turn of player " << ending->GetIndex() << " did not end (computer's turn "
                          << Game()->IsComputerTurn() << ", all idle " << Idle() << ")";
            return false;
        }
        for (int handovers = 0; handovers < SKPLAYER_SLOTS; ++handovers) {
            // The turn's announcement opens modally: the user acts once it is closed.
            if (!PumpUntil([this] {
                    return !Game()->IsComputerTurn() && Game()->CanUserAct() && !GlobalData->IsRequesterOpen();
                }) || Game()->left) {
                if (!Game()->left)
                    ADD_FAILURE() << "the turn of player " << GlobalData->currentPlayer->GetIndex() << " never ended";
                return Game()->left;
            }
            SK_PLAYER* current = GlobalData->currentPlayer;
            if (current == next) return true;
            if (otherTurn) otherTurn(current);
            if (Game()->left) return true;
            SK_PLAYER* before = current;
            PressTab();
            if (Game()->left) return true;
            if (!PumpUntil([&] { return GlobalData->currentPlayer != before; }, 10)) {
                ADD_FAILURE() << "Tab did not end the turn of player " << before->GetIndex();
                return false;
            }
        }
        ADD_FAILURE() << "no turn of player " << next->GetIndex() << " after a full round";
        return false;
    }
};

TEST_F(OngamePlayTest, MissionOneIsWonBySelectingMovingAndFiringAtTheBunker)
{
    const uint32_t blocks = testsupport::ProgramBlocks();
    PlayedOngame* game = Start(1);
    ASSERT_NE(nullptr, game);
    SK_PLAYER* human = Player(0);
    ASSERT_EQ(human, GlobalData->currentPlayer);
    ASSERT_FALSE(human->IsComputer());
    ASSERT_TRUE(Player(1)->IsComputer());
    // The other side is a second person at the station who only ends its turns: the computer
    // would fight back (its own tests play against it).
    Player(1)->ClearComputer();
    UNIT* bunker = FindUnit(1004);
    ASSERT_TRUE(Alive(bunker));
    ASSERT_EQ(Player(1), bunker->GetOwner());
    ASSERT_FALSE(GroundUnits(human).empty());

    PlayLog log;
    for (; log.turns < kMaxTurns && !game->left; ++log.turns) {
        for (uint32_t unit : GroundUnits(human)) {
            ActWith(unit, 1004, &log);
            if (HasFatalFailure() || game->left) break;
        }
        ASSERT_FALSE(HasFatalFailure());
        // The aims are looked at on their own timer.
        PumpUntil([&] { return game->left; }, 50);
        if (game->left) break;
        ASSERT_TRUE(EndTurn(human, &log, [](SK_PLAYER*) {})) << "turn " << log.turns
                                                                << " did not come back to the human";
    }
    ASSERT_TRUE(game->left) << "no end after " << log.turns << " turns (" << log.moves << " moves, " << log.shots
                            << " shots)";
    EXPECT_EQ(ONGAME_RESULT_WON, OngameTestAccess::result(game));
    EXPECT_EQ(1, GlobalData->wonMission);
    // At least the turn announcements and the won message were shown and closed.
    EXPECT_GE(game->requestersClosed, 2);
    EXPECT_GT(log.moves, 0);
    EXPECT_GT(log.shots, 0);
    EXPECT_GT(log.turnsEnded, 0);
    EXPECT_FALSE(Alive(FindUnit(1004)));
    // Shots, wrecks, destroyed units and turns leave nothing behind once the screen is gone.
    EndMission();
    EXPECT_EQ(blocks, testsupport::ProgramBlocks());
}

TEST_F(OngamePlayTest, MissionOneIsWonByAirStrikesOnTheBunker)
{
    PlayedOngame* game = Start(1);
    ASSERT_NE(nullptr, game);
    UNIT* aircraft = FindUnit(103);
    ASSERT_NE(nullptr, aircraft);
    ASSERT_TRUE(aircraft->GetView()->IsAir());
    // It waits off the map until its first order.
    EXPECT_LT(aircraft->GetCell(), 0);

    PlayLog log;
    for (; log.turns < kMaxTurns && !game->left; ++log.turns) {
        ActWith(103, 1004, &log);
        ASSERT_FALSE(HasFatalFailure());
        PumpUntil([&] { return game->left; }, 50);
        if (game->left) break;
        ASSERT_TRUE(EndTurn(Player(0), &log, nullptr)) << "turn " << log.turns << " did not come back to the human";
    }
    ASSERT_TRUE(game->left) << "no end after " << log.turns << " turns (" << log.shots << " strikes)";
    EXPECT_EQ(ONGAME_RESULT_WON, OngameTestAccess::result(game));
    EXPECT_EQ(0, log.moves);
    EXPECT_GT(log.shots, 0);
    EXPECT_FALSE(Alive(FindUnit(1004)));
}

TEST_F(OngamePlayTest, MissionTwoIsLostWhenTheRadioCarIsDestroyed)
{
    const uint32_t blocks = testsupport::ProgramBlocks();
    PlayedOngame* game = Start(2);
    ASSERT_NE(nullptr, game);
    SK_PLAYER* human = Player(0);
    SK_PLAYER* second = Player(1);
    ASSERT_EQ(human, GlobalData->currentPlayer);
    // A second person at the station plays the other side.
    second->ClearComputer();
    UNIT* radioCar = FindUnit(201);
    ASSERT_TRUE(Alive(radioCar));
    ASSERT_EQ(human, radioCar->GetOwner());

    PlayLog log;
    auto secondSide = [&](SK_PLAYER* player) {
        if (player != second) return;
        for (uint32_t unit : GroundUnits(second)) {
            ActWith(unit, 201, &log);
            if (HasFatalFailure() || game->left) return;
        }
        PumpUntil([&] { return game->left; }, 50);
    };
    for (; log.turns < kMaxTurns && !game->left; ++log.turns) {
        // The human only waits.
        ASSERT_TRUE(EndTurn(human, &log, secondSide)) << "turn " << log.turns << " did not come back to the human";
        ASSERT_FALSE(HasFatalFailure());
        PumpUntil([&] { return game->left; }, 50);
    }
    ASSERT_TRUE(game->left) << "no end after " << log.turns << " turns (" << log.moves << " moves, " << log.shots
                            << " shots)";
    EXPECT_EQ(ONGAME_RESULT_LOST, OngameTestAccess::result(game));
    EXPECT_EQ(-1, GlobalData->wonMission);
    EXPECT_GT(log.shots, 0);
    EXPECT_FALSE(Alive(FindUnit(201)));
    EndMission();
    EXPECT_EQ(blocks, testsupport::ProgramBlocks());
}

}  // namespace

