/*
 * Tests the library's file table, where handles are slot numbers in a fixed table of BL_MAXFILES
 * entries that InitBL creates and FreeBL tears down. Open takes the lowest free slot, and read,
 * write, seek, flush and close check the handle and the slot's mode. Every refusal is reported
 * through the error layer, and the fixture routes it to a callback so tests can compare the exact
 * messages. Further tests cover the modes, the permission bits of new files, the length and
 * existence checks, and opens from several threads at once.
 */
#include "blfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "blerror.h"
#include "testsupport.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_lines;
void Collect(const char* text) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_lines.emplace_back(text);
}

class FileTable : public testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        BL_SetErrorCallback(Collect);
        BL_SetErrorOutput(BLERR_OUT_CALLBACK);
        // Every test starts with the table initialised and TearDown frees it, so a test that calls
        // FreeBL itself calls InitBL again before it ends.
        ASSERT_EQ(InitBL(), 0);
    }
    void TearDown() override {
        FreeBL();
        BL_SetErrorCallback(nullptr);
        BL_SetErrorOutput(BLERR_OUT_CONSOLE);
    }
    std::string Name(const char* n) { return dir_.file(n); }
    testsupport::TempDir dir_;
};

TEST_F(FileTable, ModesWriteReadSeekAndLength) {
    std::string f = Name("data.bin");
    int16_t h = BL_OpenFile(f.c_str(), BL_MODE_CREATE);
    // The first open on a fresh table gets slot 0.
    ASSERT_EQ(h, 0);
    EXPECT_EQ(BL_WriteFile(h, "0123456789", 10), 0);
    // Seeks are absolute from the start: offset 4 followed by a read of three bytes gives "456".
    EXPECT_EQ(BL_SeekFile(h, 4), 0);
    char buf[4] = {};
    EXPECT_EQ(BL_ReadFile(h, buf, 3), 0);
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_EQ(BL_CloseFile(h), 0);
    EXPECT_EQ(BL_LengthFile(f.c_str()), 10);

    // Append adds at the end whatever the position; write-only keeps the contents.
    h = BL_OpenFile(f.c_str(), BL_MODE_APPEND);
    // In append mode the seek to 0 does not change where data goes, and write mode does not
    // truncate, so "x" overwrites byte 0 and the result is "x123456789AB".
    BL_SeekFile(h, 0);
    BL_WriteFile(h, "AB", 2);
    BL_CloseFile(h);
    h = BL_OpenFile(f.c_str(), BL_MODE_WRITE);
    BL_WriteFile(h, "x", 1);
    BL_CloseFile(h);
    EXPECT_EQ(testsupport::ReadFile(f), "x123456789AB");
    // Create truncates.
    h = BL_OpenFile(f.c_str(), BL_MODE_CREATE);
    BL_CloseFile(h);
    EXPECT_EQ(BL_LengthFile(f.c_str()), 0);
    EXPECT_TRUE(g_lines.empty());
}

// Every mode that creates a file gives it the usual 0644 less the umask (logs, settings and texts
// are read by others), never 0600.
TEST_F(FileTable, NewFilesAreReadableByAllLessTheUmask) {
    const struct {
        const char* name;
        int mode;
        mode_t umask;
        mode_t expect;
    } cases[] = {
        {"create.txt", BL_MODE_CREATE, 022, 0644}, {"append.txt", BL_MODE_APPEND, 022, 0644},
        {"write.txt", BL_MODE_WRITE, 022, 0644},   {"private.txt", BL_MODE_CREATE, 077, 0600},
    };
    for (const auto& c : cases) {
        // The umask changes only around the open and is restored at once; the 077 case shows the
        // mode follows the umask and is not fixed.
        mode_t was = umask(c.umask);
        int16_t h = BL_OpenFile(Name(c.name).c_str(), c.mode);
        umask(was);
        ASSERT_GE(h, 0) << c.name;
        BL_CloseFile(h);
        struct stat st {};
        ASSERT_EQ(stat(Name(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.expect) << c.name;
    }
}

TEST_F(FileTable, ExistAndLengthOfMissingFilesAndDirectories) {
    testsupport::WriteFile(Name("here.txt"), "abc");
    EXPECT_EQ(BL_ExistFile(Name("here.txt").c_str()), 1);
    EXPECT_EQ(BL_ExistFile(Name("gone.txt").c_str()), 0);
    EXPECT_EQ(BL_ExistFile(dir_.path().c_str()), 0);
    // A directory counts as missing, and neither a null name nor a missing file gives a message;
    // only the two LengthFile calls below report.
    EXPECT_EQ(BL_ExistFile(nullptr), 0);
    EXPECT_EQ(BL_LengthFile(Name("gone.txt").c_str()), -1);
    EXPECT_EQ(BL_LengthFile(dir_.path().c_str()), -1);
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_EQ(g_lines[0], "ERROR: BASELIB IO LengthFile : Can not open file. (file: " + Name("gone.txt") + " doshandle: -1).");
    // A missing file fails at open with handle -1, while a directory opens but yields no valid
    // handle, so the two messages differ.
    EXPECT_EQ(g_lines[1], "ERROR: BASELIB IO LengthFile : DOS open error no valid handle. (" + dir_.path() + ").");
}

TEST_F(FileTable, FiftyHandlesThenNoFreeSlotAndLowestReuse) {
    std::string f = Name("many.txt");
    testsupport::WriteFile(f, "m");
    std::vector<int16_t> handles;
    for (int i = 0; i < BL_MAXFILES; ++i) handles.push_back(BL_OpenFile(f.c_str(), BL_MODE_READ));
    for (int i = 0; i < BL_MAXFILES; ++i) EXPECT_EQ(handles[i], i);
    EXPECT_EQ(BL_GetFileTable()->openCount, BL_MAXFILES);
    // With all BL_MAXFILES slots held, the next open returns -1 and names the file in its message.
    EXPECT_EQ(BL_OpenFile(f.c_str(), BL_MODE_READ), -1);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "ERROR: BASELIB IO OpenFile : No file system handle free. (" + f + ").");
    EXPECT_EQ(BL_CloseFile(17), 0);
    EXPECT_EQ(BL_CloseFile(3), 0);
    // After slots 17 and 3 are freed, the next open takes 3, the lowest free slot, and not the one
    // freed last.
    EXPECT_EQ(BL_OpenFile(f.c_str(), BL_MODE_READ), 3);
    EXPECT_EQ(BL_GetFileTable()->openCount, BL_MAXFILES - 1);
    // FreeBL closes the slots still open, and InitBL restores the table that TearDown will free.
    EXPECT_EQ(FreeBL(), 0);  // closes the rest
    EXPECT_EQ(BL_GetFileTable()->openCount, 0);
    EXPECT_EQ(InitBL(), 0);
}

TEST_F(FileTable, FlushOfOpenAndOfUnopenedHandles) {
    int16_t h = BL_OpenFile(Name("f.bin").c_str(), BL_MODE_CREATE);
    ASSERT_GE(h, 0);
    ASSERT_EQ(BL_WriteFile(h, "abc", 3), 0);
    EXPECT_EQ(BL_FlushFile(h), 0);
    BL_CloseFile(h);
    // Flushing a closed handle or a negative one returns -1.
    EXPECT_EQ(BL_FlushFile(h), -1);
    EXPECT_EQ(BL_FlushFile(-1), -1);
}

TEST_F(FileTable, RefusalsAndTheirMessages) {
    std::string f = Name("r.txt");
    testsupport::WriteFile(f, "abc");
    EXPECT_EQ(BL_OpenFile(f.c_str(), 5), -1);
    EXPECT_EQ(BL_OpenFile(Name("none").c_str(), BL_MODE_READ), -1);
    // Handle 50 lies outside slots 0 to 49 and is reported as invalid, while slot 2 is in range
    // but not open, so it is reported as "not open" with status 0.
    EXPECT_EQ(BL_CloseFile(50), -1);
    EXPECT_EQ(BL_CloseFile(2), -1);
    char buf[8];
    EXPECT_EQ(BL_ReadFile(2, buf, 1), -1);
    EXPECT_EQ(BL_WriteFile(-1, buf, 1), -1);
    EXPECT_EQ(BL_SeekFile(49, 0), -1);
    int16_t h = BL_OpenFile(f.c_str(), BL_MODE_READ);
    // A short read fails with errnum 0 because the system reported no error; the failed write
    // below carries the system's error code.
    EXPECT_EQ(BL_ReadFile(h, buf, 4), -1);  // only three bytes there
    EXPECT_EQ(BL_WriteFile(h, "z", 1), -1);  // opened read-only
    BL_CloseFile(h);
    // A second InitBL without FreeBL is refused with -1.
    EXPECT_EQ(InitBL(), -1);
    std::vector<std::string> expect = {
        "ERROR: BASELIB IO OpenFile : No valid file access mode. (" + f + ").",
        "ERROR: BASELIB IO OpenFile : Can not open file. (file: " + Name("none") + " errnum: 2).",
        "ERROR: BASELIB IO CloseFile : No valid handle. (handle: 50).",
        "ERROR: BASELIB IO CloseFile : File not open. (handle: 2 status: 0).",
        "ERROR: BASELIB IO ReadFile : File not open for read. (handle: 2 status: 0).",
        "ERROR: BASELIB IO WriteFile : File not open for write. (handle: -1 status: 0).",
        "ERROR: BASELIB IO SeekFile : File not open for seek. (handle: 49 status: 0).",
        "ERROR: BASELIB IO ReadFile : Can not read file. (handle: 0 errnum: 0).",
        "ERROR: BASELIB IO WriteFile : Can not write file. (handle: 0 errnum: 9).",
        "ERROR: BASELIB IO InitBL : System already initilized.",
    };
    EXPECT_EQ(g_lines, expect);
    FreeBL();
    // A second FreeBL is refused, and an open without a table reports "not initilized"; InitBL
    // then restores the state that TearDown expects.
    EXPECT_EQ(FreeBL(), -1);
    EXPECT_EQ(BL_OpenFile(f.c_str(), BL_MODE_READ), -1);
    EXPECT_EQ(g_lines.back(), "ERROR: BASELIB IO OpenFile : System not initilized.");
    InitBL();
}

TEST_F(FileTable, ThreadsOpeningAtOnceGetDistinctHandles) {
    std::string f = Name("shared.txt");
    testsupport::WriteFile(f, "s");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads each hold at most ten handles, so no more than 40 slots are in use and the
    // table never runs out.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                int16_t held[10];
                for (auto& h : held) h = BL_OpenFile(f.c_str(), BL_MODE_READ);
                std::set<int16_t> distinct(std::begin(held), std::end(held));
                // Collecting the ten handles in a set shows a duplicate as a smaller size, and a
                // refused open as -1.
                if (distinct.size() != 10 || distinct.count(-1)) ++failures;
                for (int16_t h : held) {
                    char c = 0;
                    if (BL_ReadFile(h, &c, 1) != 0 || c != 's' || BL_CloseFile(h) != 0) ++failures;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // Every handle was closed, so the open count returns to zero.
    EXPECT_EQ(BL_GetFileTable()->openCount, 0);
}

} // namespace
