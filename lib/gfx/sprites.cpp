/*
 * Sprites keep their picture's rectangle at the sprite's position and use it as a blit
 * destination. Draw clips that rectangle against the target and copies it with the colour key.
 * Erase clips the last drawn size at the old position and copies the background back. An animated
 * sprite registers with its animation system and swaps the sprite's picture on each frame change.
 */
#include "sprites.h"

#include "gfxobj16.h"

// ---- sprite -------------------------------------------------------------------------------------

SPRITE::SPRITE(int16_t px, int16_t py, GFXOBJ16_SURFACE* picture) : m_picture(picture), m_x(px), m_y(py)
{
    if (m_picture) {
        m_picture->SetPosition(m_x, m_y);
        m_picture->SetColourKey(0);
    }
}

void SPRITE::SetPosition(int16_t px, int16_t py)
{
    m_x = px;
    m_y = py;
    if (m_picture)
        m_picture->SetPosition(m_x, m_y);
}

void SPRITE::MoveBy(int16_t dx, int16_t dy)
{
    SetPosition(static_cast<int16_t>(m_x + dx), static_cast<int16_t>(m_y + dy));
}

void SPRITE::Draw(GFXOBJ16_SURFACE* target)
{
    if (!target)
        return;
    // The size is recorded before the picture check. A draw without a picture therefore leaves 0
    // by 0, and a later Erase copies nothing instead of a stale size.
    m_drawn = true;
    m_drawnWidth = m_picture ? m_picture->width : 0;
    m_drawnHeight = m_picture ? m_picture->height : 0;
    if (!m_picture)
        return;
    m_picture->SetPosition(m_x, m_y);
    RECTANGLE src, dst;
    // Example: a 16 by 16 picture at (95, 60) over a target at (100, 50) gives src (5, 0, 11, 16)
    // and dst (0, 10, 11, 16). Because of this, the blit skips its own clipping.
    if (!m_picture->ClipBlit(*target, &src, &dst))
        return;
    m_picture->BlitPart(src.x, src.y, src.width, src.height, dst.x, dst.y, nullptr, target->GetSurface(),
                        GFXOBJ16_BLIT_NOCLIP | GFXOBJ16_BLIT_KEY);
}

void SPRITE::DrawAt(GFXOBJ16_SURFACE* target, int16_t, int16_t) { Draw(target); }

void SPRITE::Erase(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, int16_t oldX, int16_t oldY)
{
    if (!target || !background)
        return;
    if (m_picture)
        m_picture->SetPosition(oldX, oldY);
    // Past this test, a false m_drawn implies a picture, so the size read below exists.
    if (!m_drawn && !m_picture)
        return;
    const RECTANGLE last(oldX, oldY, m_drawn ? m_drawnWidth : m_picture->width,
                         m_drawn ? m_drawnHeight : m_picture->height);
    RECTANGLE dst;
    if (!last.ClipBlit(*target, nullptr, &dst))
        return;
    // The same offsets serve as source and destination because the background shares the target's
    // coordinates.
    background->BlitPart(dst.x, dst.y, dst.width, dst.height, dst.x, dst.y, nullptr, target->GetSurface(),
                         GFXOBJ16_BLIT_NOCLIP);
}

void SPRITE::Refresh(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, int16_t oldX, int16_t oldY)
{
    // Erasing first keeps the restored background from covering the new drawing.
    Erase(target, background, oldX, oldY);
    Draw(target);
}

// ---- animated sprite ----------------------------------------------------------------------------

ANIM_SPRITE::ANIM_SPRITE(int16_t px, int16_t py, ANIM_SYSTEM* system, PTRARY* library, int16_t first,
                         int16_t last, uint32_t delay, uint32_t flags)
    : ANIM(library, first, last, delay, flags), m_sprite(px, py, nullptr), m_system(system)
{
    if (m_system)
        m_system->AddAnim(this);
    // Only the pointer is stored; the frame is moved on the next frame change or Draw.
    m_sprite.SetImage(GetPicture());
}

ANIM_SPRITE::~ANIM_SPRITE()
{
    if (m_system)
        m_system->RemoveAnim(this, 0);
}

void ANIM_SPRITE::OnFrameChanged()
{
    GFXOBJ16_SURFACE* picture = GetPicture();
    m_sprite.SetImage(picture);
    if (picture)
        picture->SetPosition(m_sprite.GetX(), m_sprite.GetY());
}
