/*
 * Tests how DOS-style paths map onto the Linux file system: drive letters mapped to directories,
 * names matched one component at a time without regard to letter case, per-drive current
 * directories, DOS wildcards and directory search. PFileTest builds a small tree in a temporary
 * directory, maps D: to it and records the resolved path in root_, so each expected Linux path is
 * root_ plus a suffix. TearDown resets the drive map and the process working directory, so each
 * test starts from the same state.
 */
#include "pfile.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::TempDir;

// A small tree on drive D:, with names in mixed case:
//   Map/mis000.BCF  Map/Readme  Map/Sub/  data.txt  NoDot  ReadOnly.dat (0444)
class PFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buf[PATH_MAX];
        // The working directory is saved so that TearDown can restore it after tests that change
        // directories.
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        savedCwd_ = buf;
        testsupport::WriteFile(tmp_.file("Map/mis000.BCF"), "mission");
        testsupport::WriteFile(tmp_.file("Map/Readme"), "r");
        ASSERT_EQ(mkdir(tmp_.file("Map/Sub").c_str(), 0755), 0);
        testsupport::WriteFile(tmp_.file("data.txt"), "12345");
        testsupport::WriteFile(tmp_.file("NoDot"), "");
        testsupport::WriteFile(tmp_.file("ReadOnly.dat"), "ro");
        // Mode 0444 makes the file read-only, which directory search reports as kAttrReadOnly.
        ASSERT_EQ(chmod(tmp_.file("ReadOnly.dat").c_str(), 0444), 0);
        // realpath resolves any symlinks in the temporary path, so root_ can be compared with the
        // fully resolved paths that MapPath returns.
        char* real = realpath(tmp_.path().c_str(), nullptr);
        root_ = real;
        free(real);
        ASSERT_TRUE(plat::SetDriveMap('d', tmp_.path()));
    }
    void TearDown() override
    {
        plat::ResetDriveMap();
        ASSERT_EQ(chdir(savedCwd_.c_str()), 0);
    }
    // Runs a FindFirst/FindNext search and returns the names in the order found. When asked, it
    // also fills a parallel vector of attributes. A null result from FindFirst, for no match or no
    // such directory, gives an empty list.
    std::vector<std::string> Names(const char* pattern, std::vector<uint32_t>* attribs = nullptr)
    {
        std::vector<std::string> names;
        plat::FindData fd;
        plat::DirSearch* s = plat::FindFirst(pattern, &fd);
        if (!s) return names;
        do {
            names.push_back(fd.name);
            if (attribs) attribs->push_back(fd.attrib);
        } while (plat::FindNext(s, &fd));
        plat::FindClose(s);
        return names;
    }

    TempDir tmp_;
    std::string root_;
    std::string savedCwd_;
};

TEST_F(PFileTest, NamesAreFoundIgnoringCaseComponentByComponent)
{
    struct Case {
        const char* dos;
        std::string linux;  // relative to the drive root
    };
    // For parts that exist, each DOS path maps to the spelling on disk. Repeated separators and .
    // are dropped, and .. goes up one level. A missing part keeps the spelling given, and so does
    // every part after it.
    const Case cases[] = {
        {"D:\\map\\MIS000.bcf", "/Map/mis000.BCF"},
        {"d:\\MAP\\mis000.bcf", "/Map/mis000.BCF"},
        {"D:/map/sub", "/Map/Sub"},
        {"D:\\Map\\\\Readme", "/Map/Readme"},
        {"D:\\map\\.\\..\\DATA.TXT", "/data.txt"},
        {"D:\\..\\..\\data.txt", "/data.txt"},  // ".." stops at the drive root
        {"D:\\map\\NewFile.Txt", "/Map/NewFile.Txt"},  // missing: spelling kept, directory matched
        {"D:\\nothere\\Deeper.X", "/nothere/Deeper.X"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::MapPath(c.dos), root_ + c.linux) << c.dos;

    EXPECT_TRUE(plat::FileExists("D:\\MAP\\mis000.bcf"));
    // FileExists is true for directories as well as files.
    EXPECT_TRUE(plat::FileExists("D:\\map"));
    EXPECT_FALSE(plat::FileExists("D:\\map\\mis001.bcf"));
    EXPECT_EQ(plat::MapPath("E:\\x"), "");  // unmapped drive
    EXPECT_EQ(plat::OpenFile("E:\\x", O_RDONLY, 0), -1);
    // An empty path maps to the empty string, the same result as an unmapped drive.
    EXPECT_EQ(plat::MapPath(""), "");

    // The default C: is the root of the file system.
    EXPECT_EQ(plat::MapPath(("C:" + root_ + "\\DATA.txt").c_str()), root_ + "/data.txt");
}

TEST_F(PFileTest, OpenReadsExistingAndCreatesWithTheGivenName)
{
    // An existing file opened in a different letter case reads its seven bytes.
    int fd = plat::OpenFile("D:\\MAP\\MIS000.BCF", O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    // Zero-filled, so the seven bytes read form a terminated string.
    char buf[16] = {};
    EXPECT_EQ(read(fd, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "mission");
    close(fd);

    // The new file keeps the spelling given, while the directory part map finds the existing Map.
    fd = plat::OpenFile("D:\\map\\Save01.SAV", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    struct stat st;
    EXPECT_EQ(stat((root_ + "/Map/Save01.SAV").c_str(), &st), 0);
    // Removal finds the file in any letter case.
    EXPECT_EQ(plat::RemoveFile("D:\\MAP\\save01.sav"), 0);
    EXPECT_NE(stat((root_ + "/Map/Save01.SAV").c_str(), &st), 0);

    EXPECT_EQ(plat::MakeDir("D:\\map\\NewDir"), 0);
    EXPECT_EQ(stat((root_ + "/Map/NewDir").c_str(), &st), 0);
    // MakeDir counts a case-insensitive match as existing and fails with -1.
    EXPECT_EQ(plat::MakeDir("D:\\MAP\\newdir"), -1);  // exists, in other letter case
    EXPECT_EQ(plat::RemoveDir("D:\\map\\newdir"), 0);
}

TEST_F(PFileTest, RenameReplacesATargetInAnyLetterCaseKeepingItsSpelling)
{
    testsupport::WriteFile(tmp_.file("Map/new.tmp"), "fresh");
    // README matches the existing Readme, which is replaced in place: afterwards only Readme
    // exists, it holds the new contents, and new.tmp is gone.
    EXPECT_EQ(plat::RenameFile("D:\\map\\new.tmp", "D:\\MAP\\README"), 0);
    EXPECT_EQ(testsupport::ReadFile(root_ + "/Map/Readme"), "fresh");
    struct stat st;
    EXPECT_NE(stat((root_ + "/Map/new.tmp").c_str(), &st), 0);
    EXPECT_NE(stat((root_ + "/Map/README").c_str(), &st), 0) << "no second spelling";
    // A missing source fails with -1.
    EXPECT_EQ(plat::RenameFile("D:\\map\\missing", "D:\\map\\other"), -1);
}

TEST_F(PFileTest, DrivesKeepTheirOwnCurrentDirectory)
{
    // Drives are counted so that C: is 3, D: is 4 and E: is 5, and 0 is refused.
    EXPECT_EQ(plat::GetDrive(), 3);
    const std::string startDir = plat::GetCurrentDir();
    // The starting directory on C: is reported in DOS form, beginning with C:\.
    ASSERT_EQ(startDir.rfind("C:\\", 0), 0u) << startDir;

    // A directory change on D: while C: is current leaves C: where it was.
    EXPECT_EQ(plat::ChangeDir("D:\\MAP\\sub"), 0);
    EXPECT_EQ(plat::GetCurrentDir(), startDir);
    // A failed change leaves D:'s directory as it was, as the GetCurrentDir after the drive change
    // shows.
    EXPECT_EQ(plat::ChangeDir("D:\\missing"), -1);
    EXPECT_EQ(plat::ChangeDir("D:\\data.txt"), -1);  // not a directory

    ASSERT_EQ(plat::ChangeDrive(4), 0);
    EXPECT_EQ(plat::GetDrive(), 4);
    // D: kept Map\Sub from before. It is reported with the spelling on disk, although it was set
    // as MAP\sub.
    EXPECT_EQ(plat::GetCurrentDir(), "D:\\Map\\Sub");
    // .. is taken relative to D:'s current directory.
    EXPECT_EQ(plat::ChangeDir(".."), 0);
    EXPECT_EQ(plat::GetCurrentDir(), "D:\\Map");
    // Relative names start from the current directory, "\" from the drive root.
    EXPECT_TRUE(plat::FileExists("MIS000.bcf"));
    EXPECT_TRUE(plat::FileExists("\\data.TXT"));
    // A drive letter without a separator names a path relative to that drive's current directory,
    // here D:\Map.
    EXPECT_TRUE(plat::FileExists("D:readme"));
    EXPECT_EQ(plat::ChangeDir("\\"), 0);
    EXPECT_EQ(plat::GetCurrentDir(), "D:\\");
    EXPECT_EQ(plat::ChangeDir("..\\.."), 0);  // stays at the root
    EXPECT_EQ(plat::GetCurrentDir(), "D:\\");

    EXPECT_FALSE(plat::SetDriveMap('D', ""));  // the current drive keeps its mapping
    EXPECT_EQ(plat::ChangeDrive(5), -1);       // E: is not mapped
    // 0 is no drive and is refused too. Neither failed change moves the current drive away from
    // D:.
    EXPECT_EQ(plat::ChangeDrive(0), -1);
    EXPECT_EQ(plat::GetDrive(), 4);

    ASSERT_EQ(plat::ChangeDrive(3), 0);
    // C: still has its starting directory; the changes on D: never touched it.
    EXPECT_EQ(plat::GetCurrentDir(), startDir);
    ASSERT_EQ(plat::ChangeDrive(4), 0);
    EXPECT_EQ(plat::GetCurrentDir(), "D:\\");  // D: remembered its directory
    // A letter that is not a drive letter is refused, and so is a relative target directory.
    EXPECT_FALSE(plat::SetDriveMap('1', "/tmp"));
    EXPECT_FALSE(plat::SetDriveMap('F', "relative/dir"));
}

TEST(PFile, WildcardMatching)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // Letters match in any case, ? takes exactly one character and * takes any run. A trailing .*
    // also matches a name with no dot, so *.* matches every name, . and .. included. *. does not
    // match a name with an extension, and *.bcf needs the dot.
    const Case cases[] = {
        {"*.*", "file.txt", true},   {"*.*", "NoDot", true},      {"*.*", ".", true},
        {"*.*", "..", true},         {"*.bcf", "MIS000.BCF", true}, {"*.bcf", "mis000.bcx", false},
        {"*.bcf", "bcf", false},     {"mis???.bcf", "mis012.bcf", true}, {"mis???.bcf", "mis01.bcf", false},
        {"*", "a.b.c", true},        {"a*c", "abbbc", true},      {"a*c", "abbbd", false},
        {"save.*", "save", true},    {"save.*", "SAVE.001", true}, {"*.", "x.y", false},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(PFileTest, DirectorySearchListsDotsThenNamesWithAttributes)
{
    std::vector<uint32_t> attribs;
    std::vector<std::string> all = Names("D:\\*.*", &attribs);
    // After . and .. the entries come in alphabetical order without regard to case, so data.txt
    // sorts before Map.
    EXPECT_EQ(all, (std::vector<std::string>{".", "..", "data.txt", "Map", "NoDot", "ReadOnly.dat"}));
    ASSERT_EQ(attribs.size(), 6u);
    // The dot entries and Map report kAttrDirectory alone; NoDot's attributes are not checked.
    EXPECT_EQ(attribs[0], plat::kAttrDirectory);
    EXPECT_EQ(attribs[1], plat::kAttrDirectory);
    EXPECT_EQ(attribs[2], plat::kAttrFile);
    EXPECT_EQ(attribs[3], plat::kAttrDirectory);
    // The 0444 mode of ReadOnly.dat adds kAttrReadOnly to kAttrFile.
    EXPECT_EQ(attribs[5], plat::kAttrFile | plat::kAttrReadOnly);

    EXPECT_EQ(Names("D:\\MAP\\*.bcf"), (std::vector<std::string>{"mis000.BCF"}));
    EXPECT_EQ(Names("d:\\map\\*"), (std::vector<std::string>{".", "..", "mis000.BCF", "Readme", "Sub"}));
    EXPECT_EQ(Names("D:\\map\\*.xyz"), std::vector<std::string>{});
    // A missing directory yields nothing, the same as a pattern with no match.
    EXPECT_EQ(Names("D:\\nothere\\*.*"), std::vector<std::string>{});

    // Relative patterns and a bare drive search the current directory of the drive.
    EXPECT_EQ(plat::ChangeDir("D:\\map"), 0);
    EXPECT_EQ(Names("D:*.BCF"), (std::vector<std::string>{"mis000.BCF"}));
    ASSERT_EQ(plat::ChangeDrive(4), 0);
    // With D: current, a pattern without a drive searches D:\Map.
    EXPECT_EQ(Names("read*"), (std::vector<std::string>{"Readme"}));

    plat::FindData fd;
    plat::DirSearch* s = plat::FindFirst("*.bcf", &fd);
    ASSERT_NE(s, nullptr);
    // size holds the file length, 7 for "mission".
    EXPECT_EQ(fd.size, 7u);
    EXPECT_FALSE(plat::FindNext(s, &fd));
    plat::FindClose(s);
    // A null search handle is accepted.
    plat::FindClose(nullptr);
}

} // namespace
