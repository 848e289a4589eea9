#include "anim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blmem.h"
#include "gfxobj16.h"
#include "libtest.h"
#include "ptime.h"
#include "ptrary.h"

namespace {
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::Logged;
using testsupport::NothingLogged;

// An animation that records its hooks and the frames it showed.
class ProbeAnim : public ANIM {
public:
    using ANIM::ANIM;
    ~ProbeAnim() override
    {
        if (alive)
            *alive = false;
    }
    void OnFrameChanged() override { shown.push_back(m_current); }
    void OnFinished() override { ++finished; }
    void OnWrap() override { ++wraps; }

    std::vector<int16_t> shown;
    int finished = 0;
    int wraps = 0;
    bool* alive = nullptr;
};

// A pointer array that knows how many bytes its element 0 spans, as a file container does.
class SpannedLibrary : public PTRARY {
public:
    SpannedLibrary(int32_t capacity, uint32_t span) : PTRARY(capacity, 0), m_span(span) {}
    uint32_t GetElementSpan(int32_t index) const override { return index == 0 && GetAt(0) ? m_span : 0; }

private:
    uint32_t m_span;
};

// Seven frame pictures in a non-owning library of eight slots; slot 7 stays empty.
class AnimTest : public testing::Test {
protected:
    void SetUp() override
    {
        plat::UseTestClock(1000);
        testsupport::ClearLog();
        for (int i = 0; i < 7; ++i)
            ASSERT_EQ(i, library.Add(&frames[i]));
    }
    void TearDown() override { plat::UseRealClock(); }

    GFXOBJ16_SURFACE* Frame(int i) { return &frames[i]; }

    GFXOBJ16_SURFACE frames[7];
    PTRARY library{8, 0};
};

TEST_F(AnimTest, SetupLeavesTheAnimationStoppedOnItsFirstFrame)
{
    struct Case {
        int16_t first, last;
        uint32_t flags;
        int16_t wantFirst, wantLast, wantStep;
    };
    const Case cases[] = {
        {2, 5, 0, 2, 5, 1},
        {2, 5, ANIM_RUNNING, 2, 5, 1},                 // running is not kept
        {3, 6, ANIM_REVERSE | ANIM_ONCE, 3, 6, -1},
        {1, 40, 0, 1, 7, 1},                            // last limited to the last slot
        {30, 40, ANIM_RUNNING, 7, 7, 1},
        {1, 8, 0, 1, 7, 1},                             // capacity itself is past the end
        {-2, 3, 0, -2, 3, 1},                           // below 0: no picture, no clamp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " flags " << c.flags);
        ANIM a(&library, c.first, c.last, 100, c.flags);
        EXPECT_EQ(1u, a.IsOk());
        EXPECT_EQ(0, a.IsRunning());
        EXPECT_EQ(ANIM_STOPPED, a.GetFlags() & (ANIM_STOPPED | ANIM_RUNNING));
        EXPECT_EQ(c.flags & (ANIM_ONCE | ANIM_REVERSE), a.GetFlags() & (ANIM_ONCE | ANIM_REVERSE));
        EXPECT_EQ(c.wantFirst, a.GetFirst());
        EXPECT_EQ(c.wantLast, a.GetLast());
        EXPECT_EQ(c.wantStep, a.GetStep());
        EXPECT_EQ(c.wantFirst, a.GetFrame());
        EXPECT_EQ(library.GetAt(c.wantFirst), a.GetPicture());   // null past the library
        EXPECT_EQ(0, a.Tick(plat::GetTickCount() + 1000));       // stopped: never due
    }
}

TEST_F(AnimTest, FrameSequences)
{
    struct Case {
        const char* name;
        int16_t first, last;
        uint32_t flags;
        int steps;
        std::vector<int16_t> shown;   // frames shown, Start included
        int wraps, finished;
        int16_t endFrame;
        int endPicture;               // frame whose picture is held at the end
        bool running;
    };
    const Case cases[] = {
        {"forward loop", 0, 2, 0, 5, {0, 1, 2, 0, 1, 2}, 1, 0, 2, 2, true},
        {"reverse loop", 3, 6, ANIM_REVERSE, 5, {3, 6, 5, 4, 3, 6}, 2, 0, 6, 6, true},
        {"single frame loop", 4, 4, 0, 3, {4, 4, 4, 4}, 3, 0, 4, 4, true},
        {"single frame once", 4, 4, ANIM_ONCE, 1, {4}, 0, 1, 5, 4, false},
        {"forward once", 1, 3, ANIM_ONCE, 3, {1, 2, 3}, 0, 1, 4, 3, false},
        {"reverse once", 3, 5, ANIM_ONCE | ANIM_REVERSE, 1, {3}, 0, 1, 2, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeAnim a(&library, c.first, c.last, 50, c.flags);
        a.Start();
        for (int i = 0; i < c.steps; ++i)
            a.NextFrame();
        EXPECT_EQ(c.shown, a.shown);
        EXPECT_EQ(c.wraps, a.wraps);
        EXPECT_EQ(c.finished, a.finished);
        EXPECT_EQ(c.endFrame, a.GetFrame());
        EXPECT_EQ(Frame(c.endPicture), a.GetPicture());
        EXPECT_EQ(c.running ? 1 : 0, a.IsRunning());
    }
}

TEST_F(AnimTest, StoppedAnimationMovesItsFrameNumberButShowsNothing)
{
    ProbeAnim a(&library, 0, 2, 50, 0);
    a.NextFrame();
    a.NextFrame();
    a.NextFrame();
    EXPECT_EQ(3, a.GetFrame());    // beyond last, not wrapped
    EXPECT_TRUE(a.shown.empty());
    EXPECT_EQ(0, a.wraps);
    EXPECT_EQ(Frame(0), a.GetPicture());
}

TEST_F(AnimTest, ResumeContinuesWhereItStopped)
{
    ProbeAnim a(&library, 0, 5, 50, 0);
    a.Start();
    a.NextFrame();
    a.NextFrame();
    a.Stop();
    EXPECT_EQ(0, a.IsRunning());
    a.Resume();
    EXPECT_EQ(1, a.IsRunning());
    EXPECT_EQ(2, a.GetFrame());
    a.NextFrame();
    EXPECT_EQ(3, a.GetFrame());
    EXPECT_EQ(Frame(3), a.GetPicture());
    EXPECT_EQ((std::vector<int16_t>{0, 1, 2, 3}), a.shown);
}

TEST_F(AnimTest, TickIsDueAfterTheDelayAcrossTheCounterWrap)
{
    for (uint32_t start : {1000u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(start);
        plat::UseTestClock(start);
        ANIM a(&library, 0, 3, 100, 0);
        a.Start();
        EXPECT_EQ(0, a.Tick(start + 99));
        EXPECT_EQ(1, a.Tick(start + 100));
        EXPECT_EQ(1, a.Tick(start + 150));
        // A new delay applies from the next frame change only.
        a.SetDelay(300);
        EXPECT_EQ(1, a.Tick(start + 100));
        plat::AdvanceTestClock(100);
        a.NextFrame();
        EXPECT_EQ(0, a.Tick(start + 399));
        EXPECT_EQ(1, a.Tick(start + 400));
        // Resume restarts the delay.
        a.Stop();
        EXPECT_EQ(0, a.Tick(start + 400));
        plat::AdvanceTestClock(1000);
        a.Resume();
        EXPECT_EQ(0, a.Tick(start + 1100 + 299));
        EXPECT_EQ(1, a.Tick(start + 1100 + 300));
    }
}

TEST_F(AnimTest, SetStepTakesEffectOnTheNextFrame)
{
    ANIM a(&library, 0, 6, 50, 0);
    a.Start();
    a.SetStep(2);
    a.NextFrame();
    a.NextFrame();
    EXPECT_EQ(4, a.GetFrame());
    a.NextFrame();   // 6
    a.NextFrame();   // 8 > last: wraps to first
    EXPECT_EQ(0, a.GetFrame());
}

TEST_F(AnimTest, DescriptorRecords)
{
    // Record: first 2, last 5, 4 unread bytes, delay 0x00000120, flags 12.
    uint8_t record[ANIM_DESC_SIZE] = {2, 0, 5, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0x20, 0x01, 0, 0, 12, 0, 0, 0};
    const ANIM_DESC d = ANIM_ReadDesc(record);
    EXPECT_EQ(2, d.first);
    EXPECT_EQ(5, d.last);
    EXPECT_EQ(0x120u, d.delay);
    EXPECT_EQ(12u, d.flags);

    ANIM fromDesc(&library, d);
    EXPECT_EQ(2, fromDesc.GetFirst());
    EXPECT_EQ(5, fromDesc.GetLast());
    EXPECT_EQ(0x120u, fromDesc.GetDelay());
    EXPECT_EQ(-1, fromDesc.GetStep());

    // A library whose element 0 is the record, read only when the library vouches for its 16
    // bytes: a 12-byte element 0 once was read 4 bytes past its block.
    struct SpanCase {
        uint32_t span;   // what the library says element 0 spans (0: a plain array, unknown)
        bool read;
    };
    const SpanCase spans[] = {{16, true}, {40, true}, {15, false}, {12, false}, {0, false}};
    for (const SpanCase& c : spans) {
        SCOPED_TRACE(c.span);
        testsupport::ClearLog();
        SpannedLibrary lib(4, c.span);
        lib.Add(record);
        lib.Add(&frames[0]);
        lib.Add(&frames[1]);
        ANIM fromLib(&lib);
        if (c.read) {
            EXPECT_EQ(2, fromLib.GetFirst());
            EXPECT_EQ(3, fromLib.GetLast());   // limited to the last slot
            EXPECT_EQ(0x120u, fromLib.GetDelay());
            EXPECT_EQ(Frame(1), fromLib.GetPicture());
            EXPECT_EQ(0, testsupport::LoggedCount());
        } else {
            EXPECT_EQ(0, fromLib.GetFirst());
            EXPECT_EQ(0, fromLib.GetLast());
            EXPECT_EQ(0u, fromLib.GetDelay());
            EXPECT_TRUE(Logged(LOG_ERROR, "ANIM: Animation record of"));
        }
    }

    // No record, no library: an empty animation over frame 0.
    PTRARY empty(2, 0);
    ANIM noRecord(&empty);
    EXPECT_EQ(0, noRecord.GetFirst());
    EXPECT_EQ(0, noRecord.GetLast());
    EXPECT_EQ(nullptr, noRecord.GetPicture());
    ANIM none;
    EXPECT_EQ(0u, none.IsOk());
    EXPECT_EQ(0u, none.GetFlags());
    EXPECT_EQ(nullptr, none.GetPicture());
    none.Start();
    none.NextFrame();
    EXPECT_EQ(nullptr, none.GetPicture());
}

// ---- animation system ---------------------------------------------------------------------------

TEST_F(AnimTest, SystemTicksAtMostOncePerPeriod)
{
    ANIM_SYSTEM sys(4, 8, 50);
    ASSERT_EQ(1u, sys.IsReady());
    ProbeAnim fast(&library, 0, 3, 0, 0);     // delay 0: every system tick
    ProbeAnim slow(&library, 0, 3, 120, 0);
    ProbeAnim idle(&library, 0, 3, 0, 0);     // never started
    sys.AddAnim(&fast);
    sys.AddAnim(&slow);
    sys.AddAnim(&idle);
    fast.Start();
    slow.Start();

    EXPECT_EQ(0, sys.TickAll());              // the period has not passed yet
    plat::AdvanceTestClock(50);
    EXPECT_EQ(1, sys.TickAll());              // fast only
    EXPECT_EQ(0, sys.TickAll());              // twice within the period: nothing
    plat::AdvanceTestClock(49);
    EXPECT_EQ(0, sys.TickAll());
    plat::AdvanceTestClock(1);
    EXPECT_EQ(1, sys.TickAll());              // 100 ms: slow still waits
    plat::AdvanceTestClock(50);
    EXPECT_EQ(2, sys.TickAll());              // 150 ms: both
    EXPECT_EQ(3, fast.GetFrame());
    EXPECT_EQ(1, slow.GetFrame());
    EXPECT_EQ(0, idle.GetFrame());
    // A long pause still advances each animation by one frame only.
    plat::AdvanceTestClock(10000);
    EXPECT_EQ(2, sys.TickAll());
    EXPECT_EQ(0, fast.GetFrame());
    EXPECT_EQ(2, slow.GetFrame());
    EXPECT_EQ(0, sys.RemoveAnim(&fast, 0));
    EXPECT_EQ(0, sys.RemoveAnim(&slow, 0));
    EXPECT_EQ(0, sys.RemoveAnim(&idle, 0));
}

TEST_F(AnimTest, SystemListsNeverOwnTheirElements)
{
    const uint32_t before = testsupport::TrackedBlocks();
    bool aliveA = true, aliveB = true;
    auto* a = KNEW ProbeAnim(&library, 0, 1, 0, 0);
    auto* b = KNEW ProbeAnim(&library, 0, 1, 0, 0);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    a->alive = &aliveA;
    b->alive = &aliveB;
    {
        ANIM_SYSTEM sys(2, 2, 50);
        ProbeAnim c(&library, 0, 1, 0, 0);
        sys.AddAnim(a);
        sys.AddAnim(b);
        EXPECT_TRUE(NothingLogged("ANIM_SYSTEM: anim_list is full"));
        sys.AddAnim(&c);   // full: ignored, with a warning
        EXPECT_TRUE(Logged(LOG_WARNING, "ANIM_SYSTEM: anim_list is full (2), animation not added."));
        EXPECT_EQ(2, sys.GetAnimList()->Count());
        EXPECT_EQ(-1, sys.GetAnimList()->IndexOf(&c));

        EXPECT_EQ(0, sys.RemoveAnim(a, 0));
        EXPECT_TRUE(aliveA);
        EXPECT_EQ(-1, sys.RemoveAnim(a, 0));   // no longer in the list
        EXPECT_EQ(0, sys.RemoveAnim(b, 1));
        EXPECT_FALSE(aliveB);
        EXPECT_EQ(0, sys.GetAnimList()->Count());

        // Libraries: added, removed by index and by pointer, never deleted.
        PTRARY lib2(1, 0);
        sys.AddLibrary(&library);
        sys.AddLibrary(&lib2);
        EXPECT_EQ(2, sys.GetLibList()->Count());
        EXPECT_EQ(0, sys.RemoveLibraryAt(0));
        EXPECT_EQ(-1, sys.RemoveLibraryAt(5));
        EXPECT_EQ(0, sys.RemoveLibrary(&lib2));
        EXPECT_EQ(-1, sys.RemoveLibrary(&lib2));

        // Still registered when the system goes.
        sys.AddAnim(a);
        sys.AddLibrary(&library);
    }
    EXPECT_TRUE(aliveA);
    EXPECT_EQ(7, library.Count());
    delete a;
    EXPECT_FALSE(aliveA);
    EXPECT_EQ(before, testsupport::TrackedBlocks());
}

TEST_F(AnimTest, SystemWithoutItsListsIsNotReady)
{
    struct Case {
        int32_t libs, anims;
        const char* line;
    };
    const Case cases[] = {
        {-1, 10, "ANIM_SYSTEM: Cannot alloc lib_list."},
        {10, -1, "ANIM_SYSTEM: Cannot alloc anim_list."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testsupport::ClearLog();
        ANIM_SYSTEM sys(c.libs, c.anims, 50);
        EXPECT_EQ(0u, sys.IsReady());
        EXPECT_TRUE(Logged(LOG_ERROR, c.line));
        // Every operation is harmless on a system that is not ready.
        ProbeAnim a(&library, 0, 1, 0, 0);
        sys.AddAnim(&a);
        sys.AddLibrary(&library);
        plat::AdvanceTestClock(100);
        EXPECT_EQ(0, sys.TickAll());
        EXPECT_EQ(-1, sys.RemoveAnim(&a, 0));
    }
}

// A library whose slots are all full loops through every frame without a missing one: the last
// frame is capacity - 1, so no step lands on the slot past the end.
TEST_F(AnimTest, LoopOverAFullLibraryNeverShowsAMissingFrame)
{
    PTRARY full(7, 0);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(i, full.Add(&frames[i]));
    for (uint32_t flags : {0u, uint32_t(ANIM_REVERSE)}) {
        SCOPED_TRACE(flags);
        ANIM a(&full, 0, 7, 0, flags);
        a.Start();
        for (int step = 0; step < 20; ++step) {
            EXPECT_NE(nullptr, a.GetPicture()) << "frame " << a.GetFrame();
            a.NextFrame();
        }
    }
}

// Animations whose hooks take them out of the system, or delete them, in the middle of a
// TickAll: the walk goes on to the others, and nothing touches a deleted animation.
class SelfRemovingAnim : public ANIM {
public:
    enum Mode { None, DeleteOnWrap, DeleteOnFrame, DeleteOnFinish, RemoveOnFrame };
    SelfRemovingAnim(PTRARY* library, uint32_t flags, ANIM_SYSTEM* system, bool* gone)
        : ANIM(library, 0, 0, 0, flags), m_system(system), m_gone(gone)
    {
    }
    ~SelfRemovingAnim() override { *m_gone = true; }
    void OnWrap() override { Act(DeleteOnWrap); }
    void OnFrameChanged() override
    {
        ++frames;
        if (!Act(DeleteOnFrame))
            Act(RemoveOnFrame);   // not after a delete: the object is gone
    }
    void OnFinished() override { Act(DeleteOnFinish); }
    Mode mode = None;
    int frames = 0;

private:
    bool Act(Mode when)
    {
        if (mode != when)
            return false;
        mode = None;
        m_system->RemoveAnim(this, when == RemoveOnFrame ? 0 : 1);
        return true;
    }
    ANIM_SYSTEM* m_system;
    bool* m_gone;
};

TEST_F(AnimTest, HooksMayRemoveOrDeleteTheirAnimationDuringTickAll)
{
    ANIM_SYSTEM sys(1, 8, 10);
    const uint32_t before = testsupport::TrackedBlocks();
    struct Case {
        SelfRemovingAnim::Mode mode;
        uint32_t flags;
        bool deleted;
    };
    const Case cases[] = {
        {SelfRemovingAnim::DeleteOnWrap, 0, true},
        {SelfRemovingAnim::DeleteOnFrame, 0, true},
        {SelfRemovingAnim::DeleteOnFinish, ANIM_ONCE, true},
        {SelfRemovingAnim::RemoveOnFrame, 0, false},
    };
    bool gone[4] = {};
    SelfRemovingAnim* anims[4] = {};
    for (int i = 0; i < 4; ++i) {
        anims[i] = KNEW SelfRemovingAnim(&library, cases[i].flags, &sys, &gone[i]);
        ASSERT_NE(nullptr, anims[i]);
        sys.AddAnim(anims[i]);
        anims[i]->Start();
        anims[i]->mode = cases[i].mode;
    }
    {
        // After them in slot order: must still be ticked.
        ProbeAnim last(&library, 0, 3, 0, 0);
        sys.AddAnim(&last);
        last.Start();

        plat::AdvanceTestClock(10);
        EXPECT_EQ(5, sys.TickAll());
        EXPECT_EQ(1, last.GetFrame());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(cases[i].deleted, gone[i]) << i;
            EXPECT_EQ(-1, sys.GetAnimList()->IndexOf(anims[i])) << i;
        }
        // The one only taken out is still whole and no longer ticked.
        EXPECT_EQ(2, anims[3]->frames);
        plat::AdvanceTestClock(10);
        EXPECT_EQ(1, sys.TickAll());
        EXPECT_EQ(2, anims[3]->frames);
        delete anims[3];
        EXPECT_EQ(0, sys.RemoveAnim(&last, 0));
    }
    EXPECT_EQ(before, testsupport::TrackedBlocks());
}

} // namespace
