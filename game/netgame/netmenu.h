#pragma once
// The network menu: the full screen through which a network game is hosted or joined. It shows
// one setup screen at a time: the mode choice, then the host's map and name or the joining
// player's name and server address, then for both the troop choice and the lobby. The first
// screen creates the station (server or client), which starts the network flow; every pass of a
// screen's loop steps that flow, so the kernel's events and the game messages arrive while the
// player is in the menu. Run ends with program-flow command 4 (start the network mission) or 5
// (leave); the station stays for the program flow.
//
//   NET_MENU* menu = KNEW NET_MENU;            // loads "gfx\net_menu.bcf"
//   if (menu->IsInitialised()) menu->Run();
//   ... GlobalData->GetFlowCommand() is 4 or 5
//   delete menu;
//
// Each setup screen is a panel (a background picture with its buttons) with its own input
// callback, acting only in input context 14. Game thread only.
#include <cstdint>

#include "editfld.h"
#include "globdata.h"
#include "kelbase.h"
#include "menus.h"
#include "screen.h"

class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;
class STRFMT;

// Redraw word bits of a setup screen.
enum : int16_t {
    NETSCREEN_REDRAW_ALL = -1,
    NETSCREEN_REDRAW_FIELDS = 2,   // the text fields
    NETSCREEN_REDRAW_MAPS = 4,     // the map frames and buttons
    NETSCREEN_REDRAW_ROWS = 0x10,  // the lobby's player rows
};

// Pictures of the menu's library.
enum : int32_t {
    NETPIC_CHOOSEMODE = 0,
    NETPIC_SERVERMAP = 1,
    NETPIC_CLIENTCONFIG = 2,
    NETPIC_LOBBY = 3,
    NETPIC_FIRST_MAP = 16,
    NETPIC_TROOPS = 22,
    NETPIC_MARK = 23,
};

enum : int16_t {
    NETMENU_MAPS = 6,
    NETMENU_KIT_ROWS = 8,
    NETMENU_KITS_CHOSEN_MAX = 3,
    NETMENU_NAME_MAX = 16,
    NETMENU_ADDRESS_MAX = 64,
    NETMENU_FIELD_VIEW = 16,
};


// Button ids of the setup screens.
enum : uint16_t {
    NETBUTTON_HOST = 1,
    NETBUTTON_JOIN = 2,
    NETBUTTON_LEAVE = 3,
    NETBUTTON_MAP_FIRST = 1,   // the map screen: 1 to 6 the maps
    NETBUTTON_MAP_OK = 7,
    NETBUTTON_MAP_BACK = 8,
    NETBUTTON_OK = 1,          // the other screens
    NETBUTTON_BACK = 2,
};

// The layout tables (netmenu_table.cpp).
extern const CLICKIT_TABLE BUTTONS_NET_CHOOSEMODE;
extern const CLICKIT_TABLE BUTTONS_NET_SERVERMAP;
extern const CLICKIT_TABLE BUTTONS_NET_CLIENTCONFIG;
extern const CLICKIT_TABLE BUTTONS_NET_TROOPS;
extern const CLICKIT_TABLE BUTTONS_NET_LOBBY_SERVER;
extern const CLICKIT_TABLE BUTTONS_NET_LOBBY_CLIENT;

// The setup screens' characters for the address field (letter case is ignored).
extern const char NETMENU_AddressChars[];

class ScreenNetBase : public REQUESTER_BASE {
public:
    ScreenNetBase(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                  GFXOBJ16_SURFACE* background);
    ~ScreenNetBase() override;

    void Deinit() override;
    // Springs pressed buttons back and follows the hover.
    void Poll() override;
    // The whole panel when the redraw word is set; the word is then 0.
    void Draw() override;
    // The buttons that changed.
    void DrawChanged() override;

    virtual INPUT_CALLBACK GetInputCallback();
    virtual void Hook11(int32_t) {}
    virtual void Hook12(int32_t, int32_t) {}
    // Shows the text in the screen's message line (empty: clears it). Only the address screen and
    // the lobby have one.
    virtual void ShowMessage(const char* text);

    void SetRedraw(int16_t word) { m_redraw = word; }
    int16_t GetRedraw() const { return m_redraw; }
    int16_t TestRedraw(int16_t mask) const { return static_cast<int16_t>(m_redraw & mask); }
    // The text the message line shows (empty when none).
    const char* GetMessage() const { return m_message; }

protected:
    // Where a left press lands: the button under the point, every button set back to normal and
    // that one pressed; null when no button is there.
    CLICKIT_BUTTON* PressAt(int16_t x, int16_t y);
    // A mouse move: the hover follows; when it changed a button the redraw word gets `word`.
    void Hover(int16_t x, int16_t y, int16_t word);
    // The message line's strip in the background colour of text format 6 and, when the text is
    // not empty, the text in font 2 and text format 7. Kept, so a full redraw shows it again.
    void DrawMessage(int16_t x, int16_t y, uint16_t w, uint16_t h, int16_t textX, int16_t textY);
    void SetMessage(const char* text);

    int16_t m_redraw = NETSCREEN_REDRAW_ALL;
    STRFMT* m_format = nullptr;
    FCFLIB_GFXOBJ* m_library = nullptr;
    char m_message[64] = {};
};

class ScreenChooseMode : public ScreenNetBase {
public:
    ScreenChooseMode(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background);
    INPUT_CALLBACK GetInputCallback() override { return Input; }
    static void Input(void* event);

    // Host (true) or join: a new station in place of an earlier one, the flow stopped first.
    static void MakeStation(bool server);
};

class ScreenServerMap : public ScreenNetBase {
public:
    ScreenServerMap(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background);
    ~ScreenServerMap() override;
    void Deinit() override;
    void Draw() override;
    INPUT_CALLBACK GetInputCallback() override { return Input; }
    static void Input(void* event);

    // With a name and a map: the host enters slot 0 (status 1) and the screen ends with 4. True
    // when it did.
    bool Confirm();
    void ChooseMap(int16_t map);
    GFXEDITFIELD* GetNameField() const { return m_name; }

private:
    GFXEDITFIELD* m_name = nullptr;
};

class ScreenClientConfig : public ScreenNetBase {
public:
    ScreenClientConfig(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background);
    ~ScreenClientConfig() override;
    void Deinit() override;
    void Draw() override;
    void ShowMessage(const char* text) override;
    INPUT_CALLBACK GetInputCallback() override { return Input; }
    static void Input(void* event);

    // With a name: takes the address and connects; the screen ends with 4 once the server has
    // taken the player into its game (a refusal sends the station back here, saying why).
    void Connect();
    void Poll() override;
    // The input goes to the other field.
    void SwitchField();
    GFXEDITFIELD* GetNameField() const { return m_name; }
    GFXEDITFIELD* GetAddressField() const { return m_address; }
    GFXEDITFIELD* GetActiveField() const { return m_active; }
    void SetActiveField(GFXEDITFIELD* field);
    // The name and the address as typed before (null: empty), for a join screen that comes back.
    void SetTexts(const char* name, const char* address);

private:
    GFXEDITFIELD* m_name = nullptr;
    GFXEDITFIELD* m_address = nullptr;
    GFXEDITFIELD* m_active = nullptr;
    bool m_waiting = false;   // connected, the server's answer to the login not yet here
};

class ScreenTroops : public ScreenNetBase {
public:
    ScreenTroops(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background);
    void Draw() override;
    INPUT_CALLBACK GetInputCallback() override { return Input; }
    static void Input(void* event);

    void DrawItemMarks();
    void DrawUnitMarks();
    // Toggles the kit rows under the point; true when one changed.
    bool ToggleAt(int16_t x, int16_t y);
    // Stores the choice, a client sends it, and the screen ends with 4. False (nothing done) while
    // a client has no slot of its own yet.
    bool Confirm();
    void StoreTroopChoice();

    bool IsUnitChosen(int16_t row) const { return row >= 0 && row < NETMENU_KIT_ROWS && m_units[row]; }
    bool IsItemChosen(int16_t row) const { return row >= 0 && row < NETMENU_KIT_ROWS && m_items[row]; }
    int16_t GetUnitCount() const { return m_unitCount; }
    int16_t GetItemCount() const { return m_itemCount; }

private:
    void DrawMarks(const uint8_t* chosen, int16_t x);

    uint8_t m_items[NETMENU_KIT_ROWS] = {};
    uint8_t m_units[NETMENU_KIT_ROWS] = {};
    int16_t m_itemCount = 0;
    int16_t m_unitCount = 0;
};

class ScreenLobby : public ScreenNetBase {
public:
    ScreenLobby(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background, bool server);
    void Draw() override;
    void DrawChanged() override;
    void ShowMessage(const char* text) override;
    INPUT_CALLBACK GetInputCallback() override { return Input; }
    static void Input(void* event);

    // The server starts the game when every other station has chosen its troops: true. False
    // (nothing sent) otherwise.
    bool Start();

    // The all-ready value this lobby shows (0 when it opens): a lobby shows the station's word
    // as it is, nothing of a lobby before.
    int16_t GetShownAllReady() const { return m_shownAllReady; }

private:
    int16_t m_shownAllReady = 0;
};

// n - 1 passes; in each, neighbours j and j + 1 (j from 0 to n - 2) swap when the program's
// random number is odd.
void ShufflePlayerOrder(int16_t* order, int16_t n);

class NET_MENU : public SCREEN_BASE, public INITFLAG_BASE {
public:
    // Runs Init; the caller tests the init flag.
    NET_MENU();
    ~NET_MENU() override;

    // Loads the picture library (data file 34) with colour 0 keyed. 0, or -1 after a log line
    // and Exit.
    int16_t Init() override;
    void Exit() override;
    // The sequence of setup screens; leaves program-flow command 4 or 5.
    void Run() override;
    // The current screen, when its redraw word asks for it, presented.
    void Draw() override;
    // The current screen's changed buttons, presented.
    void DrawScreen();

    // Runs one setup screen (taking it over: it is deleted here) until it sets a program-flow
    // command; that command (5 for a screen that failed to build).
    uint16_t NetScreen(ScreenNetBase* screen);
    ScreenNetBase* GetScreen() const { return m_screen; }
    // How many setup screens NetScreen has taken so far: a new screen may stand where the one
    // before it was freed, so its address does not tell it apart.
    uint32_t GetScreenNumber() const { return m_screenNumber; }
    FCFLIB_GFXOBJ* GetLibrary() const { return m_library; }

    // The menu whose screen runs (null between screens): the setup screens' callbacks act on its
    // current screen.
    static NET_MENU* Running() { return s_running; }

private:
    GFXOBJ16_SURFACE* Picture(int32_t index) const;
    // One pass's drawing; true when something was presented.
    bool DrawPass();

    FCFLIB_GFXOBJ* m_library = nullptr;
    ScreenNetBase* m_screen = nullptr;
    // What the joining player typed on the join screen last, shown again when it comes back
    // (sent back by the server, or the player went back to it).
    char m_joinName[NETMENU_NAME_MAX + 1] = {};
    char m_joinAddress[NETMENU_ADDRESS_MAX + 1] = {};
    uint32_t m_screenNumber = 0;
    static NET_MENU* s_running;
};
