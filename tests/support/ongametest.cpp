/*
 * Gives the in-game screen tests their world: the demo data are built once per build of the demo
 * builder into a cache in the build tree, and each test program copies that cache into its own
 * temporary directory. OngameEnvTest::SetUp builds the global data on that copy, and StartMission
 * and EndMission make and delete the screen and register it in the global data. OngameFieldTest
 * and OngameSelectTest instead put test-owned field, aims, map and pictures into a bare screen
 * through OngameTestAccess, and take them out again before the screen is deleted. The game log is
 * captured into memory, and the program's memory blocks are counted from the block dump.
 */
#include "ongametest.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "action.h"
#include "blmem.h"
#include "computer.h"
#include "democampaign.h"
#include "demodata.h"
#include "display.h"
#include "fcf.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "globtxt.h"
#include "ioeve.h"
#include "itemctrl.h"
#include "keltxt.h"
#include "kelsnd.h"
#include "logsys.h"
#include "mainwin.h"
#include "menus.h"
#include "objbase.h"
#include "ongame.h"
#include "ptime.h"
#include "qlist.h"
#include "select.h"
#include "szenario.h"
#include "testsupport.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"
#include "voke.h"
#include "window.h"
#include "ongameaccess.h"

#include <unistd.h>

namespace testsupport {

namespace {

// Time the test clock starts at in every OngameEnvTest, so each test sees the same times.
enum : uint32_t { kClockStart = 100000 };

// Each line the game log writes, with its level, in order; CaptureGameLog fills it, and
// ClearGameLog and OngameEnvTest::SetUp empty it.
std::vector<std::pair<uint32_t, std::string>> g_gameLog;

void CaptureGameLog(uint32_t level, const char* text) { g_gameLog.emplace_back(level, text); }

uint32_t g_blocks = 0;
uint32_t g_bytes = 0;

// Both totals are recomputed from a fresh walk of the block dump on each call, so ProgramBlocks
// and ProgramBytes each do their own walk.
void CountProgramBlocks()
{
    g_blocks = 0;
    g_bytes = 0;
    BL_DumpMemBlocks([](const char* line) {
        // Lines naming the NEWDEL file are the plain new blocks, which are left out of both
        // totals.
        if (std::strstr(line, "FILE: NEWDEL ") != nullptr) return 0;
        ++g_blocks;
        unsigned long length = 0;
        // strtoul skips leading blanks, so "LEN: 48" adds 48; a line without "LEN:" still counts
        // as a block but adds 0 bytes.
        if (const char* at = std::strstr(line, "LEN:")) length = std::strtoul(at + 4, nullptr, 10);
        g_bytes += static_cast<uint32_t>(length);
        return 0;
    });
}

}  // namespace

void ClearGameLog() { g_gameLog.clear(); }

// Matches on the exact level and a substring of the line, so any part of a longer message is
// enough.
bool GameLogged(uint32_t level, const char* text)
{
    for (const auto& [lineLevel, line] : g_gameLog)
        if (lineLevel == level && line.find(text) != std::string::npos) return true;
    return false;
}


uint32_t ProgramBlocks()
{
    CountProgramBlocks();
    return g_blocks;
}

uint32_t ProgramBytes()
{
    CountProgramBlocks();
    return g_bytes;
}

namespace {

// The demo data are built once per build of the demo builder and kept in the build tree; each
// test program then works on its own copy (tests change files in it). Building takes seconds,
// copying a fraction of one.
std::string CachedDemoDir()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The cache key follows the builder library: its write time in clock ticks and its size, e.g.
    // "123-456". Without the library the key is "plain". The error_code overloads keep a failing
    // file query from throwing.
    const fs::path builder = fs::path(BinaryDir()) / "tools" / "libdemodata.a";
    std::string stamp = "plain";
    if (fs::exists(builder, ec)) {
        const auto time = fs::last_write_time(builder, ec).time_since_epoch().count();
        stamp = std::to_string(static_cast<long long>(time)) + "-" + std::to_string(fs::file_size(builder, ec));
    }
    const fs::path cache = fs::path(BinaryDir()) / "tests" / "ongame-demo";
    const fs::path ready = cache / stamp;
    // setup.ini is used as the mark of a finished directory, because the directory is only renamed
    // into place after building succeeded.
    if (fs::exists(ready / "setup.ini", ec)) return ready.string();
    fs::create_directories(cache, ec);
    // Built aside and renamed into place, so that programs starting at once never see half of it.
    const fs::path building = cache / ("building-" + std::to_string(getpid()));
    fs::remove_all(building, ec);
    // On failure the empty result makes OngameDemoDir empty, and OngameEnvTest::SetUp then fails
    // its first assertion.
    if (DEMO_BuildDirectory(building.string().c_str()) != 0) {
        fs::remove_all(building, ec);
        return std::string();
    }
    fs::rename(building, ready, ec);
    if (ec) fs::remove_all(building, ec);   // another program was first
    // Data of earlier builds of the builder are not needed again.
    for (const auto& entry : fs::directory_iterator(cache, ec)) {
        const std::string name = entry.path().filename().string();
        // The ready directory and every "building-" directory are kept; the second one may still
        // be in use by another program. rfind with position 0 is a prefix test.
        if (entry.path() != ready && name.rfind("building-", 0) != 0) fs::remove_all(entry.path(), ec);
    }
    // Checked again because the rename may have failed; in that case another program's finished
    // directory counts.
    return fs::exists(ready / "setup.ini", ec) ? ready.string() : std::string();
}

}  // namespace

namespace {
const char* const kFontWindowClass = "Fonts test";
}  // namespace

// Returns null when there is no global data or no player control. Slots are searched in order 0 to
// SKPLAYER_SLOTS - 1, and empty slots or unit lists are skipped, so the first match in slot and
// list order wins.
UNIT* AnyUnit(uint32_t tag)
{
    PLAYER_CTRL* players = GlobalData ? GlobalData->playerCtrl : nullptr;
    for (int16_t p = 0; players && p < SKPLAYER_SLOTS; ++p) {
        SK_PLAYER* player = players->GetPlayer(p);
        UNIT_LIST* list = player ? player->GetUnitList() : nullptr;
        for (UNIT* u = list ? list->FirstUnit() : nullptr; u; u = list->NextUnit(u))
            if (u->GetTag() == tag) return u;
    }
    return nullptr;
}

int32_t AnotherMoveCell(ONGAME* game, UNIT* unit)
{
    // The cell list is the caller's to delete. The first cell in list order that is not the unit's
    // own becomes the goal, and the loop stops there. A null or one-cell list leaves -1.
    MAPPOS_LIST* area = game->FindMoveCells(unit, unit->GetAction()->GetMoveRange(), 1);
    int32_t goal = -1;
    for (int32_t i = 0; area && i < area->GetSize() && goal < 0; ++i)
        if (area->GetAt(i) != unit->GetCell()) goal = area->GetAt(i);
    delete area;
    return goal;
}

// Function statics: the copy is made on the first call only, and the TempDir removes it when the
// program ends. If building or copying fails, the path stays empty for the rest of the program,
// because dir is already set and nothing is tried again.
const std::string& OngameDemoDir()
{
    static std::unique_ptr<TempDir> dir;
    static std::string path;
    if (!dir) {
        dir = std::make_unique<TempDir>();
        const std::string cached = CachedDemoDir();
        const std::string root = dir->file("demo");
        std::error_code ec;
        if (!cached.empty()) {
            std::filesystem::copy(cached, root, std::filesystem::copy_options::recursive, ec);
            if (!ec) path = root;
        }
    }
    return path;
}

// Backslashes become slashes, e.g. "map\\mis001.bcf" gives "<demo dir>/map/mis001.bcf".
std::string OngameEnvTest::DemoFile(const char* dosName)
{
    std::string name = dosName;
    for (char& c : name)
        if (c == '\\') c = '/';
    return OngameDemoDir() + "/" + name;
}

void OngameEnvTest::SetUp()
{
    ASSERT_FALSE(OngameDemoDir().empty()) << "the demo data could not be built";
    plat::UseTestClock(kClockStart);
    InitDirectionTables();
    TIMING_Randomize(1);
    ONGAME_AtmosSeed = 1;
    // As the program does: every screen owns a computer opponent.
    OngameOpponentFactory = COMPUTER_Create;

    // Headless display with no window; MakeWindowFonts replaces it when texts need fonts.
    sys_ = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys_);
    App.gfx = sys_;
    App.voke = VOKE_Create(64);
    ASSERT_NE(nullptr, App.voke);
    ASSERT_EQ(0, IOEVE_AllocDefaultChannels(App.voke));
    App.eventQueue = MTX_QLIST_Create();
    App.flags.ResetFlags();

    // The log writes through the callback only, so each line lands in the captured log.
    GameLog = LOG_Create(0, LOG_OUT_CALLBACK, nullptr);
    ASSERT_NE(nullptr, GameLog);
    LOG_SetLevelCallback(GameLog, CaptureGameLog);
    ClearGameLog();

    GLOBALDATA_BASE* global = new GLOBALDATA_BASE;
    GlobalData = global;
    // The campaign of a game, as the main menu's new game sets it: saved games name it.
    global->campaignMap = DEMO_CAMPAIGN;

    // The file locator on the demo directory, with its own copy of the data-file table.
    std::memcpy(table_, PrgFileTable, sizeof table_);
    for (FILECTRL_ENTRY& e : table_) {
        e.flags = 0;
        e.pathIndex = -1;
    }
    global->fileCtrl = new FILECTRL;
    // Init first, then the demo directory as the only search path, then the table.
    ASSERT_EQ(0, global->fileCtrl->Init());
    ASSERT_EQ(0, global->fileCtrl->AddPath(OngameDemoDir().c_str()));
    global->fileCtrl->SetTable(table_, PRGFILE_COUNT);

    global->texts = new FCFLIB_TEXT;
    const char* textFile = PrgFileName(PRGFILE_TEXTLIB);
    ASSERT_NE(nullptr, textFile);
    ASSERT_EQ(0, global->texts->Load(textFile, FCF_IMAGE));
    global->fonts = new GLOBAL_TXT(nullptr);
    global->background = new GFXOBJ16_SURFACE;
    ASSERT_EQ(0, global->background->Create(0, 0, 640, 576, GFXSYS_MEM_SYSTEM));
    global->menuChain = new MENU_CHAIN;
    GameSound = new SOUND(nullptr);

    // Set up last, after the file locator, texts, fonts, background and menu chain exist; TearDown
    // undoes it first.
    ASSERT_EQ(0, global->InitOngame());
}

void OngameEnvTest::MakeWindowFonts()
{
    plat::WNDCLASS wc;
    wc.lpfnWndProc = [](plat::HWND w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
        return plat::DefWindowProc(w, m, wp, lp);
    };
    wc.lpszClassName = kFontWindowClass;
    ASSERT_NE(0, plat::RegisterClass(wc));
    fontWindow_ = plat::CreateWindowEx(0, kFontWindowClass, "Fonts", plat::WS_POPUP, 0, 0, 640, 480, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, fontWindow_);
    // The headless display is removed before the window's display is made, and App.gfx follows the
    // new one.
    GFXSYS_Remove(sys_);
    sys_ = GFXSYS_Init(fontWindow_, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys_);
    App.gfx = sys_;
    App.fontSystem = InitSystem(sys_, 32);
    ASSERT_NE(nullptr, App.fontSystem);
    ASSERT_EQ(0, GlobalData->fonts->Init(nullptr));
}

void OngameEnvTest::TearDown()
{
    // The fonts MakeWindowFonts made go before the display they were made on.
    if (fontWindow_ && App.fontSystem) {
        // Only when MakeWindowFonts got as far as the font system; the global fonts are exited
        // before their system is removed.
        if (GlobalData && GlobalData->fonts) GlobalData->fonts->Exit();
        RemoveSystem(App.fontSystem);
        App.fontSystem = nullptr;
    }
    // The screen goes before the global data it is registered in.
    EndMission();
    GLOBALDATA_BASE* global = GlobalData;
    if (global) {
        global->ExitOngame();
        if (global->menuChain) global->menuChain->RemoveAll();
        delete global->menuChain;
        if (global->background) global->background->Free();
        delete global->background;
        delete global->fonts;
        if (global->texts) global->texts->Destroy();
        if (global->fileCtrl) global->fileCtrl->Exit();
        delete global->fileCtrl;
        delete global;
    }
    GlobalData = nullptr;
    if (GameLog) LOG_Destroy(GameLog);
    GameLog = nullptr;
    delete GameSound;
    GameSound = nullptr;
    // Pending input events are flushed before their queue is destroyed; QLIST_FREEDATA has the
    // queue free what it still holds.
    FlushInputEvents();
    if (App.eventQueue) MTX_QLIST_Destroy(App.eventQueue, QLIST_FREEDATA);
    App.eventQueue = nullptr;
    if (App.voke) VOKE_Destroy(App.voke);
    App.voke = nullptr;
    App.gfx = nullptr;
    App.flags.ResetFlags();
    if (sys_) GFXSYS_Remove(sys_);
    sys_ = nullptr;
    // The window is destroyed only after the display on it is removed, and its class is
    // unregistered so the next test can register it again.
    if (fontWindow_) {
        plat::DestroyWindow(fontWindow_);
        plat::UnregisterClass(kFontWindowClass, nullptr);
        fontWindow_ = nullptr;
    }
    // Back to the real clock last, after everything that could read the test clock is gone.
    plat::UseRealClock();
}

ONGAME* OngameEnvTest::StartMission(int16_t mission, int16_t how)
{
    // Any screen from earlier is deleted first, so only one exists.
    EndMission();
    // The mission played, as the program flow sets it before a new start: saved games name it.
    if (how != ONGAME_LOADED) GlobalData->mission = mission;
    // game_ keeps even a screen that failed to initialise so the test can check it, but only an
    // initialised one goes into the global data.
    game_ = KNEW ONGAME(GlobalData->background, mission, how);
    if (game_ && game_->IsInitialised()) GlobalData->ongame = game_;
    return game_;
}

void OngameEnvTest::EndMission()
{
    // The global pointer is cleared before the delete so it never points at a deleted screen; a
    // null game_ is fine.
    if (GlobalData) GlobalData->ongame = nullptr;
    delete game_;
    game_ = nullptr;
}

void OngameTest::SetUp()
{
    OngameEnvTest::SetUp();
    // A failed ASSERT leaves only the base SetUp, so the fatal failure is checked here before a
    // mission is started on broken data.
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    ASSERT_TRUE(game_->IsInitialised());
}

// Needs the global player control and a valid player. A cell of -1 means not on the map, and air
// units are passed over. The result is the first match in list order.
UNIT* OngameTest::Armed(int16_t player)
{
    UNIT_LIST* list = GlobalData->playerCtrl->GetPlayer(player)->GetUnitList();
    for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u))
        if (u->GetView() && !u->GetView()->IsAir() && u->GetAction()->GetWeapon() && u->GetCell() >= 0) return u;
    return nullptr;
}

UNIT* OngameTest::AnyGround(int16_t player)
{
    UNIT_LIST* list = GlobalData->playerCtrl->GetPlayer(player)->GetUnitList();
    for (UNIT* u = list->FirstUnit(); u; u = list->NextUnit(u))
        if (u->GetView() && !u->GetView()->IsAir() && u->GetCell() >= 0) return u;
    return nullptr;
}

// ---- OngameFieldTest

void OngameFieldTest::SetUp()
{
    BattlefieldTest::SetUp();
    if (HasFatalFailure()) return;
    data.currentPlayer = players.GetPlayer(0);
    // The aim block is set up before it is handed to the aims checker.
    InitAimBlock(&aimBlock);
    reach.SetAims(&aimBlock);
    // A screen with no background; its field and aims are swapped for the battlefield's. Both are
    // the test's, so TearDown nulls them before it deletes the screen.
    game = new ONGAME(nullptr, 1, ONGAME_NEW);
    OngameTestAccess::gamefeld(game) = &field;
    OngameTestAccess::aims(game) = &reach;
    // The screen's own set-up finds no mission here and leaves the hooks empty; the field is
    // the battlefield's.
    FieldHooks = FIELD_HOOKS();
    FieldHooks.gamefeld = &field;
    ASSERT_NE(nullptr, Unit(1, 0, 31, 31, 9000));
    ASSERT_NE(nullptr, Unit(1, 1, 31, 0, 9001));
}

void OngameFieldTest::TearDown()
{
    if (game) {
        OngameTestAccess::gamefeld(game) = nullptr;
        OngameTestAccess::aims(game) = nullptr;
        delete game;
        game = nullptr;
    }
    BattlefieldTest::TearDown();
}

HIT_RECORD OngameFieldTest::Hit(int16_t category, int32_t power)
{
    HIT_RECORD h;
    // All categories are zeroed, so Hit() (category -1) is a hit with no power, and Hit(2, 50) has
    // 50 in category 2 only.
    std::memset(&h, 0, sizeof(h));
    if (category >= 0) h.power[category] = power;
    return h;
}

MISSION_AIM* OngameFieldTest::AddAim(uint32_t kind, uint32_t unitTag, int16_t player)
{
    // Each call takes the next aim of the block in turn, counting with aimCount.
    MISSION_AIM* aim = &aimBlock.aims[aimCount++];
    InitAim(aim);
    aim->state = AIM_ACTIVE | kind;
    aim->unitTag = unitTag;
    aim->player = player;
    return aim;
}

// ---- OngameSelectTest

namespace {
// Terrain that the test units enter at 10 per cell, one range point.
constexpr uint32_t kOpenGround = 0x800;
}

void OngameSelectTest::SetUp()
{
    InitDirectionTables();
    // This fixture has its own clock start and 565 pixel format, separate from OngameEnvTest.
    plat::UseTestClock(1000);
    plat::SetDisplay555(false);
    GFXSYS_Flag565 = 1;
    sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys);
    // The global data is the fixture's own member and points at the fixture's controllers;
    // TearDown sets it to null again.
    GlobalData = &data;
    data.playerCtrl = &players;
    data.diplomacy = &diplomacy;
    data.itemCtrl = &items;
    data.objCtrl = &ctrl;
    data.menuChain = &chain;
    AddPlayers(players);
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) Player(i)->SetActive();
    for (int32_t i = 0; i < field.GetCellCount(); ++i) field.CellAt(i)->terrain = kOpenGround;
    FieldHooks = FIELD_HOOKS();
    FieldHooks.gamefeld = &field;
    ASSERT_EQ(0, static_cast<PTRARY&>(buttons).Init(200, 0));
    ASSERT_EQ(0, static_cast<PTRARY&>(patches).Init(10, 0));
    // Button pictures 2 to 99 get colour 0x100 + n, e.g. picture 5 has 0x105, so a test can tell
    // which picture was drawn. 150 and 151 are the unit and marker pictures.
    for (int n = 2; n < 100; ++n) Picture(buttons, n, 24, 24, uint16_t(0x100 + n));
    Picture(patches, 2, 24, 24, 0x0F0F);
    unitPicture = Picture(buttons, 150, 48, 48, 0x1234);
    markerPicture = Picture(buttons, 151, 48, 48, 0x4321);

    // Made after the display system, which must exist first; it is left null without withMinimap,
    // and the screen then gets null.
    if (withMinimap) minimapPtr = std::make_unique<UMAP>(nullptr, nullptr, nullptr, 520, 20, 96, 96, 0, 0);

    game = new ONGAME(nullptr, 1, ONGAME_NEW);
    OngameTestAccess::gamefeld(game) = &field;
    OngameTestAccess::map(game) = &map;
    OngameTestAccess::buttonLib(game) = &buttons;
    OngameTestAccess::patchLib(game) = &patches;
    OngameTestAccess::minimap(game) = minimapPtr.get();
    OngameTestAccess::localPlayer(game) = Player(0);
    OngameTestAccess::computerTurn(game) = 0;
    OngameTestAccess::netWait(game) = 0;
    data.ongame = game;
    data.currentPlayer = Player(0);
    data.SetInputContext(INPUT_ONGAME);
    // The selection is made here on the marker picture; TearDown deletes it itself and nulls it
    // before deleting the screen.
    OngameTestAccess::select(game) = new SELECT_BASE(nullptr, markerPicture);
    select = game->GetSelect();
    ASSERT_TRUE(select->IsInitialised());
    if (withMinimap) {
        ASSERT_TRUE(minimapPtr->IsInitialised());
    }
}

void OngameSelectTest::TearDown()
{
    if (game) {
        // Deleted and nulled before the screen is deleted, so the screen is left with no selection
        // pointer.
        delete game->GetSelect();
        OngameTestAccess::select(game) = nullptr;
        // The stand-ins belong to the test, not to the screen.
        OngameTestAccess::gamefeld(game) = nullptr;
        OngameTestAccess::map(game) = nullptr;
        OngameTestAccess::buttonLib(game) = nullptr;
        OngameTestAccess::patchLib(game) = nullptr;
        OngameTestAccess::minimap(game) = nullptr;
        delete game;
        game = nullptr;
    }
    // Items come off the field before the units, and both go before the controller and the chain
    // are emptied.
    RemoveAllItems(&field, &items, &ctrl);
    RemoveAllUnits(&players, &ctrl);
    ctrl.RemoveAll();
    chain.RemoveAll();
    // The libraries drop their pointers before the surfaces they point to are freed with pictures.
    buttons.Clear();
    patches.Clear();
    pictures.clear();
    // The minimap goes before the display system it was made on.
    minimapPtr.reset();
    if (sys) GFXSYS_Remove(sys);
    sys = nullptr;
    FieldHooks = FIELD_HOOKS();
    GlobalData = nullptr;
}

GFXOBJ16_SURFACE* OngameSelectTest::Picture(FCFLIB_GFXOBJ& library, int n, int w, int h, uint16_t colour)
{
    // The surface stays alive in pictures until TearDown; the library only points to it.
    return AddLibraryPicture(library, pictures, n, w, h, colour);
}

UNIT* OngameSelectTest::MakeUnit(int16_t player, int16_t type, int16_t cx, int16_t cy)
{
    MISSION_UNIT_RECORD r = DeployedUnitRecord(type, cx, cy);
    // Tags count up from 1 in order of creation.
    r.tag = nextTag++;
    UNIT* unit = CreateUnit(&field, &ctrl, Player(player), r, nullptr, 1);
    // EXPECT rather than ASSERT, so the test goes on and the caller gets null.
    EXPECT_NE(nullptr, unit);
    if (unit) unit->GetView()->SetGfxObj(unitPicture);
    return unit;
}

} // namespace testsupport
