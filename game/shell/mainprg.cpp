#include "mainprg.h"

#include <cstring>

#include "bigmap.h"
#include "blmem.h"
#include "fcf.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "globtxt.h"
#include "kelsnd.h"
#include "logsys.h"
#include "mainmenu.h"
#include "mainwin.h"
#include "savereq.h"
#include "menus.h"
#include "objbase.h"
#include "ptime.h"
#include "screen.h"
#include "story.h"
#include "timing.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "MAINPRG";

const char* const kMediaProbe = "gfx\\unitpic.bcf";

// Frees the objects of the start, those that exist, in the order of the orderly end.
void FreeStartObjects()
{
    GLOBALDATA_BASE* global = GlobalData;
    if (global) {
        global->StopLoadingScreen();
        // The battlefield objects of a game still running when the program ends.
        global->ExitOngame();
        if (global->fileCtrl) {
            global->fileCtrl->Exit();
            delete global->fileCtrl;
            global->fileCtrl = nullptr;
        }
        if (global->menuChain) {
            global->menuChain->RemoveAll();
            delete global->menuChain;
            global->menuChain = nullptr;
        }
        if (global->background) {
            global->background->Free();
            delete global->background;
            global->background = nullptr;
        }
        delete global->fonts;
        global->fonts = nullptr;
        if (global->texts) global->texts->Destroy();  // deletes the library
        global->texts = nullptr;
    }
    delete GameSound;
    GameSound = nullptr;
    delete global;
    GlobalData = nullptr;
    if (GameLog) LOG_Destroy(GameLog);
    GameLog = nullptr;
}

// A screen could not be made: its line in the game log, then the orderly end, and -1.
int16_t ScreenFailed(const char* line)
{
    LOG_Write(GameLog, LOG_ERROR, "%s", line);
    FreeStartObjects();
    return -1;
}

// The window is closing: everything goes, and the game thread ends.
int16_t Leave()
{
    FreeStartObjects();
    return 0;
}

// Steps 1 to 9 of the start. 0, or -1 after its line.
int16_t StartProgram()
{
    GameLog = LOG_Create(LOG_STYLE_TRUNCATE, LOG_OUT_FILE, "GAMELOG.TXT");
    if (!GameLog) return -1;
    LOG_Write(nullptr, LOG_INFO, "MainProgram: Tolvern LOG set.");

    GlobalData = KNEW GLOBALDATA_BASE;
    if (!GlobalData) return -1;
    LOG_Write(nullptr, LOG_INFO, "MainProgram: Global data initialized.");

    InitDirectionTables();
    TIMING_Randomize(plat::GetTickCount());
    LOG_Write(nullptr, LOG_INFO, "MainProgram: Tables generated.");

    GameSound = KNEW SOUND(App.window);
    if (!GameSound) {
        LOG_Write(GameLog, LOG_ERROR, "MainProgram: Cannot alloc SOUND control.");
        return -1;
    }
    if (!GameSound->IsInitialised()) {
        LOG_Write(GameLog, LOG_WARNING, "MainProgram: SOUND control init failed. Turned OFF.");
        GameSound->Off();
    } else {
        LOG_Write(nullptr, LOG_INFO, "MainProgram: SOUND ctrl initialized.");
    }

    FILECTRL* files = KNEW FILECTRL;
    if (!files) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot alloc FILECTRL.");
        return -1;
    }
    GlobalData->fileCtrl = files;
    if (files->Init() != 0) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot init FILECTRL.");
        return -1;
    }
    files->LoadIni("setup.ini");
    files->SetTable(PrgFileTable, PRGFILE_COUNT);
    files->SearchMediaFor(kMediaProbe);

    FCFLIB_TEXT* texts = KNEW FCFLIB_TEXT;
    if (!texts) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot alloc textlib.");
        return -1;
    }
    GlobalData->texts = texts;
    const char* textFile = PrgFileName(PRGFILE_TEXTLIB);
    if (!textFile || texts->Load(textFile, FCF_IMAGE) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot load textlib.");
        return -1;
    }
    LOG_Write(nullptr, LOG_INFO, "MainProgram: TXT ready.");

    GLOBAL_TXT* fonts = KNEW GLOBAL_TXT(nullptr);
    if (!fonts) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot alloc font manager.");
        return -1;
    }
    GlobalData->fonts = fonts;
    if (!fonts->IsInitialised()) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Init font Manager failed.");
        return -1;
    }
    LOG_Write(nullptr, LOG_INFO, "MainProgram: FONT MANAGER ready.");

    GFXOBJ16_SURFACE* background = KNEW GFXOBJ16_SURFACE;
    if (!background) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot alloc OSGFXOBJ for background.");
        return -1;
    }
    GlobalData->background = background;
    if (background->Create(0, 0, MAINPRG_BACKGROUND_WIDTH, MAINPRG_BACKGROUND_HEIGHT, GFXSYS_MEM_SYSTEM) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot init background object.");
        return -1;
    }
    LOG_Write(nullptr, LOG_INFO, "MainProgram: Backgnd screen allocated.");

    MENU_CHAIN* chain = KNEW MENU_CHAIN;
    if (!chain) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot alloc MENU_CHAIN.");
        return -1;
    }
    GlobalData->menuChain = chain;
    if (!chain->IsInitialised()) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot init MENU_CHAIN.");
        return -1;
    }
    LOG_Write(nullptr, LOG_INFO, "MainProgram: Menu chain initialized.");
    LOG_Write(nullptr, LOG_INFO, "MainProgram: INIT PROGRAM COMPLETED.");
    return 0;
}

// The program flow's states.
enum class State { MainMenu, CampaignMap, Briefing, Mission, GameEnd, End };

// Set from the loading of a saved game until that game ends: the screens on its way on are built
// from what the file held, and a file never ends the program.
bool g_gameLoaded = false;

// A screen on the way on that could not be made (its line, when given, in the game log): after a
// loaded game only that game ends, as after any other bad file, back at the main menu; otherwise
// the program does, with *failed set.
State OnwardFailed(const char* line, int16_t* failed)
{
    if (g_gameLoaded) {
        if (line) LOG_Write(GameLog, LOG_ERROR, "%s", line);
        return State::GameEnd;
    }
    if (line) {
        *failed = ScreenFailed(line);
    } else {
        FreeStartObjects();
        *failed = -1;
    }
    return State::End;
}

// The end pictures after the last campaign.
enum : uint32_t {
    kEndPictureMs = 25000,
    kEndLogoMs = 5000,
};

}  // namespace

MAINPRG_ONGAME_FACTORY MainProgramOngameFactory = nullptr;
MAINPRG_NETWORK_ROAD MainProgramNetworkRoad = nullptr;

STORY_FULLSCREEN* MainProgramNewStory(int16_t mode, const char* name, int16_t number)
{
    STORY_FULLSCREEN* story = KNEW STORY_FULLSCREEN(mode, name, number);
    if (!story) {
        LOG_Write(GameLog, LOG_ERROR, "MainProgram: Cannot alloc STORY_FULLSCREEN.");
        return nullptr;
    }
    if (!story->IsInitialised()) {
        delete story;
        LOG_Write(GameLog, LOG_ERROR, "MainProgram: STORY_FULLSCREEN init failed.");
        return nullptr;
    }
    return story;
}

int16_t MainProgramStory(int16_t mode, const char* name, int16_t number, uint16_t* command)
{
    if (command) *command = 0;
    STORY_FULLSCREEN* story = MainProgramNewStory(mode, name, number);
    if (!story) return -1;
    const char* fade = PrgFileName(PRGFILE_LOADING3);
    story->FadeIn(fade);
    story->Run();
    if (!SCREEN_LeaveRequested()) story->FadeOut(fade);
    delete story;
    if (command && GlobalData) *command = GlobalData->GetFlowCommand();
    return 0;
}

namespace {

// A screen whose picture runs for a while; false when the window started closing meanwhile.
bool ShowFor(int32_t picture, uint32_t ms)
{
    MainProgramPicture(picture);
    return MainProgramWait(ms) == 0;
}

// State MISSION: the in-game screen of the global data's mission in the in-game mode, run and
// deleted. The next state, or End with *failed set after a failure's line (the start objects are
// then freed) or when the window closes.
State RunMission(int16_t* failed)
{
    GLOBALDATA_BASE* global = GlobalData;
    int16_t ready = 0;
    SCREEN_BASE* screen = nullptr;
    if (MainProgramOngameFactory) {
        screen = MainProgramOngameFactory(global->background, global->mission, global->ongameMode, &ready);
    } else {
        *failed = ScreenFailed("MainProgram: Ongame init failed.");
        return State::End;
    }
    if (!screen) return OnwardFailed("MainProgram: Cannot alloc ONGAME control.", failed);
    if (!ready) {
        delete screen;
        global->ongame = nullptr;
        if (SCREEN_LeaveRequested()) {
            *failed = Leave();
            return State::End;
        }
        return OnwardFailed("MainProgram: ONGAME init failed.", failed);
    }
    global->StopLoadingScreen();
    screen->Run();
    delete screen;
    global->ongame = nullptr;
    if (SCREEN_LeaveRequested()) {
        *failed = Leave();
        return State::End;
    }
    MainProgramPicture(PRGFILE_LOADING3);
    switch (global->GetFlowCommand()) {
    case FLOW_LEAVE:
        global->wonMission = -1;
        global->campaignMapMode = 1;
        return State::CampaignMap;
    case FLOW_MAINMENU: return State::GameEnd;
    case FLOW_LOADED_MAP:
        g_gameLoaded = true;
        global->wonMission = -1;
        global->campaignMapMode = 2;
        return State::CampaignMap;
    case FLOW_LOADED_INGAME:
        g_gameLoaded = true;
        global->wonMission = -1;
        global->ongameMode = ONGAME_MODE_LOADED;
        global->mission = global->GetSavedMission();
        return State::Mission;
    default: break;
    }
    // Won or lost: the in-game screen has set the won mission and the campaign map's mode. A won
    // mission is told of before the map comes back.
    if (global->wonMission != -1) {
        uint16_t command = 0;
        if (MainProgramStory(0, "out", global->mission, &command) != 0) return OnwardFailed(nullptr, failed);
        if (SCREEN_LeaveRequested()) {
            *failed = Leave();
            return State::End;
        }
        MainProgramPicture(PRGFILE_LOADING3);
    }
    return State::CampaignMap;
}

// State CAMPAIGN MAP: the campaign map of the global data's campaign in its mode, run and
// deleted; after the last campaign the end pictures instead.
State RunCampaignMap(int16_t* failed)
{
    GLOBALDATA_BASE* global = GlobalData;
    BIG_MAP* map = KNEW BIG_MAP(global->background, global->campaignMap, global->campaignMapMode, global->wonMission);
    if (!map) return OnwardFailed("MainProgram: Cannot alloc BIG_MAP control.", failed);
    global->bigMap = map;
    if (!map->IsInitialised()) {
        delete map;
        global->bigMap = nullptr;
        if (SCREEN_LeaveRequested()) {
            *failed = Leave();
            return State::End;
        }
        return OnwardFailed("MainProgram: BIG_MAP init failed.", failed);
    }
    if (global->GetFlowCommand() == FLOW_WON) {
        // The last campaign is finished.
        delete map;
        global->bigMap = nullptr;
        if (!ShowFor(PRGFILE_DIRREQ, kEndPictureMs) || !ShowFor(PRGFILE_CREDITS, kEndPictureMs) ||
            !ShowFor(PRGFILE_LOGO_GRO, kEndLogoMs)) {
            *failed = Leave();
            return State::End;
        }
        MainProgramPicture(PRGFILE_LOADING3);
        return State::GameEnd;
    }
    map->Run();
    delete map;
    global->bigMap = nullptr;
    if (SCREEN_LeaveRequested()) {
        *failed = Leave();
        return State::End;
    }
    global->ongameMode = ONGAME_MODE_NEW;
    switch (global->GetFlowCommand()) {
    case FLOW_LEAVE:
        MainProgramPicture(PRGFILE_LOADING3);
        return State::GameEnd;
    case FLOW_LOADED_MAP:
        g_gameLoaded = true;
        MainProgramPicture(PRGFILE_LOADING3);
        global->campaignMapMode = 2;
        return State::CampaignMap;
    case FLOW_LOADED_INGAME:
        g_gameLoaded = true;
        MainProgramPicture(PRGFILE_LOADING3);
        global->ongameMode = ONGAME_MODE_LOADED;
        global->mission = global->GetSavedMission();
        return State::Mission;
    default: return State::Briefing;
    }
}

// State BRIEFING: the mission's briefing; skipped, the campaign map comes back.
State RunBriefing(int16_t* failed)
{
    GLOBALDATA_BASE* global = GlobalData;
    MainProgramPicture(PRGFILE_LOADING3);
    uint16_t command = 0;
    if (MainProgramStory(1, "int", global->mission, &command) != 0) return OnwardFailed(nullptr, failed);
    if (SCREEN_LeaveRequested()) {
        *failed = Leave();
        return State::End;
    }
    if (command == FLOW_SKIP) return State::CampaignMap;
    // The jingle plays while the mission is prepared.
    global->ShowLoadingScreen(nullptr, PrgFileName(PRGFILE_JINGLE));
    return State::Mission;
}

// "Spiel laden": the load-game screen, then the chosen saved game. 1 when an in-game save is
// loaded and its mission is ready to start, 2 when a campaign-map save is loaded (its campaign
// map comes next), 0 back to the main menu, -1 when the battlefield objects cannot be made.
int16_t LoadFromMainMenu()
{
    GLOBALDATA_BASE* global = GlobalData;
    char* path = MAIN_LOADGAME();
    if (!path) return 0;
    // The path goes into the shared text buffer only when it fits.
    const size_t length = std::strlen(path);
    const bool fits = length > 0 && length < MAIN_TEXTBUFFER_SIZE;
    if (fits) std::memcpy(MAIN_TextBuffer, path, length + 1);
    BL_FREEMEM(path);
    if (!fits || global->LoadGame(MAIN_TextBuffer) != 0) return 0;
    g_gameLoaded = true;
    if (global->IsIngameSave() != 1) {
        // The campaign map starts from the saved game's campaign (its number was checked on loading).
        global->campaignMap = global->GetSavedCampaign();
        global->wonMission = -1;
        global->campaignMapMode = 2;
        return 2;
    }
    if (!MainProgramOngameFactory || global->InitOngame() != 0) return -1;
    global->ongameMode = ONGAME_MODE_LOADED;
    global->mission = global->GetSavedMission();
    MainProgramPicture(PRGFILE_LOADING4);
    return 1;
}

}  // namespace

int16_t MainProgramWait(uint32_t ms)
{
    TIMER timer(ms);
    while (!timer.IsExpired()) {
        if (SCREEN_LeaveRequested()) return -1;
        const uint32_t left = timer.GetEnd() - plat::GetTickCount();
        plat::Sleep(left < MAINPRG_WAIT_STEP_MS ? left : MAINPRG_WAIT_STEP_MS);
    }
    return SCREEN_LeaveRequested() ? -1 : 0;
}

void MainProgramPicture(int32_t id)
{
    if (const char* path = PrgFileName(id)) ShowFullscreenPicture(path);
}

int16_t MainProgram(MAINTHREAD* record)
{
    g_gameLoaded = false;
    if (StartProgram() != 0) return -1;

    MainProgramPicture(PRGFILE_KELVOXA_GRO);
    if (MainProgramWait(MAINPRG_MAKER_MS) != 0) return Leave();
    MainProgramPicture(PRGFILE_LOGO_GRO);
    if (MainProgramWait(MAINPRG_TITLE_MS) != 0) return Leave();

    State state = State::MainMenu;
    while (state != State::End) {
        int16_t failed = 0;
        switch (state) {
        case State::Mission: state = RunMission(&failed); break;
        case State::CampaignMap: state = RunCampaignMap(&failed); break;
        case State::Briefing: state = RunBriefing(&failed); break;
        case State::GameEnd:
            g_gameLoaded = false;
            GlobalData->FreeLoadedGame();
            GlobalData->ExitOngame();
            state = State::MainMenu;
            continue;
        default: break;
        }
        if (state == State::End) return failed;
        if (state != State::MainMenu) continue;

        MAIN_MENU* menu = KNEW MAIN_MENU;
        if (!menu) return ScreenFailed("MainProgram: Cannot alloc MAIN_MENU control.");
        if (!menu->IsInitialised()) {
            delete menu;
            return ScreenFailed("MainProgram: MAIN_MENU init failed.");
        }
        menu->Run();
        delete menu;
        if (SCREEN_LeaveRequested()) return Leave();
        const uint16_t command = GlobalData->GetFlowCommand();
        if (command == FLOW_LEAVE) {
            state = State::End;
            continue;
        }
        if (command == FLOW_LOADGAME) {
            const int16_t loaded = LoadFromMainMenu();
            if (SCREEN_LeaveRequested()) return Leave();
            if (loaded < 0) return ScreenFailed("MainProgram: Ongame init failed.");
            if (loaded == 1) state = State::Mission;
            if (loaded != 2) continue;
        }
        if (GlobalData->netGame) {
            // State NETWORK: the setup screens and the network mission, then the main menu again.
            if (!MainProgramNetworkRoad) return ScreenFailed("MainProgram: Cannot alloc PROGFLOW_NET.");
            if (MainProgramNetworkRoad(record) != 0) {
                FreeStartObjects();
                return -1;
            }
            if (SCREEN_LeaveRequested()) return Leave();
            continue;
        }
        MainProgramPicture(PRGFILE_LOADING3);
        if (SCREEN_LeaveRequested()) return Leave();
        if (command == FLOW_NEWGAME) {
            // The campaign's introduction; skipped, the main menu comes back.
            uint16_t storyCommand = 0;
            if (MainProgramStory(1, "sin", GlobalData->campaignMap, &storyCommand) != 0) {
                FreeStartObjects();
                return -1;
            }
            if (SCREEN_LeaveRequested()) return Leave();
            if (storyCommand == FLOW_SKIP) {
                MainProgramPicture(PRGFILE_LOADING3);
                continue;
            }
        } else if (command != FLOW_LOADGAME) {
            return ScreenFailed("MainProgram: Ongame init failed.");
        }
        if (!MainProgramOngameFactory || GlobalData->InitOngame() != 0)
            return ScreenFailed("MainProgram: Ongame init failed.");
        state = State::CampaignMap;
    }

    FreeStartObjects();
    return 0;
}
