/*
 * Builds the main menu's panel from a button library and a picture library and runs its screen
 * loop. The static Input callback turns Esc and left clicks into a program-flow command in the
 * global data, and Run polls that command to leave the loop. Init and Exit are paired: Exit frees
 * whatever Init got and nulls it, so Init's failure path and the destructor both end with it.
 */
#include "mainmenu.h"

#include <cctype>

#include "blmem.h"
#include "clickit.h"
#include "fcflib.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "gfxsys.h"
#include "ioeve.h"
#include "mainwin.h"
#include "menus.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "MAINMENU";

enum : uint16_t {
    kCharEscape = 27,
    kFirstCampaign = 100,
};

// A new picture library of the program data file, or null.
FCFLIB_GFXOBJ* LoadLibrary(int32_t fileId)
{
    FCFLIB_GFXOBJ* library = nullptr;
    const char* path = PrgFileName(fileId);
    // Null when the program file table has no path for the id or the library does not load.
    if (!path || LoadPictureLibrary(&library, path) != 0) return nullptr;
    return library;
}

}  // namespace

MAIN_MENU::MAIN_MENU() { MAIN_MENU::Init(); }

MAIN_MENU::~MAIN_MENU() { MAIN_MENU::Exit(); }

int16_t MAIN_MENU::Init()
{
    m_panel = nullptr;
    m_input = nullptr;
    m_buttonLib = nullptr;
    m_pictureLib = nullptr;
    ClearInitialised();
    GfxSystem* gfx = App.gfx;
    m_buttonLib = LoadLibrary(PRGFILE_MAINBUT);
    // The picture library is only tried once the button library exists, and the panel only once
    // both exist and the graphics system has a draw screen.
    if (m_buttonLib) m_pictureLib = LoadLibrary(PRGFILE_MAINPIC);
    if (m_pictureLib && gfx && gfx->drawScreen) {
        m_panel = KNEW REQUESTER_BASE(gfx->drawScreen, m_buttonLib, &BUTTONS_MAIN_MENU, m_pictureLib->GetObject(0));
    }
    // A panel that exists but did not initialise also fails Init; Exit then deletes it together
    // with both libraries.
    if (!m_panel || !m_panel->IsInitialised()) {
        Exit();
        return -1;
    }
    SetInitialised();
    return 0;
}

void MAIN_MENU::Exit()
{
    delete m_panel;
    m_panel = nullptr;
    FreePictureLibrary(m_buttonLib);
    m_buttonLib = nullptr;
    FreePictureLibrary(m_pictureLib);
    m_pictureLib = nullptr;
    ClearInitialised();
}

void MAIN_MENU::Draw() { DrawPanelScreen(m_panel); }

bool MAIN_MENU::DrawPass() { return DrawPanelScreenChanges(m_panel); }

void MAIN_MENU::Run()
{
    if (!m_panel) return;
    // Input hit-tests against the global data's button list, so the panel's buttons go there
    // before input starts arriving.
    GlobalData->SetButtonList(m_panel->GetButtonList());
    EnterLoop(INPUT_MAINMENU, Input);
    Draw();
    for (;;) {
        DispatchInputEvents();
        bool presented = DrawPass();
        const int16_t flags = CheckAppFlags(true);
        if (flags == SCREEN_LEAVE) return;
        // A restored window counts as presented, so the loop goes on without idling.
        if (flags == SCREEN_RESTORED) presented = true;
        if (GlobalData->GetFlowCommand() != 0) break;
        // It only idles in a pass that drew nothing.
        if (!presented) IdleWait();
    }
    LeaveLoop();
}

void MAIN_MENU::Input(void* argument)
{
    IOEVE* event = static_cast<IOEVE*>(argument);
    GLOBALDATA_BASE* global = GlobalData;
    if (!event || !global || global->GetInputContext() != INPUT_MAINMENU) return;
    const uint32_t kind = event->kind.Get();
    if (kind & IOEVE_CHAR) {
        // Only ASCII codes are upper-cased, so letter keys compare the same either way.
        if (event->character < 0x80) event->character = static_cast<uint16_t>(std::toupper(event->character));
        if (event->character == kCharEscape) {
            global->SetFlowCommand(FLOW_LEAVE);
            global->redraw.SetAllFlags();
        }
        return;
    }
    if (!(kind & IOEVE_MOUSE)) return;
    CLICKIT_LIST* list = global->buttonList;
    if (!list) return;
    const int16_t x = static_cast<int16_t>(event->x);
    const int16_t y = static_cast<int16_t>(event->y);
    // A redraw is only requested when HoverAt reports 1 for the move.
    if ((kind & IOEVE_MOVE) && list->HoverAt(x, y) == 1) global->redraw.SetAllFlags();
    const uint32_t leftDown = IOEVE_BTN_LEFT | IOEVE_BTN_DOWN;
    // Both the left-button bit and the down bit must be set, so releases and other buttons are
    // ignored.
    if ((event->buttons.Get() & leftDown) != leftDown) return;
    CLICKIT_BUTTON* button = list->FindButtonAt(x, y);
    if (!button) return;
    // Every button goes back to normal before the hit one is pressed, so only one shows pressed.
    list->SetAllStates(CLICKIT_NORMAL);
    button->SetPressed();
    switch (button->GetId()) {
    case BUTTON_NEWGAME:
        global->SetFlowCommand(FLOW_NEWGAME);
        // A new game starts on the campaign map in mode 0 at campaign 100.
        global->campaignMapMode = 0;
        global->campaignMap = kFirstCampaign;
        break;
    case BUTTON_LOADGAME: global->SetFlowCommand(FLOW_LOADGAME); break;
    case BUTTON_NETGAME:
        global->SetFlowCommand(FLOW_NETGAME);
        global->netGame = 1;
        break;
    case BUTTON_QUIT: global->SetFlowCommand(FLOW_LEAVE); break;
    // An id that is no menu choice sets no command, so the loop goes on; it only forces a redraw.
    default: global->redraw.SetAllFlags(); break;
    }
}
