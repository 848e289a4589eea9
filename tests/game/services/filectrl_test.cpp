/*
 * Tests FILECTRL, which finds the program's data files and keeps the table of them indexed by
 * PRGFILE id. A name is looked up first in the current directory, then in the search paths in slot
 * order: the install path, the media path and any drive root that a media search added. The
 * fixture builds a temporary tree, makes its "cwd" the working directory and maps drive letters
 * onto its directories through plat::SetDriveMap. Found files are reported in DOS form and read
 * back through plat::MapPath. PrgFileName reaches the controller through GlobalData->fileCtrl once
 * SetTable has given it a table.
 */
#include "filectrl.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "blmem.h"
#include "file.h"
#include "globdata.h"
#include "pfile.h"
#include "testsupport.h"

namespace {

class Environment : public testing::Environment {
public:
    // The base library is set up once for the whole program, before any test runs; 0 means it
    // started.
    void SetUp() override { ASSERT_EQ(0, BL_InitBaseLib(100000)); }
};
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new Environment);

// A temporary tree: "cwd" (the current directory during the test), "inst", "media" and a few
// directories that stand in for drives.
class FileCtrlTest : public testing::Test {
protected:
    // The old working directory is saved so that TearDown can return to it, since every test runs
    // with "cwd" as the current directory.
    void SetUp() override
    {
        char buffer[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(buffer, sizeof buffer));
        m_oldDir = buffer;
        for (const char* d : {"cwd", "inst", "media", "drvD", "drvE", "drvG", "drvZ"}) Dir(d);
        ASSERT_EQ(0, chdir(root("cwd").c_str()));
        // Tests hand SetTable this copy, so the path indices and flags recorded during a lookup
        // change the copy and never PrgFileTable itself.
        std::memcpy(m_table, PrgFileTable, sizeof m_table);
    }
    void TearDown() override
    {
        // The drive map is reset after each test, so letters mapped by one test never reach the
        // next.
        plat::ResetDriveMap();
        ASSERT_EQ(0, chdir(m_oldDir.c_str()));
    }
    std::string root(const std::string& sub) const { return tmp.path() + "/" + sub; }
    void Dir(const std::string& sub) { ASSERT_EQ(0, plat::MakeDir(root(sub).c_str())); }
    // Creates "sub/gfx/<file>" (the folder too).
    void Put(const std::string& sub, const std::string& name)
    {
        // The result is not checked, since a second Put into the same directory finds gfx already
        // there.
        plat::MakeDir((root(sub) + "/gfx").c_str());
        testsupport::WriteFile(root(sub) + "/gfx/" + name, "data");
    }
    // Written into the working directory, where LoadIni("setup.ini") finds it by its relative
    // name.
    void Ini(const std::string& text) { testsupport::WriteFile(root("cwd") + "/setup.ini", text); }

    testsupport::TempDir tmp;
    std::string m_oldDir;
    FILECTRL_ENTRY m_table[PRGFILE_COUNT];
};

// The program's data-file table, byte for byte as a file or a saved table would hold it: a 64-byte
// zero-padded name, u32 flags 0, i16 index -1, two zero bytes.
TEST_F(FileCtrlTest, TableOfProgramFilesByteForByte)
{
    // Thirty-six names in table order. Each expected row is the name padded with NULs to 64 bytes,
    // then 8 bytes: flags 0 as four zero bytes, index -1 as FF FF and two zero bytes. That is 72
    // bytes per entry and 2592 in all.
    static const char* const kNames[] = {
        "INVALID.???",        "gfx\\start.gro",     "gfx\\mainbut.bcf",  "gfx\\mainpic.bcf",
        "gfx\\kelvoxa.gro",   "gfx\\logo.gro",      "map\\Mis000.bcf",   "gfx\\location.bcf",
        "gfx\\szebut.bcf",    "gfx\\szepic.bcf",    "map\\Sze000.bcf",   "gfx\\unit.bcf",
        "gfx\\uniticon.bcf",  "gfx\\misbut.bcf",    "gfx\\mispic.bcf",   "gfx\\misanim.bcf",
        "sfx\\missfx.bcf",    "gfx\\item.bcf",      "gfx\\itempic.bcf",  "gfx\\unitpic.bcf",
        "story\\story.bcf",   "gfx\\loading1.gro",  "gfx\\loading2.gro", "gfx\\loading3.gro",
        "gfx\\loading4.gro",  "story\\storyreq.bcf", "gfx\\dirreq.gro",  "sfx\\jingle.sfx",
        "gfx\\credits.gro",   "tolvern.txt",        "sfx\\gamesfx.bcf",  "sfx\\msg.bcf",
        "sfx\\atmos.bcf",     "gfx\\filerequ.bcf",  "gfx\\net_menu.bcf", "gfx\\patcha.bcf",
    };
    static_assert(sizeof kNames / sizeof kNames[0] == 36);
    ASSERT_EQ(36, PRGFILE_COUNT);
    ASSERT_EQ(64, FILECTRL_NAMELEN);

    // Builds each entry's bytes from its fields, low byte first, so the comparison does not depend
    // on how the host lays out or pads the struct. For example, pathIndex -1 becomes 0xFFFF and
    // then bytes FF FF.
    auto image = [](const FILECTRL_ENTRY& e) {
        std::string b(e.name, e.name + FILECTRL_NAMELEN);
        for (int k = 0; k < 4; ++k) b += static_cast<char>((e.flags >> (8 * k)) & 0xFF);
        const uint16_t index = static_cast<uint16_t>(e.pathIndex);
        b += static_cast<char>(index & 0xFF);
        b += static_cast<char>(index >> 8);
        b += static_cast<char>(e.unused & 0xFF);
        b += static_cast<char>(e.unused >> 8);
        return b;
    };
    std::string expected, actual;
    for (int i = 0; i < 36; ++i) {
        std::string row(kNames[i]);
        row.resize(64, '\0');
        // The length 8 is given explicitly because the literal holds NULs, at which a plain char*
        // constructor would stop.
        row += std::string("\0\0\0\0\xFF\xFF\0\0", 8);
        expected += row;
        actual += image(PrgFileTable[i]);
    }
    ASSERT_EQ(36u * 72u, actual.size());
    // A mismatch names the entry and its byte: position 200 gives entry 2, byte 56, which lies
    // inside the name.
    for (size_t at = 0; at < expected.size(); ++at)
        ASSERT_EQ(expected[at], actual[at]) << "entry " << at / 72 << ", byte " << at % 72;

    // The names the program asks for by id.
    EXPECT_STREQ("INVALID.???", PrgFileTable[PRGFILE_INVALID].name);
    EXPECT_STREQ("gfx\\unitpic.bcf", PrgFileTable[PRGFILE_UNITPIC].name);
    EXPECT_STREQ("sfx\\jingle.sfx", PrgFileTable[PRGFILE_JINGLE].name);
    EXPECT_STREQ("tolvern.txt", PrgFileTable[PRGFILE_TEXTLIB].name);
    EXPECT_STREQ("gfx\\patcha.bcf", PrgFileTable[PRGFILE_PATCHA].name);
}

TEST_F(FileCtrlTest, LookupOrderCurrentDirInstallMediaDrive)
{
    // Which places hold gfx\a.bcf, and where it must be found.
    struct Case {
        const char* places;
        const char* expect;  // "cwd", "inst", "media", "drive" or nothing
        int16_t index;
    } cases[] = {
        {"cwd inst media drvE", "cwd", -1},
        {"inst media drvE", "inst", 0},
        {"media drvE", "media", 1},
        {"drvE", "drive", 2},
        {"", nullptr, -1},
    };
    // Drive E holds the marker that SearchMediaFor looks for, so "E:\" becomes path 2 in every
    // case.
    ASSERT_TRUE(plat::SetDriveMap('E', root("drvE")));
    // The media path is given as a DOS name on a drive of its own.
    ASSERT_TRUE(plat::SetDriveMap('M', tmp.path()));
    // media_search = ON keeps the search switched on after LoadIni; with it off, SearchMediaFor
    // probes nothing.
    Ini("[file_ctrl]\ninstall_path = " + root("inst") + "\nmedia_path = M:\\media\nmedia_search = ON\n");
    testsupport::WriteFile(root("drvE") + "/marker.id", "x");

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.places);
        // Each case gets its own file name (f0.bcf, f1.bcf, …), because files put down by earlier
        // cases stay on disk and would otherwise answer first.
        const std::string name = "f" + std::to_string(n++) + ".bcf";
        for (const char* place : {"cwd", "inst", "media", "drvE"})
            if (std::strstr(c.places, place)) Put(place, name);

        FILECTRL ctrl;
        ASSERT_EQ(0, ctrl.Init());
        ASSERT_EQ(0, ctrl.LoadIni("setup.ini"));
        ASSERT_NE(nullptr, ctrl.SearchMediaFor("marker.id"));
        EXPECT_STREQ("E:\\", ctrl.GetPath(2));

        FILECTRL_ENTRY entry = {};
        std::snprintf(entry.name, sizeof entry.name, "gfx\\%s", name.c_str());
        entry.pathIndex = -1;
        const char* found = ctrl.Find(entry.name, &entry);
        // When no place holds the file, Find returns null and leaves the entry's flags at 0.
        if (!c.expect) {
            EXPECT_EQ(nullptr, found);
            EXPECT_EQ(0u, entry.flags);
            continue;
        }
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(FILECTRL_LOCATED, entry.flags);
        EXPECT_EQ(c.index, entry.pathIndex);
        // A hit in the current directory keeps the bare relative name. Other hits are their path,
        // a backslash and the name, with the media path kept in its DOS form.
        const std::string expected = std::string(c.expect) == "cwd"     ? std::string("gfx\\") + name
                                     : std::string(c.expect) == "inst"  ? root("inst") + "\\gfx\\" + name
                                     : std::string(c.expect) == "media" ? "M:\\media\\gfx\\" + name
                                                                        : "E:\\gfx\\" + name;
        EXPECT_EQ(expected, found);
        EXPECT_EQ("data", testsupport::ReadFile(plat::MapPath(found)));
    }
}

TEST_F(FileCtrlTest, SettingsKeys)
{
    struct Case {
        const char* what;
        std::string ini;
        int16_t result;
        std::vector<std::string> paths;
        uint32_t mediaSearch;
    } cases[] = {
        {"both paths, search on", "[file_ctrl]\ninstall_path=/a\nmedia_path = /b \nmedia_search=ON\n", 0, {"/a", "/b"}, 1},
        {"invalid install path", "[file_ctrl]\ninstall_path=invalid\nmedia_path=/b\n", -1, {"/b"}, 0},
        {"invalid media path", "[file_ctrl]\ninstall_path=/a\nmedia_path=invalid\n", -1, {"/a"}, 0},
        {"Invalid is a path", "[file_ctrl]\ninstall_path=Invalid\n", 0, {"Invalid"}, 0},
        {"lower-case on", "[file_ctrl]\nmedia_search=on\n", 0, {}, 0},
        {"On", "[file_ctrl]\nmedia_search=On\n", 0, {}, 0},
        {"capitals in names", "[File_Ctrl]\nMedia_Search = ON\nINSTALL_PATH=/x\n", 0, {"/x"}, 1},
        {"other section", "[other]\ninstall_path=/a\nmedia_search=ON\n", 0, {}, 0},
        {"path too long", "[file_ctrl]\ninstall_path=/" + std::string(300, 'p') + "\n", -1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ini(c.ini);
        FILECTRL ctrl;
        // A new controller per case, so no path or switch carries over from an earlier case.
        ctrl.MediaSearchOn();  // reading the settings switches it off unless they say ON
        EXPECT_EQ(c.result, ctrl.LoadIni("setup.ini"));
        // Every slot is compared; slots beyond the expected paths must be empty.
        for (int i = 0; i < FILECTRL_PATHS; ++i)
            EXPECT_EQ(i < static_cast<int>(c.paths.size()) ? c.paths[i] : "", ctrl.GetPath(i));
        EXPECT_EQ(c.mediaSearch, ctrl.IsMediaSearchOn());
    }
    // No settings file: nothing changes, the data is expected in the current directory.
    FILECTRL ctrl;
    EXPECT_EQ(-1, ctrl.LoadIni("nosuch.ini"));
    EXPECT_STREQ("", ctrl.GetPath(0));
    EXPECT_EQ(0u, ctrl.IsMediaSearchOn());
}

TEST_F(FileCtrlTest, PathByIdReprobesOnlyTheCurrentDirectory)
{
    Ini("[file_ctrl]\ninstall_path=" + root("inst") + "\n");
    Put("cwd", "unitpic.bcf");
    Put("inst", "unitpic.bcf");
    Put("inst", "mainbut.bcf");
    FILECTRL ctrl;
    ASSERT_EQ(0, ctrl.LoadIni("setup.ini"));
    ASSERT_EQ(0, ctrl.SetTable(m_table, PRGFILE_COUNT));
    EXPECT_EQ(1u, ctrl.HasTable());
    GLOBALDATA_BASE global;
    global.fileCtrl = &ctrl;
    // PrgFileName finds the controller only through GlobalData->fileCtrl, so the test points
    // GlobalData at a local data block and clears it again before returning.
    GlobalData = &global;

    // Found in the current directory: looked up again every time.
    EXPECT_STREQ("gfx\\unitpic.bcf", PrgFileName(PRGFILE_UNITPIC));
    // A hit in the current directory records no slot (-1). After the file is deleted, the next
    // call therefore searches again, finds the install copy and records slot 0.
    EXPECT_EQ(-1, m_table[PRGFILE_UNITPIC].pathIndex);
    ASSERT_EQ(0, unlink((root("cwd") + "/gfx/unitpic.bcf").c_str()));
    EXPECT_EQ(root("inst") + "\\gfx\\unitpic.bcf", PrgFileName(PRGFILE_UNITPIC));
    EXPECT_EQ(0, m_table[PRGFILE_UNITPIC].pathIndex);

    // Found in a search path: remembered without probing the disk again.
    EXPECT_EQ(root("inst") + "\\gfx\\mainbut.bcf", PrgFileName(PRGFILE_MAINBUT));
    // The install copy is deleted, yet the same name comes back: the recorded slot is used without
    // checking the disk.
    ASSERT_EQ(0, unlink((root("inst") + "/gfx/mainbut.bcf").c_str()));
    EXPECT_EQ(root("inst") + "\\gfx\\mainbut.bcf", PrgFileName(PRGFILE_MAINBUT));

    // Not found anywhere; ids outside the table.
    EXPECT_EQ(nullptr, PrgFileName(PRGFILE_TEXTLIB));
    EXPECT_EQ(0u, m_table[PRGFILE_TEXTLIB].flags);
    EXPECT_EQ(nullptr, PrgFileName(PRGFILE_COUNT));
    EXPECT_EQ(nullptr, PrgFileName(-1));

    // An entry taken as it stands.
    m_table[PRGFILE_INVALID].flags = FILECTRL_ASIS;
    EXPECT_STREQ("INVALID.???", ctrl.FindById(nullptr, PRGFILE_INVALID));
    EXPECT_EQ(nullptr, ctrl.FindById(nullptr, PRGFILE_COUNT));

    // After ClearTable, and again with GlobalData null, PrgFileName gives null.
    ctrl.ClearTable();
    EXPECT_EQ(0u, ctrl.HasTable());
    EXPECT_EQ(nullptr, PrgFileName(PRGFILE_UNITPIC));
    GlobalData = nullptr;
    EXPECT_EQ(nullptr, PrgFileName(PRGFILE_UNITPIC));
}

TEST_F(FileCtrlTest, NamesThatDoNotFitAreRefused)
{
    FILECTRL ctrl;
    const std::string longest(255, 'p');
    // Paths are limited to 255 characters and to FILECTRL_PATHS slots; a 256-character path or one
    // path too many returns -1.
    EXPECT_EQ(-1, ctrl.AddPath(std::string(256, 'p').c_str()));
    EXPECT_EQ(0, ctrl.AddPath(longest.c_str()));
    for (int i = 1; i < FILECTRL_PATHS; ++i) EXPECT_EQ(0, ctrl.AddPath("/x"));
    EXPECT_EQ(-1, ctrl.AddPath("/y"));

    // A full-length path plus a name would overrun the result buffer: not tried.
    EXPECT_EQ(nullptr, ctrl.TryPath(longest.c_str(), "gfx\\a.bcf"));
    EXPECT_EQ(nullptr, ctrl.TryPath(std::string(400, 'q').c_str(), "a"));
    EXPECT_EQ(nullptr, ctrl.TryPath(nullptr, std::string(400, 'n').c_str()));
    EXPECT_EQ(nullptr, ctrl.TryPath(nullptr, nullptr));
    EXPECT_EQ(nullptr, ctrl.Find(std::string(300, 'n').c_str(), nullptr));

    // Right up to the limit still works: 255 characters in all.
    const std::string dir = root("cwd");
    // The sizes are chosen so that dir + "\" + name comes to exactly 255 characters. For example,
    // with a 100-character dir the name has 154 characters ("gfx\" and 150 n's): 100 + 1 + 154 =
    // 255. One more n makes 256, which is refused.
    const std::string name = "gfx\\" + std::string(254 - dir.size() - 4, 'n');
    Put("cwd", name.substr(4));
    ASSERT_EQ(255u, dir.size() + 1 + name.size());
    const char* hit = ctrl.TryPath(dir.c_str(), name.c_str());
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(255u, std::strlen(hit));
    EXPECT_EQ(nullptr, ctrl.TryPath(dir.c_str(), (name + "n").c_str()));

    // ClearPaths empties every slot, so the next AddPath fills slot 0 again.
    ctrl.ClearPaths();
    EXPECT_STREQ("", ctrl.GetPath(0));
    EXPECT_EQ(0, ctrl.AddPath("/z"));
    EXPECT_STREQ("/z", ctrl.GetPath(0));
}

TEST_F(FileCtrlTest, MediaSearchOverADriveTableOfTemporaryDirectories)
{
    for (char d : {'D', 'E', 'G', 'Z'}) {
        std::string sub = std::string("drv") + d;
        ASSERT_TRUE(plat::SetDriveMap(d, root(sub)));
    }
    Put("drvG", "unitpic.bcf");
    Put("drvZ", "unitpic.bcf");
    // G and Z both hold the file and both come before the current drive, so G is found first.
    Put("cwd", "unitpic.bcf");  // the current drive is probed last, so G wins
    const int drive = plat::GetDrive();
    const std::string dir = plat::GetCurrentDir();

    FILECTRL ctrl;
    // Off: nothing is probed.
    EXPECT_EQ(nullptr, ctrl.SearchMediaFor("gfx\\unitpic.bcf"));
    EXPECT_STREQ("", ctrl.GetPath(0));

    ctrl.MediaSearchOn();
    ASSERT_EQ(0, ctrl.AddPath(root("inst").c_str()));
    const char* found = ctrl.SearchMediaFor("gfx\\unitpic.bcf");
    ASSERT_NE(nullptr, found);
    // The found drive root is added after the install path, in slot 1. The search leaves the
    // current drive and directory as they were.
    EXPECT_STREQ("G:\\", found);
    EXPECT_STREQ("G:\\", ctrl.GetPath(1));
    EXPECT_EQ(drive, plat::GetDrive());
    EXPECT_EQ(dir, plat::GetCurrentDir());

    // With no drive holding the name: no path, the drive and directory unchanged.
    EXPECT_EQ(nullptr, ctrl.SearchMediaFor("gfx\\nosuch.bcf"));
    // A miss adds nothing, so slot 2 stays empty.
    EXPECT_STREQ("", ctrl.GetPath(2));
    EXPECT_EQ(drive, plat::GetDrive());
    EXPECT_EQ(dir, plat::GetCurrentDir());

    // The path it added is used by the lookup, after the current directory.
    FILECTRL_ENTRY entry = {"gfx\\unitpic.bcf", 0, -1, 0};
    ASSERT_EQ(0, unlink((root("cwd") + "/gfx/unitpic.bcf").c_str()));
    EXPECT_STREQ("G:\\gfx\\unitpic.bcf", ctrl.Find(entry.name, &entry));
    EXPECT_EQ(1, entry.pathIndex);
}

TEST_F(FileCtrlTest, MediaSearchReturnsFromADeepDirectory)
{
    // A current directory far longer than the 256-character result buffer.
    std::string deep = root("cwd");
    // Each pass adds 61 characters, until the path reaches at least 600; every level is created
    // before descending.
    while (deep.size() < 600) {
        deep += "/" + std::string(60, 'd');
        ASSERT_EQ(0, plat::MakeDir(deep.c_str()));
    }
    ASSERT_EQ(0, chdir(deep.c_str()));
    ASSERT_TRUE(plat::SetDriveMap('E', root("drvE")));
    Put("drvE", "unitpic.bcf");
    const std::string before = plat::GetCurrentDir();

    FILECTRL ctrl;
    ctrl.MediaSearchOn();
    // The search must come back to a directory longer than its 256-character result buffer. Both
    // the controller's and the operating system's view of the working directory are checked to be
    // unchanged.
    EXPECT_STREQ("E:\\", ctrl.SearchMedia("gfx\\unitpic.bcf"));
    EXPECT_EQ(before, plat::GetCurrentDir());
    char buffer[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(buffer, sizeof buffer));
    EXPECT_EQ(deep, buffer);
}

} // namespace
