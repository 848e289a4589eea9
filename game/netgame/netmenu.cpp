/*
 * Runs the network setup menu as a chain of screens: NET_MENU::Run shows the mode choice, then the
 * host's map screen or the join screen, then the troop choice and the lobby. Each screen is shown
 * by NET_MENU::NetScreen, whose loop dispatches input, polls the screen, steps the network flow
 * and draws until some code sets a flow command. Each screen's static Input callback finds the
 * screen through the running menu (s_running, set by NetScreen for the length of its loop). The
 * screens write what the player chooses into the station's game information: the map, the local
 * slot's kits, and the turn order. m_redraw holds bits saying what to draw, and the station's
 * screen hooks add to them or show a message.
 */
#include "netmenu.h"

#include <cstdio>
#include <cstring>

#include "blmem.h"
#include "clickit.h"
#include "fcflib.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globtxt.h"
#include "ioeve.h"
#include "keltxt.h"
#include "logsys.h"
#include "mainwin.h"
#include "netstation.h"
#include "progflow.h"
#include "requestr.h"
#include "sknetapi.h"
#include "timing.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "NETMENU";

// Character codes as IOEVE_CHAR events carry them.
enum : uint16_t {
    kCharBackspace = 8,
    kCharTab = 9,
    kCharEnter = 13,
    kCharEscape = 27,
};

// Indices into the global font set: formats go to GetStrFmt, fonts to SelectFont and
// REQUESTER_DrawText.
enum : int16_t {
    kFormatScreen = 6,
    kFormatMessage = 7,
    kFontScreen = 4,
    kFontMessage = 2,
};

// Geometry of the screens' drawn parts.
const int16_t kNameFieldX = 39, kNameFieldY = 150;                  // the host's name
const int16_t kClientNameX = 209, kClientNameY = 167;                // the joining player's name
const int16_t kClientAddressX = 209, kClientAddressY = 254;
const int16_t kMapFrameW = 108, kMapFrameH = 104;
const uint16_t kChosenMapColour = 0xF800;
const int16_t kClientMessageX = 20, kClientMessageY = 432, kClientMessageTextX = 25, kClientMessageTextY = 438;
const uint16_t kClientMessageW = 327, kClientMessageH = 30;
const int16_t kLobbyMessageX = 186, kLobbyMessageY = 428, kLobbyMessageTextX = 191, kLobbyMessageTextY = 435;
const uint16_t kLobbyMessageW = 266, kLobbyMessageH = 30;
const int16_t kLobbyRowX = 187, kLobbyRowY = 74, kLobbyRowStep = 42, kLobbyNameX = 191, kLobbyNameY = 76;
const uint16_t kLobbyRowW = 220, kLobbyRowH = 28;
// Row i's mark is drawn at y = kMarkY + kMarkStep * i: row 0 at 108, row 2 at 200, in the unit
// column at x 175 and the item column at x 459.
const int16_t kUnitMarkX = 175, kItemMarkX = 459, kMarkY = 108, kMarkStep = 46, kMarkSize = 14;
const int16_t kUnitColumnLeft = -10, kUnitColumnRight = 189, kItemColumnLeft = 274, kItemColumnRight = 472;
// A click picks row i when its y lies from markY - 12 to markY + 24: row 0 takes 96 to 132 and row
// 1 takes 142 to 178, so the bands never overlap and the 10 pixels between them pick nothing.
const int16_t kRowAbove = 12, kRowBelow = 24;

// The station's table sizes as signed numbers, for loops over slots.
const int16_t kPlayers = NET_PLAYERS;
const int16_t kInfoSlots = NET_GAMEINFO_SLOTS;
const int16_t kKits = NET_GAMEINFO_KITS;

const char* const kInvalidConnection = "Verbindung konnte nicht aufgebaut werden";
const char* const kAllReady = "Alle Spieler bereit";
const char* const kNotAllReady = "Nicht alle Spieler bereit";

// What a setup screen's callback looks at in an input event.
struct NetInput {
    // ReadInput sets at most one of character, move and leftPress for each event it accepts; x and
    // y are set only for mouse events.
    bool character = false;
    uint16_t code = 0;
    bool leftPress = false;
    bool move = false;
    int16_t x = 0, y = 0;
};

// False for events the setup screens ignore, and outside input context 14.
bool ReadInput(void* argument, NetInput* in)
{
    IOEVE* event = static_cast<IOEVE*>(argument);
    if (!event || !GlobalData || GlobalData->GetInputContext() != INPUT_NETSETUP) return false;
    const uint32_t kind = event->kind.Get();
    // Character events are checked first, so an event that also carries mouse bits counts as
    // typing.
    if (kind & IOEVE_CHAR) {
        in->character = true;
        in->code = event->character;
        return true;
    }
    if (!(kind & IOEVE_MOUSE)) return false;
    in->x = static_cast<int16_t>(event->x);
    in->y = static_cast<int16_t>(event->y);
    // A move only reports the position; the callbacks use it for hovering.
    if (kind & IOEVE_MOVE) {
        in->move = true;
        return true;
    }
    // Both the left-button bit and the down bit must be set. Releases and other buttons return
    // false, so the callbacks drop them.
    const uint32_t leftDown = IOEVE_BTN_LEFT | IOEVE_BTN_DOWN;
    in->leftPress = (event->buttons.Get() & leftDown) == leftDown;
    return in->leftPress;
}

// The running menu's current screen as the callback's own class, or null.
template <class SCREEN>
SCREEN* Current()
{
    // The cast gives null while the running menu shows a screen of another class, and then the
    // callback does nothing.
    NET_MENU* menu = NET_MENU::Running();
    return menu ? dynamic_cast<SCREEN*>(menu->GetScreen()) : nullptr;
}

// The running menu's current screen when the event is one it takes (see ReadInput), or null.
template <class SCREEN>
SCREEN* InputScreen(void* argument, NetInput* in)
{
    return ReadInput(argument, in) ? Current<SCREEN>() : nullptr;
}

void SetFlow(uint16_t command) { GlobalData->SetFlowCommand(command); }

// Escape on a setup screen: the flow goes on to `command` and the screen is drawn whole again.
void Leave(ScreenNetBase* screen, uint16_t command)
{
    SetFlow(command);
    screen->SetRedraw(NETSCREEN_REDRAW_ALL);
}

NetStation* Station() { return GlobalData ? GlobalData->station : nullptr; }

NET_GAMEINFO* GameInfo()
{
    NetStation* station = Station();
    return station ? station->GetGameInfo() : nullptr;
}

STRFMT* Format(int16_t index)
{
    // Null when there is no global data or no font set; FormatBackColour then falls back to 0.
    return GlobalData && GlobalData->fonts ? GlobalData->fonts->GetStrFmt(index) : nullptr;
}

uint16_t FormatBackColour(int16_t index)
{
    STRFMT* format = Format(index);
    return format ? static_cast<uint16_t>(format->BackColour()) : 0;
}

void SelectFont(int16_t font)
{
    if (GlobalData && GlobalData->fonts) GlobalData->fonts->SelectFont(font);
}

// Draws onto the image in the display's pixel format.
void Outline(GFXOBJ16_SURFACE* image, int16_t x, int16_t y, int16_t w, int16_t h, uint16_t colour565)
{
    // Nothing is drawn when the image will not begin drawing; each successful BeginDraw is paired
    // with EndDraw.
    if (!image || !image->BeginDraw()) return;
    image->DrawRect(x, y, w, h, GFXSYS_Flag565 ? colour565 : GFXOBJ16_Pixel565To555(colour565));
    image->EndDraw();
}

// A typed character for a name: printable only (the name travels to every station and is drawn
// there).
bool Printable(uint16_t c) { return c >= 0x20 && c != 0x7F && c < 0x100; }

// Feeds a typed character to a field: backspace deletes, a name field takes printable characters,
// a field with a character set takes what the set has.
void Type(GFXEDITFIELD* field, uint16_t c, bool nameField)
{
    // A name field takes codes from 0x20 to 0xFF, except 0x7F: 'A' (0x41) goes in, but a tab (9)
    // or a code of 0x100 does not. Other fields pass any code from 1 to 255 to AddChar, which
    // takes one byte.
    if (!field) return;
    if (c == kCharBackspace || (nameField ? Printable(c) : (c > 0 && c < 0x100)))
        field->AddChar(static_cast<uint8_t>(c));
}

// Returns a field of at most maxLength characters, shown NETMENU_FIELD_VIEW wide, with allowed as
// its set (null for a name). active is 1 for the field that takes typing first. On failure the
// field is deleted and null is returned, and the caller marks its screen as not initialised.
GFXEDITFIELD* NewField(uint16_t maxLength, const char* allowed, uint16_t active, const char* who)
{
    GFXEDITFIELD* field = KNEW GFXEDITFIELD;
    if (!field || !field->Init(maxLength, NETMENU_FIELD_VIEW, allowed, nullptr)) {
        delete field;
        LOG_Write(nullptr, LOG_ERROR, "%s::Init(): new Edit-Field returned NULL", who);
        LOG_Write(nullptr, LOG_ERROR, "NET_MENU::Init(): Can't create Edit-Field");
        return nullptr;
    }
    field->SetActive(active);
    field->SetFont(Format(kFormatScreen));
    return field;
}

// Installed by NET_MENU::Init through NetStation::SetScreenHooks. It ORs in the rows bit, so bits
// already pending stay set. It does nothing while no menu runs.
void RedrawRowsHook()
{
    NET_MENU* menu = NET_MENU::Running();
    ScreenNetBase* screen = menu ? menu->GetScreen() : nullptr;
    if (screen) screen->SetRedraw(static_cast<int16_t>(screen->GetRedraw() | NETSCREEN_REDRAW_ROWS));
}

// Passes a station's text to the current screen. The base ShowMessage ignores it, so only the join
// screen and the lobby show it.
void MessageHook(const char* text)
{
    NET_MENU* menu = NET_MENU::Running();
    ScreenNetBase* screen = menu ? menu->GetScreen() : nullptr;
    if (screen) screen->ShowMessage(text);
}

}  // namespace

// The characters the join screen's address field accepts (passed to NewField); the name fields
// have no set.
const char NETMENU_AddressChars[] = "abcdefghijklmnopqrstuvwxyz1234567890_.\xE4\xF6\xFC\xC4\xD6\xDC\xDF";

// ---- ScreenNetBase ----------------------------------------------------------------------------

ScreenNetBase::ScreenNetBase(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                             GFXOBJ16_SURFACE* background)
    : REQUESTER_BASE(target, library, table, background), m_library(library)
{
    // A new screen starts with everything marked for drawing.
    m_redraw = NETSCREEN_REDRAW_ALL;
}

// Each destructor calls its own class's Deinit by name, and base destructors call theirs again.
// That is why the derived Deinits set their pointers to null after deleting them.
ScreenNetBase::~ScreenNetBase() { ScreenNetBase::Deinit(); }

void ScreenNetBase::Deinit() { REQUESTER_BASE::Deinit(); }

// Screens without a callback of their own register none.
INPUT_CALLBACK ScreenNetBase::GetInputCallback() { return nullptr; }

void ScreenNetBase::ShowMessage(const char*) {}

void ScreenNetBase::Poll()
{
    // Runs on each pass of NetScreen's loop; the join screen adds its connection check.
    if (m_buttons) m_buttons->Update();
}

void ScreenNetBase::Draw()
{
    // The requester is drawn only when some bit is set, and every bit is cleared afterwards.
    if (m_redraw != 0) REQUESTER_BASE::Draw();
    m_redraw = 0;
}

void ScreenNetBase::DrawChanged() { REQUESTER_BASE::DrawChanged(); }

CLICKIT_BUTTON* ScreenNetBase::PressAt(int16_t x, int16_t y)
{
    // Every button goes back to normal before the hit one is pressed, so at most one shows as
    // pressed. Without a button at the point it returns null, and callers then look at fields or
    // columns.
    CLICKIT_LIST* list = GetButtonList();
    if (!list) return nullptr;
    CLICKIT_BUTTON* button = list->FindButtonAt(x, y);
    if (!button) return nullptr;
    list->SetAllStates(CLICKIT_NORMAL);
    button->SetPressed();
    return button;
}

void ScreenNetBase::Hover(int16_t x, int16_t y, int16_t word)
{
    CLICKIT_LIST* list = GetButtonList();
    // The caller's word is ORed in only when HoverAt returns 1.
    if (list && list->HoverAt(x, y) == 1) m_redraw = static_cast<int16_t>(m_redraw | word);
}

void ScreenNetBase::SetMessage(const char* text)
{
    // Text longer than m_message is cut off; null clears the message.
    std::snprintf(m_message, sizeof m_message, "%s", text ? text : "");
}

void ScreenNetBase::DrawMessage(int16_t x, int16_t y, uint16_t w, uint16_t h, int16_t textX, int16_t textY)
{
    // The strip is filled with the screen format's back colour first, so an empty message wipes
    // the old one. Text is drawn only when there is some.
    REQUESTER_Fill(m_target, x, y, w, h, FormatBackColour(kFormatScreen));
    if (m_message[0]) REQUESTER_DrawText(m_target, kFontMessage, kFormatMessage, m_message, textX, textY);
}

// ---- ScreenChooseMode -------------------------------------------------------------------------

ScreenChooseMode::ScreenChooseMode(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background)
    : ScreenNetBase(target, library, &BUTTONS_NET_CHOOSEMODE, background)
{
}

void ScreenChooseMode::MakeStation(bool server)
{
    GLOBALDATA_BASE* global = GlobalData;
    // The player came back to this screen: one station and one running kernel at a time.
    NET_EndStation(global);
    // The host gets a NetServer. A client gets a NetClient, whose port changes only when the
    // network flow has a nonzero override.
    if (server) global->station = KNEW NetServer(global->netApi);
    else {
        NetClient* client = KNEW NetClient(global->netApi);
        const uint16_t port = global->netFlow ? global->netFlow->GetPortOverride() : uint16_t(0);
        if (client && port != 0) client->SetPort(port);
        global->station = client;
    }
}

void ScreenChooseMode::Input(void* argument)
{
    NetInput in;
    ScreenChooseMode* screen = InputScreen<ScreenChooseMode>(argument, &in);
    if (!screen) return;
    int16_t choice = 0;   // 1 host, 2 join
    if (in.character) {
        // Escape leaves. S and C, in either case, do what the host and join buttons do.
        if (in.code == kCharEscape) {
            Leave(screen, FLOW_LEAVE);
        } else if (in.code == 'S' || in.code == 's') {
            choice = 1;
        } else if (in.code == 'C' || in.code == 'c') {
            choice = 2;
        }
    } else if (in.move) {
        screen->Hover(in.x, in.y, NETSCREEN_REDRAW_ALL);
    } else if (CLICKIT_BUTTON* button = screen->PressAt(in.x, in.y)) {
        switch (button->GetId()) {
        case NETBUTTON_HOST: choice = 1; break;
        case NETBUTTON_JOIN: choice = 2; break;
        case NETBUTTON_LEAVE: SetFlow(FLOW_LEAVE); break;
        // Any other button only marks the screen for drawing.
        default: screen->SetRedraw(NETSCREEN_REDRAW_ALL); break;
        }
    }
    if (choice == 0) return;
    // The flow command is set before the station is made. NetScreen's loop sees the command after
    // this callback returns, and Run then opens the host's map screen or the join screen.
    SetFlow(choice == 1 ? FLOW_NETSCREEN1 : FLOW_NETSCREEN2);
    MakeStation(choice == 1);
    screen->SetRedraw(NETSCREEN_REDRAW_ALL);
}

// ---- ScreenServerMap --------------------------------------------------------------------------

ScreenServerMap::ScreenServerMap(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background)
    : ScreenNetBase(target, library, &BUTTONS_NET_SERVERMAP, background)
{
    // The map is reset on entry, so Confirm refuses until the player picks one.
    if (NET_GAMEINFO* info = GameInfo()) info->map = 0;
    m_format = Format(kFormatScreen);
    SelectFont(kFontScreen);
    // When the base failed, no field is made. When the field fails, the screen is marked not
    // initialised, and NetScreen deletes it and leaves.
    if (!IsInitialised()) return;
    m_name = NewField(NETMENU_NAME_MAX, nullptr, 1, "ScreenServerMap");
    if (!m_name) ClearInitialised();
}

ScreenServerMap::~ScreenServerMap() { ScreenServerMap::Deinit(); }

void ScreenServerMap::Deinit()
{
    // Deinit can run more than once (see the destructors), so the pointer is set to null after the
    // delete.
    delete m_name;
    m_name = nullptr;
    ScreenNetBase::Deinit();
}

void ScreenServerMap::Draw()
{
    // The panel first: its background is opaque and would cover the frames and the field. So
    // whatever part asked for drawing, everything is drawn again.
    if (m_redraw == 0) return;
    REQUESTER_BASE::Draw();
    const NET_GAMEINFO* info = GameInfo();
    // Map numbers start at 1, so map 3 frames record 2 in kChosenMapColour. Map 0 gives -1, so
    // every frame is drawn in colour 0.
    const int16_t chosen = info ? static_cast<int16_t>(info->map - 1) : -1;
    for (int16_t i = 0; i < NETMENU_MAPS; ++i) {
        // The first NETMENU_MAPS records are the map pictures. Each frame starts one pixel above
        // and to the left of its picture.
        const CLICKIT_RECORD& record = BUTTONS_NET_SERVERMAP.records[i];
        Outline(m_target, static_cast<int16_t>(record.pictureX - 1), static_cast<int16_t>(record.pictureY - 1),
                kMapFrameW, kMapFrameH, i == chosen ? kChosenMapColour : 0);
    }
    if (m_name) m_name->Draw(kNameFieldX, kNameFieldY, m_target);
    m_redraw = 0;
}

void ScreenServerMap::ChooseMap(int16_t map)
{
    NET_GAMEINFO* info = GameInfo();
    // A number outside 1 to NETMENU_MAPS leaves the map as it was.
    if (info && map >= 1 && map <= NETMENU_MAPS) info->map = map;
}

bool ScreenServerMap::Confirm()
{
    NetStation* station = Station();
    NET_GAMEINFO* info = GameInfo();
    // Needs a typed name, a server station, the game information and a chosen map.
    if (!m_name || m_name->GetLength() == 0 || !station || !station->IsServer() || !info || info->map == 0)
        return false;
    // The host enters itself as a player under the typed name. Only when AddPlayer returns 1 does
    // FLOW_GOON send Run on to the troop screen.
    if (station->AddPlayer(NET_PLAYER(m_name->GetText(), 0)) != 1) return false;
    SetFlow(FLOW_GOON);
    return true;
}

void ScreenServerMap::Input(void* argument)
{
    NetInput in;
    ScreenServerMap* screen = InputScreen<ScreenServerMap>(argument, &in);
    if (!screen) return;
    if (in.character) {
        // Enter tries to confirm; the screen is drawn again whether or not it succeeds.
        if (in.code == kCharEnter) {
            screen->Confirm();
            screen->SetRedraw(NETSCREEN_REDRAW_ALL);
        } else if (in.code == kCharEscape) {
            // In Run this result is not FLOW_GOON, so the setup is left and the mode screen comes
            // back.
            SetFlow(FLOW_NETSCREEN3);
        } else {
            Type(screen->m_name, in.code, true);
            screen->SetRedraw(NETSCREEN_REDRAW_FIELDS);
        }
        return;
    }
    if (in.move) {
        screen->Hover(in.x, in.y, NETSCREEN_REDRAW_MAPS);
        return;
    }
    CLICKIT_BUTTON* button = screen->PressAt(in.x, in.y);
    if (!button) return;
    // The button id is used as the map number, and ChooseMap accepts only 1 to NETMENU_MAPS.
    const uint16_t id = button->GetId();
    if (id >= NETBUTTON_MAP_FIRST && id < NETBUTTON_MAP_FIRST + static_cast<int>(NETMENU_MAPS)) screen->ChooseMap(static_cast<int16_t>(id));
    else if (id == NETBUTTON_MAP_OK) screen->Confirm();
    else if (id == NETBUTTON_MAP_BACK) SetFlow(FLOW_NETSCREEN3);
    // Any bit is enough: this screen's Draw draws everything again.
    screen->SetRedraw(NETSCREEN_REDRAW_MAPS);
}

// ---- ScreenClientConfig -----------------------------------------------------------------------

ScreenClientConfig::ScreenClientConfig(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library,
                                       GFXOBJ16_SURFACE* background)
    : ScreenNetBase(target, library, &BUTTONS_NET_CLIENTCONFIG, background)
{
    m_format = Format(kFormatScreen);
    if (!IsInitialised()) return;
    m_name = NewField(NETMENU_NAME_MAX, nullptr, 1, "ScreenClientConfig");
    // The address field is made only when the name field was made.
    if (m_name) m_address = NewField(NETMENU_ADDRESS_MAX, NETMENU_AddressChars, 0, "ScreenClientConfig");
    if (!m_name || !m_address) {
        ClearInitialised();
        return;
    }
    // Two fields show at once: only the one being typed in has a cursor.
    m_name->SetThinCursorShown(false);
    m_address->SetThinCursorShown(false);
    // The name field starts with the typing, because NewField gave it active 1 and the address
    // field 0.
    m_active = m_name;
}

ScreenClientConfig::~ScreenClientConfig() { ScreenClientConfig::Deinit(); }

void ScreenClientConfig::Deinit()
{
    delete m_name;
    m_name = nullptr;
    delete m_address;
    m_address = nullptr;
    m_active = nullptr;
    ScreenNetBase::Deinit();
}

void ScreenClientConfig::Draw()
{
    if (m_redraw == 0) return;
    REQUESTER_BASE::Draw();
    SelectFont(kFontScreen);
    if (m_name) m_name->Draw(kClientNameX, kClientNameY, m_target);
    if (m_address) m_address->Draw(kClientAddressX, kClientAddressY, m_target);
    DrawMessage(kClientMessageX, kClientMessageY, kClientMessageW, kClientMessageH, kClientMessageTextX,
                kClientMessageTextY);
    m_redraw = 0;
}

void ScreenClientConfig::ShowMessage(const char* text)
{
    SetMessage(text);
    // The strip is drawn at once and the whole screen is marked as well, so the next full draw
    // keeps it.
    DrawMessage(kClientMessageX, kClientMessageY, kClientMessageW, kClientMessageH, kClientMessageTextX,
                kClientMessageTextY);
    m_redraw = NETSCREEN_REDRAW_ALL;
}

void ScreenClientConfig::SetActiveField(GFXEDITFIELD* field)
{
    // Only this screen's two fields can be chosen; any other pointer is ignored.
    if (field != m_name && field != m_address) return;
    m_active = field;
    m_name->SetActive(field == m_name ? 1 : 0);
    m_address->SetActive(field == m_address ? 1 : 0);
}

void ScreenClientConfig::SetTexts(const char* name, const char* address)
{
    if (m_name) m_name->SetText(name);
    if (m_address) m_address->SetText(address);
}

// Tab and Enter alternate between the two fields.
void ScreenClientConfig::SwitchField() { SetActiveField(m_active == m_name ? m_address : m_name); }

void ScreenClientConfig::Connect()
{
    // While an answer is awaited no second attempt starts. A name must have been typed.
    if (m_waiting || !m_name || m_name->GetLength() == 0 || !m_address) return;
    NetClient* client = dynamic_cast<NetClient*>(Station());
    if (!client) return;
    // The typed address must be accepted by SetAddress before anything else is touched.
    if (client->SetAddress(m_address->GetText()) != 1) return;
    NET_PLAYER* own = client->GetSlot(0);
    if (!own) return;
    // The name is zeroed first, so the bytes after a shorter name are zeros.
    std::memset(own->name, 0, sizeof own->name);
    std::strncpy(own->name, m_name->GetText(), NET_PLAYER_NAME_MAX);
    // On failure the message shows and m_waiting stays false, so Enter or OK can try again.
    if (client->Connect() != 1) {
        ShowMessage(kInvalidConnection);
        return;
    }
    // From here Poll watches for the server's acceptance.
    m_waiting = true;
}

void ScreenClientConfig::Poll()
{
    ScreenNetBase::Poll();
    NetStation* station = Station();
    const NET_PLAYER* local = station ? station->GetSlot(station->GetLocalIndex()) : nullptr;
    // The screen ends with FLOW_GOON once the local index is above 0, the id a logon brings, and
    // the local slot's status has reached NETPLAYER_ACCEPTED.
    if (m_waiting && station && station->GetLocalIndex() > 0 && local && local->status >= NETPLAYER_ACCEPTED)
        SetFlow(FLOW_GOON);
}

void ScreenClientConfig::Input(void* argument)
{
    NetInput in;
    ScreenClientConfig* screen = InputScreen<ScreenClientConfig>(argument, &in);
    if (!screen) return;
    if (in.character) {
        if (in.code == kCharEscape) {
            // NetScreen copies both fields into m_joinName and m_joinAddress before deleting the
            // screen, so a later join screen shows them again.
            Leave(screen, FLOW_NETSCREEN3);
            return;
        }
        if (in.code == kCharTab) {
            screen->SwitchField();
        } else if (in.code == kCharEnter) {
            // The field switches even when the connection was refused or not tried.
            screen->Connect();
            screen->SwitchField();
        } else {
            // Typing wipes the message first.
            screen->ShowMessage("");
            Type(screen->m_active, in.code, screen->m_active == screen->m_name);
        }
        screen->SetRedraw(NETSCREEN_REDRAW_FIELDS);
        return;
    }
    if (in.move) {
        screen->Hover(in.x, in.y, NETSCREEN_REDRAW_MAPS);
        return;
    }
    // Every click wipes the message, whether or not it hits anything.
    screen->ShowMessage("");
    if (CLICKIT_BUTTON* button = screen->PressAt(in.x, in.y)) {
        if (button->GetId() == NETBUTTON_OK) screen->Connect();
        else if (button->GetId() == NETBUTTON_BACK) SetFlow(FLOW_NETSCREEN3);
        screen->SetRedraw(NETSCREEN_REDRAW_ALL);
        return;
    }
    // A click on no button hands the typing to the field under it, if any.
    if (screen->m_name && screen->m_name->HitTest(in.x, in.y)) screen->SetActiveField(screen->m_name);
    else if (screen->m_address && screen->m_address->HitTest(in.x, in.y)) screen->SetActiveField(screen->m_address);
    // The message strip was cleared: the whole screen is drawn again (-1 keeps the fields' bit).
    screen->SetRedraw(NETSCREEN_REDRAW_ALL);
}

// ---- ScreenTroops -----------------------------------------------------------------------------

ScreenTroops::ScreenTroops(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background)
    : ScreenNetBase(target, library, &BUTTONS_NET_TROOPS, background)
{
    m_format = Format(kFormatScreen);
    SelectFont(kFontScreen);
}

void ScreenTroops::DrawMarks(const uint8_t* chosen, int16_t x)
{
    // The mark picture comes from the menu's library; without it every row is only cleared.
    GFXOBJ16_SURFACE* mark = m_library ? m_library->GetObject(NETPIC_MARK) : nullptr;
    for (int16_t i = 0; i < NETMENU_KIT_ROWS; ++i) {
        const int16_t y = static_cast<int16_t>(kMarkY + kMarkStep * i);
        // A chosen row gets the mark blitted with its colour key, clipped to the target. Any other
        // row is cleared with a 14 by 14 fill in colour 0.
        if (chosen[i] && mark && m_target) {
            const RECTANGLE screen(0, 0, m_target->W(), m_target->H());
            mark->BlitPart(0, 0, 0, 0, x, y, &screen, m_target->GetSurface(), GFXOBJ16_BLIT_KEY);
        }
        else
            REQUESTER_Fill(m_target, x, y, kMarkSize, kMarkSize, 0);
    }
}

void ScreenTroops::DrawItemMarks() { DrawMarks(m_items, kItemMarkX); }
void ScreenTroops::DrawUnitMarks() { DrawMarks(m_units, kUnitMarkX); }

void ScreenTroops::Draw()
{
    if (m_redraw == 0) return;
    REQUESTER_BASE::Draw();
    DrawItemMarks();
    DrawUnitMarks();
    m_redraw = 0;
}

namespace {
// Toggles the rows of one column whose band holds y; at most NETMENU_KITS_CHOSEN_MAX chosen.
bool ToggleColumn(uint8_t* chosen, int16_t* count, int16_t y)
{
    bool changed = false;
    for (int16_t i = 0; i < NETMENU_KIT_ROWS; ++i) {
        const int16_t markY = static_cast<int16_t>(kMarkY + kMarkStep * i);
        // Worked example: y 120 lies in row 0's band (96 to 132), so only row 0 toggles.
        if (y < markY - kRowAbove || y > markY + kRowBelow) continue;
        if (chosen[i]) {
            chosen[i] = 0;
            --*count;
            changed = true;
        } else if (*count < NETMENU_KITS_CHOSEN_MAX) {
            chosen[i] = 1;
            ++*count;
            changed = true;
        }
    }
    return changed;
}
}  // namespace

bool ScreenTroops::ToggleAt(int16_t x, int16_t y)
{
    bool changed = false;
    // x from -10 to 189 is the unit column and 274 to 472 the item column. A click between 190 and
    // 273 toggles nothing.
    if (x >= kUnitColumnLeft && x <= kUnitColumnRight) changed |= ToggleColumn(m_units, &m_unitCount, y);
    if (x >= kItemColumnLeft && x <= kItemColumnRight) changed |= ToggleColumn(m_items, &m_itemCount, y);
    return changed;
}

void ScreenTroops::StoreTroopChoice()
{
    NetStation* station = Station();
    NET_GAMEINFO* info = GameInfo();
    if (!station || !info) return;
    const int16_t slot = station->GetLocalIndex();
    // A local index outside the information's table stores nothing.
    if (slot < 0 || slot >= kInfoSlots) return;
    int16_t items = 0, units = 0;
    // The slot's kits are reset to -1 and then filled in row order with the chosen rows' indices.
    // With unit rows 1 and 4 chosen, unitKits[slot] becomes 1, 4, then -1 in each entry left.
    // Chosen rows beyond kKits are dropped.
    for (int16_t k = 0; k < kKits; ++k) {
        info->itemKits[slot][k] = -1;
        info->unitKits[slot][k] = -1;
    }
    for (int16_t i = 0; i < NETMENU_KIT_ROWS; ++i) {
        if (m_items[i] && items < kKits) info->itemKits[slot][items++] = i;
        if (m_units[i] && units < kKits) info->unitKits[slot][units++] = i;
    }
}

bool ScreenTroops::Confirm()
{
    NetStation* station = Station();
    if (!station) return false;
    // A client's slot is the id its logon brings; until then its choice would land in the
    // server's row, and the server reads only the sender's.
    if (!station->IsServer() && station->GetLocalIndex() <= 0) return false;
    StoreTroopChoice();
    // A client sends its information, row included, to the server. The server's own row goes out
    // with the lobby's SendGameInit at Start.
    if (!station->IsServer()) station->SendGameInit();
    SetFlow(FLOW_GOON);
    return true;
}

void ScreenTroops::Input(void* argument)
{
    NetInput in;
    ScreenTroops* screen = InputScreen<ScreenTroops>(argument, &in);
    if (!screen) return;
    if (in.character) {
        if (in.code == kCharEnter) {
            screen->Confirm();
            screen->SetRedraw(NETSCREEN_REDRAW_ALL);
        } else if (in.code == kCharEscape) {
            Leave(screen, FLOW_LEAVE);
        }
        return;
    }
    if (in.move) {
        screen->Hover(in.x, in.y, NETSCREEN_REDRAW_ALL);
        return;
    }
    // A click goes to the buttons and then, whether or not it hit one, to the mark columns.
    if (CLICKIT_BUTTON* button = screen->PressAt(in.x, in.y)) {
        if (button->GetId() == NETBUTTON_OK) screen->Confirm();
        else if (button->GetId() == NETBUTTON_BACK) SetFlow(FLOW_LEAVE);
        else screen->SetRedraw(NETSCREEN_REDRAW_ALL);
    }
    if (screen->ToggleAt(in.x, in.y)) screen->SetRedraw(NETSCREEN_REDRAW_ALL);
}

// ---- ScreenLobby ------------------------------------------------------------------------------

ScreenLobby::ScreenLobby(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background,
                         bool server)
    : ScreenNetBase(target, library, server ? &BUTTONS_NET_LOBBY_SERVER : &BUTTONS_NET_LOBBY_CLIENT, background)
{
    // The host and a client get different button tables.
    m_format = Format(kFormatScreen);
    SelectFont(kFontScreen);
}

void ScreenLobby::Draw()
{
    if (m_redraw == 0) return;
    REQUESTER_BASE::Draw();
    NetStation* station = Station();
    const uint16_t back = FormatBackColour(kFormatScreen);
    // All kPlayers rows are cleared, and names are drawn only for slots holding a player. Row i
    // lies at y = 74 + 42 * i, so slot 3 is at 200.
    for (int16_t i = 0; i < kPlayers; ++i) {
        const int16_t y = static_cast<int16_t>(kLobbyRowY + kLobbyRowStep * i);
        REQUESTER_Fill(m_target, kLobbyRowX, y, kLobbyRowW, kLobbyRowH, back);
        const NET_PLAYER* player = station ? station->GetPlayer(i) : nullptr;
        if (!player) continue;
        // The names come from other stations: only what fits a name is drawn.
        char name[NET_PLAYER_NAME_MAX + 1] = {};
        // Exactly NET_PLAYER_NAME_MAX bytes are copied into a zeroed buffer one byte longer, so
        // the drawn text always ends.
        std::memcpy(name, player->name, NET_PLAYER_NAME_MAX);
        REQUESTER_DrawText(m_target, kFontScreen, kFormatScreen, name, kLobbyNameX,
                           static_cast<int16_t>(kLobbyNameY + kLobbyRowStep * i));
    }
    DrawMessage(kLobbyMessageX, kLobbyMessageY, kLobbyMessageW, kLobbyMessageH, kLobbyMessageTextX, kLobbyMessageTextY);
    m_redraw = 0;
}

void ScreenLobby::DrawChanged()
{
    NetStation* station = Station();
    // The word changes only when GetAllReady differs from what was shown last. 1 shows kAllReady,
    // 0 clears it, and any other value is only recorded. DrawPass compares with the same recorded
    // value.
    const int16_t ready = station ? station->GetAllReady() : 0;
    if (ready != m_shownAllReady) {
        if (ready == 1) ShowMessage(kAllReady);
        else if (ready == 0) ShowMessage("");
        m_shownAllReady = ready;
    }
    ScreenNetBase::DrawChanged();
}

void ScreenLobby::ShowMessage(const char* text)
{
    SetMessage(text);
    DrawMessage(kLobbyMessageX, kLobbyMessageY, kLobbyMessageW, kLobbyMessageH, kLobbyMessageTextX, kLobbyMessageTextY);
    m_redraw = NETSCREEN_REDRAW_ALL;
}

void ShufflePlayerOrder(int16_t* order, int16_t n)
{
    // Makes n - 1 passes over the adjacent pairs, swapping each pair on the random number's low
    // bit. With n = 3 that is two passes over the pairs (0, 1) and (1, 2). With n of 1 or less
    // nothing moves.
    if (!order) return;
    for (int16_t pass = 0; pass < n - 1; ++pass) {
        for (int16_t j = 0; j + 1 < n; ++j) {
            if (TIMING_Random() & 1) {
                const int16_t keep = order[j];
                order[j] = order[j + 1];
                order[j + 1] = keep;
            }
        }
    }
}

bool ScreenLobby::Start()
{
    NetStation* station = Station();
    NET_GAMEINFO* info = GameInfo();
    // Only the host starts, and only when AllOthersStatus reports 1 for NETPLAYER_TROOPS.
    if (!station || !station->IsServer() || !info || station->AllOthersStatus(NETPLAYER_TROOPS) != 1) return false;
    // The turn order over the slots in use: a client's slot is its kernel id, so the used slots
    // need not be the first ones.
    int16_t used = 0;
    // The used slots go first, in ascending order. With players in slots 0 and 2, the order begins
    // 0, 2, and activePlayers becomes 2.
    for (int16_t slot = 0; slot < kPlayers; ++slot)
        if (station->GetPlayer(slot)) info->order[used++] = slot;
    int16_t next = used;
    // The rest of the entries take the unused slots and those at kPlayers and above, so each slot
    // of the information appears once: 1, 3, and so on in the example.
    for (int16_t slot = 0; slot < kInfoSlots && next < kInfoSlots; ++slot)
        if (slot >= kPlayers || !station->GetPlayer(slot)) info->order[next++] = slot;
    info->activePlayers = used;
    // Only the first used entries are shuffled: 0, 2 stays or becomes 2, 0.
    ShufflePlayerOrder(info->order, used);
    // Every station receives the information with the order before the flow moves on.
    station->SendGameInit();
    SetFlow(FLOW_GOON);
    return true;
}

void ScreenLobby::Input(void* argument)
{
    NetInput in;
    ScreenLobby* screen = InputScreen<ScreenLobby>(argument, &in);
    if (!screen) return;
    if (in.character) {
        if (in.code == kCharEnter) {
            // Enter fails without a word; the OK button shows kNotAllReady.
            screen->Start();
        } else if (in.code == kCharEscape) {
            Leave(screen, FLOW_LEAVE);
        }
        return;
    }
    if (in.move) {
        screen->Hover(in.x, in.y, NETSCREEN_REDRAW_ALL);
        return;
    }
    screen->ShowMessage("");
    CLICKIT_BUTTON* button = screen->PressAt(in.x, in.y);
    if (!button) return;
    if (button->GetId() == NETBUTTON_OK) {
        if (!screen->Start()) screen->ShowMessage(kNotAllReady);
    } else if (button->GetId() == NETBUTTON_BACK) {
        SetFlow(FLOW_LEAVE);
    }
    screen->SetRedraw(NETSCREEN_REDRAW_ALL);
}

// ---- NET_MENU ---------------------------------------------------------------------------------

NET_MENU* NET_MENU::s_running = nullptr;

// Init runs at construction; a failure leaves the menu marked not initialised.
NET_MENU::NET_MENU() { NET_MENU::Init(); }

NET_MENU::~NET_MENU() { NET_MENU::Exit(); }

int16_t NET_MENU::Init()
{
    // The pointers are set to null before anything is made, so Exit after a failure deletes only
    // what exists.
    m_library = nullptr;
    m_screen = nullptr;
    ClearInitialised();
    SCREEN_BASE::Init();
    // The picture library is made and then loaded from PRGFILE_NET_MENU. Either failure logs,
    // calls Exit and returns -1.
    m_library = KNEW FCFLIB_GFXOBJ;
    if (!m_library) {
        LOG_Write(nullptr, LOG_ERROR, "NET_MENU::Init(): Can't create Button-Lib");
        Exit();
        return -1;
    }
    const char* path = PrgFileName(PRGFILE_NET_MENU);
    if (!path || m_library->Load(path, FCF_LOAD_OBJECTS) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "NET_MENU::Init(): Can't load Picture-Lib");
        Exit();
        return -1;
    }
    SetLibraryColourKey(m_library);
    // The hooks are set only once the library is loaded, and Exit clears them only when Init
    // succeeded.
    NetStation::SetScreenHooks(RedrawRowsHook, MessageHook);
    SetInitialised();
    return 0;
}

void NET_MENU::Exit()
{
    // A menu whose Init failed never set the hooks, so it leaves them as they are.
    if (IsInitialised()) NetStation::SetScreenHooks(nullptr, nullptr);
    delete m_library;
    m_library = nullptr;
    ClearInitialised();
}

GFXOBJ16_SURFACE* NET_MENU::Picture(int32_t index) const { return m_library ? m_library->GetObject(index) : nullptr; }

void NET_MENU::Draw()
{
    // Nothing is drawn or presented while no redraw bit is set. Otherwise the changed parts are
    // drawn, then the full screen, then the result is presented and the bits cleared.
    if (!m_screen || m_screen->GetRedraw() == 0) return;
    m_screen->DrawChanged();
    m_screen->Draw();
    GFXSYS_Flip(App.gfx, GFXSYS_FLIP_WAIT);
    BlitScreenBuffers();
    m_screen->SetRedraw(0);
}

void NET_MENU::DrawScreen()
{
    // Draws and presents only the changed parts, leaving the redraw bits as they are.
    if (!m_screen) return;
    m_screen->DrawChanged();
    GFXSYS_Flip(App.gfx, GFXSYS_FLIP_WAIT);
    BlitScreenBuffers();
}

bool NET_MENU::DrawPass()
{
    if (!m_screen) return false;
    CLICKIT_LIST* list = m_screen->GetButtonList();
    // Returns true whenever something was presented, and NetScreen's loop idles only on passes
    // that return false.
    const bool buttons = list && list->IsChanged();
    // The lobby's changed-part drawing also watches the all-ready word.
    const ScreenLobby* shown = dynamic_cast<ScreenLobby*>(m_screen);
    const bool lobby = shown && GlobalData->station && GlobalData->station->GetAllReady() != shown->GetShownAllReady();
    if (buttons || lobby) DrawScreen();
    const bool full = m_screen->GetRedraw() != 0;
    Draw();
    return buttons || lobby || full;
}

// Owns the screen: it deletes the screen on every path. The input context is saved and set to
// INPUT_NETSETUP, then restored on every path.
uint16_t NET_MENU::NetScreen(ScreenNetBase* screen)
{
    GLOBALDATA_BASE* global = GlobalData;
    FlushInputEvents();
    global->SaveInputContext();
    global->SetInputContext(INPUT_NETSETUP);
    m_screen = screen;
    ++m_screenNumber;
    // A null screen or one not initialised ends at once with FLOW_LEAVE.
    if (!screen || !screen->IsInitialised()) {
        LOG_Write(nullptr, LOG_ERROR, "NET_MENU::NetScreen(): screen is NULL");
        global->RestoreInputContext();
        delete screen;
        m_screen = nullptr;
        global->SetFlowCommand(FLOW_LEAVE);
        return FLOW_LEAVE;
    }
    // The running menu is saved, and restored once the loop ends.
    NET_MENU* outer = s_running;
    s_running = this;
    RegisterInput(screen->GetInputCallback());
    DrawScreen();
    Draw();
    // The old command is cleared, so only a command set while this screen runs ends the loop.
    global->ClearFlowCommand();
    bool leave = false;
    for (;;) {
        DispatchInputEvents();
        screen->Poll();
        if (global->netFlow && (global->netFlow->GetRunFlags() & PROGFLOW_RUNNING)) global->netFlow->Step();
        bool presented = DrawPass();
        // After a restore the screens are restored and the whole screen is drawn again.
        if (App.flags.TestFlags(APP_FLAG_RESTORE)) {
            App.flags.ClearFlags(APP_FLAG_RESTORE);
            GFXSYS_RestoreScreens(App.gfx);
            Restore();
            screen->SetRedraw(NETSCREEN_REDRAW_ALL);
            Draw();
            presented = true;
        }
        // A request to leave breaks the loop; FLOW_LEAVE is set only after the cleanup.
        if (SCREEN_LeaveRequested()) {
            leave = true;
            break;
        }
        if (global->GetFlowCommand() != 0) break;
        if (!presented) IdleWait();
    }
    UnregisterInput();
    global->RestoreInputContext();
    m_screen = nullptr;
    s_running = outer;
    // The join screen's texts are kept before the delete, so Run can fill them into a new join
    // screen.
    if (const ScreenClientConfig* join = dynamic_cast<ScreenClientConfig*>(screen)) {
        std::snprintf(m_joinName, sizeof m_joinName, "%s", join->GetNameField()->GetText());
        std::snprintf(m_joinAddress, sizeof m_joinAddress, "%s", join->GetAddressField()->GetText());
    }
    delete screen;
    // Events still queued are dropped, so none reaches the next screen.
    FlushInputEvents();
    if (leave) global->SetFlowCommand(FLOW_LEAVE);
    return global->GetFlowCommand();
}

// state 0 shows the mode choice. FLOW_NETSCREEN1 leads to the host's map screen and
// FLOW_NETSCREEN2 to the join screen. Each FLOW_GOON goes on to the troop screen and then the
// lobby. Only a lobby that ends with FLOW_GOON returns with that command; every other way out ends
// with FLOW_LEAVE.
void NET_MENU::Run()
{
    GLOBALDATA_BASE* global = GlobalData;
    GFXOBJ16_SURFACE* target = App.gfx ? App.gfx->drawScreen : nullptr;
    int16_t state = 0;
    const char* notice = nullptr;   // what the join screen says when it comes up
    for (;;) {
        if (SCREEN_LeaveRequested()) break;
        if (state == 0) {
            state = static_cast<int16_t>(NetScreen(KNEW ScreenChooseMode(target, m_library, Picture(NETPIC_CHOOSEMODE))));
            continue;
        }
        // Any other result, such as FLOW_LEAVE from the mode choice, ends the menu.
        if (state != FLOW_NETSCREEN1 && state != FLOW_NETSCREEN2) break;
        uint16_t result;
        if (state == FLOW_NETSCREEN1)
            result = NetScreen(KNEW ScreenServerMap(target, m_library, Picture(NETPIC_SERVERMAP)));
        else {
            ScreenClientConfig* join = KNEW ScreenClientConfig(target, m_library, Picture(NETPIC_CLIENTCONFIG));
            // The name and address typed on an earlier join screen come back.
            if (join) join->SetTexts(m_joinName, m_joinAddress);
            // The notice is shown on the first join screen after a send-back and then dropped.
            if (join && notice) join->ShowMessage(notice);
            notice = nullptr;
            result = NetScreen(join);
        }
        if (result == FLOW_GOON) result = NetScreen(KNEW ScreenTroops(target, m_library, Picture(NETPIC_TROOPS)));
        if (result == FLOW_GOON) {
            // The lobby gets the host's or the client's buttons by the station's role.
            const bool server = global->station && global->station->IsServer();
            result = NetScreen(KNEW ScreenLobby(target, m_library, Picture(NETPIC_LOBBY), server));
        }
        if (result == FLOW_GOON) {
            global->SetFlowCommand(FLOW_GOON);
            return;
        }
        // A client the server had no place for, whose connection went before the answer or
        // whose server left is not in the game: it is back on the join screen, which says why,
        // with a new station (the old one's connection goes with it).
        const NetClient* client = dynamic_cast<NetClient*>(global->station);
        if (client && client->SentBackFor() != 0 && !SCREEN_LeaveRequested()) {
            // The reason is a global text index, which REQUESTER_GlobalText turns into the notice.
            const int32_t why = client->SentBackFor();
            // MakeStation ends the old station before making the new client.
            ScreenChooseMode::MakeStation(false);
            notice = REQUESTER_GlobalText(why);
            state = FLOW_NETSCREEN2;
            continue;
        }
        // Back out of a game being set up: the server tells its clients the game is off, a
        // client logs out; either goes once its word has left, so nothing of the game it left
        // moves these screens any more and, on a host, nobody joins a game it no longer holds.
        NET_LeaveSetup(global);
        if (SCREEN_LeaveRequested()) break;
        state = 0;
    }
    // A request to leave, or a result the loop does not handle, ends here.
    global->SetFlowCommand(FLOW_LEAVE);
}
