// The info, timed message and game-menu requesters on the demo data: the text copied for the info
// requester, the message that closes itself and takes no input, and the game menu's choices.
#include "inforeq.h"

#include <gtest/gtest.h>

#include <string>

#include "clickit.h"
#include "fcflib.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "globtxt.h"
#include "keltxt.h"
#include "text.h"
#include "ioeve.h"
#include "libtest.h"
#include "mainwin.h"
#include "ongametest.h"
#include "ptime.h"
#include "screen.h"

namespace {

// Registering through a namespace-scope initializer means gtest sets the library environment up
// before any test in the program runs.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// A screen whose input handler does nothing. The fixture enters its INPUT_ONGAME loop so
// requesters have a screen to open on, and leaves it again after each test.
class Screen : public SCREEN_BASE {
public:
    static void Input(void*) {}
    void Enter() { EnterLoop(INPUT_ONGAME, Input); }
    void Leave() { LeaveLoop(); }
};

// SetUp loads the three picture libraries the requesters are built from, then enters the screen
// loop. TearDown undoes this in reverse order, closing any requester the test left open first.
class InfoReqTest : public testsupport::OngameEnvTest {
protected:
    void SetUp() override
    {
        testsupport::OngameEnvTest::SetUp();
        // Each load must return 0. ASSERT stops SetUp here, so a missing demo file fails the test
        // instead of leaving a null library for the test body to use.
        ASSERT_EQ(0, LoadPictureLibrary(&buttons_, PrgFileName(PRGFILE_MISBUT)));
        ASSERT_EQ(0, LoadPictureLibrary(&pictures_, PrgFileName(PRGFILE_MISPIC)));
        ASSERT_EQ(0, LoadPictureLibrary(&patches_, PrgFileName(PRGFILE_PATCHA)));
        screen_.Enter();
    }
    void TearDown() override
    {
        // The requester is closed while the screen loop it was opened on and the pictures it was
        // created from still exist. Only then is the loop left and the libraries freed.
        GlobalData->CloseRequester(&screen_);
        screen_.Leave();
        FreePictureLibrary(buttons_);
        FreePictureLibrary(pictures_);
        FreePictureLibrary(patches_);
        testsupport::OngameEnvTest::TearDown();
    }
    // A null requester, meaning creation failed, fails the test. Otherwise it is handed to the
    // global data with REQUESTER::Input as its handler, which is the same function Key and Press
    // call directly.
    void Open(REQUESTER* r)
    {
        ASSERT_NE(nullptr, r);
        GlobalData->OpenRequester(&screen_, r, REQUESTER::Input);
    }
    // Builds a heap event of kind char and passes it straight to REQUESTER::Input, without going
    // through any queue, then frees it. The tests use 27 as Esc.
    static void Key(uint16_t character)
    {
        IOEVE* e = IOEVE_Create();
        e->kind.Set(IOEVE_CHAR);
        e->character = character;
        REQUESTER::Input(e);
        IOEVE_Free(e);
    }
    // A left-button-down mouse event at (x, y), delivered the same direct way as Key.
    static void Press(int16_t x, int16_t y)
    {
        IOEVE* e = IOEVE_Create();
        e->kind.Set(IOEVE_MOUSE);
        e->buttons.Set(IOEVE_BTN_LEFT | IOEVE_BTN_DOWN);
        e->x = x;
        e->y = y;
        REQUESTER::Input(e);
        IOEVE_Free(e);
    }
    // The middle of the layout's button with that id.
    static void PressButton(const CLICKIT_TABLE& table, uint16_t id)
    {
        // Only the low 16 bits of count are used as the number of records.
        for (uint32_t i = 0; i < (table.count & 0xFFFFu); ++i) {
            const CLICKIT_RECORD& r = table.records[i];
            // Clicks the centre of the first record with the id. For example, a button at x 100
            // with width 40 is clicked at x 120.
            if (r.id == id) return Press(int16_t(r.x + r.width / 2), int16_t(r.y + r.height / 2));
        }
        // When no record has the id, the test gets a non-fatal failure and nothing is pressed.
        ADD_FAILURE() << "no button " << id;
    }

    Screen screen_;
    FCFLIB_GFXOBJ* buttons_ = nullptr;
    FCFLIB_GFXOBJ* pictures_ = nullptr;
    FCFLIB_GFXOBJ* patches_ = nullptr;
};

}  // namespace

// The lengths sit on both sides of the limit. Lengths 0 and 5 are copied whole and 63 exactly,
// while 64 and 100 both come back as 63 characters in GlobalData->textBuffer.
TEST_F(InfoReqTest, ACopiedTextIsCutAfterItsSixtyThirdCharacter)
{
    const std::string longText(100, 'x');
    for (size_t length : {size_t(0), size_t(5), size_t(63), size_t(64), size_t(100)}) {
        SCOPED_TRACE(length);
        REQUESTER* r = CreateInfoRequesterText(pictures_->GetObject(5), buttons_, longText.substr(0, length).c_str());
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(std::min<size_t>(length, 63), std::string(GlobalData->textBuffer).size());
        // Each requester is deleted without being opened, so every length starts from a fresh one.
        r->Delete();
    }
}

TEST_F(InfoReqTest, TheInfoRequesterShowsItsGlobalTextAndClosesOnItsButton)
{
    Open(CreateInfoRequester(pictures_->GetObject(5), buttons_, 0x1F8));
    GlobalData->DrawRequester();
    // The text strip (the requesters' light fill; the text itself needs the window's fonts) lies
    // over the requester's picture at (96 + 16, 192 + 5).
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    // Two points near opposite corners of the strip are checked: (382, 227) and (113, 198).
    EXPECT_EQ(0xEF99, testsupport::PixelAt(*screen, 112 + 270, 197 + 30));
    EXPECT_EQ(0xEF99, testsupport::PixelAt(*screen, 112 + 1, 197 + 1));
    PressButton(BUTTONS_INFO, 18);
    // The close is seen as a flow command on the global data, not as the requester disappearing.
    EXPECT_EQ(FLOW_REQUESTER_CLOSED, GlobalData->GetFlowCommand());
}

TEST_F(InfoReqTest, ATimedMessageIgnoresInputAndClosesOnTime)
{
    Open(CreateTimedInfoRequester(pictures_->GetObject(13), 0x1FA, 0, 700));
    // Six passes of 100 ms reach 600 ms, still under the 700 ms the requester was created with.
    // Each pass feeds an Esc and a click, and none of them may produce a flow command.
    for (int pass = 0; pass < 6; ++pass) {
        plat::AdvanceTestClock(100);
        Key(27);
        Press(200, 210);
        GlobalData->PollRequester();
        EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand()) << "after " << (pass + 1) * 100 << " ms";
    }
    // The seventh step brings the clock to 700 ms, so the poll below is the one that closes the
    // message.
    plat::AdvanceTestClock(100);
    // The redraw flags are cleared first, so the REDRAW_REQUESTER check proves that this closing
    // poll set the flag.
    GlobalData->redraw.ResetFlags();
    GlobalData->PollRequester();
    EXPECT_EQ(FLOW_REQUESTER_CLOSED, GlobalData->GetFlowCommand());
    EXPECT_TRUE(GlobalData->redraw.TestFlags(REDRAW_REQUESTER));
}

// Every text the game shows in the one-line requesters fits the strip in font 0, with the margin
// the text is drawn at on both sides: turns, the computer's turn, the mission's end, the saved
// games' messages and the campaign map's refusals.
TEST_F(InfoReqTest, EveryOneLineTextOfTheDemoDataFitsTheStrip)
{
    // Font 0 of the font manager, which draws the line.
    const GLOBTXT_FONTROW& row = GLOBTXT_FontTable[0];
    // The description is built from font row 0 (its height, bold when the style bit is set, and
    // its face), so the measured widths come from the same font the requester draws with.
    plat::LogFont described;
    described.height = row.height;
    described.weight = (row.style & KELTXT_STYLE_BOLD) ? plat::FW_BOLD : plat::FW_NORMAL;
    plat::CopyFaceName(described.faceName, row.face);
    plat::Font* font = plat::CreateFont(described);
    ASSERT_NE(nullptr, font);
    plat::DC measure;
    plat::SelectFont(&measure, font);
    std::vector<std::string> texts;
    // Ids 0x70 to 0x76 inclusive add seven texts.
    for (int32_t id = 0x70; id <= 0x76; ++id) texts.push_back(REQUESTER_GlobalText(id));
    texts.push_back(std::string(REQUESTER_GlobalText(0x1F7)) + " 8");   // the loser's number follows
    for (int32_t id : {0x1F8, 0x1FA, 0x1FF, 0x200, 513, 514, 515}) texts.push_back(REQUESTER_GlobalText(id));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        int32_t width = 0, height = 0;
        // GetTextExtent must succeed. If it failed, width would stay 0 and the check below would
        // pass without measuring anything.
        ASSERT_TRUE(plat::GetTextExtent(&measure, text.c_str(), int(text.size()), &width, &height));
        // The text is drawn 6 pixels in from each side, so it may be at most INFOREQ_TEXT_W minus
        // 12 pixels wide.
        EXPECT_LE(width, INFOREQ_TEXT_W - 2 * 6);
    }
    // The default font is selected back before the measuring font is deleted, so the DC never
    // holds a deleted font.
    plat::SelectFont(&measure, plat::GetDefaultFont());
    plat::DeleteFont(font);
}

TEST_F(InfoReqTest, GameMenuButtonsGiveTheirFlowCommands)
{
    const struct {
        uint16_t id;
        uint16_t command;
    } table[] = {{20, FLOW_SAVEGAME}, {25, FLOW_SAVEGAME}, {21, FLOW_LOADGAME}, {26, FLOW_LOADGAME},
                 {22, FLOW_LEAVE},    {27, FLOW_LEAVE},    {23, FLOW_MAINMENU}, {24, FLOW_REQUESTER_CLOSED},
                 {28, FLOW_REQUESTER_CLOSED}, {19, FLOW_NONE}, {29, FLOW_NONE}};
    // The ids 19 and 29, on either side of the mapped 20 to 28, must give FLOW_NONE.
    for (const auto& row : table) EXPECT_EQ(row.command, GAMEMENU_CommandOf(row.id)) << row.id;

    // Through the requester's input, on both layouts.
    for (const CLICKIT_TABLE* layout : {&BUTTONS_GAME_MENU, &BUTTONS_MAP_MENU}) {
        // Each button of each layout gets a freshly opened requester and one press. The command is
        // then compared, cleared and the requester closed, so no command carries over into the
        // next press.
        for (uint32_t i = 0; i < (layout->count & 0xFFFFu); ++i) {
            const uint16_t id = layout->records[i].id;
            SCOPED_TRACE(id);
            Open(layout == &BUTTONS_GAME_MENU ? CreateGameMenuRequester(patches_->GetObject(0), buttons_)
                                              : CreateMapMenuRequester(patches_->GetObject(0), buttons_));
            PressButton(*layout, id);
            EXPECT_EQ(GAMEMENU_CommandOf(id), GlobalData->GetFlowCommand());
            // The flow command is cleared before closing, so the next iteration compares against
            // FLOW_NONE.
            GlobalData->ClearFlowCommand();
            GlobalData->CloseRequester(&screen_);
        }
    }
    // Esc closes the menu like its continue button.
    Open(CreateGameMenuRequester(patches_->GetObject(0), buttons_));
    Key(27);
    EXPECT_EQ(FLOW_REQUESTER_CLOSED, GlobalData->GetFlowCommand());
}

TEST_F(InfoReqTest, TheGameMenuStandsWhereItsButtonsAre)
{
    // Position and button bounds are read from the picture after the requester has been opened and
    // drawn with it.
    Open(CreateGameMenuRequester(patches_->GetObject(0), buttons_));
    GlobalData->DrawRequester();
    GFXOBJ16_SURFACE* menu = patches_->GetObject(0);
    EXPECT_EQ(GAMEMENU_X, menu->x);
    EXPECT_EQ(GAMEMENU_Y, menu->y);
    // Every button lies inside the menu's picture.
    for (uint32_t i = 0; i < (BUTTONS_GAME_MENU.count & 0xFFFFu); ++i) {
        const CLICKIT_RECORD& r = BUTTONS_GAME_MENU.records[i];
        EXPECT_GE(r.x, menu->x);
        EXPECT_GE(r.y, menu->y);
        EXPECT_LE(r.x + r.width, menu->x + menu->W());
        EXPECT_LE(r.y + r.height, menu->y + menu->H());
    }
}
