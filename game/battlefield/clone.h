#pragma once
// Small map objects that live beside the unit and item views.
//
// CLONE_OBJ keeps another map object at a fixed offset from its owner (an owner marker, the
// selection frame); an object holds its clones in its CLONE_OBJ_LIST. TIMED_SPRITE shows one
// picture for a number of update passes, ONESHOT_ANIM plays an animation once, TIMED_ANIM plays
// one until its timer runs out (or until its owner kills it), ONESHOT_SNDANIM waits a few update
// passes, then plays an animation once with a sound: the damage and explosion effect of units and
// items. LINK_OBJ is a timer target that kills another object when its owner's timer runs out.
//
// All but the clones are always shown and end by killing themselves; the object controller then
// removes and deletes them.
#include <cstdint>

#include "kelbase.h"
#include "list.h"
#include "objbase.h"
#include "timing.h"

class GFXOBJ16_SURFACE;
class ANIM_SYSTEM;
class PTRARY;

// Clone flag: the clone list deletes the clone when it is taken down.
enum : uint32_t { CLONE_DELETE_WITH_LIST = 0x1 };

class CLONE_OBJ : public LIST_NODE {
public:
    CLONE_OBJ(OBJ_BASE* target, int16_t dx, int16_t dy, uint32_t flags) { Set(target, dx, dy, flags); }
    ~CLONE_OBJ() override {}
    CLONE_OBJ(const CLONE_OBJ&) = delete;
    CLONE_OBJ& operator=(const CLONE_OBJ&) = delete;

    void Set(OBJ_BASE* target, int16_t dx, int16_t dy, uint32_t flags);
    // The target at (x + dx, y + dy) with the same origin.
    void SetPosition(int32_t x, int32_t y, int32_t originX, int32_t originY);
    void MoveBy(int32_t dx, int32_t dy);
    uint32_t GetFlags() const { return m_flags; }
    OBJ_BASE* GetTarget() const { return m_target; }
    int16_t GetDx() const { return m_dx; }
    int16_t GetDy() const { return m_dy; }
    void Delete() { delete this; }

private:
    int16_t m_dx;
    int16_t m_dy;
    uint32_t m_flags;
    OBJ_BASE* m_target;  // not owned
};

class CLONE_OBJ_LIST : public INITFLAG_BASE {
public:
    // Runs Init.
    CLONE_OBJ_LIST();
    // Runs Deinit.
    ~CLONE_OBJ_LIST();
    CLONE_OBJ_LIST(const CLONE_OBJ_LIST&) = delete;
    CLONE_OBJ_LIST& operator=(const CLONE_OBJ_LIST&) = delete;

    // Creates the list; -1 with an error line when it cannot be made.
    int16_t Init();
    // Takes every clone off the list, deleting those with CLONE_DELETE_WITH_LIST, and deletes the
    // list. The others stay their creators'.
    void Deinit();

    void SetPositionAll(int32_t x, int32_t y, int32_t originX, int32_t originY);
    void MoveByAll(int32_t dx, int32_t dy);

    // Appends the clone; -1 without a list or clone.
    int16_t Add(CLONE_OBJ* clone);
    // Takes the clone off the list without deleting it; -1 when it is not in the list.
    int16_t Remove(CLONE_OBJ* clone);
    // The walk in list order (the list's cursor); null at the end.
    CLONE_OBJ* First();
    CLONE_OBJ* Next();
    uint32_t GetCount() const { return m_list ? m_list->GetCount() : 0; }

private:
    bool Contains(const CLONE_OBJ* clone) const;

    List* m_list;
};

// A picture shown for count + 1 update passes and killed on pass count + 2. It owns the picture.
class TIMED_SPRITE : public OBJ_BASE {
public:
    // Runs Init; when the VOD cannot be made the object has none (Init returned -1).
    TIMED_SPRITE(GFXOBJ16_SURFACE* picture, uint16_t layer, int32_t x, int32_t y, int32_t count);
    ~TIMED_SPRITE() override;

    using OBJ_BASE::Init;
    int16_t Init(GFXOBJ16_SURFACE* picture, uint16_t layer, int32_t x, int32_t y, int32_t count);
    void Exit() override;
    void Delete() override { delete this; }
    // Places the existing VOD at (x - originX, y - originY); 0.
    int16_t CreateVOD(int32_t originX, int32_t originY) override;
    int16_t Update() override;
    int32_t GetCount() const { return m_count; }

private:
    int32_t m_count;
    GFXOBJ16_SURFACE* m_picture;  // owned
};

// A timer target that kills its linked object when its owner's timer runs out.
enum : uint32_t { LINK_KILL = 0x1 };
class LINK_OBJ : public OBJ_BASE {
public:
    LINK_OBJ() : m_linkFlags(0), m_linked(nullptr) {}
    ~LINK_OBJ() override { LINK_OBJ::Exit(); }
    void Exit() override {}
    void Delete() override { delete this; }
    int16_t Link(OBJ_BASE* object, uint32_t flags);
    int16_t TimerTarget();
    int16_t TimerHook() override { return TimerTarget(); }

private:
    uint32_t m_linkFlags;
    OBJ_BASE* m_linked;  // not owned
};

// Plays an animation once, then kills itself.
class ONESHOT_ANIM : public OBJ_BASE {
public:
    ONESHOT_ANIM(ANIM_SYSTEM* system, uint16_t layer, PTRARY* library, int32_t x, int32_t y, int16_t first,
                 int16_t last, uint32_t frameTime);
    ~ONESHOT_ANIM() override;

    using OBJ_BASE::Init;
    int16_t Init(ANIM_SYSTEM* system, uint16_t layer, PTRARY* library, int32_t x, int32_t y, int16_t first,
                 int16_t last, uint32_t frameTime, uint32_t animFlags);
    void Exit() override;
    void Delete() override { delete this; }
    int16_t CreateVOD(int32_t originX, int32_t originY) override;
    int16_t Update() override;

protected:
    ONESHOT_ANIM() {}
    // The animated VOD (vod as its view-object side), null when none.
    class WOM_VOD_ANIMSPRITE* AnimVOD() const;
    bool AnimRunning() const;
};

// Plays an animation until its timer has run out (or, without a timer, until its owner kills it).
enum : uint32_t { TIMEDANIM_TIMER = 0x1 };
class TIMED_ANIM : public ONESHOT_ANIM {
public:
    TIMED_ANIM(ANIM_SYSTEM* system, uint16_t layer, PTRARY* library, int32_t x, int32_t y, int16_t first, int16_t last,
               uint32_t frameTime, uint32_t animFlags);
    ~TIMED_ANIM() override;
    void Exit() override;
    void Delete() override { delete this; }
    int16_t Update() override;
    using OBJ_BASE::StartTimer;
    void StartTimer(uint32_t ms);
    uint32_t GetTimerFlags() const { return m_timerFlags; }

protected:
    TIMED_ANIM() : m_timerFlags(0) {}

private:
    uint32_t m_timerFlags = 0;
    TIMER m_timer;
};

// What the creator of a delayed effect passes: the effect row's first and last frame and frame
// time, the delay in update passes and the sound (-1 none).
struct EFFECT_REQUEST {
    int16_t first;
    int16_t last;
    uint32_t frameTime;
    int32_t delay;
    int16_t sound;
};

class ONESHOT_SNDANIM : public OBJ_BASE {
public:
    ONESHOT_SNDANIM(ANIM_SYSTEM* system, uint16_t layer, PTRARY* library, int32_t x, int32_t y,
                    const EFFECT_REQUEST& request);
    ~ONESHOT_SNDANIM() override;

    using OBJ_BASE::Init;
    int16_t Init(ANIM_SYSTEM* system, uint16_t layer, PTRARY* library, int32_t x, int32_t y,
                 const EFFECT_REQUEST& request);
    void Exit() override;
    void Delete() override { delete this; }
    int16_t CreateVOD(int32_t originX, int32_t originY) override;
    int16_t Update() override;
    int16_t GetPhase() const { return m_phase; }

private:
    class WOM_VOD_ANIMSPRITE* AnimVOD() const;

    int16_t m_x = 0;
    int16_t m_y = 0;
    int32_t m_delay = 0;
    int16_t m_phase = 1;
    int16_t m_sound = -1;
};
