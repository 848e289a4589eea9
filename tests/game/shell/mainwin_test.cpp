// The window procedure's input events, the application flag word, the version line, the input
// dispatch and the game thread's start and stop.
#include "mainwin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "blmem.h"
#include "display.h"
#include "libtest.h"
#include "ptime.h"
#include "winmsg.h"

namespace {

using namespace plat;

// The base library and the capturing default log (the game thread writes to it too), once for
// the program.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

using testsupport::Logged;
using testsupport::NothingLogged;

// Live tracked blocks made by the program's own code (the library and the game), leaving out what
// the test framework allocates through the global operator new meanwhile.
int g_ownBlocks = 0;
// BL_DumpMemBlocks calls this once per live block with a description line. Lines containing
// "/lib/" or "/game/" are counted, and returning 0 lets the dump continue.
int CountOwnBlock(const char* line) {
    std::string l(line);
    if (l.find("/lib/") != std::string::npos || l.find("/game/") != std::string::npos) ++g_ownBlocks;
    return 0;
}
// Resets the counter before each dump, so every call counts from zero.
int OwnBlocks() {
    g_ownBlocks = 0;
    BL_DumpMemBlocks(CountOwnBlock);
    return g_ownBlocks;
}

class MainWinTest : public ::testing::Test {
protected:
    // Each test starts with a fresh queue, no application flags, an inactive application and
    // unlocked input.
    void SetUp() override {
        testsupport::ClearLog();
        App.eventQueue = MTX_QLIST_Create();
        ASSERT_NE(App.eventQueue, nullptr);
        App.flags.ResetFlags();
        App.active.store(0);
        MAIN_InputLock.store(0);
    }
    void TearDown() override {
        FlushInputEvents();
        MTX_QLIST_Destroy(App.eventQueue, QLIST_FREEDATA);
        App.eventQueue = nullptr;
        // The input is left locked after each test, so window messages arriving between tests make
        // no events.
        MAIN_InputLock.store(1);
        UseRealClock();
    }

    // Removes the next queued event, or returns null when the queue is empty. The caller owns the
    // event and frees it with IOEVE_Free.
    IOEVE* TakeEvent(uint32_t* size) { return static_cast<IOEVE*>(MTX_QLIST_Get(App.eventQueue, size)); }
};

// One window message and the event fields it must produce.
struct EventCase {
    const char* name;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t kind;
    uint32_t buttons;
    uint16_t character;
    uint16_t x, y;
};

// kind and buttons are the raw words compared with Get(). The char case passes a wParam with bits
// above 16 set and expects the character 0xE4 alone.
const EventCase kEventCases[] = {
    {"key down", WM_KEYDOWN, 'A', MakeKeyLParam(0x1E, false, false), 1, 0, 0, 0, 0},
    {"key up", WM_KEYUP, VK_ESCAPE, MakeKeyLParam(0x01, true, true), 32, 0, 0, 0, 0},
    {"char keeps the low 16 bits", WM_CHAR, 0x000100E4u, 1, 64, 0, 0xE4, 0, 0},
    {"move, no button", WM_MOUSEMOVE, 0, MakeLParam(100, 200), 146, 0, 0, 100, 200},
    {"move, left and right held", WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON | MK_SHIFT, MakeLParam(639, 479), 146,
     9 | 17, 0, 639, 479},
    {"move, middle held", WM_MOUSEMOVE, MK_MBUTTON, MakeLParam(1, 2), 146, 33, 0, 1, 2},
    {"left down", WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 20), 18, 9, 0, 10, 20},
    {"left up", WM_LBUTTONUP, 0, MakeLParam(11, 21), 18, 10, 0, 11, 21},
    {"right down", WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(12, 22), 18, 17, 0, 12, 22},
    {"right up", WM_RBUTTONUP, 0, MakeLParam(13, 23), 18, 18, 0, 13, 23},
    {"middle down", WM_MBUTTONDOWN, MK_MBUTTON, MakeLParam(14, 24), 18, 33, 0, 14, 24},
    {"middle up", WM_MBUTTONUP, 0, MakeLParam(15, 25), 18, 34, 0, 15, 25},
    {"left double click", WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(16, 26), 18, 13, 0, 16, 26},
};

TEST_F(MainWinTest, EventMessagesBecomeQueuedEventsWithKindButtonsAndPosition) {
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainWndProc(nullptr, c.message, c.wParam, c.lParam), 0);
        uint32_t size = 0;
        IOEVE* e = TakeEvent(&size);
        ASSERT_NE(e, nullptr);
        // Every event is queued with a size of 40.
        EXPECT_EQ(size, 40u);
        EXPECT_EQ(e->kind.Get(), c.kind);
        EXPECT_EQ(e->buttons.Get(), c.buttons);
        EXPECT_EQ(e->character, c.character);
        EXPECT_EQ(e->x, c.x);
        EXPECT_EQ(e->y, c.y);
        EXPECT_EQ(e->wParam, c.wParam);
        EXPECT_EQ(e->lParam, static_cast<uint32_t>(c.lParam));
        EXPECT_EQ(e->message, c.message);
        // A second take must find the queue empty.
        EXPECT_EQ(TakeEvent(nullptr), nullptr) << "one message, one event";
        IOEVE_Free(e);
    }
}

TEST_F(MainWinTest, OtherMessagesMakeNoEvents) {
    // Ignored even though each is sent with a button flag and a position.
    const uint32_t messages[] = {WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_SYSKEYDOWN, WM_SYSKEYUP,
                                 WM_MOUSEWHEEL,    WM_SETCURSOR,     WM_USER};
    for (uint32_t m : messages) {
        SCOPED_TRACE(m);
        MainWndProc(nullptr, m, MK_LBUTTON, MakeLParam(5, 5));
        EXPECT_EQ(MTX_QLIST_Count(App.eventQueue), 0);
    }
}

TEST_F(MainWinTest, EventsAreDroppedWhileInputIsLocked) {
    MAIN_InputLock.store(1);
    // With the lock set, none of the thirteen case messages reaches the queue.
    for (const EventCase& c : kEventCases) MainWndProc(nullptr, c.message, c.wParam, c.lParam);
    EXPECT_EQ(MTX_QLIST_Count(App.eventQueue), 0);
    MAIN_InputLock.store(0);
    // Once unlocked, a single key down is queued again.
    MainWndProc(nullptr, WM_KEYDOWN, 'B', 1);
    EXPECT_EQ(MTX_QLIST_Count(App.eventQueue), 1);
}

TEST_F(MainWinTest, PaintSetsTheRestoreBitOnlyWhileActiveAndUnlocked) {
    // Only the low byte of WM_ACTIVATEAPP's wParam counts.
    MainWndProc(nullptr, WM_ACTIVATEAPP, 0x100, 0);
    EXPECT_EQ(App.active.load(), 0);
    // A paint while inactive sets no restore bit.
    MainWndProc(nullptr, WM_PAINT, 0, 0);
    EXPECT_EQ(App.flags.TestFlags(APP_FLAG_RESTORE), 0);

    MainWndProc(nullptr, WM_ACTIVATEAPP, 0x101, 0);
    EXPECT_EQ(App.active.load(), 1);
    MAIN_InputLock.store(1);
    // Active but locked: still no restore bit.
    MainWndProc(nullptr, WM_PAINT, 0, 0);
    EXPECT_EQ(App.flags.TestFlags(APP_FLAG_RESTORE), 0);

    MAIN_InputLock.store(0);
    MainWndProc(nullptr, WM_PAINT, 0, 0);
    // Active and unlocked: restore is the only flag set, and painting queues no event.
    EXPECT_EQ(App.flags.GetFlags(), APP_FLAG_RESTORE);
    EXPECT_EQ(MTX_QLIST_Count(App.eventQueue), 0);
}

TEST_F(MainWinTest, FlagWordLosesNoBitWhenTheThreadsSetAndClearAtOnce) {
    // One thread keeps setting and clearing the restore bit (a screen loop), the other sets a
    // different bit each round (the window procedure). None of the second thread's bits may vanish.
    constexpr int kRounds = 200000;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    // Toggles the restore bit in a tight loop until the main thread finishes all its rounds.
    std::thread gameSide([&] {
        started.store(true);
        while (!done.load()) {
            App.flags.SetFlags(APP_FLAG_RESTORE);
            App.flags.ClearFlags(APP_FLAG_RESTORE);
        }
    });
    while (!started.load()) std::this_thread::yield();
    uint32_t expected = 0;
    int lostRounds = 0;
    for (int i = 0; i < kRounds; ++i) {
        // i % 31 runs from 0 to 30, so the bits go from 2 up to 0x80000000 and never touch bit 0.
        uint32_t bit = 2u << (i % 31);
        App.flags.SetFlags(bit);
        expected |= bit;
        // Every 31st round the word, with the restore bit masked out, must hold exactly the 31
        // bits set since the last check.
        if ((i % 31) == 30) {
            if ((App.flags.GetFlags() & ~APP_FLAG_RESTORE) != expected) ++lostRounds;
            // Only this thread's bits are cleared, leaving the other thread's restore bit to that
            // thread.
            App.flags.ClearFlags(expected);
            expected = 0;
        }
    }
    done.store(true);
    gameSide.join();
    EXPECT_EQ(lostRounds, 0);
}

TEST_F(MainWinTest, VersionLine) {
    char buffer[MAIN_TEXTBUFFER_SIZE];
    int n = FormatVersionLine(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Retail Version: 1.1 19-MAR-1998 (build: 7,drv 22,krnl 19,api 9)");
    // The return value is the length of the full line written.
    EXPECT_EQ(n, static_cast<int>(std::string(buffer).size()));
    char small[8];
    // An 8-byte buffer holds the first 7 characters plus the terminator.
    FormatVersionLine(small, sizeof small);
    EXPECT_STREQ(small, "Retail ");
}

// Each handler records a fixed tag and either the event's message or its character, in call order.
std::vector<std::pair<int, uint32_t>> g_calls;
void OnLeftDown(void* arg) { g_calls.push_back({0, static_cast<IOEVE*>(arg)->message}); }
void OnKeyDown(void* arg) { g_calls.push_back({8, static_cast<IOEVE*>(arg)->message}); }
void OnChar(void* arg) { g_calls.push_back({12, static_cast<IOEVE*>(arg)->character}); }

TEST_F(MainWinTest, DispatchCallsTheEventsChannelInOrderAndFreesEveryEvent) {
    App.voke = VOKE_Create(64);
    ASSERT_NE(App.voke, nullptr);
    ASSERT_EQ(IOEVE_AllocDefaultChannels(App.voke), 0);
    VOKE_Register(App.voke, IOEVE_CH_LDOWN, OnLeftDown);
    VOKE_Register(App.voke, IOEVE_CH_KEYDOWN, OnKeyDown);
    VOKE_Register(App.voke, IOEVE_CH_CHAR, OnChar);
    g_calls.clear();
    // Counted before anything is queued, so the dispatch and flush checks compare against the
    // blocks that already existed.
    const int before = OwnBlocks();

    MainWndProc(nullptr, WM_KEYDOWN, 'X', 1);
    MainWndProc(nullptr, WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(3, 4));
    MainWndProc(nullptr, WM_MOUSEMOVE, 0, MakeLParam(3, 4));  // nobody listens on channel 6
    MainWndProc(nullptr, WM_CHAR, 'x', 1);
    MainWndProc(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(3, 4));
    // Five messages are queued first and then dispatched together. The double click goes to the
    // left-down handler.
    DispatchInputEvents();

    const std::vector<std::pair<int, uint32_t>> want = {
        {8, WM_KEYDOWN}, {0, WM_LBUTTONDBLCLK}, {12, 'x'}, {0, WM_LBUTTONDOWN}};
    // Handlers run in queue order. The mouse move, which has no handler, is still taken off the
    // queue.
    EXPECT_EQ(g_calls, want);
    EXPECT_EQ(MTX_QLIST_Count(App.eventQueue), 0);
    EXPECT_EQ(OwnBlocks(), before) << "every dispatched event is freed";

    // Flushing drops events without calling anyone, and frees them too.
    g_calls.clear();
    MainWndProc(nullptr, WM_KEYDOWN, 'Y', 1);
    MainWndProc(nullptr, WM_CHAR, 'y', 1);
    // Flushing empties the queue without calling any handler.
    FlushInputEvents();
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(MTX_QLIST_Count(App.eventQueue), 0);
    EXPECT_EQ(OwnBlocks(), before);

    VOKE_Destroy(App.voke);
    App.voke = nullptr;
}

TEST_F(MainWinTest, VersionInfoStandsInBothScreenBuffersOverWhatWasThere) {
    UseTestClock(5000);
    App.gfx = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(App.gfx, nullptr);
    FONT_SYSTEM* fonts = InitSystem(App.gfx, 4);
    ASSERT_NE(fonts, nullptr);
    FONT_DESC* font = GenerateFontDescription(KELTXT_FONTTYPE_GDI, "Arial", 0, 16, GetDC(nullptr), 0);
    ASSERT_NE(font, nullptr);
    ASSERT_GE(InstallFont(fonts, font), 0);
    STRFMT format;
    format.SetColours(0xFFFF, 0);
    format.SetFont(font);

    const uint16_t kBlue = 0x001F;
    // Clearing the back buffer and flipping twice leaves both buffers blue.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(App.gfx->BackBuffer()->Clear(kBlue), 0);
        GFXSYS_Flip(App.gfx, GFXSYS_FLIP_WAIT);
    }
    const int x = 100, y = 200;
    ShowVersionInfo(x, y, &format);

    // Visible now, and again after one more flip (the other buffer): white text on the old blue
    // (the picture's background is the colour key), nothing drawn outside its 442 x 16 box.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 1) GFXSYS_Flip(App.gfx, GFXSYS_FLIP_WAIT);
        ScreenShot shot;
        ASSERT_TRUE(ReadVisibleScreen(&shot));
        int white = 0, other = 0;
        for (int py = 0; py < 480; ++py) {
            for (int px = 0; px < 640; ++px) {
                uint16_t p = shot.At(px, py);
                // The box is 442 x 16 pixels from (100, 200). Any pixel that is neither white
                // inside the box nor blue counts as other, so zero proves nothing was drawn
                // outside the box and nothing else is in it.
                bool inside = px >= x && px < x + 442 && py >= y && py < y + 16;
                if (inside && p == 0xFFFF) ++white;
                else if (p != kBlue) ++other;
            }
        }
        // At least 201 white pixels must fall inside the box.
        EXPECT_GT(white, 200);
        EXPECT_EQ(other, 0);
    }
    RemoveSystem(fonts);
    GFXSYS_Remove(App.gfx);
    App.gfx = nullptr;
}

// Fetches the window side's signals until the exit report comes (bounded).
bool WaitExitReport(MAINTHREAD* record) {
    // At most 20000 polls 10 ms apart, checking for the exit signal on side 1.
    for (int i = 0; i < 20000; ++i) {
        if (BESIG_Fetch(record->thread.sig, BESIG_SIDE1) & THREAD_SIG_EXITED) return true;
        Sleep(10);
    }
    return false;
}

TEST_F(MainWinTest, GameThreadWaitsForGoRunsTheGameAndReportsItsExit) {
    UseTestClock(5000);
    MAINTHREAD* record = StartMainThread();
    ASSERT_NE(record, nullptr);
    // Without go, the game does not begin.
    for (int i = 0; i < 20; ++i) Sleep(100);
    EXPECT_TRUE(NothingLogged("MAIN: MainThread runnning."));
    EXPECT_FALSE(BESIG_Fetch(record->thread.sig, BESIG_SIDE1) & THREAD_SIG_EXITED);

    // Sending go starts the game, which runs and then reports its exit.
    BESIG_Signal(record->thread.sig, MAIN_SIG_GO, BESIG_SIDE1);
    ASSERT_TRUE(WaitExitReport(record));
    EXPECT_TRUE(Logged(LOG_INFO, "MAIN: MainThread runnning."));
    EXPECT_TRUE(Logged(LOG_INFO, "MainThread exiting..."));
    // Polls until GetExitCodeThread reports success, and only then destroys the thread and frees
    // its record.
    for (int i = 0; i < 20000 && !GetExitCodeThread(record->thread.handle, nullptr); ++i) Sleep(10);
    THREAD_Destroy(&record->thread);
    FreeMainThread(record);
}

TEST_F(MainWinTest, GameThreadStopsBeforeGoWithoutRunningTheGame) {
    UseTestClock(5000);
    MAINTHREAD* record = StartMainThread();
    ASSERT_NE(record, nullptr);
    // Stopping before go must succeed within 5000, log the exit, and never start the game.
    EXPECT_EQ(THREAD_Stop(&record->thread, 5000), 0);
    EXPECT_TRUE(Logged(LOG_INFO, "MainThread exiting..."));
    EXPECT_TRUE(NothingLogged("MAIN: MainThread runnning."));
    for (int i = 0; i < 20000 && !GetExitCodeThread(record->thread.handle, nullptr); ++i) Sleep(10);
    THREAD_Destroy(&record->thread);
    FreeMainThread(record);
}

TEST_F(MainWinTest, FailedSecondaryInitStopsTheStartedThreadBeforeFreeingItsRecord) {
    // Without a display there is no device context, so the standard font cannot be installed:
    // the start-up fails after the game thread was started.
    UseTestClock(5000);
    App.gfx = nullptr;
    const int before = OwnBlocks();
    // Start-up returns -1 after the game thread has already been started and logged.
    EXPECT_EQ(SecondaryInit(), -1);
    EXPECT_TRUE(Logged(LOG_INFO, "MAIN: Thread init and started."));
    EXPECT_TRUE(Logged(LOG_ERROR, "MAIN: Cannot install font."));
    // The thread ended on the stop request, before its record was freed (under the address
    // sanitizer a thread still polling the freed record would fail the test).
    EXPECT_TRUE(Logged(LOG_INFO, "MainThread exiting..."));
    EXPECT_TRUE(NothingLogged("MAIN: MainThread runnning."));
    // Every application pointer the start-up set is reset to null, and the font id goes back to
    // -1.
    EXPECT_EQ(App.mainThread, nullptr);
    EXPECT_EQ(App.voke, nullptr);
    EXPECT_EQ(App.fontSystem, nullptr);
    EXPECT_EQ(App.font, nullptr);
    EXPECT_EQ(App.fontId, -1);
    // Measured against the count taken before SecondaryInit: nothing the failed start-up created
    // is still allocated.
    EXPECT_EQ(OwnBlocks(), before) << "everything the failed start-up made is freed";
    for (int i = 0; i < 50; ++i) Sleep(100);
}

} // namespace
