#include "file.h"

#include "blfile.h"
#include "blmem.h"
#include "pfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Files under drive D:, mapped to a temporary directory.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Before the tracking starts: freeing the base library frees every tracked block, and
        // the fixture's own strings must outlive that.
        char buf[PATH_MAX];
        // The working directory is saved so TearDown can return to it after a test changes
        // directory.
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        cwd_ = buf;
        ASSERT_EQ(BL_InitBaseLib(0), 0);
        ASSERT_TRUE(plat::SetDriveMap('D', tmp_.path()));
    }
    void TearDown() override
    {
        // The drive map and working directory are restored before the base library, and with it
        // every tracked block, is released.
        plat::ResetDriveMap();
        ASSERT_EQ(chdir(cwd_.c_str()), 0);
        BL_ExitBaseLib();
    }
    static uint32_t LiveBlocks()
    {
        BL_MEMSTAT s{};
        BL_GetMemStatistics(&s);
        return s.used;
    }
    testsupport::TempDir tmp_;
    std::string cwd_;
};

TEST_F(FileTest, LoadWholeFileIntoNewBlockOrCallersBuffer)
{
    WriteFile(tmp_.file("Data/Unit.bin"), "0123456789");
    uint32_t size = 0;
    // With no buffer, a new tracked block is returned and size is set; the caller frees it with
    // BL_FREEMEM.
    char* block = static_cast<char*>(FILE_Load("D:\\DATA\\unit.BIN", nullptr, 0, &size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(std::string(block, size), "0123456789");
    BL_FREEMEM(block);

    char buf[10];
    // A caller buffer of exactly the file size is accepted and returned.
    EXPECT_EQ(FILE_Load("D:\\data\\unit.bin", buf, sizeof buf, &size), buf);
    EXPECT_EQ(std::string(buf, 10), "0123456789");

    // A buffer one byte short is refused and not written.
    char small[9];
    std::memset(small, 'x', sizeof small);
    size = 77;
    EXPECT_EQ(FILE_Load("D:\\data\\unit.bin", small, sizeof small, &size), nullptr);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(small[0], 'x');

    const uint32_t before = LiveBlocks();
    EXPECT_EQ(FILE_LoadNew("D:\\data\\missing.bin"), nullptr);
    EXPECT_EQ(LiveBlocks(), before);  // nothing left allocated

    WriteFile(tmp_.file("empty.bin"), "");
    // An empty file still yields a non-null block, with size 0.
    void* empty = FILE_Load("D:\\empty.bin", nullptr, 0, &size);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(size, 0u);
    BL_FREEMEM(empty);
}

TEST_F(FileTest, LoadPartChecksRangeAndShortReads)
{
    WriteFile(tmp_.file("part.bin"), "abcdefghij");
    struct Case {
        int32_t start, end;
        const char* expect;  // NULL: must fail
    };
    // The end is exclusive, so {0,3} reads "abc" and {9,10} reads the last byte. Equal or reversed
    // bounds and a negative start are refused, and so is any range that reaches past the 10-byte
    // file.
    const Case cases[] = {
        {0, 3, "abc"}, {4, 7, "efg"}, {9, 10, "j"},
        {4, 4, nullptr},    // wrong part size
        {5, 2, nullptr},
        {-1, 3, nullptr},
        {8, 12, nullptr},   // runs past the end: a short read is a failure
        {20, 21, nullptr},
    };
    const uint32_t before = LiveBlocks();
    for (const Case& c : cases) {
        char* part = static_cast<char*>(FILE_LoadPart("D:\\PART.BIN", nullptr, c.start, c.end));
        if (c.expect) {
            ASSERT_NE(part, nullptr) << c.start;
            EXPECT_EQ(std::string(part, c.end - c.start), c.expect);
            BL_FREEMEM(part);
        } else {
            EXPECT_EQ(part, nullptr) << c.start << ".." << c.end;
        }
    }
    EXPECT_EQ(LiveBlocks(), before);
    char buf[2];
    // A caller buffer must hold end - start bytes, here 2.
    EXPECT_EQ(FILE_LoadPart("D:\\part.bin", buf, 1, 3), buf);
    EXPECT_EQ(std::string(buf, 2), "bc");
    EXPECT_EQ(FILE_LoadPart("D:\\nothere.bin", buf, 0, 1), nullptr);
}

TEST_F(FileTest, SaveReplacesTheFile)
{
    WriteFile(tmp_.file("save.dat"), std::string(100, 'z'));
    // Returns the byte count written, and replaces the 100-byte file whose name differed only in
    // case.
    EXPECT_EQ(FILE_Save("D:\\SAVE.DAT", "0123456789", 10), 10);
    EXPECT_EQ(ReadFile(tmp_.file("save.dat")), "0123456789");  // existing name matched, truncated
    EXPECT_EQ(FILE_Save("D:\\New.Dat", "x", 1), 1);
    EXPECT_EQ(ReadFile(tmp_.file("New.Dat")), "x");
    // A missing directory gives -1.
    EXPECT_EQ(FILE_Save("D:\\nodir\\x.dat", "x", 1), -1);
}

TEST(FileNames, CutAndAddName)
{
    char path[32] = "data\\maps\\mis000.bcf";
    // CutName ends the string in place at the last backslash and returns it; without a backslash
    // the string is left whole.
    EXPECT_STREQ(FILE_CutName(path), "data\\maps");
    EXPECT_EQ(FILE_AddName(path, sizeof path, "mis000.bcf"), 0);
    EXPECT_STREQ(path, "data\\maps\\mis000.bcf");

    char plain[16] = "nobackslash";
    EXPECT_STREQ(FILE_CutName(plain), "nobackslash");

    struct Case {
        const char* path;
        const char* name;
        uint32_t size;
        const char* result;  // NULL: refused, path unchanged
    };
    // The size covers the terminator: "abc\de" is 6 characters plus 1, so 7 fits and one more
    // character does not. A size of 3 cuts "abc" before its terminator.
    const Case cases[] = {
        {"C:\\", "x.dat", 16, "C:\\x.dat"},  // already ends in a backslash
        {"", "x", 16, "\\x"},
        {"abc", "de", 7, "abc\\de"},         // exactly fits with the terminator
        {"abc", "def", 7, nullptr},          // one byte short
        {"abc", "de", 3, nullptr},           // path not terminated within its size
    };
    for (const Case& c : cases) {
        char buf[32];
        std::strcpy(buf, c.path);
        int16_t rc = FILE_AddName(buf, c.size, c.name);
        if (c.result) {
            EXPECT_EQ(rc, 0) << c.path << " + " << c.name;
            EXPECT_STREQ(buf, c.result);
        } else {
            EXPECT_EQ(rc, -1) << c.path << " + " << c.name;
            EXPECT_STREQ(buf, c.path);
        }
    }
}

TEST_F(FileTest, DirReadListsEntriesWithAttributes)
{
    ASSERT_EQ(mkdir(tmp_.file("Maps").c_str(), 0755), 0);
    WriteFile(tmp_.file("a.txt"), "1");
    WriteFile(tmp_.file("NODOT"), "2");
    PTRARY* list = DIR_Read(0, "D:\\*.*");
    ASSERT_NE(list, nullptr);
    // The list holds five entries, including "." and "..".
    EXPECT_EQ(list->GetCapacity(), 5);
    EXPECT_EQ(list->GetFlags() & (PTRARY_OWNS | PTRARY_CONTAINER8), 9u);
    std::vector<std::pair<std::string, uint32_t>> got;
    for (void* p = list->First(); p; p = list->Next()) {
        auto* e = static_cast<DIR_ENTRY*>(p);
        got.emplace_back(e->name, e->attributes.Get());
    }
    // After "." and "..", the expected order ignores case: a.txt, Maps, NODOT.
    const std::vector<std::pair<std::string, uint32_t>> want = {
        {".", DIR_ATTR_DIRECTORY}, {"..", DIR_ATTR_DIRECTORY}, {"a.txt", DIR_ATTR_FILE},
        {"Maps", DIR_ATTR_DIRECTORY}, {"NODOT", DIR_ATTR_FILE}};
    EXPECT_EQ(got, want);
    list->Destroy();  // owns and frees the entries

    // A pattern with no match gives null rather than an empty list, and so does a missing
    // directory.
    EXPECT_EQ(DIR_Read(0, "D:\\*.xyz"), nullptr);
    EXPECT_EQ(DIR_Read(0, "D:\\nodir\\*.*"), nullptr);
}

TEST(DirEntry, FillCutsLongNamesAndTranslatesAttributes)
{
    plat::FindData fd;
    fd.name = std::string(200, 'n');
    fd.attrib = plat::kAttrFile | plat::kAttrReadOnly | plat::kAttrHidden;
    DIR_ENTRY* e = DIR_NewEntry();
    ASSERT_NE(e, nullptr);
    DIR_FillEntry(&fd, e);
    // A 200-character name is cut to 128 characters.
    EXPECT_EQ(std::strlen(e->name), 128u);
    EXPECT_EQ(e->attributes.Get(), DIR_ATTR_FILE | DIR_ATTR_READONLY | DIR_ATTR_HIDDEN);
    fd.name = "sub";
    fd.attrib = plat::kAttrDirectory;
    // Filling the same entry again replaces both its name and its attributes.
    DIR_FillEntry(&fd, e);
    EXPECT_STREQ(e->name, "sub");
    EXPECT_EQ(e->attributes.Get(), DIR_ATTR_DIRECTORY);
    DIR_FreeEntry(e);
}

TEST_F(FileTest, ChangeMakeAndGetCurrentDir)
{
    EXPECT_EQ(DIR_MakeDir("D:\\Saves"), 0);
    // A name that differs only in case matches the existing directory and is refused.
    EXPECT_EQ(DIR_MakeDir("D:\\saves"), -1);
    // Drive 4 is D: here, as the current directory read below shows. The test switches back to
    // drive 3 at the end.
    ASSERT_EQ(plat::ChangeDrive(4), 0);
    EXPECT_EQ(DIR_ChangeDir("SAVES"), 0);
    char buf[64];
    EXPECT_STREQ(DIR_GetCurrentDir(buf, sizeof buf), "D:\\Saves");
    // "D:\Saves" is 8 characters plus the terminator, so a size of 8 fails and 9 succeeds.
    EXPECT_EQ(DIR_GetCurrentDir(buf, 8), nullptr);  // "D:\Saves" needs 9 bytes
    EXPECT_EQ(DIR_GetCurrentDir(buf, 9), buf);
    EXPECT_EQ(DIR_ChangeDir("D:\\missing"), -1);
    EXPECT_EQ(FILE_Save("game.sav", "s", 1), 1);  // relative names go to the current directory
    EXPECT_EQ(ReadFile(tmp_.file("Saves/game.sav")), "s");
    ASSERT_EQ(plat::ChangeDrive(3), 0);
}

} // namespace
