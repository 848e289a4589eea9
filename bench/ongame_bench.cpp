// The in-game screen on demo mission 1, headless: one pass of its loop (tick and drawing, the
// flip included) with 60 units in the map's window, their views redrawn every pass; and the CPU
// time the loop takes while nothing moves, as a share of one core (real clock, two seconds).
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "blmem.h"
#include "computer.h"
#include "demodata.h"
#include "fcf.h"
#include "filectrl.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "globtxt.h"
#include "ioeve.h"
#include "kelsnd.h"
#include "mainwin.h"
#include "menus.h"
#include "objbase.h"
#include "objctrl.h"
#include "ongame.h"
#include "ptime.h"
#include "qlist.h"
#include "skplayer.h"
#include "szenario.h"
#include "unitlist.h"
#include "voke.h"

namespace {

enum : int { kUnits = 60 };

// The benchmark's demo data go with the program: the directory is removed at exit.
struct TempTree {
    std::string dir;
    ~TempTree()
    {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

FILECTRL_ENTRY g_table[PRGFILE_COUNT];

void Fail(const char* what)
{
    std::fprintf(stderr, "ongame_bench: %s\n", what);
    std::exit(1);
}

// The program's objects as MainProgram makes them, on freshly built demo data, and the battlefield
// objects of a game. Once per process.
void SetUpGame()
{
    static TempTree tree;
    static bool done = false;
    if (done) return;
    done = true;
    BL_InitBaseLib(100000);
    std::string pattern = (std::filesystem::temp_directory_path() / "ongame-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Fail("mkdtemp");
    tree.dir = pattern;
    const std::string root = pattern + "/demo";
    if (DEMO_BuildDirectory(root.c_str()) != 0) Fail("demo data");
    InitDirectionTables();

    App.gfx = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    if (!App.gfx) Fail("display");
    App.voke = VOKE_Create(64);
    IOEVE_AllocDefaultChannels(App.voke);
    App.eventQueue = MTX_QLIST_Create();

    GlobalData = new GLOBALDATA_BASE;
    GLOBALDATA_BASE* g = GlobalData;
    for (int i = 0; i < PRGFILE_COUNT; ++i) {
        g_table[i] = PrgFileTable[i];
        g_table[i].flags = 0;
        g_table[i].pathIndex = -1;
    }
    g->fileCtrl = new FILECTRL;
    g->fileCtrl->Init();
    g->fileCtrl->AddPath(root.c_str());
    g->fileCtrl->SetTable(g_table, PRGFILE_COUNT);
    g->texts = new FCFLIB_TEXT;
    if (g->texts->Load(PrgFileName(PRGFILE_TEXTLIB), FCF_IMAGE) != 0) Fail("texts");
    g->fonts = new GLOBAL_TXT(nullptr);
    g->background = new GFXOBJ16_SURFACE;
    g->background->Create(0, 0, 640, 576, GFXSYS_MEM_SYSTEM);
    g->menuChain = new MENU_CHAIN;
    GameSound = new SOUND(nullptr);
    if (g->InitOngame() != 0) Fail("InitOngame");
    OngameOpponentFactory = COMPUTER_Create;
}

int CountUnits()
{
    int n = 0;
    for (int16_t p = 0; p < 8; ++p)
        if (SK_PLAYER* player = GlobalData->playerCtrl->GetPlayer(p))
            n += static_cast<int>(player->GetUnitList()->Units().GetCount());
    return n;
}

// Fills free cells of the map's window (10 x 8 cells) with tanks of player 0 up to kUnits.
void AddUnits(ONGAME* game)
{
    uint32_t tag = 5000;
    for (int16_t y = 0; y < 8 && CountUnits() < kUnits; ++y) {
        for (int16_t x = 0; x < 10 && CountUnits() < kUnits; ++x) {
            if (game->GetGamefeld()->GetCellAt(x, y)->object) continue;
            MISSION_UNIT_RECORD r;
            r.used = 1;
            r.type = 1;
            r.deployed = 1;
            r.tag = tag++;
            r.cellX = x;
            r.cellY = y;
            CreateUnit(game->GetGamefeld(), GlobalData->objCtrl, game->GetLocalPlayer(), r, game->GetButtonLib(), 0);
        }
    }
}


// Leaves its loop after a stretch of real time.
class TimedOngame : public ONGAME {
public:
    TimedOngame(GFXOBJ16_SURFACE* background, uint32_t ms) : ONGAME(background, 1, ONGAME_NEW), end(ms) {}
    void Tick() override
    {
        ONGAME::Tick();
        ++passes;
        if (end.IsExpired()) GlobalData->SetFlowCommand(FLOW_LOST);
    }
    TIMER end;
    long passes = 0;
};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double WallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_OngameIdleCpu(benchmark::State& state)
{
    SetUpGame();
    plat::UseRealClock();
    for (auto _ : state) {
        auto* game = KNEW TimedOngame(GlobalData->background, 2000);
        if (!game || !game->IsInitialised()) Fail("mission");
        GlobalData->ongame = game;
        const double cpu0 = CpuSeconds();
        const double wall0 = WallSeconds();
        game->Run();
        const double cpu = CpuSeconds() - cpu0;
        const double wall = WallSeconds() - wall0;
        state.counters["cpu_percent_of_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
        state.counters["passes_per_s"] = wall > 0 ? static_cast<double>(game->passes) / wall : 0;
        GlobalData->ongame = nullptr;
        delete game;
    }
}
BENCHMARK(BM_OngameIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs after the idle measurement: the display paces its flips by the clock, and a test clock
// running ahead of the real one would make the real-clock run wait for it.
void BM_OngamePass60Units(benchmark::State& state)
{
    SetUpGame();
    plat::UseTestClock(plat::GetTickCount());
    ONGAME* game = KNEW ONGAME(GlobalData->background, 1, ONGAME_NEW);
    if (!game || !game->IsInitialised()) Fail("mission");
    GlobalData->ongame = game;
    AddUnits(game);
    state.counters["units"] = CountUnits();
    GlobalData->redraw.SetAllFlags();
    game->Draw();
    for (auto _ : state) {
        // 40 ms: the animation frame and the scroll check come due in every pass.
        plat::AdvanceTestClock(40);
        game->Tick();
        GlobalData->redraw.SetFlags(REDRAW_VODS | REDRAW_FLIP);
        game->Draw();
    }
    GlobalData->ongame = nullptr;
    delete game;
    plat::UseRealClock();
}
BENCHMARK(BM_OngamePass60Units)->Unit(benchmark::kMicrosecond);

}  // namespace
