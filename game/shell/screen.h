#pragma once
// The screen base: every full screen (main menu, story, campaign map, in-game screen, network
// menu) derives from it. MainProgram creates a screen (its constructor initialises it), calls Run,
// which returns when the screen is done, reads the program-flow command the screen left in the
// global game data and deletes the screen.
//
// The base keeps the screen's input callback and registers it on the input channels (left and
// right presses and releases, mouse moves, characters: screens see keys only as characters), and
// gives the loops their shared steps: entering (EnterLoop), the restore and leave bits of the
// application flag word (CheckAppFlags), leaving (LeaveLoop) and waiting out a pass that presented
// nothing (IdleWait), so that a screen with nothing to do sleeps instead of spinning.
//
// Game thread only.
#include <cstdint>

#include "globdata.h"
#include "kelbase.h"
#include "timing.h"

// What CheckAppFlags found.
enum : int16_t {
    SCREEN_GOON = 0,
    SCREEN_RESTORED = 1,   // the display was restored and the screen redrawn
    SCREEN_LEAVE = 2,      // the window is closing: return at once
};

// A loop pass that presented nothing waits this long before the next (one refresh at 60 Hz).
enum : uint32_t { SCREEN_IDLE_WAIT_MS = 16 };

class MAP;
class REQUESTER_BASE;
class WOM_VIEW_GFX;

class SCREEN_BASE {
public:
    SCREEN_BASE();
    virtual ~SCREEN_BASE();
    SCREEN_BASE(const SCREEN_BASE&) = delete;
    SCREEN_BASE& operator=(const SCREEN_BASE&) = delete;

    // Forgets the input callback (without unregistering it), starts the timer with 0 ms, resets
    // the flag object. 0.
    virtual int16_t Init();
    virtual void Exit();
    virtual void Run();
    virtual void Draw();
    virtual void Restore();
    virtual void Tick();

    // Keeps the callback and registers it on the channels 0, 3, 2, 5, 6 and 12, in this order; the
    // result of the last registration.
    int16_t RegisterInput(INPUT_CALLBACK callback);
    void UnregisterInput();
    int16_t ReplaceInput(INPUT_CALLBACK callback);
    INPUT_CALLBACK GetInputCallback() const { return m_input; }
    void SetInputCallback(INPUT_CALLBACK callback) { m_input = callback; }

protected:
    // Entering a loop: discards queued input, saves the input context and sets the screen's own,
    // registers the callback and clears the program-flow command.
    void EnterLoop(uint16_t context, INPUT_CALLBACK callback);
    // The restore bit: cleared, the view's pictures (when there is a view) and the display's
    // screens restored, Restore called, (with setRedraw) all redraw bits set, and Draw. The leave
    // bit: SCREEN_LEAVE.
    int16_t CheckAppFlags(bool setRedraw, WOM_VIEW_GFX* view = nullptr);
    // The restore bit alone: cleared, the view's pictures (when there is a view) and the
    // display's screens restored; true when it was set.
    static bool RestoreDisplay(WOM_VIEW_GFX* view);
    // Leaving normally: unregisters the callback, restores the input context, forgets the global
    // button list and discards queued input. The program-flow command stays.
    void LeaveLoop();
    // Sleeps out a pass that presented nothing.
    static void IdleWait();
    // A screen made of one panel: draws it whole and presents it.
    static void DrawPanelScreen(REQUESTER_BASE* panel);
    // One pass of such a screen: draws what changed and presents it; false when nothing had
    // changed (no redraw bit, no button change). A presented frame clears the redraw bits.
    static bool DrawPanelScreenChanges(REQUESTER_BASE* panel);

    INPUT_CALLBACK m_input = nullptr;
    TIMER m_timer;
    KELBASE m_flags;
};

// The input channels a screen's callback sits on, in registration order.
extern const int32_t SCREEN_InputChannels[6];

// True while the leave bit of the application flag word is set (the window is closing).
bool SCREEN_LeaveRequested();

// A mouse move over a scrolling map: the map scrolls toward the edge the point lies beyond (left
// of `left`, right of `right`, above `top`, below `bottom`), and stops where it lies inside. One
// direction per axis: a fast move from one edge to the other need not pass the middle, and the
// map must not keep scrolling toward the edge the mouse has left. Nothing without a map.
void SCREEN_EdgeScroll(MAP* map, int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom);
