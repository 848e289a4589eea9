// The story screen, the story requester and the loading sound on the demo data: the page's file
// names, its buttons by mode and what the keys and buttons answer, the lines a short text
// library draws, the fades on the test clock, and the requester's picture by its fixed offset.
#include "story.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "blmem.h"
#include "clickit.h"
#include "fcflib.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "globdata.h"
#include "ioeve.h"
#include "keltxt.h"
#include "globtxt.h"
#include "window.h"
#include "libtest.h"
#include "mainwin.h"
#include "ongame.h"
#include "ongametest.h"
#include "ptime.h"
#include "szenario.h"

namespace {

testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class StoryTest : public testsupport::OngameEnvTest {
protected:
    void SetUp() override
    {
        testsupport::OngameEnvTest::SetUp();
    }
    void TearDown() override
    {
        testsupport::OngameEnvTest::TearDown();
    }
    static void Post(IOEVE* e)
    {
        STORY_FULLSCREEN::Input(e);
        IOEVE_Free(e);
    }
    static void Key(uint16_t character)
    {
        IOEVE* e = IOEVE_Create();
        e->kind.Set(IOEVE_CHAR);
        e->character = character;
        Post(e);
    }
    static void Press(int16_t x, int16_t y)
    {
        IOEVE* e = IOEVE_Create();
        e->kind.Set(IOEVE_MOUSE);
        e->buttons.Set(IOEVE_BTN_LEFT | IOEVE_BTN_DOWN);
        e->x = x;
        e->y = y;
        Post(e);
    }
    // The page, taking the input as its Run does.
    void Enter(STORY_FULLSCREEN* page)
    {
        GlobalData->SetButtonList(page->GetPanel()->GetButtonList());
        GlobalData->SetInputContext(INPUT_STORY);
        GlobalData->ClearFlowCommand();
    }
};

}  // namespace

TEST_F(StoryTest, FileNamesHaveThreeDigitsAndAreBounded)
{
    char name[64];
    ASSERT_EQ(0, STORY_FileName(name, sizeof name, "int", 7, ".gro"));
    EXPECT_STREQ("story\\int007.gro", name);
    ASSERT_EQ(0, STORY_FileName(name, sizeof name, "sin", 100, ".txt"));
    EXPECT_STREQ("story\\sin100.txt", name);
    const std::string longName(80, 'a');
    EXPECT_EQ(-1, STORY_FileName(name, sizeof name, longName.c_str(), 1, ".gro"));
    EXPECT_STREQ("", name);
    EXPECT_EQ(-1, STORY_FileName(name, sizeof name, "int", 1000, ".gro"));
    EXPECT_EQ(-1, STORY_FileName(name, sizeof name, "int", -1, ".gro"));
    EXPECT_EQ(0, STORY_FileName(name, 17, "int", 1, ".gro"));
    EXPECT_EQ(-1, STORY_FileName(name, 16, "int", 1, ".gro"));
}

TEST_F(StoryTest, ModeZeroHasNoWayBackAndEveryKeyContinues)
{
    STORY_FULLSCREEN page(0, "out", 1);
    ASSERT_TRUE(page.IsInitialised());
    CLICKIT_LIST* list = page.GetPanel()->GetButtonList();
    ASSERT_NE(nullptr, list->GetButton(0));
    EXPECT_EQ(STORY_BUTTON_CONTINUE, list->GetButton(0)->GetId());
    EXPECT_EQ(nullptr, list->GetButton(1));
    Enter(&page);
    for (uint16_t key : {uint16_t(13), uint16_t(32), uint16_t(27)}) {
        GlobalData->ClearFlowCommand();
        Key(key);
        EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand()) << key;
    }
    // Other keys, and the place where mode 1 has its back button, do nothing.
    GlobalData->ClearFlowCommand();
    Key('B');
    Key(8);
    Press(585 + 32, 109 + 32);
    EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand());
    Press(583 + 20, 431 + 20);
    EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand());
    GlobalData->ClearButtonList();
}

TEST_F(StoryTest, ModeOneGoesBackThroughItsSecondButton)
{
    STORY_FULLSCREEN page(1, "int", 1);
    ASSERT_TRUE(page.IsInitialised());
    Enter(&page);
    Press(585 + 32, 109 + 32);
    EXPECT_EQ(FLOW_SKIP, GlobalData->GetFlowCommand());
    GlobalData->ClearFlowCommand();
    Press(583 + 20, 431 + 20);
    EXPECT_EQ(FLOW_LEAVE, GlobalData->GetFlowCommand());
    // Input of another context is not the page's.
    GlobalData->ClearFlowCommand();
    GlobalData->SetInputContext(INPUT_ONGAME);
    Key(13);
    EXPECT_EQ(FLOW_NONE, GlobalData->GetFlowCommand());
    GlobalData->ClearButtonList();
}

TEST_F(StoryTest, AShortTextLibraryDrawsTheTextsItHas)
{
    // "out001" has a title and a few lines: the page is made from what it has.
    FCFLIB_TEXT texts;
    ASSERT_EQ(0, texts.Load(DemoFile("story\\out001.txt").c_str(), FCF_IMAGE));
    ASSERT_GE(texts.Count(), 2u);
    ASSERT_LT(texts.Count(), 24u);
    STORY_FULLSCREEN page(0, "out", 1);
    ASSERT_TRUE(page.IsInitialised());
    page.DrawText(&texts);
    // A text the library lacks is skipped, not drawn.
    EXPECT_EQ(nullptr, texts.GetObject(23));
    EXPECT_EQ(-1, REQUESTER_DrawText(page.GetPicture(), 2, 2, texts.GetObject(23), 352, 450));
}

TEST_F(StoryTest, APageWithoutItsFilesIsNotInitialised)
{
    STORY_FULLSCREEN missing(0, "int", 99);
    EXPECT_FALSE(missing.IsInitialised());
    STORY_FULLSCREEN page(1, "sin", 100);
    EXPECT_TRUE(page.IsInitialised());
    // Sound off here: no sample is made, and the page works without one.
    EXPECT_EQ(nullptr, page.GetSound());
}

TEST_F(StoryTest, FadesTakeFourStepsOfAHundredMilliseconds)
{
    STORY_FULLSCREEN page(0, "out", 2);
    ASSERT_TRUE(page.IsInitialised());
    const std::string fade = DemoFile("gfx\\loading3.gro");
    uint32_t before = plat::GetTickCount();
    page.FadeIn(fade.c_str());
    EXPECT_EQ(400u, plat::GetTickCount() - before);
    before = plat::GetTickCount();
    page.FadeOut(fade.c_str());
    EXPECT_EQ(400u, plat::GetTickCount() - before);
    // After the fade-out the page shows the fade picture.
    GFXOBJ16_SURFACE plain;
    ASSERT_EQ(0, plain.LoadPicture(fade.c_str(), GFXSYS_MEM_SYSTEM));
    EXPECT_EQ(testsupport::PixelAt(plain, 320, 240), testsupport::PixelAt(*page.GetPicture(), 320, 240));
    // A picture that cannot be loaded skips the fade.
    before = plat::GetTickCount();
    page.FadeIn("gfx\\none.gro");
    EXPECT_EQ(0u, plat::GetTickCount() - before);
}

TEST_F(StoryTest, TheRequesterReadsItsPictureByOffsetAndItsTextsBySevens)
{
    EXPECT_EQ(4u, STORYREQ_PictureOffset(0));
    EXPECT_EQ(4u + 32024u, STORYREQ_PictureOffset(1));

    ONGAME* game = StartMission(1);
    ASSERT_NE(nullptr, game);
    ASSERT_TRUE(game->IsInitialised());
    FCFLIB_TEXT* texts = GlobalData->szenario->GetMissionTexts();
    ASSERT_NE(nullptr, texts);
    // Picture 1, entry 2: the texts 14 to 20.
    const uint32_t entry = (2u << 16) | 1u;
    REQUESTER* r = CreateStoryRequester(game->GetPictureLib()->GetObject(4), game->GetButtonLib(), &entry);
    ASSERT_NE(nullptr, r);
    auto* story = static_cast<STORY_REQUESTER*>(r);
    EXPECT_EQ(14, story->GetFirstText());
    // The picture is bytes 4 + 32,024 to 4 + 2 x 32,024 of the file.
    uint8_t* bytes = static_cast<uint8_t*>(BL_GETMEM(32024));
    ASSERT_NE(nullptr, bytes);
    FILE* f = std::fopen(DemoFile("story\\storyreq.bcf").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    std::fseek(f, 4 + 32024, SEEK_SET);
    ASSERT_EQ(1u, std::fread(bytes, 32024, 1, f));
    std::fclose(f);
    GFXOBJ16_SURFACE expected;
    ASSERT_EQ(0, expected.CreateFromPicture(bytes, 32024, GFXSYS_MEM_SYSTEM));
    BL_FREEMEM(bytes);
    EXPECT_TRUE(testsupport::SamePixels(expected, *story->GetStoryPicture()));
    r->Delete();

    // A picture past the file's end: nothing opens.
    const uint32_t past = 500u;
    EXPECT_EQ(nullptr, CreateStoryRequester(game->GetPictureLib()->GetObject(4), game->GetButtonLib(), &past));
    const uint32_t negative = 0xFFFFu;
    EXPECT_EQ(nullptr, CreateStoryRequester(game->GetPictureLib()->GetObject(4), game->GetButtonLib(), &negative));
    EndMission();
}

TEST_F(StoryTest, StoppingTheLoadingScreenWithoutOneOnlyUpdatesTheSound)
{
    GlobalData->StopLoadingScreen();
    EXPECT_EQ(nullptr, GlobalData->loadingSound);
    // With the sound control off no sound is loaded, and the picture is shown.
    GlobalData->ShowLoadingScreen(DemoFile("gfx\\loading1.gro").c_str(), DemoFile("sfx\\jingle.sfx").c_str());
    EXPECT_EQ(nullptr, GlobalData->loadingSound);
    GFXOBJ16_SURFACE plain;
    ASSERT_EQ(0, plain.LoadPicture(DemoFile("gfx\\loading1.gro").c_str(), GFXSYS_MEM_SYSTEM));
    EXPECT_EQ(testsupport::PixelAt(plain, 100, 100), testsupport::PixelAt(*App.gfx->drawScreen, 100, 100));
    GlobalData->StopLoadingScreen();
}

namespace {

// The texts need the window's fonts: the display on a window, the font system and the fonts, as the
// program makes them.
class StoryFontsTest : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        if (HasFatalFailure()) return;
        MakeWindowFonts();
    }
};

}  // namespace

TEST_F(StoryFontsTest, APageDrawsItsTitleAndTheLinesItsLibraryHas)
{
    FCFLIB_TEXT texts;
    ASSERT_EQ(0, texts.Load(DemoFile("story\\int001.txt").c_str(), FCF_IMAGE));
    const int32_t count = static_cast<int32_t>(texts.Count());
    ASSERT_GE(count, 3);
    ASSERT_LT(count, 24);
    STORY_FULLSCREEN page(1, "int", 1);
    ASSERT_TRUE(page.IsInitialised());
    GFXOBJ16_SURFACE plain;
    ASSERT_EQ(0, plain.LoadPicture(DemoFile("story\\int001.gro").c_str(), GFXSYS_MEM_SYSTEM));
    auto rowChanged = [&](int top, int height) {
        for (int y = top; y < top + height; ++y)
            for (int x = 352; x < 580; ++x)
                if (testsupport::PixelAt(*page.GetPicture(), x, y) != testsupport::PixelAt(plain, x, y)) return true;
        return false;
    };
    EXPECT_TRUE(rowChanged(154, 18));
    for (int32_t i = 0; i < STORY_LINES; ++i)
        EXPECT_EQ(i + 1 < count, rowChanged(174 + 12 * i + 3, 7)) << "line " << i;
}

TEST_F(StoryFontsTest, TheStoryRequesterDrawsItsTitleAndSixLines)
{
    ONGAME* game = StartMission(1);
    ASSERT_NE(nullptr, game);
    // Mission 1's text 3: the helicopter's picture and its entry.
    const uint32_t* entry = GlobalData->szenario->GetMissionText(3);
    ASSERT_NE(nullptr, entry);
    REQUESTER* r = CreateStoryRequester(game->GetPictureLib()->GetObject(4), game->GetButtonLib(), entry);
    ASSERT_NE(nullptr, r);
    r->Draw();
    GFXOBJ16_SURFACE* screen = App.gfx->drawScreen;
    // The title in its field at (229, 98) and the first line at (21, 160) of the requester's picture
    // at (37, 55): text pixels on the light fill; the field's far end is bare.
    const uint16_t fill = testsupport::PixelAt(*screen, 37 + 21 + 370, 55 + 160 + 2);
    auto textIn = [&](int x0, int y0, int w, int h) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += testsupport::PixelAt(*screen, x, y) != fill;
        return n;
    };
    EXPECT_GT(textIn(37 + 234, 55 + 102, 60, 14), 10);
    EXPECT_GT(textIn(37 + 21, 55 + 161, 120, 12), 10);
    EXPECT_EQ(0, textIn(37 + 21 + 300, 55 + 160 + 16 * 5 + 2, 60, 10));
    r->Delete();
    EndMission();
}
