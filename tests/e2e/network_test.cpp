// The network road through the program, headless (on the real clock, see below): "Netzwerkspiel" in the
// main menu, hosting a game alone through the setup screens (mode, map and name, troops, lobby),
// the network mission starting once every station is ready, and the program ending in order with
// every object of the network game freed.
#include "mainwin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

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

void Note(const std::string& text)
{
    const std::string temp = g_dir + "/probe.txt.tmp";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(temp.c_str(), (g_dir + "/probe.txt").c_str());
    }
}

// Waits on the program's clock until the condition holds; false after `ms`.
bool Await(const std::function<bool()>& holds, uint32_t ms = 60000)
{
    for (uint32_t waited = 0; waited < ms; waited += 50) {
        if (holds()) return true;
        testsupport::WaitTicks(50);
    }
    return holds();
}

// The host: the network menu's screens in order, then a look at the running network mission.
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
    auto run = [&] {
        // "Netzwerkspiel", clicked until the network menu exists (the start pictures come first).
        if (!Await([&] {
                if (GlobalData && GlobalData->netMenu) return true;
                testsupport::ClickAt(window, 450, 265);
                testsupport::WaitTicks(1000);
                return false;
            }))
            return;
        step("netmenu");
        // Host.
        testsupport::WaitTicks(500);
        testsupport::ClickAt(window, 280, 174);
        if (!Await([] { return GlobalData && GlobalData->station && GlobalData->station->IsServer(); })) return;
        step("host");
        // A name, the first map, OK.
        testsupport::WaitTicks(500);
        plat::InjectText(window, "Ann");
        testsupport::WaitTicks(500);
        testsupport::ClickAt(window, 320, 160);
        testsupport::WaitTicks(500);
        testsupport::ClickAt(window, 240, 426);
        testsupport::WaitTicks(1000);
        // One unit kit, OK.
        testsupport::ClickAt(window, 180, 112);
        testsupport::WaitTicks(500);
        testsupport::ClickAt(window, 524, 240);
        testsupport::WaitTicks(1000);
        // Start in the lobby: the host is alone.
        testsupport::ClickAt(window, 226, 383);
        if (!Await([] { return GlobalData && GlobalData->ongame && !GlobalData->netMenu; })) return;
        step("mission");
        if (!Await([] {
                const NetStation* s = GlobalData ? GlobalData->station : nullptr;
                return s && s->GetStatus(0) == NETPLAYER_READY;
            }))
            return;
        step("ready");
        testsupport::WaitTicks(3000);
        step(GlobalData && GlobalData->ongame ? "running" : "gone");
    };
    run();
    plat::InjectClose(window);
}

TEST(NetworkRoad, AHostAloneStartsTheNetworkMissionAndTheProgramEndsInOrder)
{
    TempDir dir;
    testsupport::MakeDemoData(dir);
    if (HasFatalFailure()) return;
    const ChildEnd end = testsupport::RunInChild(
        dir.path(),
        [&] {
            // The kernel's threads wait on sockets in real time, and the window thread gives the
            // game thread five seconds to end: on the test clock those would pass at once.
            plat::UseRealClock();
            g_dir = dir.path();
            MainProgramOngameFactory = ONGAME_Create;
            MainProgramNetworkRoad = NETGAME_RunNetworkRoad;
            std::thread(Probe).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        300);
    ASSERT_FALSE(end.timedOut) << ReadFile(dir.file("probe.txt"));
    ASSERT_TRUE(end.exited) << ReadFile(dir.file("probe.txt")) << "\n" << ReadFile(dir.file("LOGFILE.TXT")).substr(0, 6000)
                            << "\n" << ReadFile(dir.file("GAMELOG.TXT"));
    EXPECT_EQ(0, end.code);
    EXPECT_EQ("netmenu host mission ready running ", ReadFile(dir.file("probe.txt")));

    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    const std::string gameLog = ReadFile(dir.file("GAMELOG.TXT"));
    EXPECT_TRUE(Contains(gameLog, "InitOngame: INIT COMPLETE.")) << gameLog;
    EXPECT_FALSE(Contains(log, "ERROR: MainProgram")) << log;
    EXPECT_FALSE(Contains(gameLog, "ERROR: MainProgram")) << gameLog;
    EXPECT_FALSE(Contains(log, "ERROR: ONGAME")) << log;
    testsupport::ExpectGameFreed(log);
}

}  // namespace
