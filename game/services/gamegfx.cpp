/*
 * Mixes 16-bit pictures channel by channel and provides screen and picture-library helpers. Blend
 * and DrawBlendMask565 lock each image through ImageLocks, clip their loops to every image
 * involved, then weigh each channel with the shared product table and shift the sum back down.
 * DrawNumberSprites blits one library picture per digit of a value, recolouring a temporary copy
 * when asked. LoadPictureLibrary loads and keys a library that FreePictureLibrary deletes.
 */
#include "gamegfx.h"

#include <algorithm>
#include <cstdint>

#include "blerror.h"
#include "blmem.h"
#include "fcflib.h"
#include "gfxmisc.h"
#include "gfxobj16.h"
#include "gfxsys.h"

namespace {

// Locks up to four images for the time of one operation. An image given twice is locked once, and
// an image its caller had already locked stays locked afterwards.
class ImageLocks {
public:
    // Ends drawing only on images this object began, so a lock the caller already held survives
    // the operation.
    ~ImageLocks()
    {
        for (int i = 0; i < m_count; ++i)
            if (m_lockedHere[i])
                m_images[i]->EndDraw();
    }
    // Callers pass at most four distinct images, the arrays' size.
    bool Lock(GFXOBJ16_SURFACE* image)
    {
        if (!image)
            return false;
        for (int i = 0; i < m_count; ++i)
            if (m_images[i] == image)
                return true;
        // Read before BeginDraw so the destructor can tell whether this object or the caller owns
        // the lock.
        const bool was = image->IsDrawing();
        if (!image->BeginDraw())
            return false;
        m_images[m_count] = image;
        m_lockedHere[m_count] = !was;
        ++m_count;
        return true;
    }

private:
    GFXOBJ16_SURFACE* m_images[4] = {};
    bool m_lockedHere[4] = {};
    int m_count = 0;
};

inline uint16_t* Row(GFXOBJ16_SURFACE* image, int y)
{
    return GFXSYS_PixelAddress16(image->GetDrawPixels(), 0, y, image->GetPitch());
}

// Keeps both w and 32 - w within the table: 40 becomes 32, -3 becomes 0.
inline int Weight(int16_t w)
{
    return std::clamp<int>(w, 0, 32);
}

// Product of two factors of which one may be 64 (the table covers 0 .. 63 only).
inline uint32_t Product(unsigned a, unsigned b)
{
    // In DrawBlendMask565 a mask pixel with green 0 gives a complement of 64, past the table,
    // which is then multiplied directly.
    return (a < 64 && b < 64) ? GFXSYS_ProductTable[a][b] : a * b;
}

// Both blends; `green6` selects RGB 565 (6-bit green at bits 5-10) over RGB 555.
int16_t Blend(GFXOBJ16_SURFACE* source, GFXOBJ16_SURFACE* target, int16_t x, int16_t y, int16_t red,
              int16_t green, int16_t blue, bool green6)
{
    if (!source || !target)
        return -1;
    ImageLocks locks;
    if (!locks.Lock(source) || !locks.Lock(target))
        return -1;
    const int wr = Weight(red), wg = Weight(green), wb = Weight(blue);
    // Both images are read at the same column, so x only trims: source 100 wide, target 80, x 10
    // mixes columns 10 to 79; x -20, columns 0 to 79.
    const int x0 = std::max<int>(x, 0), y0 = std::max<int>(y, 0);
    const int x1 = std::min({x + source->W(), source->W(), target->W()});
    const int y1 = std::min({y + source->H(), source->H(), target->H()});
    const uint16_t (*p)[64] = GFXSYS_ProductTable;
    // Red starts at bit 11 in 565 and bit 10 in 555.
    const int redShift = green6 ? 11 : 10;
    const unsigned greenMask = green6 ? 63 : 31;
    const uint16_t white = green6 ? 0xFFFF : 0x7FFF;
    for (int row = y0; row < y1; ++row) {
        const uint16_t* s = Row(source, row);
        uint16_t* t = Row(target, row);
        for (int col = x0; col < x1; ++col) {
            const uint16_t sp = s[col];
            if (sp == 0)
                continue;
            // 0xFFFF is copied in either format, besides the format's own white.
            if (sp == 0xFFFF || sp == white) {
                t[col] = sp;
                continue;
            }
            const uint16_t tp = t[col];
            // Source red 20 and target red 10 at weight 8 give (20 * 8 + 10 * 24) >> 5 = 400 >> 5
            // = 12; the shift drops the fraction.
            const unsigned r = (p[(sp >> redShift) & 31][wr] + p[(tp >> redShift) & 31][32 - wr]) >> 5;
            const unsigned g =
                ((p[(sp >> 5) & greenMask][wg] + p[(tp >> 5) & greenMask][32 - wg]) >> 5) & greenMask;
            const unsigned b = (p[sp & 31][wb] + p[tp & 31][32 - wb]) >> 5;
            t[col] = static_cast<uint16_t>((r << redShift) | (g << 5) | b);
        }
    }
    return 0;
}

} // namespace

int16_t DrawBlend565(GFXOBJ16_SURFACE* source, GFXOBJ16_SURFACE* target, int16_t x, int16_t y, int16_t red,
                     int16_t green, int16_t blue)
{
    return Blend(source, target, x, y, red, green, blue, true);
}

int16_t DrawBlend555(GFXOBJ16_SURFACE* source, GFXOBJ16_SURFACE* target, int16_t x, int16_t y, int16_t red,
                     int16_t green, int16_t blue)
{
    return Blend(source, target, x, y, red, green, blue, false);
}

int16_t DrawBlendMask565(GFXOBJ16_SURFACE* destination, GFXOBJ16_SURFACE* mask, GFXOBJ16_SURFACE* a,
                         GFXOBJ16_SURFACE* b, int16_t x, int16_t y)
{
    if (!destination || !mask || !a || !b)
        return -1;
    ImageLocks locks;
    if (!locks.Lock(destination) || !locks.Lock(mask) || !locks.Lock(a) || !locks.Lock(b))
        return -1;
    // Keeps col + x and row + y inside A and B: with x -5 the loop starts at column 5, reading A
    // and B from column 0.
    const int c0 = std::max(0, -x), r0 = std::max(0, -y);
    const int c1 = std::min({mask->W(), destination->W(), a->W() - x, b->W() - x});
    const int r1 = std::min({mask->H(), destination->H(), a->H() - y, b->H() - y});
    for (int row = r0; row < r1; ++row) {
        const uint16_t* m = Row(mask, row);
        uint16_t* d = Row(destination, row);
        const uint16_t* pa = Row(a, row + y);
        const uint16_t* pb = Row(b, row + y);
        for (int col = c0; col < c1; ++col) {
            const uint16_t mp = m[col];
            // Weights alone top out at 31 of 32, so full white copies A exactly.
            if (mp == 0xFFFF) {
                d[col] = pa[col + x];
                continue;
            }
            if (mp == 0) {
                d[col] = 0;
                continue;
            }
            // Each mask channel is A's weight and its complement B's: mask red 16, A red 30 and B
            // red 10 give (480 + 160) >> 5 = 20.
            const unsigned mr = mp >> 11, mg = (mp >> 5) & 63, mb = mp & 31;
            const uint16_t av = pa[col + x], bv = pb[col + x];
            const unsigned r = (Product(av >> 11, mr) + Product(bv >> 11, 32 - mr)) >> 5;
            const unsigned g = (Product((av >> 5) & 63, mg) + Product((bv >> 5) & 63, 64 - mg)) >> 6;
            const unsigned bl = (Product(av & 31, mb) + Product(bv & 31, 32 - mb)) >> 5;
            d[col] = static_cast<uint16_t>((r << 11) | (g << 5) | bl);
        }
    }
    return 0;
}

void SetLibraryColourKey(FCFLIB_GFXOBJ* library)
{
    if (!library)
        return;
    for (int32_t i = 0; i < library->GetCapacity(); ++i)
        if (GFXOBJ16_SURFACE* picture = library->GetObject(i))
            picture->SetColourKey(0);
}

int32_t DrawNumberSprites(GFXOBJ16_SURFACE* target, int16_t x, int16_t y, FCFLIB_GFXOBJ* library, int32_t base,
                          int32_t value, int16_t width, int16_t spacing, uint16_t fromColour, uint16_t toColour,
                          uint32_t flags)
{
    if (!target || !library || !target->GetSurface())
        return 0;
    char text[12];
    BL_NumToText(value, text, width, (flags & NUMSPRITE_ZEROS) ? uint32_t(BL_NUM_PAD) : 0u);
    // Equal colours would only make a copy that changes nothing, so they skip recolouring.
    const bool recolour = (flags & NUMSPRITE_RECOLOUR) && fromColour != toColour;
    int32_t offset = 0;
    for (const char* c = text; *c; ++c) {
        // Computed wide: a base near the top of the range must not overflow into another slot.
        const int64_t index = int64_t(base) + (*c - '0');
        // An index beyond int32 range gives no picture, so that digit is skipped like a missing
        // one and adds nothing to the offset.
        GFXOBJ16_SURFACE* picture =
            (index >= 0 && index <= INT32_MAX) ? library->GetObject(static_cast<int32_t>(index)) : nullptr;
        if (!picture || !picture->GetSurface())
            continue;
        // The recoloured digit is drawn from a copy: changing the shared picture and changing it
        // back would also turn its pixels that already had the to colour into the from colour.
        GFXOBJ16_SURFACE copy;
        GFXOBJ16_SURFACE* shown = picture;
        // If the copy cannot be made the digit is drawn in its own colours.
        if (recolour && copy.Duplicate(*picture, GFXSYS_MEM_SYSTEM) == 0) {
            copy.ReplaceColour(fromColour, toColour);
            shown = &copy;
        }
        shown->SetPosition(static_cast<int16_t>(x + offset), y);
        shown->Blit(target->GetSurface(), 0);
        // The original's width is used: three digits 10 wide with spacing 2 are placed at offsets
        // 0, 12 and 24 and the result is 36.
        offset += picture->W() + spacing;
    }
    return offset;
}

int32_t DrawNumberSpritesSimple(GFXOBJ16_SURFACE* target, int16_t x, int16_t y, FCFLIB_GFXOBJ* library, int32_t base,
                                int32_t value, int16_t width)
{
    return DrawNumberSprites(target, x, y, library, base, value, width, 0, 0, 0, 0);
}

int16_t BlitScreenBuffers()
{
    GfxSystem* sys = GFXSYS_GetCurrent();
    if (!sys || !sys->Primary()->GetSurface() || !sys->BackBuffer()->GetSurface())
        return 0;
    return sys->Primary()->Blit(sys->BackBuffer()->GetSurface(), GFXOBJ16_BLIT_ORIGIN);
}

int16_t ShowFullscreenPicture(const char* path)
{
    GfxSystem* sys = GFXSYS_GetCurrent();
    if (!sys || !sys->drawScreen || !path)
        return -1;
    GFXMISC_PICTURE holder;
    holder.Init(sys->drawScreen);
    if (holder.Load(path) != 0)
        return -1;
    holder.Draw();
    GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT);
    // After the flip the holder is pointed at drawScreen again, so the second draw reaches the
    // buffer now being drawn and both buffers hold the picture.
    holder.SetTarget(sys->drawScreen);
    holder.Draw();
    holder.Free();
    return 0;
}

int16_t LoadPictureLibrary(FCFLIB_GFXOBJ** out, const char* path)
{
    if (!out)
        return -1;
    *out = nullptr;
    // *out was cleared before this, so every failure below leaves it null.
    FCFLIB_GFXOBJ* library = KNEW FCFLIB_GFXOBJ;
    if (!library)
        return -1;
    if (!path || library->Load(path, FCF_LOAD_OBJECTS) != 0) {
        delete library;
        return -1;
    }
    // Its pictures are sprite frames, drawn with colour 0 transparent: a frame without a key
    // would be refused by every keyed blit and never show.
    SetLibraryColourKey(library);
    *out = library;
    return 0;
}

void FreePictureLibrary(FCFLIB_GFXOBJ* library)
{
    delete library;
}
