#pragma once
// The campaign map's location pictures "gfx\location.bcf", drawn in code: a round map plate of
// 88 x 86 pixels with the place on it, colour 0 around it.
//
// A location shows the frames of one effect row: rows 35 + p (frames 8 p .. 8 p + 7) while it is
// open (status bit 2), an eight-frame loop with a pulsing ring; rows 48 + p (frame 104 + p) when
// it is neither open nor marked (a grey plate); rows 61 + p (frame 117 + p) when only status bit 3
// is set (a red plate). p is the record's picture offset 0 .. 12, the kind of place:
//   0 mountain pass, 1 village, 2 forest camp, 3 harbour, 4 bridge, 5 airfield, 6 fortress,
//   7 town, 8 factory, 9 fuel depot, 10 radar station, 11 lake, 12 ruins.
// Pictures 185 and 186 are the rating arrows down and up, 239 .. 248 the digits of the group size
// of the location's information panel.
#include <cstdint>

#include "gfxobj16.h"

enum : int32_t {
    DEMO_LOCATION_PICTURES = 249,
    DEMO_LOCATION_KINDS = 13,
    DEMO_LOCATION_WIDTH = 88,
    DEMO_LOCATION_HEIGHT = 86,
    DEMO_LOCATION_OPEN_FRAMES = 8,
    DEMO_LOCATION_OPEN = 0,       // first frame of the open look of kind 0
    DEMO_LOCATION_CLOSED = 104,   // + kind
    DEMO_LOCATION_MARKED = 117,   // + kind
    DEMO_LOCATION_ARROW_DOWN = 185,
    DEMO_LOCATION_ARROW_UP = 186,
    DEMO_LOCATION_DIGITS = 239,
};

// Draws picture `index` of the library. 0, or -1 outside 0 .. DEMO_LOCATION_PICTURES - 1.
int16_t DEMO_DrawLocationPicture(GFXOBJ16_MEMORY* picture, int32_t index);

// Writes the library. 0, or -1 after a log line.
int16_t DEMO_WriteLocationPictures(const char* fileName);
