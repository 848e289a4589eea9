// The campaign map's demo data through the game's own loaders: the button and picture libraries
// hold every picture the screen draws, the second campaign ends the game, and the end pictures
// cover the screen.
#include "demoszemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "clickit.h"
#include "democampaign.h"
#include "fcflib.h"
#include "display.h"
#include "e2etest.h"
#include "gfxsys.h"
#include "gfxobj16.h"
#include "libtest.h"
#include "location.h"
#include "szenario.h"
#include "testsupport.h"
#include "gfxtest.h"

namespace {

auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

class DemoSzemapTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, DEMO_WriteCampaign(tmp.path()));
        ASSERT_EQ(0, mkdir(tmp.file("gfx").c_str(), 0755));
        ASSERT_EQ(0, DEMO_WriteCampaignScreen(tmp.path()));
        ASSERT_TRUE(cwd.Enter(tmp.path()));
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
    }
    void TearDown() override
    {
        if (sys) GFXSYS_Remove(sys);
    }

    testsupport::TempDir tmp;
    testsupport::WorkingDir cwd;
    GfxSystem* sys = nullptr;
};

TEST_F(DemoSzemapTest, LibrariesHoldWhatTheCampaignMapDraws)
{
    FCFLIB_GFXOBJ buttons, pictures;
    ASSERT_EQ(0, buttons.Load("gfx\\szebut.bcf", 9));
    ASSERT_EQ(0, pictures.Load("gfx\\szepic.bcf", 9));
    for (int i = 0; i < int(BUTTONS_BIG_MAP.count & 0xFFFF); ++i)
        for (int s = 0; s < int(CLICKIT_STATES); ++s) {
            GFXOBJ16_SURFACE* p = buttons.GetObject(BUTTONS_BIG_MAP.records[i].picture[s]);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(BUTTONS_BIG_MAP.records[i].width, p->width);
        }
    ASSERT_NE(nullptr, buttons.GetObject(LOCATION_DIGITS + 9));
    ASSERT_NE(nullptr, buttons.GetObject(DEMO_SZEBUT_PICTURES - 1));   // the unit panel's pictures
    GFXOBJ16_SURFACE* side = pictures.GetObject(0);
    ASSERT_NE(nullptr, side);
    EXPECT_EQ(640, side->width);
    EXPECT_EQ(480, side->height);
    for (int i : {1, 2, 3, 5, 6, 8, 10, 11}) {
        GFXOBJ16_SURFACE* p = pictures.GetObject(i);
        ASSERT_NE(nullptr, p) << i;
        EXPECT_GT(p->width, 4) << i;
    }
}

// The reserve's label stands whole on the side panel: below the reserve's scroll buttons, above
// the screen's frame; and it reads "Reserve": seven letters apart from each other, the three e
// alike, the capital taller than the small letters, the r a stem with an arm at the top only (an n
// has a second stem down to the line), the v open at the top and closing to a point at the bottom
// (an n stands on two feet).
TEST_F(DemoSzemapTest, TheReserveLabelStandsWholeBetweenItsButtonsAndTheFrame)
{
    FCFLIB_GFXOBJ pictures;
    ASSERT_EQ(0, pictures.Load("gfx\\szepic.bcf", 9));
    GFXOBJ16_SURFACE* side = pictures.GetObject(0);
    ASSERT_NE(nullptr, side);
    // The strip under the reserve's scroll buttons (8 back, 9 on), across both.
    int left = 640, right = 0, top = 0;
    for (int i = 0; i < int(BUTTONS_BIG_MAP.count & 0xFFFF); ++i) {
        const CLICKIT_RECORD& r = BUTTONS_BIG_MAP.records[i];
        if (r.id != 8 && r.id != 9) continue;
        left = std::min(left, int(r.x));
        right = std::max(right, r.x + int(r.width));
        top = std::max(top, r.y + int(r.height));
    }
    ASSERT_LT(left, right);
    const uint16_t panel = testsupport::PixelAt(*side, right + 4, top + 2);
    // The frame's first row: up from the bottom edge beside the label until the panel shows.
    int frame = 480;
    while (frame > top && testsupport::PixelAt(*side, right + 4, frame - 1) != panel) --frame;
    ASSERT_LT(frame, 480);
    const uint16_t frameColour = testsupport::PixelAt(*side, right + 4, 479);
    int first = 480, last = -1, count = 0;
    for (int y = top; y < 480; ++y)
        for (int x = left; x < right; ++x) {
            const uint16_t c = testsupport::PixelAt(*side, x, y);
            if (c == panel || c == frameColour) continue;
            first = std::min(first, y);
            last = std::max(last, y);
            ++count;
        }
    ASSERT_GT(count, 20) << "the label is there";
    EXPECT_GE(last - first + 1, 6) << "whole letters";
    EXPECT_LT(last, frame) << "the label's rows end above the frame";

    // The label's ink, row by row, and its letters: the runs of columns with ink.
    std::vector<std::string> ink;
    for (int y = first; y <= last; ++y) {
        std::string row;
        for (int x = left; x < right; ++x) {
            const uint16_t c = testsupport::PixelAt(*side, x, y);
            row += (c == panel || c == frameColour) ? '.' : '#';
        }
        ink.push_back(row);
    }
    std::string picture;
    for (const std::string& row : ink) picture += row + "\n";
    SCOPED_TRACE("the label:\n" + picture);
    auto inkIn = [&](size_t x) {
        for (const std::string& row : ink)
            if (row[x] == '#') return true;
        return false;
    };
    std::vector<std::vector<std::string>> letters;   // each letter's rows, all of the label's rows
    for (size_t x = 0; x < ink[0].size();) {
        if (!inkIn(x)) {
            ++x;
            continue;
        }
        size_t end = x;
        while (end < ink[0].size() && inkIn(end)) ++end;
        std::vector<std::string> letter;
        for (const std::string& row : ink) letter.push_back(row.substr(x, end - x));
        letters.push_back(letter);
        x = end;
    }
    ASSERT_EQ(7u, letters.size()) << "seven letters, each apart";
    const auto& R = letters[0];
    const auto& e = letters[1];
    const auto& r = letters[4];
    const auto& v = letters[5];
    EXPECT_EQ(e, letters[3]);
    EXPECT_EQ(e, letters[6]);
    EXPECT_NE(e, letters[2]) << "the s is no e";
    auto rowHasInk = [](const std::string& row) { return row.find('#') != std::string::npos; };
    int small = 0, bottom = int(e.size()) - 1;   // the small letters' first and last row
    while (small < bottom && !rowHasInk(e[size_t(small)])) ++small;
    while (bottom > small && !rowHasInk(e[size_t(bottom)])) --bottom;
    ASSERT_GE(bottom - small + 1, 5) << "small letters of at least five rows";
    EXPECT_TRUE(rowHasInk(R[0]) && small > 0) << "the capital is taller than the small letters";

    // The r: a stem through all the small letters' rows; right of it ink only in the upper half.
    size_t stem = 0;
    auto fullColumn = [&](size_t x) {
        for (int y = small; y <= bottom; ++y)
            if (r[size_t(y)][x] != '#') return false;
        return true;
    };
    while (stem < r[0].size() && !fullColumn(stem)) ++stem;
    ASSERT_LT(stem, r[0].size()) << "the r has a stem";
    bool arm = false, lower = false;
    for (int y = small; y <= bottom; ++y)
        for (size_t x = stem + 1; x < r[0].size(); ++x) {
            if (r[size_t(y)][x] != '#') continue;
            (y <= (small + bottom) / 2 ? arm : lower) = true;
        }
    EXPECT_TRUE(arm) << "the r has its arm";
    EXPECT_FALSE(lower) << "the r has no second stem";

    // The v: ink at both sides of its top row with a gap between, its bottom row a point.
    const std::string& vTop = v[size_t(small)];
    const std::string& vBottom = v[size_t(bottom)];
    EXPECT_TRUE(vTop.front() == '#' && vTop.back() == '#' && vTop.find('.') != std::string::npos) << "open at the top";
    EXPECT_TRUE(vBottom.front() == '.' && vBottom.back() == '.' && rowHasInk(vBottom)) << "a point at the bottom";
}

TEST_F(DemoSzemapTest, TheSecondCampaignFollowsTheFirstAndEndsTheGame)
{
    SZENARIO_BASE base;
    ASSERT_EQ(0, base.LoadSzenario(100));
    EXPECT_EQ(DEMO_CAMPAIGN2, base.GetSzenarioHeader()->nextSzenario);
    ASSERT_EQ(0, base.LoadSzenario(DEMO_CAMPAIGN2));
    const SZENARIO_HEADER* h = base.GetSzenarioHeader();
    EXPECT_EQ(-1, h->nextSzenario);
    EXPECT_EQ(DEMO_CAMPAIGN2_MISSION, h->finalMission);
    ASSERT_EQ(1, h->locationCount);
    EXPECT_EQ(DEMO_CAMPAIGN2_MISSION, h->locations[0].mission);
    EXPECT_TRUE(h->locations[0].status & LOCATION_GROUP_A);
    EXPECT_FALSE(h->locations[0].status & LOCATION_HIDDEN);
    for (const char* name : {"map/sze101.bcf", "gfx/dirreq.gro", "gfx/credits.gro"})
        EXPECT_FALSE(testsupport::ReadFile(tmp.file(name)).empty()) << name;
    for (const char* name : {"gfx/dirreq.gro", "gfx/credits.gro"}) {
        const testsupport::Picture end = testsupport::PictureAt(testsupport::ReadFile(tmp.file(name)), 0);
        EXPECT_EQ(640, end.w) << name;
        EXPECT_EQ(480, end.h) << name;
    }
}

}  // namespace
