/*
 * Checks OBJ_BASE's per-frame behaviour one piece at a time: 16-step directions where 0 points up
 * and 4 points right, sub-pixel motion with frame counts, wind drift, turning toward a point,
 * timers that own their targets, kill flags, braking, and the VOD that puts an object on a view.
 * Most tests drive an object frame by frame, calling MoveStep, TurnStep or TimerTick once per
 * frame and checking state after each call. SetUp builds the direction tables; the graphics
 * fixture adds a 565 display and a 48x32 picture for the VOD tests.
 */
#include "objbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "testsupport.h"
#include "wind.h"
#include "womview.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class ObjBaseTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Fills DirectionX and DirectionY, which DirectionHelpers reads directly.
        InitDirectionTables();
        testsupport::ClearLog();
    }
};

TEST_F(ObjBaseTest, DirectionHelpers)
{
    // Directions wrap modulo 16: 15 plus 1 is 0, and 0 minus 1 is 15.
    EXPECT_EQ(0, AddDirection(15, 1));
    EXPECT_EQ(15, AddDirection(0, -1));
    EXPECT_EQ(0, StepDirection(0, 0));
    // (-3,2), left and down, maps to 10; (1,-1), right and up, maps to 2; no step maps to 0.
    EXPECT_EQ(10, StepDirection(-3, 2));
    EXPECT_EQ(2, StepDirection(1, -1));
    // Entry 2 is exactly (1,-1), full length on both axes rather than the sine and cosine of 45
    // degrees. Entry 1 is compared exactly with the float sine of pi/8.
    EXPECT_EQ(1.0f, DirectionX[2]);
    EXPECT_EQ(-1.0f, DirectionY[2]);
    EXPECT_EQ(static_cast<float>(std::sin(static_cast<double>(static_cast<float>(M_PI / 8.0)))), DirectionX[1]);
    OBJ_BASE o;
    // SetDirection wraps 16 to 0, and Rotate wraps 5 minus 6 to 15.
    o.SetDirection(16);
    EXPECT_EQ(0, o.GetDirection());
    o.SetDirection(5);
    o.Rotate(-6);
    EXPECT_EQ(15, o.GetDirection());
}

// x after each of the frames, and the frame on which the movement ends (0 = not within them).
struct MotionCase {
    float vx;
    // Counts only frames on which the object moves; -1 sets no limit.
    int16_t frames;
    std::vector<int32_t> xs;
    int doneFrame;
};

TEST_F(ObjBaseTest, MotionTable)
{
    // Worked example, 0.5 for 4 frames: x gains 0.5 per call and shows the whole part, 0,1,1,2,...
    // Only calls where x changes are counted, so the fourth move ends on call 8 at x 4. -1.5 shows
    // truncation toward zero: -1.5 reads -1 and -4.5 reads -4. 0.25 for 1 frame first moves, and
    // finishes, on call 4.
    const MotionCase cases[] = {
        {0.5f, 4, {0, 1, 1, 2, 2, 3, 3, 4, 4}, 8},
        {-1.5f, -1, {-1, -3, -4, -6}, 0},
        {1.0f, 2, {1, 2, 2}, 2},
        {0.25f, 1, {0, 0, 0, 1, 1}, 4},
    };
    for (const MotionCase& c : cases) {
        OBJ_BASE o;
        o.SetVelocity(c.vx, 0.0f, c.frames);
        int done = 0;
        for (size_t f = 0; f < c.xs.size(); ++f) {
            o.MoveStep(nullptr);
            EXPECT_EQ(c.xs[f], o.GetX()) << "v " << c.vx << " frame " << f + 1;
            if (!done && o.IsMoveDone()) done = int(f) + 1;
        }
        EXPECT_EQ(c.doneFrame, done) << "v " << c.vx;
        // A finished move leaves the object stopped with zero velocity.
        if (c.doneFrame) {
            EXPECT_FALSE(o.IsMoving());
            EXPECT_EQ(0.0f, o.GetVelocityX());
        }
    }
}

TEST_F(ObjBaseTest, HalfSpeedCountsFramesOnlyWhenItMoves)
{
    OBJ_BASE o;
    o.SetVelocity(0.5f, 0.0f, 4);
    // The first call reaches only 0.5, no whole pixel, so MoveStep returns 0 and 4 frames remain;
    // the second call reaches 1 and is counted.
    EXPECT_EQ(0, o.MoveStep(nullptr));
    EXPECT_EQ(4, o.GetFramesLeft());
    EXPECT_EQ(1, o.MoveStep(nullptr));
    EXPECT_EQ(3, o.GetFramesLeft());
    EXPECT_TRUE(o.GetState() & OBJ_CHANGED);
}

TEST_F(ObjBaseTest, WindDriftAddsToTheVelocity)
{
    WIND wind(0, 0, 4, 2, 0.5f);  // east, 1 pixel per frame
    OBJ_BASE o;
    // There is no own velocity and no frame limit, so the 2 pixels after two calls come from the
    // wind alone.
    o.SetVelocityEndless(0.0f, 0.0f);
    o.MoveStep(&wind);
    o.MoveStep(&wind);
    EXPECT_EQ(2, o.GetX());
    EXPECT_EQ(0, o.GetY());
}

// A point at the given compass angle, 100 pixels from the object's centre (40, 40).
static void PointAt(double degrees, int32_t& px, int32_t& py)
{
    const double a = degrees * M_PI / 180.0;
    // 0 degrees is straight up (smaller y) and 90 is to the right, matching directions 0 and 4.
    px = static_cast<int32_t>(std::lround(40.0 + 100.0 * std::sin(a)));
    py = static_cast<int32_t>(std::lround(40.0 - 100.0 * std::cos(a)));
}

TEST_F(ObjBaseTest, TurnSignTable)
{
    // sign is +1 for clockwise (rising direction), -1 for counter-clockwise, and 0 when the point
    // already lies within the current direction. From direction 0, points at 11 and 355 degrees
    // count as ahead, but 13 and 347 do not. A point straight behind (0 degrees from direction 8)
    // turns clockwise. From direction 15, a point at 10 degrees is clockwise across the wrap.
    struct Case {
        int16_t direction;
        double degrees;
        int16_t sign;
    } cases[] = {
        {0, 0.0, 0},     {0, 13.0, 1},   {0, 355.0, 0},   {0, 347.0, -1}, {0, 11.0, 0},
        {4, 90.0, 0},    {4, 45.0, -1},  {4, 180.0, 1},   {8, 0.0, 1},    {12, 300.0, 1},
        {12, 250.0, -1}, {15, 10.0, 1},  {15, 300.0, -1}, {2, 200.0, 1},  {2, 250.0, -1},
    };
    for (const Case& c : cases) {
        OBJ_BASE o;
        o.SetDirection(c.direction);
        int32_t px, py;
        PointAt(c.degrees, px, py);
        EXPECT_EQ(c.sign, o.TurnSign(px, py)) << "direction " << c.direction << " toward " << c.degrees;
    }
}

// Counts UpdateGraphic calls, showing the picture is refreshed once per direction change.
class TurnCounter : public OBJ_BASE {
public:
    void UpdateGraphic() override { ++graphics; }
    int graphics = 0;
};

TEST_F(ObjBaseTest, TurnAtHalfSpeedStepsOnFramesThreeAndFive)
{
    TurnCounter o;
    o.StartTurn(2, 0.5f);
    // Half speed from 0 to 2: the steps land on frames 3 and 5. TurnStep is called only while
    // OBJ_TURNING is set, so frame 6 reads 0 because the turn has ended.
    const int16_t expectTurned[] = {0, 0, 1, 0, 1, 0};
    const int16_t expectDir[] = {0, 0, 1, 1, 2, 2};
    for (int f = 0; f < 6; ++f) {
        const bool turning = o.GetState() & OBJ_TURNING;
        const int16_t turned = turning ? o.TurnStep() : 0;
        EXPECT_EQ(expectTurned[f], turned) << "frame " << f + 1;
        EXPECT_EQ(expectDir[f], o.GetDirection()) << "frame " << f + 1;
    }
    EXPECT_FALSE(o.GetState() & OBJ_TURNING);
    // Two direction changes give two graphic updates, and the speed is reset once the target is
    // reached.
    EXPECT_EQ(2, o.graphics);
    EXPECT_EQ(0.0f, o.GetTurnSpeed());
}

TEST_F(ObjBaseTest, TurnsCounterClockwiseAndAtMostSixteenStepsAFrame)
{
    OBJ_BASE o;
    o.StartTurn(14, -2.5f);
    // -2.5 turns counter-clockwise and covers both steps from 0 to 14 in one call without passing
    // 14.
    EXPECT_EQ(1, o.TurnStep());
    EXPECT_EQ(14, o.GetDirection());
    EXPECT_FALSE(o.GetState() & OBJ_TURNING);

    OBJ_BASE fast;
    fast.SetDirection(3);
    fast.StartTurn(3, 40.0f);  // the target is where it stands: one full circle, then it ends
    // Even at speed 40 the turn stops after 16 steps, back on 3.
    EXPECT_EQ(1, fast.TurnStep());
    EXPECT_EQ(3, fast.GetDirection());
    EXPECT_FALSE(fast.GetState() & OBJ_TURNING);
}

TEST_F(ObjBaseTest, TurnTowardsReaimsUntilThePointIsAhead)
{
    OBJ_BASE o;
    int32_t px, py;
    PointAt(90.0, px, py);
    // The point is four steps away, but the target is set one step ahead, with OBJ_REAIM to aim
    // again. Within 20 frames the object reaches 4 and both flags clear.
    o.TurnTowards(px, py, 1.5f);
    EXPECT_TRUE(o.GetState() & OBJ_REAIM);
    EXPECT_EQ(1, o.GetTurnTarget());
    int frames = 0;
    while ((o.GetState() & OBJ_TURNING) && frames < 20) {
        o.TurnStep();
        ++frames;
    }
    EXPECT_EQ(4, o.GetDirection());
    EXPECT_FALSE(o.GetState() & (OBJ_TURNING | OBJ_REAIM));

    OBJ_BASE ahead;
    // 5 degrees lies within direction 0, so no turn starts.
    PointAt(5.0, px, py);
    ahead.TurnTowards(px, py, 1.0f);
    EXPECT_FALSE(ahead.GetState() & OBJ_TURNING);
}

class TimerTarget : public OBJ_BASE {
public:
    explicit TimerTarget(int* deleted, int* fired) : m_deleted(deleted), m_fired(fired) {}
    ~TimerTarget() override { ++*m_deleted; }
    // Returns 2 so the test can see that TimerExpired passed back the hook's value.
    int16_t TimerHook() override
    {
        ++*m_fired;
        return 2;
    }

private:
    int* m_deleted;
    int* m_fired;
};

TEST_F(ObjBaseTest, TimerFiresOnFrameNPlusOneAndDeletesItsTarget)
{
    int deleted = 0, fired = 0;
    OBJ_BASE o;
    // A count of 3 fires on the fourth TimerTick. TimerExpired then runs the hook, returns its 2
    // and deletes the target.
    o.StartTimer(3, new TimerTarget(&deleted, &fired));
    int frame = 0;
    int firedOn = 0;
    while (frame < 10 && !firedOn) {
        ++frame;
        if (o.TimerTick() && o.TimerExpired() == 2) firedOn = frame;
    }
    EXPECT_EQ(4, firedOn);
    EXPECT_EQ(1, fired);
    EXPECT_EQ(1, deleted);
    EXPECT_FALSE(o.GetState() & OBJ_TIMER);
    EXPECT_EQ(0, o.TimerExpired());  // no target any more

    // A running timer's target goes with the object.
    {
        OBJ_BASE other;
        other.StartTimer(5, new TimerTarget(&deleted, &fired));
    }
    // The target was deleted without its hook being called, so fired stays 1.
    EXPECT_EQ(2, deleted);
    EXPECT_EQ(1, fired);
}

TEST_F(ObjBaseTest, KillTwiceRequestsOnce)
{
    OBJ_BASE o;
    o.Kill();
    EXPECT_TRUE(o.GetState() & OBJ_KILL);
    EXPECT_TRUE(o.IsKilled());
    // With KILL cleared and DEAD set, Kill makes no new request, yet IsKilled still reports true
    // from DEAD alone.
    o.ClearStateBits(OBJ_KILL);
    o.SetStateBits(OBJ_DEAD);
    o.Kill();
    EXPECT_FALSE(o.GetState() & OBJ_KILL);
    EXPECT_TRUE(o.IsKilled());
}

TEST_F(ObjBaseTest, BrakeActionAndPositions)
{
    OBJ_BASE o;
    o.SetVelocityRaw(0.5f, -0.25f);
    // Brake moves each axis toward zero by the given amount and stops at zero rather than crossing
    // it: 0.5 and -0.25 less 0.75 give 0, while 2.0 and -1.5 less 0.5 give 1.5 and -1.0.
    o.Brake(0.75f);
    EXPECT_EQ(0.0f, o.GetVelocityX());  // stops at 0
    EXPECT_EQ(0.0f, o.GetVelocityY());
    o.SetVelocityRaw(2.0f, -1.5f);
    o.Brake(0.5f);
    EXPECT_EQ(1.5f, o.GetVelocityX());
    EXPECT_EQ(-1.0f, o.GetVelocityY());
    o.SetAction(7);  // outside 0..4: action 0 stops
    EXPECT_FALSE(o.IsMoving());
    o.SetAction(2);
    EXPECT_TRUE(o.IsMoving());
    // Action 2 moves with no frame limit.
    EXPECT_EQ(-1, o.GetFramesLeft());

    o.PlaceAt(10, 20);
    // MoveBy keeps (10,20) as the previous position, and RestorePosition returns to it.
    o.MoveBy(5, -5);
    EXPECT_EQ(15, o.GetX());
    EXPECT_EQ(15, o.GetY());
    EXPECT_EQ(10, o.GetPrevX());
    o.RestorePosition(0, 0);
    EXPECT_EQ(10, o.GetX());
    EXPECT_EQ(20, o.GetY());
    // CreateCloneList returns 0 and leaves a list in place.
    EXPECT_EQ(0, o.CreateCloneList());
    EXPECT_NE(nullptr, o.GetCloneList());
}

class ObjBaseGfxTest : public ObjBaseTest {
protected:
    void SetUp() override
    {
        ObjBaseTest::SetUp();
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_EQ(0, picture.Create(0, 0, 48, 32, GFXSYS_MEM_SYSTEM));
    }
    void TearDown() override
    {
        picture.Free();
        GFXSYS_Remove(sys);
    }
    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE picture;
};

TEST_F(ObjBaseGfxTest, CreateVODNeedsAPicture)
{
    OBJ_BASE o;
    // Without SetGfxObj there is nothing to show: -1, a warning, no VOD and zero width.
    EXPECT_EQ(-1, o.CreateVOD(0, 0));
    EXPECT_TRUE(testsupport::Logged(LOG_WARNING, "OBJ_BASE::CreateVOD: No gfxobj for sprite, leaving."));
    EXPECT_EQ(nullptr, o.GetVOD());
    EXPECT_EQ(0, o.GetWidth());

    o.SetGfxObj(&picture);
    o.SetLayer(0x102);
    o.PlaceAt(100, 70);
    // The VOD sits at the object's position less the given offset: (100,70) less (64,64) is
    // (36,6).
    ASSERT_EQ(0, o.CreateVOD(64, 64));
    ASSERT_NE(nullptr, o.GetVOD());
    EXPECT_TRUE(o.GetState() & OBJ_HASVOD);
    EXPECT_EQ(36, o.GetVOD()->GetX());
    EXPECT_EQ(6, o.GetVOD()->GetY());
    EXPECT_EQ(2, o.GetVOD()->GetLayer());  // the low byte of the layer
    EXPECT_EQ(48, o.GetWidth());
    RECTANGLE r;
    o.GetRect(&r);
    EXPECT_EQ(48, r.W());
    EXPECT_EQ(32, r.H());

    // SetPosition sets a new offset, and MoveBy reuses the last one: (200,100) moved by (-10,4) is
    // (190,104), which less 64 gives (126,40).
    o.SetPosition(200, 100, 64, 64);
    EXPECT_EQ(136, o.GetVOD()->GetX());
    o.MoveBy(-10, 4);
    EXPECT_EQ(126, o.GetVOD()->GetX());
    EXPECT_EQ(40, o.GetVOD()->GetY());
}

TEST_F(ObjBaseGfxTest, DeleteVODTakesItOutOfItsView)
{
    WOM_VIEW view(0, 0, 640, 576, 4);
    ASSERT_TRUE(view.IsOk());
    OBJ_BASE* o = new OBJ_BASE;
    o->SetGfxObj(&picture);
    o->SetLayer(1);
    ASSERT_EQ(0, o->CreateVOD(0, 0));
    // The VOD goes on layer 1 of a bare view, so its node count can be read before and after.
    ASSERT_TRUE(view.Insert(o->GetVOD()));
    o->SetStateBits(OBJ_SHOWN);
    EXPECT_EQ(1u, view.GetLayer(1)->GetCount());
    // DeleteVOD unlinks the node from its layer and clears OBJ_SHOWN and OBJ_HASVOD.
    o->DeleteVOD();
    EXPECT_EQ(0u, view.GetLayer(1)->GetCount());
    EXPECT_FALSE(o->GetState() & (OBJ_SHOWN | OBJ_HASVOD));

    // Deleting a shown object leaves no dangling node in the view either.
    ASSERT_EQ(0, o->CreateVOD(0, 0));
    ASSERT_TRUE(view.Insert(o->GetVOD()));
    o->Delete();
    EXPECT_EQ(0u, view.GetLayer(1)->GetCount());
    // An empty head as well as a zero count shows the node was unlinked, not just uncounted.
    EXPECT_EQ(nullptr, view.GetLayer(1)->GetHead());
}
} // namespace
