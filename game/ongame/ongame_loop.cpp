// The in-game screen's loop: input, the world's tick (opponent, sounds, requesters, animations,
// aims, scrolling), the program-flow commands that input and requesters leave, and drawing by
// the redraw bits.
#include "ongame.h"

#include <cstring>

#include "aims.h"
#include "anim.h"
#include "command.h"
#include "opplink.h"
#include "fcflib.h"
#include "gamegfx.h"
#include "gfxsys.h"
#include "globdata.h"
#include "inforeq.h"
#include "itemctrl.h"
#include "kelsnd.h"
#include "logsys.h"
#include "mainprg.h"
#include "mainwin.h"
#include "map.h"
#include "menus.h"
#include "netlink.h"
#include "minimap.h"
#include "objctrl.h"
#include "requestr.h"
#include "blmem.h"
#include "fcf.h"
#include "filerequ.h"
#include "savereq.h"
#include "select.h"
#include "skplayer.h"
#include "unitinfo.h"
#include "unitlist.h"
#include "womview.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "ONGAME";

enum : uint32_t {
    kLeaveWaitMs = 1000,
    // Drawing steps that change the screen image and so need a flip.
    kFlipNeeded = 0x6FD,
    kAfterRequester = 0xAD,
    // The file requester covers the map and the left edge of the side panel: the side panel with
    // the minimap's frame, label and contents, the unit panel, the item grid and the buttons are
    // drawn again with the map.
    kAfterFileRequester = 0x26FD,
};

enum : int16_t {
    kMsgSoundStart = 20,
    kMsgSoundLeave = 21,
    kListenerDx = 320,
    kListenerDy = 288,
    kItemGridX = 506,
    kItemGridY = 349,
    kCatalogueLast = 33,
    // Pictures of the picture library the requesters are drawn on.
    kPictureUnitInfo = 1,
    kPictureEquip = 2,
    kPictureInfo = 5,
    kPictureMessage = 13,
    kPatchGameMenu = 0,
};

int16_t g_catalogue = 1;

// File request purposes and the global texts that title their requesters and report a save.
enum : uint16_t {
    kPurposeLoad = 5,
    kPurposeSave = 6,
    kTextLoadTitle = 0x1FC,
    kTextSaveTitle = 0x1FD,
    kTextSaved = 0x1FF,
    kTextNotSaved = 0x200,
};
const uint32_t kSaveMessageMs = 2000;

}  // namespace

GFXOBJ16_SURFACE* ONGAME_Picture(FCFLIB_GFXOBJ* library, int32_t index)
{
    return library ? library->GetObject(index) : nullptr;
}

int16_t ONGAME::OpenModal(REQUESTER* requester)
{
    if (!requester || !GlobalData) return 0;
    if (requesterShown) requesterSwapped = 1;
    GlobalData->OpenRequester(this, requester, REQUESTER::Input);
    GlobalData->redraw.SetFlags(REDRAW_REQUESTER);
    return 1;
}

int16_t ONGAME_GetCatalogueCounter() { return g_catalogue; }
void ONGAME_SetCatalogueCounter(int16_t value) { g_catalogue = value; }

int16_t ONGAME_CopyRequestPath(const char* path)
{
    MAIN_TextBuffer[0] = '\0';
    if (!path) return -1;
    const size_t length = std::strlen(path);
    if (length == 0 || length >= MAIN_TEXTBUFFER_SIZE) return -1;
    std::memcpy(MAIN_TextBuffer, path, length + 1);
    return 0;
}

void ONGAME::Run()
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !IsInitialised()) return;

    EnterLoop(INPUT_ONGAME, HandleMouse);
    global->redraw.SetAllFlags();

    if (how == ONGAME_NETWORK && localPlayer) {
        // A station plays its own slot from the first turn on.
        ONGAME_NETLINK* link = ONGAME_GetNetLink();
        StartNetworkTurn(link ? link->LocalSlot() : static_cast<int16_t>(localPlayer->GetIndex()), 0);
    }
    SelectFirstUnit(global->currentPlayer);
    UpdateVisibility(localPlayer);
    if (atmos) atmos->Start();
    PlayMessageSound(kMsgSoundStart);
    Draw();
    // Who is out from the start is told over the drawn battlefield.
    if (how == ONGAME_NETWORK && localPlayer)
        if (ONGAME_NETLINK* link = ONGAME_GetNetLink()) link->FirstTurn(this);

    for (;;) {
        DispatchInputEvents();
        Tick();
        if (CheckAppFlags(true, view) == SCREEN_LEAVE) return;
        if (HandleMenuAction() == 1) {
            if (atmos) atmos->StopAll();
            LeaveLoop();
            return;
        }
        Draw();
        // A pass that showed nothing new sleeps, so that an idle mission does not spin a core.
        if (!presented) IdleWait();
    }
}

void ONGAME::Tick()
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !IsInitialised()) return;

    // A won or lost mission stops the computer's turn where it is.
    if (computer && result == ONGAME_PLAYING) computer->Tick();
    // A network game's flow does one step of its work per tick.
    if (ONGAME_NETLINK* link = ONGAME_GetNetLink()) link->Step();
    ShowWaitingTurnBox();
    if (command) command->RunHeld();
    if (atmos) atmos->Tick();
    if (opfirePending) FireOpportunityQueue();
    global->PollRequester();
    if (global->animSystem && global->animSystem->TickAll() > 0) global->redraw.SetFlags(REDRAW_VODS);
    if (GameSound) GameSound->Update();

    if (aimTimer.IsExpired()) {
        const int16_t r = aims ? aims->CheckPoints() : 0;
        // The aims never decide a network game: its stations decide it in their turns.
        if (r != 0 && how != ONGAME_NETWORK) {
            if (r < 0) GameLost(localPlayer);
            else GameWon(localPlayer);
            // Only a mission whose won or lost requester is open can still end; otherwise the
            // aims are asked again at the next check.
            if (result != ONGAME_PLAYING && aims) aims->Disable();
        }
        global->redraw.SetFlags(REDRAW_MINIMAPCONTENTS);
        aimTimer.Start(ONGAME_AIM_MS);
    }

    OBJ_CTRL* objects = global->objCtrl;
    if (animTimer.IsExpired()) {
        const int16_t r = objects ? objects->ProcessFrame(global->unitLib, 0, nullptr) : 0;
        if (r & 2) global->redraw.SetFlags(REDRAW_VODS);
        animTimer.Start(ONGAME_ANIM_MS);
    }
    // After the walks of this tick, whoever's they were (this station's, the computer's, the
    // server's records), so that no marker is drawn for a field that has changed.
    FollowFieldWithMarkers();

    if (scrollTimer.IsExpired()) {
        if (map) {
            const uint32_t wanted = map->ScrollFlags().Get();
            const int16_t step = global->GetIngameScrollStep();
            bool scrolled = false;
            if (wanted & SCROLL_UP) {
                map->Scroll(backgroundPicture, 0, static_cast<int16_t>(-step));
                scrolled = true;
            } else if (wanted & SCROLL_DOWN) {
                map->Scroll(backgroundPicture, 0, step);
                scrolled = true;
            }
            if (wanted & SCROLL_LEFT) {
                map->Scroll(backgroundPicture, static_cast<int16_t>(-step), 0);
                scrolled = true;
            } else if (wanted & SCROLL_RIGHT) {
                map->Scroll(backgroundPicture, step, 0);
                scrolled = true;
            }
            if (scrolled && atmos) {
                atmos->UpdateZones(map->GetScrollX() + map->GetFineX() + kListenerDx,
                                   map->GetScrollY() + map->GetFineY() + kListenerDy);
            }
        }
        if (objects) {
            const int16_t visible = objects->CheckAllVisible();
            const int16_t updated = objects->UpdateAll();
            if (visible || updated) global->redraw.SetFlags(REDRAW_VODS);
        }
        scrollTimer.Start(ONGAME_SCROLL_MS);
    }

    if (global->menuChain && global->menuChain->AnyChanged()) global->redraw.SetFlags(REDRAW_PANELS);
    global->CheckRequesterChanged();
}

void ONGAME::Draw()
{
    presented = 0;
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !IsInitialised()) return;
    KELBASE& redraw = global->redraw;
    GFXOBJ16_SURFACE* screen = App.gfx ? App.gfx->drawScreen : nullptr;

    // While a requester is open only the requester is drawn. One that took the place of another
    // since the last frame may be smaller: what the first covered is drawn again under it. One
    // that opened since the last frame stands over the screen as the pass left it: what the pass
    // asked for (a new turn's unit bar and panel under the turn's box) is drawn under it first.
    if (requesterSwapped) redraw.SetFlags(uint32_t(kAfterRequester) | REDRAW_REQUESTER);
    else if (requesterShown) global->KeepRequesterRedraw();
    requesterSwapped = 0;
    requesterShown = global->IsRequesterOpen() ? 1 : 0;
    if (redraw.TestFlags(REDRAW_SIDEPANEL)) DrawSidePanel();
    if (redraw.TestFlags(REDRAW_SELECTION) && select) select->DrawPanel();
    if (map && minimap) {
        const int16_t tileX = map->GetTileX();
        const int16_t tileY = map->GetTileY();
        if (redraw.TestFlags(REDRAW_MINIMAP)) minimap->DrawAll(tileX, tileY);
        if (redraw.TestFlags(REDRAW_MINIMAPCONTENTS)) minimap->DrawContents(tileX, tileY);
    }
    if (redraw.TestFlags(REDRAW_PANELS) && global->menuChain) global->menuChain->DrawAll();
    UNIT_LIST* units = localPlayer ? localPlayer->GetUnitList() : nullptr;
    if (redraw.TestFlags(REDRAW_ICONBAR) && units) units->DrawIconBar(ONGAME_ICONBAR_X, ONGAME_ICONBAR_Y, buttonLib);
    if (redraw.TestFlags(REDRAW_ITEMGRID) && global->itemCtrl && screen) {
        global->itemCtrl->DrawGrid(screen, localPlayer, global->itemLib, buttonLib, buttonLib, patchLib, kItemGridX,
                                   kItemGridY, units ? units->GetSelected() : nullptr);
    }
    if (redraw.TestFlags(REDRAW_TILES) && map) map->DrawVisible();
    if (redraw.TestFlags(REDRAW_VIEW) && view) view->RedrawBackground();
    if (redraw.TestFlags(REDRAW_VODS) && view) view->Update();
    if (redraw.TestFlags(REDRAW_REQUESTER) && global->IsRequesterOpen()) {
        global->DrawRequester();
        redraw.SetFlags(REDRAW_FLIP);
    }
    if (redraw.TestFlags(kFlipNeeded)) redraw.SetFlags(REDRAW_FLIP);
    if (redraw.TestFlags(REDRAW_FLIP)) {
        GFXSYS_Flip(App.gfx, GFXSYS_FLIP_WAIT);
        BlitScreenBuffers();
        presented = 1;
    }
    if (global->objCtrl) global->objCtrl->RemoveHiddenVODs();
    redraw.ResetFlags();
}

void ONGAME::DrawSidePanel()
{
    GFXOBJ16_SURFACE* screen = App.gfx ? App.gfx->drawScreen : nullptr;
    GFXOBJ16_SURFACE* panel = pictureLib ? pictureLib->GetObject(0) : nullptr;
    if (screen && panel) panel->Blit(screen->GetSurface(), 0);
}

int16_t ONGAME::HandleMenuAction()
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global) return 0;
    SK_PLAYER* current = global->currentPlayer;
    UNIT_LIST* currentUnits = current ? current->GetUnitList() : nullptr;

    const uint16_t command = global->GetFlowCommand();
    switch (command) {
    case FLOW_LEAVE:
    case FLOW_MAINMENU:
        global->CloseRequester(this);
        global->wonMission = -1;
        global->campaignMapMode = 1;
        PlayMessageSound(kMsgSoundLeave);
        MainProgramWait(kLeaveWaitMs);
        return 1;

    case FLOW_SAVEGAME:
    case FLOW_LOADGAME:
        global->ClearFlowCommand();
        if (computerTurn || how == ONGAME_NETWORK || (currentUnits && !currentUnits->AllUnitsIdle())) {
            Refuse();
            return 0;
        }
        global->CloseRequester(this);
        OpenFileRequester(command == FLOW_SAVEGAME ? kPurposeSave : kPurposeLoad);
        return 0;

    case FLOW_REQUESTER_CLOSED:
        global->ClearFlowCommand();
        if (result != ONGAME_PLAYING) global->SetFlowCommand(static_cast<uint16_t>(result));
        global->CloseRequester(this);
        global->redraw.SetFlags(kAfterRequester);
        return 0;

    case FLOW_FILEREQ_DONE:
        return FileRequesterDone();

    case FLOW_UNITINFO:
        global->ClearFlowCommand();
        // The unit is looked up by its tag: it may have been destroyed since the click.
        if (!global->IsRequesterOpen()) {
            UNIT* unit = global->FindUnit(global->infoTag);
            if (unit) {
                OpenModal(CreateUnitInfoRequester(ONGAME_Picture(pictureLib, kPictureUnitInfo), buttonLib,
                                                  static_cast<int16_t>(global->messageTextId), unit));
            }
        }
        return 0;

    case FLOW_EQUIP:
        global->ClearFlowCommand();
        if (!global->IsRequesterOpen()) {
            OpenModal(CreateEquipRequester(ONGAME_Picture(pictureLib, kPictureEquip), buttonLib,
                                           static_cast<int16_t>(global->messageTextId)));
        }
        return 0;

    case FLOW_INFO:
        global->ClearFlowCommand();
        if (!global->IsRequesterOpen())
            OpenModal(CreateInfoRequester(ONGAME_Picture(pictureLib, kPictureInfo), buttonLib, global->messageTextId));
        return 0;

    case FLOW_MESSAGE:
        global->ClearFlowCommand();
        if (!global->IsRequesterOpen()) {
            OpenModal(CreateTimedInfoRequester(ONGAME_Picture(pictureLib, kPictureMessage),
                                               static_cast<int16_t>(global->messageTextId), 0, global->messageTime));
        }
        return 0;

    case FLOW_GAMEMENU:
        global->ClearFlowCommand();
        global->CloseRequester(this);
        OpenModal(CreateGameMenuRequester(ONGAME_Picture(patchLib, kPatchGameMenu), buttonLib));
        return 0;

    case FLOW_ENDTURN:
        global->ClearFlowCommand();
        if (NextTurn(1) == 0) Refuse();
        return 0;

    case FLOW_WON:
        global->CloseRequester(this);
        if (currentUnits) {
            currentUnits->StartTurn(current);
            currentUnits->NumberStartSlots();
            currentUnits->UnloadDeployed();
        }
        global->StoreObjectsAndUnits();
        global->wonMission = missionNumber;
        global->campaignMapMode = 1;
        return 1;

    case FLOW_LOST:
        global->CloseRequester(this);
        global->wonMission = -1;
        global->campaignMapMode = 1;
        return 1;

    case FLOW_NEXTEQUIP:
        global->ClearFlowCommand();
        if (g_catalogue > kCatalogueLast) g_catalogue = 1;
        OpenModal(CreateEquipRequester(ONGAME_Picture(pictureLib, kPictureEquip), buttonLib, g_catalogue));
        ++g_catalogue;
        return 0;

    default:
        return 0;
    }
}

// ---- saving and loading -----------------------------------------------------------------------

void ONGAME::OpenFileRequester(uint16_t purpose)
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global) return;
    const uint16_t titleId = purpose == kPurposeSave ? kTextSaveTitle : kTextLoadTitle;
    const char* title = global->texts ? global->texts->GetObject(titleId) : nullptr;
    REQUESTER* requester = CreateSaveGameRequester(buttonLib, title ? title : "");
    if (!requester) return;
    global->SetFileRequestPurpose(purpose);
    if (requesterShown) requesterSwapped = 1;
    global->OpenRequester(this, requester, SAVEGAME_REQUESTER::Input);
    global->redraw.SetFlags(REDRAW_REQUESTER);
}

int16_t ONGAME::FileRequesterDone()
{
    GLOBALDATA_BASE* global = GlobalData;
    GFXFileRequester* requester = SAVEGAME_REQUESTER::GetFileRequester();
    // Closing deletes the file requester: its result is read before.
    const bool accepted = requester && requester->GetResult() == 1;
    char* path = accepted ? requester->FullPath(nullptr, 0) : nullptr;
    const bool chosen = path && ONGAME_CopyRequestPath(path) == 0;
    if (path) BL_FREEMEM(path);
    global->CloseRequester(this);
    global->redraw.SetFlags(kAfterFileRequester);
    global->ClearFlowCommand();
    const bool save = global->GetFileRequestPurpose() == kPurposeSave;
    if (!chosen) {
        // OK on a path that cannot be used is a save or a load that failed, and says so.
        if (accepted) global->PostMessage(save ? uint16_t(kTextNotSaved) : uint16_t(SAVEGAME_TEXT_NOT_LOADED), kSaveMessageMs);
        return 0;
    }
    if (save) {
        global->PostMessage(global->SaveGame(MAIN_TextBuffer, aims) != 0 ? kTextNotSaved : kTextSaved, kSaveMessageMs);
        return 0;
    }
    if (global->LoadGame(MAIN_TextBuffer) != 0) {
        // The refused file changed nothing; the player is told, as of a save that failed.
        global->PostMessage(SAVEGAME_TEXT_NOT_LOADED, kSaveMessageMs);
        return 0;
    }
    global->SetFlowCommand(global->IsIngameSave() == 1 ? FLOW_LOADED_INGAME : FLOW_LOADED_MAP);
    global->redraw.SetFlags(REDRAW_ALL);
    return 1;
}
