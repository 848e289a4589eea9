#pragma once
// The in-game screen: the battle screen on which one mission is played, from the first unit placed
// to the won or lost requester. MainProgram creates one for each mission it starts, runs it and
// deletes it:
//
//   ONGAME* game = KNEW ONGAME(background, mission, how);   // how: 0 new, 1 restore, 2 loaded,
//   if (game->IsInitialised()) game->Run();                  //      3 network game
//   KDELETE(game);
//
// The class is large, so its operations are spread over several source files by subject:
//   ongame.cpp         set-up and tear-down
//   ongame_loop.cpp    the loop, tick, drawing and menu actions
//   ongame_input.cpp   mouse, keys and action markers
//   ongame_move.cpp    move, take-over and crew orders
//   ongame_fire.cpp    fire, air-strike and destruction orders
//   ongame_items.cpp   item use and equipment orders
//   ongame_opfire.cpp  opportunity fire
//   ongame_view.cpp    view centring, visibility, panels and message sounds
//   ongame_turn.cpp    turns, victory and defeat
// The selection (select.h), the command records (command.h) and the computer opponent (opplink.h,
// made by the program's factory) are classes of their own that the screen owns.
//
// Game thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "atmos.h"
#include "screen.h"
#include "timing.h"

class WOM_VIEW_GFX;
class FCFLIB_GFXOBJ;
class FCFLIB_SNDBUF;
class GFXOBJ16_SURFACE;
class REQUESTER;
class PTRARY;
class MAPPOS_LIST;
class MAP;
class GAMEFELD_BASE;
class SELECT_BASE;
class REACHEVENT;
class COMMAND;
class ONGAME_OPPONENT;
class SK_PLAYER;
class ATMOS_BASE;
class UMAP;
class UNIT;
class GAME_OBJ;
class OBJ_BASE;
class GROUND_OBJECT;
class ITEM_BASE;
struct HIT_RECORD;
struct NetCMD_Converted;
struct NETCMD_OUTCOME;
struct EXPLOSION_LIST;
struct MISSION_EVENT;
struct IOEVE;
struct MISSION_HEADER;

// How a mission starts.
enum : int16_t {
    ONGAME_NEW = 0,
    ONGAME_RESTORE = 1,    // from the loaded saved game
    ONGAME_LOADED = 2,     // a game loaded from the main menu: continues as ONGAME_RESTORE
    ONGAME_NETWORK = 3,
};

// The screen's result once the won or lost requester has been opened.
enum : int16_t {
    ONGAME_PLAYING = 0,
    ONGAME_RESULT_WON = 23,
    ONGAME_RESULT_LOST = 24,
};

enum : int16_t {
    ONGAME_OPFIRE_SLOTS = 16,   // pairs the opportunity-fire queue holds
    ONGAME_MARKER_LISTS = 4,    // action-marker lists: move, attack, take over, crew transfer
    ONGAME_STRIKE_SLOTS = 16,   // air strikes of a network game in flight at once
    ONGAME_HIT_CATEGORIES = 7,  // damage categories of a hit record
};

// The loop's timers: edge scrolling, animation steps and the aim check.
enum : uint32_t {
    ONGAME_SCROLL_MS = 15,
    ONGAME_ANIM_MS = 40,
    ONGAME_AIM_MS = 800,
};
// Where the unit icon bar stands on the screen (its top-left corner).
enum : int16_t {
    ONGAME_ICONBAR_X = 8,
    ONGAME_ICONBAR_Y = 440,
};

// Tag of the first item a destruction leaves behind.
enum : uint32_t { ONGAME_FIRST_REMAINS_TAG = 200000 };
// Tag of the map view of every item a destruction leaves behind.
enum : uint32_t { ONGAME_WRECK_VIEW_TAG = 111222 };

class ONGAME : public SCREEN_BASE, public INITFLAG_BASE {
public:
    ONGAME(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how);
    virtual ~ONGAME();

    // ---- set-up and tear-down (ongame.cpp)
    void Exit() override;
    void RemoveAllItems();
    void SetComputerTurn() { computerTurn = 1; }
    void ClearComputerTurn() { computerTurn = 0; }
    int16_t IsComputerTurn() const { return computerTurn; }

    // ---- what the screen owns, for the selection, the command records, the opponent and the
    //      battlefield's hooks (the screen creates and destroys every object)
    MAP* GetMap() const { return map; }
    GAMEFELD_BASE* GetGamefeld() const { return gamefeld; }
    SELECT_BASE* GetSelect() const { return select; }
    REACHEVENT* GetAims() const { return aims; }
    COMMAND* GetCommand() const { return command; }
    SK_PLAYER* GetLocalPlayer() const { return localPlayer; }
    UMAP* GetMinimap() const { return minimap; }
    FCFLIB_GFXOBJ* GetButtonLib() const { return buttonLib; }
    FCFLIB_GFXOBJ* GetPictureLib() const { return pictureLib; }
    // How the mission started (ONGAME_NEW, _RESTORE or _NETWORK; a loaded game has become
    // ONGAME_RESTORE).
    int16_t GetHow() const { return how; }

    // ---- loop, tick, drawing and menu actions (ongame_loop.cpp)
    void Run() override;
    void Tick() override;
    void Draw() override;
    int16_t HandleMenuAction();
    // The save or load requester (file purpose 6 or 5); and what its end does: a save with its
    // message, or a load that leaves the screen (1).
    void OpenFileRequester(uint16_t purpose);
    int16_t FileRequesterDone();
    void DrawSidePanel();

    // ---- mouse, keys and action markers (ongame_input.cpp)
    // The cell searches answer field cell lists (MAPPOS_LIST, freed by the caller, empty entries
    // -1): a pointer array cannot hold cell 0.
    enum : uint32_t {
        // The action markers' bits in a game-field cell's mark word.
        MARK_CREW = 0x10000000,
        MARK_MOVE = 0x20000000,
        MARK_ATTACK = 0x40000000,
        MARK_TAKEOVER = 0x80000000,
        MARK_MARKERS = 0xF0000000,
    };
    enum : int16_t {
        MARKER_LIST_MOVE = 0,
        MARKER_LIST_ATTACK = 1,
        MARKER_LIST_TAKEOVER = 2,
        MARKER_LIST_CREW = 3,
    };
    static void HandleMouse(void* event);
    int16_t HandleKey(uint16_t character, int32_t x, int32_t y);
    void HandleMapClick(int32_t x, int32_t y);
    void HandleMapRightClick(int32_t x, int32_t y);
    int16_t ClickItemGrid(int32_t x, int32_t y, int16_t right);
    int16_t ClickIconBar(int32_t x, int32_t y, int16_t right);
    int16_t ClickItemSlots(int32_t x, int32_t y, int16_t right);
    // Acts on a panel button by its id (the mouse handler calls it for the pressed button).
    void PressButton(uint16_t id);
    void ShowActionMarkers(UNIT* unit);
    // The cells of one marker list (MARKER_LIST_...) of the unit, as its markers would show them:
    // null when the unit has no allowance for that kind. The caller deletes the list.
    MAPPOS_LIST* FindMarkerCells(UNIT* unit, int16_t listNumber);
    void RemoveActionMarkers();
    void RemoveActionMarkersAt(int32_t cell);
    // 1 when the unit shows the user its action markers now: the current player's own unit,
    // standing idle and not on watch, while the user may act.
    int16_t ShowsActionMarkers(UNIT* unit);
    // The selected unit's markers follow the field: once a unit has entered or left a cell, come
    // to a stand or set off since they were made, they are made again as a selection makes them
    // (none when the unit would show none now). The tick asks it.
    void FollowFieldWithMarkers();
    MAPPOS_LIST* FindMoveCells(UNIT* unit, int16_t moveAllowance, int16_t recompute);
    MAPPOS_LIST* FindAttackCells(UNIT* unit);
    MAPPOS_LIST* FindAirstrikeCells(UNIT* unit);
    void MarkItemCells();
    void MarkBlockedCells(UNIT* unit, MAPPOS_LIST* list);
    int16_t IsCellFree(int32_t cell);
    void FilterTargetCells(UNIT* unit, MAPPOS_LIST* list);
    void MarkCells(MAPPOS_LIST* list, uint32_t bits);
    void CreateActionMarkers(MAPPOS_LIST* list, int16_t listNumber, int32_t baseCell);
    int32_t PixelToCell(int32_t mapX, int32_t mapY);
    // 1 while the user may give orders: neither the computer's turn nor the network wait runs,
    // and the station's player is not out of the game. Every order the user gives asks this.
    int16_t CanUserAct() const;
    // Called after the space key switched the panels; does nothing.
    void PanelHook() {}
    // Called wherever a user order is refused; does nothing.
    void Refuse() {}
    // Opens the requester modally over the screen with the requesters' input callback and asks
    // for it to be drawn; 0 (nothing opened) for a requester that could not be made.
    int16_t OpenModal(REQUESTER* requester);

    // ---- orders from other stations (ongame_check.cpp)
    // On the server, a client's record (the sender's player index) must be an order that
    // client's user could have given here: the sender takes part and has not lost, the acting
    // unit is idle on the field, and its target is among the cells of the marker it would have
    // clicked, with a hit record its own weapon can roll. 1 when it may run; 0 when it is refused
    // (logged). Asked when the record runs, on a battlefield at rest.
    int16_t AcceptsClientRecord(int16_t sender, uint16_t kind, const NetCMD_Converted* order);
    // Asked when a client's record arrives: its player takes part, has not lost and has not
    // reported ready for this turn (what it ordered before that still runs, however long it
    // waits). 1, or 0 when refused (logged as AcceptsClientRecord does).
    int16_t ClientMayAct(int16_t sender, uint16_t kind);
    // A player's order was refused or could not be carried out here: the local player sees the
    // refusal's sign; a client's player is told by its station (the network link).
    void TellOrderRefused(int16_t player, const uint8_t* record, size_t size);
    // A client's station has reported ready for this turn (the network station calls it); its
    // records are refused until the next network turn starts.
    void SetPlayerReady(int16_t playerIndex);

    // ---- move, take-over and crew orders (ongame_move.cpp)
    // The cell lists are the game field's (a PTRARY slot cannot hold cell 0); the caller deletes
    // them. An order that the unit cannot carry out (not beside its target, no allowance left)
    // is refused whoever gave it.
    // 1 when the unit set off (or, in a network game, its order went to the server or waits
    // there for rest); 0 when the cell is not a goal it can reach.
    int16_t MoveUnit(GROUND_OBJECT* view, int32_t cell, int16_t local);
    void MoveUnitTo(GROUND_OBJECT* view, int32_t mapX, int32_t mapY, int16_t local);
    int16_t CanTakeOver(UNIT* unit);
    MAPPOS_LIST* FindTakeOverCells(UNIT* unit);
    void FilterTakeOverCells(UNIT* unit, MAPPOS_LIST* list);
    UNIT* GetTakeOverTarget(UNIT* unit, int32_t cell);
    void TakeOverUnit(UNIT* unit, UNIT* target, int16_t local);
    int16_t CanTransferCrew(UNIT* unit);
    MAPPOS_LIST* FindCrewTransferCells(UNIT* unit);
    void FilterCrewTransferCells(UNIT* unit, MAPPOS_LIST* list);
    UNIT* GetCrewTransferTarget(UNIT* unit, int32_t cell);
    void TransferCrew(UNIT* unit, UNIT* target, int16_t local);
    // 1 in a network game for a local order: it goes to the other stations first.
    static int16_t SendsOrder(int16_t local);
    // 1 on a network client: its own orders take effect when the server's copy comes back.
    int16_t WaitsForServer() const { return netClient; }
    // After a local order went to the stations with the sender's result: 1 when this station
    // carries it out now (the server, the order not held until all is at rest).
    int16_t CarriesOutNow(int16_t sendResult) const;

    // ---- fire, air-strike and destruction orders (ongame_fire.cpp)
    int16_t CanAttack(UNIT* attacker, UNIT* target);
    // shot: what the shot is (a command record's shot word). The server's opportunity shot
    // (local) is sent by the opportunity-fire queue once it is fired, with how it ended; a
    // received one (not local) ends for its target as the outcome says. A strike landing takes
    // the hits of the record (a client) or the ones kept for the aircraft (the server).
    int16_t Fire(UNIT* attacker, UNIT* target, int16_t local, int16_t showIcons, HIT_RECORD* hit,
                 uint16_t shot = 0, const NETCMD_OUTCOME* outcome = nullptr);
    void Airstrike(UNIT* airUnit, UNIT* target, int16_t local, HIT_RECORD* hit);
    void FireAtItem(UNIT* unit, ITEM_BASE* item, int16_t local, HIT_RECORD* hit, uint16_t shot = 0);
    // The aircraft has reached its target: it fires at what stands there. In a network game the
    // server decides what it hit and sends it; a client's own flight only shows the strike, and
    // the server's record carries it out.
    void StrikeLands(UNIT* airUnit, GAME_OBJ* target);
    void AirstrikeAtItem(UNIT* airUnit, ITEM_BASE* item, int16_t local, HIT_RECORD* hit);
    void DestroyUnit(UNIT* unit);
    void DestroyItem(ITEM_BASE* item, int16_t silent, int16_t runEvent);
    void ShowFireEffect(UNIT* attacker, int32_t x, int32_t y);
    void SpawnExplosion(int32_t x, int32_t y, const EXPLOSION_LIST* explosions);
    void ForgetObject(OBJ_BASE* view);
    // The field hook of an item that leaves the game: the screen of the global data lets go of
    // it (selection of its view, the panel's item choice, markers on its cell). The screen
    // installs it for its mission.
    static void ForgetRemovedItem(GAME_OBJ* item);

    // ---- item use and equipment orders (ongame_items.cpp; EquipItemInUnit is a plain function
    //      declared below)
    void UseItem(ITEM_BASE* item, UNIT* unit, int16_t local);
    int16_t CanUseItem(ITEM_BASE* item, UNIT* unit);
    void UnequipItem(ITEM_BASE* item, UNIT* unit, int16_t local);
    void UseSelectedItem(ITEM_BASE* item, OBJ_BASE* view);
    void EquipSelectedItem(ITEM_BASE* item, OBJ_BASE* view);
    void UnequipPanelItem(ITEM_BASE* item, OBJ_BASE* view);
    // The unit of a selected view when it belongs to the current player (the only units the item
    // panel's buttons act on); null otherwise.
    UNIT* ItemOrderUnit(OBJ_BASE* view);

    // ---- opportunity fire (ongame_opfire.cpp)
    int16_t SetOpfire(UNIT* unit, int16_t mode, int16_t local);
    int16_t ClearOpfire(UNIT* unit, int16_t local);
    int16_t IsOpfire(UNIT* unit);
    // 1 when the unit may take up (has points for it, a weapon and a cell, and is not on watch
    // already) or give up opportunity fire (is on watch and has points): what the two orders
    // check before they change anything.
    int16_t CanSetOpfire(UNIT* unit);
    int16_t CanClearOpfire(UNIT* unit);
    void QueueOpportunityFire(UNIT* target, UNIT* firer);
    void DropOpportunityFireTarget(UNIT* target);
    void FireOpportunityQueue();

    // ---- view centring, visibility, panels and message sounds (ongame_view.cpp)
    void CenterViewOn(int32_t mapX, int32_t mapY);
    void CenterViewOnUnit(GAME_OBJ* object);
    void SelectFirstUnit(SK_PLAYER* player);
    // Centres the view on the unit; it becomes the selection only when the player sees it,
    // otherwise nothing is selected.
    void ShowUnit(UNIT* unit);
    void UpdateVisibility(SK_PLAYER* player);
    void SetUnitsSeen(SK_PLAYER* player, int16_t on);
    void SetItemsSeen(int16_t on);
    void RevealArea(int32_t cell, int16_t radius);
    void ShowGaugeBar(int32_t x, int32_t y, int32_t value, int32_t maximum);
    void ShowWeaponRange(UNIT* unit);
    void PlayMessageSound(int16_t n);
    void ToggleMessageSounds();
    void ToggleAmbientSound();
    void ToggleSound();

    // ---- turns, victory and defeat (ongame_turn.cpp)
    int16_t NextTurn(int16_t flag);
    void StartNetworkTurn(int16_t playerIndex, int16_t show);
    // A network turn's box that comes while another box is open (a partner's leaving told, the
    // game menu) waits until that one is closed, so the player reads both, one after the other:
    // the tick shows it then. So do the boxes that tell a player's defeat, before the turn's.
    void ShowWaitingTurnBox();
    // 1 while a unit on the ground is on its way: following a path, waiting within one, or in a
    // step that a cleared path lets finish (its move point is charged when it arrives).
    int16_t UnitOnItsWay() const;
    // The orders held until all is at rest (COMMAND::HeldCount); 0 without an executor.
    size_t OrdersHeld() const;
    // The cell a unit holds on the game field (where its wreck would lie); -1 off the field.
    int32_t FieldCellOf(UNIT* unit);

    // ---- the walk of a network game (ongame_move.cpp)
    // A unit's walk entered the cell: 1 when this station does there what the walk does (a single
    // station; the server, which keeps the cell for its walk record), 0 on a client, whose walk
    // only shows the motion.
    int16_t WalkEntersCell(UNIT* unit, int32_t cell);
    // The server's walk record: the unit does on each cell what the server's walk did there, in
    // order; at rest it stands where the server's unit stands, with its move points and fuel,
    // however far this station's own picture of the walk has got.
    void FollowServersWalk(uint32_t unitTag, const uint16_t* cells, uint16_t count, uint16_t end, int32_t cell,
                           int16_t moves, int32_t fuel);
    int16_t CheckPlayerLost(SK_PLAYER* player);
    void GameLost(SK_PLAYER* player);
    void GameLostNet(SK_PLAYER* player);
    void GameWon(SK_PLAYER* player);
    int16_t TriggerMissionEvent(MISSION_EVENT* event, int16_t side);
    void OnNetGameLost() {}

private:
    // Tests reach the private state through this one friend (tests/support/ongameaccess.h).
    friend struct OngameTestAccess;

    // ---- set-up and tear-down (ongame.cpp)
    int16_t Setup();
    int16_t SetupMission();
    // SetupMission's steps, in this order; each answers 0, or -1 after its log line.
    int16_t SetupLibraries();
    int16_t SetupPanels();
    int16_t SetupMissionContent();
    int16_t SetupOwnedObjects();
    void PlaceStartUnits();
    void InstallHooks();
    static void ClearHooks();

    // ---- turns, victory and defeat (ongame_turn.cpp)
    // The mission is over on this station (won, lost or left): a computer's turn stops where it
    // is and the local player is the current player again. What follows the mission (the won
    // mission's store, the campaign map, its saves) is the player's whatever turn it ended in.
    void EndPlay();
    // A won or lost mission's panel shows one of the player's own units, or none.
    void ShowOwnUnitAtTheEnd();

    // ---- orders from other stations (ongame_check.cpp)
    uint8_t readyPlayers = 0;   // bit n: player n has reported ready
    // 1 on a client of a network game: its fire orders are sent and take effect when the server's
    // copy comes back, and it leaves opportunity fire to the server. The network station sets it.
    int16_t netClient = 0;

    // ---- fire, air-strike and destruction orders (ongame_fire.cpp)
    // An air strike's hits of a network game, rolled once when the strike was ordered and kept
    // until the aircraft arrives, so that every station applies the same record.
    void KeepStrikeHits(UNIT* airUnit, const HIT_RECORD* hit);
    int16_t TakeStrikeHits(UNIT* airUnit, HIT_RECORD* hit);
    // The item a destroyed unit or item leaves on its cell; null when there is none.
    ITEM_BASE* CreateRemains(int16_t type, SK_PLAYER* owner, int32_t cellX, int32_t cellY);
    uint32_t strikeTags[ONGAME_STRIKE_SLOTS] = {};
    int32_t strikePower[ONGAME_STRIKE_SLOTS][ONGAME_HIT_CATEGORIES] = {};
    int32_t strikePercent[ONGAME_STRIKE_SLOTS][ONGAME_HIT_CATEGORIES] = {};
    int16_t strikeNext = 0;

    // ---- opportunity fire (ongame_opfire.cpp)
    // What follows an opportunity shot: the target stops or pauses, the firer's setting is used.
    // With the server's outcome (a received shot) the target stops or goes on as it says and a
    // stopped target is put where the server's rests. Returns how the shot ended for the target.
    uint16_t AfterOpportunityShot(UNIT* firer, UNIT* target, int16_t destroyed, const NETCMD_OUTCOME* outcome = nullptr);
    // Puts the target of a received opportunity shot where the server's shot left it: its view on
    // the rest cell, its occupant on the field cell it held, with the server's move points and
    // fuel. The step into the rest cell is the server's walk record's.
    void PutWhereTheServerLeftIt(UNIT* target, const NETCMD_OUTCOME& outcome);

    // ---- what the screen owns (ongame.cpp creates and destroys every pointer)
    WOM_VIEW_GFX* view = nullptr;
    FCFLIB_GFXOBJ* partLib = nullptr;
    TIMER scrollTimer;
    TIMER animTimer;
    TIMER aimTimer;
    int16_t opfireCount = 0;
    int16_t opfirePending = 0;
    // Tags, not pointers: a queued unit may be destroyed before the queue is fired.
    uint32_t opfireTargets[ONGAME_OPFIRE_SLOTS] = {};
    uint32_t opfireFirers[ONGAME_OPFIRE_SLOTS] = {};
    PTRARY* markerLists[ONGAME_MARKER_LISTS] = {};
    // Where a unit on the field is when markers are made, and whether it stands still there:
    // what the marker searches read of the units.
    struct FIELD_SPOT {
        uint32_t tag;
        int32_t cell;
        int16_t standing;
        bool operator==(const FIELD_SPOT&) const = default;
    };
    void TakeFieldSpots(std::vector<FIELD_SPOT>& spots);
    int16_t markersShown = 0;               // 1 from ShowActionMarkers to RemoveActionMarkers
    std::vector<FIELD_SPOT> markedSpots;    // the units' spots the shown markers were made for
    std::vector<FIELD_SPOT> spotsNow;       // the tick's look at them, kept to save allocations
    int16_t computerTurn = 0;
    int16_t netWait = 0;
    int16_t turnBoxWaiting = -1;   // the player whose turn's box waits, or -1
    uint8_t lostToTell = 0;        // a bit per player index whose defeat waits to be told
    FCFLIB_GFXOBJ* animLib = nullptr;
    FCFLIB_GFXOBJ* pictureLib = nullptr;
    FCFLIB_GFXOBJ* buttonLib = nullptr;
    FCFLIB_GFXOBJ* patchLib = nullptr;
    FCFLIB_SNDBUF* msgSoundLib = nullptr;
    MAP* map = nullptr;
    GAMEFELD_BASE* gamefeld = nullptr;
    SELECT_BASE* select = nullptr;
    int16_t result = ONGAME_PLAYING;
    REACHEVENT* aims = nullptr;
    COMMAND* command = nullptr;
    ONGAME_OPPONENT* computer = nullptr;
    SK_PLAYER* localPlayer = nullptr;
    ATMOS_BASE* atmos = nullptr;
    UMAP* minimap = nullptr;
    FCFLIB_GFXOBJ* missionLib = nullptr;
    uint32_t nextRemainsTag = ONGAME_FIRST_REMAINS_TAG;
    int16_t missionNumber = 0;
    int16_t how = ONGAME_NEW;
    GFXOBJ16_SURFACE* backgroundPicture = nullptr;

    // ---- set-up and tear-down (ongame.cpp): the ambient zone table the ambient sound reads
    ATMOS_ZONETABLE zoneTable = {};

    // ---- loop (ongame_loop.cpp): 1 when the last Draw presented a frame
    uint8_t presented = 0;
    // 1 when the last Draw showed a requester; 1 when another has been opened in its place since
    uint8_t requesterShown = 0;
    uint8_t requesterSwapped = 0;
};

// ---- set-up and tear-down (ongame.cpp)
// Seed of the ambient sound's random picks for the next in-game screen: 0 seeds from the tick
// counter (the game); tests set a fixed value.
extern uint32_t ONGAME_AtmosSeed;
// Fills the ambient zone table from the mission header's zone records (at most ATMOS_MAXZONES;
// a count outside 0..16 is clamped) and, when usedSamples (ONGAME_USED_SAMPLES bytes) is given,
// sets the byte of every sample number the zones name. Null header or table: nothing.
enum : int16_t { ONGAME_USED_SAMPLES = 100 };
// The program flow's factory of the in-game screen (MAINPRG_ONGAME_FACTORY, mainprg.h): a new
// screen, null without memory; *ready = 1 and the global data pointing to it when it is set up.
SCREEN_BASE* ONGAME_Create(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready);
void CopyMissionTable(const MISSION_HEADER* header, ATMOS_ZONETABLE* table, uint8_t* usedSamples);

// ---- loop (ongame_loop.cpp)
// Copies a path chosen in a file requester into the shared text buffer; -1 (buffer emptied) when
// there is no path or it does not fit, which the caller treats as a failed save or load.
int16_t ONGAME_CopyRequestPath(const char* path);
// The catalogue counter of flow command 27: the unit type number whose equipment is shown next
// (1 .. 33, then 1 again).
int16_t ONGAME_GetCatalogueCounter();
// The library's picture of that index, null without the library or the picture.
GFXOBJ16_SURFACE* ONGAME_Picture(FCFLIB_GFXOBJ* library, int32_t index);
void ONGAME_SetCatalogueCounter(int16_t value);

// Puts an item into a unit (local: the user's order, sent to the other stations in a network
// game). In ongame_items.cpp.
void EquipItemInUnit(ITEM_BASE* item, UNIT* unit, int16_t local);
