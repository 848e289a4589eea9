#pragma once
// Picture helpers shared by the graphics tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GFXOBJ16_SURFACE;
class PTRARY;

namespace testsupport {

// Every pixel of a surface image, row by row.
std::vector<uint16_t> SurfacePixels(GFXOBJ16_SURFACE& surface);

// The bytes of a 16-bit picture buffer (as a .gro file holds it) of w x h placed at (px, py), with
// pixel (x, y) = pixel(x, y).
std::string GroBytes(uint16_t w, uint16_t h, uint16_t px, uint16_t py, uint16_t (*pixel)(int x, int y));

// Two surface images of the same size with the same pixels.
bool SamePixels(GFXOBJ16_SURFACE& a, GFXOBJ16_SURFACE& b);

// One pixel of a surface image.
uint16_t PixelAt(GFXOBJ16_SURFACE& surface, int x, int y);

// A w x h picture of one colour made element n of a picture library that does not own it; the
// picture lives as long as the caller's list.
GFXOBJ16_SURFACE* AddLibraryPicture(PTRARY& library, std::vector<std::unique_ptr<GFXOBJ16_SURFACE>>& keep, int n,
                                    int w, int h, uint16_t colour);

} // namespace testsupport
