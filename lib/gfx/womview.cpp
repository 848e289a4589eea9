/*
 * View objects record their current and previous positions plus move, draw and erase flags. The
 * sprite and animated-sprite objects delegate to a SPRITE through helpers shared in WOM_VOD.
 * WOM_VIEW links objects into per-layer lists by their own layer number without owning them.
 * WOM_VIEW_GFX adds an off-screen surface, trying video memory first and then system memory. Its
 * Update restores the visible background, erases every object, draws them layer by layer, and
 * copies the view rectangle to the screen.
 */
#include "womview.h"

#include "blmem.h"
#include "logsys.h"

// ---- view object --------------------------------------------------------------------------------

WOM_VOD::WOM_VOD(int16_t px, int16_t py, uint16_t w, uint16_t h, uint8_t layer)
    : m_prevX(px), m_prevY(py), m_ok(1), m_x(px), m_y(py), m_width(w), m_height(h), m_layer(layer)
{
}

// The base object draws and erases nothing and reports 0.
int16_t WOM_VOD::Refresh(GFXOBJ16_SURFACE*, GFXOBJ16_SURFACE*) { return 0; }
int16_t WOM_VOD::Draw(GFXOBJ16_SURFACE*) { return 0; }
int16_t WOM_VOD::DrawInView(GFXOBJ16_SURFACE*, GFXOBJ16_SURFACE*) { return 0; }
int16_t WOM_VOD::Erase(GFXOBJ16_SURFACE*, GFXOBJ16_SURFACE*) { return 0; }

void WOM_VOD::SetPosition(int16_t px, int16_t py)
{
    // Only the first move after a drawing records where the object has to be erased.
    if (!m_moved) {
        // Example: an object drawn at (10, 10) is moved to (12, 10) and then (14, 10). Its
        // previous position stays (10, 10) until DrawSpriteInView clears m_moved.
        m_prevX = m_x;
        m_prevY = m_y;
        m_moved = 1;
        m_needsDraw = 1;
        m_needsErase = 1;
    }
    m_x = px;
    m_y = py;
}

void WOM_VOD::MoveBy(int16_t dx, int16_t dy)
{
    SetPosition(static_cast<int16_t>(m_x + dx), static_cast<int16_t>(m_y + dy));
}

void WOM_VOD::SetSize(uint16_t w, uint16_t h)
{
    m_width = w;
    m_height = h;
}

// ---- sprite view object -------------------------------------------------------------------------

WOM_VOD_SPRITE::WOM_VOD_SPRITE(GFXOBJ16_SURFACE* picture, int16_t px, int16_t py, uint8_t layer)
    : WOM_VOD(px, py, 0, 0, layer), m_sprite(px, py, picture)
{
    // The size is taken once from the picture. Without a picture the object is marked not usable
    // and stays 0 by 0.
    if (picture)
        SetSize(picture->width, picture->height);
    else
        m_ok = 0;
}

int16_t WOM_VOD::DrawSpriteInView(SPRITE& sprite, GFXOBJ16_SURFACE* surface)
{
    sprite.DrawAt(surface, m_x, m_y);
    // Clearing m_moved lets the next move record a new previous position; m_prevX and m_prevY are
    // left as they were.
    m_moved = 0;
    m_needsDraw = 0;
    return 0;
}

int16_t WOM_VOD::EraseSprite(SPRITE& sprite, GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background)
{
    sprite.Erase(surface, background, m_prevX, m_prevY);
    // Only the erase flag is cleared, so a move between erase and draw keeps the recorded previous
    // position.
    m_needsErase = 0;
    return 0;
}

void WOM_VOD::MoveSprite(SPRITE& sprite, int16_t px, int16_t py)
{
    // The qualified call bypasses the derived SetPosition overrides, which call back into this
    // method; an unqualified call would recurse without end.
    WOM_VOD::SetPosition(px, py);
    sprite.SetPosition(px, py);
}

int16_t WOM_VOD_SPRITE::Refresh(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background)
{
    // A sprite object that has not moved since its last refresh is left alone.
    if (m_moved) {
        m_sprite.Refresh(surface, background, m_prevX, m_prevY);
        m_moved = 0;
    }
    return 0;
}

int16_t WOM_VOD_SPRITE::Draw(GFXOBJ16_SURFACE* surface)
{
    m_sprite.Draw(surface);
    return 0;
}

int16_t WOM_VOD_SPRITE::DrawInView(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE*)
{
    return DrawSpriteInView(m_sprite, surface);
}

int16_t WOM_VOD_SPRITE::Erase(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background)
{
    return EraseSprite(m_sprite, surface, background);
}

void WOM_VOD_SPRITE::SetPosition(int16_t px, int16_t py)
{
    MoveSprite(m_sprite, px, py);
}

// ---- animated view object -----------------------------------------------------------------------

WOM_VOD_ANIMSPRITE::WOM_VOD_ANIMSPRITE(int16_t px, int16_t py, uint8_t layer, ANIM_SYSTEM* system,
                                       PTRARY* library, int16_t first, int16_t last, uint32_t delay,
                                       uint32_t flags)
    : WOM_VOD(px, py, 0, 0, layer), ANIM_SPRITE(px, py, system, library, first, last, delay, flags)
{
    // The size comes from the picture current at construction; later frames of another size do not
    // change it.
    if (GFXOBJ16_SURFACE* picture = m_sprite.GetImage())
        SetSize(picture->width, picture->height);
    else
        WOM_VOD::m_ok = 0;
}

int16_t WOM_VOD_ANIMSPRITE::Refresh(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background)
{
    // Refreshes whether or not the object moved, since a frame change alters the picture without
    // any move.
    m_sprite.Refresh(surface, background, m_prevX, m_prevY);
    m_moved = 0;
    return 0;
}

int16_t WOM_VOD_ANIMSPRITE::Draw(GFXOBJ16_SURFACE* surface)
{
    m_sprite.Draw(surface);
    return 0;
}

int16_t WOM_VOD_ANIMSPRITE::DrawInView(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE*)
{
    return DrawSpriteInView(m_sprite, surface);
}

int16_t WOM_VOD_ANIMSPRITE::Erase(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background)
{
    return EraseSprite(m_sprite, surface, background);
}

void WOM_VOD_ANIMSPRITE::SetPosition(int16_t px, int16_t py)
{
    MoveSprite(m_sprite, px, py);
}

void WOM_VOD_ANIMSPRITE::OnFrameChanged()
{
    // The old frame has to be erased where it stands before the new one is drawn.
    MoveBy(0, 0);
    // When no move was pending, MoveBy(0, 0) has already recorded the current position as the
    // place to erase before the sprite switches pictures.
    ANIM_SPRITE::OnFrameChanged();
}

// ---- layered view -------------------------------------------------------------------------------

WOM_VIEW::WOM_VIEW(int32_t px, int32_t py, int32_t w, int32_t h, uint8_t layerCount)
    : m_layerCount(layerCount), m_x(px), m_y(py), m_width(w), m_height(h)
{
    if (layerCount == 0)
        return;
    // KNEW can yield null, which is checked here. m_ok becomes 1 only when every layer list was
    // made; the early returns leave it at its initial value.
    m_layers = KNEW List*[layerCount];
    if (!m_layers)
        return;
    bool all = true;
    for (int i = 0; i < layerCount; ++i) {
        m_layers[i] = KNEW List;
        if (!m_layers[i])
            all = false;
    }
    m_ok = all ? 1 : 0;
}

WOM_VIEW::~WOM_VIEW()
{
    if (!m_layers)
        return;
    // The lists forget their nodes without touching them: the objects belong to their owners,
    // which may have deleted them already.
    for (int i = 0; i < m_layerCount; ++i)
        delete m_layers[i];
    delete[] m_layers;
}

List* WOM_VIEW::GetLayer(int32_t layer) const
{
    if (!m_layers || layer < 0 || layer >= m_layerCount)
        return nullptr;
    return m_layers[layer];
}

bool WOM_VIEW::Insert(WOM_VOD* object)
{
    if (!object)
        return false;
    List* list = GetLayer(object->GetLayer());
    // An object linked into a list already would corrupt both lists.
    if (!list || object->GetView())
        return false;
    // The view is set before linking, so a second Insert is refused. The SetPosition to the
    // object's own place marks it as moved, with that place as the one to erase.
    object->SetView(this);
    list->Append(object);
    object->SetPosition(object->GetX(), object->GetY());
    return true;
}

bool WOM_VIEW::Remove(WOM_VOD* object)
{
    if (!object)
        return false;
    // The list comes from the object's current layer number, the same lookup Insert used.
    List* list = GetLayer(object->GetLayer());
    // Unlinking a node that is not in the list would corrupt it.
    if (!list || object->GetView() != this)
        return false;
    list->Remove(object);
    object->SetView(nullptr);
    return true;
}

void WOM_VIEW::MoveObject(WOM_VOD* object, int16_t px, int16_t py)
{
    if (object)
        object->SetPosition(px, py);
}

void WOM_VIEW::SetOrigin(int32_t px, int32_t py)
{
    m_x = px;
    m_y = py;
}

// ---- drawing view -------------------------------------------------------------------------------

WOM_VIEW_GFX::WOM_VIEW_GFX(GfxSystem* sys, uint8_t layerCount, int32_t px, int32_t py, int32_t w, int32_t h,
                           GFXOBJ16_SURFACE* screen, GFXOBJ16_SURFACE* background)
    : WOM_VIEW(px, py, w, h, layerCount), m_sys(sys), m_background(background), m_screen(screen)
{
    if (!sys || !screen) {
        m_ok = 0;
        return;
    }
    // Sizes outside 1 to GFXSYS_MAX_PICTURE_SIZE skip both allocations and end in the error log
    // with m_ok cleared. Create returning 0 means the surface was made.
    const bool sizeOk = w > 0 && h > 0 && w <= GFXSYS_MAX_PICTURE_SIZE && h <= GFXSYS_MAX_PICTURE_SIZE;
    const uint16_t sw = static_cast<uint16_t>(sizeOk ? w : 0);
    const uint16_t sh = static_cast<uint16_t>(sizeOk ? h : 0);
    if (sizeOk && m_surface.Create(0, 0, sw, sh, GFXSYS_MEM_VIDEO) == 0)
        return;
    LOG_Write(nullptr, LOG_INFO,
              "WOM_VIEW_GFX: Could not get video memory for VOD system - trying to get main memory...");
    if (sizeOk && m_surface.Create(0, 0, sw, sh, GFXSYS_MEM_SYSTEM) == 0) {
        LOG_Write(nullptr, LOG_INFO, "WOM_VIEW_GFX: ...got main memory");
        return;
    }
    LOG_Write(nullptr, LOG_ERROR, "WOM_VIEW_GFX: ...could not get main memory for VOD system.");
    m_ok = 0;
}

WOM_VIEW_GFX::~WOM_VIEW_GFX() { m_surface.Free(); }

bool WOM_VIEW_GFX::Remove(WOM_VOD* object)
{
    if (!object || object->GetView() != this)
        return false;
    // Erasing before unlinking restores the background where the object stood. An object of
    // another view is neither erased nor removed.
    object->Erase(GetSurface(), m_background);
    return WOM_VIEW::Remove(object);
}

void WOM_VIEW_GFX::SetViewRect(int16_t px, int16_t py, int16_t w, int16_t h)
{
    m_viewX = px;
    m_viewY = py;
    m_viewW = w;
    m_viewH = h;
}

void WOM_VIEW_GFX::SetViewOrigin(int16_t px, int16_t py)
{
    m_viewX = px;
    m_viewY = py;
}

void WOM_VIEW_GFX::SetScreenPosition(int16_t px, int16_t py)
{
    m_screenX = px;
    m_screenY = py;
}

RECTANGLE WOM_VIEW_GFX::GetViewRect() const
{
    // Negative sizes wrap here, and W() and H() read them back as negative.
    return RECTANGLE(m_viewX, m_viewY, static_cast<uint16_t>(m_viewW), static_cast<uint16_t>(m_viewH));
}

void WOM_VIEW_GFX::SetBackground(GFXOBJ16_SURFACE* background)
{
    m_background = background;
    // The whole background is copied onto the surface at once, not only the view rectangle.
    RedrawBackground();
}

void WOM_VIEW_GFX::RedrawBackground()
{
    GFXOBJ16_SURFACE* surface = GetSurface();
    if (m_background && surface)
        m_background->Blit(surface->GetSurface(), 0);
}

int16_t WOM_VIEW_GFX::RestoreVOD()
{
    plat::Surface* s = m_surface.GetSurface();
    // Only a surface reported lost is restored. A failed restore goes to GFXSYS_DxError and gives
    // -1.
    if (!s || s->IsLost() != plat::DDERR_SURFACELOST)
        return 0;
    const plat::HRESULT hr = s->Restore();
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return -1;
    }
    return 0;
}

void WOM_VIEW_GFX::Update()
{
    GFXOBJ16_SURFACE* surface = GetSurface();
    if (!surface || !m_layers)
        return;

    if (m_backgroundCopy && m_background && m_viewW > 0 && m_viewH > 0) {
        // The visible part, limited to what the background and the surface both cover.
        RECTANGLE part(m_viewX, m_viewY, static_cast<uint16_t>(m_viewW), static_cast<uint16_t>(m_viewH));
        // Example: view (40, 30, 100, 80) with a 320 by 200 background at 0, 0 and a 120 by 100
        // surface clips to (40, 30, 80, 70). The background is read from offset 40, 30.
        part.ClipTo(*m_background);
        part.ClipTo(RECTANGLE(0, 0, surface->width, surface->height));
        if (part.W() > 0 && part.H() > 0)
            m_background->BlitPart(static_cast<int16_t>(part.x - m_background->x),
                                   static_cast<int16_t>(part.y - m_background->y), part.width, part.height, part.x,
                                   part.y, nullptr, surface->GetSurface(), GFXOBJ16_BLIT_NOCLIP);
    }

    // Objects are erased from the top layer down, then drawn from the bottom layer up, so higher
    // layers end up over lower ones. Within a layer the list order holds.
    for (int layer = m_layerCount - 1; layer >= 0; --layer)
        for (LIST_NODE* n = m_layers[layer]->GetHead(); n; n = n->GetNext())
            static_cast<WOM_VOD*>(n)->Erase(surface, m_background);

    for (int layer = 0; layer < m_layerCount; ++layer)
        for (LIST_NODE* n = m_layers[layer]->GetHead(); n; n = n->GetNext())
            static_cast<WOM_VOD*>(n)->DrawInView(surface, m_background);

    // A view rectangle of no size would read as "the whole surface" to the blit.
    if (m_screen && m_screen->GetSurface() && m_viewW > 0 && m_viewH > 0)
        surface->BlitPart(m_viewX, m_viewY, static_cast<uint16_t>(m_viewW), static_cast<uint16_t>(m_viewH), m_screenX,
                          m_screenY, nullptr, m_screen->GetSurface(), GFXOBJ16_BLIT_NOCLIP);
}
