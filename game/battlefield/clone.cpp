/*
 * Battlefield helper objects that follow, move or expire by themselves. CLONE_OBJ passes placement
 * on to a target shifted by its own offset, and CLONE_OBJ_LIST keeps such clones in a List so a
 * group can be placed or moved together; on teardown only clones flagged CLONE_DELETE_WITH_LIST
 * are deleted. TIMED_SPRITE shows a picture it owns and kills itself after a countdown, and
 * LINK_OBJ kills a linked object when its timer fires. ONESHOT_ANIM runs an animated VOD once,
 * TIMED_ANIM ends on a started timer, and ONESHOT_SNDANIM waits a delay off the map before it
 * appears and plays a sound. In every class CreateVOD fails unless Init made a VOD.
 */
#include "clone.h"

#include "anim.h"
#include "blmem.h"
#include "fieldhook.h"
#include "gfxobj16.h"
#include "logsys.h"
#include "womview.h"

// ---- CLONE_OBJ --------------------------------------------------------------------------------

void CLONE_OBJ::Set(OBJ_BASE* target, int16_t dx, int16_t dy, uint32_t flags)
{
    // A null target makes SetPosition and MoveBy do nothing.
    m_target = target;
    m_dx = dx;
    m_dy = dy;
    m_flags = flags;
}

void CLONE_OBJ::SetPosition(int32_t x, int32_t y, int32_t originX, int32_t originY)
{
    // The offset applies only to absolute placement: x=100 with m_dx=-8 puts the target at 92,
    // while MoveBy passes deltas through unchanged.
    if (m_target) m_target->SetPosition(x + m_dx, y + m_dy, originX, originY);
}

void CLONE_OBJ::MoveBy(int32_t dx, int32_t dy)
{
    if (m_target) m_target->MoveBy(dx, dy);
}

// ---- CLONE_OBJ_LIST ---------------------------------------------------------------------------

CLONE_OBJ_LIST::CLONE_OBJ_LIST() : m_list(nullptr)
{
    // Qualified so this class's own Init runs; if the allocation fails, m_list stays null, and
    // every other method checks for that.
    CLONE_OBJ_LIST::Init();
}

CLONE_OBJ_LIST::~CLONE_OBJ_LIST()
{
    Deinit();
}

int16_t CLONE_OBJ_LIST::Init()
{
    // Init also resets: an existing list is torn down first, which deletes the clones flagged
    // CLONE_DELETE_WITH_LIST.
    ClearInitialised();
    if (m_list) Deinit();
    m_list = KNEW List;
    if (!m_list) {
        LOG_Write(nullptr, LOG_ERROR, "CLONE_OBJ_LIST::Init: Cannot alloc object list.");
        return -1;
    }
    SetInitialised();
    return 0;
}

void CLONE_OBJ_LIST::Deinit()
{
    ClearInitialised();
    if (!m_list) return;
    // Each clone is unlinked before it may be deleted, so it is never freed while still in the
    // list. Clones without the flag are only unlinked and stay alive for whoever made them.
    while (LIST_NODE* node = m_list->First()) {
        CLONE_OBJ* clone = static_cast<CLONE_OBJ*>(node);
        m_list->Remove(clone);
        if (clone->GetFlags() & CLONE_DELETE_WITH_LIST) clone->Delete();
    }
    delete m_list;
    m_list = nullptr;
}

void CLONE_OBJ_LIST::SetPositionAll(int32_t x, int32_t y, int32_t originX, int32_t originY)
{
    if (!m_list) return;
    // Every clone gets the same absolute position, and each adds its own offset.
    for (LIST_NODE* n = m_list->GetHead(); n; n = n->GetNext())
        static_cast<CLONE_OBJ*>(n)->SetPosition(x, y, originX, originY);
}

void CLONE_OBJ_LIST::MoveByAll(int32_t dx, int32_t dy)
{
    if (!m_list) return;
    for (LIST_NODE* n = m_list->GetHead(); n; n = n->GetNext()) static_cast<CLONE_OBJ*>(n)->MoveBy(dx, dy);
}

bool CLONE_OBJ_LIST::Contains(const CLONE_OBJ* clone) const
{
    for (LIST_NODE* n = m_list ? m_list->GetHead() : nullptr; n; n = n->GetNext())
        if (n == clone) return true;
    return false;
}

int16_t CLONE_OBJ_LIST::Add(CLONE_OBJ* clone)
{
    // A clone already in a list would be linked twice and corrupt both chains.
    if (!m_list || !clone || Contains(clone)) return -1;
    m_list->Append(clone);
    return 0;
}

int16_t CLONE_OBJ_LIST::Remove(CLONE_OBJ* clone)
{
    // Contains also covers a null m_list, so Remove on a list without storage returns -1.
    if (!clone || !Contains(clone)) return -1;
    m_list->Remove(clone);
    return 0;
}

CLONE_OBJ* CLONE_OBJ_LIST::First()
{
    return m_list ? static_cast<CLONE_OBJ*>(m_list->First()) : nullptr;
}

CLONE_OBJ* CLONE_OBJ_LIST::Next()
{
    // Next takes no node, so it continues from where the List's last First or Next stopped.
    return m_list ? static_cast<CLONE_OBJ*>(m_list->Next()) : nullptr;
}

// ---- TIMED_SPRITE -----------------------------------------------------------------------------

TIMED_SPRITE::TIMED_SPRITE(GFXOBJ16_SURFACE* picture, uint16_t layer, int32_t x, int32_t y, int32_t count)
    : m_count(0), m_picture(nullptr)
{
    TIMED_SPRITE::Init(picture, layer, x, y, count);
}

TIMED_SPRITE::~TIMED_SPRITE()
{
    TIMED_SPRITE::Exit();
}

int16_t TIMED_SPRITE::Init(GFXOBJ16_SURFACE* picture, uint16_t layerValue, int32_t px, int32_t py, int32_t count)
{
    SetTypeFlags(OBJ_TYPE_SPRITE);
    SetStateBits(OBJ_ALWAYSSHOWN);
    // The sprite owns its picture from here on, even when the VOD cannot be made.
    m_picture = picture;
    m_count = count;
    // A null picture, or a VOD that reports failure, returns -1 with vod unset. CreateVOD then
    // fails too, but the picture is still freed in Exit.
    WOM_VOD_SPRITE* sprite = picture ? KNEW WOM_VOD_SPRITE(picture, static_cast<int16_t>(px), static_cast<int16_t>(py),
                                                           static_cast<uint8_t>(layerValue))
                                     : nullptr;
    if (!sprite) return -1;
    if (!sprite->IsOk()) {
        delete sprite;
        return -1;
    }
    vod = sprite;
    SetGfxObj(picture);
    SetLayer(layerValue);
    PlaceAt(px, py);
    return 0;
}

void TIMED_SPRITE::Exit()
{
    // gfxobj points at the owned picture, so it is cleared once the picture is deleted.
    DeleteVOD();
    delete m_picture;
    m_picture = nullptr;
    gfxobj = nullptr;
    OBJ_BASE::Exit();
}

int16_t TIMED_SPRITE::CreateVOD(int32_t originX, int32_t originY)
{
    // Without a VOD the controller would insert nothing into its view: report the failure.
    if (!vod) return -1;
    vod->SetPosition(static_cast<int16_t>(x - originX), static_cast<int16_t>(y - originY));
    SetStateBits(OBJ_HASVOD);
    return 0;
}

int16_t TIMED_SPRITE::Update()
{
    // Post-decrement: with count 2, Update sees 2, 1, 0, -1, so the sprite kills itself on the
    // fourth call. A count of 0 kills it on the second. The return value 2 reports the kill.
    int32_t before = m_count--;
    if (before < 0) {
        Kill();
        return 2;
    }
    return 0;
}

// ---- LINK_OBJ ---------------------------------------------------------------------------------

int16_t LINK_OBJ::Link(OBJ_BASE* object, uint32_t linkFlags)
{
    m_linked = object;
    m_linkFlags = linkFlags;
    SetTypeFlags(OBJ_TYPE_LINK);
    return 0;
}

int16_t LINK_OBJ::TimerTarget()
{
    // The result is the LINK_KILL bit of the flags, returned even when no object is linked.
    if ((m_linkFlags & LINK_KILL) && m_linked) m_linked->Kill();
    return static_cast<int16_t>(m_linkFlags & LINK_KILL);
}

// ---- ONESHOT_ANIM / TIMED_ANIM ----------------------------------------------------------------

namespace {
// A started animated VOD, or null when it cannot be made.
WOM_VOD_ANIMSPRITE* MakeAnimVOD(int32_t x, int32_t y, uint16_t layer, ANIM_SYSTEM* system, PTRARY* library,
                                int16_t first, int16_t last, uint32_t frameTime, uint32_t flags)
{
    // Callers get either null or a VOD that passed its own WOM_VOD check; a failed one is deleted
    // here.
    if (!library) return nullptr;
    WOM_VOD_ANIMSPRITE* v = KNEW WOM_VOD_ANIMSPRITE(static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                    static_cast<uint8_t>(layer), system, library, first, last,
                                                    frameTime, flags);
    if (v && !v->WOM_VOD::IsOk()) {
        delete v;
        v = nullptr;
    }
    return v;
}
} // namespace

ONESHOT_ANIM::ONESHOT_ANIM(ANIM_SYSTEM* system, uint16_t layerValue, PTRARY* library, int32_t px, int32_t py,
                           int16_t first, int16_t last, uint32_t frameTime)
{
    ONESHOT_ANIM::Init(system, layerValue, library, px, py, first, last, frameTime, ANIM_ONCE);
}

ONESHOT_ANIM::~ONESHOT_ANIM()
{
    ONESHOT_ANIM::Exit();
}

int16_t ONESHOT_ANIM::Init(ANIM_SYSTEM* system, uint16_t layerValue, PTRARY* library, int32_t px, int32_t py,
                           int16_t first, int16_t last, uint32_t frameTime, uint32_t animFlags)
{
    SetTypeFlags(OBJ_TYPE_SPRITE);
    SetStateBits(OBJ_ALWAYSSHOWN);
    // On failure Init returns before vod, layer or position are set. Update then kills the object
    // at once, because no animation is running.
    WOM_VOD_ANIMSPRITE* v = MakeAnimVOD(px, py, layerValue, system, library, first, last, frameTime, animFlags);
    if (!v) return -1;
    vod = v;
    SetLayer(layerValue);
    PlaceAt(px, py);
    // Started only after layer and position are set.
    v->Start();
    return 0;
}

void ONESHOT_ANIM::Exit()
{
    DeleteVOD();
    OBJ_BASE::Exit();
}

WOM_VOD_ANIMSPRITE* ONESHOT_ANIM::AnimVOD() const
{
    return static_cast<WOM_VOD_ANIMSPRITE*>(vod);
}

bool ONESHOT_ANIM::AnimRunning() const
{
    WOM_VOD_ANIMSPRITE* v = AnimVOD();
    return v && v->IsRunning();
}

int16_t ONESHOT_ANIM::CreateVOD(int32_t originX, int32_t originY)
{
    if (!vod) return -1;
    vod->SetPosition(static_cast<int16_t>(x - originX), static_cast<int16_t>(y - originY));
    SetStateBits(OBJ_HASVOD);
    return 0;
}

int16_t ONESHOT_ANIM::Update()
{
    // Once the animation stops, the VOD is parked at OBJ_OFFMAP before the object is killed.
    if (AnimRunning()) return 0;
    if (vod) vod->SetPosition(OBJ_OFFMAP, OBJ_OFFMAP);
    Kill();
    return 2;
}

TIMED_ANIM::TIMED_ANIM(ANIM_SYSTEM* system, uint16_t layerValue, PTRARY* library, int32_t px, int32_t py,
                       int16_t first, int16_t last, uint32_t frameTime, uint32_t animFlags)
    : m_timerFlags(0)
{
    // Same setup as ONESHOT_ANIM but with the caller's animation flags. Nothing ends the object
    // until StartTimer is called.
    ONESHOT_ANIM::Init(system, layerValue, library, px, py, first, last, frameTime, animFlags);
}

TIMED_ANIM::~TIMED_ANIM()
{
    TIMED_ANIM::Exit();
}

void TIMED_ANIM::Exit()
{
    m_timerFlags = 0;
    ONESHOT_ANIM::Exit();
}

void TIMED_ANIM::StartTimer(uint32_t ms)
{
    m_timer.Start(ms);
    m_timerFlags |= TIMEDANIM_TIMER;
}

int16_t TIMED_ANIM::Update()
{
    // Without StartTimer, Update never ends the object. The flag is cleared on the kill, so later
    // Updates do nothing.
    if (!(m_timerFlags & TIMEDANIM_TIMER) || !vod) return 0;
    if (AnimRunning() && m_timer.IsExpired()) {
        vod->SetPosition(OBJ_OFFMAP, OBJ_OFFMAP);
        Kill();
        m_timerFlags &= ~TIMEDANIM_TIMER;
        return 2;
    }
    return 0;
}

// ---- ONESHOT_SNDANIM --------------------------------------------------------------------------

ONESHOT_SNDANIM::ONESHOT_SNDANIM(ANIM_SYSTEM* system, uint16_t layerValue, PTRARY* library, int32_t px, int32_t py,
                                 const EFFECT_REQUEST& request)
{
    ONESHOT_SNDANIM::Init(system, layerValue, library, px, py, request);
}

ONESHOT_SNDANIM::~ONESHOT_SNDANIM()
{
    ONESHOT_SNDANIM::Exit();
}

int16_t ONESHOT_SNDANIM::Init(ANIM_SYSTEM* system, uint16_t layerValue, PTRARY* library, int32_t px, int32_t py,
                              const EFFECT_REQUEST& request)
{
    // The position is kept for later: the object is placed off the map until the delay has passed.
    m_x = static_cast<int16_t>(px);
    m_y = static_cast<int16_t>(py);
    m_delay = request.delay;
    m_sound = request.sound;
    m_phase = 1;
    SetStateBits(OBJ_ALWAYSSHOWN);
    WOM_VOD_ANIMSPRITE* v =
        MakeAnimVOD(px, py, layerValue, system, library, request.first, request.last, request.frameTime, ANIM_ONCE);
    if (!v) {
        LOG_Write(nullptr, LOG_ERROR, "ONESHOT_SNDANIM: WOM_VOD_ANIMSPRITE.");
        return -1;
    }
    vod = v;
    SetLayer(layerValue);
    SetTypeFlags(OBJ_TYPE_SPRITE);
    PlaceAt(OBJ_OFFMAP, OBJ_OFFMAP);
    return 0;
}

void ONESHOT_SNDANIM::Exit()
{
    DeleteVOD();
    OBJ_BASE::Exit();
}

WOM_VOD_ANIMSPRITE* ONESHOT_SNDANIM::AnimVOD() const
{
    return static_cast<WOM_VOD_ANIMSPRITE*>(vod);
}

int16_t ONESHOT_SNDANIM::CreateVOD(int32_t originX, int32_t originY)
{
    if (!vod) return -1;
    vod->SetPosition(static_cast<int16_t>(x - originX), static_cast<int16_t>(y - originY));
    SetStateBits(OBJ_HASVOD);
    return 0;
}

int16_t ONESHOT_SNDANIM::Update()
{
    if (m_phase == 1) {
        // The delay counts Updates: a delay of 0 starts the animation on the first Update, a delay
        // of 2 on the third.
        --m_delay;
        if (m_delay < 0) {
            m_phase = 2;
            if (vod) {
                PlaceAt(m_x, m_y);
                AnimVOD()->Start();
                // A sound of -1 means no sound, and the sound plays only if a playSound hook is
                // set.
                if (m_sound != -1 && FieldHooks.playSound) FieldHooks.playSound(m_sound);
            }
        }
        return 0;
    }
    // If Init made no VOD, the delay still runs out, and the object is then killed on the next
    // Update, returning 0 rather than 2.
    if (!vod) {
        Kill();
        return 0;
    }
    if (!AnimVOD()->IsRunning()) {
        vod->SetPosition(OBJ_OFFMAP, OBJ_OFFMAP);
        Kill();
        return 2;
    }
    return 0;
}
