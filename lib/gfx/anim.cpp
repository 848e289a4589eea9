/*
 * Plays frame sequences from a PTRARY library of surfaces. An ANIM clamps its frame range to the
 * library, starts stopped, and is advanced by NextFrame, which calls the OnFrameChanged, OnWrap
 * and OnFinished hooks. A hook may delete the animation, so NextFrame watches for that through
 * m_alive, which the destructor clears. ANIM_SYSTEM keeps non-owning lists of libraries and
 * animations; once its period has passed, TickAll advances each running animation whose delay is
 * up.
 */
#include "anim.h"

#include <algorithm>
#include <cstdint>

#include "blmem.h"
#include "lebytes.h"
#include "logsys.h"

// ---- descriptor record --------------------------------------------------------------------------

ANIM_DESC ANIM_ReadDesc(const uint8_t* bytes)
{
    // Without bytes the record keeps ANIM_DESC's defaults. Fields are little-endian: first at 0,
    // last at 2, delay at 8, flags at 12; bytes 4 to 7 are not read.
    ANIM_DESC d;
    if (!bytes)
        return d;
    d.first = le::I16(bytes);
    d.last = le::I16(bytes + 2);
    d.delay = le::U32(bytes + 8);
    d.flags = le::U32(bytes + 12);
    return d;
}

// ---- animation ----------------------------------------------------------------------------------

ANIM::ANIM() {}

ANIM::ANIM(PTRARY* library, int16_t first, int16_t last, uint32_t delay, uint32_t flags) : m_library(library)
{
    Setup(first, last, delay, flags);
}

ANIM::ANIM(PTRARY* library, const ANIM_DESC& desc) : m_library(library)
{
    Setup(desc.first, desc.last, desc.delay, desc.flags);
}

ANIM::ANIM(PTRARY* library) : m_library(library)
{
    // Element 0 of the library holds the descriptor record; GetElementSpan tells how many bytes
    // may be read from it, and a shorter record is logged and replaced by the defaults.
    const uint8_t* record = library ? static_cast<const uint8_t*>(library->GetAt(0)) : nullptr;
    if (record && library->GetElementSpan(0) < ANIM_DESC_SIZE) {
        LOG_Write(nullptr, LOG_ERROR, "ANIM: Animation record of %lu bytes, %lu needed.",
                  static_cast<unsigned long>(library->GetElementSpan(0)), static_cast<unsigned long>(ANIM_DESC_SIZE));
        record = nullptr;
    }
    const ANIM_DESC desc = ANIM_ReadDesc(record);
    Setup(desc.first, desc.last, desc.delay, desc.flags);
}

ANIM::~ANIM()
{
    // Tells a NextFrame waiting on OnWrap that this animation is gone.
    if (m_alive)
        *m_alive = false;
}

void ANIM::Setup(int16_t first, int16_t last, uint32_t delay, uint32_t flags)
{
    m_ok = 0;
    m_delay = delay;
    m_timer.Start(delay);
    // The last slot is capacity - 1: a limit of capacity made every loop show a missing frame once
    // per cycle.
    const int32_t capacity = m_library ? m_library->GetCapacity() : 0;
    // Capacity 10 gives top 9, so first 3 and last 12 become 3 and 9. An empty library gives top
    // 0.
    const int32_t top = capacity > 0 ? std::min<int32_t>(capacity - 1, INT16_MAX) : 0;
    m_first = first > top ? static_cast<int16_t>(top) : first;
    m_last = last > top ? static_cast<int16_t>(top) : last;
    m_current = m_first;
    m_step = (flags & ANIM_REVERSE) ? -1 : 1;
    m_flags.Assign(flags);
    m_picture = m_library ? static_cast<GFXOBJ16_SURFACE*>(m_library->GetAt(m_first)) : nullptr;
    // Setup leaves the animation stopped; Start shows the first frame and runs it.
    Stop();
    m_ok = 1;
}

int16_t ANIM::IsRunning() { return (m_flags.Get() & ANIM_RUNNING) ? 1 : 0; }

// 1 only when running and the timer has passed tick; TickAll then calls NextFrame.
int16_t ANIM::Tick(uint32_t tick) { return (IsRunning() && m_timer.IsPast(tick)) ? 1 : 0; }

void ANIM::Start()
{
    m_flags.Set(ANIM_RUNNING);
    m_flags.Clear(ANIM_STOPPED);
    // Start restarts from m_first; Resume keeps the current frame and only restarts the delay.
    m_current = m_first;
    ShowFrame();
}

void ANIM::Stop()
{
    m_flags.Set(ANIM_STOPPED);
    m_flags.Clear(ANIM_RUNNING);
}

void ANIM::Resume()
{
    m_flags.Set(ANIM_RUNNING);
    m_flags.Clear(ANIM_STOPPED);
    m_timer.Start(m_delay);
}

void ANIM::SetDelay(uint32_t ms) { m_delay = ms; }

void ANIM::SetStep(int16_t step) { m_step = step; }

GFXOBJ16_SURFACE* ANIM::GetPicture() { return m_picture; }

void ANIM::ShowFrame()
{
    m_picture = m_library ? static_cast<GFXOBJ16_SURFACE*>(m_library->GetAt(m_current)) : nullptr;
    m_timer.Start(m_delay);
    // Last: the hook may delete the animation.
    OnFrameChanged();
}

void ANIM::NextFrame()
{
    // The frame number moves even when stopped, but the picture only changes while running.
    m_current = static_cast<int16_t>(m_current + m_step);
    if (!IsRunning())
        return;
    const bool once = (m_flags.Get() & ANIM_ONCE) != 0;
    // A step of 0 or below is checked against m_first. With first 2, last 5 and step 1, the number
    // goes from 5 to 6, past 5, and wraps to 2, or stops with ANIM_ONCE.
    const bool past = m_step >= 1 ? m_current > m_last : m_current < m_first;
    if (past) {
        if (once) {
            // The picture stays the last frame shown; the frame number lies one step beyond.
            Stop();
            OnFinished();
            return;
        }
        m_current = m_step >= 1 ? m_first : m_last;
        // The hook may delete the animation: watch for it, and stop here if it did.
        bool alive = true;
        // The outer watcher is saved so that nested NextFrame calls each learn of the deletion,
        // which is passed outward below.
        bool* const outer = m_alive;
        m_alive = &alive;
        OnWrap();
        if (!alive) {
            if (outer)
                *outer = false;
            return;
        }
        // Still alive: the outer watcher is put back before the frame is shown.
        m_alive = outer;
    }
    ShowFrame();
}

// ---- animation system ---------------------------------------------------------------------------

namespace {
// A non-owning list, or null (the caller logs) when it cannot be made.
PTRARY* MakeList(int32_t capacity)
{
    PTRARY* list = KNEW PTRARY(capacity, 0);
    // A list whose slots could not be made is deleted and counts as a failure.
    if (list && !list->IsInitialised()) {
        delete list;
        list = nullptr;
    }
    return list;
}
} // namespace

ANIM_SYSTEM::ANIM_SYSTEM(int32_t libCapacity, int32_t animCapacity, uint32_t tickPeriod) : m_period(tickPeriod)
{
    lib_list = MakeList(libCapacity);
    if (!lib_list) {
        LOG_Write(nullptr, LOG_ERROR, "ANIM_SYSTEM: Cannot alloc lib_list.");
        return;
    }
    anim_list = MakeList(animCapacity);
    if (!anim_list) {
        LOG_Write(nullptr, LOG_ERROR, "ANIM_SYSTEM: Cannot alloc anim_list.");
        return;
    }
    m_timer.Start(tickPeriod);
    // m_ok is set only when both lists exist; the destructor copes with either being missing.
    m_ok = 1;
}

ANIM_SYSTEM::~ANIM_SYSTEM()
{
    // Neither list owns its elements: destroying them leaves the animations and libraries alive.
    if (anim_list)
        anim_list->Destroy();
    if (lib_list)
        lib_list->Destroy();
}

void ANIM_SYSTEM::AddAnim(ANIM* anim)
{
    if (anim_list && anim && anim_list->Add(anim) < 0)
        LOG_Write(nullptr, LOG_WARNING, "ANIM_SYSTEM: anim_list is full (%ld), animation not added.",
                  static_cast<long>(anim_list->GetCapacity()));
}

int16_t ANIM_SYSTEM::RemoveAnim(ANIM* anim, int16_t deleteIt)
{
    // With deleteIt the animation is deleted whether or not it was in the list.
    const int16_t result = anim_list ? anim_list->Remove(anim) : int16_t(-1);
    if (deleteIt)
        delete anim;
    return result;
}

void ANIM_SYSTEM::AddLibrary(PTRARY* library)
{
    if (lib_list && library)
        lib_list->Add(library);
}

int16_t ANIM_SYSTEM::RemoveLibraryAt(int32_t index) { return lib_list ? lib_list->RemoveAt(index) : int16_t(-1); }

int16_t ANIM_SYSTEM::RemoveLibrary(PTRARY* library) { return lib_list ? lib_list->Remove(library) : int16_t(-1); }

int32_t ANIM_SYSTEM::TickAll()
{
    // The system timer gates the whole pass, so animations are checked at most once per period.
    if (!anim_list || !m_timer.IsExpired())
        return 0;
    const uint32_t now = TIMING_GetTicks();
    int32_t count = 0;
    // Slots are read afresh on every step and the animation is not touched after NextFrame: its
    // hooks may remove or delete it, or others.
    for (int32_t i = 0; i < anim_list->GetCapacity(); ++i) {
        ANIM* anim = static_cast<ANIM*>(anim_list->GetAt(i));
        if (anim && anim->Tick(now)) {
            anim->NextFrame();
            ++count;
        }
    }
    // The period restarts after the pass, so it runs from the end of one pass to the next check.
    m_timer.Start(m_period);
    return count;
}
