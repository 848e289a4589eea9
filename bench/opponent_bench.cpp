// The computer opponent on demo mission 1 with N objects on the field, U of them the computer's
// units: the worst single tick of the opponent over a whole turn, the median of 10 repetitions
// (its step that makes the long-range aims searches paths from every unit to every object), and
// that step alone.
// The cases are U/N = 20/40, 40/80 and 60/100 (the benchmark's arguments); the environment's
// OPPONENT_BENCH_UNITS and OPPONENT_BENCH_OBJECTS add one more. Each case prints the counts it
// reached as computer_units and objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
#include "item.h"
#include "itemctrl.h"
#include "kelsnd.h"
#include "mainwin.h"
#include "menus.h"
#include "objctrl.h"
#include "ongame.h"
#include "ongameaccess.h"
#include "ptime.h"
#include "qlist.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"
#include "timing.h"
#include "voke.h"

namespace {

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
    std::fprintf(stderr, "opponent_bench: %s\n", what);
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


int CountUnits(SK_PLAYER* player)
{
    return static_cast<int>(player->GetUnitList()->Units().GetCount());
}

int CountObjects(GAMEFELD_BASE* field)
{
    int n = 0;
    GAME_OBJ* last = nullptr;
    for (int32_t i = 0; i < field->GetCellCount(); ++i) {
        GAME_OBJ* o = field->GetObjectAt(i);
        if (o && o != last) ++n;
        last = o;
    }
    return n;
}

// Tanks of the computer's (player 1) on free cells of the middle rows up to the unit count, then
// items on free cells of the lower rows up to the object count on the field.
void Populate(ONGAME* game, int computerUnits, int objects)
{
    GAMEFELD_BASE* field = game->GetGamefeld();
    SK_PLAYER* computer = GlobalData->playerCtrl->GetPlayer(1);
    uint32_t tag = 5000;
    for (int16_t y = 12; y < 20 && CountUnits(computer) < computerUnits; ++y) {
        for (int16_t x = 4; x < 28 && CountUnits(computer) < computerUnits; x += 2) {
            if (field->GetCellAt(x, y)->object) continue;
            MISSION_UNIT_RECORD r;
            r.used = 1;
            r.type = 7;
            r.deployed = 1;
            r.owner = 1;
            r.tag = tag++;
            r.cellX = x;
            r.cellY = y;
            CreateUnit(field, GlobalData->objCtrl, computer, r, game->GetButtonLib(), 0);
        }
    }
    for (int16_t y = 22; y < 32 && CountObjects(field) < objects; y += 2) {
        for (int16_t x = 1; x < 31 && CountObjects(field) < objects; x += 3) {
            if (field->GetCellAt(x, y)->object) continue;
            ITEM_SAVE_RECORD r;
            r.type = 2;
            r.owner = 0;
            r.onMap = 1;
            r.cellX = x;
            r.cellY = y;
            r.tag = tag++;
            CreateItem(field, GlobalData->objCtrl, GlobalData->playerCtrl, r, 0);
        }
    }
}

ONGAME* StartGame(int computerUnits, int objects)
{
    // The same clock, ambient sound and random picks every time, so that every repetition plays
    // the same turn.
    plat::UseTestClock(100000);
    ONGAME_AtmosSeed = 1;
    TIMING_Randomize(1);
    ONGAME* game = KNEW ONGAME(GlobalData->background, 1, ONGAME_NEW);
    if (!game || !game->IsInitialised()) Fail("mission");
    GlobalData->ongame = game;
    Populate(game, computerUnits, objects);
    // As the loop does on entering: the selection is the current player's first unit.
    game->SelectFirstUnit(GlobalData->currentPlayer);
    GlobalData->redraw.SetAllFlags();
    game->Draw();
    return game;
}

// The cases: computer units and objects on the field.
void Cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"units", "objects"});
    b->Args({20, 40})->Args({40, 80})->Args({60, 100});
    const char* units = std::getenv("OPPONENT_BENCH_UNITS");
    const char* objects = std::getenv("OPPONENT_BENCH_OBJECTS");
    if (units && objects) b->Args({std::atol(units), std::atol(objects)});
}

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The step and phase of the worst tick of the last turn.
int state_worstStep = -1;
int state_worstPhase = -1;

// One computer turn of player 1 played through the screen's passes; the opponent's ticks are
// timed one by one. The worst, in milliseconds.
double PlayTurn(ONGAME* game)
{
    SK_PLAYER* computer = GlobalData->playerCtrl->GetPlayer(1);
    COMPUTER* opponent = static_cast<COMPUTER*>(OngameTestAccess::computer(game));
    GlobalData->currentPlayer = computer;
    // Each turn starts with full points, as a new turn does.
    UNIT_LIST* units = computer->GetUnitList();
    for (UNIT* u = units->FirstUnit(); u; u = units->NextUnit(u))
        if (u->GetAction()) u->GetAction()->StartTurn();
    opponent->Start(computer);
    double worst = 0;
    int worstStep = -1, worstPhase = -1;
    for (int pass = 0; pass < 100000 && (opponent->GetStep() != STEP_None || opponent->GetPhase() != COMPUTER_IDLE);
         ++pass) {
        plat::AdvanceTestClock(20);
        const int step = opponent->GetStep(), phase = opponent->GetPhase();
        // Thread CPU time: the machine's other work does not count against the tick.
        const double t0 = CpuMs();
        opponent->Tick();
        const double ms = CpuMs() - t0;
        if (ms > worst) worst = ms, worstStep = step, worstPhase = phase;
        // The rest of the screen's pass, without ticking the opponent a second time.
        OngameTestAccess::computer(game) = nullptr;
        game->Tick();
        OngameTestAccess::computer(game) = opponent;
        GlobalData->redraw.SetFlags(REDRAW_VODS);
        game->Draw();
    }
    GlobalData->ClearFlowCommand();
    game->ClearComputerTurn();
    state_worstStep = worstStep;
    state_worstPhase = worstPhase;
    return worst;
}

void BM_OpponentWorstTick(benchmark::State& state)
{
    SetUpGame();
    // Every repetition plays the same turn: each one's worst tick, with the step and phase it
    // came in.
    struct Worst {
        double ms;
        int step, phase;
    };
    std::vector<Worst> turns;
    int objects = 0;
    int units = 0;
    for (auto _ : state) {
        // A fresh mission each time, so that every turn starts with all its objects.
        state.PauseTiming();
        ONGAME* game = StartGame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        objects = CountObjects(game->GetGamefeld());
        units = CountUnits(GlobalData->playerCtrl->GetPlayer(1));
        state.ResumeTiming();
        const double w = PlayTurn(game);
        turns.push_back({w, state_worstStep, state_worstPhase});
        state.PauseTiming();
        GlobalData->ongame = nullptr;
        delete game;
        plat::UseRealClock();
        state.ResumeTiming();
    }
    // The median turn's worst tick is the figure: on a shared machine a single repetition can
    // lose its cache to another program; the largest is shown beside it.
    std::sort(turns.begin(), turns.end(), [](const Worst& a, const Worst& b) { return a.ms < b.ms; });
    const Worst median = turns.empty() ? Worst{0, -1, -1} : turns[turns.size() / 2];
    state.counters["worst_tick_ms"] = median.ms;
    state.counters["worst_tick_max_ms"] = turns.empty() ? 0 : turns.back().ms;
    state.counters["worst_step"] = median.step;
    state.counters["worst_phase"] = median.phase;
    state.counters["objects"] = objects;
    state.counters["computer_units"] = units;
}
BENCHMARK(BM_OpponentWorstTick)->Apply(Cases)->Iterations(10)->Unit(benchmark::kMillisecond);

// The long-range aims alone, every unit without an aim (the case the worst tick is made of).
void BM_OpponentLongrangeAims(benchmark::State& state)
{
    SetUpGame();
    ONGAME* game = StartGame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    SK_PLAYER* computer = GlobalData->playerCtrl->GetPlayer(1);
    GlobalData->currentPlayer = computer;
    COMPUTER* opponent = static_cast<COMPUTER*>(OngameTestAccess::computer(game));
    opponent->Start(computer);
    for (auto _ : state) {
        opponent->ClearAims();
        opponent->GenerateLongrangeAims();
    }
    state.counters["aims"] = static_cast<double>(opponent->GetAims()->Count());
    state.counters["objects"] = CountObjects(game->GetGamefeld());
    state.counters["computer_units"] = CountUnits(computer);
    opponent->ClearAims();
    game->ClearComputerTurn();
    GlobalData->ongame = nullptr;
    delete game;
    plat::UseRealClock();
}
BENCHMARK(BM_OpponentLongrangeAims)->Apply(Cases)->Unit(benchmark::kMillisecond);

} // namespace
