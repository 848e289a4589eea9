#include "libtest.h"

#include <cstring>

#include "blmem.h"
#include "logsys.h"

namespace testsupport {
namespace {

char g_lines[64][256];
int g_lineCount = 0;
LOGSYS* g_log = nullptr;

void Capture(const char* text) {
    if (g_lineCount < 64) {
        std::strncpy(g_lines[g_lineCount], text, sizeof g_lines[0] - 1);
        g_lines[g_lineCount][sizeof g_lines[0] - 1] = 0;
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
    ASSERT_EQ(0, BL_InitBaseLib(100000));
    g_log = LOG_Create(0, LOG_OUT_CALLBACK, nullptr);
    ASSERT_NE(nullptr, g_log);
    LOG_SetCallback(g_log, Capture);
    LOG_SetDefault(g_log);
}

void LibEnvironment::TearDown() {
    LOG_ClearDefault();
    LOG_Destroy(g_log);
    g_log = nullptr;
}

void ClearLog() { g_lineCount = 0; }

bool Logged(const char* text) {
    for (int i = 0; i < g_lineCount; ++i)
        if (std::strstr(g_lines[i], text)) return true;
    return false;
}

int LoggedCount() { return g_lineCount; }

const char* LoggedLine(int index) { return index >= 0 && index < g_lineCount ? g_lines[index] : ""; }

uint32_t TrackedBlocks() { return Stats().used; }
uint32_t TrackedBytes() { return Stats().current; }

} // namespace testsupport
