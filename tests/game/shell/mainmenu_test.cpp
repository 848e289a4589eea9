// The main menu: button ids and keys to program-flow commands, and its screen loop (entering,
// the restore and leave bits, leaving).
#include "mainmenu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "clickit.h"
#include "fcfwrite.h"
#include "filectrl.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "ioeve.h"
#include "libtest.h"
#include "mainwin.h"
#include "menus.h"
#include "pfile.h"
#include "ptime.h"
#include "testsupport.h"
#include "voke.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Every pixel Plain produces takes this colour. It is set before each GroBytes call, so each
// picture is one solid colour.
uint16_t g_colour = 0;
uint16_t Plain(int, int) { return g_colour; }

// A main menu that counts its full redraws.
class CountingMenu : public MAIN_MENU {
public:
    // Counts each full redraw, then draws as the base menu does.
    void Draw() override
    {
        ++draws;
        MAIN_MENU::Draw();
    }
    int draws = 0;
};

// Tells another thread that the loop has been entered (its first drawing follows the entry).
class EnteredMenu : public MAIN_MENU {
public:
    // The flag is set only after the base drawing returns. It is atomic because the clicker thread
    // reads it while the menu runs.
    void Draw() override
    {
        MAIN_MENU::Draw();
        drawn = true;
    }
    std::atomic<bool> drawn{false};
};

// Builds what the menu needs: a test clock at 90000, a 640 x 480 16-bit double-buffered graphics
// system, a dispatcher with the default input channels, an event queue, and a temporary directory
// holding both BCF libraries. GlobalData points at the fixture's own data, whose file control
// searches that directory.
class MainMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        plat::UseTestClock(90000);
        sys_ = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys_);
        App.gfx = sys_;
        App.voke = VOKE_Create(64);
        ASSERT_NE(nullptr, App.voke);
        ASSERT_EQ(0, IOEVE_AllocDefaultChannels(App.voke));
        App.eventQueue = MTX_QLIST_Create();
        App.flags.ResetFlags();

        // The menu's two libraries: 12 button pictures of 150 x 36 and one full-screen picture.
        ASSERT_EQ(0, plat::MakeDir(dir_.file("gfx").c_str()));
        std::vector<std::string> buttons;
        for (int i = 0; i < 12; ++i) {
            // Each button is a different colour, from 0x1000 to 0x100B.
            g_colour = static_cast<uint16_t>(0x1000 + i);
            buttons.push_back(testsupport::GroBytes(150, 36, 0, 0, Plain));
        }
        std::vector<FCF_BLOCK> blocks;
        for (auto& b : buttons) blocks.push_back({b.data(), static_cast<uint32_t>(b.size())});
        ASSERT_EQ(0, FCF_WriteBCF(dir_.file("gfx/mainbut.bcf").c_str(), blocks.data(), 12));
        g_colour = 0x0841;
        const std::string picture = testsupport::GroBytes(640, 480, 0, 0, Plain);
        const FCF_BLOCK one = {picture.data(), static_cast<uint32_t>(picture.size())};
        ASSERT_EQ(0, FCF_WriteBCF(dir_.file("gfx/mainpic.bcf").c_str(), &one, 1));

        // The program's file table is copied, and each entry's flags and path index are reset
        // before the copy is handed to files_.
        std::memcpy(table_, PrgFileTable, sizeof table_);
        for (FILECTRL_ENTRY& e : table_) {
            e.flags = 0;
            e.pathIndex = -1;
        }
        ASSERT_EQ(0, files_.AddPath(dir_.path().c_str()));
        files_.SetTable(table_, PRGFILE_COUNT);
        GlobalData = &global_;
        global_.fileCtrl = &files_;
    }
    void TearDown() override
    {
        // GlobalData is cleared first, before the queue and dispatcher it works with are
        // destroyed.
        GlobalData = nullptr;
        // Queued events are flushed before the queue is destroyed. QLIST_FREEDATA frees anything
        // still stored in it.
        FlushInputEvents();
        MTX_QLIST_Destroy(App.eventQueue, QLIST_FREEDATA);
        App.eventQueue = nullptr;
        VOKE_Destroy(App.voke);
        App.voke = nullptr;
        App.gfx = nullptr;
        App.flags.ResetFlags();
        GFXSYS_Remove(sys_);
        plat::UseRealClock();
    }

    // Kind is mouse plus position, with the move bit added when move is set. The coordinates are
    // stored unsigned.
    static IOEVE Mouse(int16_t x, int16_t y, uint32_t buttons, bool move = false)
    {
        IOEVE e = Blank();
        e.kind.Set(IOEVE_MOUSE | IOEVE_POSITION | (move ? static_cast<uint32_t>(IOEVE_MOVE) : 0u));
        e.buttons.Set(buttons);
        e.x = static_cast<uint16_t>(x);
        e.y = static_cast<uint16_t>(y);
        return e;
    }
    // An all-zero event record.
    static IOEVE Blank()
    {
        // A heap-created event is copied into a local value and the heap one freed. This gives a
        // plain value the case tables can store.
        IOEVE* made = IOEVE_Create();
        IOEVE e = *made;
        IOEVE_Free(made);
        return e;
    }
    // The number of callbacks on a dispatcher channel. The tests use it to see whether the menu's
    // handlers are still registered.
    static int32_t Callbacks(int32_t channel) { return MTX_QLIST_Count(App.voke->channels[channel].callbacks); }
    // Posts a heap copy with the given message onto the application queue at MAIN_EVENT_SIZE. The
    // queue then owns the copy.
    static void Post(const IOEVE& e, uint32_t message)
    {
        IOEVE* copy = IOEVE_Create();
        *copy = e;
        copy->message = message;
        MTX_QLIST_Put(App.eventQueue, copy, MAIN_EVENT_SIZE);
    }

    testsupport::TempDir dir_;
    GfxSystem* sys_ = nullptr;
    FILECTRL_ENTRY table_[PRGFILE_COUNT];
    FILECTRL files_;
    GLOBALDATA_BASE global_;
};

TEST_F(MainMenuTest, ButtonsAndEscapeSetTheirCommands)
{
    MAIN_MENU menu;
    ASSERT_EQ(1, menu.IsInitialised());
    CLICKIT_LIST* list = menu.GetPanel()->GetButtonList();
    const uint32_t press = IOEVE_BTN_LEFT | IOEVE_BTN_DOWN;
    const struct {
        const char* name;
        IOEVE event;
        uint16_t context;
        uint16_t command;
        int16_t campaignMap;  // -2: unchanged
        uint16_t netGame;
    } cases[] = {
        {"new game", Mouse(450, 185, press), INPUT_MAINMENU, FLOW_NEWGAME, 100, 0},
        {"load", Mouse(450, 225, press), INPUT_MAINMENU, FLOW_LOADGAME, -2, 0},
        {"network game", Mouse(450, 265, press), INPUT_MAINMENU, FLOW_NETGAME, -2, 1},
        {"quit", Mouse(450, 305, press), INPUT_MAINMENU, FLOW_LEAVE, -2, 0},
        {"dragged onto quit", Mouse(450, 305, press, true), INPUT_MAINMENU, FLOW_LEAVE, -2, 0},
        {"beside the buttons", Mouse(300, 305, press), INPUT_MAINMENU, FLOW_NONE, -2, 0},
        {"between two buttons", Mouse(450, 205, press), INPUT_MAINMENU, FLOW_NONE, -2, 0},
        {"right button", Mouse(450, 305, IOEVE_BTN_RIGHT | IOEVE_BTN_DOWN), INPUT_MAINMENU, FLOW_NONE, -2, 0},
        {"release", Mouse(450, 305, IOEVE_BTN_LEFT | IOEVE_BTN_UP), INPUT_MAINMENU, FLOW_NONE, -2, 0},
        {"another screen's context", Mouse(450, 305, press), INPUT_BIGMAP, FLOW_NONE, -2, 0},
    };
    // Each case starts from the same state: no flow command, map 7, mode 2, no net game, the
    // case's context, and all buttons normal, so an earlier press carries no state over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        global_.ClearFlowCommand();
        global_.campaignMap = 7;
        global_.campaignMapMode = 2;
        global_.netGame = 0;
        global_.SetInputContext(c.context);
        global_.SetButtonList(list);
        list->SetAllStates(CLICKIT_NORMAL);
        IOEVE e = c.event;
        MAIN_MENU::Input(&e);
        EXPECT_EQ(c.command, global_.GetFlowCommand());
        // Only new game changes the map, setting it to 100, and only new game resets the map mode
        // from 2 to 0.
        EXPECT_EQ(c.campaignMap == -2 ? 7 : c.campaignMap, global_.campaignMap);
        EXPECT_EQ(c.command == FLOW_NEWGAME ? 0 : 2, global_.campaignMapMode);
        EXPECT_EQ(c.netGame, global_.netGame);
        if (c.command != FLOW_NONE) {
            // For each case that produced a command, the button under the click must now be
            // pressed.
            CLICKIT_BUTTON* hit = list->FindButtonAt(static_cast<int16_t>(e.x), static_cast<int16_t>(e.y));
            ASSERT_NE(nullptr, hit);
            EXPECT_EQ(1, hit->IsPressed());
        }
    }

    // Esc quits; other characters only come back in upper case.
    global_.SetInputContext(INPUT_MAINMENU);
    global_.ClearFlowCommand();
    IOEVE key = Blank();
    key.kind.Set(IOEVE_CHAR);
    key.character = 'x';
    MAIN_MENU::Input(&key);
    // The character is converted in place in the caller's event, from 'x' to 'X', and no command
    // follows.
    EXPECT_EQ('X', key.character);
    EXPECT_EQ(FLOW_NONE, global_.GetFlowCommand());
    key.character = 27;
    MAIN_MENU::Input(&key);
    EXPECT_EQ(FLOW_LEAVE, global_.GetFlowCommand());
    // Esc also leaves REDRAW_ALL as the only redraw flag.
    EXPECT_EQ(REDRAW_ALL, global_.redraw.GetFlags());
}

TEST_F(MainMenuTest, MissingLibrariesLeaveTheMenuNotInitialised)
{
    table_[PRGFILE_MAINPIC].flags = 0;
    // The picture library is deleted from disk, so the menu cannot load one of its two libraries.
    ASSERT_EQ(0, unlink(dir_.file("gfx/mainpic.bcf").c_str()));
    MAIN_MENU menu;
    EXPECT_EQ(0, menu.IsInitialised());
    // A menu whose load failed creates no panel.
    EXPECT_EQ(nullptr, menu.GetPanel());
}

TEST_F(MainMenuTest, TheLeaveBitEndsTheLoopAtOnceAndTheRestoreBitRedrawsOnce)
{
    const struct {
        const char* name;
        uint32_t bits;
        int draws;
    } cases[] = {
        {"leave", APP_FLAG_LEAVE, 1},
        {"restore, then leave", APP_FLAG_RESTORE | APP_FLAG_LEAVE, 2},
    };
    // With leave alone the loop ends after its first draw. With restore set too, there is exactly
    // one more draw, and the restore bit ends up cleared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A context different from the menu's, so the test can see what Run leaves behind.
        global_.SetInputContext(INPUT_STORY);
        global_.ClearFlowCommand();
        CountingMenu menu;
        ASSERT_EQ(1, menu.IsInitialised());
        App.flags.ResetFlags();
        App.flags.SetFlags(c.bits);
        menu.Run();
        EXPECT_EQ(c.draws, menu.draws);
        EXPECT_EQ(0, App.flags.TestFlags(APP_FLAG_RESTORE));
        EXPECT_EQ(FLOW_NONE, global_.GetFlowCommand());
        // Left as it was inside the loop: the window is closing.
        EXPECT_EQ(INPUT_MAINMENU, global_.GetInputContext());
        // The menu's left-down handler is still registered after a loop ended through the leave
        // bit.
        EXPECT_EQ(1, Callbacks(IOEVE_CH_LDOWN));
        // The handler is removed by hand, so the next case's count of one belongs to the new menu
        // alone.
        menu.UnregisterInput();
        App.flags.ResetFlags();
    }
}

TEST_F(MainMenuTest, AClickOnBeendenLeavesTheLoopAndUndoesItsEntry)
{
    global_.SetInputContext(INPUT_STORY);
    EnteredMenu menu;
    ASSERT_EQ(1, menu.IsInitialised());
    // Queued before the loop starts: discarded, never seen by the menu.
    Post(Mouse(450, 185, IOEVE_BTN_LEFT | IOEVE_BTN_DOWN), 0x201);
    std::atomic<bool> posted{false};
    // The global data belongs to the game thread: the clicker waits for the menu's first
    // drawing, which follows the loop's entry, instead of reading the input context.
    std::thread clicker([&] {
        while (!menu.drawn.load()) usleep(100);
        Post(Mouse(450, 305, IOEVE_BTN_LEFT | IOEVE_BTN_DOWN), 0x201);
        posted = true;
    });
    menu.Run();
    // The clicker is joined so its access to the menu and queue has finished before any check
    // runs.
    clicker.join();
    EXPECT_TRUE(posted);
    EXPECT_EQ(FLOW_LEAVE, global_.GetFlowCommand());
    // Leaving through its own click, the loop restores the context it found, clears the button
    // list and unregisters from every screen input channel.
    EXPECT_EQ(INPUT_STORY, global_.GetInputContext());
    EXPECT_EQ(nullptr, global_.buttonList);
    for (int32_t channel : SCREEN_InputChannels) EXPECT_EQ(0, Callbacks(channel)) << channel;
    // The queue is empty: the early click was dropped and the quit click was consumed.
    EXPECT_EQ(0, MTX_QLIST_Count(App.eventQueue));
    // The pressed state of the clicked button is not reset when the loop ends.
    EXPECT_EQ(1, menu.GetPanel()->GetButtonList()->GetButton(3)->IsPressed());
}

}  // namespace
