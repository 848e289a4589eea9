// The program on the demo data, headless and on the test clock: the start, the two start pictures,
// the main menu, and "Beenden" ending the program in order.
#include "mainwin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "clickit.h"
#include "display.h"
#include "gfxsys.h"
#include "ptime.h"
#include "testsupport.h"
#include "window.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// ---- Pictures of the demo data --------------------------------------------------------------

// A 16-bit picture buffer (a .gro file or a picture object of a .bcf file) read from bytes.
struct Picture {
    int x = 0, y = 0, w = 0, h = 0, pitch = 0;
    std::string bytes;
    size_t offset = 0;  // of the picture header in bytes
    bool Valid() const { return w > 0 && h > 0; }
    uint16_t At(int px, int py) const
    {
        const size_t at = offset + GFXSYS_PICTURE_HEADER_SIZE + static_cast<size_t>(py) * pitch + 2u * px;
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
    }
};

uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

Picture PictureAt(const std::string& bytes, size_t offset)
{
    Picture p;
    if (bytes.size() < offset + GFXSYS_PICTURE_HEADER_SIZE) return p;
    PICTURE_HEADER hd;
    GFXSYS_ReadPictureHeader(bytes.data() + offset, &hd);
    p.bytes = bytes;
    p.offset = offset;
    p.x = hd.x;
    p.y = hd.y;
    p.w = hd.width;
    p.h = hd.height;
    p.pitch = hd.pitch;
    if (bytes.size() < offset + GFXSYS_PICTURE_HEADER_SIZE + static_cast<size_t>(p.h) * p.pitch) p.w = p.h = 0;
    return p;
}

// Object `index` of a BCF file.
Picture BcfPicture(const std::string& bytes, int index)
{
    if (bytes.size() < 4) return {};
    const size_t table = U32(bytes, 0);
    if (bytes.size() < table + 4u * (index + 1)) return {};
    return PictureAt(bytes, U32(bytes, table + 4u * index));
}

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
// "Beenden" or closes the window. The result goes to "probe.txt", e.g. "1 2 3 click".
void Probe(std::string dir, Expected expected, int actAt, bool close)
{
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    std::string seen;
    std::string written;
    uint64_t frames = 0;
    int last = 0;
    bool clicked = false;
    for (int pass = 0;; ++pass) {
        // A new frame, or every 10 ms in case the count moved before the frame itself did.
        const uint64_t now = plat::PresentedFrameCount();
        if (now != frames || pass % 50 == 0) {
            frames = now;
            plat::ScreenShot shot;
            if (plat::ReadVisibleScreen(&shot)) {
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
        usleep(200);
    }
}

struct ChildEnd {
    bool timedOut = false;
    bool exited = false;
    int code = -1;
};

ChildEnd WaitChild(pid_t pid, int seconds)
{
    ChildEnd end;
    int status = 0;
    for (int i = 0; i < seconds * 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            end.exited = WIFEXITED(status);
            end.code = end.exited ? WEXITSTATUS(status) : -1;
            return end;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    end.timedOut = true;
    return end;
}

bool Contains(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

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
    const std::string mkdemo = testsupport::BinaryDir() + "/tools/mkdemo";
    ASSERT_EQ(0, std::system((mkdemo + " " + dir.path() + " > /dev/null 2>&1").c_str())) << mkdemo;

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

    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(90);
        plat::UseTestClock(1000);
        std::thread(Probe, dir.path(), e, run.actAt, run.close).detach();
        const int result = WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        std::fflush(nullptr);
        _exit(100 + (result & 0x7F));  // the orderly end never returns from WinMain
    }
    ASSERT_GT(pid, 0);
    const ChildEnd end = WaitChild(pid, 90);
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

    // The memory report: every block of the game was freed; what the library still holds then is
    // the start-up log and the event queue, which are closed after the report.
    const size_t report = log.find("INFO: MainThread exiting...");
    ASSERT_NE(std::string::npos, report);
    size_t at = report;
    while ((at = log.find(" FILE: ", at)) != std::string::npos) {
        const size_t eol = log.find("\r\n", at);
        const std::string file = log.substr(at + 7, log.find(" ADR:", at) - at - 7);
        at = eol;
        if (file == "NEWDEL") continue;  // untracked callers of the plain operator new
        EXPECT_FALSE(Contains(file, "/game/")) << file;
        EXPECT_TRUE(Contains(file, "logsys.cpp") || Contains(file, "mutx.cpp") || Contains(file, "qlist.cpp")) << file;
    }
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
