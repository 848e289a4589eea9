// A demo mission played through the program, headless and on the test clock: "Neues Spiel" at the
// main menu, the campaign's introduction, its first place on the campaign map and the briefing
// start the demo campaign's first mission, which runs a few seconds of ticks, scrolls
// its map while the pointer sits at the screen's right edge, and ends in order when the window
// closes, with every block of the game freed.
#include "computer.h"
#include "mainwin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "clickit.h"
#include "display.h"
#include "gfxsys.h"
#include "mainprg.h"
#include "ongame.h"
#include "ptime.h"
#include "e2etest.h"
#include "testsupport.h"
#include "window.h"

namespace {

using testsupport::BcfPicture;
using testsupport::ChildEnd;
using testsupport::Contains;
using testsupport::Picture;
using testsupport::ReadFile;
using testsupport::TempDir;

struct Expected {
    Picture menu;       // the main menu's picture
    Picture sidePanel;  // the in-game screen's frame around the map
};

// The map's part of the screen.
constexpr int kMapLeft = 7, kMapTop = 7, kMapWidth = 480, kMapHeight = 428;

// The main menu: most of a grid of points shows its picture.
bool IsMainMenu(const plat::ScreenShot& shot, const Expected& e)
{
    int same = 0, all = 0;
    for (int y = 10; y < 480; y += 47)
        for (int x = 7; x < 640; x += 61, ++all) same += shot.At(x, y) == e.menu.At(x, y);
    return same * 10 >= all * 9;
}

// The in-game screen: the side panel's frame left of and above the map (the panels, the
// selection and the minimap stand on its right-hand part).
bool IsInGame(const plat::ScreenShot& shot, const Expected& e)
{
    int same = 0, all = 0;
    for (int y = 3; y < 480; y += 11, ++all) same += shot.At(3, y) == e.sidePanel.At(3, y);
    for (int x = 3; x < kMapLeft + kMapWidth; x += 13, ++all) same += shot.At(x, 3) == e.sidePanel.At(x, 3);
    return same * 10 >= all * 9;
}

// How far the map moved right between two frames: the first shift d (in pixels, 1 .. 240) for
// which nearly every point of the later frame shows what the earlier one showed d pixels further
// right; 0 when none fits.
int ShiftRight(const plat::ScreenShot& before, const plat::ScreenShot& after)
{
    for (int d = 1; d <= 240; ++d) {
        int same = 0, all = 0;
        for (int y = kMapTop + 5; y < kMapTop + kMapHeight; y += 23)
            for (int x = kMapLeft; x + d < kMapLeft + kMapWidth; x += 7, ++all)
                same += after.At(x, y) == before.At(x + d, y);
        if (all > 0 && same * 100 >= all * 97) return d;
    }
    return 0;
}

// Written whole and renamed into place: the program may end (and the process with it) at any
// moment while this thread writes, and a reader must never find a half-written or empty file.
void Note(const std::string& dir, const std::string& text)
{
    const std::string temp = dir + "/probe.tmp";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(temp.c_str(), (dir + "/probe.txt").c_str());
    }
}

// Set by the program's thread as it starts making the mission's screen: from then on the road's
// clicks would land in the mission.
std::atomic<bool> g_making{false};

SCREEN_BASE* MakeMission(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    g_making = true;
    return ONGAME_Create(background, mission, how, ready);
}

// The map moves on by a step each pass of the game's loop while the pointer stays at the edge:
// every frame is watched from the still one on, so that the first steps are seen however late
// this thread runs (a look now and then could find the map moved further than any shift checked
// for, or at its end). Notes "ticks " and then "scrolled" when the map has moved right.
void ScrollAtTheEdge(plat::HWND window, const Expected& e, std::string* seen)
{
    testsupport::FrameWatch watch;
    plat::ScreenShot still, shot;
    if (!watch.Next(&still) || still.width != 640 || still.height != 480 || !IsInGame(still, e)) {
        *seen += "lost ";
        return;
    }
    *seen += "ticks ";
    const plat::Point at = plat::PictureToWindow(window, 639, 200);
    plat::InjectMouseMove(window, at.x, at.y);
    // The whole map passes in a few hundred steps; a frame comes with each.
    for (int frames = 0; frames < 2000 && watch.Next(&shot); ++frames)
        if (shot.width == 640 && shot.height == 480 && ShiftRight(still, shot) >= 8) {
            *seen += "scrolled";
            return;
        }
}

// In the program's process: waits for the main menu and clicks the road into the first mission, waits for the
// mission and lets it run, puts the pointer at the right edge until the map has moved, closes the
// window. What it saw goes to probe.txt.
void Probe(std::string dir, Expected e)
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    enum { kMenu, kMission, kTicks, kDone } stage = kMenu;
    std::string seen, noted;
    uint32_t missionAt = 0;
    uint64_t frames = 0;
    for (int pass = 0; stage != kDone; ++pass) {
        usleep(200);
        const uint64_t now = plat::PresentedFrameCount();
        if (now == frames && pass % 50 != 0) continue;
        frames = now;
        plat::ScreenShot shot;
        if (!plat::ReadVisibleScreen(&shot) || shot.width != 640 || shot.height != 480) continue;
        switch (stage) {
        case kMenu:
            if (IsMainMenu(shot, e)) {
                // Noted before the click: without a mission the program may end before this
                // thread gets to write again.
                seen += "menu ";
                Note(dir, noted = seen);
                // The road into the first place's mission: the introduction, the campaign map,
                // the briefing; no click once the program makes the mission.
                testsupport::WalkIntoMission(window, [] { return g_making.load(); });
                stage = kMission;
            }
            break;
        case kMission:
            if (IsInGame(shot, e)) {
                seen += "mission ";
                missionAt = plat::GetTickCount();
                stage = kTicks;
            }
            break;
        case kTicks:
            // A few seconds of the mission with the pointer inside the map, then at its edge.
            if (plat::GetTickCount() - missionAt >= 3000) {
                ScrollAtTheEdge(window, e, &seen);
                stage = kDone;
            }
            break;
        case kDone: break;
        }
        if (seen != noted) Note(dir, noted = seen);
        if (pass > 2000000) break;  // the parent's time limit ends the child long before
    }
    Note(dir, seen);
    plat::InjectClose(window);
}

// The demo data in the directory and the pictures the probe looks for.
void MakeDemo(const TempDir& dir, Expected* e)
{
    testsupport::MakeDemoData(dir);
    if (testing::Test::HasFatalFailure()) return;
    e->menu = BcfPicture(ReadFile(dir.file("gfx/mainpic.bcf")), 0);
    e->sidePanel = BcfPicture(ReadFile(dir.file("gfx/mispic.bcf")), 0);
    ASSERT_TRUE(e->menu.Valid() && e->sidePanel.Valid());
    ASSERT_EQ(640, e->sidePanel.w);
}

// The program in a child process on the demo data, with the probe and the in-game screen's factory.
ChildEnd RunProgram(const TempDir& dir, const Expected& e, MAINPRG_ONGAME_FACTORY factory)
{
    return testsupport::RunInChild(
        dir.path(),
        [&] {
            MainProgramOngameFactory = factory;
            OngameOpponentFactory = COMPUTER_Create;
            std::thread(Probe, dir.path(), e).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        180);
}

TEST(Mission, TheRoadFromNewGameStartsTheFirstDemoMissionWhichRunsScrollsAndEndsInOrder)
{
    TempDir dir;
    Expected e;
    MakeDemo(dir, &e);
    if (HasFatalFailure()) return;
    const ChildEnd end = RunProgram(dir, e, MakeMission);
    ASSERT_FALSE(end.timedOut) << "the program did not end; probe: " << ReadFile(dir.file("probe.txt"));
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(0, end.code);
    EXPECT_EQ("menu mission ticks scrolled", ReadFile(dir.file("probe.txt")));

    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    const std::string gameLog = ReadFile(dir.file("GAMELOG.TXT"));
    EXPECT_TRUE(Contains(log, "INFO: InitOngame: Start:")) << log;
    EXPECT_TRUE(Contains(gameLog, "InitOngame: INIT COMPLETE.")) << gameLog;
    EXPECT_FALSE(Contains(log, "ERROR: MainProgram")) << log;
    EXPECT_FALSE(Contains(log, "ERROR: ONGAME")) << log;
    EXPECT_FALSE(Contains(gameLog, "ERROR")) << gameLog;
    EXPECT_TRUE(Contains(log, "INFO: MAIN: EXIT requested. Stop set.")) << log;
    EXPECT_FALSE(Contains(log, "MainThread does not stop")) << log;

    testsupport::ExpectGameFreed(log);
}

// Without the in-game screen's factory a mission cannot start: the program says so and ends,
// with the battlefield objects it had made freed.
TEST(Mission, WithoutTheScreensFactoryTheNewGameEndsTheProgramInOrder)
{
    TempDir dir;
    Expected e;
    MakeDemo(dir, &e);
    if (HasFatalFailure()) return;
    const ChildEnd end = RunProgram(dir, e, nullptr);
    ASSERT_FALSE(end.timedOut) << "the program did not end; probe: " << ReadFile(dir.file("probe.txt"));
    ASSERT_TRUE(end.exited);
    EXPECT_EQ("menu ", ReadFile(dir.file("probe.txt")));
    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    EXPECT_TRUE(Contains(ReadFile(dir.file("GAMELOG.TXT")), "! ERROR: MainProgram: Ongame init failed.")) << log;
    EXPECT_FALSE(Contains(log, "InitOngame: Start:")) << log;
    testsupport::ExpectGameFreed(log);
}

}  // namespace
