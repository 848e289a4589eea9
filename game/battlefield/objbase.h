#pragma once
// Map objects: everything drawn on the battlefield or the campaign map. This header starts with
// the shared direction functions (16 compass points, 0 = north, clockwise), then OBJ_BASE: an
// object's place in map pixels, its sprite in the layered view (the VOD), its direction, a
// frame-driven straight movement with sub-pixel accumulation, a frame-driven turn, a frame
// countdown timer and the list of clones that follow it.
//
// The object controller (objctrl.h) keeps all map objects in one list and runs them once per
// animation frame. Logical objects (units, items, the markers' bare GAME_OBJ) are separate
// classes that point to their view (game_obj) and are pointed to by it.
//
// Movement and turning are f32 with results that every station of a network game must share:
// the game folder is built without contraction of multiply-add.
#include <cstdint>

#include "kelbase.h"
#include "list.h"
#include "shapes.h"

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

class GFXOBJ16_SURFACE;
class WOM_VOD;
class WOM_VIEW;
class OBJ_CTRL_BASE;
class CLONE_OBJ;
class CLONE_OBJ_LIST;
class WIND;

// The logical object behind a map object: a unit (kind 1), an item (2) or the bare object of an
// action marker (5 move, 6 attack, 7 cancel, 8 take over, 9 crew transfer).
class GAME_OBJ {
public:
    enum : int16_t {
        KIND_NONE = 0,
        KIND_UNIT = 1,
        KIND_ITEM = 2,
        KIND_MARKER_MOVE = 5,
        KIND_MARKER_ATTACK = 6,
        KIND_MARKER_CANCEL = 7,
        KIND_MARKER_TAKEOVER = 8,
        KIND_MARKER_CREW = 9,
    };
    explicit GAME_OBJ(int16_t kind = KIND_NONE) : m_kind(kind) {}
    virtual ~GAME_OBJ() {}
    virtual int16_t GetKind() { return m_kind; }

protected:
    int16_t m_kind;
};

// State bits of a map object.
enum : uint32_t {
    OBJ_USERFLAG = 0x1,
    OBJ_SHOWN = 0x2,         // the VOD is in the view
    OBJ_HASVOD = 0x4,
    OBJ_ALWAYSSHOWN = 0x8,   // the visibility test never hides it
    OBJ_TOHIDE = 0x10,       // parked off screen; its VOD is to be taken out of the view
    OBJ_CHANGED = 0x20,      // set by every position change
    OBJ_COLLIDABLE = 0x40,
    OBJ_TIMER = 0x80,
    OBJ_KILL = 0x100,        // kill requested
    OBJ_DEAD = 0x200,        // to be unlinked and deleted by the controller
    OBJ_FRAMEHOOK = 0x400,
    OBJ_MOVING = 0x800,
    OBJ_MOVEDONE = 0x1000,   // a movement with a frame limit has run out
    OBJ_TURNING = 0x2000,
    OBJ_REAIM = 0x4000,      // when the target direction is reached, aim again at the turn point
    OBJ_CLICKABLE = 0x8000,  // found by the point search
};

// Type flags: bit 0 asks the controller to report the object's death. Plain sprites and markers
// carry 2, link objects 4; those are only stored.
enum : uint32_t {
    OBJ_TYPE_REPORTDEATH = 0x1,
    OBJ_TYPE_SPRITE = 0x2,
    OBJ_TYPE_LINK = 0x4,
};

// A map object kept off the map stands here.
enum : int32_t { OBJ_OFFMAP = -2020 };
// Offset of a map object's centre from its position, in both directions (turning aims from it).
enum : int32_t { OBJ_CENTRE = 40 };

class OBJ_BASE : public LIST_NODE {
public:
    OBJ_BASE();
    // Exit, then the flag object and the list node. A class that replaces Exit calls its own
    // version from its own destructor: this one reaches only the base version.
    ~OBJ_BASE() override;
    OBJ_BASE(const OBJ_BASE&) = delete;
    OBJ_BASE& operator=(const OBJ_BASE&) = delete;

    // ---- lifetime
    int32_t Check(int32_t what) override { (void)what; return 0; }
    int32_t Match(const void* key) override { (void)key; return 0; }
    // Clears position, turn point, flags, direction, state and all references; layer 0.
    virtual void Init();
    // Stops timer, turn and movement, deletes the VOD and the clone list.
    virtual void Exit();
    // Deletes the object with its own class's destructor.
    virtual void Delete() { delete this; }

    // ---- sprite
    virtual WOM_VOD* GetVOD() { return vod; }
    // A sprite VOD for the picture at (x - originX, y - originY) on the object's layer; not yet
    // in the view (the controller's visibility test inserts it). 0, or -1 with a warning.
    virtual int16_t CreateVOD(int32_t originX, int32_t originY);
    // Takes the VOD out of its view when it is still linked there, deletes it, clears shown and
    // has-VOD.
    virtual void DeleteVOD();
    virtual void SetLayer(uint16_t value) { layer = value; }
    virtual void RefreshVOD();

    // ---- type flags and picture
    virtual void SetTypeFlags(uint32_t f) { typeFlags = f; }
    virtual uint32_t GetTypeFlags() { return typeFlags; }
    virtual void AddTypeFlags(uint32_t f) { typeFlags |= f; }
    virtual void RemoveTypeFlags(uint32_t f) { typeFlags &= ~f; }
    virtual void SetGfxObj(GFXOBJ16_SURFACE* picture) { gfxobj = picture; }
    virtual GFXOBJ16_SURFACE* GetGfxObj() { return gfxobj; }
    virtual int16_t QueryZero() { return 0; }
    virtual void LeaveHook() {}
    // Gives the VOD's sprite the current picture and size, and has the view redraw it.
    virtual void UpdateGfx();

    // ---- user flag, position and size
    virtual void SetUserFlag() { state |= OBJ_USERFLAG; }
    virtual void ClearUserFlag() { state &= ~OBJ_USERFLAG; }
    virtual int16_t TestUserFlag() { return (state & OBJ_USERFLAG) ? 1 : 0; }
    virtual int32_t GetX() { return x; }
    virtual void SetX(int32_t value) { x = value; }
    virtual int32_t GetY() { return y; }
    virtual void SetY(int32_t value) { y = value; }
    // The picture's size, 0 without a picture.
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();
    virtual void PlaceAt(int32_t px, int32_t py) { SetPosition(px, py, 0, 0); }
    // Keeps the previous position, moves the VOD to (x - originX, y - originY) and the clones.
    virtual void SetPosition(int32_t px, int32_t py, int32_t originX, int32_t originY);
    virtual void RestorePosition(int32_t originX, int32_t originY);
    virtual void MoveVODBy(int16_t dx, int16_t dy);
    virtual void MoveBy(int32_t dx, int32_t dy);
    virtual void Center() { MoveBy(-(GetWidth() >> 1), -(GetHeight() >> 1)); }
    virtual void SetVODPos(int16_t px, int16_t py);
    virtual void AddVelocityDelta(float dx, float dy) { accX += dx; accY += dy; }
    virtual void MarkChanged() { state |= OBJ_CHANGED; }

    // ---- bounds and death
    // {0, 0, picture width, picture height}, size 0 without a picture.
    virtual RECTANGLE* GetRect(RECTANGLE* r);
    virtual void GetBounds(RECTANGLE* r);
    virtual int32_t GetRectWidth() { return GetWidth(); }
    virtual int32_t GetRectHeight() { return GetHeight(); }
    // Requests the kill once; nothing when already killed or dead.
    virtual void Kill();
    virtual int16_t IsKilled() { return (state & (OBJ_KILL | OBJ_DEAD)) ? 1 : 0; }

    // ---- update and timer
    // The class's own per-frame work; 0, or 2 when a redraw is needed.
    virtual int16_t Update() { return 0; }
    // Runs the timer for count frames; the target (owned from now on, may be null) gets its
    // TimerHook when the count runs out. A count of n fires on frame n + 1.
    virtual void StartTimer(int32_t count, OBJ_BASE* target);
    // Deletes the target, count 0, timer stopped.
    virtual void StopTimer();
    // The target's TimerHook (0 without a target), then StopTimer.
    virtual int16_t TimerExpired();
    // count - 1; true when the count is now below 0.
    virtual bool TimerTick() { return --timerCount < 0; }

    // ---- clones (the clone list itself belongs to the clone module)
    virtual int16_t CreateCloneList();
    virtual int16_t AddClone(OBJ_CTRL_BASE* ctrl, CLONE_OBJ* clone, int32_t originX, int32_t originY);
    virtual int16_t RemoveClone(OBJ_CTRL_BASE* ctrl, CLONE_OBJ* clone);
    virtual void RemoveAllClones(OBJ_CTRL_BASE* ctrl, int32_t unused);

    // ---- movement
    virtual void Go();
    virtual void SetVelocity(float vx, float vy, int16_t frames);
    virtual void SetVelocityEndless(float vx, float vy) { SetVelocity(vx, vy, -1); }
    virtual void Stop();
    // One frame of movement (wind may be null); 1 when the object moved a whole pixel.
    virtual int16_t MoveStep(const WIND* wind);
    virtual void OnMoved(int32_t argument) { (void)argument; }
    virtual void UpdateGraphic() {}
    virtual int16_t IsMoveDone() { return (state & OBJ_MOVEDONE) ? 1 : 0; }
    virtual void OnMoveDone() {}
    virtual void PauseMove() { state &= ~OBJ_MOVING; }
    virtual void ResumeMove() { state |= OBJ_MOVING; }
    virtual int16_t IsMoving() { return (state & OBJ_MOVING) ? 1 : 0; }
    virtual void SetVelocityRaw(float vx, float vy) { velX = vx; velY = vy; }
    virtual float GetVelocityX() { return velX; }
    virtual float GetVelocityY() { return velY; }

    // ---- actions and direction
    virtual void SetAction(int16_t action);
    // Moves each velocity component toward 0 by the amount, stopping at 0.
    virtual void Brake(float amount);
    virtual void ApplyAction(int16_t action) { (void)action; }
    virtual int16_t GetAction() { return 0; }
    virtual void SetDirection(int16_t d) { direction = (d < 0 || d > 15) ? 0 : d; }
    virtual int16_t GetDirection() { return direction; }
    virtual void Rotate(int16_t n) { direction = AddDirection(direction, n); }

    // ---- turning
    virtual void StartTurn(int16_t target, float speed);
    // Starts a re-aiming turn toward the point; nothing when it lies in the dead zone ahead.
    virtual void TurnTowards(int32_t px, int32_t py, float speed);
    virtual void EndTurn();
    // One frame of turning; 1 when the direction changed.
    virtual int16_t TurnStep();
    virtual void OnTurned(void* pictureLibrary) { (void)pictureLibrary; }
    // Compass angle in degrees from the object's centre (x + OBJ_CENTRE, y + OBJ_CENTRE) to the point.
    virtual float AngleTo(int32_t px, int32_t py);
    // -1 (counter-clockwise), 0 (within about 12 degrees of ahead) or 1 (clockwise).
    virtual int16_t TurnSign(int32_t px, int32_t py);

    // ---- hooks and tag
    virtual void ActionHook() {}
    virtual void EnableFrameHook() { state |= OBJ_FRAMEHOOK; }
    virtual void OnFrame() {}
    virtual void SetTag(uint32_t value) { tag = value; }
    virtual uint32_t GetTag() { return tag; }

    // The hook a timer target runs when its owner's timer runs out (the link object's); 0 here.
    virtual int16_t TimerHook() { return 0; }

    // Direct reads for the controller and the tests.
    uint32_t GetState() const { return state; }
    void SetStateBits(uint32_t bits) { state |= bits; }
    void ClearStateBits(uint32_t bits) { state &= ~bits; }
    int32_t GetPrevX() const { return prevX; }
    int32_t GetPrevY() const { return prevY; }
    int16_t GetFramesLeft() const { return framesLeft; }
    int16_t GetTurnTarget() const { return turnTarget; }
    float GetTurnSpeed() const { return turnSpeed; }
    int32_t GetTimerCount() const { return timerCount; }
    uint16_t GetLayer() const { return layer; }
    CLONE_OBJ_LIST* GetCloneList() const { return cloneList; }

protected:
    // The clone module's parts of SetPosition, MoveBy and Exit (nothing without a clone list).
    void PlaceClones(int32_t px, int32_t py, int32_t originX, int32_t originY);
    void MoveClones(int32_t dx, int32_t dy);
    void DeleteCloneList();

    uint32_t typeFlags = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t prevX = 0;
    int32_t prevY = 0;
    int32_t turnPointX = 0;
    int32_t turnPointY = 0;
    float velX = 0;
    float velY = 0;
    float accX = 0;
    float accY = 0;
    int16_t framesLeft = 0;
    int16_t direction = 0;
    int16_t turnTarget = 0;
    float turnSpeed = 0;
    float turnAcc = 0;
    int32_t timerCount = 0;
    OBJ_BASE* timerTarget = nullptr;
    GFXOBJ16_SURFACE* gfxobj = nullptr;
    uint32_t tag = 0;
    WOM_VOD* vod = nullptr;
    uint16_t layer = 0;
    uint32_t state = 0;
    KELBASE flags;
    CLONE_OBJ_LIST* cloneList = nullptr;

public:
    // The logical object this view stands for; not owned, set by whoever creates the pair.
    GAME_OBJ* game_obj = nullptr;
};
