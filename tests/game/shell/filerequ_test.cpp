// File requesters on a drive mapped to a temporary directory: full paths, going up to and from a
// drive root, over-long directories, the list's sorting, single and double clicks on its rows,
// keys, and the next requester opening where OK was last pressed.
#include "filerequ.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "blmem.h"
#include "file.h"
#include "ioeve.h"
#include "keltxt.h"
#include "libtest.h"
#include "pfile.h"
#include "testsupport.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class FileRequesterTest : public testing::Test {
protected:
    void SetUp() override
    {
        char here[600];
        ASSERT_NE(nullptr, DIR_GetCurrentDir(here, sizeof here));
        home_ = here;
        homeDrive_ = plat::GetDrive();
        ASSERT_TRUE(plat::SetDriveMap('D', dir_.path()));
        ASSERT_EQ(0, plat::ChangeDrive(4));
        ASSERT_EQ(0, DIR_ChangeDir("D:\\"));
        ASSERT_EQ(0, DIR_MakeDir("D:\\GAMES"));
        ASSERT_EQ(0, DIR_MakeDir("D:\\GAMES\\saves"));
        ASSERT_EQ(0, DIR_MakeDir("D:\\Zeta"));
        for (const char* f : {"D:\\GAMES\\sk.sav", "D:\\GAMES\\Beta.sav", "D:\\GAMES\\alpha.sav"})
            ASSERT_EQ(0, FILE_Save(f, "x", 1) == 1 ? 0 : -1);
        FILEREQUESTER::ResetRun();
        font_.height = 14;
        format_.SetFont(&font_);
    }
    void TearDown() override
    {
        FILEREQUESTER::ResetRun();
        plat::ChangeDrive(homeDrive_);
        DIR_ChangeDir(home_.c_str());
        plat::SetDriveMap('D', "");
    }

    // A requester opened in D:\GAMES, its list and field measured with 14-pixel lines.
    GFXFileRequester* OpenIn(const char* dir)
    {
        EXPECT_EQ(0, DIR_ChangeDir(dir));
        GFXFileRequester* r = KNEW GFXFileRequester;
        EXPECT_EQ(1, r->Open("sk.sav", "Titel"));
        r->GetListBox()->SetFormat(&format_);
        r->GetField()->SetFont(&format_);
        return r;
    }
    static std::string Names(const FILEREQUESTER& r)
    {
        std::string s;
        for (int16_t i = 0; i < r.GetListBox()->GetCount(); ++i) s += std::string(r.GetListBox()->GetEntry(i)->name) + " ";
        return s;
    }
    static IOEVE Event(uint32_t kind, uint32_t buttons, int x, int y, uint16_t c = 0)
    {
        IOEVE e;
        std::memset(static_cast<void*>(&e), 0, sizeof e);
        e.kind.Set(kind);
        e.buttons.Set(buttons);
        e.x = static_cast<uint16_t>(x);
        e.y = static_cast<uint16_t>(y);
        e.character = c;
        return e;
    }
    // The screen point of a row of the list, 3 pixels into it.
    static int RowY(int row) { return FILEREQ_Y + FILEREQ_LIST_Y + 14 * row + 3; }
    static constexpr int kRowX = FILEREQ_X + FILEREQ_LIST_X + 20;

    testsupport::TempDir dir_;
    std::string home_;
    int homeDrive_ = 3;
    FONT_DESC font_;
    STRFMT format_;
};

TEST_F(FileRequesterTest, FullPathJoinsDirectoryAndName)
{
    GFXFileRequester* r = OpenIn("D:\\GAMES");
    r->GetField()->SetText("SK.SAV");
    char* path = r->FullPath(nullptr, 0);
    EXPECT_STREQ("D:\\GAMES\\SK.SAV", path);
    BL_FREEMEM(path);
    char small[8] = "junk";
    EXPECT_STREQ("", r->FullPath(small, sizeof small));
    char exact[17];   // "D:\GAMES\SK.SAV" and two more, as the size rule counts
    EXPECT_STREQ("D:\\GAMES\\SK.SAV", r->FullPath(exact, sizeof exact));
    ASSERT_EQ(0, r->SetDirectory("D:\\"));
    path = r->FullPath(nullptr, 0);
    EXPECT_STREQ("D:\\SK.SAV", path);
    BL_FREEMEM(path);
    delete r;
}

TEST_F(FileRequesterTest, GoingUpEndsAtTheDriveRoot)
{
    GFXFileRequester* r = OpenIn("D:\\GAMES\\saves");
    ASSERT_STREQ("D:\\GAMES\\saves", r->GetCurrentDir());
    EXPECT_EQ(0, r->GoUp());
    EXPECT_STREQ("D:\\GAMES", r->GetCurrentDir());
    EXPECT_EQ(0, r->GoUp());
    EXPECT_STREQ("D:\\", r->GetCurrentDir());
    r->GoUp();
    EXPECT_STREQ("D:\\", r->GetCurrentDir());
    // Deleting the requester puts back the directory it was made in.
    delete r;
    char here[600];
    EXPECT_STREQ("D:\\GAMES\\saves", DIR_GetCurrentDir(here, sizeof here));
}

TEST_F(FileRequesterTest, OverLongDirectoriesAreRefused)
{
    GFXFileRequester* r = OpenIn("D:\\GAMES");
    const std::string name(FILEREQ_DIR_SIZE, 'a');
    EXPECT_EQ(-1, r->EnterDirectory(name.c_str()));
    EXPECT_STREQ("D:\\GAMES", r->GetCurrentDir());
    EXPECT_EQ(-1, r->SetDirectory(("D:\\" + name).c_str()));
    EXPECT_EQ(-1, r->EnterDirectory("missing"));
    EXPECT_STREQ("D:\\GAMES", r->GetCurrentDir());
    EXPECT_EQ(0, r->EnterDirectory("saves"));
    EXPECT_STREQ("D:\\GAMES\\saves", r->GetCurrentDir());
    delete r;
}

// A current directory too long to keep must give no path at all: a file name joined to nothing
// would land in the drive's root, far from the directory the player is looking at.
TEST_F(FileRequesterTest, ACurrentDirectoryTooLongToKeepGivesNoPath)
{
    const std::string a(200, 'a'), b(200, 'b'), c(200, 'c');
    const std::string deep = "D:\\" + a + "\\" + b + "\\" + c;
    ASSERT_GT(deep.size(), size_t(FILEREQ_DIR_SIZE));
    ASSERT_EQ(0, DIR_MakeDir(("D:\\" + a).c_str()));
    ASSERT_EQ(0, DIR_MakeDir(("D:\\" + a + "\\" + b).c_str()));
    ASSERT_EQ(0, DIR_MakeDir(deep.c_str()));
    ASSERT_EQ(0, DIR_MakeDir((deep + "\\sub").c_str()));
    ASSERT_EQ(0, DIR_MakeDir("D:\\sub"));
    GFXFileRequester* r = OpenIn(deep.c_str());
    r->GetField()->SetText("sk.sav");
    char* path = r->FullPath(nullptr, 0);
    ASSERT_NE(nullptr, path);
    EXPECT_STREQ("", path);
    BL_FREEMEM(path);
    char buffer[600] = "junk";
    EXPECT_STREQ("", r->FullPath(buffer, sizeof buffer));
    // Nor does entering a directory from there start again at the root.
    EXPECT_EQ(-1, r->EnterDirectory("sub"));
    char here[700];
    EXPECT_STREQ(deep.c_str(), DIR_GetCurrentDir(here, sizeof here));
    delete r;
}

TEST_F(FileRequesterTest, ListsDirectoriesFirstByNameWithoutTheDot)
{
    GFXFileRequester* r = OpenIn("D:\\GAMES");
    EXPECT_EQ(".. saves alpha.sav Beta.sav sk.sav ", Names(*r));
    delete r;
}

TEST_F(FileRequesterTest, ClicksSelectDoubleClicksEnter)
{
    GFXFileRequester* r = OpenIn("D:\\GAMES");
    GFXFileRequester::ActiveRequester = r;
    // Row 3 is "Beta.sav": a click selects it and takes its name.
    IOEVE click = Event(IOEVE_MOUSE, IOEVE_BTN_LEFT | IOEVE_BTN_DOWN, kRowX, RowY(3));
    GFXFileRequester::Input(&click);
    EXPECT_EQ(3, r->GetListBox()->GetSelected());
    EXPECT_STREQ("Beta.sav", r->GetFileName());
    // A click on the directory "saves" only selects it.
    click = Event(IOEVE_MOUSE, IOEVE_BTN_LEFT | IOEVE_BTN_DOWN, kRowX, RowY(1));
    GFXFileRequester::Input(&click);
    EXPECT_STREQ("Beta.sav", r->GetFileName());
    EXPECT_STREQ("D:\\GAMES", r->GetCurrentDir());
    // A double click picks the same row as a click at the same point (row 2 lies at 30 pixels
    // with 14-pixel rows) and takes the file's name.
    IOEVE twice = Event(IOEVE_MOUSE, IOEVE_BTN_LEFT | IOEVE_BTN_DOUBLE, kRowX, FILEREQ_Y + FILEREQ_LIST_Y + 30);
    GFXFileRequester::Input(&twice);
    EXPECT_EQ(2, r->GetListBox()->GetSelected());
    EXPECT_STREQ("alpha.sav", r->GetFileName());
    // A double click on a directory enters it, on ".." goes up.
    twice = Event(IOEVE_MOUSE, IOEVE_BTN_LEFT | IOEVE_BTN_DOUBLE, kRowX, RowY(1));
    GFXFileRequester::Input(&twice);
    EXPECT_STREQ("D:\\GAMES\\saves", r->GetCurrentDir());
    EXPECT_EQ(".. ", Names(*r));
    twice = Event(IOEVE_MOUSE, IOEVE_BTN_LEFT | IOEVE_BTN_DOUBLE, kRowX, RowY(0));
    GFXFileRequester::Input(&twice);
    EXPECT_STREQ("D:\\GAMES", r->GetCurrentDir());
    // Beside the rows nothing is picked.
    click = Event(IOEVE_MOUSE, IOEVE_BTN_LEFT | IOEVE_BTN_DOWN, kRowX, RowY(6));
    GFXFileRequester::Input(&click);
    EXPECT_EQ(0, r->GetListBox()->GetSelected());
    GFXFileRequester::ActiveRequester = nullptr;
    delete r;
}

TEST_F(FileRequesterTest, KeysTypeTheNameEnterAcceptsEscapeCancels)
{
    GFXFileRequester* r = OpenIn("D:\\GAMES");
    GFXFileRequester::ActiveRequester = r;
    for (uint16_t c : {8, 8, 8, int('x'), int('/'), int('\\'), int(':')}) {
        IOEVE e = Event(IOEVE_CHAR, 0, 0, 0, c);
        GFXFileRequester::Input(&e);
    }
    EXPECT_STREQ("sk.x", r->GetFileName());
    EXPECT_EQ(0, r->GetResult());
    IOEVE enter = Event(IOEVE_CHAR, 0, 0, 0, 13);
    GFXFileRequester::Input(&enter);
    EXPECT_EQ(1, r->GetResult());
    IOEVE escape = Event(IOEVE_CHAR, 0, 0, 0, 27);
    GFXFileRequester::Input(&escape);
    EXPECT_EQ(-1, r->GetResult());
    GFXFileRequester::ActiveRequester = nullptr;
    delete r;
}

TEST_F(FileRequesterTest, TheNextRequesterOpensWhereOkWasLastPressed)
{
    GFXFileRequester* r = OpenIn("D:\\");
    ASSERT_NE(nullptr, r->GetButtons());
    ASSERT_EQ(0, r->EnterDirectory("GAMES"));
    ASSERT_EQ(0, r->EnterDirectory("saves"));
    r->HandleButton(r->GetButtons()->GetButton(FILEREQ_BUTTON_OK));
    EXPECT_EQ(1, r->GetResult());
    delete r;
    char here[600];
    EXPECT_STREQ("D:\\", DIR_GetCurrentDir(here, sizeof here));

    // The next one lists the remembered directory, and a cancelled one changes nothing.
    r = OpenIn("D:\\");
    EXPECT_STREQ("D:\\GAMES\\saves", r->GetCurrentDir());
    EXPECT_EQ(".. ", Names(*r));
    ASSERT_EQ(0, r->GoUp());
    r->HandleButton(r->GetButtons()->GetButton(FILEREQ_BUTTON_CANCEL));
    EXPECT_EQ(-1, r->GetResult());
    delete r;
    r = OpenIn("D:\\");
    EXPECT_STREQ("D:\\GAMES\\saves", r->GetCurrentDir());
    delete r;
}

TEST_F(FileRequesterTest, FifteenDrivesGetTwelveButtons)
{
    GFXFileRequester* r = OpenIn("D:\\");
    CLICKIT_LIST* list = r->CreateClickControl(15);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(16u, list->GetCount());
    EXPECT_EQ(16u, r->GetTable().count);
    EXPECT_EQ(FILEREQ_BUTTON_DRIVE + 11, list->GetButton(15)->GetId());
    delete list;
    delete r;
}

TEST_F(FileRequesterTest, PageButtonsScrollByOnePage)
{
    for (int i = 0; i < 30; ++i) {
        char f[64];
        std::snprintf(f, sizeof f, "D:\\GAMES\\saves\\f%d.sav", 10 + i);
        ASSERT_EQ(1, FILE_Save(f, "x", 1));
    }
    GFXFileRequester* r = OpenIn("D:\\GAMES\\saves");
    ASSERT_EQ(31, r->GetListBox()->GetCount());
    r->HandleButton(r->GetButtons()->GetButton(FILEREQ_BUTTON_PAGEDOWN));
    EXPECT_EQ(9, r->GetListBox()->GetTop());
    r->HandleButton(r->GetButtons()->GetButton(FILEREQ_BUTTON_PAGEDOWN));
    r->HandleButton(r->GetButtons()->GetButton(FILEREQ_BUTTON_PAGEDOWN));
    r->HandleButton(r->GetButtons()->GetButton(FILEREQ_BUTTON_PAGEDOWN));
    EXPECT_EQ(21, r->GetListBox()->GetTop());
    r->HandleButton(r->GetButtons()->GetButton(FILEREQ_BUTTON_PAGEUP));
    EXPECT_EQ(12, r->GetListBox()->GetTop());
    delete r;
}

}  // namespace
