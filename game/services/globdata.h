#pragma once
// The global game data: the one object through which every game subsystem reaches the objects of
// the current run (texts and fonts, the file locator, button panels, running screens, the
// battlefield's controllers and libraries, the network objects) and the shared state that drives
// the user interface: the program-flow command, the input context and the redraw bits.
//
// It lives at the bottom of the game folders so that every one of them can reach it; the classes
// it points to are declared here only by name. MainProgram creates it on the game thread and
// deletes it at the end; GlobalData holds it meanwhile. Game thread only: no field is locked.
#include <cstdint>

#include "kelbase.h"

class FCFLIB_TEXT;
class FCFLIB_GFXOBJ;
class GLOBAL_TXT;
class FILECTRL;
class CLICKIT_LIST;
class MENU_CHAIN;
class GFXOBJ16_SURFACE;
class BIG_MAP;
class ONGAME;
class PLAYER_CTRL;
class SK_PLAYER;
class UNIT;
class OBJ_CTRL;
class ANIM_SYSTEM;
class SZENARIO_BASE;
class ITEM_CTRL;
class DIPLOMACY;
class SOMA_SAMPLE;
class REQUESTER;
class SCREEN_BASE;
class SK_NETAPI;
class PROGFLOW_NET;
class NET_MENU;
class NetStation;
struct LOGSYS;
class UNIT_BASE;
class ITEM_BASE;
struct INGAME_STORE;
class REACHEVENT;
struct IOEVE;

class ON_OFF_SWITCH {
public:
    ON_OFF_SWITCH() : m_state(1) {}
    virtual ~ON_OFF_SWITCH() {}
    virtual uint8_t IsOn() { return m_state; }
    virtual void Toggle() { m_state = m_state ? 0 : 1; }
    virtual void SwitchOn() { m_state = 1; }
    virtual void SwitchOff() { m_state = 0; }

private:
    uint8_t m_state;
};

// Input contexts: which screen or requester may act on input events.
enum : uint16_t {
    INPUT_MAINMENU = 1,
    INPUT_BIGMAP = 2,
    INPUT_ONGAME = 7,
    INPUT_REQUESTER = 9,
    INPUT_STORY = 13,
    INPUT_NETSETUP = 14,
};

// Program-flow commands: what the running screen tells the program flow to do next.
enum : uint16_t {
    FLOW_NONE = 0,
    FLOW_NETSCREEN1 = 1,      // 1 to 3: change between the network setup screens
    FLOW_NETSCREEN2 = 2,
    FLOW_NETSCREEN3 = 3,
    FLOW_GOON = 4,            // start the chosen mission / the network game
    FLOW_LEAVE = 5,           // quit from the main menu, back, mission left, connection gone
    FLOW_SKIP = 6,            // back from a story screen
    FLOW_MAINMENU = 9,
    FLOW_SAVEGAME = 10,
    FLOW_LOADGAME = 12,
    FLOW_LOADED_INGAME = 13,
    FLOW_LOADED_MAP = 14,
    FLOW_REQUESTER_CLOSED = 15,
    FLOW_FILEREQ_DONE = 16,
    FLOW_UNITINFO = 17,
    FLOW_EQUIP = 18,
    FLOW_GAMEMENU = 19,
    FLOW_INFO = 20,           // show the info requester with the text id (this station lost the network game)
    FLOW_MESSAGE = 21,
    FLOW_ENDTURN = 22,
    FLOW_WON = 23,            // mission won; from the campaign map's set-up: campaign finished
    FLOW_LOST = 24,
    FLOW_NEWGAME = 25,
    FLOW_NETGAME = 26,
    FLOW_NEXTEQUIP = 27,
};

// Redraw bits.
enum : uint32_t {
    REDRAW_TILES = 0x1,
    REDRAW_FLIP = 0x2,
    REDRAW_VIEW = 0x4,
    REDRAW_VODS = 0x8,
    REDRAW_PANELS = 0x10,
    REDRAW_ICONBAR = 0x20,
    REDRAW_SIDEPANEL = 0x40,
    REDRAW_ITEMGRID = 0x80,
    REDRAW_REQUESTER = 0x100,
    REDRAW_MINIMAP = 0x200,
    REDRAW_SELECTION = 0x400,
    REDRAW_RESERVE = 0x800,
    REDRAW_LOCATIONINFO = 0x1000,
    REDRAW_MINIMAPCONTENTS = 0x2000,
};

// The four option switches.
enum : int {
    SWITCH_UNUSED = 0,
    SWITCH_SOUND = 1,
    SWITCH_MSGSOUND = 2,
    SWITCH_ATMOS = 3,
    SWITCH_COUNT = 4,
};

// A screen's input callback: registered on the input channels, it gets the input event (IOEVE)
// as its one argument.
typedef void (*INPUT_CALLBACK)(void* event);

// The in-game store: the campaign's units and items carried from mission to mission (its records
// come with the saved games); InitOngame allocates it zero-filled.
enum : uint32_t { INGAME_STORE_SIZE = 93008 };

// The text buffer of the global data: a copied text for the info requester.
enum : uint32_t { GLOBALDATA_TEXTBUFFER_SIZE = 64 };

// All redraw bits at once (after a requester closed or a game was loaded, or on a restore).
enum : uint32_t { REDRAW_ALL = 0xFFFFFFFFu };

class GLOBALDATA_BASE {
public:
    GLOBALDATA_BASE();
    virtual ~GLOBALDATA_BASE();
    GLOBALDATA_BASE(const GLOBALDATA_BASE&) = delete;
    GLOBALDATA_BASE& operator=(const GLOBALDATA_BASE&) = delete;

    uint16_t GetFlowCommand() const { return flowCommand; }
    // The program-flow command is one slot that screens, requesters and the opponent write. A
    // requester's close (15) neither replaces another command waiting there nor is replaced by
    // one: it waits beside the slot and PollRequester hands it in once the slot is free, so that
    // an end of turn set in the same pass as a close is not lost, nor the close.
    void SetFlowCommand(uint16_t command);
    void ClearFlowCommand() { flowCommand = 0; }
    uint16_t GetInputContext() const { return inputContext; }
    void SetInputContext(uint16_t context) { inputContext = context; }
    void ClearInputContext() { inputContext = 0; }
    void SaveInputContext() { savedInputContext = inputContext; }
    void RestoreInputContext() { inputContext = savedInputContext; }
    void SetButtonList(CLICKIT_LIST* list) { buttonList = list; }
    void ClearButtonList() { buttonList = nullptr; }
    bool IsRequesterOpen() const { return requester != nullptr; }
    void SetFileRequestPurpose(uint16_t purpose) { fileRequestPurpose = purpose; }
    uint16_t GetFileRequestPurpose() const { return fileRequestPurpose; }
    int16_t GetScrollStep() const { return 4; }
    // Pixels the in-game map moves per scroll step.
    int16_t GetIngameScrollStep() const { return 8; }

    // The battlefield objects a game needs (globdata_ongame.cpp): the object controller, the
    // animation system, the player control with 8 players, the diplomacy, the scenario, the item
    // control, the in-game store and the unit, unit-icon and item libraries. InitOngame makes them
    // (0, or -1 after a log line with everything it made freed again); ExitOngame frees what
    // exists, so it may run after a partial InitOngame or twice.
    int16_t InitOngame();
    void ExitOngame();

    // The modal requester (defined with the requesters in the shell). Open keeps the screen's
    // callback and the input context (closing an open requester first), discards queued input,
    // registers the requester's callback beside the screen's and sets input context 9; Close
    // undoes it and deletes the requester. Screens call SwallowHeldRelease first in their input
    // callbacks, so that the press that closed a requester does not act again on its release.
    void OpenRequester(SCREEN_BASE* screen, REQUESTER* req, INPUT_CALLBACK callback);
    void CloseRequester(SCREEN_BASE* screen);
    void DrawRequester();
    void PollRequester();
    // Sets redraw bit 0x100 when the open requester has something new to draw.
    void CheckRequesterChanged();
    // The draw step while a requester is open (input context 9): only the requester's bit and the
    // flip bit are kept; the others wait and are set again when the requester closes, so that
    // what changed under it (a selection made meanwhile) is drawn then.
    void KeepRequesterRedraw();
    // A requester closed by a left press leaves that press's release pending: 1 for that release
    // (the screen's callback then ignores it), 0 for anything else. A new left press forgets it.
    int16_t SwallowHeldRelease(const IOEVE* event);

    // With no modal requester open and no other command waiting: keeps the text id and the time
    // and sets flow command 21.
    void PostMessage(uint16_t textId, uint32_t ms);

    // ---- Saved games and the in-game store (defined with the saved games in the shell) ----
    // Store: the campaign's units (player 0), items in stock and locations, in the store's layout.
    void CreateIngameStore();
    void StoreObjectsAndUnits();
    void StoreObjects(SK_PLAYER* player, uint8_t* store);
    void StoreUnitsOnMap(SK_PLAYER* player, uint8_t* store);
    void StoreUnitsInReserve(SK_PLAYER* player, uint8_t* store);
    void StoreScenarioBlock(const void* locations, uint16_t count, uint8_t* store);
    void RestoreScenarioBlock(const uint8_t* store);
    // The mission-save block's parts.
    void SaveObjects(uint8_t* block);
    void SaveUnitsOnMap(SK_PLAYER* player, uint8_t* block);
    void SaveUnitsInReserve(SK_PLAYER* player, uint8_t* block);
    void SavePlayers(uint8_t* block, int16_t write);
    // 0, or -1 with the previous file at the path untouched.
    int16_t SaveCampaign(const char* path);
    // A mission save; the aims' state comes from the running mission's aims (null: none saved).
    int16_t SaveGame(const char* path, REACHEVENT* aims = nullptr);
    // Loads and checks a saved game into loadedGame; 0 or -1 (nothing loaded).
    int16_t LoadGame(const char* path);
    void FreeLoadedGame();
    int16_t CheckSaveMagic();
    int16_t IsIngameSave();
    int16_t GetSavedMission();
    int16_t GetSavedCampaign();
    int16_t LoadIngameStore();
    int16_t LoadIngameStoreForMission();

    // The loading screen (defined with the story screens): plays the sound file looping, a sound
    // still playing stopped and released first, and shows the picture file when one is given;
    // Stop stops and releases the sound, if any, and updates the sound control.
    void ShowLoadingScreen(const char* pictureFile, const char* soundFile);
    void StopLoadingScreen();

    // Defined with the modules that own what they look through.
    UNIT* FindUnit(uint32_t tag);
    ITEM_BASE* FindItem(uint32_t tag);

    FCFLIB_TEXT* texts;
    GLOBAL_TXT* fonts;
    CLICKIT_LIST* buttonList;
    FILECTRL* fileCtrl;
    MENU_CHAIN* menuChain;
    uint16_t inputContext;
    uint16_t savedInputContext;
    uint16_t flowCommand;
    KELBASE redraw;
    ON_OFF_SWITCH switches[SWITCH_COUNT];
    GFXOBJ16_SURFACE* background;
    BIG_MAP* bigMap;
    ONGAME* ongame;
    PLAYER_CTRL* playerCtrl;
    SK_PLAYER* currentPlayer;
    OBJ_CTRL* objCtrl;
    ANIM_SYSTEM* animSystem;
    SZENARIO_BASE* szenario;
    FCFLIB_GFXOBJ* itemLib;
    FCFLIB_GFXOBJ* unitLib;
    FCFLIB_GFXOBJ* unitIconLib;
    ITEM_CTRL* itemCtrl;
    DIPLOMACY* diplomacy;
    int16_t mission;
    int16_t campaignMap;
    int16_t wonMission;
    int16_t campaignMapMode;
    // The campaign map's chosen place (its record index) from Start until the mission starts, so
    // that the map coming back from the briefing has it chosen again; -1 none.
    int16_t chosenPlace = -1;
    int16_t ongameMode;
    INGAME_STORE* store;
    uint8_t* loadedGame;
    uint32_t loadedGameSize;
    SOMA_SAMPLE* loadingSound;
    REQUESTER* requester;
    void* infoObject;
    uint32_t infoTag;  // the tag of the unit in infoObject: it is looked up again before use
    uint16_t messageTextId;
    uint16_t fileRequestPurpose;
    uint32_t messageTime;
    INPUT_CALLBACK savedInputCallback;  // the screen's, while a modal requester is open
    uint16_t savedRequesterContext;
    uint8_t heldReleasePending;  // a requester closed on a left press whose release is still to come
    uint8_t requesterClosePending = 0;  // a close of the open requester that waits for a free slot
    uint32_t redrawAfterRequester = 0;  // redraw bits asked for while a requester was open
    SK_NETAPI* netApi;
    PROGFLOW_NET* netFlow;
    uint16_t netGame;
    NET_MENU* netMenu;
    NetStation* station;
    char textBuffer[GLOBALDATA_TEXTBUFFER_SIZE];
};

// The process-wide global game data; null outside MainProgram.
extern GLOBALDATA_BASE* GlobalData;
// The game log "GAMELOG.TXT"; null outside MainProgram.
extern LOGSYS* GameLog;
