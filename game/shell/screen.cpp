/*
 * SCREEN_BASE is the base of the screen loops. It binds one input callback to the six channels of
 * SCREEN_InputChannels through App.voke, and it watches the application flags for display restores
 * and leave requests. EnterLoop saves the global input context before switching it, and LeaveLoop
 * restores it, so the two come in pairs. CheckAppFlags runs the virtual Restore and Draw after a
 * restore. The panel helpers present by drawing, flipping and blitting.
 */
#include "screen.h"

#include "clickit.h"
#include "gamegfx.h"
#include "gfxsys.h"
#include "ioeve.h"
#include "mainwin.h"
#include "map.h"
#include "menus.h"
#include "ptime.h"
#include "voke.h"
#include "womview.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "SCREEN";
}

const int32_t SCREEN_InputChannels[6] = {IOEVE_CH_LDOWN, IOEVE_CH_LUP,   IOEVE_CH_RDOWN,
                                         IOEVE_CH_RUP,   IOEVE_CH_MOVE, IOEVE_CH_CHAR};

bool SCREEN_LeaveRequested() { return App.flags.TestFlags(APP_FLAG_LEAVE) != 0; }

// The qualified call always runs this class's Init, which empties the callback, starts the timer
// and resets the flags.
SCREEN_BASE::SCREEN_BASE() { SCREEN_BASE::Init(); }

SCREEN_BASE::~SCREEN_BASE() { SCREEN_BASE::Exit(); }

int16_t SCREEN_BASE::Init()
{
    m_input = nullptr;
    m_timer.Start(0);
    m_flags.ResetFlags();
    return 0;
}

void SCREEN_BASE::Exit() {}
void SCREEN_BASE::Run() {}
void SCREEN_BASE::Draw() {}
void SCREEN_BASE::Restore() {}
void SCREEN_BASE::Tick() {}

int16_t SCREEN_BASE::RegisterInput(INPUT_CALLBACK callback)
{
    m_input = callback;
    int16_t result = -1;
    // The result is the one from the last channel's registration; m_input is stored either way.
    for (int32_t channel : SCREEN_InputChannels) result = VOKE_Register(App.voke, channel, callback);
    return result;
}

void SCREEN_BASE::UnregisterInput()
{
    // Unregisters with the stored callback, so UnregisterInput can be called twice without harm.
    if (m_input) {
        for (int32_t channel : SCREEN_InputChannels) VOKE_Unregister(App.voke, channel, m_input);
    }
    m_input = nullptr;
}

int16_t SCREEN_BASE::ReplaceInput(INPUT_CALLBACK callback)
{
    UnregisterInput();
    return RegisterInput(callback);
}

void SCREEN_BASE::EnterLoop(uint16_t context, INPUT_CALLBACK callback)
{
    FlushInputEvents();
    // Order matters: old events are flushed, the context is saved and switched, and input is
    // bound. The flow command is then cleared, so the loop starts without one.
    GlobalData->SaveInputContext();
    GlobalData->SetInputContext(context);
    RegisterInput(callback);
    GlobalData->ClearFlowCommand();
}

bool SCREEN_BASE::RestoreDisplay(WOM_VIEW_GFX* view)
{
    if (!App.flags.TestFlags(APP_FLAG_RESTORE)) return false;
    // The flag is cleared before the restore, so one request restores only once.
    App.flags.ClearFlags(APP_FLAG_RESTORE);
    if (view) view->RestoreVOD();
    GFXSYS_RestoreScreens(App.gfx);
    return true;
}

int16_t SCREEN_BASE::CheckAppFlags(bool setRedraw, WOM_VIEW_GFX* view)
{
    int16_t result = SCREEN_GOON;
    if (RestoreDisplay(view)) {
        Restore();
        if (setRedraw) GlobalData->redraw.SetAllFlags();
        Draw();
        result = SCREEN_RESTORED;
    }
    // Leaving wins over restoring: SCREEN_LEAVE comes back even when a restore just ran. Otherwise
    // the result is SCREEN_RESTORED after a restore and SCREEN_GOON when nothing happened.
    if (App.flags.TestFlags(APP_FLAG_LEAVE)) return SCREEN_LEAVE;
    return result;
}

void SCREEN_BASE::LeaveLoop()
{
    UnregisterInput();
    GlobalData->RestoreInputContext();
    GlobalData->ClearButtonList();
    FlushInputEvents();
}

void SCREEN_BASE::IdleWait() { plat::Sleep(SCREEN_IDLE_WAIT_MS); }

void SCREEN_BASE::DrawPanelScreen(REQUESTER_BASE* panel)
{
    if (!panel) return;
    panel->Draw();
    GFXSYS_Flip(App.gfx, GFXSYS_FLIP_WAIT);
    BlitScreenBuffers();
}

bool SCREEN_BASE::DrawPanelScreenChanges(REQUESTER_BASE* panel)
{
    CLICKIT_LIST* list = panel->GetButtonList();
    list->Update();
    // The list is updated first so that its change state is current. Nothing is drawn when no
    // redraw flag is set and no button changed.
    if (GlobalData->redraw.GetFlags() == 0 && !list->IsChanged()) return false;
    panel->DrawChanged();
    GFXSYS_Flip(App.gfx, GFXSYS_FLIP_WAIT);
    BlitScreenBuffers();
    // Presented: nothing is left to draw until the input or the list changes something again.
    GlobalData->redraw.ResetFlags();
    return true;
}

void SCREEN_EdgeScroll(MAP* map, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!map) return;
    FLAGWORD& scroll = map->ScrollFlags();
    // Flags are cleared on each call, so scrolling stops once the pointer leaves the edge. The
    // bounds are exclusive: with left 16, x 16 does not scroll and x 15 scrolls left.
    scroll.Clear(SCROLL_LEFT | SCROLL_RIGHT | SCROLL_UP | SCROLL_DOWN);
    if (x < left)
        scroll.Set(SCROLL_LEFT);
    else if (x > right)
        scroll.Set(SCROLL_RIGHT);
    if (y < top)
        scroll.Set(SCROLL_UP);
    else if (y > bottom)
        scroll.Set(SCROLL_DOWN);
}
