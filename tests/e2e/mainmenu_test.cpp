// The program on the demo data, headless and on the test clock: the start, the two start pictures,
// the main menu, and "Beenden" ending the program in order.
#include "mainwin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "clickit.h"
#include "display.h"
#include "gfxsys.h"
#include "ptime.h"
#include "e2etest.h"
#include "testsupport.h"
#include "window.h"

namespace {

using testsupport::BcfPicture;
using testsupport::ChildEnd;
using testsupport::Contains;
using testsupport::Picture;
using testsupport::PictureAt;
using testsupport::ReadFile;
using testsupport::TempDir;

// ---- Pictures of the demo data --------------------------------------------------------------

struct Expected {
    Picture maker, title, menu;
    Picture buttons[4];  // normal looks of ids 38, 39, 40, 41
};

// The frame expected at a screen point of the main menu: a button's normal picture where one
// stands, else the menu picture.
uint16_t MenuPixel(const Expected& e, int x, int y)
{
    for (const Picture& b : e.buttons)
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return b.At(x - b.x, y - b.y);
    return e.menu.At(x, y);
}

// Points spread over the screen and through every button.
std::vector<std::pair<int, int>> SamplePoints()
{
    std::vector<std::pair<int, int>> points;
    for (int y = 10; y < 480; y += 47)
        for (int x = 7; x < 640; x += 61) points.push_back({x, y});
    for (int y : {172, 185, 212, 225, 252, 265, 292, 305})
        for (int x : {380, 420, 450, 500}) points.push_back({x, y});
    return points;
}

bool FrameIs(const plat::ScreenShot& shot, uint16_t (*pixel)(const Expected&, const Picture&, int, int),
             const Expected& e, const Picture& p)
{
    if (shot.width != 640 || shot.height != 480) return false;
    for (auto [x, y] : SamplePoints())
        if (shot.At(x, y) != pixel(e, p, x, y)) return false;
    return true;
}

uint16_t FullPixel(const Expected&, const Picture& p, int x, int y) { return p.At(x, y); }
uint16_t MenuFrame(const Expected& e, const Picture&, int x, int y) { return MenuPixel(e, x, y); }

// ---- The probe inside the program -----------------------------------------------------------
//
// Watches every frame the window shows and notes which of the maker's picture (1), the title (2)
// and the main menu (3) it was, each once, in the order seen. At the stage `actAt` it clicks on
// "Beenden" or closes the window. The result goes to "probe.txt", e.g. "1 2 3 click". Until it
// acts, the watch holds the program to the frames read: each start picture shows for a moment
// only, and a probe that looked now and then could miss one.
void Probe(std::string dir, Expected expected, int actAt, bool close, std::shared_ptr<testsupport::FrameWatch> watch)
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    std::string seen;
    std::string written;
    uint64_t frames = 0;
    int last = 0;
    bool clicked = false;
    for (int pass = 0;; ++pass) {
        plat::ScreenShot shot;
        if (!clicked) {
            if (!watch->Next(&shot)) continue;
        } else {
            // Then a new frame, or every 10 ms in case the count moved before the frame itself did.
            usleep(200);
            const uint64_t now = plat::PresentedFrameCount();
            if (now == frames && pass % 50 != 0) continue;
            frames = now;
            if (!plat::ReadVisibleScreen(&shot)) continue;
        }
        int stage = 0;
        if (FrameIs(shot, FullPixel, expected, expected.maker)) stage = 1;
        else if (FrameIs(shot, FullPixel, expected, expected.title)) stage = 2;
        else if (FrameIs(shot, MenuFrame, expected, expected.menu)) stage = 3;
        if (stage != 0 && stage != last) {
            seen += std::to_string(stage) + " ";
            last = stage;
        }
        if (stage == actAt && !clicked) {
            // Noted first: under the test clock the program is gone within milliseconds.
            seen += close ? "close" : "click";
            if (FILE* f = std::fopen((dir + "/probe.txt").c_str(), "w")) {
                std::fputs(seen.c_str(), f);
                std::fclose(f);
            }
            written = seen;
            // The program goes on to its end by itself.
            watch->LetGo();
            if (close) {
                plat::InjectClose(window);
            } else {
                const plat::Point at = plat::PictureToWindow(window, 450, 305);
                plat::InjectMouseButton(window, 1, true, at.x, at.y);
                plat::InjectMouseButton(window, 1, false, at.x, at.y);
            }
            clicked = true;
        }
        if (seen != written) {
            written = seen;
            if (FILE* f = std::fopen((dir + "/probe.txt").c_str(), "w")) {
                std::fputs(seen.c_str(), f);
                std::fclose(f);
            }
        }
    }
}

struct ProgramRun {
    const char* name;
    int actAt;
    bool close;
    const char* probe;
};

// Runs the program on fresh demo data with the probe acting as the run says, and checks its end.
void RunAndCheck(const ProgramRun& run)
{
    SCOPED_TRACE(run.name);
    TempDir dir;
    testsupport::MakeDemoData(dir);
    if (testing::Test::HasFatalFailure()) return;

    Expected e;
    e.maker = PictureAt(ReadFile(dir.file("gfx/kelvoxa.gro")), 0);
    e.title = PictureAt(ReadFile(dir.file("gfx/logo.gro")), 0);
    e.menu = BcfPicture(ReadFile(dir.file("gfx/mainpic.bcf")), 0);
    const std::string buttons = ReadFile(dir.file("gfx/mainbut.bcf"));
    // Each button's normal picture where the layout table puts it.
    for (int i = 0; i < 4; ++i) {
        const CLICKIT_RECORD& r = BUTTONS_MAIN_MENU.records[i];
        e.buttons[i] = BcfPicture(buttons, r.picture[0]);
        e.buttons[i].x = r.pictureX;
        e.buttons[i].y = r.pictureY;
    }
    ASSERT_TRUE(e.maker.Valid() && e.title.Valid() && e.menu.Valid());
    for (const Picture& b : e.buttons) ASSERT_TRUE(b.Valid());

    const ChildEnd end = testsupport::RunInChild(
        dir.path(),
        [&] {
            // Held from the program's first frame on.
            auto watch = std::make_shared<testsupport::FrameWatch>();
            std::thread(Probe, dir.path(), e, run.actAt, run.close, watch).detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        90);
    ASSERT_FALSE(end.timedOut) << "the program did not end; probe: " << ReadFile(dir.file("probe.txt"));
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(0, end.code);

    EXPECT_EQ(run.probe, ReadFile(dir.file("probe.txt")));

    const std::string log = ReadFile(dir.file("LOGFILE.TXT"));
    const char* const inOrder[] = {
        "INFO: MainProgram: Tolvern LOG set.\r\n",
        "INFO: MainProgram: Global data initialized.\r\n",
        "INFO: MainProgram: Tables generated.\r\n",
        "INFO: MainProgram: SOUND ctrl initialized.\r\n",
        "INFO: MainProgram: TXT ready.\r\n",
        "INFO: MainProgram: FONT MANAGER ready.\r\n",
        "INFO: MainProgram: Backgnd screen allocated.\r\n",
        "INFO: MainProgram: Menu chain initialized.\r\n",
        "INFO: MainProgram: INIT PROGRAM COMPLETED.\r\n",
    };
    size_t previous = 0;
    for (const char* line : inOrder) {
        const size_t at = log.find(line, previous);
        EXPECT_NE(std::string::npos, at) << "missing or out of order: " << line;
        if (at != std::string::npos) previous = at;
    }
    // Quitting ends the game thread, whose end closes the window; closing the window makes the
    // game thread return (it must not walk on into the next screen).
    const std::vector<const char*> tail =
        run.close ? std::vector<const char*>{"INFO: MAIN: EXIT requested. Stop set.\r\n", "INFO: MainThread exiting...\r\n",
                                             "INFO: MEMORY RESULT: "}
                  : std::vector<const char*>{"INFO: MainThread exiting...\r\n", "INFO: MAIN got EXITING flag.\r\n",
                                             "INFO: MAIN: EXIT requested. Stop set.\r\n", "INFO: MEMORY RESULT: "};
    for (const char* line : tail) {
        const size_t at = log.find(line, previous);
        EXPECT_NE(std::string::npos, at) << "missing or out of order: " << line;
        if (at != std::string::npos) previous = at;
    }
    EXPECT_FALSE(Contains(log, "ERROR: MainProgram")) << log;
    EXPECT_FALSE(Contains(log, "MainThread does not stop")) << log;

    testsupport::ExpectGameFreed(log);
    // The game log was made and holds no failure.
    EXPECT_EQ(0, access(dir.file("GAMELOG.TXT").c_str(), F_OK));
    EXPECT_FALSE(Contains(ReadFile(dir.file("GAMELOG.TXT")), "ERROR"));
}

TEST(MainMenu, StartsShowsTheStartPicturesAndTheMenuAndEndsInOrder)
{
    const ProgramRun runs[] = {
        {"Beenden at the main menu", 3, false, "1 2 3 click"},
        {"window closed at the main menu", 3, true, "1 2 3 close"},
        {"window closed during the maker's picture", 1, true, "1 close"},
    };
    for (const ProgramRun& run : runs) RunAndCheck(run);
}

}  // namespace
