/*
 * Test helpers that read surface pixels between BeginDraw and EndDraw, build picture bytes by
 * painting a memory surface and patching its header position, and add one-colour pictures to a
 * library while the caller's vector owns them.
 */
#include "gfxtest.h"

#include <gtest/gtest.h>

#include "gfxobj16.h"
#include "gfxsys.h"
#include "ptrary.h"

namespace testsupport {

std::vector<uint16_t> SurfacePixels(GFXOBJ16_SURFACE& s) {
    std::vector<uint16_t> out;
    EXPECT_TRUE(s.BeginDraw());
    // Pixels come row by row, so pixel (x, y) sits at index y * W() + x.
    for (int y = 0; y < s.H(); ++y)
        for (int x = 0; x < s.W(); ++x) out.push_back(s.ReadPixel(int16_t(x), int16_t(y)));
    s.EndDraw();
    return out;
}

bool SamePixels(GFXOBJ16_SURFACE& a, GFXOBJ16_SURFACE& b) {
    // Sizes are compared first, so surfaces of different size are never read.
    return a.W() == b.W() && a.H() == b.H() && SurfacePixels(a) == SurfacePixels(b);
}

std::string GroBytes(uint16_t w, uint16_t h, uint16_t px, uint16_t py, uint16_t (*pixel)(int x, int y)) {
    GFXOBJ16_MEMORY m;
    EXPECT_EQ(0, m.Create(0, 0, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.FillRect(RECTANGLE(int16_t(x), int16_t(y), 1, 1), pixel(x, y));
    PICTURE_HEADER hd;
    GFXSYS_ReadPictureHeader(m.GetBuffer(), &hd);
    // Only the position in the header changes; the size stays as Create set it.
    hd.x = px;
    hd.y = py;
    GFXSYS_WritePictureHeader(m.GetBuffer(), hd);
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), GFXSYS_PictureBytes(m.GetBuffer()));
}

uint16_t PixelAt(GFXOBJ16_SURFACE& s, int x, int y) {
    EXPECT_TRUE(s.BeginDraw());
    const uint16_t p = s.ReadPixel(int16_t(x), int16_t(y));
    s.EndDraw();
    return p;
}

GFXOBJ16_SURFACE* AddLibraryPicture(PTRARY& library, std::vector<std::unique_ptr<GFXOBJ16_SURFACE>>& keep, int n,
                                    int w, int h, uint16_t colour) {
    auto picture = std::make_unique<GFXOBJ16_SURFACE>();
    EXPECT_EQ(0, picture->Create(0, 0, uint16_t(w), uint16_t(h), GFXSYS_MEM_SYSTEM));
    picture->Clear(colour);
    // The library holds a plain pointer while keep owns the picture.
    EXPECT_EQ(0, library.SetAt(n, picture.get()));
    keep.push_back(std::move(picture));
    return keep.back().get();
}

} // namespace testsupport
