#include "libtest.h"

#include <cstring>
#include <mutex>

#include "blmem.h"
#include "logsys.h"

namespace testsupport {
namespace {

// A thread of the program under test may write while the test reads.
std::mutex g_linesLock;
char g_lines[64][256];
uint32_t g_levels[64];
int g_lineCount = 0;
LOGSYS* g_log = nullptr;

void Capture(uint32_t level, const char* text) {
    std::lock_guard<std::mutex> lock(g_linesLock);
    if (g_lineCount < 64) {
        std::strncpy(g_lines[g_lineCount], text, sizeof g_lines[0] - 1);
        g_lines[g_lineCount][sizeof g_lines[0] - 1] = 0;
        g_levels[g_lineCount] = level;
        ++g_lineCount;
    }
}

BL_MEMSTAT Stats() {
    BL_MEMSTAT s{};
    BL_GetMemStatistics(&s);
    return s;
}

} // namespace

void LibEnvironment::SetUp() {
    // A repeated run (--gtest_repeat) sets the environment up again: the base library is never
    // ended (see the header), so it is started once only.
    static const int16_t started = BL_InitBaseLib(100000);
    ASSERT_EQ(0, started);
    g_log = LOG_Create(0, LOG_OUT_CALLBACK, nullptr);
    ASSERT_NE(nullptr, g_log);
    LOG_SetLevelCallback(g_log, Capture);
    LOG_SetDefault(g_log);
}

void LibEnvironment::TearDown() {
    LOG_ClearDefault();
    LOG_Destroy(g_log);
    g_log = nullptr;
}

void ClearLog() {
    std::lock_guard<std::mutex> lock(g_linesLock);
    g_lineCount = 0;
}

bool Logged(uint32_t level, const char* text) {
    std::lock_guard<std::mutex> lock(g_linesLock);
    for (int i = 0; i < g_lineCount; ++i)
        if (g_levels[i] == level && std::strstr(g_lines[i], text)) return true;
    return false;
}

bool NothingLogged(const char* text) {
    std::lock_guard<std::mutex> lock(g_linesLock);
    for (int i = 0; i < g_lineCount; ++i)
        if (std::strstr(g_lines[i], text)) return false;
    return true;
}

int LoggedCount() {
    std::lock_guard<std::mutex> lock(g_linesLock);
    return g_lineCount;
}

const char* LoggedLine(int index) {
    std::lock_guard<std::mutex> lock(g_linesLock);
    return index >= 0 && index < g_lineCount ? g_lines[index] : "";
}

uint32_t TrackedBlocks() { return Stats().used; }
uint32_t TrackedBytes() { return Stats().current; }

} // namespace testsupport
