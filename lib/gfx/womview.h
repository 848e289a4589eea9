#pragma once
// The layered view: view objects (a sprite or an animated sprite at a point, on one of a few
// layers) are drawn into the view's own drawing surface, which also holds the background, and the
// visible part of that surface is copied onto the screen image.
//
// Redrawing is incremental: an update first erases every object at the place where it was last
// drawn (copying the background back), then draws every object at its current place, lowest layer
// first, so higher layers cover lower ones. All erases come before all draws, so an erase never
// wipes out an object drawn in the same update.
//
//   WOM_VIEW_GFX* view = KNEW WOM_VIEW_GFX(sys, 4, 0, 0, 640, 576, sys->drawScreen, background);
//   view->SetViewRect(0, 0, 480, 428);
//   view->SetScreenPosition(7, 7);
//   view->AddVOD(vod);            // the view borrows the object; its owner deletes it
//   vod->SetPosition(100, 40);
//   view->Update();
//
// Views never own their objects: destroying a view forgets the objects without deleting them.
#include <cstdint>

#include "gfxobj16.h"
#include "gfxsys.h"
#include "list.h"
#include "sprites.h"

class WOM_VIEW;

// The view-object base: a place and a size in the drawing surface's coordinates, a layer, and the
// flags that tell an update where the object was last drawn. The drawing operations do nothing
// here.
class WOM_VOD : public LIST_NODE {
public:
    // Previous position = x, y; ok.
    WOM_VOD(int16_t px, int16_t py, uint16_t w, uint16_t h, uint8_t layer);
    ~WOM_VOD() override {}
    WOM_VOD(const WOM_VOD&) = delete;
    WOM_VOD& operator=(const WOM_VOD&) = delete;

    // Erase at the previous place and draw at the current one in one step.
    virtual int16_t Refresh(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background);
    virtual int16_t Draw(GFXOBJ16_SURFACE* surface);
    virtual int16_t DrawInView(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background);
    virtual int16_t Erase(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background);
    // The first move after a drawing keeps the drawn place as the previous position and marks the
    // object moved, to be drawn and to be erased; further moves before the next drawing only
    // change the current place.
    virtual void SetPosition(int16_t px, int16_t py);
    virtual void MoveBy(int16_t dx, int16_t dy);
    virtual void SetSize(uint16_t w, uint16_t h);

    uint32_t IsOk() const { return m_ok; }
    int16_t GetX() const { return m_x; }
    int16_t GetY() const { return m_y; }
    int16_t GetPrevX() const { return m_prevX; }
    int16_t GetPrevY() const { return m_prevY; }
    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    uint8_t GetLayer() const { return m_layer; }
    uint32_t IsMoved() const { return m_moved; }
    uint32_t NeedsDraw() const { return m_needsDraw; }
    uint32_t NeedsErase() const { return m_needsErase; }
    // The view the object is in, or null.
    WOM_VIEW* GetView() const { return m_view; }
    void SetView(WOM_VIEW* view) { m_view = view; }

protected:
    // The sprite-backed objects draw, erase and move their sprite the same way.
    int16_t DrawSpriteInView(SPRITE& sprite, GFXOBJ16_SURFACE* surface);
    int16_t EraseSprite(SPRITE& sprite, GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background);
    void MoveSprite(SPRITE& sprite, int16_t px, int16_t py);

    int16_t m_prevX = 0;
    int16_t m_prevY = 0;
    uint32_t m_ok = 0;
    WOM_VIEW* m_view = nullptr;
    int16_t m_x = 0;
    int16_t m_y = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint8_t m_layer = 0;
    uint32_t m_moved = 0;
    uint32_t m_needsDraw = 0;
    uint32_t m_needsErase = 0;
};

// A view object showing one picture (borrowed; it gets colour key 0). Not ok without a picture.
class WOM_VOD_SPRITE : public WOM_VOD {
public:
    WOM_VOD_SPRITE(GFXOBJ16_SURFACE* picture, int16_t px, int16_t py, uint8_t layer);

    // Only when the object has moved since it was last drawn.
    int16_t Refresh(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background) override;
    int16_t Draw(GFXOBJ16_SURFACE* surface) override;
    int16_t DrawInView(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background) override;
    int16_t Erase(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background) override;
    // The sprite moves with the object.
    void SetPosition(int16_t px, int16_t py) override;

    SPRITE& Sprite() { return m_sprite; }

protected:
    SPRITE m_sprite;
};

// A view object showing an animation of a library. A frame change marks the object as changed at
// its place, so the next update erases and redraws it. Ok and sized like the first frame's
// picture when there is one. Frame pictures need colour 0 as their colour key.
class WOM_VOD_ANIMSPRITE : public WOM_VOD, public ANIM_SPRITE {
public:
    WOM_VOD_ANIMSPRITE(int16_t px, int16_t py, uint8_t layer, ANIM_SYSTEM* system, PTRARY* library, int16_t first,
                       int16_t last, uint32_t delay, uint32_t flags);

    // Always erases and redraws.
    int16_t Refresh(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background) override;
    int16_t Draw(GFXOBJ16_SURFACE* surface) override;
    int16_t DrawInView(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background) override;
    int16_t Erase(GFXOBJ16_SURFACE* surface, GFXOBJ16_SURFACE* background) override;
    void SetPosition(int16_t px, int16_t py) override;
    void OnFrameChanged() override;

    // The view object's ok flag (the animation's is ANIM::IsOk).
    using WOM_VOD::IsOk;
};

// The layered view: one list of objects per layer.
class WOM_VIEW {
public:
    // Ok only when every layer list was created.
    WOM_VIEW(int32_t px, int32_t py, int32_t w, int32_t h, uint8_t layerCount);
    // Deletes the lists, never the objects in them (nor touches them: their owners may have
    // deleted them first).
    virtual ~WOM_VIEW();
    WOM_VIEW(const WOM_VIEW&) = delete;
    WOM_VIEW& operator=(const WOM_VIEW&) = delete;

    // Appends the object to its layer and marks it moved at its place, so that the next update
    // draws it. Refused for null, for a layer at or beyond the layer count, for a view without
    // lists and for an object that is in a view already.
    virtual bool Insert(WOM_VOD* object);
    // Takes the object off its layer; refused unless it is in this view.
    virtual bool Remove(WOM_VOD* object);
    virtual void MoveObject(WOM_VOD* object, int16_t px, int16_t py);
    virtual void SetOrigin(int32_t px, int32_t py);

    uint16_t IsOk() const { return m_ok; }
    uint8_t GetLayerCount() const { return m_layerCount; }
    // The list of a layer, or null.
    List* GetLayer(int32_t layer) const;
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

protected:
    uint16_t m_ok = 0;
    uint8_t m_layerCount = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    List** m_layers = nullptr;
};

// The view that draws: a drawing surface of the view's size (owned), a background image in the
// surface's coordinates and a screen image (both borrowed).
class WOM_VIEW_GFX : public WOM_VIEW {
public:
    // The drawing surface is asked for in video memory first, then in system memory. Without a
    // display system, a screen image or any surface the view is not ok.
    WOM_VIEW_GFX(GfxSystem* sys, uint8_t layerCount, int32_t px, int32_t py, int32_t w, int32_t h,
                 GFXOBJ16_SURFACE* screen, GFXOBJ16_SURFACE* background);
    ~WOM_VIEW_GFX() override;

    bool AddVOD(WOM_VOD* object) { return Insert(object); }
    // Erases the object from the drawing surface, then takes it off its layer.
    bool Remove(WOM_VOD* object) override;
    // Takes the object off its layer without erasing it.
    bool RemoveVOD(WOM_VOD* object) { return WOM_VIEW::Remove(object); }

    // The part of the drawing surface that goes to the screen.
    void SetViewRect(int16_t px, int16_t py, int16_t w, int16_t h);
    // Scrolling: the visible part's position only.
    void SetViewOrigin(int16_t px, int16_t py);
    // Where the visible part lands on the screen image.
    void SetScreenPosition(int16_t px, int16_t py);
    void SetScreen(GFXOBJ16_SURFACE* screen) { m_screen = screen; }
    // When set, every update starts by copying the visible part of the background.
    void SetBackgroundCopy(uint32_t on) { m_backgroundCopy = on; }
    // The drawing surface, or null when there is none.
    GFXOBJ16_SURFACE* GetSurface() { return m_surface.GetSurface() ? &m_surface : nullptr; }
    GFXOBJ16_SURFACE* GetBackground() const { return m_background; }
    RECTANGLE GetViewRect() const;

    // Keeps the image and redraws the background.
    void SetBackground(GFXOBJ16_SURFACE* background);
    // The whole background image into the drawing surface at the image's own position, opaque.
    virtual void RedrawBackground();
    // Restores a lost drawing surface (its contents must be redrawn); 0, or -1 after a reported
    // failure.
    virtual int16_t RestoreVOD();
    // Erases every object (highest layer first), draws every object (lowest layer first) and
    // copies the visible part to the screen image.
    void Update();

protected:
    GfxSystem* m_sys = nullptr;
    int16_t m_viewX = 0;
    int16_t m_viewY = 0;
    int16_t m_viewW = 0;
    int16_t m_viewH = 0;
    int16_t m_screenX = 0;
    int16_t m_screenY = 0;
    GFXOBJ16_SURFACE* m_background = nullptr;
    GFXOBJ16_SURFACE m_surface;
    GFXOBJ16_SURFACE* m_screen = nullptr;
    uint32_t m_backgroundCopy = 0;
};
