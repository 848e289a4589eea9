// The program from its entry to its end, headless: the start-up, the game thread ending at once
// (there are no screens yet), and the orderly shut-down with its memory report.
#include "mainwin.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mutx.h"
#include "ptime.h"
#include "e2etest.h"
#include "testsupport.h"
#include "winmsg.h"

namespace {

using testsupport::ChildEnd;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WaitChild;

std::vector<std::string> SplitCrLf(const std::string& text, bool* bareLineFeed) {
    std::vector<std::string> lines;
    *bareLineFeed = false;
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) break;
        if (lf == start || text[lf - 1] != '\r') *bareLineFeed = true;
        lines.push_back(text.substr(start, lf > start ? lf - start - 1 : 0));
        start = lf + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

int IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    return -1;
}

// "INFO: MEMORY RESULT: Highest memory: <n>, GetMem <n> <--> <n> FreeMem", nothing more.
bool IsMemoryReport(const std::string& line) {
    long peak = -1;
    unsigned long gets = 0, frees = 0;
    int end = -1;
    std::sscanf(line.c_str(), "INFO: MEMORY RESULT: Highest memory: %ld, GetMem %lu <--> %lu FreeMem%n", &peak, &gets,
                &frees, &end);
    return end == static_cast<int>(line.size()) && peak > 0 && gets >= frees;
}

std::vector<std::string> DirEntries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// ---- The probe: input sent to the window before the go signal --------------------------------
//
// Runs in the child beside WinMain. As soon as the window exists it holds the log's lock, which
// parks the window thread at its next log line (all of them come before the go signal), and sends
// key, character and mouse messages to the window procedure. None may become an event. The result
// goes to "probe.txt": "locked <0|1> events <n>"; "locked 0" means the start-up had already passed
// the go signal, so the check could not be made.
void Probe(std::string resultPath) {
    plat::HWND window = nullptr;
    while (!(window = __atomic_load_n(&App.window, __ATOMIC_ACQUIRE))) std::this_thread::yield();
    LOGSYS* log = LOG_GetDefault();
    if (log) MUTX_Lock(log->mutex, -1);
    const bool locked = MAIN_InputLock.load() != 0;
    const struct {
        uint32_t message;
        plat::WPARAM wParam;
        plat::LPARAM lParam;
    } sent[] = {
        {plat::WM_KEYDOWN, plat::VK_SPACE, 1},  {plat::WM_CHAR, ' ', 1},
        {plat::WM_KEYUP, plat::VK_SPACE, 1},    {plat::WM_MOUSEMOVE, 0, plat::MakeLParam(5, 6)},
        {plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::MakeLParam(5, 6)},
        {plat::WM_LBUTTONUP, 0, plat::MakeLParam(5, 6)},
        {plat::WM_LBUTTONDBLCLK, plat::MK_LBUTTON, plat::MakeLParam(5, 6)},
    };
    for (const auto& m : sent) plat::SendMessage(window, m.message, m.wParam, m.lParam);
    const int32_t events = App.eventQueue ? MTX_QLIST_Count(App.eventQueue) : -1;
    const bool stillLocked = MAIN_InputLock.load() != 0;
    if (FILE* f = std::fopen(resultPath.c_str(), "w")) {
        std::fprintf(f, "locked %d events %d", locked && stillLocked ? 1 : 0, static_cast<int>(events));
        std::fclose(f);
    }
    if (log) MUTX_Release(log->mutex);
}

// Runs WinMain in a child process (its end ends the process) inside `dir` on the test clock.
ChildEnd RunWinMainInChild(const std::string& dir) {
    return testsupport::RunInChild(
        dir,
        [&] {
            std::thread(Probe, dir + "/probe.txt").detach();
            return WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
        },
        60);
}

TEST(Startup, WinMainStartsLogsAndShutsDownInOrderWhenTheGameThreadEnds) {
    // The probe's check needs the start-up to be parked before the go signal; should the start-up
    // outrun it, the run is repeated (the rest is checked on every run).
    bool probed = false;
    for (int attempt = 0; attempt < 3 && !probed; ++attempt) {
        TempDir dir;
        ChildEnd end = RunWinMainInChild(dir.path());
        ASSERT_FALSE(end.timedOut) << "the program did not end by itself";
        ASSERT_TRUE(end.exited);
        ASSERT_EQ(end.code, 0);

        const std::string text = ReadFile(dir.file("LOGFILE.TXT"));
        ASSERT_FALSE(text.empty()) << "no LOGFILE.TXT";
        bool bareLineFeed = true;
        std::vector<std::string> lines = SplitCrLf(text, &bareLineFeed);
        EXPECT_FALSE(bareLineFeed) << "every line ends with CR LF";
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

        // In this order (other lines may stand between them).
        const char* const inOrder[] = {
            "INFO: Skarde Tolvern",
            "INFO: Retail Version: 1.1 19-MAR-1998 (build: 7,drv 22,krnl 19,api 9)",
            "INFO: MAIN: Primary init done.",
            "INFO: MAIN: Windows init done.",
            "INFO: MAIN: Thread init and started.",
            "INFO: MAIN: Voke control ready.",
            "INFO: MAIN: Standard font system initialized and set.",
            "INFO: MAIN: Secondary init done.",
            "INFO: MAIN: MainThread runnning.",
            "INFO: MainThread exiting...",
            "INFO: MAIN got EXITING flag.",
            "INFO: MAIN: EXIT requested. Stop set.",
        };
        int previous = -1;
        for (const char* line : inOrder) {
            int at = IndexOf(lines, line);
            EXPECT_GT(at, previous) << "missing or out of order: " << line;
            previous = at;
        }
        EXPECT_TRUE(IndexOf(lines, "INFO: MAIN: 565 mode detected.") >= 0 ||
                    IndexOf(lines, "INFO: MAIN: 555 mode detected.") >= 0);
        // The memory report closes the log.
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(IsMemoryReport(lines.back())) << lines.back();
        // The game itself finds no data here (its start fails, which ends the game thread) and no
        // sound device: those lines aside, nothing fails.
        for (const std::string& l : lines) {
            if (l.find("MainProgram: Cannot load textlib.") != std::string::npos) continue;
            if (l.find("DirectSound error") != std::string::npos) continue;
            EXPECT_EQ(l.find("ERROR"), std::string::npos) << l;
        }

        const std::string probe = ReadFile(dir.file("probe.txt"));
        ASSERT_FALSE(probe.empty()) << "the probe did not run";
        if (probe.rfind("locked 1 ", 0) == 0) {
            EXPECT_EQ(probe, "locked 1 events 0") << "messages before the go signal made events";
            probed = true;
        }
    }
    EXPECT_TRUE(probed) << "the start-up passed the go signal before the probe could send its messages";
}

// An environment variable for the program: a value, or null to remove it.
struct EnvVar {
    const char* name;
    const char* value;
};

// Starts a built program in `dir` (headless unless `env` says otherwise); ends after at most 30 s.
ChildEnd RunProgram(const std::string& program, const std::string& dir, std::vector<EnvVar> env = {}) {
    const std::string noBus = "unix:path=" + dir + "/no-session-bus";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(90);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A session bus that cannot be there. Without one, a video start-up with a display named
        // launches a bus itself, by a fork while the program's other threads run: under the address
        // sanitizer that child can hang for good on an allocator lock one of them held at the fork,
        // and the program waits on the child.
        setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
        umask(022);
        for (const EnvVar& e : env) {
            if (e.value) setenv(e.name, e.value, 1);
            else unsetenv(e.name);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(91);
    }
    if (pid < 0) return ChildEnd{};
    return WaitChild(pid, 30);
}

TEST(Startup, BothProgramsEndByThemselvesAndOnlyTheLoggingOneWritesALog) {
    const struct {
        const char* name;
        bool writesLog;
    } programs[] = {{"tolvernlog", true}, {"tolvern", false}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.name);
        const std::string path = testsupport::BinaryDir() + "/app/" + p.name;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path << " is not built";
        TempDir dir;
        ChildEnd end = RunProgram(path, dir.path());
        ASSERT_FALSE(end.timedOut) << "did not end by itself within 30 s";
        ASSERT_TRUE(end.exited);
        EXPECT_EQ(end.code, 0);
        if (p.writesLog) {
            const std::string text = ReadFile(dir.file("LOGFILE.TXT"));
            EXPECT_NE(text.find("INFO: Skarde Tolvern\r\n"), std::string::npos);
            EXPECT_NE(text.find("INFO: MAIN: Video driver: dummy\r\n"), std::string::npos);
            EXPECT_NE(text.find("INFO: MAIN: EXIT requested. Stop set.\r\n"), std::string::npos);
            EXPECT_NE(text.find("INFO: MEMORY RESULT: Highest memory: "), std::string::npos);
            // Only the program's own blocks are listed, each with its place in the source tree.
            EXPECT_EQ(text.find("NEWDEL"), std::string::npos);
            EXPECT_EQ(text.find("FILE: /"), std::string::npos);
            struct stat log {};
            ASSERT_EQ(stat(dir.file("LOGFILE.TXT").c_str(), &log), 0);
            EXPECT_EQ(log.st_mode & 0777, 0644u);
        } else {
            EXPECT_TRUE(DirEntries(dir.path()).empty()) << "the retail program wrote a file";
        }
    }
}

// Without a display the start-up fails: a non-zero exit, the reason in the log, and never a silent
// fall-back to a driver that shows nothing. Asked for explicitly, the named driver is the only one
// tried; with none asked for, any driver that does start must be one with a real display.
TEST(Startup, NoDisplayFailsTheStartUpInsteadOfRunningHeadless) {
    const struct {
        const char* what;
        std::vector<EnvVar> env;
        bool mustFail;
    } cases[] = {
        {"x11 asked, no such display", {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", ":97531"}}, true},
        {"no driver asked, no display",
         {{"SDL_VIDEODRIVER", nullptr}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}},
         false},
    };
    const std::string tolvernlog = testsupport::BinaryDir() + "/app/tolvernlog";
    const std::string tolvern = testsupport::BinaryDir() + "/app/tolvern";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ChildEnd end = RunProgram(tolvernlog, dir.path(), c.env);
        ASSERT_FALSE(end.timedOut);
        ASSERT_TRUE(end.exited);
        const std::string text = ReadFile(dir.file("LOGFILE.TXT"));
        ASSERT_FALSE(text.empty());
        for (const char* headless : {"dummy", "offscreen", "evdev"})
            EXPECT_EQ(text.find(std::string("INFO: MAIN: Video driver: ") + headless), std::string::npos) << text;
        if (c.mustFail || end.code != 0) {
            EXPECT_EQ(end.code, MAIN_START_FAILED);
            EXPECT_NE(text.find("INFO: MAIN: Windows init failed.\r\n"), std::string::npos) << text;
            EXPECT_NE(text.find("MAIN: Cannot open the display (video driver tried: "), std::string::npos) << text;
            if (c.mustFail) {
                EXPECT_NE(text.find("(video driver tried: x11)."), std::string::npos) << text;
            }
            EXPECT_EQ(text.find("MAIN: Secondary init done."), std::string::npos);
        }
        // The retail program writes no log but fails the same way.
        TempDir quiet;
        ChildEnd retail = RunProgram(tolvern, quiet.path(), c.env);
        ASSERT_TRUE(retail.exited);
        EXPECT_EQ(retail.code, end.code);
    }
}

} // namespace
