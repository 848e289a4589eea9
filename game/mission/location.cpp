/*
 * Places and draws a map location's info panel and steps the wind. LOCATION is a timed animation
 * positioned from a LOCATION_RECORD; it keeps the record pointer and owns the mission-map picture
 * given to SetMissionMap. DrawInfo composes the rating arrows on an off-screen panel and draws the
 * frame or map and a two-digit value onto the current draw screen. LocationRatingArrows works out
 * the arrow pictures and positions on its own, and WIND_Change and WIND_GetIcon turn the wind at
 * random and map it to an icon number.
 */
#include "location.h"

#include "fcflib.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "timing.h"

namespace {
// Panel position of each rating row.
const int16_t kRowX[LOCATION_RATINGS] = {10, 10, 10, 96, 96, 96};
// Rows 0-2 form the left column at x 10, and rows 3-5 form the right column at x 96.
const int16_t kRowY[LOCATION_RATINGS] = {31, 68, 105, 31, 68, 105};
} // namespace

int16_t LocationRatingArrows(int16_t index, int8_t value, LOCATION_ARROW out[LOCATION_MAX_ARROWS])
{
    // Returns 0 arrows for a bad index, a null output, a value of 0, or a count above
    // LOCATION_MAX_ARROWS.
    if (index < 0 || index >= LOCATION_RATINGS || !out) return 0;
    const int16_t count = static_cast<int16_t>(value < 0 ? -value : value);
    if (count == 0 || count > LOCATION_MAX_ARROWS) return 0;
    const int16_t picture = value < 0 ? LOCATION_ARROW_DOWN : LOCATION_ARROW_UP;
    for (int16_t j = 0; j < count; ++j) {
        const int16_t step = static_cast<int16_t>(LOCATION_ARROW_STEP * j);
        out[j].picture = picture;
        // Left-column arrows run right to left from x + 22, and right-column arrows run left to
        // right; for example, index 3 with value 2 gives x 96 and 96 + LOCATION_ARROW_STEP.
        out[j].x = index < 3 ? static_cast<int16_t>(kRowX[index] + 22 - step) : static_cast<int16_t>(kRowX[index] + step);
        out[j].y = kRowY[index];
    }
    return count;
}

LOCATION::LOCATION(int16_t tag, LOCATION_RECORD* record, FCFLIB_GFXOBJ* library, const EFFECT_ENTRY* descriptor,
                   ANIM_SYSTEM* system, int32_t x, int32_t y)
    : TIMED_ANIM(system, 0, library, x, y, descriptor ? descriptor->first : 0, descriptor ? descriptor->last : 0,
                 descriptor ? descriptor->delay : 0, descriptor ? descriptor->flags : 0)
{
    m_status.Assign(0);
    LOCATION::Init(tag, record, library);
}

LOCATION::~LOCATION()
{
    LOCATION::Exit();
}

int16_t LOCATION::Init(int16_t tag, LOCATION_RECORD* record, FCFLIB_GFXOBJ* library)
{
    (void)library;
    m_record = record;
    m_missionMap = nullptr;
    if (!record) return -1;
    m_pictureOffset = record->pictureOffset;
    // A picture offset outside 0..12 returns -1 with the record kept but no tag, state or position
    // set.
    if (m_pictureOffset < 0 || m_pictureOffset > 12) return -1;
    m_status.Assign(record->status);
    SetStateBits(OBJ_CLICKABLE);
    SetTag(static_cast<uint32_t>(static_cast<int32_t>(tag)));
    PlaceAt(record->x, record->y);
    return 0;
}

void LOCATION::Exit()
{
    delete m_missionMap;
    m_missionMap = nullptr;
    TIMED_ANIM::Exit();
}

void LOCATION::SetMissionMap(GFXOBJ16_SURFACE* picture)
{
    // Passing the current picture again keeps it instead of deleting it.
    if (picture == m_missionMap) return;
    // LOCATION owns the picture: the old one is deleted here, and Exit deletes the current one.
    delete m_missionMap;
    m_missionMap = picture;
}

namespace {
// Keyed and clipped to the target; a missing picture draws nothing.
void DrawKeyed(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* picture, int16_t x, int16_t y)
{
    if (!target || !picture || !target->GetSurface() || !picture->GetSurface()) return;
    const RECTANGLE clip(0, 0, target->width, target->height);
    picture->SetColourKey(0);
    picture->BlitPart(0, 0, 0, 0, x, y, &clip, target->GetSurface(), GFXOBJ16_BLIT_KEY);
}
} // namespace

void LOCATION::DrawInfo(FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background, GFXOBJ16_SURFACE* frame, int16_t showValue)
{
    GfxSystem* sys = GFXSYS_GetCurrent();
    GFXOBJ16_SURFACE* screen = sys ? sys->drawScreen : nullptr;
    if (!screen) return;
    GFXOBJ16_SURFACE panel;
    // The arrows are composed on a system-memory panel that is then drawn keyed at the panel
    // position.
    if (panel.Create(0, 0, LOCATION_PANEL_W, LOCATION_PANEL_H, GFXSYS_MEM_SYSTEM) != 0) return;
    panel.SetColourKey(0);
    panel.Clear(0);
    DrawKeyed(&panel, background, 0, 0);

    if (frame)
        DrawKeyed(screen, frame, 506, 19);
    else
        DrawKeyed(screen, m_missionMap, 511, 26);

    // When the value is hidden, 0 is drawn instead.
    const int32_t value = (showValue && m_record) ? m_record->value : 0;
    DrawNumberSprites(screen, 588, 140, library, LOCATION_DIGITS, value, 2, 1, 0, 0, NUMSPRITE_ZEROS);

    if (showValue && m_record && library) {
        for (int16_t i = 0; i < LOCATION_RATINGS; ++i) {
            LOCATION_ARROW arrows[LOCATION_MAX_ARROWS];
            const int16_t count = LocationRatingArrows(i, m_record->ratings[i], arrows);
            for (int16_t j = 0; j < count; ++j)
                DrawKeyed(&panel, library->GetObject(arrows[j].picture), arrows[j].x, arrows[j].y);
        }
    }
    DrawKeyed(screen, &panel, LOCATION_PANEL_X, LOCATION_PANEL_Y);
}

int16_t WIND_Change(WIND* wind)
{
    if (!wind) return 0;
    const int32_t r = TIMING_RandomRange(50, 0);
    int16_t turn;
    // A draw below 6 turns the wind by 3, 6-14 by 1, 15-24 by -1 and 25-33 by -3; any higher draw
    // leaves the wind as it is and returns 0.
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
    wind->direction = AddDirection(wind->direction, turn);
    // A second draw sets the speed to either WIND_SPEED or 0, and a speed of 0 shows the calm
    // icon.
    wind->speed = static_cast<int16_t>(TIMING_RandomRange(50, 0) < 36 ? int16_t(WIND_SPEED) : int16_t(0));
    return 1;
}

int16_t WIND_GetIcon(const WIND& wind)
{
    if (wind.speed == 0) return WIND_ICON_CALM;
    // The direction is masked to 0..15, so the icon is WIND_ICON_FIRST plus 0 to 15.
    return static_cast<int16_t>(WIND_ICON_FIRST + (wind.direction & 15));
}
