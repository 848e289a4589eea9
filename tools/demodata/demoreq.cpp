/*
 * Draws the 320 x 240 unit-info and item-info pictures and writes them as BCF libraries. Each
 * picture gets a gradient backdrop and a two-pixel frame. Where the type has a look, a sprite
 * rendered by DEMO_RenderLook is pasted with colour 0 as transparent; a unit type without a look
 * gets a "?", and an item type without one stays empty. The Write functions first draw every
 * picture into a vector. They then pass FCF_WriteBCF blocks that point at those buffers, in type
 * order and, for units, in view order within each type.
 */
#include "demoreq.h"

#include <vector>

#include "demobattle.h"
#include "demopic.h"
#include "fcfwrite.h"
#include "gfxsys.h"
#include "logsys.h"

namespace {

void Fill(GFXOBJ16_MEMORY* picture, int x, int y, int w, int h, uint16_t colour)
{
    // Coordinates and sizes are narrowed to the RECTANGLE's 16-bit fields.
    picture->FillRect(RECTANGLE(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                                static_cast<uint16_t>(h)),
                      colour);
}

// Rows y0 .. y1 - 1 from colour a to colour b (8-bit channels).
void Gradient(GFXOBJ16_MEMORY* picture, int y0, int y1, const int a[3], const int b[3])
{
    // The span is rows - 1, so the last row gets colour b exactly and a single row gets colour a.
    const int span = y1 - y0 > 1 ? y1 - y0 - 1 : 1;
    for (int y = y0; y < y1; ++y) {
        const int t = y - y0;
        Fill(picture, 0, y, picture->W(), 1,
             DEMO_Rgb565(a[0] + (b[0] - a[0]) * t / span, a[1] + (b[1] - a[1]) * t / span,
                         a[2] + (b[2] - a[2]) * t / span));
    }
}

// A frame of `thick` pixels in the colour around the picture's edge.
void Frame(GFXOBJ16_MEMORY* picture, int thick, uint16_t colour)
{
    const int w = picture->W(), h = picture->H();
    // The four strips overlap at the corners, which only repaints the same colour.
    Fill(picture, 0, 0, w, thick, colour);
    Fill(picture, 0, h - thick, w, thick, colour);
    Fill(picture, 0, 0, thick, h, colour);
    Fill(picture, w - thick, 0, thick, h, colour);
}

// Pastes the look, turned by the angle, centred on (cx, cy) in a square of `size`.
int16_t PasteLook(GFXOBJ16_MEMORY* picture, DEMO_LOOK look, int cx, int cy, int size, double degrees, int frame)
{
    GFXOBJ16_MEMORY sprite;
    if (DEMO_RenderLook(&sprite, size, size, size, look, degrees, frame, false) != 0) return -1;
    // Centring takes half the size off each coordinate: a 180-pixel sprite at (160, 132) has its
    // top-left at (70, 42).
    DEMO_PasteKeyed(picture, sprite, cx - size / 2, cy - size / 2);
    return 0;
}

int16_t WriteLibrary(const char* fileName, const std::vector<GFXOBJ16_MEMORY>& pictures)
{
    std::vector<FCF_BLOCK> blocks;
    // The blocks point into the pictures' buffers, so the vector must outlive the write, which it
    // does as the caller's argument.
    for (const GFXOBJ16_MEMORY& p : pictures) blocks.push_back({p.GetBuffer(), GFXSYS_PictureBytes(p.GetBuffer())});
    return FCF_WriteBCF(fileName, blocks.data(), static_cast<int32_t>(blocks.size()));
}

}  // namespace

void DEMO_PasteKeyed(GFXOBJ16_MEMORY* to, const GFXOBJ16_MEMORY& from, int32_t x, int32_t y)
{
    // A null target, or either picture without a buffer, makes the paste do nothing.
    if (!to || !to->HasPicture() || !from.HasPicture()) return;
    const uint16_t* src = from.GetPixels();
    uint16_t* dst = to->GetPixels();
    for (int row = 0; row < from.H(); ++row) {
        const int ty = y + row;
        // Rows and columns outside the target are skipped one by one, so the sprite may hang over
        // any edge.
        if (ty < 0 || ty >= to->H()) continue;
        for (int col = 0; col < from.W(); ++col) {
            const int tx = x + col;
            if (tx < 0 || tx >= to->W()) continue;
            // The source is only read here; the cast only fits the address helper's parameter.
            const uint16_t p = *GFXSYS_PixelAddress16(const_cast<uint16_t*>(src), col, row, from.GetPitch());
            // Colour 0 is the key: black sprite pixels leave the backdrop showing.
            if (p != 0) *GFXSYS_PixelAddress16(dst, tx, ty, to->GetPitch()) = p;
        }
    }
}

int16_t DEMO_DrawUnitInfoPicture(GFXOBJ16_MEMORY* picture, int32_t type, int32_t k)
{
    // Types are 1-based and views 0-based; any value outside those ranges fails before the picture
    // is created.
    if (!picture || type < 1 || type > DEMO_UNITPIC_TYPES || k < 0 || k >= DEMO_UNITPIC_PER_TYPE) return -1;
    if (picture->Create(0, 0, DEMO_LARGE_WIDTH, DEMO_LARGE_HEIGHT) != 0) return -1;
    const DEMO_LOOK look = DEMO_UnitLook(type);
    // Types from 30 up are drawn as aircraft: open sky, with a higher and larger sprite.
    const bool air = type >= 30;
    // Sky over the ground, or open sky for aircraft; the light changes a little from side to side.
    const int shade = 8 * k;
    const int skyTop[3] = {70 + shade, 96 + shade, 130 + shade};
    const int skyLow[3] = {150, 170, 190};
    const int groundNear[3] = {62, 74, 40};
    const int groundFar[3] = {104, 112, 70};
    if (air) {
        Gradient(picture, 0, DEMO_LARGE_HEIGHT, skyTop, skyLow);
    } else {
        // For ground units the horizon sits at row 110.
        Gradient(picture, 0, 110, skyTop, skyLow);
        Gradient(picture, 110, DEMO_LARGE_HEIGHT, groundFar, groundNear);
    }
    Frame(picture, 2, DEMO_Rgb565(20, 22, 26));
    if (look != DEMO_LOOK_NONE) {
        // Views step 72 degrees from 30 (30, 102, 174, 246, 318), so the five views go round the
        // full turn. The animation frame alternates with k % 2.
        const double degrees = 30.0 + 72.0 * k;
        if (PasteLook(picture, look, 160, air ? 118 : 132, air ? 200 : 180, degrees, k % 2) != 0) return -1;
    } else if (DEMO_DrawText(picture, "?", 160, 90, true, "Arial", 48, 700, 0x00E0E0E0) != 0) {
        return -1;
    }
    return 0;
}

int16_t DEMO_DrawItemInfoPicture(GFXOBJ16_MEMORY* picture, int32_t type)
{
    if (!picture || type < 1 || type > DEMO_ITEMPIC_TYPES) return -1;
    if (picture->Create(0, 0, DEMO_LARGE_WIDTH, DEMO_LARGE_HEIGHT) != 0) return -1;
    const int top[3] = {34, 40, 50};
    const int bottom[3] = {16, 18, 24};
    Gradient(picture, 0, DEMO_LARGE_HEIGHT, top, bottom);
    // A lit floor under the item in the lower right, clear of the description's lines.
    Fill(picture, 170, 200, 140, 6, DEMO_Rgb565(60, 66, 76));
    Frame(picture, 2, DEMO_Rgb565(70, 76, 86));
    const DEMO_LOOK look = DEMO_ItemLook(type);
    // Item types without a look keep only the backdrop, floor and frame and still succeed.
    if (look != DEMO_LOOK_NONE) return PasteLook(picture, look, 240, 150, 120, 20.0, 0);
    return 0;
}

int16_t DEMO_WriteUnitInfoPictures(const char* fileName)
{
    // 33 types times 5 views gives 165 pictures, stored type by type.
    std::vector<GFXOBJ16_MEMORY> pictures(static_cast<size_t>(DEMO_UNITPIC_TYPES * DEMO_UNITPIC_PER_TYPE));
    for (int32_t t = 1; t <= DEMO_UNITPIC_TYPES; ++t)
        for (int32_t k = 0; k < DEMO_UNITPIC_PER_TYPE; ++k) {
            // View k of type t lands at index (t - 1) * 5 + k: type 2, view 3 is picture 8. The
            // first failure stops before any file is written.
            if (DEMO_DrawUnitInfoPicture(&pictures[static_cast<size_t>((t - 1) * DEMO_UNITPIC_PER_TYPE + k)], t, k) != 0) {
                LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteUnitInfoPictures: Cannot draw picture %d of type %d.",
                          static_cast<int>(k), static_cast<int>(t));
                return -1;
            }
        }
    return WriteLibrary(fileName, pictures);
}

int16_t DEMO_WriteItemInfoPictures(const char* fileName)
{
    // One picture per item type, with type t at index t - 1.
    std::vector<GFXOBJ16_MEMORY> pictures(static_cast<size_t>(DEMO_ITEMPIC_TYPES));
    for (int32_t t = 1; t <= DEMO_ITEMPIC_TYPES; ++t) {
        if (DEMO_DrawItemInfoPicture(&pictures[static_cast<size_t>(t - 1)], t) != 0) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteItemInfoPictures: Cannot draw item type %d.", static_cast<int>(t));
            return -1;
        }
    }
    return WriteLibrary(fileName, pictures);
}
