#pragma once
// Helpers of the end-to-end tests, which run the program (or a part of it) in a child process on
// the demo data: waiting for the child, running a body in a child, reading pictures of the demo
// data, and checking the program's log.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "display.h"
#include "testsupport.h"
#include "window.h"

namespace testsupport {

// How a child process ended.
struct ChildEnd {
    bool timedOut = false;
    bool exited = false;
    int code = -1;
    int signal = 0;   // the signal that ended it, 0 when none did
};

// Waits for the child; kills it after `seconds` (a safety net: the program ends by itself long
// before).
ChildEnd WaitChild(pid_t pid, int seconds);
// Whether the child has ended (then reaped, with how it ended in `end`), without waiting.
bool ChildEnded(pid_t pid, ChildEnd* end);
// How the child ended, in words: "exited with 0", "killed by signal 11", ...
std::string DescribeEnd(const ChildEnd& end);

// Runs `body` in a child process inside `dir` on the test clock (started at 1000) and waits for
// it as WaitChild does. A body that returns ends the child with 100 + its result (the orderly
// end of the program never returns); a directory that cannot be entered ends it with 90.
ChildEnd RunInChild(const std::string& dir, const std::function<int()>& body, int seconds);
// The child of RunInChild, started and not waited for (-1 when fork failed): for tests that run
// two programs at once and wait for each with WaitChild.
pid_t StartInChild(const std::string& dir, const std::function<int()>& body);

bool Contains(const std::string& text, const std::string& needle);

// A 16-bit picture buffer (a .gro file or a picture object of a .bcf file) read from bytes;
// invalid (no size) where the bytes do not hold it whole.
struct Picture {
    int x = 0, y = 0, w = 0, h = 0, pitch = 0;
    std::string bytes;
    size_t offset = 0;  // of the picture header in bytes
    bool Valid() const { return w > 0 && h > 0; }
    uint16_t At(int px, int py) const;
};
// The picture whose header stands at `offset`.
Picture PictureAt(const std::string& bytes, size_t offset);
// Object `index` of a BCF file.
Picture BcfPicture(const std::string& bytes, int index);

// The demo data made by the built tool into the directory (a fatal failure when it fails).
void MakeDemoData(const TempDir& dir);

// The memory report of the program's log: every block of the game was freed; what the library
// still holds then is the start-up log and the event queue, which are closed after the report.
void ExpectGameFreed(const std::string& log);

// Waits on the program's clock (the test clock in a child of RunInChild).
void WaitTicks(uint32_t ms);
// A player's click at a point of the game's 640 x 480 picture: move, press, release.
void ClickAt(plat::HWND window, int x, int y);

// Every frame the program shows, in order, for a probe in the program's process that must not
// miss a moment however late its thread runs: while a watch holds, the program's flips wait until
// the probe has read the frame shown (so the program goes no further than the probe has seen).
// The probe reads on while it holds, and lets go before it waits for the program to go on by
// itself (a click road timed on the program's clock, the end of the program).
class FrameWatch {
public:
    FrameWatch();
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;
    // The next frame shown (right after holding starts, the one shown then); false when none came
    // within 30 s, or when the watch has let go.
    bool Next(plat::ScreenShot* shot);
    void LetGo();

private:
    bool holding_ = true;
};

// A TCP port no one listens on now (the system's choice for port 0), for a program a test runs to
// listen on; 0 when none could be had.
uint16_t FreePort();

// The clicks of the road from the main menu into the demo campaign's first mission: "Neues
// Spiel", on through the campaign's introduction, the first place on the campaign map, "Start",
// on through the briefing.
struct RoadClick {
    int x, y;
};
constexpr RoadClick kNewGameClick = {450, 185};
constexpr RoadClick kStoryOnClick = {607, 455};
constexpr RoadClick kFirstPlaceClick = {167, 347};
constexpr RoadClick kStartClick = {436, 448};
// Clicks the road, 1500 ms apart, round after round, until done() holds (looked at before every
// click, so that nothing is clicked once it holds); false when `rounds` rounds did not get there.
bool WalkIntoMission(plat::HWND window, const std::function<bool()>& done, int rounds = 30);

} // namespace testsupport
