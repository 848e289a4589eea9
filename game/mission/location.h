#pragma once
// Locations and wind. A location is one place of the campaign map with an information panel that
// shows, among other things, its record's six signed ratings as rows of up or down arrows. The
// wind turns and changes speed at random; the game itself never creates one.
#include <cstdint>

#include "clone.h"
#include "kelbase.h"
#include "szenario.h"
#include "wind.h"

class ANIM_SYSTEM;
class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;
struct EFFECT_ENTRY;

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

// A place of the campaign map: an always-shown animation at the record's position, clickable in
// its whole 88 x 86 box, that keeps its record (not owned: it lives in the campaign data) and the
// small picture of its mission's map (owned).
class LOCATION : public TIMED_ANIM {
public:
    // The descriptor is an effect row: first and last frame, frame time and, as animation flags,
    // its last u32. Then Init.
    LOCATION(int16_t tag, LOCATION_RECORD* record, FCFLIB_GFXOBJ* library, const EFFECT_ENTRY* descriptor,
             ANIM_SYSTEM* system, int32_t x, int32_t y);
    ~LOCATION() override;
    // Keeps the record, no mission-map picture; -1 (neither clickable nor placed) for a picture
    // offset outside 0..12 or no record; else the record's status, clickable, the tag, placed at
    // the record's position; 0.
    virtual int16_t Init(int16_t tag, LOCATION_RECORD* record, FCFLIB_GFXOBJ* library);
    // Deletes the mission-map picture.
    void Exit() override;
    void Delete() override { delete this; }
    int32_t GetWidth() override { return LOCATION_WIDTH; }
    int32_t GetHeight() override { return LOCATION_HEIGHT; }

    int16_t GetMission() const { return m_record ? m_record->mission : 0; }
    int16_t GetRecordValue() const { return m_record ? m_record->value : 0; }
    LOCATION_RECORD* GetRecord() const { return m_record; }
    int16_t GetPictureOffset() const { return m_pictureOffset; }
    uint32_t GetStatus() const { return m_status.Get(); }
    // Takes ownership; a picture held before is deleted.
    void SetMissionMap(GFXOBJ16_SURFACE* picture);
    GFXOBJ16_SURFACE* GetMissionMap() const { return m_missionMap; }

    // The information panel on the current display's drawing screen: the frame picture (or the
    // mission map) at the top, the value (or 0) at (588, 140), and with showValue the rating
    // arrows, all on the background in a 140 x 152 panel at (495, 165). Nothing without a screen.
    void DrawInfo(FCFLIB_GFXOBJ* library, GFXOBJ16_SURFACE* background, GFXOBJ16_SURFACE* frame, int16_t showValue);

private:
    int16_t m_pictureOffset = 0;
    LOCATION_RECORD* m_record = nullptr;
    GFXOBJ16_SURFACE* m_missionMap = nullptr;
    FLAGWORD m_status;
};

enum : int16_t {
    LOCATION_PANEL_X = 495,
    LOCATION_PANEL_Y = 165,
    LOCATION_PANEL_W = 140,
    LOCATION_PANEL_H = 152,
    LOCATION_DIGITS = 239,         // first digit picture of the location library
};

// The wind changes at random (TIMING_RandomRange): with r in 0..50 it turns by +3 (r < 6), +1
// (r < 15), -1 (r < 25) or -3 (r <= 33) directions, or stays as it is and 0 is returned; after a
// turn a second draw gives speed 15 (below 36) or a calm; 1.
int16_t WIND_Change(WIND* wind);
// The wind icon: calm whatever the direction, else 41 + direction.
int16_t WIND_GetIcon(const WIND& wind);
