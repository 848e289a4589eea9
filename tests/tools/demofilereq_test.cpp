// The file requester's background in the demo data: its labels stand whole on the panel, clear of
// the frames of the wells that the game draws the list and the name field into.
#include "demofilereq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "filerequ.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"

namespace {

auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

uint16_t At(GFXOBJ16_MEMORY& p, int x, int y) { return *GFXSYS_PixelAddress16(p.GetPixels(), x, y, p.GetPitch()); }

struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;   // inclusive
    void Add(int x, int y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool Empty() const { return x1 < 0; }
};

TEST(DemoFileRequester, ItsLabelsStandWholeOnThePanelClearOfTheWellsFrames)
{
    GFXOBJ16_MEMORY picture;
    ASSERT_EQ(0, DEMO_DrawFileRequester(&picture, FILEREQ_PIC_BACKGROUND));
    ASSERT_EQ(FILEREQ_WIDTH, picture.W());
    ASSERT_EQ(FILEREQ_HEIGHT, picture.H());
    const uint16_t panel = At(picture, 20, 150);   // left of the list's well

    // The lettering's colour: the commonest colour besides the panel's in the strip above the
    // list's well, where the directory label stands.
    std::map<uint16_t, int> counts;
    for (int y = 70; y < 96; ++y)
        for (int x = 20; x < 360; ++x) counts[At(picture, x, y)]++;
    counts.erase(panel);
    ASSERT_FALSE(counts.empty());
    const uint16_t lettering =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;

    // The label above the list and the label between the list and the name field.
    Box above, below;
    for (int y = 0; y < picture.H(); ++y)
        for (int x = 0; x < picture.W(); ++x)
            if (At(picture, x, y) == lettering) (y < FILEREQ_LIST_Y ? above : below).Add(x, y);
    for (const Box* b : {&above, &below}) {
        SCOPED_TRACE(b == &above ? "Verzeichnis" : "Dateiname");
        ASSERT_FALSE(b->Empty());
        EXPECT_GE(b->y1 - b->y0 + 1, 6) << "whole letters";
        // The lettering and a pixel round it lie on the plain panel: no well, frame or other
        // drawing reaches into it.
        int foreign = 0;
        for (int y = b->y0 - 1; y <= b->y1 + 1; ++y)
            for (int x = b->x0 - 1; x <= b->x1 + 1; ++x) {
                const uint16_t c = At(picture, x, y);
                foreign += (c != panel && c != lettering) ? 1 : 0;
            }
        EXPECT_EQ(0, foreign) << "rows " << b->y0 << " to " << b->y1;
    }
    // The name label stands between the list, which the game draws from its row, and the field.
    EXPECT_GT(below.y0, FILEREQ_LIST_Y + FILEREQ_LIST_ROWS * 14);
    EXPECT_LT(below.y1, FILEREQ_FIELD_Y);
}

}  // namespace
