#pragma once
// Requesters: small modal windows (a picture, some text, buttons) that open over the campaign map
// or the in-game screen and take all input until they close. At most one is open at a time; the
// global game data keeps it as the modal requester (GLOBALDATA_BASE::OpenRequester and
// CloseRequester, defined here). A requester never closes itself: it sets a program-flow command
// (15 to close) and the screen's flow handler closes it and acts on the choice.
//
//   REQUESTER* r = CreateInfoRequester(...);               // null on failure: open nothing
//   GlobalData->OpenRequester(this, r, REQUESTER::Input);
//   GlobalData->redraw.SetFlags(REDRAW_REQUESTER);
//   ... each tick: GlobalData->PollRequester(); GlobalData->CheckRequesterChanged();
//   ... flow command 15: GlobalData->CloseRequester(this); GlobalData->redraw.SetFlags(0xAD);
//
// Game thread only; the callback runs inside the screen's event dispatch.
#include <cstdint>

#include "menus.h"
#include "timing.h"

class GFXOBJ16_SURFACE;

// Button ids a requester acts on.
enum : uint16_t {
    REQUESTER_BUTTON_CLOSE_FIRST = 16,   // 16, 17, 18: the close buttons
    REQUESTER_BUTTON_CLOSE_LAST = 18,
    REQUESTER_BUTTON_TOGGLE = 19,
    REQUESTER_BUTTON_CHOICE_FIRST = 20,  // 20 .. 28: the game menus' choices
    REQUESTER_BUTTON_CHOICE_LAST = 28,
};

class REQUESTER : public REQUESTER_BASE {
public:
    // Builds the panel part; the init flag is set only when that succeeded (a derived requester
    // clears it again when its own resources fail).
    REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
              GFXOBJ16_SURFACE* picture);
    REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
              const char* pictureFile);
    ~REQUESTER() override;

    // A requester is always drawn whole.
    void DrawChanged() override;

    virtual void Delete();
    virtual void OnToggleButton();
    virtual void OnButton(uint16_t id);
    // 1 when no input may reach the requester (the timed message).
    virtual int16_t IgnoresInput();

    // The input callback of every requester but the save-game requester.
    static void Input(void* argument);

    // 1 between a left press the requester took and that press's release.
    uint8_t IsPressHeld() const { return m_pressHeld; }

protected:
    TIMER m_timer;
    uint8_t m_pressHeld = 0;
};

// ---- helpers of the requesters and story screens ------------------------------------------------

// The global text of that number; null when the library does not have it.
const char* REQUESTER_GlobalText(int32_t id);
// Draws the text at (x, y) onto the image with font `font` and text format `format` of the font
// manager. Texts and pictures are often addressed by computed numbers: a null text (one the
// library lacks) is skipped. 0, or -1 when nothing was drawn.
int16_t REQUESTER_DrawText(GFXOBJ16_SURFACE* image, int16_t font, int16_t format, const char* text, int16_t x,
                           int16_t y);
// Fills the rectangle of the image (relative to the image) with the colour.
void REQUESTER_Fill(GFXOBJ16_SURFACE* image, int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t colour);
// A new picture made from the picture buffer of `bytes` bytes at byte `start` of the file (the
// large pictures are read by fixed offsets), converted to RGB 555 when the display uses it. Null
// when the part cannot be read (a part past the file's end is refused) or its header does not
// describe a picture within those bytes.
GFXOBJ16_SURFACE* REQUESTER_LoadPicturePart(const char* file, uint32_t start, uint32_t bytes);
