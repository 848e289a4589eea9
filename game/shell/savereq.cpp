/*
 * The save-game requester and the main menu's load-game screen both use the one program-wide
 * GFXFileRequester in GFXFileRequester::ActiveRequester, deleting any earlier one before making
 * theirs. On the campaign map and the in-game screen, SAVEGAME_REQUESTER passes polling, drawing
 * and change checks on to that requester, and posts FLOW_FILEREQ_DONE once it has a result. g_open
 * marks the open wrapper so that the static Input and GetFileRequester can reach it. MAIN_LOADGAME
 * instead runs its own loop in LOADGAME_SCREEN and returns the chosen path.
 */
#include "savereq.h"

#include "blmem.h"
#include "filectrl.h"
#include "filerequ.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "ioeve.h"
#include "logsys.h"
#include "mainwin.h"
#include "screen.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "SAVEREQ";

const char* const kSaveName = "sk.SAV";
const char* const kLoadName = "sk.sav";
const char* const kLoadTitle = "Spielstand laden";

// Set only by a constructor whose file requester was made, and cleared only by that same wrapper's
// destructor; while it is null, Input and GetFileRequester do nothing.
SAVEGAME_REQUESTER* g_open = nullptr;

// The load-game screen's loop: the requester's callback on the screen channels, its drawing on
// the back buffer.
class LOADGAME_SCREEN : public SCREEN_BASE {
public:
    // Loops while the result is 0. A result of 1 or more gives the full path; any other result, or
    // a leave request, gives null. The callback is unregistered before returning.
    char* RunRequester(GFXFileRequester* requester)
    {
        RegisterInput(GFXFileRequester::Input);
        // Flushing after registering drops events queued before this screen, so they never reach
        // the requester.
        FlushInputEvents();
        GfxSystem* gfx = App.gfx;
        while (requester->GetResult() == 0) {
            DispatchInputEvents();
            requester->Poll();
            bool presented = false;
            if (requester->NeedsRedraw()) {
                requester->Draw(gfx ? gfx->drawScreen : nullptr);
                if (gfx) GFXSYS_Flip(gfx, GFXSYS_FLIP_WAIT);
                BlitScreenBuffers();
                presented = true;
            }
            const int16_t flags = CheckAppFlags(false);
            if (flags == SCREEN_LEAVE) break;
            // After the display was restored, the whole requester is marked for redrawing, so it
            // reappears on the restored screen.
            if (flags == SCREEN_RESTORED) requester->AddRedraw(0xFFFF);
            // Sleeps only on passes that presented nothing, so passes that draw are not slowed.
            if (!presented) IdleWait();
        }
        char* path = requester->GetResult() >= 1 ? requester->FullPath(nullptr, 0) : nullptr;
        UnregisterInput();
        return path;
    }
};
}  // namespace

SAVEGAME_REQUESTER::SAVEGAME_REQUESTER(GFXOBJ16_SURFACE* target, const char* title)
    : REQUESTER(target, nullptr, &BUTTONS_NONE, static_cast<GFXOBJ16_SURFACE*>(nullptr))
{
    // Keeps at most one file requester. If the allocation fails, ClearInitialised makes
    // CreateSaveGameRequester throw this wrapper away, and g_open stays unset.
    delete GFXFileRequester::ActiveRequester;
    GFXFileRequester* requester = KNEW GFXFileRequester;
    GFXFileRequester::ActiveRequester = requester;
    if (!requester) {
        ClearInitialised();
        return;
    }
    requester->Open(kSaveName, title);
    g_open = this;
}

SAVEGAME_REQUESTER::~SAVEGAME_REQUESTER()
{
    // Deletes whatever requester is active, not only the one this constructor made.
    delete GFXFileRequester::ActiveRequester;
    GFXFileRequester::ActiveRequester = nullptr;
    if (g_open == this) g_open = nullptr;
}

GFXFileRequester* SAVEGAME_REQUESTER::GetFileRequester() { return g_open ? GFXFileRequester::ActiveRequester : nullptr; }

void SAVEGAME_REQUESTER::Poll()
{
    GFXFileRequester* requester = GFXFileRequester::ActiveRequester;
    GLOBALDATA_BASE* global = GlobalData;
    if (!requester || !global) return;
    requester->Poll();
    // The redraw flag and the flow command are how the screen's own loop learns to draw again and
    // to read the result.
    if (requester->NeedsRedraw()) global->redraw.SetFlags(REDRAW_REQUESTER);
    if (requester->GetResult() != 0) {
        global->SetFlowCommand(FLOW_FILEREQ_DONE);
        global->redraw.SetFlags(REDRAW_REQUESTER);
    }
}

void SAVEGAME_REQUESTER::Draw()
{
    if (GFXFileRequester* requester = GFXFileRequester::ActiveRequester) requester->Draw(GetTarget());
}

int16_t SAVEGAME_REQUESTER::HasChanged()
{
    GFXFileRequester* requester = GFXFileRequester::ActiveRequester;
    return requester ? requester->NeedsRedraw() : 0;
}

void SAVEGAME_REQUESTER::Input(void* argument)
{
    IOEVE* event = static_cast<IOEVE*>(argument);
    if (!event || !g_open) return;
    const uint32_t kind = event->kind.Get();
    // Only left presses that are not moves count: down or double sets m_pressHeld and up clears
    // it, before the event goes on to the file requester.
    if ((kind & IOEVE_MOUSE) && !(kind & IOEVE_MOVE) && (event->buttons.Get() & IOEVE_BTN_LEFT)) {
        if (event->buttons.Get() & (IOEVE_BTN_DOWN | IOEVE_BTN_DOUBLE)) g_open->m_pressHeld = 1;
        else if (event->buttons.Get() & IOEVE_BTN_UP) g_open->m_pressHeld = 0;
    }
    GFXFileRequester::Input(argument);
}

REQUESTER* CreateSaveGameRequester(FCFLIB_GFXOBJ* /*buttonLib*/, const char* title)
{
    GfxSystem* gfx = App.gfx;
    SAVEGAME_REQUESTER* requester = KNEW SAVEGAME_REQUESTER(gfx ? gfx->drawScreen : nullptr, title);
    if (!requester) return nullptr;
    // An uninitialised wrapper is deleted here, so the caller gets either a working requester or
    // null.
    if (!requester->IsInitialised()) {
        delete requester;
        return nullptr;
    }
    return requester;
}

char* MAIN_LOADGAME()
{
    if (const char* background = PrgFileName(PRGFILE_LOADING2)) ShowFullscreenPicture(background);
    // Deletes any earlier requester; this one is deleted again before returning, so none is left
    // active.
    delete GFXFileRequester::ActiveRequester;
    GFXFileRequester* requester = KNEW GFXFileRequester;
    GFXFileRequester::ActiveRequester = requester;
    if (!requester) {
        LOG_Write(GameLog, LOG_ERROR, "MAIN_LOADGAME: Could not create GFXFilerequester");
        return nullptr;
    }
    requester->Open(kLoadName, kLoadTitle);
    LOADGAME_SCREEN loop;
    char* path = loop.RunRequester(requester);
    delete requester;
    GFXFileRequester::ActiveRequester = nullptr;
    return path;
}
