/*
 * Turns a location's signed ratings into arrow pictures at panel positions, and randomly turns the
 * wind, sets its speed and picks its icon.
 */
#include "location.h"

#include "timing.h"

namespace {
// Panel position of each rating row.
const int16_t kRowX[LOCATION_RATINGS] = {10, 10, 10, 96, 96, 96};
const int16_t kRowY[LOCATION_RATINGS] = {31, 68, 105, 31, 68, 105};
} // namespace

int16_t LocationRatingArrows(int16_t index, int8_t value, LOCATION_ARROW out[LOCATION_MAX_ARROWS])
{
    if (index < 0 || index >= LOCATION_RATINGS || !out) return 0;
    // The arrow count is the magnitude: value -2 gives two down arrows.
    const int16_t count = static_cast<int16_t>(value < 0 ? -value : value);
    if (count == 0 || count > LOCATION_MAX_ARROWS) return 0;
    const int16_t picture = value < 0 ? LOCATION_ARROW_DOWN : LOCATION_ARROW_UP;
    for (int16_t j = 0; j < count; ++j) {
        const int16_t step = static_cast<int16_t>(LOCATION_ARROW_STEP * j);
        out[j].picture = picture;
        // For index 0 and value 2, x is 32 then 21. For index 3, x is 96 then 107.
        out[j].x = index < 3 ? static_cast<int16_t>(kRowX[index] + 22 - step) : static_cast<int16_t>(kRowX[index] + step);
        out[j].y = kRowY[index];
    }
    return count;
}

int16_t WIND_Change(WIND* wind)
{
    if (!wind) return 0;
    const int32_t r = TIMING_RandomRange(50, 0);
    int16_t turn;
    if (r < 6)
        turn = 3;
    else if (r < 15)
        turn = 1;
    else if (r < 25)
        turn = -1;
    else if (r <= 33)
        turn = -3;
    else
        return 0;
    // AddDirection wraps the result, so turning +3 from 14 gives 1.
    wind->direction = AddDirection(wind->direction, turn);
    // The speed is drawn only after a turn; a wind that does not turn keeps its speed.
    wind->speed = static_cast<int16_t>(TIMING_RandomRange(50, 0) < 36 ? int16_t(WIND_SPEED) : int16_t(0));
    return 1;
}

int16_t WIND_GetIcon(const WIND& wind)
{
    if (wind.speed == 0) return WIND_ICON_CALM;
    return static_cast<int16_t>(WIND_ICON_FIRST + (wind.direction & 15));
}
