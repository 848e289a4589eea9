/*
 * Tests the error layer, which builds one line per message from numbered words in a table, puts a
 * level prefix before it, and appends data that was set beforehand. A location and a data text set
 * beforehand are used by the next message only, and the concurrency test shows each thread keeps
 * its own. The fixture sends every line to a callback that collects them, so each test compares
 * exact text. Separate tests cover the level mask, the fatal hook, truncation, the message file
 * and its header, and two text helpers.
 */
#include "blerror.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "blfile.h"
#include "testsupport.h"

namespace {

// The lock is needed because the concurrency test runs the callback from four threads at once.
std::mutex g_lock;
std::vector<std::string> g_lines;
void Collect(const char* text) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_lines.emplace_back(text);
}

int g_hookCode = 0;
// Stores the code it is given and returns 99, so a test can see that a send returned the hook's
// result and not the level.
int Hook(int code) {
    g_hookCode = code;
    return 99;
}

class ErrorLayer : public testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        BL_SetErrorCallback(Collect);
        BL_SetErrorOutput(BLERR_OUT_CALLBACK);
    }
    // Error settings are global to the process, so every one that a test changes goes back to its
    // default for later tests and for other suites.
    void TearDown() override {
        BL_SetErrorCallback(nullptr);
        BL_SetErrorOutput(BLERR_OUT_CONSOLE);
        BL_SetErrorLevelMask(0x1F);
        BL_SetFatalMask(1);
        BL_SetExitHook(nullptr);
    }
};

TEST_F(ErrorLayer, ComposesWordsWithCasingLocationAndData) {
    BL_SetErrorLocation("BASELIB MEM", nullptr, "BL_DebugFreeMem");
    // With no hook, a send returns the level it was given; the location set above is printed
    // before the words and followed by " : ".
    EXPECT_EQ(SendBasicErrorMsg(BLERR_ERROR, 4, 14, 15, 29, 24), BLERR_ERROR);
    SendBasicErrorMsg(BLERR_ERROR, 4, 14, 40, 29, 46);  // the location was used up
    // The data is formatted printf-style and appended after the words in parentheses, and like the
    // location it is used by one message only.
    BL_SetErrorData("SIZE: %ld ID: %d", 100L, 7);
    SendDataErrorMsg(BLERR_ERROR, 4, 27, 3, 35, 14);
    SendBasicErrorMsg(BLERR_WARNING, 3, 35, 1, 34);     // DOS first keeps its capitals
    BL_SetErrorLocation("A", "B", "C");
    SendBasicErrorMsg(BLERR_INFO, 1, 101);              // the empty word
    SendBasicErrorMsg(BLERR_CRITICAL, 1, 500);          // a row outside the table
    SendNumErrorMsg(-12);
    std::vector<std::string> expect = {
        "ERROR: BASELIB MEM BL_DebugFreeMem : Memory handle not found.",
        "ERROR: Memory system not initilized.",
        "ERROR: Can not alloc dOS memory. (SIZE: 100 ID: 7).",
        "WARNING: DOS open error.",
        "INFO: A B C : .",
        "! CRITICAL: ???.",
        "ERROR: -12.",
    };
    EXPECT_EQ(g_lines, expect);
}

TEST_F(ErrorLayer, WrongCountsLevelsAndFatalHook) {
    // A word count of zero, and nine for a data message, are each reported as a wrong count, while
    // the overlong test shows eight is accepted.
    EXPECT_EQ(SendBasicErrorMsg(BLERR_ERROR, 0), BLERR_ERROR);
    SendDataErrorMsg(BLERR_ERROR, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    // With the warning bit cleared from the mask, the send returns 0 and nothing reaches the
    // callback.
    BL_SetErrorLevelMask(0x1F & ~BLERR_WARNING);
    EXPECT_EQ(SendBasicErrorMsg(BLERR_WARNING, 1, 1), 0);  // filtered
    // A level whose lowest bit lies past the prefix table takes the last prefix.
    BL_SetErrorLevelMask(0xFFFF);
    EXPECT_EQ(SendBasicErrorMsg(0x40, 1, 13), 0x40);
    BL_SetExitHook(Hook);
    // FAILURE is covered by the fatal mask, so the hook is called with -1 and its 99 becomes the
    // send's result; the message itself is still emitted first.
    EXPECT_EQ(SendBasicErrorMsg(BLERR_FAILURE, 1, 21), 99);
    EXPECT_EQ(g_hookCode, -1);
    std::vector<std::string> expect = {
        "ERROR: BLERROR, SendBasicErrorMsg: Wrong argument count.",
        "ERROR: BLERROR, SendDataErrorMsg: Wrong argument count.",
        "INFO: File.",
        "! FAILURE: Failed.",
    };
    EXPECT_EQ(g_lines, expect);
}

TEST_F(ErrorLayer, OverlongTextsStayInsideTheBuffer) {
    std::string longText(600, 'x');
    // Two 600-byte location parts, 600 bytes of data and eight words together exceed
    // BLERR_BUFSIZE, so the line is cut to BLERR_BUFSIZE - 1 characters and still starts with its
    // prefix.
    BL_SetErrorLocation(longText.c_str(), longText.c_str(), nullptr);
    BL_SetErrorData("%s", longText.c_str());
    SendDataErrorMsg(BLERR_ERROR, 8, 27, 27, 27, 27, 27, 27, 27, 27);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].size(), BLERR_BUFSIZE - 1u);
    EXPECT_EQ(g_lines[0].rfind("ERROR: x", 0), 0u);
}

TEST_F(ErrorLayer, MessageFileGetsHeaderOnceAndCarriageReturns) {
    testsupport::TempDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The log name is relative, so the test works inside the temporary directory and returns to
    // the old one before reading the file.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // File output goes through the library's file table, so it must be initialised first.
    InitBL();
    // A name this long is refused with -1 and the previous name stays in use.
    EXPECT_EQ(BL_SetErrorFileName("A_NAME_TOO_LONG.TXT"), -1);
    EXPECT_EQ(BL_SetErrorFileName("ERR.LOG"), 0);
    BL_SetErrorOutput(BLERR_OUT_FILE | BLERR_OUT_CALLBACK);
    SendBasicErrorMsg(BLERR_ERROR, 2, 13, 24);
    SendBasicErrorMsg(BLERR_WARNING, 1, 57);
    FreeBL();
    // Without the file table the file cannot be written: -1, and the failure itself is reported.
    EXPECT_EQ(SendBasicErrorMsg(BLERR_ERROR, 1, 13), -1);
    // Moves the log name away from the temporary directory, which is removed with dir.
    BL_SetErrorFileName("MSG.LOG");
    ASSERT_EQ(chdir(old), 0);
    // The header comes before the first message of the process only.
    static bool firstRun = true;
    std::string header = firstRun ? "-------------------\r Start of log file \r-------------------\r" : "";
    firstRun = false;
    // Every line in the file ends with a carriage return only.
    EXPECT_EQ(testsupport::ReadFile(dir.file("ERR.LOG")), header + "ERROR: File found.\rWARNING: Data.\r");
    ASSERT_GE(g_lines.size(), 3u);
    // The third collected line is the open failure that the failed file write produced.
    EXPECT_EQ(g_lines[2], "ERROR: BASELIB IO OpenFile : System not initilized.");
}

TEST_F(ErrorLayer, ConcurrentMessagesKeepTheirOwnLocationAndData) {
    const int kThreads = 4, kEach = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            char area[16];
            std::snprintf(area, sizeof area, "T%d", t);
            for (int i = 0; i < kEach; ++i) {
                BL_SetErrorLocation(area, nullptr, nullptr);
                BL_SetErrorData("%d-%d", t, i);
                SendDataErrorMsg(BLERR_ERROR, 2, 13, 24);
            }
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_EQ(g_lines.size(), static_cast<size_t>(kThreads * kEach));
    int bad = 0;
    for (const std::string& line : g_lines) {
        int t = -1, t2 = -2, i = -1;
        // t and t2 start at different values, so the line counts as good only when all three
        // numbers are parsed and both thread numbers match.
        if (std::sscanf(line.c_str(), "ERROR: T%d : File found. (%d-%d).", &t, &t2, &i) != 3 || t != t2) ++bad;
    }
    EXPECT_EQ(bad, 0);
}

TEST(TextRoutines, FindByteAndDelimitedField) {
    const char text[] = "ab<cde>f";
    // The search covers only the first len bytes: 'f' sits at index 7, outside a length of 7, and
    // a negative length finds nothing.
    EXPECT_EQ(BL_FindByte(text, 'c', 8), 3);
    EXPECT_EQ(BL_FindByte(text, 'f', 7), -1);  // outside the length
    EXPECT_EQ(BL_FindByte(text, 'a', -1), -1);
    int32_t len = 0;
    // The returned pointer is the byte after the opening delimiter, and len counts the bytes
    // before the closing one: "cde" gives 3.
    const uint8_t* field = BL_GetDelimitedField(text, 8, '<', '>', &len);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(reinterpret_cast<const char*>(field), text + 3);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(BL_GetDelimitedField(text, 8, '[', ']', &len), nullptr);
    // With length 6 the closing '>' lies outside the range, yet the field is still returned with
    // len set to -1.
    EXPECT_NE(BL_GetDelimitedField(text, 6, '<', '>', &len), nullptr);
    EXPECT_EQ(len, -1);  // the closing byte lies past the length
}

TEST(TextRoutines, NumToText) {
    struct {
        int32_t value;
        int width;
        uint32_t flags;
        const char* text;
    } cases[] = {
        {-7, 3, BL_NUM_PAD, "007"},        {12345, 3, 0, "345"},
        {7, 3, BL_NUM_PAD | BL_NUM_BLANKS, "  7"}, {42, 5, 0, "42"},
        {0, 3, BL_NUM_PAD, "000"},         {-2147483647 - 1, 10, 0, "2147483648"},
        {123, 12, BL_NUM_PAD, "0000000123"},
    };
    // The sign is dropped (-7 gives "007"), a value wider than width keeps its last digits (12345
    // gives "345"), and width is capped at ten digits (width 12 gives ten characters).
    for (auto c : cases) {
        char buf[16];
        EXPECT_STREQ(BL_NumToText(c.value, buf, c.width, c.flags), c.text) << c.value;
    }
}

} // namespace
