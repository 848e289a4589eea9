/*
 * Draws the minimap into an off-screen surface of its own and then copies that surface onto the
 * target. Each pass first copies the background picture over the whole surface, then draws the
 * unit dots and, for UMAP, the view rectangle. The result is blitted with its colour key to (x +
 * inner dx, y + inner dy) on the target. UMAP_FRAME owns that surface, and drawing does nothing
 * until Init has made it. UMAP first draws its frame picture at (x, y) on the target and turns
 * clicks inside the 96 x 96 area into a call to the view-centring hook.
 */
#include "minimap.h"

#include "fieldhook.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "blmem.h"
#include "logsys.h"
#include "shapes.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

// ---- UMAP_FRAME -------------------------------------------------------------------------------

UMAP_FRAME::UMAP_FRAME() { m_shown.SwitchOff(); }

UMAP_FRAME::UMAP_FRAME(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, int16_t x, int16_t y, uint16_t w,
                       uint16_t h, int16_t innerDx, int16_t innerDy)
{
    m_shown.SwitchOff();
    // Not the virtual call: a derived class is not built yet.
    UMAP_FRAME::Init(target, background, x, y, w, h, innerDx, innerDy);
}

UMAP_FRAME::~UMAP_FRAME() { UMAP_FRAME::Exit(); }

int16_t UMAP_FRAME::Init(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, int16_t x, int16_t y, uint16_t w,
                         uint16_t h, int16_t innerDx, int16_t innerDy)
{
    // The object is marked uninitialised before any step that can fail, so a failed Init leaves it
    // uninitialised and off.
    ClearInitialised();
    if (m_surface) {
        // A second Init replaces the old surface instead of losing it.
        delete m_surface;
        m_surface = nullptr;
    }
    m_target = target;
    m_background = background;
    m_x = x;
    m_y = y;
    m_innerDx = innerDx;
    m_innerDy = innerDy;
    m_surface = KNEW GFXOBJ16_SURFACE;
    // On failure Exit deletes the half-made surface, and Draw and DrawContents then return at once
    // because the surface is null.
    if (!m_surface || m_surface->Create(0, 0, w, h, GFXSYS_MEM_SYSTEM) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "UMAP: Cannot create the drawing surface.");
        Exit();
        return -1;
    }
    // Pixels of colour 0 become the key that CopyToTarget's keyed blit uses, so only what was
    // drawn in other colours reaches the target.
    m_surface->SetColourKey(0);
    m_surface->x = 0;
    m_surface->y = 0;
    m_shown.SwitchOn();
    m_flags.ResetFlags();
    SetInitialised();
    return 0;
}

void UMAP_FRAME::Exit()
{
    ClearInitialised();
    if (m_surface) {
        delete m_surface;
        m_surface = nullptr;
    }
    m_background = nullptr;
    // The target and the position are kept. Only a new Init makes the minimap usable again.
    m_shown.SwitchOff();
    m_flags.ResetFlags();
}

void UMAP_FRAME::DrawBackground()
{
    if (!m_surface || !m_background || !m_surface->GetSurface()) return;
    // The blit passes flags 0, so it is opaque. It overwrites every pixel of the surface, which
    // erases the previous pass's dots and rectangle.
    const RECTANGLE clip(0, 0, m_surface->width, m_surface->height);
    m_background->BlitPart(0, 0, 0, 0, 0, 0, &clip, m_surface->GetSurface(), 0);
}

void UMAP_FRAME::CopyToTarget()
{
    if (!m_surface || !m_target || !m_target->GetSurface()) return;
    const RECTANGLE clip(0, 0, m_target->width, m_target->height);
    // Example: with m_x = 500, m_y = 10 and inner offsets 7 and 8, the surface lands at (507, 18).
    // It is clipped to the target's size.
    m_surface->BlitPart(0, 0, 0, 0, static_cast<int16_t>(m_x + m_innerDx), static_cast<int16_t>(m_y + m_innerDy),
                        &clip, m_target->GetSurface(), GFXOBJ16_BLIT_KEY);
}

void UMAP_FRAME::Draw()
{
    // The order matters: the background comes first because it wipes the old dots, and the copy
    // comes last so the target only gets the finished picture.
    if (!m_shown.IsOn() || !m_surface) return;
    DrawBackground();
    DrawUnits(0, 0);
    CopyToTarget();
}

void UMAP_FRAME::DrawUnits(int16_t ox, int16_t oy)
{
    (void)ox;
    (void)oy;
}

// ---- UMAP -------------------------------------------------------------------------------------

UMAP::UMAP(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, GFXOBJ16_SURFACE* frame, int16_t x, int16_t y,
           uint16_t w, uint16_t h, int16_t innerDx, int16_t innerDy)
    : UMAP_FRAME(target, background, x, y, w, h, innerDx, innerDy), m_frame(frame)
{
    if (m_frame) m_frame->SetColourKey(0);
    // The base's Init decided whether the minimap is usable; it stays off without a surface.
    if (IsInitialised()) m_shown.SwitchOn();
}

UMAP::~UMAP() = default;

void UMAP::DrawAll(int16_t tileX, int16_t tileY)
{
    if (!m_shown.IsOn()) return;
    if (m_frame && m_target && m_target->GetSurface()) {
        const RECTANGLE clip(0, 0, m_target->width, m_target->height);
        // The frame goes to (x, y) without the inner offsets. The contents are then copied inside
        // it at the offset position.
        m_frame->BlitPart(0, 0, 0, 0, m_x, m_y, &clip, m_target->GetSurface(), GFXOBJ16_BLIT_KEY);
    }
    DrawContents(tileX, tileY);
}

void UMAP::DrawContents(int16_t tileX, int16_t tileY)
{
    if (!m_shown.IsOn() || !m_surface) return;
    DrawBackground();
    DrawUnits(0, 0);
    DrawViewRect(tileX, tileY);
    CopyToTarget();
}

void UMAP::DrawUnits(int16_t ox, int16_t oy)
{
    // There are no dots while the global game data or its player control does not exist yet.
    PLAYER_CTRL* players = GlobalData ? GlobalData->playerCtrl : nullptr;
    if (!m_surface || !players) return;
    // If BeginDraw fails nothing is drawn, and EndDraw is only called after a BeginDraw that
    // succeeded.
    if (!m_surface->BeginDraw()) return;
    // Slot by slot through GetPlayer: the player list's own walk may be in use by the caller.
    for (int16_t p = 0; p < SKPLAYER_SLOTS; ++p) {
        SK_PLAYER* player = players->GetPlayer(p);
        UNIT_LIST* list = player ? player->GetUnitList() : nullptr;
        if (!list) continue;
        UNIT* selected = list->GetSelected();
        for (UNIT* unit = list->FirstUnit(); unit; unit = list->NextUnit(unit)) {
            if (!unit->HasFieldObject() || !unit->GetView()) continue;
            const uint16_t colour =
                unit == selected ? uint16_t(UMAP_SELECTED_COLOUR) : static_cast<uint16_t>(player->GetColour());
            // Example: a view x of 1000 gives 1000 / 48 = 20 cells, times 3, so the dot is at
            // minimap pixel 60.
            const int16_t dx = DotOf(unit->GetView()->GetX());
            const int16_t dy = DotOf(unit->GetView()->GetY());
            // The division truncates toward zero, so view coordinates from -47 to -1 still land on
            // dot 0, and -48 gives -3, which is skipped. A corner above 93 would run past the
            // 96-pixel area.
            if (dx < 0 || dx > UMAP_DOT_MAX || dy < 0 || dy > UMAP_DOT_MAX) continue;
            m_surface->DrawFilledRect(static_cast<int16_t>(ox + dx), static_cast<int16_t>(oy + dy), UMAP_CELL_PIXELS,
                                      UMAP_CELL_PIXELS, colour);
        }
    }
    m_surface->EndDraw();
}

void UMAP::DrawViewRect(int16_t tileX, int16_t tileY)
{
    if (!m_surface || !m_surface->BeginDraw()) return;
    // Example: first tile 5 gives 5 * 64 = 320 map pixels, then 320 / 48 = 6 cells, times 3, so
    // the rectangle starts at minimap pixel 18.
    m_surface->DrawRect(ViewRectOf(tileX), ViewRectOf(tileY), UMAP_VIEW_W, UMAP_VIEW_H, UMAP_VIEW_COLOUR);
    m_surface->EndDraw();
}

int16_t UMAP::Click(int16_t x, int16_t y)
{
    const int32_t ax = m_x + m_innerDx;
    const int32_t ay = m_y + m_innerDy;
    // Example: with m_x = 500 and inner dx 7 the area starts at 507, so x values 507 to 602 are
    // accepted.
    if (!m_shown.IsOn() || x < ax || x >= ax + UMAP_AREA || y < ay || y >= ay + UMAP_AREA) return 0;
    // Example: x = 530 gives an offset of 23, and 23 / 3 = cell 7, times 48, so map pixel 336.
    // That is the cell's top-left corner, not its centre.
    const int32_t px = ((x - ax) / UMAP_CELL_PIXELS) * UMAP_MAP_CELL;
    const int32_t py = ((y - ay) / UMAP_CELL_PIXELS) * UMAP_MAP_CELL;
    // Without a hook the view does not move, but the click still counts as handled and 1 is
    // returned.
    if (FieldHooks.centerViewOn) FieldHooks.centerViewOn(px, py);
    return 1;
}
