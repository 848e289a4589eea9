#pragma once
// Large pictures of the demo data for the unit-info and equipment requesters, drawn in code:
// "gfx\unitpic.bcf" holds five pictures of every unit type 1 .. 33 (the type seen from five sides
// on a backdrop; the requester blends from one to the next), "gfx\itempic.bcf" one picture of
// every item type 1 .. 33 (dark, so that the white description lines read over it). Every picture
// is 320 x 240, so each takes 153,624 bytes and the game finds it by its fixed offset.
#include <cstdint>

#include "gfxobj16.h"

enum : int32_t {
    DEMO_UNITPIC_TYPES = 33,
    DEMO_UNITPIC_PER_TYPE = 5,
    DEMO_ITEMPIC_TYPES = 33,
    DEMO_LARGE_WIDTH = 320,
    DEMO_LARGE_HEIGHT = 240,
};

// Picture k (0 .. 4) of unit type t (1 .. 33), or the picture of item type t (1 .. 33). 0 or -1.
int16_t DEMO_DrawUnitInfoPicture(GFXOBJ16_MEMORY* picture, int32_t type, int32_t k);
int16_t DEMO_DrawItemInfoPicture(GFXOBJ16_MEMORY* picture, int32_t type);

// Copies the pixels of `from` that are not colour 0 onto `to` with from's top-left at (x, y).
void DEMO_PasteKeyed(GFXOBJ16_MEMORY* to, const GFXOBJ16_MEMORY& from, int32_t x, int32_t y);

// Writes the libraries. 0, or -1 after a log line.
int16_t DEMO_WriteUnitInfoPictures(const char* fileName);
int16_t DEMO_WriteItemInfoPictures(const char* fileName);
