#pragma once
// Picture helpers shared by the graphics tests.
#include <cstdint>
#include <string>
#include <vector>

class GFXOBJ16_SURFACE;

namespace testsupport {

// Every pixel of a surface image, row by row.
std::vector<uint16_t> SurfacePixels(GFXOBJ16_SURFACE& surface);

// The bytes of a 16-bit picture buffer (as a .gro file holds it) of w x h placed at (px, py), with
// pixel (x, y) = pixel(x, y).
std::string GroBytes(uint16_t w, uint16_t h, uint16_t px, uint16_t py, uint16_t (*pixel)(int x, int y));

} // namespace testsupport
