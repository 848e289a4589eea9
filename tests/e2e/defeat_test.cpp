// A demo mission lost to the computer through the program, headless and on the test clock:
// "Neues Spiel" and the road over the campaign map start the first demo mission; the player only
// closes each requester with Escape and ends each turn with Tab, never giving an order. The computer's units drive up and fire
// until both of the player's ground vehicles are lost, the mission is lost, its message is shown
// and closed, and the program ends in order.
#include "computer.h"
#include "mainwin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <unistd.h>

#include "action.h"
#include "blmem.h"
#include "gauge.h"
#include "globdata.h"
#include "mainprg.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "ptime.h"
#include "e2etest.h"
#include "requestr.h"
#include "skplayer.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"
#include "window.h"
#include "winmsg.h"

namespace {

using testsupport::ChildEnd;
using testsupport::Contains;
using testsupport::ReadFile;
using testsupport::TempDir;

std::string g_dir;

// What the game thread saw, for the probe and for the notes.
std::atomic<bool> g_mission{false};
std::atomic<bool> g_requester{false};   // a requester that takes input is open
std::atomic<bool> g_mayEnd{false};      // the player's turn, nothing open or pending
std::atomic<bool> g_lostShown{false};   // the mission's lost message is open
std::atomic<int> g_turns{0};

// Written whole and renamed into place, so that a reader never finds half a file.
void Note(const std::string& name, const std::string& text)
{
    const std::string temp = g_dir + "/" + name + ".tmp";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(temp.c_str(), (g_dir + "/" + name).c_str());
    }
}

// The mission screen as the program makes it; each tick it notes what a player would see: its
// own units' crew and damage and where the computer's units stand.
class WatchedGame : public ONGAME {
public:
    using ONGAME::ONGAME;
    void Tick() override
    {
        ONGAME::Tick();
        GLOBALDATA_BASE* g = GlobalData;
        SK_PLAYER* human = g->playerCtrl->GetPlayer(0);
        SK_PLAYER* computer = g->playerCtrl->GetPlayer(1);
        const bool open = g->IsRequesterOpen() && !g->requester->IgnoresInput();
        g_requester = open;
        g_mayEnd = !open && !IsComputerTurn() && CanUserAct() && g->GetFlowCommand() == 0 &&
                   g->currentPlayer == human && human->GetUnitList()->AllUnitsIdle();
        g_turns = g->playerCtrl->GetCurrentIndex();
        if (OngameTestAccess::result(this) == ONGAME_RESULT_LOST && open) g_lostShown = true;

        // The computer's units that ever stood elsewhere than at the start, and the player's
        // units that lost crew or took damage (or left the player).
        for (UNIT* u = computer->GetUnitList()->FirstUnit(); u; u = computer->GetUnitList()->NextUnit(u)) {
            if (u->GetCell() < 0) continue;
            auto [at, fresh] = start_.emplace(u->GetTag(), u->GetCell());
            if (!fresh && at->second != u->GetCell()) moved_[u->GetTag()] = 1;
        }
        for (UNIT* u = human->GetUnitList()->FirstUnit(); u; u = human->GetUnitList()->NextUnit(u)) {
            ACTION* a = u->GetAction();
            if (a->GetStructure()->GetDamage() > 0 || a->GetCrew() < a->GetMaxCrew()) hit_[u->GetTag()] = 1;
        }
        const std::string notes = "moved " + std::to_string(moved_.size()) + " hit " + std::to_string(hit_.size()) +
                                  " result " + std::to_string(OngameTestAccess::result(this)) + " turns " + std::to_string(g_turns.load());
        if (notes != noted_) Note("game.txt", noted_ = notes);
    }

private:
    std::map<uint32_t, int32_t> start_;
    std::map<uint32_t, int> moved_;
    std::map<uint32_t, int> hit_;
    std::string noted_;
};

SCREEN_BASE* Factory(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    WatchedGame* game = KNEW WatchedGame(background, mission, how);
    const int16_t ok = (game && game->IsInitialised()) ? 1 : 0;
    if (ok && GlobalData) GlobalData->ongame = game;
    if (ready) *ready = ok;
    g_mission = ok != 0;
    return game;
}

void WaitTicks(uint32_t ms)
{
    const uint32_t start = plat::GetTickCount();
    while (plat::GetTickCount() - start < ms) usleep(1000);
}

void Press(plat::HWND window, uint32_t key, const char* text)
{
    plat::InjectKey(window, key, true, text);
    plat::InjectKey(window, key, false);
}

// The player: the road into the first mission; then Escape on every requester and Tab
// when the turn is theirs, until the lost message was seen and the program ended the mission.
void Probe()
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    std::string seen;
    // "Neues Spiel", the introduction, the first place of the campaign map, the briefing.
    WaitTicks(8000);
    testsupport::WalkIntoMission(window, [] { return g_mission.load(); });
    seen += g_mission ? "mission " : "no-mission ";
    Note("probe.txt", seen);
    int ended = 0;
    // A computer turn takes up to a minute of game time; forty turns are far more than enough.
    for (int round = 0; round < 40 * 600 && !g_lostShown; ++round) {
        WaitTicks(100);
        if (g_requester) {
            Press(window, plat::VK_ESCAPE, nullptr);
            WaitTicks(500);
        } else if (g_mayEnd) {
            Press(window, plat::VK_TAB, nullptr);
            ++ended;
            WaitTicks(500);
        }
    }
    seen += g_lostShown ? "lost-shown " : "not-lost ";
    Note("probe.txt", seen);
    Note("ended.txt", std::to_string(ended));
    // The lost message is read and closed: the program ends the mission and the campaign map
    // comes back; then the window closes.
    WaitTicks(2000);
    Press(window, plat::VK_ESCAPE, nullptr);
    WaitTicks(20000);
    seen += "closed";
    Note("probe.txt", seen);
    plat::InjectClose(window);
}

TEST(Defeat, APlayerWhoOnlyEndsTurnsLosesTheFirstDemoMissionToTheComputer)
{
    TempDir dir;
    testsupport::MakeDemoData(dir);
    if (HasFatalFailure()) return;
    const ChildEnd end = testsupport::RunInChild(
        dir.path(),
        [&] {
            g_dir = dir.path();
            MainProgramOngameFactory = Factory;
            OngameOpponentFactory = COMPUTER_Create;
            std::thread(Probe).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        600);
    ASSERT_FALSE(end.timedOut) << ReadFile(dir.file("probe.txt")) << " / " << ReadFile(dir.file("game.txt"));
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(0, end.code);
    const std::string probe = ReadFile(dir.file("probe.txt"));
    EXPECT_TRUE(probe == "mission lost-shown closed" || probe == "mission lost-shown ")
        << probe << " / " << ReadFile(dir.file("game.txt"));
    // The player gave no order but ended turns; the computer moved and hit the player's units.
    EXPECT_GT(std::atoi(ReadFile(dir.file("ended.txt")).c_str()), 0);
    const std::string game = ReadFile(dir.file("game.txt"));
    int moved = 0, hit = 0, result = 0, turns = 0;
    ASSERT_EQ(4, std::sscanf(game.c_str(), "moved %d hit %d result %d turns %d", &moved, &hit, &result, &turns)) << game;
    std::printf("[ NOTE     ] %s after %s turns ended by the player\n", game.c_str(), ReadFile(dir.file("ended.txt")).c_str());
    EXPECT_GT(moved, 0) << game;
    EXPECT_GT(hit, 0) << game;
    EXPECT_EQ(ONGAME_RESULT_LOST, result) << game;

    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    const std::string gameLog = ReadFile(dir.file("GAMELOG.TXT"));
    EXPECT_TRUE(Contains(gameLog, "COM: >>>>>>>>>> STEP_Shutdown <<<<<<<<<<.")) << gameLog;
    EXPECT_FALSE(Contains(log, "ERROR: ONGAME")) << log;
    EXPECT_FALSE(Contains(log, "Ongame init failed")) << log;
    testsupport::ExpectGameFreed(log);
}

}  // namespace
