#pragma once
// Pictures of the file requester in the demo data: "gfx\filerequ.bcf", 17 pictures: 0 the
// requester's 400 x 320 background, 1 to 3 OK, 4 to 6 Cancel, 7 to 9 a drive button, 10 to 12
// page up, 13 to 15 page down (each normal, highlighted, pressed), 16 the list's directory marker.
#include <cstdint>

#include "gfxobj16.h"

enum : int32_t { DEMO_FILEREQ_PICTURES = 17 };

// Draws picture 0 .. 16 into `picture`. 0 or -1.
int16_t DEMO_DrawFileRequester(GFXOBJ16_MEMORY* picture, int32_t index);
// Writes the library. 0, or -1 after a log line.
int16_t DEMO_WriteFileRequester(const char* fileName);
