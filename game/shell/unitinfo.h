#pragma once
// The requesters that describe game objects. The unit-info requester shows a unit type's large
// picture, cycling through its five pictures with a slow blend (the first change 2 s after
// opening, each blend 33 steps of 60 ms, the next one 6 s later), its name and main values. The
// equipment requester shows an item type's picture, name and properties and, on demand (button
// 19), an eleven-line description over the picture.
//
// The large pictures are read from "gfx\unitpic.bcf" and "gfx\itempic.bcf" by fixed offsets.
// Game thread only.
#include <cstdint>

#include "requestr.h"
#include "timing.h"

class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;
class UNIT;

enum : uint32_t {
    UNITPIC_BYTES = 153624,                  // one large picture: 320 x 240 with its header
    UNITPIC_PER_TYPE = 5,
    UNITPIC_TYPE_BYTES = UNITPIC_BYTES * UNITPIC_PER_TYPE,
    UNITPIC_FIRST = 4,                       // the pictures follow the file's first 4 bytes
    UNITINFO_WAIT_MS = 2000,                 // before the first change
    UNITINFO_STEP_MS = 60,
    UNITINFO_PAUSE_MS = 6000,                // between two changes
};
enum : int16_t { UNITINFO_WEIGHT_MAX = 32 };

// Byte offset of large picture k (0..4) of unit type t (from 1) in "gfx\unitpic.bcf", and of item
// type t's picture in "gfx\itempic.bcf".
uint32_t UNITINFO_PictureOffset(int16_t type, int16_t picture);
uint32_t EQUIP_PictureOffset(int16_t type);
// Large picture k of unit type t, or item type t's picture; null when it cannot be loaded.
GFXOBJ16_SURFACE* UNITINFO_LoadPicture(int16_t type, int16_t picture);
GFXOBJ16_SURFACE* EQUIP_LoadPicture(int16_t type);
// Where crew place n (0-based) of a unit with `crew` places is drawn.
int16_t UNITINFO_CrewX(int16_t crew, int16_t n);

class UNITINFO_REQUESTER : public REQUESTER {
public:
    // The unit may be null (a type described without a unit); it is kept by its tag and looked up
    // again at every draw, so a unit destroyed meanwhile is never read.
    UNITINFO_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                       GFXOBJ16_SURFACE* picture, int16_t type, UNIT* unit);
    ~UNITINFO_REQUESTER() override;
    void Poll() override;
    void Draw() override;

    uint16_t GetPhase() const { return m_phase; }
    int16_t GetWeight() const { return m_weight; }
    int16_t GetPictureNumber() const { return m_pictureNumber; }
    GFXOBJ16_SURFACE* GetCurrentPicture() const { return m_current; }

protected:
    // The shown unit, looked up by its tag; null without one or when it is gone.
    UNIT* LookUpUnit() const;
    // When the shown unit is gone: flow command 15 (the requester closes); true then.
    bool CloseWhenUnitGone();

    int16_t m_type;
    uint16_t m_phase = 0;
    TIMER m_wait;
    TIMER m_step;
    GFXOBJ16_SURFACE* m_current = nullptr;
    GFXOBJ16_SURFACE* m_next = nullptr;
    int16_t m_weight = 0;
    int16_t m_pictureNumber = 0;
    FCFLIB_GFXOBJ* m_icons;
    uint32_t m_unitTag = 0;
    uint8_t m_hasUnit = 0;
};

class EQUIP_REQUESTER : public REQUESTER {
public:
    EQUIP_REQUESTER(GFXOBJ16_SURFACE* target, FCFLIB_GFXOBJ* library, const CLICKIT_TABLE* table,
                    GFXOBJ16_SURFACE* picture, int16_t type);
    ~EQUIP_REQUESTER() override;
    void Draw() override;
    void OnToggleButton() override;

    uint16_t IsDescriptionHidden() const { return m_descriptionHidden; }

protected:
    int16_t m_type;
    GFXOBJ16_SURFACE* m_picture = nullptr;
    uint16_t m_descriptionHidden = 1;
};

REQUESTER* CreateUnitInfoRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, int16_t type, UNIT* unit);
REQUESTER* CreateEquipRequester(GFXOBJ16_SURFACE* picture, FCFLIB_GFXOBJ* library, int16_t type);
