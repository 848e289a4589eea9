// The in-game screen's set-up and tear-down: everything a mission needs is built in one fixed
// order from the mission's files and the program's data files, and taken down in reverse.
#include "ongame.h"

#include <cstdio>

#include "anim.h"
#include "blmem.h"
#include "command.h"
#include "opplink.h"
#include "fcf.h"
#include "fcflib.h"
#include "fieldhook.h"
#include "filectrl.h"
#include "gamefeld.h"
#include "gamegfx.h"
#include "gfxsys.h"
#include "globdata.h"
#include "hit.h"
#include "item.h"
#include "itemctrl.h"
#include "kelsnd.h"
#include "lebytes.h"
#include "logsys.h"
#include "mainwin.h"
#include "map.h"
#include "menus.h"
#include "netlink.h"
#include "clickit.h"
#include "minimap.h"
#include "objctrl.h"
#include "requestr.h"
#include "savegame.h"
#include "select.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"
#include "unitlist.h"
#include "womview.h"

uint32_t ONGAME_AtmosSeed = 0;

namespace {

[[maybe_unused]] const char* const kModuleTag = "ONGAME";

enum : int16_t {
    kViewLayers = 4,
    kViewWidth = 640,
    kViewHeight = 576,
    kClipWidth = 480,
    kClipHeight = 428,
    kScreenOffset = 7,
    kMapTiles = 24,
    kFieldCells = 32,
    kItemPanelId = 2,
    kCommandPanelId = 4,
    kSelectMarker = 154,
    kMinimapFrame = 8,
    kMinimapX = 494,
    kMinimapY = 0,
    kMinimapSize = 96,
    kMinimapInnerDx = 23,
    kMinimapInnerDy = 27,
    kRestoredMission = 100,    // how 2 with no saved game held
    kSettleFrames = 2,         // frames after the animations, so that killed objects go
    kSettleLimit = 1000,       // looping animations never settle: the wait is bounded
};

enum : uint32_t {
    kLibraryFlags = FCF_LOAD_OBJECTS,
    kFieldListCapacity = 1024,
};

// The screen whose operations the battlefield's hooks call; null outside a mission.
ONGAME* g_hookScreen = nullptr;

// The game log at level 16.
void LogError(const char* line) { LOG_Write(GameLog, LOG_ERROR, "%s", line); }

// "map\misNNN" + extension located through the file locator; null when it is not found.
const char* FindMissionFile(int16_t mission, const char* extension)
{
    char name[FILECTRL_NAMELEN];
    if (SzenarioFileName(name, sizeof name, "mis", mission, extension) != 0) return nullptr;
    FILECTRL* files = GlobalData ? GlobalData->fileCtrl : nullptr;
    return files ? files->Find(name, nullptr) : nullptr;
}

// A picture library loaded with owned pictures; null after the matching log line (each may be
// null for a step that names no line).
FCFLIB_GFXOBJ* LoadLibrary(const char* path, const char* allocFailed, const char* loadFailed)
{
    FCFLIB_GFXOBJ* library = KNEW FCFLIB_GFXOBJ;
    if (!library) {
        if (allocFailed) LogError(allocFailed);
        return nullptr;
    }
    if (!path || library->Load(path, kLibraryFlags) != 0) {
        if (loadFailed) LogError(loadFailed);
        library->Destroy();
        return nullptr;
    }
    return library;
}

void DestroyLibrary(FCFLIB_GFXOBJ*& library)
{
    if (library) library->Destroy();
    library = nullptr;
}

// ---- what the battlefield asks of the screen (FieldHooks, ItemHooks)

void HookPlaySound(int16_t sound)
{
    if (GameSound) GameSound->Play(sound);
}
SOMA_SAMPLE* HookPlayLoop(int16_t sound) { return GameSound ? GameSound->PlayLoop(sound) : nullptr; }
void HookStopSound(SOMA_SAMPLE* sample)
{
    if (GameSound && sample) GameSound->RemoveSample(sample);
}
void HookMessageSound(int16_t sound)
{
    if (g_hookScreen) g_hookScreen->PlayMessageSound(sound);
}
int16_t HookIsCellFree(int32_t cell) { return g_hookScreen ? g_hookScreen->IsCellFree(cell) : 1; }
void HookFire(UNIT* unit, UNIT* target)
{
    if (g_hookScreen) g_hookScreen->StrikeLands(unit, target);
}
void HookFireAtItem(UNIT* unit, GAME_OBJ* item)
{
    if (!g_hookScreen || !item || item->GetKind() != GAME_OBJ::KIND_ITEM) return;
    g_hookScreen->StrikeLands(unit, item);
}
void HookQueueOpfire(UNIT* target, UNIT* firer)
{
    if (g_hookScreen) g_hookScreen->QueueOpportunityFire(target, firer);
}
void HookUpdateVisibility()
{
    if (g_hookScreen) g_hookScreen->UpdateVisibility(g_hookScreen->GetLocalPlayer());
}
OBJ_BASE* HookSelectedView()
{
    return (g_hookScreen && g_hookScreen->GetSelect()) ? g_hookScreen->GetSelect()->GetSelectedObject() : nullptr;
}
void HookCenterViewOn(int32_t px, int32_t py)
{
    if (g_hookScreen) g_hookScreen->CenterViewOn(px, py);
}
int16_t HookUnitReachedPos(UNIT* unit, int16_t owner, int16_t cellX, int16_t cellY)
{
    if (!g_hookScreen || !g_hookScreen->GetAims() || !unit) return 0;
    return g_hookScreen->GetAims()->UnitReachedPos(unit->GetTag(), owner, cellX, cellY);
}
int16_t HookCellEntered(UNIT* unit, int32_t cell)
{
    return g_hookScreen ? g_hookScreen->WalkEntersCell(unit, cell) : 1;
}
int16_t HookUnitCollectItem(GAME_OBJ* item, UNIT* unit, int16_t owner)
{
    if (!g_hookScreen || !g_hookScreen->GetAims() || !unit || !item || item->GetKind() != GAME_OBJ::KIND_ITEM)
        return 0;
    return g_hookScreen->GetAims()->UnitCollectItem(unit->GetTag(), static_cast<ITEM_BASE*>(item)->GetTag(), owner);
}
void HookItemPickedUp(GAME_OBJ* object, UNIT* unit)
{
    if (!g_hookScreen || !object || object->GetKind() != GAME_OBJ::KIND_ITEM) return;
    ITEM_BASE* item = static_cast<ITEM_BASE*>(object);
    if (FIELD_OBJ* occupant = item->GetFieldObject()) {
        if (g_hookScreen->GetGamefeld()) g_hookScreen->GetGamefeld()->RemoveObject(occupant);
    }
    item->FireEvent(unit);
}
void HookItemCollected(GAME_OBJ* object, UNIT* unit)
{
    if (!g_hookScreen || !object || object->GetKind() != GAME_OBJ::KIND_ITEM || !GlobalData) return;
    ITEM_BASE* item = static_cast<ITEM_BASE*>(object);
    if (item->TestFlag10()) {
        RemoveItem(g_hookScreen->GetGamefeld(), item, GlobalData->objCtrl, 0);
        return;
    }
    item->RemoveFromMap();
    ITEM_CTRL* items = GlobalData->itemCtrl;
    if (!items || !unit) return;
    items->SetItemOwner(item, unit->GetOwner());
    items->PutInStock(item);
}
void HookPutInStock(CARRIED_ITEM* carried, SK_PLAYER* owner)
{
    ITEM_CTRL* items = GlobalData ? GlobalData->itemCtrl : nullptr;
    if (!items || !carried) return;
    ITEM_BASE* item = static_cast<ITEM_BASE*>(carried);
    items->SetItemOwner(item, owner);
    items->PutInStock(item);
}
void HookMissionEvent(MISSION_EVENT* event, int16_t side)
{
    if (g_hookScreen) g_hookScreen->TriggerMissionEvent(event, side);
}

}  // namespace

void CopyMissionTable(const MISSION_HEADER* header, ATMOS_ZONETABLE* table, uint8_t* usedSamples)
{
    if (!header || !table) return;
    int16_t count = header->zoneCount;
    if (count < 0) count = 0;
    if (count > ATMOS_MAXZONES) count = ATMOS_MAXZONES;
    if (count > static_cast<int16_t>(MISSION_MAX_ZONES)) count = static_cast<int16_t>(MISSION_MAX_ZONES);
    table->count = count;
    for (int16_t z = 0; z < count; ++z) {
        const MISSION_ZONE_RECORD& record = header->zones[z];
        uint16_t samples[ATMOS_MISSIONSLOTS];
        uint16_t volumes[ATMOS_MISSIONSLOTS];
        for (int16_t s = 0; s < ATMOS_MISSIONSLOTS; ++s) {
            samples[s] = static_cast<uint16_t>(record.samples[s]);
            volumes[s] = static_cast<uint16_t>(record.volumes[s]);
            const int16_t n = record.samples[s];
            if (usedSamples && n >= 0 && n < ONGAME_USED_SAMPLES) usedSamples[n] = 1;
        }
        ATMOS_SetZone(&table->zone[z], record.x, record.y, record.radius, samples, volumes);
    }
}

SCREEN_BASE* ONGAME_Create(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    ONGAME* game = KNEW ONGAME(background, mission, how);
    const int16_t ok = (game && game->IsInitialised()) ? 1 : 0;
    if (ok && GlobalData) GlobalData->ongame = game;
    if (ready) *ready = ok;
    return game;
}

ONGAME::ONGAME(GFXOBJ16_SURFACE* background, int16_t mission, int16_t howToStart)
    : missionNumber(mission), how(howToStart), backgroundPicture(background)
{
    Setup();
}

ONGAME::~ONGAME() { Exit(); }

void ONGAME::InstallHooks()
{
    g_hookScreen = this;
    FieldHooks.gamefeld = gamefeld;
    FieldHooks.buttonLib = buttonLib;
    FieldHooks.pictureLib = pictureLib;
    FieldHooks.itemFinder = GlobalData ? GlobalData->itemCtrl : nullptr;
    FieldHooks.playSound = HookPlaySound;
    FieldHooks.playLoop = HookPlayLoop;
    FieldHooks.stopSound = HookStopSound;
    FieldHooks.playMessageSound = HookMessageSound;
    FieldHooks.isCellFree = HookIsCellFree;
    FieldHooks.fire = HookFire;
    FieldHooks.fireAtItem = HookFireAtItem;
    FieldHooks.queueOpportunityFire = HookQueueOpfire;
    FieldHooks.cellEntered = HookCellEntered;
    FieldHooks.updateVisibility = HookUpdateVisibility;
    FieldHooks.selectedView = HookSelectedView;
    FieldHooks.centerViewOn = HookCenterViewOn;
    FieldHooks.unitReachedPos = HookUnitReachedPos;
    FieldHooks.unitCollectItem = HookUnitCollectItem;
    FieldHooks.itemPickedUp = HookItemPickedUp;
    FieldHooks.itemCollected = HookItemCollected;
    FieldHooks.putInStock = HookPutInStock;
    FieldHooks.itemRemoved = ForgetRemovedItem;
    ItemHooks.triggerMissionEvent = HookMissionEvent;
    ItemInstallViewQuery();
}

void ONGAME::ClearHooks()
{
    FieldHooks = FIELD_HOOKS();
    ItemHooks = ITEM_HOOKS();
    g_hookScreen = nullptr;
}

int16_t ONGAME::Setup()
{
    // 1. Nothing owned yet: Setup runs only from the constructor, so every owned pointer, the
    //    queue, the words and the remains tag still hold their initial values.
    ClearInitialised();

    GLOBALDATA_BASE* global = GlobalData;
    GfxSystem* gfx = App.gfx;
    if (!global || !global->playerCtrl || !global->objCtrl || !global->itemCtrl || !global->szenario || !gfx ||
        !gfx->drawScreen) {
        LOG_Write(nullptr, LOG_ERROR, "ONGAME: No battlefield objects or display.");
        return -1;
    }
    GFXOBJ16_SURFACE* screen = gfx->drawScreen;

    // 2. How the mission starts.
    if (how == ONGAME_LOADED) {
        // The saved game's store and mission; with no saved game held the mission is 100.
        global->LoadIngameStoreForMission();
        missionNumber = global->loadedGame ? global->GetSavedMission() : int16_t(kRestoredMission);
        how = ONGAME_RESTORE;
    }
    // A network game plays the map of its game information.
    if (ONGAME_NETLINK* netLink = how == ONGAME_NETWORK ? ONGAME_GetNetLink() : nullptr)
        if (netLink->MissionNumber() > 0) missionNumber = netLink->MissionNumber();

    // 3. Local player.
    localPlayer = global->playerCtrl->GetPlayer(0);
    global->currentPlayer = localPlayer;
    global->playerCtrl->ResetPlayers();
    global->itemCtrl->ShowPlayer(localPlayer);

    // 4. View.
    view = KNEW WOM_VIEW_GFX(gfx, kViewLayers, 0, 0, kViewWidth, kViewHeight, screen, nullptr);
    if (!view) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: Cannot alloc view.");
        return -1;
    }
    if (!view->IsOk()) {
        LOG_Write(nullptr, LOG_ERROR, "MainProgram: View init failed.");
        return -1;
    }
    global->objCtrl->SetView(view);

    if (SetupMission() != 0) {
        Exit();
        return -1;
    }
    return 0;
}

int16_t ONGAME::SetupMission()
{
    if (SetupLibraries() != 0) return -1;
    if (SetupPanels() != 0) return -1;
    if (SetupMissionContent() != 0) return -1;
    if (SetupOwnedObjects() != 0) return -1;
    PlaceStartUnits();
    return 0;
}

// The part library, the view's place, the map, the screen's picture libraries and the sounds.
int16_t ONGAME::SetupLibraries()
{
    GLOBALDATA_BASE* global = GlobalData;

    // 5. Part library.
    partLib = LoadLibrary(FindMissionFile(missionNumber, ".bcf"), "ONGAME: Cannot alloc part library.",
                          "ONGAME: Cannot load part library.");
    if (!partLib) return -1;

    // 6. View clip and place.
    view->SetViewRect(0, 0, kClipWidth, kClipHeight);
    view->SetScreenPosition(kScreenOffset, kScreenOffset);
    view->SetOrigin(0, 0);
    view->SetBackground(backgroundPicture);

    // 7. Map.
    map = KNEW MAP(view, kMapTiles, kMapTiles, 0, 0);
    if (!map) {
        LogError("ONGAME: Cannot alloc MAP.");
        return -1;
    }
    if (!map->IsInitialised()) {
        LogError("ONGAME: Map init failed.");
        return -1;
    }
    map->SetTarget(backgroundPicture);
    map->SetPartLib(partLib);
    map->SetDefaultParts();
    global->objCtrl->SetMap(map);

    // 8. The screen's picture libraries.
    struct {
        FCFLIB_GFXOBJ** library;
        int32_t file;
    } const libraries[] = {
        {&buttonLib, PRGFILE_MISBUT},
        {&pictureLib, PRGFILE_MISPIC},
        {&animLib, PRGFILE_MISANIM},
        {&patchLib, PRGFILE_PATCHA},
    };
    for (const auto& entry : libraries) {
        *entry.library = LoadLibrary(PrgFileName(entry.file), nullptr, nullptr);
        if (!*entry.library) return -1;
        SetLibraryColourKey(*entry.library);
    }

    // 9. Game sounds. Without a sound control (tests, tools) there is nothing to play them.
    if (GameSound && GameSound->LoadGameLib(PrgFileName(PRGFILE_GAMESFX), SOUND_GameTable, SOUND_GAMETABLE_ROWS) != 0)
        return -1;

    // 10. Message sounds, when switched on.
    if (global->switches[SWITCH_MSGSOUND].IsOn()) {
        const char* path = PrgFileName(PRGFILE_MSG);
        msgSoundLib = (GameSound && path) ? GameSound->LoadLibSNDFX(path) : nullptr;
        if (!msgSoundLib) return -1;
    }
    return 0;
}

// The item panel and the command panel in the menu chain.
int16_t ONGAME::SetupPanels()
{
    GLOBALDATA_BASE* global = GlobalData;
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;

    // 11. Item panel and command panel.
    if (!global->menuChain) return -1;
    MENU_PANEL* panel = KNEW MENU_PANEL(screen, buttonLib, &BUTTONS_ONGAME, kItemPanelId);
    if (!panel) {
        LogError("ONGAME::Cannot alloc itemlist menu.");
        return -1;
    }
    if (!panel->IsInitialised()) {
        delete panel;
        LogError("ONGAME::Init itemlist menu failed.");
        return -1;
    }
    global->menuChain->AddPanel(panel);
    panel = KNEW MENU_PANEL(screen, buttonLib, &BUTTONS_ONGAME_PANEL, kCommandPanelId);
    if (!panel) {
        LogError("ONGAME::Cannot alloc menu.");
        return -1;
    }
    if (!panel->IsInitialised()) {
        delete panel;
        LogError("ONGAME::Init menu failed.");
        return -1;
    }
    global->menuChain->AddPanel(panel);
    return 0;
}

// The in-game store's mission group (its units on the map) and its items, as a new mission reads
// them; empty without a store.
namespace {
MISSION_STORE_VIEW MissionStoreView(const uint8_t* store)
{
    MISSION_STORE_VIEW view;
    if (!store) return view;
    view.units = store + STORE_OFS_DEPLOYED;
    view.unitBytes = STORE_OFS_RESERVE_COUNT - STORE_OFS_DEPLOYED;
    view.unitCount = le::I16(store + STORE_OFS_DEPLOYED_COUNT);
    view.items = store + STORE_OFS_ITEMS;
    view.itemBytes = STORE_OFS_DEPLOYED_COUNT - STORE_OFS_ITEMS;
    view.itemCount = le::I16(store + STORE_OFS_ITEM_COUNT);
    return view;
}
}  // namespace

// The game field, the battlefield's hooks, the aims and the mission's units and items (new or
// restored).
int16_t ONGAME::SetupMissionContent()
{
    GLOBALDATA_BASE* global = GlobalData;
    SZENARIO_BASE* szenario = global->szenario;

    // 12. Game field.
    gamefeld = KNEW GAMEFELD_BASE(kFieldListCapacity, kFieldCells, kFieldCells);
    if (!gamefeld || !gamefeld->IsInitialised()) return -1;
    const char* fieldFile = FindMissionFile(missionNumber, ".map");
    if (!fieldFile || gamefeld->LoadGamefeld(fieldFile) != 0) return -1;
    // Units and items made from here on reach the field, the sounds and this screen.
    InstallHooks();

    // 13. Aims.
    aims = KNEW REACHEVENT;
    if (!aims) {
        LogError("ONGAME: Cannot alloc REACHEVENT.");
        return -1;
    }
    global->wonMission = -1;

    // 14. Mission content.
    if (how == ONGAME_NEW || how == ONGAME_NETWORK) {
        if (szenario->LoadMission(missionNumber) != 0) {
            LogError("ONGAME::Init: Cannot load mission data.");
            return -1;
        }
        // A network game's players each play the mission's side of their start row.
        ONGAME_NETLINK* netLink = how == ONGAME_NETWORK ? ONGAME_GetNetLink() : nullptr;
        if (netLink) {
            int16_t playerOfSide[SZENARIO_PLAYERS];
            netLink->SidePlayers(playerOfSide);
            szenario->GiveSidesToPlayers(playerOfSide);
        }
        // The campaign's mission group and stock come from the in-game store (empty in a
        // network game, whose troops are the kits below).
        if (szenario->GenerateMission(gamefeld, global->objCtrl, global->playerCtrl, buttonLib,
                                      MissionStoreView(reinterpret_cast<const uint8_t*>(global->store))) != 0) {
            LogError("ONGAME::Init: Cannot generate mission.");
            return -1;
        }
        NET_TROOPS troops;
        if (netLink && netLink->GetTroops(&troops) == 0)
            CreateNetworkTroops(troops, gamefeld, global->objCtrl, global->playerCtrl, buttonLib,
                                szenario->GetMissionHeader());
        if (how == ONGAME_NEW) global->playerCtrl->MarkComputerPlayers();
        global->playerCtrl->ResetTurnCounter();
        aims->SetAims(szenario->GetMissionAims());
    } else {
        SAVED_ONGAME saved;
        if (SAVEGAME_SplitMission(global->loadedGame, global->loadedGameSize, &saved) != 0) {
            LogError("ONGAME: Cannot restore ongame data.");
            return -1;
        }
        saved.storeTarget = reinterpret_cast<uint8_t*>(global->store);
        saved.storeTargetSize = global->store ? size_t(INGAME_STORE_SIZE) : 0;
        if (szenario->RestoreOngame(saved, global->objCtrl, buttonLib, gamefeld, aims) != 0) {
            LogError("ONGAME: Cannot restore ongame data.");
            return -1;
        }
        // Remains made from here on get tags of their own, past those of the restored ones.
        PTRARY* items = global->itemCtrl->GetItems();
        for (int32_t i = 0; items && i < items->GetCapacity(); ++i)
            if (ITEM_BASE* item = static_cast<ITEM_BASE*>(items->GetAt(i)))
                if (item->GetTag() >= nextRemainsTag && item->GetTag() != UINT32_MAX) nextRemainsTag = item->GetTag() + 1;
    }
    return 0;
}

// The selection, the command records, the opponent, the ambient sound, the minimap and the
// timers; the screen is ready after them.
int16_t ONGAME::SetupOwnedObjects()
{
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    SZENARIO_BASE* szenario = GlobalData->szenario;

    // 15. Selection.
    select = KNEW SELECT_BASE(screen, buttonLib->GetObject(kSelectMarker));
    if (!select) {
        LogError("ONGAME: Cannot alloc SELECT_BASE.");
        return -1;
    }
    if (!select->IsInitialised()) {
        LogError("ONGAME: SELECT_BASE init failed.");
        return -1;
    }

    // 16. Command records. A network client's own orders wait for the server's copy.
    command = KNEW COMMAND(this, how == ONGAME_NETWORK ? 1 : 0);
    if (how == ONGAME_NETWORK)
        if (ONGAME_NETLINK* link = ONGAME_GetNetLink()) netClient = link->IsClient();
    if (!command) {
        LogError("ONGAME: Cannot alloc COMMAND.");
        return -1;
    }
    if (!command->IsInitialised()) {
        LogError("ONGAME: COMMAND init failed.");
        return -1;
    }

    // 17. Opponent, made by the factory the program installed.
    computer = OngameOpponentFactory ? OngameOpponentFactory() : nullptr;
    if (!computer) {
        LogError("ONGAME: Cannot alloc COMPUTER.");
        return -1;
    }
    if (!computer->IsInitialised()) {
        LogError("ONGAME: COMPUTER init failed.");
        return -1;
    }

    // 18. Ambient sound.
    CopyMissionTable(szenario->GetMissionHeader(), &zoneTable, nullptr);
    atmos = KNEW ATMOS_BASE(ONGAME_AtmosSeed);
    if (!atmos) {
        LogError("ONGAME: ATMOS init failed.");
        return -1;
    }
    if (atmos->LoadAtmoLib(PrgFileName(PRGFILE_ATMOS), &zoneTable) != 0) {
        LogError("ONGAME: Cannot load ATMOS effect lib.");
        return -1;
    }

    // 19. Mission library (the minimap picture).
    missionLib = LoadLibrary(FindMissionFile(missionNumber, ".lib"), nullptr, nullptr);
    if (!missionLib) return -1;
    SetLibraryColourKey(missionLib);

    // 20. Minimap.
    minimap = KNEW UMAP(screen, missionLib->GetObject(0), pictureLib->GetObject(kMinimapFrame), kMinimapX, kMinimapY,
                        kMinimapSize, kMinimapSize, kMinimapInnerDx, kMinimapInnerDy);
    if (!minimap) {
        LogError("ONGAME: Cannot alloc UMAP.");
        return -1;
    }
    if (!minimap->IsInitialised()) {
        LogError("ONGAME: UMAP init failed.");
        return -1;
    }

    // 21. Timers; ready.
    scrollTimer.Start(ONGAME_SCROLL_MS);
    animTimer.Start(ONGAME_ANIM_MS);
    aimTimer.Start(ONGAME_AIM_MS);
    SetInitialised();
    return 0;
}

// The units to their start cells and the stock grid of the current player.
void ONGAME::PlaceStartUnits()
{
    GLOBALDATA_BASE* global = GlobalData;
    SZENARIO_BASE* szenario = global->szenario;

    // 22. Units to their start cells.
    SK_PLAYER* current = global->currentPlayer;
    if (how == ONGAME_NETWORK) {
        // Each player's start row is the turn order's entry for its place in the player control.
        ONGAME_NETLINK* netLink = ONGAME_GetNetLink();
        int16_t place = 0;
        for (int16_t i = 0; i < static_cast<int16_t>(SZENARIO_PLAYERS); ++i) {
            SK_PLAYER* player = global->playerCtrl->GetPlayer(i);
            if (!player) continue;
            const int16_t row = netLink ? netLink->StartRow(place) : place;
            ++place;
            szenario->PlaceUnitsAtStart(nullptr, player, gamefeld, row);
        }
    } else if (how == ONGAME_NEW && current) {
        szenario->PlaceUnitsAtStart(nullptr, current, gamefeld, static_cast<int16_t>(current->GetIndex()));
    } else if (how == ONGAME_RESTORE) {
        global->FreeLoadedGame();
    }

    // 23. The stock grid of the current player.
    global->itemCtrl->BuildGrid(current);
}

void ONGAME::Exit()
{
    GLOBALDATA_BASE* global = GlobalData;
    OBJ_CTRL* objects = global ? global->objCtrl : nullptr;
    void* unitPictures = global ? static_cast<void*>(global->unitLib) : nullptr;

    // 1. Let running animations finish and killed objects go.
    if (objects && view) {
        int32_t passes = 0;
        while (global->animSystem && global->animSystem->TickAll() > 0 && passes++ < kSettleLimit)
            objects->ProcessFrame(unitPictures, 0, nullptr);
        for (int16_t i = 0; i < kSettleFrames; ++i) objects->ProcessFrame(unitPictures, 0, nullptr);
    }

    // 2. The player is handed back, requester and selection.
    EndPlay();
    if (global && global->requester) global->CloseRequester(this);
    if (select) {
        select->Select(nullptr);
        delete select;
        select = nullptr;
    }

    // 3. Items, then units: an item leaving the game is taken out of its carrier's slot, so the
    //    carrier must still be there.
    if (global && view) {
        RemoveAllItems();
        if (global->playerCtrl && objects) RemoveAllUnits(global->playerCtrl, objects);
    }

    // 4. Sounds, panels, mission, objects.
    if (view) {
        if (GameSound) {
            GameSound->StopAll();
            GameSound->FreeGameLib();
        }
        if (global && global->menuChain) global->menuChain->RemoveAll();
        if (global && global->szenario) global->szenario->FreeMission();
        if (objects) objects->RemoveAll();
    }
    ClearHooks();

    // 5. The owned objects.
    DestroyLibrary(missionLib);
    delete minimap;
    minimap = nullptr;
    if (atmos) {
        atmos->Unload();
        delete atmos;
        atmos = nullptr;
    }
    if (msgSoundLib) {
        if (GameSound) GameSound->FreeLibSNDFX(msgSoundLib);
        else msgSoundLib->Destroy();
        msgSoundLib = nullptr;
    }
    delete computer;
    computer = nullptr;
    delete command;
    command = nullptr;
    delete aims;
    aims = nullptr;
    DestroyLibrary(animLib);
    DestroyLibrary(pictureLib);
    DestroyLibrary(buttonLib);
    DestroyLibrary(patchLib);
    delete gamefeld;
    gamefeld = nullptr;
    DestroyLibrary(partLib);
    delete map;
    map = nullptr;
    delete view;
    view = nullptr;

    // 6. The controller outlives the screen: it must not keep the view and map just deleted.
    if (objects) {
        objects->SetView(nullptr);
        objects->SetMap(nullptr);
    }
    for (PTRARY*& list : markerLists) list = nullptr;
    ClearInitialised();
}

void ONGAME::RemoveAllItems()
{
    GLOBALDATA_BASE* global = GlobalData;
    if (!global || !global->itemCtrl) return;
    ITEM_CTRL* items = global->itemCtrl;
    PTRARY* list = items->GetItems();
    for (;;) {
        ITEM_BASE* first = nullptr;
        for (int32_t i = 0; i < list->GetCapacity() && !first; ++i) first = static_cast<ITEM_BASE*>(list->GetAt(i));
        if (!first) break;
        const int32_t before = list->Count();
        RemoveItem(gamefeld, first, global->objCtrl, 1);
        // An item the removal could not take out of the list would be found again for ever.
        if (list->Count() >= before) break;
    }
    items->ClearStock();
}
