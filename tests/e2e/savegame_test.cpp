// A saved game through the program, headless and on the test clock. First run: "Neues Spiel"
// and the road over the campaign map into demo mission 1, two turns of demo mission 1, the save requester (opened through the in-game screen's save
// path, as its game menu does) closed by a click on OK, the window closed. Second run: "Spiel
// laden" at the main menu, OK clicked in the load requester, the mission continues: every unit's
// save record is byte for byte the one it had when the game was saved.
#include "computer.h"
#include "mainwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

#include "blmem.h"
#include "display.h"
#include "globdata.h"
#include "requestr.h"
#include "mainprg.h"
#include "ongame.h"
#include "ptime.h"
#include "e2egame.h"
#include "e2etest.h"
#include "savegame.h"
#include "skplayer.h"
#include "testsupport.h"
#include "unit.h"
#include "unitlist.h"
#include "window.h"

namespace {

using testsupport::ChildEnd;
using testsupport::ReadFile;
using testsupport::TempDir;

std::string g_dir;
// Set by the game thread, read by the probe: 1 a mission screen exists, 2 the units are noted
// and the save requester asked for; the turn counter seen last.
std::atomic<int> g_stage{0};
std::atomic<int> g_turns{-1};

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

bool Exists(const std::string& name) { return access((g_dir + "/" + name).c_str(), F_OK) == 0; }

// Every unit's save record, one hex line per unit with its player, sorted.
std::string UnitRecords()
{
    std::vector<std::string> lines;
    for (int16_t p = 0; p < 8; ++p) {
        UNIT_LIST* list = GlobalData->playerCtrl->GetPlayer(p)->GetUnitList();
        for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u)) {
            uint8_t r[UNIT_SAVE_RECORD_SIZE] = {};
            u->Save(r, sizeof r);
            std::string line = std::to_string(p) + " ";
            char hex[3];
            for (uint8_t b : r) {
                std::snprintf(hex, sizeof hex, "%02x", b);
                line += hex;
            }
            lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// First run: ends player 0's turns until the turn counter reaches 2, then notes the units and
// asks for the save requester.
class SavingGame : public ONGAME {
public:
    using ONGAME::ONGAME;
    void Tick() override
    {
        ONGAME::Tick();
        GLOBALDATA_BASE* g = GlobalData;
        g_turns = g->playerCtrl->GetCurrentIndex();
        // The player reads each turn announcement and closes it before the game goes on.
        if (!asked_ && g->IsRequesterOpen() && !g->requester->IgnoresInput()) {
            g->CloseRequester(this);
            return;
        }
        if (asked_ || IsComputerTurn() || g->GetFlowCommand() != 0 || g->IsRequesterOpen() ||
            g->currentPlayer != g->playerCtrl->GetPlayer(0))
            return;
        if (g->playerCtrl->GetCurrentIndex() < 2) {
            g->SetFlowCommand(FLOW_ENDTURN);
            return;
        }
        Note("before.txt", UnitRecords());
        g->SetFlowCommand(FLOW_SAVEGAME);
        asked_ = true;
        g_stage = 2;
    }

private:
    bool asked_ = false;
};

// Second run: notes the units of the restored mission at its first tick.
class LoadedGame : public ONGAME {
public:
    using ONGAME::ONGAME;
    void Tick() override
    {
        ONGAME::Tick();
        if (noted_) return;
        Note("after.txt", UnitRecords());
        noted_ = true;
    }

private:
    bool noted_ = false;
};

template <class T>
SCREEN_BASE* Factory(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    T* game = testsupport::MakeOngameScreen<T>(background, mission, how, ready);
    g_stage = 1;
    return game;
}

void Click(plat::HWND window, int x, int y)
{
    const plat::Point at = plat::PictureToWindow(window, x, y);
    plat::InjectMouseMove(window, at.x, at.y);
    plat::InjectMouseButton(window, 1, true, at.x, at.y);
    plat::InjectMouseButton(window, 1, false, at.x, at.y);
}

// The OK button of the file requester, on the screen.
constexpr int kOkX = 120 + 41 + 30, kOkY = 80 + 281 + 12;

// The probe of a run: presses the main menu's button until a mission exists, waits for the game's
// notes, clicks OK in the file requester and closes the window at the end. `load`: the second run.
void Probe(bool load)
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    auto waitTicks = [](uint32_t ms) {
        const uint32_t start = plat::GetTickCount();
        while (plat::GetTickCount() - start < ms) usleep(1000);
    };
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 120000 && !done(); ++i) usleep(1000);   // two minutes at most
        return done();
    };
    std::string seen;
    // The main menu comes after the start pictures; "Spiel laden" opens the requester, whose OK
    // then starts the mission.
    if (load) {
        for (int tries = 0; tries < 60 && g_stage == 0; ++tries) {
            waitTicks(2000);
            if (g_stage != 0) break;
            Click(window, 450, 225);
            waitTicks(1000);
            Click(window, kOkX, kOkY);
        }
    } else {
        // "Neues Spiel", the introduction, the first place of the campaign map, the briefing.
        waitTicks(8000);
        testsupport::WalkIntoMission(window, [] { return g_stage != 0; });
    }
    seen += g_stage != 0 ? "mission " : "no-mission ";
    Note("probe.txt", seen);
    if (!load) {
        seen += waitFor([] { return g_stage == 2; }) ? "turns " : "turns " + std::to_string(g_turns.load()) + " ";
        Note("probe.txt", seen);
        // The file requester opens on the game thread's next passes, later on a slow machine: a
        // click that came before it is given again.
        auto saved = [] { return ReadFile(g_dir + "/sk.SAV").size() == SAVEGAME_MISSION_FILE_SIZE; };
        for (int tries = 0; tries < 12 && !saved(); ++tries) {
            waitTicks(1000);
            Click(window, kOkX, kOkY);
            for (int i = 0; i < 10000 && !saved(); ++i) usleep(1000);
        }
        seen += waitFor(saved) ? "saved" : "not-saved";
    } else {
        seen += waitFor([] { return Exists("after.txt"); }) ? "restored" : "not-restored";
    }
    Note("probe.txt", seen);
    waitTicks(1000);
    plat::InjectClose(window);
}

// Third kind of run: the in-game screens the program asks for, counted; none of them can be
// restored there.
std::atomic<int> g_made{0};

SCREEN_BASE* CountingFactory(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    ++g_made;
    return testsupport::MakeOngameScreen<ONGAME>(background, mission, how, ready);
}

// "Spiel laden" and OK at the main menu, first with the mission save, then with the campaign-map
// save (its campaign map fails), then with the mission save again: the third load, which asks for
// a second in-game screen, can only come from the main menu shown again after both failures.
std::string g_missionSave, g_campaignSave;

void PutSave(const std::string& bytes)
{
    const std::string temp = g_dir + "/sk.tmp";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        std::rename(temp.c_str(), (g_dir + "/sk.sav").c_str());
    }
}

// The window is closed only once the game thread is back at the main menu, waiting for input:
// closed while a screen is being built on a busy machine, it might not stop in time.
int GameLogCount(const std::string& line)
{
    const std::string log = ReadFile(g_dir + "/GAMELOG.TXT");
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
}

void WaitForGameLog(const std::string& line, int count)
{
    for (int tries = 0; tries < 120 && GameLogCount(line) < count; ++tries) testsupport::WaitTicks(1000);
}

void ProbeLoadsThreeTimes()
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    auto mapFailed = [] { return testsupport::Contains(ReadFile(g_dir + "/GAMELOG.TXT"), "MainProgram: BIG_MAP init failed."); };
    std::string seen;
    for (int tries = 0; tries < 90 && g_made < 2; ++tries) {
        testsupport::WaitTicks(2000);
        if (g_made >= 2) break;
        if (g_made == 1 && !mapFailed()) PutSave(g_campaignSave);
        if (g_made == 1 && mapFailed()) PutSave(g_missionSave);
        Click(window, 450, 225);
        testsupport::WaitTicks(1000);
        Click(window, kOkX, kOkY);
    }
    WaitForGameLog("MainProgram: ONGAME init failed.", 2);
    Note("probe.txt", "made " + std::to_string(g_made.load()) + (mapFailed() ? " map failed" : ""));
    testsupport::WaitTicks(1000);
    plat::InjectClose(window);
}

// The program with the factory and the probe in a child: two missions made, the second after a
// campaign map that failed, and the orderly end when the window closes.
void ExpectBackAtTheMainMenu(const TempDir& dir, MAINPRG_ONGAME_FACTORY factory, void (*probe)())
{
    const ChildEnd end = testsupport::RunInChild(
        dir.path(),
        [&] {
            MainProgramOngameFactory = factory;
            OngameOpponentFactory = COMPUTER_Create;
            std::thread(probe).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        300);
    ASSERT_FALSE(end.timedOut) << ReadFile(dir.file("probe.txt"));
    EXPECT_EQ(0, end.code);
    EXPECT_EQ("made 2 map failed", ReadFile(dir.file("probe.txt")));
    testsupport::ExpectGameFreed(ReadFile(dir.file("LOGFILE.TXT")));
}

ChildEnd RunProgram(const TempDir& dir, bool load)
{
    return testsupport::RunInChild(
        dir.path(),
        [&] {
            g_dir = dir.path();
            MainProgramOngameFactory = load ? Factory<LoadedGame> : Factory<SavingGame>;
            OngameOpponentFactory = COMPUTER_Create;
            std::thread(Probe, load).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        240);
}

TEST(SaveGame, SavedAfterTwoTurnsLoadedFromTheMainMenuAfterARestart)
{
    TempDir dir;
    testsupport::MakeDemoData(dir);
    if (HasFatalFailure()) return;

    ChildEnd end = RunProgram(dir, false);
    ASSERT_FALSE(end.timedOut) << ReadFile(dir.file("probe.txt"));
    EXPECT_EQ(0, end.code);
    ASSERT_EQ("mission turns saved", ReadFile(dir.file("probe.txt")));
    const std::string before = ReadFile(dir.file("before.txt"));
    ASSERT_FALSE(before.empty());

    end = RunProgram(dir, true);
    ASSERT_FALSE(end.timedOut) << ReadFile(dir.file("probe.txt"));
    EXPECT_EQ(0, end.code);
    ASSERT_EQ("mission restored", ReadFile(dir.file("probe.txt")));
    EXPECT_EQ(before, ReadFile(dir.file("after.txt")));
    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    EXPECT_FALSE(testsupport::Contains(log, "ERROR: ONGAME")) << log;
    testsupport::ExpectGameFreed(log);
}

// Saved games that pass every check and still cannot be restored (the mission's ground is not
// there, the campaign map's parts are not there) end that game only: the main menu comes back and
// loads again, and the program ends in order when the window is closed.
TEST(SaveGame, SavesThatCannotBeRestoredReturnToTheMainMenu)
{
    TempDir dir;
    testsupport::MakeDemoData(dir);
    if (HasFatalFailure()) return;
    const std::string corpus = testsupport::SourceDir() + "/fuzz/corpus/loadgame/";
    g_missionSave = ReadFile(corpus + "mission_demo");
    g_campaignSave = ReadFile(corpus + "campaign_demo");
    ASSERT_EQ(SAVEGAME_MISSION_FILE_SIZE, g_missionSave.size());
    ASSERT_EQ(SAVEGAME_CAMPAIGN_FILE_SIZE, g_campaignSave.size());
    ASSERT_EQ(1, uint8_t(g_missionSave[SAVEGAME_OFS_MISSION]));
    // Files the load's checks do not read: the ground of the saved mission and the campaign map's parts.
    ASSERT_EQ(0, std::remove(dir.file("map/mis001.map").c_str()));
    ASSERT_EQ(0, std::remove(dir.file("map/sze100.bcf").c_str()));
    g_dir = dir.path();
    PutSave(g_missionSave);

    ExpectBackAtTheMainMenu(dir, CountingFactory, ProbeLoadsThreeTimes);
    const std::string log = ReadFile(dir.file("LOGFILE.TXT")) + ReadFile(dir.file("GAMELOG.TXT"));
    EXPECT_TRUE(testsupport::Contains(log, "MainProgram: ONGAME init failed.")) << log;
    EXPECT_FALSE(testsupport::Contains(log, "Damaged saved game")) << "the files themselves pass their checks";
}

// Fourth kind of run: every mission screen is left at its first pass, as the game menu's
// "Mission verlassen" leaves it; the screens made are counted.
class LeavingGame : public ONGAME {
public:
    using ONGAME::ONGAME;
    void Tick() override
    {
        ONGAME::Tick();
        if (left_ || GlobalData->GetFlowCommand() != 0) return;
        GlobalData->SetFlowCommand(FLOW_LEAVE);
        left_ = true;
    }

private:
    bool left_ = false;
};

SCREEN_BASE* LeavingFactory(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    ++g_made;
    return testsupport::MakeOngameScreen<LeavingGame>(background, mission, how, ready);
}

// "Spiel laden" and OK at the main menu until a mission is made; once the campaign map after it has
// failed, the same again: the second mission can only come from the main menu shown again.
void ProbeLoadsAfterTheMap()
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    auto mapFailed = [] { return testsupport::Contains(ReadFile(g_dir + "/GAMELOG.TXT"), "MainProgram: BIG_MAP init failed."); };
    for (int tries = 0; tries < 90 && g_made < 2; ++tries) {
        testsupport::WaitTicks(2000);
        if (g_made >= 2) break;
        if (g_made == 1 && !mapFailed()) continue;   // the mission is being left
        Click(window, 450, 225);
        testsupport::WaitTicks(1000);
        Click(window, kOkX, kOkY);
    }
    WaitForGameLog("MainProgram: BIG_MAP init failed.", 2);
    Note("probe.txt", "made " + std::to_string(g_made.load()) + (mapFailed() ? " map failed" : ""));
    testsupport::WaitTicks(1000);
    plat::InjectClose(window);
}

// A mission save that passes every check, loaded from the main menu, whose campaign map cannot be
// built once the mission is left (its parts are gone): that game ends, the main menu comes back
// and loads again, and the program ends in order when the window is closed.
TEST(SaveGame, ALoadedMissionLeftForAMapThatCannotBeBuiltReturnsToTheMainMenu)
{
    TempDir dir;
    testsupport::MakeDemoData(dir);
    if (HasFatalFailure()) return;
    g_missionSave = ReadFile(testsupport::SourceDir() + "/fuzz/corpus/loadgame/mission_demo");
    ASSERT_EQ(SAVEGAME_MISSION_FILE_SIZE, g_missionSave.size());
    ASSERT_EQ(0, std::remove(dir.file("map/sze100.bcf").c_str()));
    g_dir = dir.path();
    g_made = 0;
    PutSave(g_missionSave);

    ExpectBackAtTheMainMenu(dir, LeavingFactory, ProbeLoadsAfterTheMap);
    const std::string game = ReadFile(dir.file("GAMELOG.TXT"));
    EXPECT_TRUE(testsupport::Contains(game, "MAP_BASE::Init: Cannot load part library.")) << game;
    EXPECT_FALSE(testsupport::Contains(game, "ONGAME init failed.")) << "the mission itself was made";
}

}  // namespace
