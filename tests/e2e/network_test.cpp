// The network road through the program, headless (on the real clock, see below): "Netzwerkspiel" in the
// main menu, hosting a game alone through the setup screens (mode, map and name, troops, lobby),
// the network mission starting once every station is ready, and the program ending in order with
// every object of the network game freed.
#include "computer.h"
#include "mainwin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "blmem.h"
#include "e2egame.h"
#include "e2etest.h"
#include "globdata.h"
#include "netroad.h"
#include "netstation.h"
#include "mainprg.h"
#include "ongame.h"
#include "ptime.h"
#include "testsupport.h"
#include "window.h"

namespace {

using testsupport::ChildEnd;
using testsupport::Contains;
using testsupport::ReadFile;
using testsupport::TempDir;

std::string g_dir;

// What the game thread saw, for the probe (which must not read the game's data itself).
std::atomic<bool> g_road{false};      // the network road has begun: its menu comes next
std::atomic<bool> g_mission{false};   // the network mission's screen ticks
std::atomic<bool> g_ready{false};     // ... with this station's slot ready

void Note(const std::string& text)
{
    const std::string temp = g_dir + "/probe.txt.tmp";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(temp.c_str(), (g_dir + "/probe.txt").c_str());
    }
}

int16_t WatchedRoad(MAINTHREAD* record)
{
    g_road = true;
    return NETGAME_RunNetworkRoad(record);
}

class WatchedGame : public ONGAME {
public:
    using ONGAME::ONGAME;
    void Tick() override
    {
        ONGAME::Tick();
        g_mission = true;
        const NetStation* station = GlobalData->station;
        g_ready = station && station->GetStatus(0) == NETPLAYER_READY;
    }
};

SCREEN_BASE* Factory(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    return testsupport::MakeOngameScreen<WatchedGame>(background, mission, how, ready);
}

// Waits on the program's clock until the flag is set; false after `ms`.
bool Await(const std::atomic<bool>& flag, uint32_t ms = 120000)
{
    for (uint32_t waited = 0; waited < ms && !flag; waited += 50) testsupport::WaitTicks(50);
    return flag;
}

// The host: "Netzwerkspiel", the network menu's screens in order (each shows within the pause
// after the click before), then a look at the running network mission.
void Probe()
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    std::string seen;
    auto step = [&](const char* what) {
        seen += what;
        seen += " ";
        Note(seen);
    };
    auto click = [&](int x, int y) {
        testsupport::ClickAt(window, x, y);
        testsupport::WaitTicks(2000);
    };
    auto run = [&] {
        // "Netzwerkspiel", clicked until the road begins (the start pictures come first).
        for (int i = 0; i < 60 && !g_road; ++i) click(450, 265);
        if (!g_road) return;
        step("netmenu");
        testsupport::WaitTicks(2000);
        click(280, 174);                      // host
        plat::InjectText(window, "Ann");      // a name
        testsupport::WaitTicks(1000);
        click(320, 160);                      // the first map
        click(240, 426);                      // OK
        click(180, 112);                      // one unit kit
        click(524, 240);                      // OK
        click(226, 383);                      // start in the lobby: the host is alone
        if (!Await(g_mission)) return;
        step("mission");
        if (!Await(g_ready)) return;
        step("ready");
        testsupport::WaitTicks(3000);
        step("running");
    };
    run();
    plat::InjectClose(window);
}

TEST(NetworkRoad, AHostAloneStartsTheNetworkMissionAndTheProgramEndsInOrder)
{
    TempDir dir;
    testsupport::MakeDemoData(dir);
    if (HasFatalFailure()) return;
    // Not the game's own port, which the game or another test may hold.
    const uint16_t port = testsupport::FreePort();
    ASSERT_NE(0, port);
    const ChildEnd end = testsupport::RunInChild(
        dir.path(),
        [&] {
            // The kernel's threads wait on sockets in real time, and the window thread gives the
            // game thread five seconds to end: on the test clock those would pass at once.
            plat::UseRealClock();
            g_dir = dir.path();
            MainProgramOngameFactory = Factory;
            OngameOpponentFactory = COMPUTER_Create;
            MainProgramNetworkRoad = WatchedRoad;
            NETGAME_SetRoadPort(port);
            std::thread(Probe).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        300);
    ASSERT_FALSE(end.timedOut) << ReadFile(dir.file("probe.txt"));
    ASSERT_TRUE(end.exited) << ReadFile(dir.file("probe.txt")) << "\n" << ReadFile(dir.file("LOGFILE.TXT")).substr(0, 6000)
                            << "\n" << ReadFile(dir.file("GAMELOG.TXT"));
    EXPECT_EQ(0, end.code);
    EXPECT_EQ("netmenu mission ready running ", ReadFile(dir.file("probe.txt")));

    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    const std::string gameLog = ReadFile(dir.file("GAMELOG.TXT"));
    EXPECT_TRUE(Contains(gameLog, "InitOngame: INIT COMPLETE.")) << gameLog;
    EXPECT_TRUE(Contains(ReadFile(dir.file("NETLOG.TXT")), ">> " + std::to_string(port) + " <<"));
    EXPECT_FALSE(Contains(log, "ERROR: MainProgram")) << log;
    EXPECT_FALSE(Contains(gameLog, "ERROR: MainProgram")) << gameLog;
    EXPECT_FALSE(Contains(log, "ERROR: ONGAME")) << log;
    testsupport::ExpectGameFreed(log);
}

}  // namespace
