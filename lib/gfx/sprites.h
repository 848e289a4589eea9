#pragma once
// Sprites: a picture placed at a point, drawn with colour 0 as its transparent colour and clipped
// to the image it is drawn into, and erased by copying a background back over where it was. An
// animated sprite shows the current frame of an animation.
//
// Every target is a GFXOBJ16_SURFACE whose rectangle is the clip and whose x, y are the origin
// of its coordinates: a sprite at (tx + 5, ty) lands in column 5 of a target placed at (tx, ty).
// Pictures are borrowed, never owned.
#include <cstdint>

#include "anim.h"

class GFXOBJ16_SURFACE;

class SPRITE {
public:
    // With a picture, the picture is moved to x, y and gets colour 0 as its colour key.
    SPRITE(int16_t px, int16_t py, GFXOBJ16_SURFACE* picture);

    // The picture, when there is one, follows the sprite.
    void SetPosition(int16_t px, int16_t py);
    void MoveBy(int16_t dx, int16_t dy);

    // Transparent (colour 0 is not copied) and clipped to the target; nothing without a picture
    // or a target.
    void Draw(GFXOBJ16_SURFACE* target);
    // As Draw; the position arguments are not used.
    void DrawAt(GFXOBJ16_SURFACE* target, int16_t unusedX, int16_t unusedY);
    // Copies the background (in the target's coordinates) opaque over the area the sprite last
    // drew, placed at (oldX, oldY), clipped to the target: the size of the picture last drawn (an
    // animation's frames may differ in size, and a frame may be missing), or of the current
    // picture before the first draw. The picture stays at (oldX, oldY) until the next draw or
    // move.
    void Erase(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, int16_t oldX, int16_t oldY);
    // Erase at the old place, then Draw at the current one.
    void Refresh(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* background, int16_t oldX, int16_t oldY);

    // Replaces the pointer only: neither the picture's position nor its colour key is touched.
    void SetImage(GFXOBJ16_SURFACE* picture) { m_picture = picture; }
    GFXOBJ16_SURFACE* GetImage() const { return m_picture; }
    int16_t GetX() const { return m_x; }
    int16_t GetY() const { return m_y; }

private:
    GFXOBJ16_SURFACE* m_picture = nullptr;
    int16_t m_x = 0;
    int16_t m_y = 0;
    // Size of what the last Draw put down (0 x 0 when it had no picture).
    bool m_drawn = false;
    uint16_t m_drawnWidth = 0;
    uint16_t m_drawnHeight = 0;
};

class ANIM_SPRITE : public ANIM {
public:
    // A sprite at x, y over an animation of the library (stopped after construction); with a
    // system the animated sprite registers itself there, to be ticked.
    ANIM_SPRITE(int16_t px, int16_t py, ANIM_SYSTEM* system, PTRARY* library, int16_t first, int16_t last,
                uint32_t delay, uint32_t flags);
    // Leaves the system (without being deleted by it).
    ~ANIM_SPRITE() override;

    // The sprite shows the new frame, at the sprite's position.
    void OnFrameChanged() override;

    SPRITE& Sprite() { return m_sprite; }
    ANIM_SYSTEM* GetSystem() const { return m_system; }

protected:
    SPRITE m_sprite;
    ANIM_SYSTEM* m_system = nullptr;
};
