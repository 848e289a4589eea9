#pragma once
// The drawing kit of the demo builder's pictures: colours as 8-bit red, green and blue, a pen that
// draws clipped into a 16-bit picture, and German labels. Screens that draw more shapes derive
// their own pen from this one.
#include <cstdint>
#include <vector>

#include "dc.h"
#include "demopic.h"
#include "gfxobj16.h"
#include "gfxsys.h"

namespace demopen {

struct Rgb3 {
    int r, g, b;
};

// The RGB 565 pixel of a colour; black gives 0, the see-through key of the library's pictures.
inline uint16_t Pixel(const Rgb3& c) { return DEMO_Rgb565(c.r, c.g, c.b); }

// The colour for the platform's text output.
inline plat::ColorRef Ref(const Rgb3& c) { return static_cast<plat::ColorRef>(c.r | (c.g << 8) | (c.b << 16)); }

// Step t of `span` steps from a to b (integer steps, so every run gives the same bytes); a when
// span is not positive.
inline Rgb3 Mix(const Rgb3& a, const Rgb3& b, int t, int span)
{
    if (span <= 0) return a;
    return {a.r + (b.r - a.r) * t / span, a.g + (b.g - a.g) * t / span, a.b + (b.b - a.b) * t / span};
}

// Pixel access to a 16-bit picture; everything is clipped to the picture. Gradients turn their
// colours into pixels through the rule given at the start (Pixel unless a screen keeps its
// colours off the key).
class Pen {
public:
    using PixelRule = uint16_t (*)(const Rgb3&);

    explicit Pen(GFXOBJ16_MEMORY* picture, PixelRule pixel = Pixel)
        : m_pixels(picture->GetPixels()), m_pitch(picture->GetPitch()), m_w(picture->W()), m_h(picture->H()),
          m_pixel(pixel)
    {
    }
    int W() const { return m_w; }
    int H() const { return m_h; }
    void Put(int x, int y, uint16_t c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h) *GFXSYS_PixelAddress16(m_pixels, x, y, m_pitch) = c;
    }
    // The pixel at (x, y); 0 outside the picture.
    uint16_t Get(int x, int y) const
    {
        return (x >= 0 && y >= 0 && x < m_w && y < m_h) ? *GFXSYS_PixelAddress16(m_pixels, x, y, m_pitch) : 0;
    }
    void Box(int x, int y, int w, int h, uint16_t c)
    {
        for (int row = y; row < y + h; ++row)
            for (int col = x; col < x + w; ++col) Put(col, row, c);
    }
    // Rows y .. y + h - 1 blend from a to b.
    void VGradient(int x, int y, int w, int h, const Rgb3& a, const Rgb3& b)
    {
        for (int row = 0; row < h; ++row) Box(x, y + row, w, 1, m_pixel(Mix(a, b, row, h > 1 ? h - 1 : 1)));
    }
    // A frame one pixel wide: light top and left, dark bottom and right.
    void Bevel(int x, int y, int w, int h, uint16_t light, uint16_t dark)
    {
        Box(x, y, w, 1, light);
        Box(x, y, 1, h, light);
        Box(x, y + h - 1, w, 1, dark);
        Box(x + w - 1, y, 1, h, dark);
    }

private:
    uint16_t* m_pixels;
    int32_t m_pitch;
    int m_w, m_h;
    PixelRule m_pixel;
};

// The Arial fonts of a set of pictures, made once: making a font reads its face file anew, and a
// picture library has a few hundred labels in a handful of sizes. While one lives, labels take
// their fonts from it (the newest one when they nest); without one each label makes its own.
class FontCache {
public:
    FontCache() : m_outer(s_active) { s_active = this; }
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    static FontCache* Active() { return s_active; }
    // The font of that cell height and weight; null when it cannot be made.
    plat::Font* Get(int height, int weight);
    // A new font that is the caller's to delete; null when it cannot be made.
    static plat::Font* Make(int height, int weight);

private:
    struct Entry {
        int height, weight;
        plat::Font* font;
    };
    std::vector<Entry> m_fonts;
    FontCache* m_outer;
    static FontCache* s_active;
};

// Draws a German label given in UTF-8 in Arial of the cell height and weight, its cell's top at y
// and its left at x or centred on x; the background stays. 0, or -1 after a log line when the text
// has no Windows-1252 form or cannot be drawn.
int16_t Label(GFXOBJ16_MEMORY* picture, const char* utf8, int x, int y, bool centre, int height, int weight,
              const Rgb3& colour);

}  // namespace demopen
