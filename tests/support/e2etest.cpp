/*
 * Supports the end-to-end tests by running bodies in forked children and reaping them, reading
 * 16-bit pictures out of raw file bytes, scanning the program's log for its memory report, and
 * driving the window by injected clicks on the program's clock. RunInChild is StartInChild
 * followed by WaitChild, which polls ChildEnded until a deadline. FrameWatch holds the program's
 * frame flips from construction until LetGo.
 */
#include "e2etest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include "gfxsys.h"
#include "ptime.h"
#include "socket.h"

namespace testsupport {

ChildEnd WaitChild(pid_t pid, int seconds)
{
    // Measured on the clock: on a busy machine each short sleep lasts longer than asked, and
    // counted sleeps would outlast the test's own time limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        ChildEnd end;
        if (ChildEnded(pid, &end)) return end;
        // The child is checked before the deadline, so even with zero seconds a child that has
        // already ended is reported rather than killed.
        if (std::chrono::steady_clock::now() >= deadline) break;
        usleep(10000);
    }
    int status = 0;
    kill(pid, SIGKILL);
    // The blocking wait reaps the killed child; the returned end has only timedOut set.
    waitpid(pid, &status, 0);
    ChildEnd end;
    end.timedOut = true;
    return end;
}

bool ChildEnded(pid_t pid, ChildEnd* end)
{
    int status = 0;
    // WNOHANG gives 0 while the child runs and -1 on error, and both count as not ended.
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    end->exited = WIFEXITED(status);
    end->code = end->exited ? WEXITSTATUS(status) : -1;
    end->signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

std::string DescribeEnd(const ChildEnd& end)
{
    if (end.timedOut) return "still running at the time limit, killed";
    if (end.exited) return "exited with " + std::to_string(end.code);
    if (end.signal) return "killed by signal " + std::to_string(end.signal);
    // A default ChildEnd, as RunInChild returns when fork fails.
    return "not started";
}

pid_t StartInChild(const std::string& dir, const std::function<int()>& body)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(90);
        plat::UseTestClock(1000);
        const int result = body();
        std::fflush(nullptr);
        // _exit skips the atexit handlers and stdio flushing of the copied test process, hence the
        // explicit flush. Masking keeps the code within the 8-bit exit status: a result of 5 gives
        // 105, and 130 gives 102.
        _exit(100 + (result & 0x7F));
    }
    return pid;
}

ChildEnd RunInChild(const std::string& dir, const std::function<int()>& body, int seconds)
{
    const pid_t pid = StartInChild(dir, body);
    if (pid < 0) return ChildEnd{};
    return WaitChild(pid, seconds);
}

bool Contains(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

uint16_t Picture::At(int px, int py) const
{
    // Rows of pitch bytes follow the header, two little-endian bytes per pixel: px 3, py 2, pitch
    // 128 reads offset + header + 262.
    const size_t at = offset + GFXSYS_PICTURE_HEADER_SIZE + static_cast<size_t>(py) * pitch + 2u * px;
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

namespace {
uint32_t U32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    // Little-endian: bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}
} // namespace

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
    // Pixel rows cut short make the picture invalid through w and h of 0.
    if (bytes.size() < offset + GFXSYS_PICTURE_HEADER_SIZE + static_cast<size_t>(p.h) * p.pitch) p.w = p.h = 0;
    return p;
}

Picture BcfPicture(const std::string& bytes, int index)
{
    if (bytes.size() < 4) return {};
    const size_t table = U32(bytes, 0);
    // The first word locates a table of 4-byte picture offsets; entry index must lie wholly inside
    // the bytes.
    if (bytes.size() < table + 4u * (index + 1)) return {};
    return PictureAt(bytes, U32(bytes, table + 4u * index));
}

void MakeDemoData(const TempDir& dir)
{
    const std::string mkdemo = BinaryDir() + "/tools/mkdemo";
    ASSERT_EQ(0, std::system((mkdemo + " " + dir.path() + " > /dev/null 2>&1").c_str())) << mkdemo;
}

void ExpectGameFreed(const std::string& log)
{
    const size_t report = log.find("INFO: MainThread exiting...");
    ASSERT_NE(std::string::npos, report) << log;
    size_t at = report;
    // Each entry after the report names its file between " FILE: " and " ADR:". When no line end
    // follows, at becomes npos and the next find ends the loop.
    while ((at = log.find(" FILE: ", at)) != std::string::npos) {
        const size_t eol = log.find("\r\n", at);
        const std::string file = log.substr(at + 7, log.find(" ADR:", at) - at - 7);
        at = eol;
        if (file == "NEWDEL") continue;  // untracked callers of the plain operator new
        EXPECT_FALSE(Contains(file, "/game/")) << file;
        EXPECT_TRUE(Contains(file, "logsys.cpp") || Contains(file, "mutx.cpp") || Contains(file, "qlist.cpp")) << file;
    }
}

void WaitTicks(uint32_t ms)
{
    const uint32_t start = plat::GetTickCount();
    while (plat::GetTickCount() - start < ms) usleep(1000);
}

void ClickAt(plat::HWND window, int x, int y)
{
    // Injected events take window coordinates, so the picture point is mapped first.
    const plat::Point at = plat::PictureToWindow(window, x, y);
    plat::InjectMouseMove(window, at.x, at.y);
    plat::InjectMouseButton(window, 1, true, at.x, at.y);
    plat::InjectMouseButton(window, 1, false, at.x, at.y);
}

FrameWatch::FrameWatch() { plat::HoldFramesForReader(true); }

FrameWatch::~FrameWatch() { LetGo(); }

bool FrameWatch::Next(plat::ScreenShot* shot)
{
    return holding_ && plat::ReadNextFrame(shot, 30000);
}

void FrameWatch::LetGo()
{
    // LetGo may run twice, by hand and again in the destructor, yet releases the hold only once.
    if (holding_) plat::HoldFramesForReader(false);
    holding_ = false;
}

uint16_t FreePort()
{
    if (plat::SockStartup() != 0) return 0;
    uint16_t port = 0;
    const plat::Socket s = plat::SockCreate();
    if (s != plat::INVALID_SOCK) {
        // Port 0 lets the system choose. The socket is closed before returning, so the port is
        // free but not reserved.
        if (plat::SockBind(s, 0) == 0 && plat::SockListen(s, 1) == 0) port = plat::SockLocalPort(s);
        plat::SockClose(s);
    }
    plat::SockCleanup();
    return port;
}

bool WalkIntoMission(plat::HWND window, const std::function<bool()>& done, int rounds)
{
    const RoadClick road[] = {kNewGameClick, kStoryOnClick, kFirstPlaceClick, kStartClick, kStoryOnClick};
    for (int r = 0; r < rounds; ++r)
        for (const RoadClick& c : road) {
            if (done()) return true;
            ClickAt(window, c.x, c.y);
            WaitTicks(1500);
        }
    return done();
}

}  // namespace testsupport
