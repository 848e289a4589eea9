/*
 * Builds and draws the small requesters: info boxes with one line of text, a timed info box that
 * closes itself, and the game and map menus. Builders construct a REQUESTER subclass on the draw
 * screen and delete it when it reports it is not initialised. Info requesters draw their line
 * through INFOREQ_DrawLine, which renders the text into a keyed strip, copies it onto the
 * requester's picture and then draws the requester transparently. Menus and the timed box act only
 * by setting flow commands in GlobalData.
 */
#include "inforeq.h"

#include <cstring>

#include "blmem.h"
#include "clickit.h"
#include "fcflib.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "logsys.h"
#include "mainwin.h"

namespace {

// Kept for identification only; nothing here reads it.
[[maybe_unused]] const char* const kModuleTag = "INFOREQ";

enum : uint16_t {
    kTextStripColour = 0xEF99,
    // Black text would be taken for the colour key: it becomes this near-black.
    kTextBlack = 0x1082,
};

GFXOBJ16_SURFACE* DrawScreen() { return App.gfx ? App.gfx->drawScreen : nullptr; }

// Colours are given in 565. When the display is not 565 they are converted to 555.
uint16_t DisplayColour(uint16_t colour565)
{
    return GFXSYS_Flag565 ? colour565 : GFXOBJ16_Pixel565To555(colour565);
}

// Deletes a requester that is not initialised; the builders' shared end.
REQUESTER* Checked(REQUESTER* requester)
{
    if (requester && !requester->IsInitialised()) {
        requester->Delete();
        return nullptr;
    }
    return requester;
}

REQUESTER* BuildInfo(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, const char* text)
{
    // Same check as Checked, but each failure is logged separately.
    INFO_REQUESTER* requester = KNEW INFO_REQUESTER(DrawScreen(), library, &BUTTONS_INFO, picture, text);
    if (!requester) {
        LOG_Write(nullptr, LOG_INFO, "CreateInfoRequester: Cannot alloc requester.");
        return nullptr;
    }
    if (!requester->IsInitialised()) {
        LOG_Write(nullptr, LOG_INFO, "CreateInfoRequester: Init failed.");
        requester->Delete();
        return nullptr;
    }
    return requester;
}

}  // namespace

// ---- the line of text ---------------------------------------------------------------------------

void INFOREQ_DrawLine(REQUESTER_BASE* requester, const char* text)
{
    GFXOBJ16_SURFACE* picture = requester->GetHolder()->GetImage();
    GFXOBJ16_SURFACE strip;
    // When the strip cannot be created, the line and the requester are left undrawn.
    if (strip.Create(0, 0, INFOREQ_TEXT_W, INFOREQ_TEXT_H, GFXSYS_MEM_SYSTEM) != 0) return;
    // Colour key 0 makes black pixels transparent, so the black text is replaced below to keep it
    // visible.
    strip.SetColourKey(0);
    strip.Clear(DisplayColour(kTextStripColour));
    REQUESTER_DrawText(&strip, 0, 0, text, 6, 6);
    strip.ReplaceColour(0, DisplayColour(kTextBlack));
    strip.SetPosition(INFOREQ_TEXT_X, INFOREQ_TEXT_Y);
    if (picture) {
        // The text is copied onto the picture itself, so the line stays on it for later draws.
        strip.Blit(picture->GetSurface(), 0);
        picture->SetPosition(INFOREQ_X, INFOREQ_Y);
    }
    requester->DrawTransparent();
}

// ---- INFO_REQUESTER -----------------------------------------------------------------------------

INFO_REQUESTER::INFO_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                               GFXOBJ16_SURFACE* picture, const char* text)
    : REQUESTER(target, library, table, picture), m_text(text)
{
}

void INFO_REQUESTER::Draw() { INFOREQ_DrawLine(this, m_text); }

// ---- TIMED_INFO_REQUESTER -----------------------------------------------------------------------

TIMED_INFO_REQUESTER::TIMED_INFO_REQUESTER(GFXOBJ16_SURFACE* target, const CLICKIT_TABLE* table,
                                           GFXOBJ16_SURFACE* picture, int16_t textId, int16_t value, uint32_t ms)
    : REQUESTER(target, nullptr, table, picture), m_textId(textId), m_value(value)
{
    m_timer.Start(ms);
}

void TIMED_INFO_REQUESTER::Draw() { INFOREQ_DrawLine(this, REQUESTER_GlobalText(m_textId)); }

void TIMED_INFO_REQUESTER::Poll()
{
    // Once the timer has run out, every poll sends the close command and asks for a requester
    // redraw.
    if (!m_timer.IsExpired() || !GlobalData) return;
    GlobalData->SetFlowCommand(FLOW_REQUESTER_CLOSED);
    GlobalData->redraw.SetFlags(REDRAW_REQUESTER);
}

// ---- GAMEMENU_REQUESTER -------------------------------------------------------------------------

uint16_t GAMEMENU_CommandOf(uint16_t id)
{
    // Each command has a pair of ids, 20 to 24 and 25 to 28, except FLOW_MAINMENU, which only 23
    // gives. Any other id gives FLOW_NONE and OnButton does nothing.
    switch (id) {
    case 20:
    case 25: return FLOW_SAVEGAME;
    case 21:
    case 26: return FLOW_LOADGAME;
    case 22:
    case 27: return FLOW_LEAVE;
    case 23: return FLOW_MAINMENU;
    case 24:
    case 28: return FLOW_REQUESTER_CLOSED;
    default: return FLOW_NONE;
    }
}

GAMEMENU_REQUESTER::GAMEMENU_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library,
                                       const CLICKIT_TABLE* table, GFXOBJ16_SURFACE* picture)
    : REQUESTER(target, library, table, picture)
{
}

void GAMEMENU_REQUESTER::Draw() { DrawTransparent(); }

void GAMEMENU_REQUESTER::OnButton(uint16_t id)
{
    const uint16_t command = GAMEMENU_CommandOf(id);
    if (command != FLOW_NONE && GlobalData) GlobalData->SetFlowCommand(command);
}

// ---- builders -----------------------------------------------------------------------------------

REQUESTER* CreateInfoRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, uint16_t textId)
{
    return BuildInfo(picture, library, REQUESTER_GlobalText(textId));
}

REQUESTER* CreateInfoRequesterText(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, const char* text)
{
    if (!GlobalData) return nullptr;
    // The text is copied into GlobalData's shared buffer, and the requester keeps that pointer, so
    // the buffer must hold INFOREQ_TEXT_MAX + 1 bytes. Longer texts are cut to INFOREQ_TEXT_MAX
    // characters. A null text gives an empty line.
    char* buffer = GlobalData->textBuffer;
    buffer[0] = '\0';
    if (text) {
        const size_t length = strnlen(text, INFOREQ_TEXT_MAX);
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    }
    return BuildInfo(picture, library, buffer);
}

REQUESTER* CreateTimedInfoRequester(GFXOBJ16_SURFACE* picture, int16_t textId, int16_t value, uint32_t ms)
{
    return Checked(KNEW TIMED_INFO_REQUESTER(DrawScreen(), &BUTTONS_NONE, picture, textId, value, ms));
}

REQUESTER* CreateGameMenuRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library)
{
    // The picture is placed at the menu position before the requester is built on it.
    if (picture) picture->SetPosition(GAMEMENU_X, GAMEMENU_Y);
    return Checked(KNEW GAMEMENU_REQUESTER(DrawScreen(), library, &BUTTONS_GAME_MENU, picture));
}

REQUESTER* CreateMapMenuRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library)
{
    if (picture) picture->SetPosition(GAMEMENU_X, GAMEMENU_Y);
    return Checked(KNEW GAMEMENU_REQUESTER(DrawScreen(), library, &BUTTONS_MAP_MENU, picture));
}
