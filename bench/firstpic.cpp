// Measures the time from exec to the first picture on the screen, for the game beside a reference
// program, alternating between the two:
//
//     firstpic RUNS REFERENCE -- PROGRAM [ARGS...]
//
// Run it on an X display (e.g. Xvfb with -br, a black root) in the directory the program needs.
// Each run starts the program in a process group of its own and watches three rows of the screen
// from the moment before the exec; the first picture is there when a pixel that was black before
// the start is neither black nor what it was. The program's group is stopped then. Prints every
// run and the medians.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 3;
constexpr double kTimeoutS = 30.0;

struct XScreenArea {
    Display* display = nullptr;
    Window root = 0;
    int width = 0, height = 0;
};

// The pixels of the watched rows (at a quarter, a half and three quarters of the height).
std::vector<unsigned long> Sample(const XScreenArea& s) {
    std::vector<unsigned long> out;
    out.reserve(static_cast<size_t>(s.width) * kRows);
    for (int r = 1; r <= kRows; ++r) {
        XImage* img = XGetImage(s.display, s.root, 0, s.height * r / (kRows + 1), s.width, 1, AllPlanes, ZPixmap);
        if (!img) return {};
        for (int x = 0; x < s.width; ++x) out.push_back(XGetPixel(img, x, 0));
        XDestroyImage(img);
    }
    return out;
}

bool Shows(const std::vector<unsigned long>& before, const std::vector<unsigned long>& now) {
    if (now.size() != before.size()) return false;
    for (size_t i = 0; i < now.size(); ++i)
        if (before[i] == 0 && now[i] != 0) return true;
    return false;
}

// Seconds from the exec to the first picture, or a negative value.
double Measure(const XScreenArea& s, char** argv) {
    const std::vector<unsigned long> before = Sample(s);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setpgid(0, 0);
        // The programs' own output (a missing sound device, say) would only clutter the figures.
        if (FILE* null = std::freopen("/dev/null", "w", stdout)) dup2(fileno(null), STDERR_FILENO);
        execvp(argv[0], argv);
        std::perror("firstpic: exec");
        _exit(127);
    }
    setpgid(pid, pid);
    double seconds = -1;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (Shows(before, Sample(s))) {
            seconds = elapsed;
            break;
        }
        int status = 0;
        if (elapsed > kTimeoutS || waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(-pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Let the screen go back to what it was before the next run.
    for (int i = 0; i < 200 && Sample(s) != before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return seconds;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: firstpic RUNS REFERENCE -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    XScreenArea s;
    s.display = XOpenDisplay(nullptr);
    if (!s.display) {
        std::fprintf(stderr, "firstpic: no X display (set DISPLAY)\n");
        return 2;
    }
    s.root = DefaultRootWindow(s.display);
    s.width = DisplayWidth(s.display, DefaultScreen(s.display));
    s.height = DisplayHeight(s.display, DefaultScreen(s.display));
    char* reference[] = {argv[2], nullptr};
    std::vector<double> ref, prog;
    for (int i = 0; i < runs; ++i) {
        const double r = Measure(s, reference);
        const double p = Measure(s, argv + 4);
        std::printf("run %d: reference %.3f s, program %.3f s\n", i + 1, r, p);
        std::fflush(stdout);
        if (r >= 0) ref.push_back(r);
        if (p >= 0) prog.push_back(p);
    }
    const double mr = Median(ref), mp = Median(prog);
    std::printf("median of %d: reference %.3f s, program %.3f s, ratio %.2f\n", runs, mr, mp, mr > 0 ? mp / mr : 0.0);
    XCloseDisplay(s.display);
    return 0;
}
