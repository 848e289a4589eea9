// A demo mission played through the program, headless and on the test clock: "Neues Spiel" at the
// main menu starts the demo campaign's first mission, which runs a few seconds of ticks, scrolls
// its map while the pointer sits at the screen's right edge, and ends in order when the window
// closes, with every block of the game freed.
#include "mainwin.h"

#include <gtest/gtest.h>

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
#include "testsupport.h"
#include "window.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// A 16-bit picture of a .bcf file, read from its bytes.
struct Picture {
    int x = 0, y = 0, w = 0, h = 0, pitch = 0;
    std::string bytes;
    size_t offset = 0;
    bool Valid() const { return w > 0 && h > 0; }
    uint16_t At(int px, int py) const
    {
        const size_t at = offset + GFXSYS_PICTURE_HEADER_SIZE + static_cast<size_t>(py) * pitch + 2u * px;
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
    }
};

uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

Picture BcfPicture(const std::string& bytes, int index)
{
    Picture p;
    if (bytes.size() < 4) return p;
    const size_t table = U32(bytes, 0);
    if (bytes.size() < table + 4u * (index + 1)) return p;
    const size_t offset = U32(bytes, table + 4u * index);
    if (bytes.size() < offset + GFXSYS_PICTURE_HEADER_SIZE) return p;
    PICTURE_HEADER hd;
    GFXSYS_ReadPictureHeader(bytes.data() + offset, &hd);
    p.bytes = bytes;
    p.offset = offset;
    p.x = hd.x;
    p.y = hd.y;
    p.w = hd.width;
    p.h = hd.height;
    p.pitch = hd.pitch;
    if (bytes.size() < offset + GFXSYS_PICTURE_HEADER_SIZE + static_cast<size_t>(p.h) * p.pitch) p.w = p.h = 0;
    return p;
}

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

void Note(const std::string& dir, const std::string& text)
{
    if (FILE* f = std::fopen((dir + "/probe.txt").c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

// In the program's process: waits for the main menu and clicks "Neues Spiel", waits for the
// mission and lets it run, puts the pointer at the right edge until the map has moved, closes the
// window. What it saw goes to probe.txt.
void Probe(std::string dir, Expected e)
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    enum { kMenu, kMission, kTicks, kEdge, kDone } stage = kMenu;
    std::string seen;
    plat::ScreenShot still;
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
                const plat::Point at = plat::PictureToWindow(window, 450, 185);
                plat::InjectMouseButton(window, 1, true, at.x, at.y);
                plat::InjectMouseButton(window, 1, false, at.x, at.y);
                seen += "menu ";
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
            // A few seconds of the mission with the pointer inside the map: nothing scrolls.
            if (plat::GetTickCount() - missionAt >= 3000) {
                if (!IsInGame(shot, e)) {
                    seen += "lost ";
                    stage = kDone;
                    break;
                }
                seen += "ticks ";
                still = shot;
                const plat::Point at = plat::PictureToWindow(window, 639, 200);
                plat::InjectMouseMove(window, at.x, at.y);
                stage = kEdge;
            }
            break;
        case kEdge: {
            const int d = ShiftRight(still, shot);
            if (d >= 8) {
                seen += "scrolled";
                stage = kDone;
            }
            break;
        }
        case kDone: break;
        }
        Note(dir, seen);
        if (pass > 2000000) break;  // the parent's time limit ends the child long before
    }
    Note(dir, seen);
    plat::InjectClose(window);
}

struct ChildEnd {
    bool timedOut = false;
    bool exited = false;
    int code = -1;
};

ChildEnd WaitChild(pid_t pid, int seconds)
{
    ChildEnd end;
    int status = 0;
    for (int i = 0; i < seconds * 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            end.exited = WIFEXITED(status);
            end.code = end.exited ? WEXITSTATUS(status) : -1;
            return end;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    end.timedOut = true;
    return end;
}

bool Contains(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// The demo data in the directory and the pictures the probe looks for.
void MakeDemo(const TempDir& dir, Expected* e)
{
    const std::string mkdemo = testsupport::BinaryDir() + "/tools/mkdemo";
    ASSERT_EQ(0, std::system((mkdemo + " " + dir.path() + " > /dev/null 2>&1").c_str())) << mkdemo;
    e->menu = BcfPicture(ReadFile(dir.file("gfx/mainpic.bcf")), 0);
    e->sidePanel = BcfPicture(ReadFile(dir.file("gfx/mispic.bcf")), 0);
    ASSERT_TRUE(e->menu.Valid() && e->sidePanel.Valid());
    ASSERT_EQ(640, e->sidePanel.w);
}

// The program in a child process on the demo data, with the probe and the in-game screen's factory.
ChildEnd RunProgram(const TempDir& dir, const Expected& e, MAINPRG_ONGAME_FACTORY factory)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(90);
        plat::UseTestClock(1000);
        MainProgramOngameFactory = factory;
        std::thread(Probe, dir.path(), e).detach();
        const int result = WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        std::fflush(nullptr);
        _exit(100 + (result & 0x7F));
    }
    if (pid <= 0) return ChildEnd{};
    return WaitChild(pid, 180);
}

// The memory report of the log: every block of the game was freed; what the library still holds
// then is the start-up log and the event queue.
void ExpectGameFreed(const std::string& log)
{
    const size_t report = log.find("INFO: MainThread exiting...");
    ASSERT_NE(std::string::npos, report) << log;
    size_t at = report;
    while ((at = log.find(" FILE: ", at)) != std::string::npos) {
        const size_t eol = log.find("\r\n", at);
        const std::string file = log.substr(at + 7, log.find(" ADR:", at) - at - 7);
        at = eol;
        if (file == "NEWDEL") continue;
        EXPECT_FALSE(Contains(file, "/game/")) << file;
        EXPECT_TRUE(Contains(file, "logsys.cpp") || Contains(file, "mutx.cpp") || Contains(file, "qlist.cpp")) << file;
    }
}

TEST(Mission, NewGameStartsTheFirstDemoMissionWhichRunsScrollsAndEndsInOrder)
{
    TempDir dir;
    Expected e;
    MakeDemo(dir, &e);
    if (HasFatalFailure()) return;
    const ChildEnd end = RunProgram(dir, e, ONGAME_Create);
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

    ExpectGameFreed(log);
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
    ExpectGameFreed(log);
}

}  // namespace
