// Requesters and the modal cycle: opening and closing over a screen, the requester's input
// callback (Esc, buttons, presses beside them), the press that closes a requester and its later
// release, and the draw step while a requester is open.
#include "requestr.h"

#include <gtest/gtest.h>

#include <vector>

#include "clickit.h"
#include "globdata.h"
#include "ioeve.h"
#include "libtest.h"
#include "mainwin.h"
#include "ptime.h"
#include "screen.h"
#include "voke.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Buttons without pictures (hit-tested by their rectangles), 40 x 20 each, 50 apart.
CLICKIT_TABLE Table(std::initializer_list<uint16_t> ids)
{
    CLICKIT_TABLE t{};
    int16_t x = 100;
    for (uint16_t id : ids) {
        t.records[t.count++] = CLICKIT_RECORD{x, 100, 40, 20, x, 100, id, {-1, -1, -1, -1}, 0};
        x = static_cast<int16_t>(x + 50);
    }
    return t;
}

// A requester that records its hooks and draws, and counts its deletions.
int g_deleted = 0;
class TestRequester : public REQUESTER {
public:
    TestRequester(const CLICKIT_TABLE* table) : REQUESTER(nullptr, nullptr, table, static_cast<GFXOBJ16_SURFACE*>(nullptr)) {}
    ~TestRequester() override { ++g_deleted; }
    void Draw() override { ++draws; }
    void Poll() override { ++polls; }
    void OnToggleButton() override { toggles.push_back(19); }
    void OnButton(uint16_t id) override { toggles.push_back(id); }
    int16_t IgnoresInput() override { return ignores; }
    int draws = 0;
    int polls = 0;
    int16_t ignores = 0;
    std::vector<uint16_t> toggles;
};

// The screen under the requester: its callback records the left presses and releases it acts on.
std::vector<uint32_t> g_screenSaw;
class TestScreen : public SCREEN_BASE {
public:
    static void Input(void* argument)
    {
        IOEVE* e = static_cast<IOEVE*>(argument);
        if (GlobalData->GetInputContext() != INPUT_ONGAME) return;
        if (GlobalData->SwallowHeldRelease(e)) return;
        g_screenSaw.push_back(e->buttons.Get() | (e->kind.Get() & IOEVE_CHAR ? 0x10000u : 0u));
    }
    void Enter() { EnterLoop(INPUT_ONGAME, Input); }
    void Leave() { LeaveLoop(); }
    // The draw step of a screen: with a requester open, only its bits.
    uint32_t DrawStep()
    {
        GlobalData->KeepRequesterRedraw();
        const uint32_t drawn = GlobalData->redraw.GetFlags();
        if (GlobalData->redraw.TestFlags(REDRAW_REQUESTER)) GlobalData->DrawRequester();
        GlobalData->redraw.ResetFlags();
        return drawn;
    }
    // The flow handler's part for command 15.
    void HandleFlow()
    {
        if (GlobalData->GetFlowCommand() != FLOW_REQUESTER_CLOSED) return;
        GlobalData->ClearFlowCommand();
        GlobalData->CloseRequester(this);
        GlobalData->redraw.SetFlags(0xAD);
    }
};

class RequesterTest : public testing::Test {
protected:
    void SetUp() override
    {
        plat::UseTestClock(50000);
        App.voke = VOKE_Create(64);
        ASSERT_NE(nullptr, App.voke);
        ASSERT_EQ(0, IOEVE_AllocDefaultChannels(App.voke));
        App.eventQueue = MTX_QLIST_Create();
        GlobalData = &global_;
        g_deleted = 0;
        g_screenSaw.clear();
        global_.SetInputContext(INPUT_BIGMAP);
        screen_.Enter();  // context 7, the screen's callback on the six channels
    }
    void TearDown() override
    {
        if (global_.requester) global_.CloseRequester(&screen_);
        screen_.Leave();
        GlobalData = nullptr;
        FlushInputEvents();
        MTX_QLIST_Destroy(App.eventQueue, QLIST_FREEDATA);
        App.eventQueue = nullptr;
        VOKE_Destroy(App.voke);
        App.voke = nullptr;
        plat::UseRealClock();
    }

    TestRequester* Open(const CLICKIT_TABLE& table)
    {
        TestRequester* r = new TestRequester(&table);
        EXPECT_EQ(1, r->IsInitialised());
        global_.OpenRequester(&screen_, r, REQUESTER::Input);
        return r;
    }
    static IOEVE Blank()
    {
        IOEVE* made = IOEVE_Create();
        IOEVE e = *made;
        IOEVE_Free(made);
        return e;
    }
    static void Post(int16_t x, int16_t y, uint32_t buttons, uint32_t message, bool move = false)
    {
        IOEVE* e = IOEVE_Create();
        e->kind.Set(IOEVE_MOUSE | IOEVE_POSITION | (move ? static_cast<uint32_t>(IOEVE_MOVE) : 0u));
        e->buttons.Set(buttons);
        e->x = static_cast<uint16_t>(x);
        e->y = static_cast<uint16_t>(y);
        e->message = message;
        MTX_QLIST_Put(App.eventQueue, e, MAIN_EVENT_SIZE);
    }
    static void PostChar(uint16_t c)
    {
        IOEVE* e = IOEVE_Create();
        e->kind.Set(IOEVE_CHAR);
        e->character = c;
        e->message = 0x102;
        MTX_QLIST_Put(App.eventQueue, e, MAIN_EVENT_SIZE);
    }
    static void Press(int16_t x, int16_t y) { Post(x, y, IOEVE_BTN_LEFT | IOEVE_BTN_DOWN, 0x201); }
    static void Release(int16_t x, int16_t y) { Post(x, y, IOEVE_BTN_LEFT | IOEVE_BTN_UP, 0x202); }
    static int32_t Callbacks(int32_t channel) { return MTX_QLIST_Count(App.voke->channels[channel].callbacks); }

    GLOBALDATA_BASE global_;
    TestScreen screen_;
};

TEST_F(RequesterTest, OpenAndCloseRestoreContextCallbackAndDiscardQueuedInput)
{
    const CLICKIT_TABLE table = Table({16});
    Press(500, 400);  // queued before the requester opens: never seen by anyone
    TestRequester* r = Open(table);
    EXPECT_EQ(r, global_.requester);
    EXPECT_EQ(0u, MTX_QLIST_Count(App.eventQueue));
    EXPECT_EQ(INPUT_REQUESTER, global_.GetInputContext());
    EXPECT_EQ(&REQUESTER::Input, screen_.GetInputCallback());
    for (int32_t channel : SCREEN_InputChannels) EXPECT_EQ(2, Callbacks(channel)) << channel;

    // The screen's own callback stays registered but ignores everything (context 9).
    Press(500, 400);
    PostChar('a');
    DispatchInputEvents();
    EXPECT_TRUE(g_screenSaw.empty());

    Press(500, 400);  // queued while open: discarded on closing
    global_.CloseRequester(&screen_);
    EXPECT_EQ(0u, MTX_QLIST_Count(App.eventQueue));
    EXPECT_EQ(nullptr, global_.requester);
    EXPECT_EQ(1, g_deleted);
    EXPECT_EQ(INPUT_ONGAME, global_.GetInputContext());
    EXPECT_EQ(&TestScreen::Input, screen_.GetInputCallback());
    for (int32_t channel : SCREEN_InputChannels) EXPECT_EQ(1, Callbacks(channel)) << channel;

    // Nothing open: closing, drawing, polling and the change check do nothing.
    global_.CloseRequester(&screen_);
    global_.DrawRequester();
    global_.PollRequester();
    global_.redraw.ResetFlags();
    global_.CheckRequesterChanged();
    EXPECT_EQ(0u, global_.redraw.GetFlags());
    EXPECT_EQ(1, g_deleted);
    // Opening over an open requester closes that one first: closing the second gives the screen
    // back its own callback and context.
    Open(table);
    Open(table);
    EXPECT_EQ(2, g_deleted);
    for (int32_t channel : SCREEN_InputChannels) EXPECT_EQ(2, Callbacks(channel)) << channel;
    global_.CloseRequester(&screen_);
    EXPECT_EQ(3, g_deleted);
    EXPECT_EQ(INPUT_ONGAME, global_.GetInputContext());
    EXPECT_EQ(&TestScreen::Input, screen_.GetInputCallback());
    for (int32_t channel : SCREEN_InputChannels) EXPECT_EQ(1, Callbacks(channel)) << channel;
    // Opening null opens nothing.
    global_.OpenRequester(&screen_, nullptr, REQUESTER::Input);
    EXPECT_EQ(INPUT_ONGAME, global_.GetInputContext());
    EXPECT_EQ(&TestScreen::Input, screen_.GetInputCallback());
}

TEST_F(RequesterTest, InputActsByButtonIdAndKey)
{
    struct Case {
        const char* what;
        bool key;
        uint16_t character;
        int16_t x;
        uint16_t flow;
        uint32_t redraw;
        std::vector<uint16_t> hooks;
    };
    // Buttons 16 at x 100, 17 at 150, 18 at 200, 19 at 250, 20 at 300, 28 at 350, 29 at 400.
    const std::vector<Case> cases = {
        {"Esc", true, 27, 0, FLOW_REQUESTER_CLOSED, REDRAW_REQUESTER, {}},
        {"another key", true, 'q', 0, 0, 0, {}},
        {"Esc with the high byte set", true, 27 | 0x100, 0, 0, 0, {}},
        {"close 16", false, 0, 110, FLOW_REQUESTER_CLOSED, REDRAW_REQUESTER, {}},
        {"close 17", false, 0, 160, FLOW_REQUESTER_CLOSED, REDRAW_REQUESTER, {}},
        {"close 18", false, 0, 210, FLOW_REQUESTER_CLOSED, REDRAW_REQUESTER, {}},
        {"toggle 19", false, 0, 260, 0, REDRAW_REQUESTER, {19}},
        {"choice 20", false, 0, 310, 0, REDRAW_REQUESTER, {20}},
        {"choice 28", false, 0, 360, 0, REDRAW_REQUESTER, {28}},
        {"other id 29", false, 0, 410, 0, REDRAW_REQUESTER, {}},
        {"beside every button", false, 0, 600, 0, 0, {}},
    };
    const CLICKIT_TABLE table = Table({16, 17, 18, 19, 20, 28, 29});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRequester* r = Open(table);
        global_.redraw.ResetFlags();
        if (c.key) PostChar(c.character);
        else Press(c.x, 110);
        DispatchInputEvents();
        EXPECT_EQ(c.flow, global_.GetFlowCommand());
        EXPECT_EQ(c.redraw, global_.redraw.GetFlags());
        EXPECT_EQ(c.hooks, r->toggles);
        EXPECT_TRUE(g_screenSaw.empty());
        global_.ClearFlowCommand();
        global_.CloseRequester(&screen_);
        g_screenSaw.clear();
        global_.SwallowHeldRelease(nullptr);
    }
}

TEST_F(RequesterTest, NoInputReachesARequesterThatIgnoresItOrOutsideContext9)
{
    const CLICKIT_TABLE table = Table({16});
    TestRequester* r = Open(table);
    r->ignores = 1;
    PostChar(27);
    Press(110, 110);
    DispatchInputEvents();
    EXPECT_EQ(0, global_.GetFlowCommand());
    r->ignores = 0;
    global_.SetInputContext(INPUT_BIGMAP);
    PostChar(27);
    DispatchInputEvents();
    EXPECT_EQ(0, global_.GetFlowCommand());
    global_.SetInputContext(INPUT_REQUESTER);
}

TEST_F(RequesterTest, HoverAndPressedButtonsAskForARedraw)
{
    const CLICKIT_TABLE table = Table({20});
    TestRequester* r = Open(table);
    global_.redraw.ResetFlags();
    Post(110, 110, 0, 0x200, true);
    DispatchInputEvents();
    EXPECT_EQ(static_cast<uint32_t>(REDRAW_REQUESTER), global_.redraw.GetFlags());
    global_.redraw.ResetFlags();
    Post(111, 110, 0, 0x200, true);  // same button: nothing new
    DispatchInputEvents();
    EXPECT_EQ(0u, global_.redraw.GetFlags());

    // The pressed button springs back after a while: the tick's change check sees it.
    Press(110, 110);
    DispatchInputEvents();
    EXPECT_EQ(1, r->GetButtonList()->GetButton(0)->IsPressed());
    global_.redraw.ResetFlags();
    plat::AdvanceTestClock(1000);
    global_.PollRequester();
    global_.CheckRequesterChanged();
    EXPECT_EQ(1, r->polls);
    EXPECT_EQ(static_cast<uint32_t>(REDRAW_REQUESTER), global_.redraw.GetFlags());
}

TEST_F(RequesterTest, ThePressThatClosesARequesterDoesNotLetItsReleaseActOnTheScreen)
{
    const CLICKIT_TABLE table = Table({16});
    // The player presses the close button and still holds it while the handler closes.
    Open(table);
    Press(110, 110);
    DispatchInputEvents();
    screen_.HandleFlow();
    EXPECT_EQ(nullptr, global_.requester);
    EXPECT_EQ(INPUT_ONGAME, global_.GetInputContext());
    Release(110, 110);
    DispatchInputEvents();
    EXPECT_TRUE(g_screenSaw.empty());
    // Only that one release: the next click reaches the screen whole.
    Press(110, 110);
    Release(110, 110);
    DispatchInputEvents();
    EXPECT_EQ((std::vector<uint32_t>{IOEVE_BTN_LEFT | IOEVE_BTN_DOWN, IOEVE_BTN_LEFT | IOEVE_BTN_UP}), g_screenSaw);

    // Press and release came in the same batch: the requester saw the release, nothing is pending.
    g_screenSaw.clear();
    Open(table);
    Press(110, 110);
    Release(110, 110);
    DispatchInputEvents();
    screen_.HandleFlow();
    Press(300, 300);
    Release(300, 300);
    DispatchInputEvents();
    EXPECT_EQ(2u, g_screenSaw.size());

    // Closed with Esc: no press is held, the next release acts.
    g_screenSaw.clear();
    Open(table);
    PostChar(27);
    DispatchInputEvents();
    screen_.HandleFlow();
    Release(300, 300);
    DispatchInputEvents();
    EXPECT_EQ(1u, g_screenSaw.size());

    // The release got lost (outside the window): the next press is not swallowed, nor its release.
    g_screenSaw.clear();
    Open(table);
    Press(110, 110);
    DispatchInputEvents();
    screen_.HandleFlow();
    Press(300, 300);
    Release(300, 300);
    DispatchInputEvents();
    EXPECT_EQ(2u, g_screenSaw.size());
}

TEST_F(RequesterTest, WithARequesterOpenOnlyItsBitAndTheFlipBitAreDrawn)
{
    const CLICKIT_TABLE table = Table({16});
    global_.redraw.SetAllFlags();
    EXPECT_EQ(REDRAW_ALL, screen_.DrawStep());  // nothing open: everything

    TestRequester* r = Open(table);
    global_.redraw.SetAllFlags();
    EXPECT_EQ(static_cast<uint32_t>(REDRAW_REQUESTER | REDRAW_FLIP), screen_.DrawStep());
    EXPECT_EQ(1, r->draws);
    global_.redraw.SetFlags(REDRAW_TILES | REDRAW_VIEW | REDRAW_FLIP);
    EXPECT_EQ(static_cast<uint32_t>(REDRAW_FLIP), screen_.DrawStep());
    EXPECT_EQ(1, r->draws);

    // Esc closes it through command 15; the handler asks for the screen under it again, and what
    // was asked for while it was open (here every bit) comes back with it.
    PostChar(27);
    DispatchInputEvents();
    EXPECT_EQ(FLOW_REQUESTER_CLOSED, global_.GetFlowCommand());
    screen_.HandleFlow();
    EXPECT_EQ(0, global_.GetFlowCommand());
    EXPECT_EQ(1, g_deleted);
    EXPECT_EQ(REDRAW_ALL & ~uint32_t(REDRAW_FLIP), screen_.DrawStep());
    EXPECT_EQ(0u, screen_.DrawStep());

    // Nothing asked for while it was open: the handler's bits and the requester's own.
    Open(table);
    EXPECT_EQ(0u, screen_.DrawStep());
    PostChar(27);
    DispatchInputEvents();
    screen_.HandleFlow();
    EXPECT_EQ(2, g_deleted);
    EXPECT_EQ(0xADu | REDRAW_REQUESTER, screen_.DrawStep());
}

TEST_F(RequesterTest, ARequesterWhosePanelCannotBeBuiltIsNotInitialised)
{
    REQUESTER fromFile(nullptr, nullptr, &BUTTONS_NONE, "gfx/no_such_picture.gro");
    EXPECT_EQ(0, fromFile.IsInitialised());
}

}  // namespace
