#pragma once
// Locations and wind. A location is one place of the campaign map with an information panel that
// shows, among other things, its record's six signed ratings as rows of up or down arrows. The
// wind turns and changes speed at random; the game itself never creates one.
#include <cstdint>

#include "szenario.h"
#include "wind.h"

enum : int16_t {
    LOCATION_WIDTH = 88,           // clickable and visible box of every location
    LOCATION_HEIGHT = 86,
    LOCATION_RATINGS = 6,
    LOCATION_ARROW_DOWN = 185,     // pictures of the location library
    LOCATION_ARROW_UP = 186,
    LOCATION_ARROW_STEP = 11,
    LOCATION_MAX_ARROWS = 2,
    WIND_ICON_CALM = 57,           // wind icons: 41 + direction, 57 in a calm
    WIND_ICON_FIRST = 41,
    WIND_SPEED = 15,
};

// One arrow of the information panel, in panel pixels.
struct LOCATION_ARROW {
    int16_t picture;
    int16_t x;
    int16_t y;
};

// The arrows of rating i (0..5 for ratings 1 to 6) of the given value: |value| down arrows for a
// negative value, value up arrows for a positive one, none for 0 or a count above 2. Ratings 1 to
// 3 grow leftwards from their row's x + 22, ratings 4 to 6 rightwards from the row's x. Returns
// the number of arrows written (0 for an index outside 0..5).
int16_t LocationRatingArrows(int16_t index, int8_t value, LOCATION_ARROW out[LOCATION_MAX_ARROWS]);

// The wind changes at random (TIMING_RandomRange): with r in 0..50 it turns by +3 (r < 6), +1
// (r < 15), -1 (r < 25) or -3 (r <= 33) directions, or stays as it is and 0 is returned; after a
// turn a second draw gives speed 15 (below 36) or a calm; 1.
int16_t WIND_Change(WIND* wind);
// The wind icon: calm whatever the direction, else 41 + direction.
int16_t WIND_GetIcon(const WIND& wind);
