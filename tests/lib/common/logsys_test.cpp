/*
 * Checks the logging system. A LOGSYS is built from style bits, output targets (file, console,
 * callback) and a file name, and each write gets a level prefix, an optional time stamp and a line
 * end. Level masks, a disabled style, the process-wide default log and the off and no-file
 * switches decide whether and where text goes. Every test starts with a fresh base library and an
 * empty callback capture. TearDown resets the global switches, since later tests depend on them.
 */
#include "logsys.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "blerror.h"
#include "blfile.h"
#include "testsupport.h"

namespace {

// "(hh:mm:ss:000) " at the given position.
bool TimeStampAt(const std::string& s, size_t pos) {
    // The stamp is 15 characters. 'd' stands for any digit and every other character must match
    // exactly, so the milliseconds always read "000".
    if (s.size() < pos + 15) return false;
    const char* shape = "(dd:dd:dd:000) ";
    for (size_t i = 0; i < 15; ++i) {
        char c = s[pos + i];
        if (shape[i] == 'd' ? !(c >= '0' && c <= '9') : c != shape[i]) return false;
    }
    return true;
}

std::mutex g_lock;
std::vector<std::string> g_texts;
void Keep(const char* text) {
    // The lock lets Keep run from several writing threads.
    std::lock_guard<std::mutex> lock(g_lock);
    g_texts.emplace_back(text);
}

class Logs : public testing::Test {
protected:
    void SetUp() override {
        InitBL();
        g_texts.clear();
    }
    void TearDown() override {
        LOG_ClearDefault();
        LOG_On();
        LOG_FileAllowed();
        FreeBL();
    }
    std::string Name(const char* n) { return dir_.file(n); }
    std::string Read(const char* n) { return testsupport::ReadFile(Name(n)); }
    testsupport::TempDir dir_;
};

TEST_F(Logs, NoLogAtAllGivesMinusOne) {
    EXPECT_EQ(LOG_Resolve(nullptr), nullptr);
    EXPECT_EQ(LOG_Write(nullptr, LOG_ERROR, "nothing"), -1);
}

TEST_F(Logs, PrefixesLineEndsAndStyles) {
    struct Case {
        uint32_t style;
        uint32_t level;
        const char* line;
    } cases[] = {
        {0, LOG_DEBUG, "**DEBUG: t 1\r\n"},
        {0, LOG_MESSAGE, "MESSAGE: t 1\r\n"},
        {0, LOG_INFO, "INFO: t 1\r\n"},
        {0, LOG_WARNING, "WARNING: t 1\r\n"},
        {0, LOG_ERROR, "! ERROR: t 1\r\n"},
        {0, LOG_FAILURE, "! FAILURE: t 1\r\n"},
        {0, LOG_PLAIN, ": t 1\r\n"},
        {0, 0, "**DEBUG: t 1\r\n"},
        {0, LOG_ERROR | LOG_INFO, "INFO: t 1\r\n"},  // the lowest bit decides
        {LOG_STYLE_CR, LOG_INFO, "INFO: t 1\r"},
        {LOG_STYLE_CR | LOG_STYLE_CRLF, LOG_INFO, "INFO: t 1\r\n"},
        {LOG_STYLE_NOPREFIX | LOG_STYLE_TIME, LOG_INFO, "t 1\r\n"},
    };
    for (const Case& c : cases) {
        // Truncation gives each case an empty file. The file is read only after Destroy.
        LOGSYS* log = LOG_Create(c.style | LOG_STYLE_TRUNCATE, LOG_OUT_FILE, Name("s.txt").c_str());
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(LOG_Write(log, c.level, "t %d", 1), 0);
        EXPECT_EQ(LOG_Destroy(log), 0);
        EXPECT_EQ(Read("s.txt"), c.line) << c.style << "/" << c.level;
    }
}

TEST_F(Logs, TimeStampsOfNowAndOfCreation) {
    LOGSYS* log = LOG_Create(LOG_STYLE_TIME | LOG_STYLE_TRUNCATE, LOG_OUT_FILE, Name("t.txt").c_str());
    LOG_Write(log, LOG_WARNING, "x");
    LOG_Destroy(log);
    std::string t = Read("t.txt");
    EXPECT_EQ(t.rfind("WARNING: ", 0), 0u) << t;
    // "WARNING: " takes 9 characters and the stamp takes characters 9 to 23, so the message starts
    // at 24.
    EXPECT_TRUE(TimeStampAt(t, 9)) << t;
    EXPECT_EQ(t.substr(24), "x\r\n");
    log = LOG_Create(LOG_STYLE_CREATIONTIME | LOG_STYLE_TRUNCATE, LOG_OUT_FILE, Name("t.txt").c_str());
    char created[16];
    log->created.FormatTime(created);
    LOG_Write(log, LOG_INFO, "y");
    LOG_Destroy(log);
    // The written stamp must equal the formatted creation time held in log->created.
    EXPECT_EQ(Read("t.txt"), std::string("INFO: (") + created + ") y\r\n");
}

TEST_F(Logs, AppendTruncateAndDefaultName) {
    testsupport::WriteFile(Name("a.txt"), "old\r\n");
    LOGSYS* log = LOG_Create(0, LOG_OUT_FILE, Name("a.txt").c_str());
    LOG_WritePlain(log, "new");
    LOG_Destroy(log);
    // Without truncation the file is appended to. LOG_WritePlain uses the plain ": " prefix.
    EXPECT_EQ(Read("a.txt"), "old\r\n: new\r\n");
    log = LOG_Create(LOG_STYLE_TRUNCATE, LOG_OUT_FILE, Name("a.txt").c_str());
    LOG_Destroy(log);
    EXPECT_EQ(Read("a.txt"), "");
    // A file that cannot be opened means no log.
    EXPECT_EQ(LOG_Create(0, LOG_OUT_FILE, Name("no/such/dir.txt").c_str()), nullptr);
}

TEST_F(Logs, MasksSwitchesAndTheCallback) {
    LOGSYS* log = LOG_Create(LOG_STYLE_TRUNCATE, LOG_OUT_FILE | LOG_OUT_CALLBACK, Name("m.txt").c_str());
    LOG_SetCallback(log, Keep);
    // The default mask is 127 (127 | 128 = 255), so level 128 is dropped at first. Once added, it
    // is written with the plain ": " prefix.
    EXPECT_EQ(LOG_Write(log, 128, "filtered"), 0);
    EXPECT_EQ(LOG_AddLevels(log, 128), 255u);
    EXPECT_EQ(LOG_Write(log, 128, "past the table"), 0);
    EXPECT_EQ(LOG_WriteCategory(log, LOG_INFO, 0x10, "cat"), 0);
    LOG_SetDefault(log);
    EXPECT_NE(log->style & LOG_STYLE_DEFAULT, 0u);
    // A NULL log resolves to the default log.
    EXPECT_EQ(LOG_Write(nullptr, LOG_INFO, "via default %s", "ok"), 0);
    LOG_Off();
    // LOG_Off silences the default log and named logs alike, yet writes still return 0. So does
    // LOG_STYLE_DISABLED below.
    EXPECT_EQ(LOG_Write(nullptr, LOG_INFO, "off"), 0);
    EXPECT_EQ(LOG_Write(log, LOG_INFO, "off"), 0);
    LOG_On();
    log->style |= LOG_STYLE_DISABLED;
    EXPECT_EQ(LOG_Write(log, LOG_INFO, "disabled"), 0);
    log->style &= ~LOG_STYLE_DISABLED;
    // LOG_WriteText does no formatting, so the '%' is written as it is.
    EXPECT_EQ(LOG_WriteText(log, LOG_INFO, "100% as it is"), 0);
    LOG_ClearDefault();
    EXPECT_EQ(log->style & LOG_STYLE_DEFAULT, 0u);
    LOG_Destroy(log);
    EXPECT_EQ(Read("m.txt"), ": past the table\r\nINFO: cat\r\nINFO: via default ok\r\nINFO: 100% as it is\r\n");
    std::vector<std::string> expect = {"past the table", "cat", "via default ok", "100% as it is"};
    // The callback gets the same messages as the file, without prefix or line end.
    EXPECT_EQ(g_texts, expect);
}

TEST_F(Logs, NoFileSwitchKeepsTheOtherOutputs) {
    LOG_NoFile();
    // Creation succeeds even though no file will be made.
    LOGSYS* log = LOG_Create(LOG_STYLE_TRUNCATE, LOG_OUT_FILE | LOG_OUT_CALLBACK | LOG_OUT_CONSOLE, Name("n.txt").c_str());
    ASSERT_NE(log, nullptr);
    LOG_SetCallback(log, Keep);
    testing::internal::CaptureStdout();
    LOG_Write(log, LOG_ERROR, "still here");
    // The console gets the same prefix, but ends lines with '\n' only.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "! ERROR: still here\n");
    LOG_Destroy(log);
    EXPECT_FALSE(BL_ExistFile(Name("n.txt").c_str()));
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0], "still here");
}

TEST_F(Logs, DestroyingTheDefaultLogForgetsIt) {
    LOGSYS* log = LOG_Create(0, LOG_OUT_CALLBACK, nullptr);
    LOG_SetDefault(log);
    EXPECT_EQ(LOG_Destroy(log), 0);
    // Destroying the default log clears it, so NULL writes fail again.
    EXPECT_EQ(LOG_Resolve(nullptr), nullptr);
    EXPECT_EQ(LOG_Write(nullptr, LOG_INFO, "x"), -1);
}

TEST_F(Logs, LongTextsAreWrittenWhole) {
    LOGSYS* log = LOG_Create(LOG_STYLE_TRUNCATE, LOG_OUT_FILE, Name("l.txt").c_str());
    std::string text(5000, 'q');
    LOG_Write(log, LOG_INFO, "%s", text.c_str());
    LOG_Destroy(log);
    EXPECT_EQ(Read("l.txt"), "INFO: " + text + "\r\n");
}

TEST_F(Logs, BaseErrorsReachTheDefaultLogThroughTheCallback) {
    LOGSYS* log = LOG_Create(LOG_STYLE_TRUNCATE, LOG_OUT_FILE, Name("e.txt").c_str());
    LOG_SetDefault(log);
    // BL_CloseFile on a handle that was never opened raises a base-library error. The callback
    // sends it to the default log, which adds its own "! ERROR: " before the library's text.
    BL_SetErrorCallback([](const char* text) { LOG_Write(nullptr, LOG_ERROR, "%s", text); });
    BL_SetErrorOutput(BLERR_OUT_CALLBACK);
    BL_CloseFile(50);
    // The error output is restored before the log goes away.
    BL_SetErrorCallback(nullptr);
    BL_SetErrorOutput(BLERR_OUT_CONSOLE);
    LOG_Destroy(log);
    EXPECT_EQ(Read("e.txt"), "! ERROR: ERROR: BASELIB IO CloseFile : No valid handle. (handle: 50).\r\n");
}

TEST_F(Logs, ConcurrentWritersNeverInterleave) {
    LOGSYS* log = LOG_Create(LOG_STYLE_TRUNCATE | LOG_STYLE_TIME, LOG_OUT_FILE, Name("c.txt").c_str());
    const int kThreads = 4, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([log, t] {
            // Each thread has its own letter and pad length (40, 70, 100, 130), so any mixing of
            // lines shows up.
            std::string pad(40 + t * 30, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) LOG_Write(log, LOG_INFO, "T%d L%d %s", t, i, pad.c_str());
        });
    }
    for (auto& th : threads) th.join();
    LOG_Destroy(log);
    std::string all = Read("c.txt");
    std::istringstream in(all);
    std::string l;
    int count = 0, bad = 0;
    int next[kThreads] = {};
    while (std::getline(in, l)) {
        ++count;
        int t = -1, i = -1;
        char pad[256] = {};
        // "INFO: " and the stamp take 21 characters, so the message starts at index 21.
        // std::getline leaves the '\r' at the end.
        if (l.rfind("INFO: ", 0) != 0 || !TimeStampAt(l, 6) || l.back() != '\r' ||
            std::sscanf(l.c_str() + 21, "T%d L%d %255[a-d]", &t, &i, pad) != 3 || t < 0 || t >= kThreads) {
            ++bad;
            continue;
        }
        std::string p(pad);
        // Each thread's numbers must rise by one. The exact length (prefix, digits, the 4
        // characters of "T", " L" and " ", pad and '\r') rules out stray bytes inside a line.
        if (i != next[t]++ || p != std::string(40 + t * 30, static_cast<char>('a' + t)) ||
            l.size() != 21 + std::to_string(t).size() + std::to_string(i).size() + 4 + p.size() + 1)
            ++bad;
    }
    EXPECT_EQ(count, kThreads * kLines);
    EXPECT_EQ(bad, 0);
}

} // namespace
