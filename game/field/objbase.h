#pragma once
// Map objects: everything drawn on the battlefield or the campaign map. This header starts with
// the shared direction functions (16 compass points, 0 = north, clockwise).
#include <cstdint>

enum : int16_t { OBJ_DIRECTIONS = 16 };

// Unit step per direction: x = sin, y = -cos of i * pi/8, with the eight even entries exact
// (a diagonal step moves one pixel on both axes). Filled once by InitDirectionTables before any
// map object exists.
extern float DirectionX[OBJ_DIRECTIONS];
extern float DirectionY[OBJ_DIRECTIONS];

void InitDirectionTables();
// d + n wrapped once into 0..15; callers pass |n| <= 16.
int16_t AddDirection(int16_t d, int16_t n);
// The even direction of a step, from the signs of dx and dy alone.
int16_t StepDirection(int16_t dx, int16_t dy);
