/*
 * Exercises the battlefield effect objects (timed sprites, one-shot, timed and sound animations,
 * link objects) and the clone lists that keep objects placed relative to an owner. The fixture
 * does four things: it starts a test clock, creates a double-buffered graphics system, builds a
 * three-frame picture library, and routes the field's sound hook into a vector. Each test drives
 * an object through Update calls and checks two things: the return code (0 while the object lives,
 * 2 on the pass that kills it) and IsKilled.
 */
#include "clone.h"

#include <gtest/gtest.h>

#include <vector>

#include "anim.h"
#include "display.h"
#include "fieldhook.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "ptime.h"
#include "ptrary.h"
#include "womview.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Records every sound id handed to the playSound hook, in order; SetUp empties it so each test
// sees only its own sounds.
std::vector<int16_t> g_sounds;
void PlaySound(int16_t s) { g_sounds.push_back(s); }

class EffectTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Direction tables are set up before any object is built, and the log is cleared so Logged
        // checks match only this test's messages.
        InitDirectionTables();
        testsupport::ClearLog();
        g_sounds.clear();
        // The hooks are reset to their defaults before playSound is set, so a hook left by another
        // test cannot fire here; TearDown resets them again.
        FieldHooks = FIELD_HOOKS();
        FieldHooks.playSound = PlaySound;
        // With the test clock, time moves only through AdvanceTestClock, so the timer steps below
        // are exact.
        plat::UseTestClock(1000);
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        // The animations built from &library draw their frames from these three 8x8 surfaces; the
        // fixture keeps the pointers and deletes them in TearDown.
        for (int i = 0; i < 3; ++i) {
            frames[i] = new GFXOBJ16_SURFACE;
            ASSERT_EQ(0, frames[i]->Create(0, 0, 8, 8, GFXSYS_MEM_SYSTEM));
            library.Add(frames[i]);
        }
    }
    void TearDown() override
    {
        for (GFXOBJ16_SURFACE* f : frames) delete f;
        GFXSYS_Remove(sys);
        FieldHooks = FIELD_HOOKS();
        plat::UseRealClock();
    }
    // Gives the timed sprites a 16x16 picture to build their VOD from.
    GFXOBJ16_SURFACE* NewPicture()
    {
        GFXOBJ16_SURFACE* p = new GFXOBJ16_SURFACE;
        EXPECT_EQ(0, p->Create(0, 0, 16, 16, GFXSYS_MEM_SYSTEM));
        return p;
    }

    GfxSystem* sys = nullptr;
    PTRARY library{8, 0};
    GFXOBJ16_SURFACE* frames[3] = {};
};

// With count N, passes 1 to N+1 return 0 and leave the sprite alive, and pass N+2 returns 2 and
// kills it. For example, count 3 gives four quiet passes, and the fifth kills it.
TEST_F(EffectTest, TimedSpriteWithCountNIsKilledOnPassNPlus2)
{
    for (int32_t count : {0, 1, 3}) {
        TIMED_SPRITE s(NewPicture(), 3, 100, 50, count);
        ASSERT_NE(nullptr, s.GetVOD());
        EXPECT_EQ(100, s.GetX());
        EXPECT_NE(0u, s.GetState() & OBJ_ALWAYSSHOWN);
        EXPECT_EQ(uint32_t(OBJ_TYPE_SPRITE), s.GetTypeFlags());
        for (int pass = 1; pass <= count + 1; ++pass) {
            EXPECT_EQ(0, s.Update()) << count << " pass " << pass;
            EXPECT_EQ(0, s.IsKilled()) << count << " pass " << pass;
        }
        EXPECT_EQ(2, s.Update());
        EXPECT_EQ(1, s.IsKilled());
    }
}

// CreateVOD subtracts the origin from the sprite's position: x 100 with origin 64 gives 36, and y
// 50 with origin 0 stays 50.
TEST_F(EffectTest, TimedSpriteCreateVODPlacesTheSpriteByTheOrigin)
{
    TIMED_SPRITE s(NewPicture(), 3, 100, 50, 0);
    EXPECT_EQ(0, s.CreateVOD(64, 0));
    EXPECT_EQ(36, s.GetVOD()->GetX());
    EXPECT_EQ(50, s.GetVOD()->GetY());
    EXPECT_NE(0u, s.GetState() & OBJ_HASVOD);
    // Without a picture there is no VOD, and the controller is told so.
    TIMED_SPRITE empty(nullptr, 3, 0, 0, 0);
    EXPECT_EQ(nullptr, empty.GetVOD());
    EXPECT_EQ(-1, empty.CreateVOD(0, 0));
}

// During the request's delay of 5 the animation stays in phase 1 and off the map. Pass 6 does
// three things: it moves the animation and its VOD to (200, 300), switches to phase 2, and plays
// sound 9 once. After that it lives while the sprite runs, and the first Update after Stop returns
// 2, kills it and sends the VOD back off the map.
TEST_F(EffectTest, SoundAnimationWithDelay5StartsOnPass6AtItsPlace)
{
    EFFECT_REQUEST req{0, 2, 100, 5, 9};
    ONESHOT_SNDANIM a(nullptr, 4, &library, 200, 300, req);
    ASSERT_NE(nullptr, a.GetVOD());
    EXPECT_EQ(OBJ_OFFMAP, a.GetX());
    EXPECT_EQ(OBJ_OFFMAP, a.GetVOD()->GetX());
    for (int pass = 1; pass <= 5; ++pass) {
        EXPECT_EQ(0, a.Update());
        EXPECT_EQ(1, a.GetPhase()) << pass;
        EXPECT_EQ(OBJ_OFFMAP, a.GetX()) << pass;
    }
    EXPECT_TRUE(g_sounds.empty());
    EXPECT_EQ(0, a.Update());
    EXPECT_EQ(2, a.GetPhase());
    EXPECT_EQ(200, a.GetX());
    EXPECT_EQ(300, a.GetY());
    EXPECT_EQ(200, a.GetVOD()->GetX());
    EXPECT_EQ(300, a.GetVOD()->GetY());
    ASSERT_EQ(1u, g_sounds.size());
    EXPECT_EQ(9, g_sounds[0]);
    WOM_VOD_ANIMSPRITE* v = static_cast<WOM_VOD_ANIMSPRITE*>(a.GetVOD());
    EXPECT_EQ(1, v->IsRunning());
    EXPECT_EQ(0, a.Update());
    v->Stop();
    EXPECT_EQ(2, a.Update());
    EXPECT_EQ(1, a.IsKilled());
    EXPECT_EQ(OBJ_OFFMAP, a.GetVOD()->GetX());
}

// Without a library no VOD is made, and the error is logged at construction. With delay 1, two
// Updates leave the object alive, and the third kills it while still returning 0; sound -1 is
// never played.
TEST_F(EffectTest, SoundAnimationWithoutVODLogsAndKillsItselfAfterTheDelay)
{
    EFFECT_REQUEST req{0, 2, 100, 1, -1};
    ONESHOT_SNDANIM a(nullptr, 4, nullptr, 10, 10, req);
    EXPECT_TRUE(testsupport::Logged(LOG_ERROR, "ONESHOT_SNDANIM: WOM_VOD_ANIMSPRITE."));
    EXPECT_EQ(nullptr, a.GetVOD());
    EXPECT_EQ(-1, a.CreateVOD(0, 0));
    a.Update();
    a.Update();
    EXPECT_EQ(0, a.IsKilled());
    EXPECT_EQ(0, a.Update());
    EXPECT_EQ(1, a.IsKilled());
    EXPECT_TRUE(g_sounds.empty());
}

// The animation starts running at construction and ends on the first Update after its sprite
// stops.
TEST_F(EffectTest, OneShotAnimationEndsWhenItStops)
{
    ONESHOT_ANIM a(nullptr, 2, &library, 5, 6, 0, 2, 50);
    ASSERT_NE(nullptr, a.GetVOD());
    WOM_VOD_ANIMSPRITE* v = static_cast<WOM_VOD_ANIMSPRITE*>(a.GetVOD());
    EXPECT_EQ(1, v->IsRunning());
    EXPECT_EQ(0, a.Update());
    v->Stop();
    EXPECT_EQ(2, a.Update());
    EXPECT_EQ(1, a.IsKilled());
}

// Before StartTimer, Update only returns 0. The timer is 3000 ms: at +2999 ms the animation lives,
// and at +3001 ms Update returns 2, kills it and clears TIMEDANIM_TIMER. A later Update returns 0
// again.
TEST_F(EffectTest, TimedAnimationIsKilledOnTheFirstPassAfterItsTimer)
{
    TIMED_ANIM a(nullptr, 2, &library, 5, 6, 0, 2, 50, 0);
    ASSERT_NE(nullptr, a.GetVOD());
    EXPECT_EQ(0, a.Update());  // no timer: plays until its owner kills it
    a.StartTimer(3000);
    EXPECT_EQ(uint32_t(TIMEDANIM_TIMER), a.GetTimerFlags());
    plat::AdvanceTestClock(2999);
    EXPECT_EQ(0, a.Update());
    EXPECT_EQ(0, a.IsKilled());
    plat::AdvanceTestClock(2);
    EXPECT_EQ(2, a.Update());
    EXPECT_EQ(1, a.IsKilled());
    EXPECT_EQ(0u, a.GetTimerFlags());
    EXPECT_EQ(0, a.Update());
}

// With flags 0, TimerTarget returns 0 and leaves the target alone; with LINK_KILL, it returns 1
// and kills the target.
TEST_F(EffectTest, LinkObjectKillsItsLinkedObjectWhenAsked)
{
    OBJ_BASE target;
    LINK_OBJ keep;
    keep.Link(&target, 0);
    EXPECT_EQ(uint32_t(OBJ_TYPE_LINK), keep.GetTypeFlags());
    EXPECT_EQ(0, keep.TimerTarget());
    EXPECT_EQ(0, target.IsKilled());
    LINK_OBJ kill;
    kill.Link(&target, LINK_KILL);
    EXPECT_EQ(1, kill.TimerTarget());
    EXPECT_EQ(1, target.IsKilled());
}

// A clone that counts its destruction.
int g_clonesDeleted = 0;
// Counts deletions so the test can tell which clones the list deleted itself.
class CountedClone : public CLONE_OBJ {
public:
    CountedClone(OBJ_BASE* t, int16_t dx, int16_t dy, uint32_t f) : CLONE_OBJ(t, dx, dy, f) {}
    ~CountedClone() override { ++g_clonesDeleted; }
};

// Add rejects a clone already in the list with -1. Deinit deletes only the clone flagged
// CLONE_DELETE_WITH_LIST and empties the list; the list's destructor then deletes nothing more.
// The kept clone comes back unlinked (next null) with its target unchanged.
TEST(CloneList, DeinitDeletesOnlyFlaggedClones)
{
    g_clonesDeleted = 0;
    OBJ_BASE a, b;
    CountedClone* kept = new CountedClone(&a, 1, 2, 0);
    CountedClone* owned = new CountedClone(&b, 3, 4, CLONE_DELETE_WITH_LIST);
    {
        CLONE_OBJ_LIST list;
        ASSERT_TRUE(list.IsInitialised());
        EXPECT_EQ(0, list.Add(kept));
        EXPECT_EQ(-1, list.Add(kept));
        EXPECT_EQ(0, list.Add(owned));
        list.Deinit();
        EXPECT_FALSE(list.IsInitialised());
        EXPECT_EQ(1, g_clonesDeleted);
        EXPECT_EQ(0u, list.GetCount());
    }
    EXPECT_EQ(1, g_clonesDeleted);
    EXPECT_EQ(nullptr, kept->GetNext());
    EXPECT_EQ(&a, kept->GetTarget());
    delete kept;
}

// Each clone puts its target at the owner's position plus the clone's offset. Owner (100, 200)
// puts the marker at offset (0, -16), that is (100, 184). SetPosition to x 148 gives the marker
// 148 and the frame 146, and MoveBy(-48, 48) brings the marker to (100, 232). Once removed, the
// frame stays at 98 while the marker follows to 101, and RemoveAllClones kills only the marker
// that was still listed.
TEST(CloneList, ClonesFollowTheirObject)
{
    InitDirectionTables();
    OBJ_BASE owner, marker, frame;
    ASSERT_EQ(0, owner.CreateCloneList());
    CLONE_OBJ toMarker(&marker, 0, -16, 0);
    CLONE_OBJ toFrame(&frame, -2, -2, 0);
    owner.PlaceAt(100, 200);
    EXPECT_EQ(0, owner.AddClone(nullptr, &toMarker, 0, 0));
    EXPECT_EQ(0, owner.AddClone(nullptr, &toFrame, 0, 0));
    EXPECT_EQ(100, marker.GetX());
    EXPECT_EQ(184, marker.GetY());
    owner.SetPosition(148, 200, 0, 0);
    EXPECT_EQ(148, marker.GetX());
    EXPECT_EQ(146, frame.GetX());
    owner.MoveBy(-48, 48);
    EXPECT_EQ(100, marker.GetX());
    EXPECT_EQ(232, marker.GetY());
    EXPECT_EQ(0, owner.RemoveClone(nullptr, &toFrame));
    EXPECT_EQ(-1, owner.RemoveClone(nullptr, &toFrame));
    owner.MoveBy(1, 0);
    EXPECT_EQ(101, marker.GetX());
    EXPECT_EQ(98, frame.GetX());
    owner.RemoveAllClones(nullptr, 0);
    EXPECT_EQ(1, marker.IsKilled());
    EXPECT_EQ(0, frame.IsKilled());
}

} // namespace
