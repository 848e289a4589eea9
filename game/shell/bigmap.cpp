/*
 * Runs the campaign map screen. Init loads the campaign, moving past finished campaigns with the
 * between-campaign story, then builds the view, tile map, picture libraries, button panel and
 * places; any failure tears everything down through Exit. Run loops over input dispatch, Tick,
 * flow commands and Draw until a leave request or a flow command that ends the screen. Input goes
 * from the static Input callback to HandleEvent, which turns keys and clicks into flow commands,
 * place choices, unit selections and button presses. Flow commands and redraw flags in the global
 * data connect these steps to the requesters and to what Draw repaints.
 */
#include "bigmap.h"

#include <cctype>
#include <cstring>

#include "anim.h"
#include "blmem.h"
#include "clickit.h"
#include "fcf.h"
#include "fcflib.h"
#include "filectrl.h"
#include "filerequ.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "globtxt.h"
#include "inforeq.h"
#include "ioeve.h"
#include "location.h"
#include "logsys.h"
#include "mainprg.h"
#include "mainwin.h"
#include "map.h"
#include "menus.h"
#include "objctrl.h"
#include "requestr.h"
#include "savegame.h"
#include "savereq.h"
#include "skplayer.h"
#include "story.h"
#include "unit.h"
#include "unitinfo.h"
#include "unitlist.h"
#include "womview.h"

namespace {

// Picture indices into m_pictureLib, the panel's id, the view's layer count and size, its offset
// on screen, and where the version text is shown when 'V' is pressed.
enum : int16_t {
    kPictureSidePanel = 0,
    kPictureUnitInfo = 1,
    kPictureEquip = 2,
    kPictureInfoA = 3,
    kPictureMessage = 5,
    kPictureInfoB = 8,
    kPictureGameMenu = 10,
    kPictureInfoClosed = 11,
    kPanelId = 1,
    kViewLayers = 4,
    kViewWidth = 640,
    kViewHeight = 576,
    kScreenOffset = 7,
    kVersionX = 8,
    kVersionY = 418,
};
// The purpose is stored with SetFileRequestPurpose when the file requester opens and read back in
// FileRequesterDone; the text ids give the requester title and the save result message.
enum : uint16_t {
    kPurposeLoad = 5,
    kPurposeSave = 6,
    kTextLoadTitle = 508,
    kTextSaveTitle = 509,
    kTextSaved = 511,
    kTextNotSaved = 512,
};
// The animation timer's period; object frames advance at most once per period.
const uint32_t kAnimMs = 15;
// How long the map's posted messages stay up.
const uint32_t kMessageMs = 2000;
// The whole game thread sleeps this long while the version text is shown.
const uint32_t kVersionWaitMs = 8000;
// Redraw flag sets handed to redraw.SetFlags after a requester closes and after a successful load.
const uint32_t kAfterRequester = 0xAD;
const uint32_t kAfterLoad = 0xED;
// Moving a unit between mission group and reserve changes both the grid and the icon bar, so both
// are repainted.
const uint32_t kUnitRedraw = REDRAW_RESERVE | REDRAW_ICONBAR;

// Null when there is no global data; BuildCampaign and BIGMAP_ModifyStoreLocations both check for
// it.
uint8_t* StoreBytes() { return GlobalData ? reinterpret_cast<uint8_t*>(GlobalData->store) : nullptr; }

// Little-endian signed 16-bit read: bytes 0x05 0x00 give 5, bytes 0xFF 0xFF give -1.
int16_t StoreU16(const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); }

// Null when the program has no path for the file or the library fails to load; a loaded library is
// released in Exit with FreePictureLibrary.
FCFLIB_GFXOBJ* LoadKeyedLibrary(int32_t file)
{
    FCFLIB_GFXOBJ* library = nullptr;
    const char* path = PrgFileName(file);
    if (!path || LoadPictureLibrary(&library, path) != 0) return nullptr;
    return library;
}

// A missing library gives a null picture, which Draw and the requester factories receive as is.
GFXOBJ16_SURFACE* Picture(FCFLIB_GFXOBJ* library, int32_t index)
{
    return library ? library->GetObject(index) : nullptr;
}

// Runs the story "sin" of the campaign between two campaigns; -1 when it cannot be shown.
int16_t RunCampaignStory(int16_t campaign)
{
    // Success is 0 only once the story has been faded in, run, faded out and deleted.
    STORY_FULLSCREEN* story = MainProgramNewStory(1, "sin", campaign);
    if (!story) return -1;
    const char* fade = PrgFileName(PRGFILE_LOADING1);
    story->FadeIn(fade);
    story->Run();
    story->FadeOut(fade);
    delete story;
    return 0;
}

}  // namespace

// The deployed region runs from its start up to the reserve count field, and the reserve region up
// to the location count field, so the sizes follow from that layout order. Each count comes from
// the store's own 16-bit field. A null store gives a default view.
SZENARIO_STORE_VIEW BIGMAP_StoreView(const uint8_t* store)
{
    SZENARIO_STORE_VIEW view;
    if (!store) return view;
    view.locations = store + STORE_OFS_LOCATIONS;
    view.locationBytes = STORE_MAX_LOCATIONS * LOCATION_RECORD_SIZE;
    view.locationCount = StoreU16(store + STORE_OFS_LOCATION_COUNT);
    view.deployed.bytes = store + STORE_OFS_DEPLOYED;
    view.deployed.size = STORE_OFS_RESERVE_COUNT - STORE_OFS_DEPLOYED;
    view.deployed.count = StoreU16(store + STORE_OFS_DEPLOYED_COUNT);
    view.reserve.bytes = store + STORE_OFS_RESERVE;
    view.reserve.size = STORE_OFS_LOCATION_COUNT - STORE_OFS_RESERVE;
    view.reserve.count = StoreU16(store + STORE_OFS_RESERVE_COUNT);
    return view;
}

// Each record is written back to its own slot: record 3 goes to STORE_OFS_LOCATIONS + 3 *
// LOCATION_RECORD_SIZE. A count of zero or below leaves the store untouched.
void BIGMAP_ModifyStoreLocations(uint8_t* store, int16_t wonMission)
{
    if (!store) return;
    LOCATION_RECORD records[SZENARIO_MAX_LOCATIONS];
    const int16_t count = SzenarioStoreLocations(BIGMAP_StoreView(store), records);
    if (count <= 0) return;
    SZENARIO_BASE::ModifyLocations(records, count, wonMission);
    for (int16_t i = 0; i < count; ++i)
        LocationRecordWrite(records[i], store + STORE_OFS_LOCATIONS + size_t(i) * LOCATION_RECORD_SIZE,
                            LOCATION_RECORD_SIZE);
}

BIG_MAP::BIG_MAP(GFXOBJ16_SURFACE* background, int16_t campaign, int16_t mode, int16_t wonMission)
    : m_animTimer(kAnimMs)
{
    // Cleared first, so an Init that fails part way leaves the object uninitialised; callers test
    // IsInitialised.
    ClearInitialised();
    Init(background, campaign, mode, wonMission);
}

// Releases through Exit whatever Init managed to build.
BIG_MAP::~BIG_MAP() { BIG_MAP::Exit(); }

// Logs the line when one is given, tears down the partial state and returns -1, so an Init step
// can end with return Fail(...).
int16_t BIG_MAP::Fail(const char* line)
{
    if (line) LOG_Write(GameLog, LOG_ERROR, "%s", line);
    Exit();
    return -1;
}

// Early checks return -1 without Exit, because nothing has been built yet. Every later failure
// goes through Fail or Exit.
int16_t BIG_MAP::Init(GFXOBJ16_SURFACE* background, int16_t campaign, int16_t mode, int16_t wonMission)
{
    ClearInitialised();
    SetInputCallback(nullptr);
    m_selected = nullptr;
    m_unitPanel = 0;
    m_background = background;
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !global->szenario || !global->objCtrl || !App.gfx) return -1;
    SZENARIO_BASE* szenario = global->szenario;
    // Taken whether or not this map is built, so that it never reaches another one.
    const int16_t chosenPlace = global->chosenPlace;
    global->chosenPlace = -1;

    // 2. The campaign to show: a finished campaign hands on to the next one.
    for (;;) {
        // Each round frees the previous round's data before loading the campaign it now points to.
        szenario->FreeSzenario();
        global->ClearFlowCommand();
        if (szenario->LoadSzenario(campaign) != 0) return Fail("MAP_BASE::Init: Cannot load szenario data.");
        // A saved game becomes mode 1 with no won mission, so the second round stops at the break.
        // Example: Init with campaign 100 and a save from 101 loads 100, reads the store, then
        // loops to load 101.
        if (mode == 2) {
            if (global->LoadIngameStore() != 0) return Fail("MAP_BASE::Init: Cannot load szenario data.");
            const int16_t saved = global->GetSavedCampaign();
            mode = 1;
            wonMission = -1;
            if (saved != campaign) {
                campaign = saved;
                global->campaignMap = campaign;
                continue;   // the saved game's campaign header
            }
            break;
        }
        SZENARIO_HEADER* header = szenario->GetSzenarioHeader();
        // The campaign's final mission was won. With no next campaign, the object is marked
        // initialised with nothing built and only FLOW_WON set; Run would then draw nothing, so
        // the caller checks the flow command.
        if (mode == 1 && wonMission >= 0 && header && wonMission == header->finalMission) {
            if (header->nextSzenario == -1) {
                global->SetFlowCommand(FLOW_WON);
                m_campaign = campaign;
                SetInitialised();
                return 0;
            }
            // Only next campaigns from 0 to SAVEGAME_MAX_NUMBER are accepted.
            if (header->nextSzenario < 0 || header->nextSzenario > int16_t(SAVEGAME_MAX_NUMBER))
                return Fail("MAP_BASE::Init: Cannot load szenario data.");
            campaign = header->nextSzenario;
            global->campaignMap = campaign;
            if (RunCampaignStory(campaign) != 0) {
                Exit();
                return -1;
            }
            // The next campaign starts new: mode 0 generates its places instead of restoring them
            // from the store.
            mode = 0;
            wonMission = -1;
            global->ClearFlowCommand();
            continue;
        }
        break;
    }
    m_campaign = campaign;
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;

    // 3. The view.
    m_view = KNEW WOM_VIEW_GFX(App.gfx, kViewLayers, 0, 0, kViewWidth, kViewHeight, screen, nullptr);
    if (!m_view) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot alloc view.");
        return -1;
    }
    if (!m_view->IsOk()) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: View init failed.");
        Exit();
        return -1;
    }
    // Objects draw into this view; Exit resets the pointer to null.
    global->objCtrl->SetView(m_view);

    // 4. The map's tiles.
    char name[FILECTRL_NAMELEN];
    const char* partPath = nullptr;
    // The tile library's name is built from "sze", the campaign and ".bcf" and then looked up. If
    // either step fails, partPath stays null and Init fails.
    if (SzenarioFileName(name, sizeof name, "sze", campaign, ".bcf") == 0 && global->fileCtrl)
        partPath = global->fileCtrl->Find(name, nullptr);
    m_partLib = KNEW FCFLIB_GFXOBJ;
    if (!m_partLib) return Fail("MAP_BASE::Init: Cannot alloc part library.");
    if (!partPath || m_partLib->Load(partPath, FCF_LOAD_OBJECTS) != 0)
        return Fail("MAP_BASE::Init: Cannot load part library.");

    // 5. The view's part of the screen.
    m_view->SetViewRect(0, 0, BIGMAP_VIEW_WIDTH, BIGMAP_VIEW_HEIGHT);
    m_view->SetScreenPosition(kScreenOffset, kScreenOffset);
    m_view->SetOrigin(0, 0);
    m_view->SetBackground(background);

    // 6. The map.
    m_map = KNEW MAP(m_view, BIGMAP_TILES, BIGMAP_TILES, 0, 0);
    if (!m_map) return Fail("BIG_MAP::Cannot alloc MAP.");
    if (!m_map->IsInitialised()) return Fail("BIG_MAP::Init failed.");
    m_map->SetTarget(background);
    m_map->SetPartLib(m_partLib);
    m_map->SetDefaultParts();
    global->objCtrl->SetMap(m_map);

    // 7. The picture libraries.
    m_locationLib = LoadKeyedLibrary(PRGFILE_LOCATION);
    if (!m_locationLib) return Fail("MAP_BASE::Init: Cannot load location library.");
    m_buttonLib = LoadKeyedLibrary(PRGFILE_SZEBUT);
    if (!m_buttonLib) return Fail(nullptr);
    m_pictureLib = LoadKeyedLibrary(PRGFILE_SZEPIC);
    if (!m_pictureLib) return Fail(nullptr);

    // 8. The panel.
    if (!global->menuChain) return Fail(nullptr);
    // The panel is deleted here only when its own initialisation fails; once added, the menu chain
    // holds it, and Exit empties the chain.
    MENU_PANEL* panel = KNEW MENU_PANEL(screen, m_buttonLib, &BUTTONS_BIG_MAP, kPanelId);
    if (!panel) return Fail("BIG_MAP::Cannot alloc menu.");
    if (!panel->IsInitialised()) {
        delete panel;
        return Fail("BIG_MAP::Init menu failed.");
    }
    global->menuChain->AddPanel(panel);

    // 9. The campaign.
    if (BuildCampaign(mode, wonMission) != 0) {
        Exit();
        return -1;
    }
    // Back from the briefing the place the mission was started from is chosen again (its limit
    // too), as the player left it.
    if (chosenPlace >= 0) {
        // Places are matched by tag; when no place has the saved tag, nothing is chosen.
        for (LIST_NODE* n = global->objCtrl->GetList()->GetHead(); n; n = n->GetNext()) {
            LOCATION* location = dynamic_cast<LOCATION*>(static_cast<OBJ_BASE*>(n));
            if (location && int16_t(location->GetTag()) == chosenPlace) {
                ChoosePlace(location);
                break;
            }
        }
    }

    // SetInitialised comes last, so it is set only when every step has succeeded.
    m_animTimer.Start(kAnimMs);
    SetInitialised();
    return 0;
}

int16_t BIG_MAP::BuildCampaign(int16_t mode, int16_t wonMission)
{
    GLOBALDATA_BASE* global = GlobalData;
    SZENARIO_BASE* szenario = global->szenario;
    // Mode 0 generates new places. Any other mode restores them from the in-game store; a won
    // mission first opens its places in the store so the restore already sees them.
    if (mode == 0) {
        if (szenario->GenerateSzenario(global->objCtrl, m_locationLib, global->currentPlayer) != 0) {
            LOG_Write(GameLog, LOG_ERROR, "MAP_BASE::Init: Cannot generate szenario data.");
            return -1;
        }
        return 0;
    }
    uint8_t* store = StoreBytes();
    if (wonMission >= 0) BIGMAP_ModifyStoreLocations(store, wonMission);
    if (!store || szenario->RestoreSzenario(BIGMAP_StoreView(store), global->objCtrl, m_locationLib,
                                            global->currentPlayer) != 0) {
        LOG_Write(GameLog, LOG_ERROR, "MAP_BASE::Init: Cannot restore szenario data.");
        return -1;
    }
    // The rest of the scenario block is restored only after the places have been restored.
    global->RestoreScenarioBlock(store);
    return 0;
}

// Panels, objects and units are removed before the libraries, map and view they draw with are
// freed. The object control's view and map pointers are reset last so it keeps neither deleted
// object. Every member is nulled, so calling Exit again from Fail or the destructor frees nothing
// twice.
void BIG_MAP::Exit()
{
    GLOBALDATA_BASE* global = GlobalData;
    if (global) {
        if (global->requester) global->CloseRequester(this);
        if (global->playerCtrl && global->objCtrl) RemoveAllUnits(global->playerCtrl, global->objCtrl);
        if (global->objCtrl) global->objCtrl->RemoveAll();
        if (global->menuChain) global->menuChain->RemoveAll();
    }
    m_selected = nullptr;
    FreePictureLibrary(m_pictureLib);
    m_pictureLib = nullptr;
    FreePictureLibrary(m_buttonLib);
    m_buttonLib = nullptr;
    FreePictureLibrary(m_locationLib);
    m_locationLib = nullptr;
    FreePictureLibrary(m_partLib);
    m_partLib = nullptr;
    delete m_map;
    m_map = nullptr;
    delete m_view;
    m_view = nullptr;
    if (global && global->objCtrl) {
        global->objCtrl->SetView(nullptr);
        global->objCtrl->SetMap(nullptr);
    }
    ClearInitialised();
}

void BIG_MAP::Run()
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !IsInitialised()) return;
    // Everything is flagged for redraw before the first frame so the whole screen is drawn once.
    EnterLoop(BIGMAP_INPUT_CONTEXT, Input);
    global->redraw.SetAllFlags();
    Draw();
    for (;;) {
        DispatchInputEvents();
        Tick();
        // When the display had to be restored, all flags are set so the next Draw repaints
        // everything.
        if (RestoreDisplay(m_view)) global->redraw.SetAllFlags();
        if (SCREEN_LeaveRequested()) return;
        // A leaving flow command (start the mission, leave, or a successful load) saves the
        // in-game store before the loop is left.
        if (HandleFlowCommand() == 1) {
            global->CreateIngameStore();
            LeaveLoop();
            return;
        }
        Draw();
        // The loop waits only when Draw flipped nothing, so frames that draw are not slowed.
        if (!m_presented) IdleWait();
    }
}

void BIG_MAP::Tick()
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !IsInitialised()) return;
    // Any animation that ticks asks for the objects to be redrawn.
    if (global->animSystem && global->animSystem->TickAll() > 0) global->redraw.SetFlags(REDRAW_VODS);
    if (m_map) {
        const uint32_t flags = m_map->ScrollFlags().Get();
        const int16_t step = global->GetScrollStep();
        // Each scroll flag moves the map by one step, so two flags together scroll diagonally,
        // e.g. up and left.
        if (flags & SCROLL_UP) m_map->Scroll(m_background, 0, int16_t(-step));
        if (flags & SCROLL_DOWN) m_map->Scroll(m_background, 0, step);
        if (flags & SCROLL_LEFT) m_map->Scroll(m_background, int16_t(-step), 0);
        if (flags & SCROLL_RIGHT) m_map->Scroll(m_background, step, 0);
    }
    // Object frames advance only when the timer has run out, and the timer restarts right after.
    if (m_animTimer.IsExpired()) {
        if (global->objCtrl) global->objCtrl->ProcessFrame(nullptr, 0, nullptr);
        m_animTimer.Start(kAnimMs);
    }
    if (global->menuChain && global->menuChain->AnyChanged()) global->redraw.SetFlags(REDRAW_PANELS);
    global->PollRequester();
    global->CheckRequesterChanged();
}

// Flags are tested from back to front. Every layer that draws sets FLIP, and redrawn tiles also
// set VIEW, so the background is rebuilt in the same call. ResetFlags at the end uses up all
// flags; m_presented is 1 only when the call flipped.
void BIG_MAP::Draw()
{
    m_presented = 0;
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !IsInitialised() || !App.gfx) return;
    KELBASE& redraw = global->redraw;
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    UNIT_LIST* units = global->currentPlayer ? global->currentPlayer->GetUnitList() : nullptr;

    global->KeepRequesterRedraw();
    if (global->objCtrl) global->objCtrl->RemoveHiddenVODs();
    if (redraw.TestFlags(REDRAW_SIDEPANEL)) {
        if (GFXOBJ16_SURFACE* panel = Picture(m_pictureLib, kPictureSidePanel); panel && screen)
            panel->Blit(screen->GetSurface(), 0);
        redraw.SetFlags(REDRAW_FLIP);
    }
    if (redraw.TestFlags(REDRAW_ICONBAR) && units) {
        units->DrawIconBar(BIGMAP_ICONBAR_X, BIGMAP_ICONBAR_Y, m_buttonLib);
        redraw.SetFlags(REDRAW_FLIP);
    }
    if (redraw.TestFlags(REDRAW_RESERVE) && units && screen) {
        units->DrawGrid(screen, m_buttonLib, BIGMAP_GRID_X, BIGMAP_GRID_Y);
        redraw.SetFlags(REDRAW_FLIP);
    }
    if (redraw.TestFlags(REDRAW_PANELS) && global->menuChain) {
        global->menuChain->DrawAll();
        redraw.SetFlags(REDRAW_FLIP);
    }
    if (redraw.TestFlags(REDRAW_TILES) && m_map) {
        m_map->DrawVisible();
        redraw.SetFlags(REDRAW_VIEW | REDRAW_FLIP);
    }
    if (redraw.TestFlags(REDRAW_VIEW) && m_view) {
        m_view->RedrawBackground();
        redraw.SetFlags(REDRAW_FLIP);
    }
    if (redraw.TestFlags(REDRAW_VODS) && m_view) {
        m_view->Update();
        redraw.SetFlags(REDRAW_FLIP);
    }
    if (redraw.TestFlags(REDRAW_LOCATIONINFO) && m_selected) {
        // A place with LOCATION_GROUP_A set draws picture 11 alone with a last argument of 1; any
        // other place draws pictures 3 and 8 with 0.
        if (m_selected->GetStatus() & LOCATION_GROUP_A)
            m_selected->DrawInfo(m_buttonLib, Picture(m_pictureLib, kPictureInfoClosed), nullptr, 1);
        else
            m_selected->DrawInfo(m_buttonLib, Picture(m_pictureLib, kPictureInfoA),
                                 Picture(m_pictureLib, kPictureInfoB), 0);
        redraw.SetFlags(REDRAW_FLIP);
    }
    // The unit's panel lies on the place's when the unit was chosen after it: drawn again
    // whenever the side panel or the place's panel has been drawn over it.
    UNIT* shownUnit = (m_unitPanel && units) ? units->GetSelected() : nullptr;
    if (shownUnit && redraw.TestFlags(REDRAW_SIDEPANEL | REDRAW_LOCATIONINFO)) {
        shownUnit->DrawInfoPanel(m_pictureLib, m_buttonLib);
        redraw.SetFlags(REDRAW_FLIP);
    }
    // The requester is drawn last so it lies over everything else.
    if (redraw.TestFlags(REDRAW_REQUESTER) && global->IsRequesterOpen()) {
        global->DrawRequester();
        redraw.SetFlags(REDRAW_FLIP);
    }
    if (redraw.TestFlags(REDRAW_FLIP)) {
        // The flip waits, and then the screen buffers are copied.
        GFXSYS_Flip(App.gfx, GFXSYS_FLIP_WAIT);
        BlitScreenBuffers();
        m_presented = 1;
    }
    redraw.ResetFlags();
}

void BIG_MAP::Input(void* event)
{
    GLOBALDATA_BASE* global = GlobalData;
    // The static callback forwards only while the map's input context is active and a map is
    // registered in the global data.
    if (!global || !global->bigMap || global->GetInputContext() != BIGMAP_INPUT_CONTEXT) return;
    global->bigMap->HandleEvent(event);
}

void BIG_MAP::HandleEvent(void* argument)
{
    IOEVE* event = static_cast<IOEVE*>(argument);
    GLOBALDATA_BASE* global = GlobalData;
    if (!event || !global || global->GetInputContext() != BIGMAP_INPUT_CONTEXT) return;
    if (global->SwallowHeldRelease(event)) return;
    const uint32_t kind = event->kind.Get();
    // Coordinates are read as signed 16-bit and then widened, so 0xFFFF becomes -1 and not 65535.
    const int32_t x = static_cast<int16_t>(event->x);
    const int32_t y = static_cast<int16_t>(event->y);

    if (kind & IOEVE_CHAR) {
        // Only characters below 0x80 are upper-cased, so 'v' and 'V' both show the version.
        if (event->character < 0x80) event->character = static_cast<uint16_t>(std::toupper(event->character));
        switch (event->character) {
        // Escape (27) opens the game menu through the flow command.
        case 27: global->SetFlowCommand(FLOW_GAMEMENU); return;
        case 'V':
            if (global->fonts) {
                global->fonts->SelectFont(2);
                ShowVersionInfo(kVersionX, kVersionY, global->fonts->GetStrFmt(5));
            }
            // Blocks the game thread for the whole wait, then repaints everything the version text
            // covered.
            TIMING_Sleep(kVersionWaitMs);
            global->redraw.SetAllFlags();
            return;
        case 'L': global->SetFlowCommand(FLOW_LOADGAME); return;
        case 'S': global->SetFlowCommand(FLOW_SAVEGAME); return;
        default: return;
        }
    }
    if (!(kind & IOEVE_MOUSE)) return;

    // Moving the mouse only scrolls at the screen edges and updates button hover.
    if (kind & IOEVE_MOVE) {
        SCREEN_EdgeScroll(m_map, x, y, BIGMAP_EDGE_LEFT, BIGMAP_EDGE_TOP, BIGMAP_EDGE_RIGHT, BIGMAP_EDGE_BOTTOM);
        if (global->menuChain && global->menuChain->HoverAll(int16_t(x), int16_t(y)) == 1)
            global->redraw.SetFlags(REDRAW_PANELS);
        return;
    }

    const uint32_t buttons = event->buttons.Get();
    const uint32_t leftUp = IOEVE_BTN_LEFT | IOEVE_BTN_UP;
    const uint32_t rightUp = IOEVE_BTN_RIGHT | IOEVE_BTN_UP;
    // A left release is tried in order: map area (x below 487 and y below 435), icon bar, reserve
    // grid, then panel buttons. A click at (300, 200) stops at ClickLocation even when no place is
    // there.
    if ((buttons & leftUp) == leftUp) {
        if (x < BIGMAP_MAP_RIGHT && y < BIGMAP_MAP_BOTTOM) {
            ClickLocation(x, y);
            return;
        }
        if (ClickUnitIcon(x, y, 0) || ClickReserveUnit(x, y, 0)) return;
        CLICKIT_BUTTON* button = global->menuChain ? global->menuChain->FindButtonAt(int16_t(x), int16_t(y)) : nullptr;
        if (button) {
            button->SetPressed();
            PressButton(int16_t(button->GetId()));
        }
        return;
    }
    // A right release also asks for the unit's info screen, first in the icon bar and then in the
    // grid.
    if ((buttons & rightUp) == rightUp) {
        if (!ClickUnitIcon(x, y, 1)) ClickReserveUnit(x, y, 1);
    }
}

void BIG_MAP::PressButton(int16_t id)
{
    GLOBALDATA_BASE* global = GlobalData;
    UNIT_LIST* units = global->currentPlayer ? global->currentPlayer->GetUnitList() : nullptr;
    UNIT* selected = units ? units->GetSelected() : nullptr;
    switch (id) {
    // Starting a mission is checked in order: a place is chosen, it has LOCATION_GROUP_A set, and
    // the deployed units do not exceed its limit. With a limit of 4, five deployed units are
    // refused and four are accepted. On success the store is saved first and the mission and place
    // tag are kept for the return.
    case 2:
        if (!m_selected) {
            global->PostMessage(BIGMAP_TEXT_NO_PLACE, kMessageMs);
            OnRefused();
        } else if (!(m_selected->GetStatus() & LOCATION_GROUP_A)) {
            global->PostMessage(BIGMAP_TEXT_CLOSED, kMessageMs);
            OnRefused();
        } else if (units && units->GetDeployedCount() > units->GetCapacity()) {
            global->PostMessage(BIGMAP_TEXT_TOO_MANY, kMessageMs);
            OnRefused();
        } else {
            global->CreateIngameStore();
            global->mission = m_selected->GetMission();
            global->chosenPlace = int16_t(m_selected->GetTag());
            global->SetFlowCommand(FLOW_GOON);
        }
        return;
    case 3: global->SetFlowCommand(FLOW_GAMEMENU); return;
    // A selected unit implies a unit list, so units is non-null here. Button 4 only adds a unit
    // that is not deployed, button 5 only removes one that is.
    case 4:
        if (!selected) return;
        if (!selected->IsDeployed()) {
            units->Add(selected);
            units->SetSelected(nullptr);
            global->redraw.SetFlags(kUnitRedraw);
        } else {
            OnRefused();
        }
        return;
    case 5:
        if (!selected) return;
        if (selected->IsDeployed()) {
            units->Remove(selected);
            units->SetSelected(nullptr);
            global->redraw.SetFlags(kUnitRedraw);
        } else {
            OnRefused();
        }
        return;
    case 6:
        if (units) units->BarScrollUp();
        global->redraw.SetFlags(REDRAW_ICONBAR);
        return;
    case 7:
        if (units) units->BarScrollDown();
        global->redraw.SetFlags(REDRAW_ICONBAR);
        return;
    case 8:
        if (units) units->GridScrollUp();
        global->redraw.SetFlags(REDRAW_RESERVE);
        return;
    case 9:
        if (units) units->GridScrollDown();
        global->redraw.SetFlags(REDRAW_RESERVE);
        return;
    // Any other button only gets its panel repainted.
    default: global->redraw.SetFlags(REDRAW_PANELS); return;
    }
}

int16_t BIG_MAP::ClickLocation(int32_t x, int32_t y)
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!m_map || !global->objCtrl) return 0;
    // Only a place can be chosen: other objects under the point (an animation, a marker) are
    // passed over, and a place beneath them is still found.
    const int32_t mx = m_map->ScreenToMapX(x), my = m_map->ScreenToMapY(y);
    LOCATION* location = nullptr;
    for (OBJ_BASE* object = global->objCtrl->FindNextObjectAt(nullptr, mx, my); object && !location;
         object = global->objCtrl->FindNextObjectAt(object, mx, my))
        location = dynamic_cast<LOCATION*>(object);
    if (!location) return 0;
    ChoosePlace(location);
    return 1;
}

// The place's record value becomes the mission group's limit. m_unitPanel is cleared so the
// place's panel, and not the unit's, is drawn on top.
void BIG_MAP::ChoosePlace(LOCATION* location)
{
    GLOBALDATA_BASE* global = GlobalData;
    if (UNIT_LIST* units = global->currentPlayer ? global->currentPlayer->GetUnitList() : nullptr)
        units->SetCapacity(location->GetRecordValue());
    m_selected = location;
    m_unitPanel = 0;
    global->redraw.SetFlags(REDRAW_LOCATIONINFO);
}

int16_t BIG_MAP::ClickUnitIcon(int32_t x, int32_t y, int16_t info)
{
    GLOBALDATA_BASE* global = GlobalData;
    UNIT_LIST* units = global->currentPlayer ? global->currentPlayer->GetUnitList() : nullptr;
    // Hit-tested at the same origin Draw uses for the icon bar.
    UNIT* unit = units ? units->IconBarHit(BIGMAP_ICONBAR_X, BIGMAP_ICONBAR_Y, int16_t(x), int16_t(y)) : nullptr;
    return SelectUnit(units, unit, info);
}

int16_t BIG_MAP::ClickReserveUnit(int32_t x, int32_t y, int16_t info)
{
    GLOBALDATA_BASE* global = GlobalData;
    UNIT_LIST* units = global->currentPlayer ? global->currentPlayer->GetUnitList() : nullptr;
    // Hit-tested at the same origin Draw uses for the reserve grid.
    UNIT* unit = units ? units->GridHit(BIGMAP_GRID_X, BIGMAP_GRID_Y, int16_t(x), int16_t(y)) : nullptr;
    return SelectUnit(units, unit, info);
}

int16_t BIG_MAP::SelectUnit(UNIT_LIST* units, UNIT* unit, int16_t info)
{
    GLOBALDATA_BASE* global = GlobalData;
    // unit is non-null only when units is, so units can be used below.
    if (!unit) return 0;
    units->SetSelected(unit);
    // Only the unit's tag, type and pointer are kept here; HandleFlowCommand looks the unit up
    // again by tag before opening its info screen.
    if (info) {
        global->SetFlowCommand(FLOW_UNITINFO);
        global->messageTextId = uint16_t(unit->GetType());
        global->infoObject = unit;
        global->infoTag = unit->GetTag();
    }
    unit->DrawInfoPanel(m_pictureLib, m_buttonLib);
    m_unitPanel = 1;
    global->redraw.SetFlags(kUnitRedraw);
    return 1;
}

int16_t BIG_MAP::OpenModal(void* requester)
{
    GLOBALDATA_BASE* global = GlobalData;
    // A factory that returned null opens nothing and gives 0.
    if (!requester) return 0;
    global->OpenRequester(this, static_cast<REQUESTER*>(requester), REQUESTER::Input);
    global->redraw.SetFlags(REDRAW_REQUESTER);
    return 1;
}

void BIG_MAP::OpenFileRequester(uint16_t purpose)
{
    GLOBALDATA_BASE* global = GlobalData;
    // The command is cleared first so the requester is not opened again on every frame; any open
    // requester is closed before this one.
    global->ClearFlowCommand();
    if (global->IsRequesterOpen()) global->CloseRequester(this);
    const uint16_t titleId = purpose == kPurposeSave ? kTextSaveTitle : kTextLoadTitle;
    const char* title = global->texts ? global->texts->GetObject(titleId) : nullptr;
    // The title falls back to an empty string when the text is missing.
    REQUESTER* requester = CreateSaveGameRequester(m_buttonLib, title ? title : "");
    if (!requester) return;
    global->OpenRequester(this, requester, SAVEGAME_REQUESTER::Input);
    global->SetFileRequestPurpose(purpose);
    global->redraw.SetFlags(REDRAW_REQUESTER);
}

int16_t BIG_MAP::FileRequesterDone()
{
    GLOBALDATA_BASE* global = GlobalData;
    GFXFileRequester* requester = SAVEGAME_REQUESTER::GetFileRequester();
    char* path = nullptr;
    if (requester && requester->GetResult() == 1) path = requester->FullPath(nullptr, 0);
    // The chosen path goes into the shared text buffer only when it fits.
    bool chosen = false;
    if (path) {
        const size_t length = std::strlen(path);
        // The path must leave room for its terminating zero: a length equal to
        // MAIN_TEXTBUFFER_SIZE is refused.
        chosen = length > 0 && length < MAIN_TEXTBUFFER_SIZE;
        if (chosen) std::memcpy(MAIN_TextBuffer, path, length + 1);
        BL_FREEMEM(path);
    }
    uint16_t message = 0;
    const bool accepted = requester && requester->GetResult() == 1;
    if (accepted && global->GetFileRequestPurpose() == kPurposeSave) {
        // A path that does not fit is a save that failed, and says so.
        message = (!chosen || global->SaveCampaign(MAIN_TextBuffer) != 0) ? kTextNotSaved : kTextSaved;
    } else if (accepted && global->GetFileRequestPurpose() == kPurposeLoad) {
        if (chosen && global->LoadGame(MAIN_TextBuffer) == 0) {
            // A successful load returns 1, so Run saves the in-game store and leaves the screen
            // with the loaded flow command.
            global->SetFlowCommand(global->IsIngameSave() == 1 ? FLOW_LOADED_INGAME : FLOW_LOADED_MAP);
            global->CloseRequester(this);
            global->redraw.SetFlags(kAfterLoad);
            return 1;
        }
        // The refused file changed nothing; the player is told, as of a save that failed.
        message = SAVEGAME_TEXT_NOT_LOADED;
    }
    // Every other outcome, whether cancelled, saved or a failed load, closes the requester,
    // repaints everything and clears the command before showing any message.
    global->CloseRequester(this);
    global->redraw.SetAllFlags();
    global->ClearFlowCommand();
    if (message) global->PostMessage(message, kMessageMs);
    return 0;
}

int16_t BIG_MAP::HandleFlowCommand()
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global) return 0;
    switch (global->GetFlowCommand()) {
    // Starting the mission and leaving both end the screen; Run then saves the store and leaves
    // the loop.
    case FLOW_GOON:
    case FLOW_LEAVE:
        global->CloseRequester(this);
        return 1;
    case FLOW_SAVEGAME: OpenFileRequester(kPurposeSave); return 0;
    case FLOW_LOADGAME: OpenFileRequester(kPurposeLoad); return 0;
    // Each of the remaining commands is cleared before it acts, so it runs only once.
    case FLOW_REQUESTER_CLOSED:
        global->ClearFlowCommand();
        global->CloseRequester(this);
        global->redraw.SetFlags(kAfterRequester);
        return 0;
    case FLOW_FILEREQ_DONE: return FileRequesterDone();
    // Unit info, equipment and message requesters open only when no other requester is open, while
    // the game menu replaces one that is.
    case FLOW_UNITINFO:
        global->ClearFlowCommand();
        if (!global->IsRequesterOpen()) {
            // The unit is looked up again by its tag.
            if (UNIT* unit = global->FindUnit(global->infoTag))
                OpenModal(CreateUnitInfoRequester(Picture(m_pictureLib, kPictureUnitInfo), m_buttonLib,
                                                  int16_t(global->messageTextId), unit));
        }
        return 0;
    case FLOW_EQUIP:
        global->ClearFlowCommand();
        if (!global->IsRequesterOpen())
            OpenModal(CreateEquipRequester(Picture(m_pictureLib, kPictureEquip), m_buttonLib,
                                           int16_t(global->messageTextId)));
        return 0;
    case FLOW_GAMEMENU:
        global->ClearFlowCommand();
        if (global->IsRequesterOpen()) global->CloseRequester(this);
        OpenModal(CreateMapMenuRequester(Picture(m_pictureLib, kPictureGameMenu), m_buttonLib));
        return 0;
    case FLOW_MESSAGE:
        global->ClearFlowCommand();
        if (!global->IsRequesterOpen())
            OpenModal(CreateTimedInfoRequester(Picture(m_pictureLib, kPictureMessage), int16_t(global->messageTextId), 0,
                                               global->messageTime));
        return 0;
    default: return 0;
    }
}
