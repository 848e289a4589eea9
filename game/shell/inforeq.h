#pragma once
// The small requesters: the info requester shows one line of text until the player closes it;
// the timed message shows one line for a given time and closes itself (no input reaches it); the
// game menu offers load, save, leave, main menu (in-game layout only) and continue, each choice a
// program-flow command the running screen's flow handler acts on.
//
//   REQUESTER* r = CreateInfoRequester(pictureLib->GetObject(5), buttonLib, textId);
//   GlobalData->OpenRequester(screen, r, REQUESTER::Input);   // nothing when r is null
//
// Game thread only.
#include <cstdint>

#include "globdata.h"
#include "requestr.h"

class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;

// Where the info and message requesters stand and where their line of text goes.
enum : int16_t {
    INFOREQ_X = 96,
    INFOREQ_Y = 192,
    INFOREQ_TEXT_X = 16,   // the text strip on the requester's picture
    INFOREQ_TEXT_Y = 5,
    INFOREQ_TEXT_W = 276,
    INFOREQ_TEXT_H = 33,
    GAMEMENU_X = 64,
    GAMEMENU_Y = 140,
};

// The global data's text buffer holds at most this many characters of a copied text.
enum : uint32_t { INFOREQ_TEXT_MAX = GLOBALDATA_TEXTBUFFER_SIZE - 1 };

class INFO_REQUESTER : public REQUESTER {
public:
    // The text is borrowed: it must outlive the requester.
    INFO_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                   GFXOBJ16_SURFACE* picture, const char* text);
    void Draw() override;
    const char* GetText() const { return m_text; }

protected:
    const char* m_text;
};

class TIMED_INFO_REQUESTER : public REQUESTER {
public:
    // Keeps the text id and the value and starts the timer with the time.
    TIMED_INFO_REQUESTER(GFXOBJ16_SURFACE* target, const CLICKIT_TABLE* table, GFXOBJ16_SURFACE* picture,
                         int16_t textId, int16_t value, uint32_t ms);
    void Draw() override;
    // When the time is over: flow command 15 and the requester's redraw bit.
    void Poll() override;
    int16_t IgnoresInput() override { return 1; }

    int16_t GetTextId() const { return m_textId; }
    int16_t GetValue() const { return m_value; }

protected:
    int16_t m_textId;
    int16_t m_value;
};

class GAMEMENU_REQUESTER : public REQUESTER {
public:
    GAMEMENU_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                       GFXOBJ16_SURFACE* picture);
    void Draw() override;
    void OnButton(uint16_t id) override;
};

// The flow command of a game-menu button (0 for an id that is no menu choice).
uint16_t GAMEMENU_CommandOf(uint16_t id);

// Draws one line of text over the requester's picture the way the info and message requesters do.
void INFOREQ_DrawLine(REQUESTER_BASE* requester, const char* text);

// Builders: null (the requester deleted) when it cannot be made; the info requesters log why.
REQUESTER* CreateInfoRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, uint16_t textId);
REQUESTER* CreateInfoRequesterText(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, const char* text);
REQUESTER* CreateTimedInfoRequester(GFXOBJ16_SURFACE* picture, int16_t textId, int16_t value, uint32_t ms);
REQUESTER* CreateGameMenuRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library);
REQUESTER* CreateMapMenuRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library);
