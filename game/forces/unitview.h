#pragma once
// The map views of units and items.
//
// GROUND_OBJECT shows a ground unit: it picks the unit's picture by direction and walks the unit
// along a path of 48-pixel cells, one cell at a time, reserving each cell on the game field before
// it enters it and waiting while the cell is taken. AIR_OBJECT shows an air unit that flies in
// from outside the map, strikes whatever stands in its target cell and flies off. ITEM_OBJECT
// shows an item lying on the map. PATTERN_OBJECT is a plain picture that owns a bare logical
// object of its own (the in-game screen's action markers).
#include <cstdint>

#include "kelbase.h"
#include "objbase.h"

class FCFLIB_GFXOBJ;
class GAMEFELD_BASE;
class MAPPOS_LIST;
class UNIT;

// Movement states of a view.
enum : int16_t {
    GROUND_IDLE = 0,
    GROUND_STEPPING = 1,
    AIR_FLYING = 2,
    AIR_LEAVING = 3,
    GROUND_FOLLOWING = 4,
    GROUND_WAITING = 5,
};

enum : int16_t {
    GROUND_MAX_RETRIES = 400,   // update passes a taken cell is tried before the path is given up
    VIEW_UNSEEN_PICTURE = 53,   // item-library picture of a unit or item the player does not see
    AIR_PICTURE_BASE = 180,
    AIR_STRIKE_HALF = 64,       // half the side of the square around the target that triggers the strike
    AIR_LEAVE_HIGH = 1664,
    AIR_LEAVE_LOW = -256,
};

// Made by the move order and owned by the view from SetPath on: the path (entry 0 the start,
// then the cells to enter, the goal last), the speed in pixels per frame, the unit pictures and
// the game field.
struct PATH_REQUEST {
    MAPPOS_LIST* path;
    float speed;
    FCFLIB_GFXOBJ* library;
    GAMEFELD_BASE* field;
};

class GROUND_OBJECT : public OBJ_BASE {
public:
    GROUND_OBJECT(int16_t drawOffsetX, int16_t drawOffsetY);
    // Releases a path request that is still held.
    ~GROUND_OBJECT() override;
    void Delete() override { delete this; }
    void LeaveHook() override {}
    void PlaceAt(int32_t px, int32_t py) override { SetPosition(px, py, 0, 0); }
    // Adds the draw offset, then places as every map object does.
    void SetPosition(int32_t px, int32_t py, int32_t originX, int32_t originY) override;
    int16_t Update() override;
    void OnMoveDone() override;
    void OnTurned(void* pictureLibrary) override;
    // The unit's picture for the direction (eight per type); the "unseen" picture of the item
    // library when the player does not see the unit. Null when the picture does not exist.
    virtual GFXOBJ16_SURFACE* SelectPicture(FCFLIB_GFXOBJ* library, int16_t base);
    virtual int16_t IsAir() { return 0; }

    // Takes over the request (null is refused): following, from the first cell.
    void SetPath(PATH_REQUEST* request);
    // Frees the request and its path, stops the loop sound; idle. A step under way (or paused by
    // a wait) still ends on its cell.
    void ClearPath();
    void Wait(int16_t frames);
    void EndWait();
    // The cell the unit comes to rest on when its path is cleared now: the cell a step under way
    // enters (a cleared path lets that step finish), else the cell under the view.
    int32_t RestCell() const;
    // Ends every movement at once (path, wait, the step under way, whose reservation is freed)
    // and puts the view on the cell of the field, idle, wherever its own move had got to.
    void PutOnCell(GAMEFELD_BASE* field, int32_t cell);
    // Frees the cell the step under way has reserved (the unit leaves the field mid-step).
    void ReleaseStep(GAMEFELD_BASE* field);
    // 1 while an aircraft flies to its target and has not struck yet.
    virtual int16_t FliesToStrike() { return 0; }
    int16_t GetState() const { return m_state; }
    void SetState(int16_t value) { m_state = value; }
    // One step toward the target pixel: direction, velocity and frame count.
    void StartStep(FCFLIB_GFXOBJ* library, int32_t targetX, int32_t targetY, int32_t distance, float speed);

    PATH_REQUEST* GetPathRequest() const { return m_request; }
    int16_t GetRetryCount() const { return m_retryCount; }
    int16_t IsRetrying() const { return m_retry; }
    int32_t GetNextCell() const { return m_nextCell; }
    UNIT* GetUnit() const;

protected:
    // Makes the picture the view's picture with colour key 0, and the VOD's sprite picture.
    GFXOBJ16_SURFACE* ShowPicture(GFXOBJ16_SURFACE* picture);

    int16_t m_firstStep = 1;
    int16_t m_retry = 0;
    int16_t m_retryCount = 0;
    int32_t m_nextCell = -1;
    int32_t m_pathPos = 0;       // slot of the path list that gave the next cell
    int16_t m_state = GROUND_IDLE;
    int16_t m_waitCount = 0;
    int16_t m_waitLength = 0;
    int16_t m_paused = 0;
    int16_t m_stateBeforeWait = 0;
    PATH_REQUEST* m_request = nullptr;
    int16_t m_drawOffsetX = 0;
    int16_t m_drawOffsetY = 0;
};

class AIR_OBJECT : public GROUND_OBJECT {
public:
    AIR_OBJECT(int16_t drawOffsetX, int16_t drawOffsetY);
    void Delete() override { delete this; }
    int16_t Update() override;
    GFXOBJ16_SURFACE* SelectPicture(FCFLIB_GFXOBJ* library, int16_t base) override;
    int16_t IsAir() override { return 1; }
    int16_t FliesToStrike() override { return (m_state == AIR_FLYING && !m_struck) ? 1 : 0; }

    void Launch(GAME_OBJ* target, int16_t pictureOffset);
    // Fires at what stands in the target cell, then leaves.
    void Strike();
    void SetPictureOffset(int16_t offset) { m_pictureOffset = offset; }
    // Centre of a unit's or an item's view; 0 for anything else.
    int32_t TargetCentreX(GAME_OBJ* target);
    int32_t TargetCentreY(GAME_OBJ* target);

    int16_t HasStruck() const { return m_struck; }
    int32_t GetTargetX() const { return m_targetX; }
    int32_t GetTargetY() const { return m_targetY; }

private:
    int16_t m_struck = 0;
    int32_t m_targetX = 0;
    int32_t m_targetY = 0;
    int16_t m_pictureOffset = 0;
};

// The in-game screen installs this for the item view: the item's hidden and seen state, its type
// and its item class. Without it every item counts as seen, not hidden, type 0, class 1.
struct ITEM_VIEW_QUERY {
    int16_t (*isHidden)(GAME_OBJ* item) = nullptr;
    int16_t (*isSeen)(GAME_OBJ* item) = nullptr;
    int16_t (*type)(GAME_OBJ* item) = nullptr;
    int16_t (*itemClass)(GAME_OBJ* item) = nullptr;
    OBJ_BASE* (*view)(GAME_OBJ* item) = nullptr;
};
extern ITEM_VIEW_QUERY ItemViewQuery;

class ITEM_OBJECT : public OBJ_BASE {
public:
    ITEM_OBJECT() {}
    void Delete() override { delete this; }
    void LeaveHook() override {}
    int16_t Update() override { return 0; }
    virtual int16_t SelectPicture(FCFLIB_GFXOBJ* library, int16_t base)
    {
        (void)library;
        (void)base;
        return 0;
    }
    // The item's picture (null when hidden or missing from the library).
    GFXOBJ16_SURFACE* UpdatePicture(FCFLIB_GFXOBJ* library, int16_t base);
};

class PATTERN_OBJECT : public OBJ_BASE, public INITFLAG_BASE {
public:
    PATTERN_OBJECT(int16_t kind, GFXOBJ16_SURFACE* picture);
    ~PATTERN_OBJECT() override;
    void Delete() override { delete this; }
};
