// The window headless: injected system events come out of the poll as the messages the program
// reads, with their parameters packed the classic way.
#include "window.h"

#include "ptime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plat;

// Every message TestProc receives, in order; SetUp clears it, and so does the close check just
// before its dispatch.
std::vector<uint32_t> g_procMessages;

// Posting quit with code 7 on WM_DESTROY is what gives the WM_QUIT wParam checked after closing;
// every message is also passed on to DefWindowProc.
LRESULT TestProc(HWND w, uint32_t message, WPARAM wp, LPARAM lp) {
    g_procMessages.push_back(message);
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProc(w, message, wp, lp);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_procMessages.clear();
        WNDCLASS wc;
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = &TestProc;
        wc.hCursor = LoadCursor(nullptr, IDC_PROGRAM);
        wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        wc.lpszClassName = "Test class";
        RegisterClass(wc);
        // A full-screen topmost popup whose title contains a code-page byte.
        hwnd = CreateWindowEx(WS_EX_TOPMOST, "Test class", "Fenster \xE4", WS_POPUP, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr,
                              nullptr);
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        // The first showing activates the program.
        MSG m;
        // Showing the window queues WM_ACTIVATEAPP with wParam 1 ahead of anything else; Drain
        // then empties the queue so each test starts with none waiting.
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(WM_ACTIVATEAPP, m.message);
        EXPECT_EQ(1u, m.wParam);
        Drain();
    }
    void TearDown() override {
        // A test may already have destroyed the window by closing it.
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        MSG m;
        // Leftover messages are removed without dispatching them.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        UnregisterClass("Test class", nullptr);
        // Undoes UseTestClock from the double-click test so later tests run on real time.
        UseRealClock();
    }
    // Takes every waiting message (dispatching them, so paints are validated).
    void Drain() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    // The next message, translated as a message loop would.
    bool Next(MSG* m) {
        if (!PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) return false;
        // Translating each message as a loop would lets the characters of a key press follow its
        // WM_KEYDOWN.
        TranslateMessage(m);
        return true;
    }
    // Maps picture coordinates to window coordinates, so a position injected through At comes back
    // in lParam as the picture point.
    Point At(int x, int y) { return PictureToWindow(hwnd, x, y); }
    // Press and release at the same point.
    void Click(int button, int x, int y) {
        Point p = At(x, y);
        ASSERT_TRUE(InjectMouseButton(hwnd, button, true, p.x, p.y));
        ASSERT_TRUE(InjectMouseButton(hwnd, button, false, p.x, p.y));
    }

    HWND hwnd = nullptr;
};

TEST_F(WindowTest, WaitForMessagesEndsForWhatAnotherThreadAsksOf) {
    // Each wait is far longer than the test may take: only the wake ends it.
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"posted message", [this] { PostMessage(hwnd, WM_USER + 1, 0, 0); }},
        {"injected input", [this] { InjectMouseMove(hwnd, At(10, 10).x, At(10, 10).y); }},
        {"repaint", [this] { InvalidateRect(hwnd, nullptr, false); }},
        {"cursor", [] { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }},
        {"quit", [] { PostQuitMessage(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::thread other(c.act);
        // 3600 * 1000 ms is one hour.
        WaitForMessageOrFrame(3600u * 1000u);
        other.join();
        Drain();
    }
}

TEST_F(WindowTest, ClickAndKeyArriveAsMessagesInPictureCoordinates) {
    Point p = At(100, 200);
    ASSERT_TRUE(InjectMouseMove(hwnd, p.x, p.y));
    ASSERT_TRUE(InjectMouseButton(hwnd, 1, true, p.x, p.y));
    ASSERT_TRUE(InjectMouseButton(hwnd, 1, false, p.x, p.y));
    ASSERT_TRUE(InjectKey(hwnd, 'A', true, "a"));
    ASSERT_TRUE(InjectKey(hwnd, 'A', false));

    struct Want {
        uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // lParam carries y in the high 16 bits and x in the low 16: (200 << 16) | 100 = 0x00C80064.
    const LPARAM pos = (200 << 16) | 100;
    const Want want[] = {
        {WM_MOUSEMOVE, 0, pos},
        {WM_LBUTTONDOWN, MK_LBUTTON, pos},
        {WM_LBUTTONUP, 0, pos},
        {WM_KEYDOWN, 'A', MakeKeyLParam(0, false, false)},
        {WM_CHAR, 'a', MakeKeyLParam(0, false, false)},
        {WM_KEYUP, 'A', MakeKeyLParam(0, true, true)},
    };
    for (const Want& w : want) {
        MSG m;
        ASSERT_TRUE(Next(&m)) << "missing message " << w.message;
        EXPECT_EQ(w.message, m.message);
        EXPECT_EQ(w.wParam, m.wParam) << "message " << w.message;
        EXPECT_EQ(w.lParam, m.lParam) << "message " << w.message;
        EXPECT_EQ(hwnd, m.hwnd);
    }
    // Nothing else is queued: the single move made exactly one WM_MOUSEMOVE.
    MSG m;
    EXPECT_FALSE(Next(&m));
}

TEST_F(WindowTest, MouseMessagesPackButtonsAndPosition) {
    struct Case {
        int button;
        uint32_t down, up;
        WPARAM held;
    } cases[] = {
        {1, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
        {3, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
        {2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Picture (0, 0) gives lParam 0 and (639, 479) the far corner, 0x01DF027F.
        Point a = At(0, 0), b = At(639, 479);
        ASSERT_TRUE(InjectMouseButton(hwnd, c.button, true, a.x, a.y));
        ASSERT_TRUE(InjectMouseMove(hwnd, b.x, b.y));
        ASSERT_TRUE(InjectMouseButton(hwnd, c.button, false, b.x, b.y));
        ASSERT_TRUE(InjectMouseMove(hwnd, a.x, a.y));
        MSG m;
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(c.down, m.message);
        EXPECT_EQ(c.held, m.wParam);
        EXPECT_EQ(0, m.lParam);
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(WM_MOUSEMOVE, m.message);
        EXPECT_EQ(c.held, m.wParam); // the button is held while moving
        EXPECT_EQ((479 << 16) | 639, m.lParam);
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(c.up, m.message);
        // After the release no button is held.
        EXPECT_EQ(0u, m.wParam);
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(WM_MOUSEMOVE, m.message);
        EXPECT_EQ(0u, m.wParam);
        EXPECT_FALSE(Next(&m));
    }
    // Points in the black bars are clamped to the picture's edge.
    ASSERT_TRUE(InjectMouseMove(hwnd, 0, 0));
    MSG m;
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(0, m.lParam);
}

TEST_F(WindowTest, WheelAndUnknownKeysMakeNoMessage) {
    // Injecting wheel motion succeeds but queues nothing.
    ASSERT_TRUE(InjectMouseWheel(hwnd, 3));
    ASSERT_TRUE(InjectMouseWheel(hwnd, -1));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(InjectKey(hwnd, 0xFF, true)); // no key has this code
}

// Text is given as UTF-8 and the expected WM_CHAR codes are code-page bytes; text with no code
// becomes '?'.
TEST_F(WindowTest, CharactersOfSpecialKeysAndTypedText) {
    struct Case {
        uint32_t vk;
        const char* text;
        std::vector<uint32_t> chars;
    } cases[] = {
        {VK_BACK, nullptr, {8}},
        {VK_TAB, nullptr, {9}},
        {VK_RETURN, nullptr, {13}},
        {VK_ESCAPE, nullptr, {27}},
        {VK_OEM_7, "\xC3\xA4", {0xE4}},       // ä
        {VK_OEM_3, "\xC3\xB6", {0xF6}},       // ö
        {VK_OEM_1, "\xC3\xBC", {0xFC}},       // ü
        {VK_OEM_7, "\xC3\x84", {0xC4}},       // Ä
        {VK_OEM_3, "\xC3\x96", {0xD6}},       // Ö
        {VK_OEM_1, "\xC3\x9C", {0xDC}},       // Ü
        {VK_OEM_4, "\xC3\x9F", {0xDF}},       // ß
        {'E', "\xE2\x82\xAC", {0x80}},        // € (AltGr+E)
        {'Q', "@", {'@'}},
        {'Z', "\xE4\xB8\xAD", {'?'}},         // no Windows-1252 code
        {VK_SHIFT, nullptr, {}},
        {VK_F1, nullptr, {}},
        {VK_LEFT, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        ASSERT_TRUE(InjectKey(hwnd, c.vk, true, c.text));
        ASSERT_TRUE(InjectKey(hwnd, c.vk, false));
        MSG m;
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(WM_KEYDOWN, m.message);
        EXPECT_EQ(c.vk, m.wParam);
        // One WM_CHAR per expected code, between the press and the release.
        for (uint32_t ch : c.chars) {
            ASSERT_TRUE(Next(&m));
            EXPECT_EQ(WM_CHAR, m.message);
            EXPECT_EQ(ch, m.wParam);
        }
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(WM_KEYUP, m.message);
        EXPECT_FALSE(Next(&m));
    }
}

TEST_F(WindowTest, LeftAltMakesSystemKeysUpToItsOwnRelease) {
    // Alt down, F4 down and up, Alt up: every one a system key; after Alt's release keys are
    // plain again. The default procedure turns Alt+F4 into a close request even when Alt is
    // already up by the time the message is dispatched.
    const uint32_t vks[] = {VK_MENU, VK_F4, VK_F4, VK_MENU, 'A', 'A'};
    const bool downs[] = {true, true, false, false, true, false};
    // All six events are queued before any message is taken.
    for (size_t i = 0; i < std::size(vks); ++i) ASSERT_TRUE(InjectKey(hwnd, vks[i], downs[i]));
    std::vector<std::pair<uint32_t, uint32_t>> got;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // WM_CLOSE is recorded with 0 because its wParam is not under test.
        got.emplace_back(m.message, m.message == WM_CLOSE ? 0 : m.wParam);
        if (m.message == WM_CLOSE) continue; // not dispatched: the window stays
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    // WM_CLOSE comes right after the F4 press, ahead of F4's release that was injected earlier, in
    // line with posted messages being taken before queued input.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_F4}, {WM_CLOSE, 0},     {WM_SYSKEYUP, VK_F4},
        {WM_SYSKEYUP, VK_MENU},   {WM_KEYDOWN, 'A'},      {WM_KEYUP, 'A'},
    };
    EXPECT_EQ(want, got);
}

TEST_F(WindowTest, KeyRepeatGivesRepeatedPressesAndCharacters) {
    // The last argument marks the second and third presses as auto-repeats.
    ASSERT_TRUE(InjectKey(hwnd, 'X', true, "x"));
    ASSERT_TRUE(InjectKey(hwnd, 'X', true, "x", true));
    ASSERT_TRUE(InjectKey(hwnd, 'X', true, "x", true));
    ASSERT_TRUE(InjectKey(hwnd, 'X', false));
    const bool repeated[] = {false, true, true};
    MSG m;
    for (bool r : repeated) {
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(WM_KEYDOWN, m.message);
        // Bit 30 of lParam is the repeat flag; casting to uint32_t first keeps the sign of LPARAM
        // out of the shift.
        EXPECT_EQ(r, (static_cast<uint32_t>(m.lParam) >> 30 & 1) != 0);
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(WM_CHAR, m.message);
        EXPECT_EQ(static_cast<WPARAM>('x'), m.wParam);
    }
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(WM_KEYUP, m.message);
    // Text typed with no key (an input method) still arrives as characters.
    ASSERT_TRUE(InjectText(hwnd, "\xC3\xBC!"));
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(WM_CHAR, m.message);
    EXPECT_EQ(0xFCu, m.wParam);
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(static_cast<WPARAM>('!'), m.wParam);
    // A full text event (31 bytes, more than a key press carries) loses no character, with or
    // without a key press before it.
    const std::string longText = "abcdefghijklmnopqrstuvwxy\xC3\xA4\xC3\xB6\xC3\x9F"; // 28 characters, 31 bytes
    // Both paths must yield all 28 characters, the WM_KEYDOWN coming first only when a key carried
    // the text.
    for (bool withKey : {false, true}) {
        SCOPED_TRACE(withKey);
        if (withKey) ASSERT_TRUE(InjectKey(hwnd, 'A', true, longText.c_str()));
        else ASSERT_TRUE(InjectText(hwnd, longText.c_str()));
        if (withKey) {
            ASSERT_TRUE(Next(&m));
            EXPECT_EQ(WM_KEYDOWN, m.message);
        }
        std::string got;
        while (Next(&m)) {
            EXPECT_EQ(WM_CHAR, m.message);
            got.push_back(static_cast<char>(m.wParam));
        }
        // The code-page form: each of the three two-byte sequences becomes one byte, so 31 bytes
        // turn into 28 characters.
        EXPECT_EQ("abcdefghijklmnopqrstuvwxy\xE4\xF6\xDF", got);
    }
}

TEST_F(WindowTest, DoubleClicksFollowTimeAndDistanceOnTheTestClock) {
    // A controlled clock starting at 5000 ms, moved only by AdvanceTestClock.
    UseTestClock(5000);
    struct Case {
        const char* name;
        int button;
        uint32_t gapMs;
        int dx;
        int secondButton;
        uint32_t second; // message of the second press
    } cases[] = {
        {"quick left", 1, 100, 0, 1, WM_LBUTTONDBLCLK},
        {"at the limit", 1, 500, 0, 1, WM_LBUTTONDBLCLK},
        {"too slow", 1, 501, 0, 1, WM_LBUTTONDOWN},
        {"2 px away", 1, 100, 2, 1, WM_LBUTTONDBLCLK},
        {"3 px away", 1, 100, 3, 1, WM_LBUTTONDOWN},
        {"right", 3, 100, 0, 3, WM_RBUTTONDBLCLK},
        {"middle", 2, 100, 0, 2, WM_MBUTTONDBLCLK},
        {"other button", 1, 100, 0, 3, WM_RBUTTONDOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 2000 ms is well past the 500 ms limit, so the earlier case's press cannot pair with this
        // one.
        AdvanceTestClock(2000); // forget earlier presses
        Click(c.button, 300, 200);
        // Removes the first click's messages so Next sees only the second click.
        Drain();
        AdvanceTestClock(c.gapMs);
        Click(c.secondButton, 300 + c.dx, 200);
        MSG m;
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(c.second, m.message);
        ASSERT_TRUE(Next(&m)); // release
        EXPECT_FALSE(Next(&m));
    }
    // A third quick press after a double click starts over.
    AdvanceTestClock(2000);
    Click(1, 10, 10);
    Click(1, 10, 10);
    Click(1, 10, 10);
    // A double click uses up the pair, so the third quick press is a plain press again.
    const uint32_t want[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    for (uint32_t w : want) {
        MSG m;
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(w, m.message);
    }
}

TEST_F(WindowTest, ActivationPaintAndClose) {
    MSG m;
    ASSERT_TRUE(InjectActivate(hwnd, false));
    // The window is active after SetUp, so only the first deactivation and the reactivation make
    // messages.
    ASSERT_TRUE(InjectActivate(hwnd, false)); // no change, no message
    ASSERT_TRUE(InjectActivate(hwnd, true));
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(WM_ACTIVATEAPP, m.message);
    EXPECT_EQ(0u, m.wParam);
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(WM_ACTIVATEAPP, m.message);
    EXPECT_NE(0u, m.wParam);
    EXPECT_FALSE(Next(&m));

    // A repaint notice stays until the window is painted.
    for (bool expose : {true, false}) {
        ASSERT_TRUE(expose ? InjectExpose(hwnd) : InjectRestore(hwnd, true));
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(WM_PAINT, m.message);
        ASSERT_TRUE(Next(&m));
        EXPECT_EQ(WM_PAINT, m.message);
        DispatchMessage(&m); // the default procedure validates
        EXPECT_FALSE(Next(&m));
    }

    // Posted messages come before input, from any thread.
    Point p = At(5, 6);
    // The move is injected before the post, yet the posted message is taken first.
    ASSERT_TRUE(InjectMouseMove(hwnd, p.x, p.y));
    std::thread poster([&] { EXPECT_TRUE(PostMessage(hwnd, WM_USER + 1, 11, 22)); });
    poster.join();
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(WM_USER + 1, m.message);
    EXPECT_EQ(11u, m.wParam);
    EXPECT_EQ(22, m.lParam);
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(WM_MOUSEMOVE, m.message);

    // Closing: WM_CLOSE, the default procedure destroys, WM_DESTROY posts the quit message.
    ASSERT_TRUE(InjectClose(hwnd));
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(WM_CLOSE, m.message);
    // Cleared so only the messages of this one dispatch are recorded.
    g_procMessages.clear();
    // DefWindowProc on WM_CLOSE destroys the window, which sends WM_DESTROY to TestProc within the
    // same dispatch, and TestProc posts quit with 7.
    DispatchMessage(&m);
    EXPECT_EQ((std::vector<uint32_t>{WM_CLOSE, WM_DESTROY}), g_procMessages);
    EXPECT_FALSE(IsWindow(hwnd));
    // Posting to a destroyed window fails.
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    ASSERT_TRUE(Next(&m));
    EXPECT_EQ(WM_QUIT, m.message);
    EXPECT_EQ(7u, m.wParam);
    EXPECT_FALSE(Next(&m));
}

TEST_F(WindowTest, GetMessageWaitsForAMessageFromAnotherThread) {
    std::thread poster([&] {
        // GetMessage has to block until this post arrives about 20 ms later.
        plat::Sleep(20);
        PostMessage(hwnd, WM_USER + 5, 1, 2);
    });
    MSG m;
    EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(WM_USER + 5, m.message);
    poster.join();
    PostQuitMessage(3);
    // WM_QUIT makes GetMessage return false with the exit code in wParam.
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(3u, m.wParam);
}

// The picture is 640 by 480, scaled by a whole factor where it fits and centred: 1920x1080 takes
// factor 2, 1280x960, at (320, 60); 2560x1440 takes factor 3, 1920x1440, at (320, 0).
TEST(WindowPlacement, LetterboxPrefersWholeScales) {
    struct Case {
        int w, h;
        Rect want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1024, 768, {192, 144, 832, 624}},
        {1920, 1080, {320, 60, 1600, 1020}},
        {1280, 960, {0, 0, 1280, 960}},
        {2560, 1440, {320, 0, 2240, 1440}},
        {800, 500, {80, 10, 720, 490}},
        {320, 240, {0, 0, 320, 240}},   // smaller than the picture: scaled down
        {400, 480, {0, 90, 400, 390}},
    };
    for (const Case& c : cases) {
        Rect r = LetterboxRect(c.w, c.h, 640, 480);
        EXPECT_EQ(c.want.left, r.left) << c.w << "x" << c.h;
        EXPECT_EQ(c.want.top, r.top) << c.w << "x" << c.h;
        EXPECT_EQ(c.want.right, r.right) << c.w << "x" << c.h;
        EXPECT_EQ(c.want.bottom, r.bottom) << c.w << "x" << c.h;
    }
}

// Unmappable characters, cut-short sequences and invalid bytes each become one '?'.
TEST(WindowText, Utf8ToWindows1252) {
    struct Case {
        const char* in;
        std::vector<uint8_t> out;
    } cases[] = {
        {"Abc", {'A', 'b', 'c'}},
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F", {0xE4, 0xF6, 0xFC, 0xC4, 0xD6, 0xDC, 0xDF}},
        {"\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x9C", {0x80, 0x84, 0x93}}, // € „ “
        {"\xF0\x9F\x98\x80", {'?'}},                                     // outside the code page
        {"\xC3", {'?'}},                                                 // cut short
        {"\xFF" "a", {'?', 'a'}},                                        // not UTF-8
    };
    for (const Case& c : cases) {
        uint8_t buf[16];
        // Returns the count of bytes written; 16 bytes exceed every case's output.
        int n = Utf8ToCp1252(c.in, buf, sizeof(buf));
        EXPECT_EQ(c.out, std::vector<uint8_t>(buf, buf + n)) << c.in;
    }
    uint8_t two[2];
    // Output stops at the buffer size, so six characters into two bytes gives 2.
    EXPECT_EQ(2, Utf8ToCp1252("abcdef", two, 2));
}

// The windowing system starts once and stays: asking for the screen again, or making and
// destroying windows, keeps the driver the environment asked for (the headless one in tests).
TEST(WindowMetrics, VideoStartsOnceWithTheDriverAskedFor) {
    // Both starts succeed and both report the dummy driver.
    ASSERT_TRUE(StartVideo());
    EXPECT_STREQ(VideoDriverName(), "dummy");
    const int width = GetSystemMetrics(SM_CXSCREEN);
    EXPECT_GT(width, 0);
    WNDCLASS wc;
    wc.lpfnWndProc = &DefWindowProc;
    wc.lpszClassName = "Metrics class";
    ASSERT_NE(0, RegisterClass(wc));
    for (int i = 0; i < 3; ++i) {
        HWND w = CreateWindowEx(0, "Metrics class", "", WS_POPUP, 0, 0, width, GetSystemMetrics(SM_CYSCREEN),
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(DestroyWindow(w));
        // Creating and destroying a window leaves the screen width as it was.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), width);
    }
    MSG m;
    // Empties the messages the windows left, without dispatching them.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClass("Metrics class", nullptr);
    EXPECT_TRUE(StartVideo());
    EXPECT_STREQ(VideoDriverName(), "dummy");
}

TEST(WindowMetrics, ScreenSizeAndDoubleClickArea) {
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
    // The 4-pixel width and 500 ms time agree with the double-click limits on the test clock.
    EXPECT_EQ(4, GetSystemMetrics(SM_CXDOUBLECLK));
    EXPECT_EQ(500u, GetDoubleClickTime());
    EXPECT_NE(nullptr, LoadCursor(nullptr, IDC_PROGRAM));
    // An unknown cursor id gives null.
    EXPECT_EQ(nullptr, LoadCursor(nullptr, 999));
    EXPECT_NE(nullptr, LoadIcon(nullptr, IDI_APPLICATION));
}

} // namespace
