#include "ongametest.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blmem.h"
#include "demodata.h"
#include "fcf.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "globtxt.h"
#include "ioeve.h"
#include "kelsnd.h"
#include "logsys.h"
#include "mainwin.h"
#include "menus.h"
#include "objbase.h"
#include "ongame.h"
#include "ptime.h"
#include "qlist.h"
#include "testsupport.h"
#include "timing.h"
#include "voke.h"

namespace testsupport {

namespace {

enum : uint32_t { kClockStart = 100000 };

std::vector<std::string> g_gameLog;

void CaptureGameLog(const char* text) { g_gameLog.emplace_back(text); }

uint32_t g_blocks = 0;
uint32_t g_bytes = 0;

void CountProgramBlocks()
{
    g_blocks = 0;
    g_bytes = 0;
    BL_DumpMemBlocks([](const char* line) {
        if (std::strstr(line, "FILE: NEWDEL ") != nullptr) return 0;
        ++g_blocks;
        unsigned long length = 0;
        if (const char* at = std::strstr(line, "LEN:")) length = std::strtoul(at + 4, nullptr, 10);
        g_bytes += static_cast<uint32_t>(length);
        return 0;
    });
}

}  // namespace

void ClearGameLog() { g_gameLog.clear(); }

bool GameLogged(const char* text)
{
    for (const std::string& line : g_gameLog)
        if (line.find(text) != std::string::npos) return true;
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

const std::string& OngameDemoDir()
{
    static std::unique_ptr<TempDir> dir;
    static std::string path;
    if (!dir) {
        dir = std::make_unique<TempDir>();
        const std::string root = dir->file("demo");
        if (DEMO_BuildDirectory(root.c_str()) == 0) path = root;
    }
    return path;
}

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

    sys_ = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys_);
    App.gfx = sys_;
    App.voke = VOKE_Create(64);
    ASSERT_NE(nullptr, App.voke);
    ASSERT_EQ(0, IOEVE_AllocDefaultChannels(App.voke));
    App.eventQueue = MTX_QLIST_Create();
    App.flags.ResetFlags();

    GameLog = LOG_Create(0, LOG_OUT_CALLBACK, nullptr);
    ASSERT_NE(nullptr, GameLog);
    LOG_SetCallback(GameLog, CaptureGameLog);
    ClearGameLog();

    GLOBALDATA_BASE* global = new GLOBALDATA_BASE;
    GlobalData = global;

    // The file locator on the demo directory, with its own copy of the data-file table.
    std::memcpy(table_, PrgFileTable, sizeof table_);
    for (FILECTRL_ENTRY& e : table_) {
        e.flags = 0;
        e.pathIndex = -1;
    }
    global->fileCtrl = new FILECTRL;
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

    ASSERT_EQ(0, global->InitOngame());
}

void OngameEnvTest::TearDown()
{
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
    FlushInputEvents();
    if (App.eventQueue) MTX_QLIST_Destroy(App.eventQueue, QLIST_FREEDATA);
    App.eventQueue = nullptr;
    if (App.voke) VOKE_Destroy(App.voke);
    App.voke = nullptr;
    App.gfx = nullptr;
    App.flags.ResetFlags();
    if (sys_) GFXSYS_Remove(sys_);
    sys_ = nullptr;
    plat::UseRealClock();
}

ONGAME* OngameEnvTest::StartMission(int16_t mission, int16_t how)
{
    EndMission();
    game_ = KNEW ONGAME(GlobalData->background, mission, how);
    if (game_ && game_->IsInitialised()) GlobalData->ongame = game_;
    return game_;
}

void OngameEnvTest::EndMission()
{
    if (GlobalData) GlobalData->ongame = nullptr;
    delete game_;
    game_ = nullptr;
}

void OngameTest::SetUp()
{
    OngameEnvTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, StartMission(1, ONGAME_NEW));
    ASSERT_TRUE(game_->IsInitialised());
}

} // namespace testsupport
