/*
 * Draws the two 640 x 480 start pictures in memory and saves them as raw picture buffers. Each
 * Draw function first creates the picture and fills it through the file-local Canvas, which offers
 * clipped pixel, span, gradient, diamond and disc fills. It then letters the picture with
 * DEMO_DrawText, which makes a font, draws through a device context built over the picture's
 * pixels and frees the font again. Shapes are painted back to front, so later calls cover earlier
 * ones. The Write functions draw into a local picture and hand it to DEMO_SavePicture.
 */
#include "demopic.h"

#include <cstdlib>
#include <cstring>

#include "demomath.h"
#include "file.h"
#include "gfxsys.h"
#include "logsys.h"
#include "text.h"

namespace {

// Pixel access to a picture that is known to hold a 16-bit buffer.
class Canvas {
public:
    // The pixel pointer and pitch are read once here, so a Canvas must only be made after the
    // picture has been created, as both Draw functions do.
    explicit Canvas(GFXOBJ16_MEMORY* p) : m_pic(p), m_pixels(p->GetPixels()), m_pitch(p->GetPitch()) {}
    int W() const { return m_pic->W(); }
    int H() const { return m_pic->H(); }
    void Put(int x, int y, uint16_t c)
    {
        // Points outside the picture are dropped, so every shape below may reach past the edges.
        if (x >= 0 && y >= 0 && x < W() && y < H())
            *GFXSYS_PixelAddress16(m_pixels, x, y, m_pitch) = c;
    }
    void HLine(int x0, int x1, int y, uint16_t c)
    {
        // An empty span, with x1 below x0, draws nothing; Box with a width or height of 0 likewise
        // draws nothing.
        for (int x = x0; x <= x1; ++x)
            Put(x, y, c);
    }
    void Box(int x, int y, int w, int h, uint16_t c)
    {
        for (int row = y; row < y + h; ++row)
            HLine(x, x + w - 1, row, c);
    }
    // Rows y0 .. y1 - 1 blend from colour a to colour b.
    void Gradient(int y0, int y1, const int a[3], const int b[3])
    {
        // Dividing by rows - 1 lets the last row reach b exactly: for 480 rows the span is 479, so
        // row 479 gets t / span = 1. A one-row band gets span 1 and colour a.
        const int span = y1 - y0 > 1 ? y1 - y0 - 1 : 1;
        for (int y = y0; y < y1; ++y) {
            const int t = y - y0;
            const uint16_t c = DEMO_Rgb565(a[0] + (b[0] - a[0]) * t / span, a[1] + (b[1] - a[1]) * t / span,
                                           a[2] + (b[2] - a[2]) * t / span);
            HLine(0, W() - 1, y, c);
        }
    }
    // A diamond (a square standing on a corner) of half-diagonal r around (cx, cy).
    void Diamond(int cx, int cy, int r, uint16_t c)
    {
        for (int dy = -r; dy <= r; ++dy) {
            // Each row is one pixel narrower on each side than the one nearer the middle: for r =
            // 76 the middle row is 153 pixels wide, and the rows 76 away are 1 pixel wide.
            const int half = r - std::abs(dy);
            HLine(cx - half, cx + half, cy + dy, c);
        }
    }
    // A filled disc of radius r around (cx, cy).
    void Disc(int cx, int cy, int r, uint16_t c)
    {
        for (int dy = -r; dy <= r; ++dy) {
            int half = 0;
            // half grows to the widest offset still inside the circle. For r = 18, dy = 0 gives
            // 18, dy = 10 gives 14 (because 15 * 15 + 100 exceeds 324), and dy = 18 gives 0.
            while ((half + 1) * (half + 1) + dy * dy <= r * r)
                ++half;
            HLine(cx - half, cx + half, cy + dy, c);
        }
    }

private:
    GFXOBJ16_MEMORY* m_pic;
    uint16_t* m_pixels;
    int32_t m_pitch;
};

int16_t MakePicture(GFXOBJ16_MEMORY* picture)
{
    return picture->Create(0, 0, DEMO_PICTURE_WIDTH, DEMO_PICTURE_HEIGHT);
}

plat::ColorRef Rgb(int r, int g, int b)
{
    // Packs red into bits 0..7, green into 8..15 and blue into 16..23 for the platform's text
    // colour.
    return static_cast<plat::ColorRef>(r | (g << 8) | (b << 16));
}

int16_t WritePicture(const char* fileName, int16_t (*draw)(GFXOBJ16_MEMORY*))
{
    GFXOBJ16_MEMORY picture;
    // The picture lives only for this call, and a failing draw returns before anything is written.
    if (draw(&picture) != 0)
        return -1;
    return DEMO_SavePicture(fileName, picture);
}

}  // namespace

int16_t DEMO_SavePicture(const char* fileName, const GFXOBJ16_MEMORY& picture)
{
    if (!picture.HasPicture()) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_SavePicture: No picture for <%s>.", fileName);
        return -1;
    }
    // The whole buffer is written as it is, with the byte count that GFXSYS_PictureBytes gives for
    // it.
    const uint32_t bytes = GFXSYS_PictureBytes(picture.GetBuffer());
    return FILE_Save(fileName, picture.GetBuffer(), bytes) < 0 ? -1 : 0;
}

bool DEMO_TextOnPicture(GFXOBJ16_MEMORY* picture, plat::Font* font, const char* text, int32_t x, int32_t y,
                        bool centre, plat::ColorRef colour)
{
    plat::DC dc;
    // The DC draws straight into the picture's memory as 16-bit RGB 565 (is555 off), with a
    // transparent background, so only the glyph pixels change.
    dc.pixels = reinterpret_cast<uint8_t*>(picture->GetPixels());
    dc.pitch = picture->GetPitch();
    dc.width = picture->W();
    dc.height = picture->H();
    dc.bitsPerPixel = 16;
    dc.is555 = false;
    plat::SelectFont(&dc, font);
    plat::SetTextColor(&dc, colour);
    plat::SetBkMode(&dc, plat::BK_TRANSPARENT);
    const int len = static_cast<int>(std::strlen(text));
    int32_t cx = 0;
    int32_t cy = 0;
    // The extent is measured even when not centring, and a failed measurement fails the call
    // without drawing. Centring takes off half the measured width: a 300-pixel text at x 320
    // starts at 170.
    bool ok = plat::GetTextExtent(&dc, text, len, &cx, &cy);
    if (ok)
        ok = plat::TextOut(&dc, centre ? x - cx / 2 : x, y, text, len);
    dc.font = nullptr;  // the font stays the caller's
    return ok;
}

int16_t DEMO_DrawText(GFXOBJ16_MEMORY* picture, const char* text, int32_t x, int32_t y, bool centre,
                      const char* face, int32_t height, int32_t weight, plat::ColorRef colour)
{
    // Text needs an already created picture; the Draw functions call this only after their Create.
    if (!picture || !picture->HasPicture() || !text)
        return -1;
    plat::LogFont desc;
    desc.height = height;
    desc.weight = weight;
    plat::CopyFaceName(desc.faceName, face);
    plat::Font* font = plat::CreateFont(desc);
    if (!font) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_DrawText: No font \"%s\" of %d pixels.", face, static_cast<int>(height));
        return -1;
    }
    const bool ok = DEMO_TextOnPicture(picture, font, text, x, y, centre, colour);
    // The font is freed before the result is checked, so it is released on both outcomes.
    plat::DeleteFont(font);
    if (!ok) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_DrawText: Cannot draw \"%s\".", text);
        return -1;
    }
    return 0;
}

int16_t DEMO_DrawMakerLogo(GFXOBJ16_MEMORY* picture)
{
    if (MakePicture(picture) != 0)
        return -1;
    Canvas c(picture);
    const int top[3] = {10, 14, 40};
    const int bottom[3] = {6, 6, 12};
    // The top-to-bottom gradient covers every pixel, so nothing of the freshly created buffer
    // shows.
    c.Gradient(0, c.H(), top, bottom);

    // The emblem: an amber diamond with a cut-out and a teal core.
    const uint16_t amber = DEMO_Rgb565(232, 160, 48);
    const uint16_t navy = DEMO_Rgb565(12, 18, 44);
    const uint16_t teal = DEMO_Rgb565(40, 180, 170);
    // The diamonds nest: amber to half-diagonal 76, navy to 56, amber again to 44. This leaves a
    // 20-pixel amber band, a 12-pixel navy band and an amber core under the teal disc. Reordering
    // them would hide the inner ones.
    c.Diamond(320, 170, 76, amber);
    c.Diamond(320, 170, 56, navy);
    c.Diamond(320, 170, 44, amber);
    c.Disc(320, 170, 18, teal);

    // Lettering: the name, and a rule either side of the line below it.
    if (DEMO_DrawText(picture, "KELVOXA", 320, 268, true, "Arial", 72, plat::FW_BOLD, Rgb(236, 236, 244)) != 0)
        return -1;
    const uint16_t rule = DEMO_Rgb565(40, 180, 170);
    // Two 90 x 2 rules at y 371, spanning x 150..239 and 400..489, flank the centred subtitle,
    // whose 22-pixel cell starts at y 360.
    c.Box(150, 371, 90, 2, rule);
    c.Box(400, 371, 90, 2, rule);
    if (DEMO_DrawText(picture, "Spielesoftware", 320, 360, true, "Arial", 22, plat::FW_NORMAL, Rgb(40, 180, 170)) != 0)
        return -1;
    return 0;
}

int16_t DEMO_DrawTitle(GFXOBJ16_MEMORY* picture)
{
    if (MakePicture(picture) != 0)
        return -1;
    Canvas c(picture);
    // Evening sky over a line of hills.
    const int sky[3] = {24, 30, 56};
    const int horizon[3] = {196, 128, 64};
    // Sky fills rows 0..329 and ground rows 330..479; the hills below overlap that seam.
    c.Gradient(0, 330, sky, horizon);
    const int ground[3] = {58, 64, 34};
    const int near[3] = {22, 26, 14};
    c.Gradient(330, c.H(), ground, near);

    // The sun is painted before the hills, so wherever a hill column reaches it, the hill covers
    // it.
    c.Disc(470, 250, 26, DEMO_Rgb565(250, 214, 140));
    const uint16_t far = DEMO_Rgb565(70, 62, 70);
    const uint16_t hill = DEMO_Rgb565(40, 46, 26);
    // In each column the far ridge runs from its sine-shaped top down to row 359. The nearer hills
    // run from their own top to row 399 and are painted second, so they stand in front.
    for (int x = 0; x < c.W(); ++x) {
        const double t = static_cast<double>(x);
        const int farTop = 300 - static_cast<int>(28.0 * DEMO_Sine(t / 97.0) + 14.0 * DEMO_Sine(t / 41.0 + 1.3));
        const int hillTop = 350 - static_cast<int>(34.0 * DEMO_Sine(t / 131.0 + 2.1) + 9.0 * DEMO_Sine(t / 23.0));
        for (int y = farTop; y < 360; ++y)
            c.Put(x, y, far);
        for (int y = hillTop; y < 400; ++y)
            c.Put(x, y, hill);
    }

    // The title with a shadow, and a small line at the bottom.
    if (DEMO_DrawText(picture, "Skarde Tolvern", 324, 104, true, "Arial", 80, plat::FW_BOLD, Rgb(16, 12, 8)) != 0)
        return -1;
    if (DEMO_DrawText(picture, "Skarde Tolvern", 320, 100, true, "Arial", 80, plat::FW_BOLD, Rgb(236, 196, 96)) != 0)
        return -1;
    // This line is left-aligned at x 510 (620 - 110) near the bottom-right corner rather than
    // centred.
    if (DEMO_DrawText(picture, "Demo-Daten", 620 - 110, 448, false, "Arial", 18, plat::FW_NORMAL, Rgb(200, 200, 180)) != 0)
        return -1;
    return 0;
}

int16_t DEMO_WriteMakerLogo(const char* fileName)
{
    return WritePicture(fileName, DEMO_DrawMakerLogo);
}

int16_t DEMO_WriteTitle(const char* fileName)
{
    return WritePicture(fileName, DEMO_DrawTitle);
}
