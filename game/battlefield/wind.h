#pragma once
// A wind: 16 directions and a speed that could drift moving map objects. The game itself never
// creates one (every movement runs without wind); the drift is what the movement step reads.
#include <cstdint>

#include "objbase.h"

class WIND {
public:
    WIND(int16_t first, int16_t second, int16_t dir, int16_t spd, float fac)
        : value1(first), value2(second), direction(dir), speed(spd), factor(fac) {}
    virtual ~WIND() {}

    // Pixels per frame that the wind adds to a movement.
    float DriftX() const { return static_cast<float>(speed) * factor * DirectionX[direction & 15]; }
    float DriftY() const { return static_cast<float>(speed) * factor * DirectionY[direction & 15]; }

    int16_t value1;
    int16_t value2;
    int16_t direction;
    int16_t speed;
    float factor;
};
