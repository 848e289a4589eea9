// The network menu's library of the demo data: loaded as the menu loads it, every picture the
// screens read is there at the size their layouts need, and the chosen-kit mark (drawn keyed)
// has no pixel of the key colour.
#include "demonetmenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "demomission.h"
#include "display.h"
#include "fcflib.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "testsupport.h"

namespace {

auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

TEST(DemoNetMenu, HoldsEveryPictureAtItsSize)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("net_menu.bcf");
    ASSERT_EQ(0, DEMO_WriteNetMenu(file.c_str()));
    plat::SetDisplay555(false);
    GFXSYS_Flag565 = 1;
    GfxSystem* sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    ASSERT_NE(nullptr, sys);
    {
        FCFLIB_GFXOBJ lib;
        ASSERT_EQ(0, lib.Load(file.c_str(), 9));
        SetLibraryColourKey(&lib);
        const struct {
            int first, last, w, h;
        } sizes[] = {
            {0, 3, 640, 480},      // mode, host, join, lobby
            {4, 9, 100, 36},       // host and join buttons
            {10, 15, 96, 36},      // OK and back
            {16, 21, DEMO_NETMENU_MAP_WIDTH, DEMO_NETMENU_MAP_HEIGHT},
            {22, 22, 640, 480},    // troops
            {23, 23, DEMO_NETMENU_MARK_SIZE, DEMO_NETMENU_MARK_SIZE},
        };
        for (const auto& s : sizes) {
            for (int i = s.first; i <= s.last; ++i) {
                GFXOBJ16_SURFACE* pic = lib.GetObject(i);
                ASSERT_NE(nullptr, pic) << i;
                EXPECT_EQ(s.w, pic->W()) << i;
                EXPECT_EQ(s.h, pic->H()) << i;
            }
        }
        EXPECT_EQ(nullptr, lib.GetObject(DEMO_NETMENU_PICTURES));
        // The map frames are 108 x 104 around each map: the maps fit inside.
        EXPECT_LE(DEMO_NETMENU_MAP_WIDTH, 106);
        EXPECT_LE(DEMO_NETMENU_MAP_HEIGHT, 102);

        GFXOBJ16_SURFACE* mark = lib.GetObject(23);
        ASSERT_TRUE(mark->BeginDraw());
        int keyed = 0;
        for (int y = 0; y < mark->H(); ++y)
            for (int x = 0; x < mark->W(); ++x) keyed += mark->ReadPixel(int16_t(x), int16_t(y)) == 0;
        mark->EndDraw();
        EXPECT_EQ(0, keyed);

        // Each map button shows the small map of the mission of its number, stretched.
        for (int16_t map = 1; map <= 6; ++map) {
            SCOPED_TRACE(map);
            GFXOBJ16_MEMORY minimap;
            ASSERT_EQ(0, DEMO_DrawMinimap(&minimap, int16_t(map - 1)));
            GFXOBJ16_SURFACE* pic = lib.GetObject(15 + map);
            ASSERT_TRUE(pic->BeginDraw());
            int same = 0, points = 0;
            for (int y = 24; y < DEMO_NETMENU_MAP_HEIGHT - 4; y += 7)
                for (int x = 24; x < DEMO_NETMENU_MAP_WIDTH - 4; x += 7, ++points)
                    same += pic->ReadPixel(int16_t(x), int16_t(y)) ==
                            *GFXSYS_PixelAddress16(minimap.GetPixels(), x * DEMO_MINIMAP_PIXELS / DEMO_NETMENU_MAP_WIDTH,
                                                   y * DEMO_MINIMAP_PIXELS / DEMO_NETMENU_MAP_HEIGHT, minimap.GetPitch());
            pic->EndDraw();
            EXPECT_EQ(points, same);
        }
    }
    GFXSYS_Remove(sys);
}

// The screens as tidy as the rest: the mode screen's panel and buttons in the middle, the lobby's
// message line inside its panel, and the typed text off its field's border.
TEST(DemoNetMenu, PanelsStandInTheMiddleAndHoldWhatTheScreensDrawInThem)
{
    GFXOBJ16_MEMORY mode, host, join, lobby, button;
    ASSERT_EQ(0, DEMO_DrawNetMenu(&mode, 0));
    ASSERT_EQ(0, DEMO_DrawNetMenu(&host, 1));
    ASSERT_EQ(0, DEMO_DrawNetMenu(&join, 2));
    ASSERT_EQ(0, DEMO_DrawNetMenu(&lobby, 3));
    const uint16_t panel = DEMO_NetMenuPanelColour();
    auto at = [](GFXOBJ16_MEMORY& p, int x, int y) { return *GFXSYS_PixelAddress16(p.GetPixels(), x, y, p.GetPitch()); };
    // The first and the last pixel of the panel's colour on a row.
    auto span = [&](GFXOBJ16_MEMORY& p, int y, int* left, int* right) {
        *left = *right = -1;
        for (int x = 0; x < 640; ++x)
            if (at(p, x, y) == panel) {
                if (*left < 0) *left = x;
                *right = x;
            }
    };
    int left = 0, right = 0;
    span(mode, 150, &left, &right);
    EXPECT_NEAR(320, (left + right) / 2.0, 1.0) << left << ".." << right;
    // The mode buttons stand at x 270 (host, join, back): each one's middle is the screen's.
    for (int index : {4, 7, 13}) {
        ASSERT_EQ(0, DEMO_DrawNetMenu(&button, index));
        EXPECT_NEAR(320, 270 + button.W() / 2.0, 2.0) << index;
    }
    // The lobby's message line (186 to 452 on rows 428 to 458) has the panel around it, and the
    // panel's bottom frame stands on the screen: no panel on the rows below it.
    span(lobby, 443, &left, &right);
    EXPECT_LT(left, 186);
    EXPECT_GT(right, 452);
    for (int y : {420, 465}) EXPECT_EQ(panel, at(lobby, 300, y)) << y;
    for (int y = 469; y < 480; ++y) EXPECT_NE(panel, at(lobby, 300, y)) << y;
    // A field's text starts at the field's x: its well reaches a few pixels further left.
    for (auto [picture, x, y] : {std::tuple{&host, 39, 150}, {&join, 209, 167}, {&join, 209, 254}}) {
        SCOPED_TRACE(x + y);
        EXPECT_EQ(at(*picture, x + 100, y + 13), at(*picture, x - 3, y + 13));
    }
}

// The first screen's three buttons ("Spiel eröffnen", "Spiel beitreten", "Zurück") have their
// labels in one font: their capital first letters stand equally high.
TEST(DemoNetMenu, TheFirstScreensButtonsShareOneFont)
{
    // The height of the label's first letter: the rows of the first run of columns in which a
    // pixel differs from the face's colour on its row.
    auto firstLetterHeight = [](int index) {
        GFXOBJ16_MEMORY button;
        EXPECT_EQ(0, DEMO_DrawNetMenu(&button, index));
        auto at = [&](int x, int y) { return *GFXSYS_PixelAddress16(button.GetPixels(), x, y, button.GetPitch()); };
        const int w = button.W(), h = button.H();
        int top = h, bottom = -1;
        bool inLetter = false;
        for (int x = 4; x < w - 4; ++x) {
            bool ink = false;
            for (int y = 3; y < h - 3; ++y) {
                if (at(x, y) == at(3, y)) continue;
                ink = true;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            if (inLetter && !ink) break;
            inLetter = inLetter || ink;
        }
        return bottom - top + 1;
    };
    const int host = firstLetterHeight(4);
    EXPECT_GT(host, 6);
    EXPECT_EQ(host, firstLetterHeight(7)) << "Spiel beitreten";
    EXPECT_EQ(host, firstLetterHeight(13)) << "Zurück";
}

}  // namespace
