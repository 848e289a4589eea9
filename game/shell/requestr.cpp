/*
 * Routes input to the single modal requester held by the global game data and keeps the
 * bookkeeping around it. OpenRequester saves the screen's input callback and context and installs
 * the requester's; CloseRequester restores them, re-hovers the screen's panels and deletes the
 * requester. While a requester has input, KeepRequesterRedraw sets aside every redraw request
 * except the requester's and the flip, and CloseRequester hands them back. Input never closes a
 * requester itself: it sets the close flow command and a redraw flag, and the screen's flow
 * handler calls CloseRequester. The remaining functions draw text, fill rectangles and load
 * pictures for requesters and story screens.
 */
#include "requestr.h"

#include "blmem.h"
#include "clickit.h"
#include "fcf.h"
#include "file.h"
#include "globdata.h"
#include "globtxt.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "keltxt.h"
#include "ioeve.h"
#include "mainwin.h"
#include "menus.h"
#include "screen.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "REQUESTR";

const uint16_t kCharEscape = 27;
const uint32_t kLeftDown = IOEVE_BTN_LEFT | IOEVE_BTN_DOWN;
const uint32_t kLeftUp = IOEVE_BTN_LEFT | IOEVE_BTN_UP;

// True for a mouse event that is not a move and has every bit of `bits` in its buttons; with
// kLeftDown, both the left bit and the down bit must be set.
bool IsLeft(const IOEVE* event, uint32_t bits)
{
    IOEVE* e = const_cast<IOEVE*>(event);  // FLAGWORD's readers are not const
    const uint32_t kind = e->kind.Get();
    return (kind & IOEVE_MOUSE) && !(kind & IOEVE_MOVE) && (e->buttons.Get() & bits) == bits;
}
}  // namespace

// ---- REQUESTER --------------------------------------------------------------------------------

REQUESTER::REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                     GFXOBJ16_SURFACE* picture)
    : REQUESTER_BASE(target, library, table, picture)
{
}

REQUESTER::REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                     const char* pictureFile)
    : REQUESTER_BASE(target, library, table, pictureFile)
{
}

REQUESTER::~REQUESTER() {}

void REQUESTER::DrawChanged() {}
void REQUESTER::Delete() { delete this; }
void REQUESTER::OnToggleButton() {}
void REQUESTER::OnButton(uint16_t) {}
int16_t REQUESTER::IgnoresInput() { return 0; }

// Acts on the global requester rather than on an object of its own, and only while the input
// context says a requester is open.
void REQUESTER::Input(void* argument)
{
    IOEVE* event = static_cast<IOEVE*>(argument);
    GLOBALDATA_BASE* global = GlobalData;
    if (!event || !global || global->GetInputContext() != INPUT_REQUESTER) return;
    REQUESTER* req = global->requester;
    if (!req || req->IgnoresInput() != 0) return;

    const uint32_t kind = event->kind.Get();
    if (kind & IOEVE_CHAR) {
        // Escape closes the requester like a close button; every other character is dropped.
        if (event->character == kCharEscape) {
            global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
            global->redraw.SetFlags(REDRAW_REQUESTER);
        }
        return;
    }
    if (!(kind & IOEVE_MOUSE)) return;
    const int16_t x = static_cast<int16_t>(event->x);
    const int16_t y = static_cast<int16_t>(event->y);
    if (kind & IOEVE_MOVE) {
        // A redraw is requested only when HoverAt returns something other than 0.
        if (req->HoverAt(x, y) != 0) global->redraw.SetFlags(REDRAW_REQUESTER);
        return;
    }
    if (IsLeft(event, kLeftUp)) {
        // A release only ends the held press; buttons act on the press, not on the release.
        req->m_pressHeld = 0;
        return;
    }
    if (!IsLeft(event, kLeftDown)) return;
    req->m_pressHeld = 1;
    CLICKIT_BUTTON* button = req->FindButtonAt(x, y);
    if (!button) return;
    // The button shows as pressed whatever its id. Ids 16 to 18 close, 19 toggles, 20 to 28 go to
    // OnButton, and any other id only changes the button's look.
    button->SetPressed();
    const uint16_t id = button->GetId();
    if (id >= REQUESTER_BUTTON_CLOSE_FIRST && id <= REQUESTER_BUTTON_CLOSE_LAST) {
        global->SetFlowCommand(FLOW_REQUESTER_CLOSED);
    } else if (id == REQUESTER_BUTTON_TOGGLE) {
        req->OnToggleButton();
    } else if (id >= REQUESTER_BUTTON_CHOICE_FIRST && id <= REQUESTER_BUTTON_CHOICE_LAST) {
        req->OnButton(id);
    }
    global->redraw.SetFlags(REDRAW_REQUESTER);
}

// ---- the modal requester in the global game data ----------------------------------------------

void GLOBALDATA_BASE::OpenRequester(SCREEN_BASE* screen, REQUESTER* req, INPUT_CALLBACK callback)
{
    if (!req || !screen) return;
    // A second requester over an open one would lose the first and keep the first's callback and
    // context as the screen's: the open one goes first.
    if (requester) CloseRequester(screen);
    requester = req;
    requesterClosePending = 0;   // a close still waiting was for the requester before
    // Saved before the requester's callback replaces them; CloseRequester puts both back.
    savedInputCallback = screen->GetInputCallback();
    savedRequesterContext = inputContext;
    heldReleasePending = 0;
    // Events queued for the screen are dropped, so none of them reaches the requester.
    FlushInputEvents();
    screen->RegisterInput(callback);
    inputContext = INPUT_REQUESTER;
}

void GLOBALDATA_BASE::CloseRequester(SCREEN_BASE* screen)
{
    if (!requester) return;
    // In the same way, events queued for the requester are dropped before the screen gets its
    // callback back.
    FlushInputEvents();
    if (screen) {
        screen->UnregisterInput();
        screen->SetInputCallback(savedInputCallback);
    }
    inputContext = savedRequesterContext;
    // The screen's buttons light where the pointer is now, not where it was when the requester
    // opened: their hover look follows the last point they were shown.
    if (menuChain) {
        int16_t x = -1;
        int16_t y = -1;
        LastPointer(&x, &y);
        menuChain->HoverAll(x, y);
        // The panels are redrawn whether or not any hover look changed.
        redraw.SetFlags(REDRAW_PANELS);
    }
    // The press that closed the requester: its release comes after this and must not act on what
    // lies under the requester.
    heldReleasePending = requester->IsPressHeld();
    // Redraw requests held back by KeepRequesterRedraw while the requester was open are handed
    // back here, and the store is emptied.
    redraw.SetFlags(redrawAfterRequester);
    redrawAfterRequester = 0;
    // The slot is cleared before Delete, so the global data never points at a destroyed requester.
    REQUESTER* req = requester;
    requester = nullptr;
    req->Delete();
}

void GLOBALDATA_BASE::DrawRequester()
{
    if (requester) requester->Draw();
}

void GLOBALDATA_BASE::PollRequester()
{
    if (!requester) return;
    // A close that found the slot taken comes in once the command before it has been handled.
    if (requesterClosePending && flowCommand == FLOW_NONE) {
        flowCommand = FLOW_REQUESTER_CLOSED;
        requesterClosePending = 0;
    }
    requester->Poll();
}

void GLOBALDATA_BASE::CheckRequesterChanged()
{
    if (requester && requester->HasChanged() != 0) redraw.SetFlags(REDRAW_REQUESTER);
}

void GLOBALDATA_BASE::KeepRequesterRedraw()
{
    if (inputContext != INPUT_REQUESTER) return;
    // For example, with panels, requester and flip all requested, the panels bit moves to
    // redrawAfterRequester and only requester and flip stay set; nothing changes when no requester
    // has input.
    const uint32_t kept = REDRAW_REQUESTER | REDRAW_FLIP;
    redrawAfterRequester |= redraw.GetFlags() & ~kept;
    redraw.ClearFlags(~kept);
}

int16_t GLOBALDATA_BASE::SwallowHeldRelease(const IOEVE* event)
{
    // Returns 1 only for the first left release after a close. A left press seen first means that
    // release never came, so the wait ends without swallowing anything.
    if (!heldReleasePending || !event) return 0;
    if (IsLeft(event, kLeftDown)) {
        heldReleasePending = 0;  // the release was lost (e.g. outside the window)
        return 0;
    }
    if (!IsLeft(event, kLeftUp)) return 0;
    heldReleasePending = 0;
    return 1;
}

// ---- helpers ------------------------------------------------------------------------------------

const char* REQUESTER_GlobalText(int32_t id)
{
    if (!GlobalData || !GlobalData->texts) return nullptr;
    return GlobalData->texts->GetObject(id);
}

int16_t REQUESTER_DrawText(GFXOBJ16_SURFACE* image, int16_t font, int16_t format, const char* text, int16_t x,
                           int16_t y)
{
    if (!image || !text || !GlobalData || !GlobalData->fonts) return -1;
    GLOBAL_TXT* fonts = GlobalData->fonts;
    fonts->SelectFont(font);
    STRFMT* strfmt = fonts->GetStrFmt(format);
    if (!strfmt) return -1;
    // The text is drawn through a temporary line object placed at (x, y), and the result of its
    // Draw is returned as is.
    KELTXT_TEXT line(text);
    line.SetPosition(x, y);
    return line.Draw(strfmt, image);
}

void REQUESTER_Fill(GFXOBJ16_SURFACE* image, int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t colour)
{
    if (!image) return;
    // Colours are given in 565 form and converted when the display uses 555.
    const uint16_t c = GFXSYS_Flag565 ? colour : GFXOBJ16_Pixel565To555(colour);
    image->FillRect(RECTANGLE(x, y, w, h), c);
}

GFXOBJ16_SURFACE* REQUESTER_LoadPicturePart(const char* file, uint32_t start, uint32_t bytes)
{
    // Keeps start + bytes at or below 0x7FFFFFFF so that both offsets survive the cast to int32_t.
    // For example, start 0x7FFFFFF0 with 32 bytes is refused, and so is a zero length.
    if (!file || bytes == 0 || start > 0x7FFFFFFFu - bytes) return nullptr;
    uint8_t* buffer = static_cast<uint8_t*>(
        FILE_LoadPart(file, nullptr, static_cast<int32_t>(start), static_cast<int32_t>(start + bytes)));
    if (!buffer) return nullptr;
    GFXOBJ16_SURFACE* picture = KNEW GFXOBJ16_SURFACE;
    if (picture && picture->CreateFromPicture(buffer, bytes, GFXSYS_MEM_SYSTEM) != 0) {
        delete picture;
        picture = nullptr;
    }
    // The file buffer is freed on both the success path and the failure path.
    BL_FREEMEM(buffer);
    // The picture is converted only after a successful build, and only when the display is not
    // 565.
    if (picture && !GFXSYS_Flag565) picture->Convert565To555();
    return picture;
}
