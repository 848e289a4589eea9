#pragma once
// Animations: an ANIM steps through a range of frames of a picture library (a PTRARY of
// GFXOBJ16_SURFACE pictures indexed by frame number), one frame per delay, forwards or backwards,
// looping or once. The ANIM_SYSTEM keeps the running animations and the animation libraries of a
// game and advances every animation whose delay has passed when it is ticked.
//
//   ANIM_SYSTEM* sys = KNEW ANIM_SYSTEM(64, 100, 50);
//   ANIM* a = KNEW ANIM(frames, 0, 7, 120, 0);   // stopped after set-up, shows frame 0
//   sys->AddAnim(a); a->Start();
//   if (sys->TickAll() > 0) redraw();
#include <cstdint>

#include "kelbase.h"
#include "ptrary.h"
#include "timing.h"

class GFXOBJ16_SURFACE;

// Flag word of an animation.
enum : uint32_t {
    ANIM_RUNNING = 1,
    ANIM_STOPPED = 2,
    ANIM_ONCE = 4,       // stop at the end instead of wrapping
    ANIM_REVERSE = 8,    // step -1
};

// The 16-byte animation descriptor record (also the layout of the effect table's rows):
// i16 first, i16 last, 4 bytes not read, u32 delay, u32 flags; little-endian.
struct ANIM_DESC {
    int16_t first = 0;
    int16_t last = 0;
    uint32_t delay = 0;
    uint32_t flags = 0;
};
enum : uint32_t { ANIM_DESC_SIZE = 16 };
// Reads a descriptor record field by field from 16 bytes; all zero for null.
ANIM_DESC ANIM_ReadDesc(const uint8_t* bytes);

class ANIM {
public:
    // No library, every field 0.
    ANIM();
    ANIM(PTRARY* library, int16_t first, int16_t last, uint32_t delay, uint32_t flags);
    ANIM(PTRARY* library, const ANIM_DESC& desc);
    // The descriptor record is the library's element 0 (16 bytes); a library without one sets
    // the animation up over frame 0 alone. Element 0 comes from a file: it is read only when the
    // library vouches for 16 bytes of it (PTRARY::GetElementSpan), otherwise it counts as missing
    // and a line is logged.
    explicit ANIM(PTRARY* library);
    virtual ~ANIM();
    ANIM(const ANIM&) = delete;
    ANIM& operator=(const ANIM&) = delete;

    // Stores the delay (and starts the timer with it), limits first and last to the library's
    // last slot (capacity - 1), shows first; the animation is stopped afterwards whatever the
    // flags say. A frame below 0 stays as given and shows no picture.
    void Setup(int16_t first, int16_t last, uint32_t delay, uint32_t flags);

    virtual int16_t IsRunning();
    // True when running and the delay since the last frame change has passed at the tick.
    virtual int16_t Tick(uint32_t tick);
    // Running from first (a reverse animation too: it wraps to last on its first step).
    virtual void Start();
    virtual void Stop();
    // Running again from the frame where it stopped; the delay starts over.
    virtual void Resume();
    // Both apply from the next frame change.
    virtual void SetDelay(uint32_t ms);
    virtual void SetStep(int16_t step);
    virtual void NextFrame();
    virtual GFXOBJ16_SURFACE* GetPicture();
    // The picture of the current frame; the delay starts over; the frame-change hook.
    virtual void ShowFrame();
    // Hooks; nothing in ANIM. Each is the last thing its caller does with the animation, or is
    // followed by a check that the animation still exists, so a hook may delete its animation
    // (through ANIM_SYSTEM::RemoveAnim or its owner).
    virtual void OnFrameChanged() {}
    virtual void OnFinished() {}
    virtual void OnWrap() {}

    uint32_t IsOk() const { return m_ok; }
    uint32_t GetFlags() const { return m_flags.Get(); }
    uint32_t GetDelay() const { return m_delay; }
    int16_t GetFirst() const { return m_first; }
    int16_t GetLast() const { return m_last; }
    int16_t GetStep() const { return m_step; }
    int16_t GetFrame() const { return m_current; }
    PTRARY* GetLibrary() const { return m_library; }

protected:
    uint32_t m_ok = 0;
    TIMER m_timer;
    uint32_t m_delay = 0;
    FLAGWORD m_flags;
    int16_t m_first = 0;
    int16_t m_last = 0;
    int16_t m_step = 0;
    int16_t m_current = 0;
    PTRARY* m_library = nullptr;             // not owned
    GFXOBJ16_SURFACE* m_picture = nullptr;   // the library's element at the current frame
    bool* m_alive = nullptr;                 // cleared by the destructor while a hook runs
};

class ANIM_SYSTEM {
public:
    // Lists of the capacities (not owning their elements) and the tick period; not ready (with a
    // log line) when a list cannot be created.
    ANIM_SYSTEM(int32_t libCapacity, int32_t animCapacity, uint32_t tickPeriod);
    // Destroys both lists, never their elements.
    virtual ~ANIM_SYSTEM();
    ANIM_SYSTEM(const ANIM_SYSTEM&) = delete;
    ANIM_SYSTEM& operator=(const ANIM_SYSTEM&) = delete;

    // Into the first empty slot; ignored when full, with a warning logged.
    virtual void AddAnim(ANIM* anim);
    // Out of the list (0, or -1 when absent); a non-zero delete flag also deletes the animation,
    // even when it was not in the list.
    virtual int16_t RemoveAnim(ANIM* anim, int16_t deleteIt);
    virtual void AddLibrary(PTRARY* library);
    virtual int16_t RemoveLibraryAt(int32_t index);
    virtual int16_t RemoveLibrary(PTRARY* library);
    // At most once per tick period: advances every running animation whose delay has passed by
    // one frame; how many advanced.
    virtual int32_t TickAll();

    uint32_t IsReady() const { return m_ok; }
    PTRARY* GetLibList() const { return lib_list; }
    PTRARY* GetAnimList() const { return anim_list; }
    uint32_t GetTickPeriod() const { return m_period; }

protected:
    uint32_t m_ok = 0;
    PTRARY* lib_list = nullptr;
    PTRARY* anim_list = nullptr;
    TIMER m_timer;
    uint32_t m_period = 0;
};
