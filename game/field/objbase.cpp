/*
 * Fills the 16-entry unit-step tables and provides the helpers that wrap a direction and pick one
 * from a step's signs.
 */
#include "objbase.h"

#include <cmath>

float DirectionX[OBJ_DIRECTIONS];
float DirectionY[OBJ_DIRECTIONS];

void InitDirectionTables() {
    const float step = static_cast<float>(M_PI / 8.0);
    for (int i = 0; i < OBJ_DIRECTIONS; ++i) {
        const float a = static_cast<float>(i) * step;
        DirectionX[i] = static_cast<float>(std::sin(static_cast<double>(a)));
        DirectionY[i] = static_cast<float>(-std::cos(static_cast<double>(a)));
    }
    // Overwriting the even entries gives exact 0 and ±1 steps on the axes and diagonals instead of
    // sin and cos values.
    static const float evenX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const float evenY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int i = 0; i < 8; ++i) {
        DirectionX[2 * i] = evenX[i];
        DirectionY[2 * i] = evenY[i];
    }
}

int16_t AddDirection(int16_t d, int16_t n) {
    int v = d + n;
    // Wraps only once: 15 + 3 gives 2, and 0 - 2 gives 14.
    if (v < 0) v += OBJ_DIRECTIONS;
    else if (v > OBJ_DIRECTIONS - 1) v -= OBJ_DIRECTIONS;
    return static_cast<int16_t>(v);
}

int16_t StepDirection(int16_t dx, int16_t dy) {
    // Only the signs matter: dx -5 and dy 3 give 10.
    if (dx < 0) return dy < 0 ? 14 : (dy == 0 ? 12 : 10);
    if (dx == 0) return dy > 0 ? 8 : 0;
    return dy < 0 ? 2 : (dy == 0 ? 4 : 6);
}
