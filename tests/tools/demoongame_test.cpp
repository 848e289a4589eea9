// The in-game screen's libraries of the demo data: loaded as the screen loads them (load flags 9,
// colour key 0), every picture the game reads is there at the size its drawing code and layouts
// need, and the requesters' pictures hold their buttons and text fields where the code puts them.
#include "demoongame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "clickit.h"
#include "demopic.h"
#include "display.h"
#include "fcflib.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "gfxtest.h"
#include "hit.h"
#include "libtest.h"
#include "testsupport.h"
#include "unit.h"
#include "unittype.h"

namespace {

auto* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

struct Rect {
    int x, y, w, h;
};

bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

std::string Show(const Rect& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%d, %d, %d x %d)", r.x, r.y, r.w, r.h);
    return text;
}

class DemoOngameTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new testsupport::TempDir;
        const std::string root = s_dir->path();
        ASSERT_EQ(0, DEMO_WriteOngameButtons((root + "/misbut.bcf").c_str()));
        ASSERT_EQ(0, DEMO_WriteOngamePictures((root + "/mispic.bcf").c_str()));
        ASSERT_EQ(0, DEMO_WriteOngameAnims((root + "/misanim.bcf").c_str()));
        ASSERT_EQ(0, DEMO_WritePatches((root + "/patcha.bcf").c_str()));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_NO_FATAL_FAILURE(Load(&buttons, "misbut.bcf", DEMO_MISBUT_PICTURES));
        ASSERT_NO_FATAL_FAILURE(Load(&pictures, "mispic.bcf", DEMO_MISPIC_PICTURES));
        ASSERT_NO_FATAL_FAILURE(Load(&anims, "misanim.bcf", DEMO_MISANIM_PICTURES));
        ASSERT_NO_FATAL_FAILURE(Load(&patches, "patcha.bcf", DEMO_PATCHA_PICTURES));
    }
    void TearDown() override
    {
        GFXSYS_Remove(sys);
    }

    // As the in-game set-up loads its libraries: load flags 9, then colour key 0 on every picture.
    static void Load(FCFLIB_GFXOBJ* lib, const char* name, int32_t count)
    {
        ASSERT_EQ(0, lib->Load((s_dir->path() + "/" + name).c_str(), 9)) << name;
        SetLibraryColourKey(lib);
        for (int32_t i = 0; i < count; ++i) ASSERT_NE(nullptr, lib->GetObject(i)) << name << " " << i;
        EXPECT_EQ(nullptr, lib->GetObject(count)) << name;
    }

    static void ExpectSize(FCFLIB_GFXOBJ& lib, int32_t index, int w, int h, const char* what)
    {
        GFXOBJ16_SURFACE* pic = lib.GetObject(index);
        ASSERT_NE(nullptr, pic) << what << " " << index;
        EXPECT_EQ(w, pic->W()) << what << " " << index;
        EXPECT_EQ(h, pic->H()) << what << " " << index;
    }

    // Pixels of the picture that are `colour`, and those that are not colour 0 (the key).
    static int Count(GFXOBJ16_SURFACE* pic, uint16_t colour, int* opaque = nullptr)
    {
        int n = 0, solid = 0;
        EXPECT_TRUE(pic->BeginDraw());
        for (int y = 0; y < pic->H(); ++y)
            for (int x = 0; x < pic->W(); ++x) {
                const uint16_t p = pic->ReadPixel(int16_t(x), int16_t(y));
                n += p == colour;
                solid += p != 0;
            }
        pic->EndDraw();
        if (opaque) *opaque = solid;
        return n;
    }

    static bool SamePixels(GFXOBJ16_SURFACE* a, GFXOBJ16_SURFACE* b) { return testsupport::SamePixels(*a, *b); }

    static testsupport::TempDir* s_dir;
    GfxSystem* sys = nullptr;
    FCFLIB_GFXOBJ buttons, pictures, anims, patches;
};
testsupport::TempDir* DemoOngameTest::s_dir = nullptr;

// The libraries' names are those of the game's data-file table.
TEST(DemoOngameFiles, NamesAreThoseOfTheDataFileTable)
{
    EXPECT_STREQ("gfx\\misbut.bcf", PrgFileTable[PRGFILE_MISBUT].name);
    EXPECT_STREQ("gfx\\mispic.bcf", PrgFileTable[PRGFILE_MISPIC].name);
    EXPECT_STREQ("gfx\\misanim.bcf", PrgFileTable[PRGFILE_MISANIM].name);
    EXPECT_STREQ("gfx\\patcha.bcf", PrgFileTable[PRGFILE_PATCHA].name);
}

// Every state picture of the layouts the in-game screen and its requesters build from the button
// library has the button's size; a button's normal, highlighted and pressed looks differ.
TEST_F(DemoOngameTest, EveryLayoutButtonHasItsSizeAndThreeLooks)
{
    const struct {
        const char* name;
        const CLICKIT_TABLE* table;
    } layouts[] = {{"BUTTONS_ONGAME", &BUTTONS_ONGAME}, {"BUTTONS_ONGAME_PANEL", &BUTTONS_ONGAME_PANEL},
                   {"BUTTONS_UNIT_INFO", &BUTTONS_UNIT_INFO}, {"BUTTONS_EQUIP", &BUTTONS_EQUIP},
                   {"BUTTONS_INFO", &BUTTONS_INFO}, {"BUTTONS_GAME_MENU", &BUTTONS_GAME_MENU}};
    for (const auto& layout : layouts) {
        ASSERT_GT(layout.table->count, 0u) << layout.name;
        for (uint32_t i = 0; i < layout.table->count; ++i) {
            const CLICKIT_RECORD& r = layout.table->records[i];
            SCOPED_TRACE(std::string(layout.name) + " id " + std::to_string(r.id));
            for (int s = 0; s < CLICKIT_STATES; ++s) ExpectSize(buttons, r.picture[s], r.width, r.height, "button");
            GFXOBJ16_SURFACE* normal = buttons.GetObject(r.picture[0]);
            GFXOBJ16_SURFACE* lit = buttons.GetObject(r.picture[2]);
            GFXOBJ16_SURFACE* pressed = buttons.GetObject(r.picture[3]);
            ASSERT_TRUE(normal && lit && pressed);
            if (r.picture[2] != r.picture[0]) {
                EXPECT_FALSE(SamePixels(normal, lit));
            }
            if (r.picture[3] != r.picture[0]) {
                EXPECT_FALSE(SamePixels(normal, pressed));
            }
            // Buttons are blitted opaquely: a key-coloured pixel would show black.
            for (int s = 0; s < CLICKIT_STATES; ++s) {
                EXPECT_EQ(0, Count(buttons.GetObject(r.picture[s]), 0)) << "state " << s;
            }
        }
    }
}

// The fixed pictures the game's drawing code reads, at sizes that fit where they are drawn.
TEST_F(DemoOngameTest, FixedPicturesHaveTheirSizes)
{
    const struct {
        int32_t index;
        int w, h;
        const char* what;
    } cases[] = {
        {DEMO_MISBUT_CREW_MARKER, 24, 24, "crew marker"},
        {DEMO_MISBUT_ATTACK_MARKER, 48, 48, "attack marker, level 0"},
        {DEMO_MISBUT_ATTACK_MARKER_SMALL, 24, 24, "attack marker, levels 1 and 2"},
        {DEMO_MISBUT_TAKEOVER_MARKER, 48, 48, "take-over marker, level 0"},
        {DEMO_MISBUT_TAKEOVER_MARKER_SMALL, 24, 24, "take-over marker, levels 1 and 2"},
        {DEMO_MISBUT_FRAME, 36, 36, "frame of the chosen cell"},
        {DEMO_MISBUT_SELECTION, 48, 48, "selection marker"},
        {DEMO_MISBUT_OWNER_NEUTRAL, 16, 16, "neutral owner box"},
        {DEMO_MISBUT_RANK, 7, 7, "rank star"},
    };
    for (const auto& c : cases) ExpectSize(buttons, c.index, c.w, c.h, c.what);

    // Markers sit at their offsets inside the 48-pixel cell.
    for (int32_t index : {DEMO_MISBUT_ATTACK_MARKER_SMALL, DEMO_MISBUT_TAKEOVER_MARKER_SMALL, DEMO_MISBUT_CREW_MARKER}) {
        GFXOBJ16_SURFACE* pic = buttons.GetObject(index);
        ASSERT_NE(nullptr, pic);
        EXPECT_LE(24 + pic->W(), 48) << index;
        EXPECT_LE(24 + pic->H(), 48) << index;
    }
    ExpectSize(patches, 2, 24, 24, "crew marker of the patch library");
    ExpectSize(patches, 3, 24, 24, "weapon-range mark");
    ExpectSize(patches, 0, 350, 220, "game menu");
}

// The move marker shows the distance: one picture per distance any unit type can reach, all below
// the take-over marker's number.
TEST_F(DemoOngameTest, EveryReachableDistanceHasItsMoveMarker)
{
    int reach = 0;
    for (const UNITINFO_ENTRY& info : UNITINFO_TABLE) {
        const int range = std::min<int>(info.action.motor.range, info.move.movePoints);
        reach = std::max(reach, range);
    }
    ASSERT_GT(reach, 0);
    ASSERT_LE(reach, DEMO_MISBUT_MOVE_MARKERS - 1);
    ASSERT_LT(DEMO_MISBUT_MOVE_MARKER + reach, DEMO_MISBUT_TAKEOVER_MARKER);
    for (int d = 0; d <= reach; ++d) {
        ExpectSize(buttons, DEMO_MISBUT_MOVE_MARKER + d, 24, 24, "move marker");
        if (d > 0) {
            EXPECT_FALSE(SamePixels(buttons.GetObject(DEMO_MISBUT_MOVE_MARKER + d),
                                    buttons.GetObject(DEMO_MISBUT_MOVE_MARKER + d - 1)))
                << d;
        }
    }
}

// Digits: both sets of ten the same size; the light ones hold exact white, the colour the panels
// recolour (low fuel or ammunition in red).
TEST_F(DemoOngameTest, DigitsCanBeRecoloured)
{
    for (int32_t base : {DEMO_MISBUT_DIGITS_LIGHT, DEMO_MISBUT_DIGITS_DARK})
        for (int d = 0; d < 10; ++d) {
            ExpectSize(buttons, base + d, 7, 10, "digit");
            if (base == DEMO_MISBUT_DIGITS_LIGHT) {
                EXPECT_GT(Count(buttons.GetObject(base + d), 0xFFFF), 3) << d;
            }
        }
}

// Small pictures drawn into fixed boxes: they must fit without covering their neighbours.
TEST_F(DemoOngameTest, SmallPicturesFitTheirPlaces)
{
    // Damage icons are laid side by side 13 pixels apart into a 128 x 16 picture.
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k)
        for (int level = 0; level < 3; ++level) {
            GFXOBJ16_SURFACE* icon = buttons.GetObject(DAMAGE_ICON_BASE + 3 * k + level);
            ASSERT_NE(nullptr, icon) << k << " " << level;
            EXPECT_LE(icon->W(), DAMAGE_ICON_STEP);
            EXPECT_LE(icon->H(), DAMAGE_ICONS_HEIGHT);
        }
    // The owner marker is a 48 x 16 sprite: the owner box at (0, 0), the opportunity-fire mark at
    // (16, 0).
    for (int p = 0; p < PLAYER_SLOTS; ++p) {
        const int32_t box = p == PLAYER_SLOTS - 1 ? DEMO_MISBUT_OWNER_NEUTRAL : DEMO_MISBUT_OWNER + p;
        GFXOBJ16_SURFACE* owner = buttons.GetObject(box);
        GFXOBJ16_SURFACE* opfire = buttons.GetObject(OPFIRE_MARKER_PICTURES[p]);
        ASSERT_TRUE(owner && opfire) << p;
        EXPECT_LE(owner->W(), 16);
        EXPECT_LE(owner->H(), 16);
        EXPECT_LE(16 + opfire->W(), 48);
        EXPECT_LE(opfire->H(), 16);
    }
    // Icon bar: the move, fire and other marks at x + 6, + 1 and + 11, y + 25 on a 36-pixel icon.
    const struct {
        int32_t index;
        int x;
    } marks[] = {{DEMO_MISBUT_MARK_FIRE, 1}, {DEMO_MISBUT_MARK_MOVE, 6}, {DEMO_MISBUT_MARK_OTHER, 11}};
    int right = 0;
    for (const auto& m : marks) {
        GFXOBJ16_SURFACE* pic = buttons.GetObject(m.index);
        ASSERT_NE(nullptr, pic);
        EXPECT_LE(right, m.x) << m.index;
        right = m.x + pic->W();
        EXPECT_LE(25 + pic->H(), 36) << m.index;
    }
    // Stock grid: the "cannot carry" and "can carry" marks at the cell corner + 25.
    for (GFXOBJ16_SURFACE* pic : {buttons.GetObject(DEMO_MISBUT_MARK_OTHER), patches.GetObject(1)}) {
        ASSERT_NE(nullptr, pic);
        EXPECT_LE(25 + pic->W(), 36);
        EXPECT_LE(25 + pic->H(), 36);
    }
    // Unit panel: seats 12 pixels apart, allowance pips 8 apart on rows 9 apart.
    for (int32_t i = DEMO_MISBUT_SEATS; i < DEMO_MISBUT_SEATS + 3; ++i) {
        GFXOBJ16_SURFACE* pic = buttons.GetObject(i);
        ASSERT_NE(nullptr, pic);
        EXPECT_LE(pic->W(), 12);
        EXPECT_LE(pic->H(), 12);
    }
    for (int32_t i = DEMO_MISBUT_PIPS; i < DEMO_MISBUT_PIPS + 9; ++i) {
        GFXOBJ16_SURFACE* pic = buttons.GetObject(i);
        ASSERT_NE(nullptr, pic);
        EXPECT_LE(pic->W(), 8);
        EXPECT_LE(pic->H(), 9);
    }
}

// The weapon panel shows 228 + the weapon's panel picture at (56, 123) of its 140 x 161 picture;
// the unit panel shows its own picture of the unit type at (7, 20) of its 138 x 151 picture.
TEST_F(DemoOngameTest, WeaponAndUnitPicturesFitTheirPanels)
{
    const Rect weaponPanel{0, 0, 140, 161}, unitPanel{0, 0, 138, 151};
    for (const WEAPONINFO_ENTRY& w : WEAPONINFO_TABLE) {
        GFXOBJ16_SURFACE* pic = buttons.GetObject(DEMO_MISBUT_WEAPONS + w.panelPicture);
        ASSERT_NE(nullptr, pic) << w.panelPicture;
        EXPECT_TRUE(Inside({56, 123, pic->W(), pic->H()}, weaponPanel)) << w.panelPicture;
    }
    GFXOBJ16_SURFACE* none = buttons.GetObject(DEMO_MISBUT_WEAPONS);
    ASSERT_NE(nullptr, none);
    EXPECT_TRUE(Inside({56, 123, none->W(), none->H()}, weaponPanel));

    // The panel draws the unit from numbers no button layout draws from.
    EXPECT_EQ(int32_t(UNIT_PANEL_PICTURE), int32_t(DEMO_MISBUT_UNITS));
    const CLICKIT_TABLE* const layouts[] = {&BUTTONS_ONGAME, &BUTTONS_ONGAME_PANEL, &BUTTONS_UNIT_INFO,
                                            &BUTTONS_EQUIP,  &BUTTONS_INFO,         &BUTTONS_GAME_MENU};
    for (const CLICKIT_TABLE* table : layouts)
        for (int i = 0; i < static_cast<int16_t>(table->count & 0xFFFF) && i < static_cast<int>(CLICKIT_TABLE_ROWS); ++i)
            for (int st = 0; st < static_cast<int>(CLICKIT_STATES); ++st) {
                const int32_t n = table->records[i].picture[st];
                const int32_t first = UNIT_PANEL_PICTURE, count = UNIT_TYPES;
                EXPECT_FALSE(n >= first && n < first + count)
                    << "button " << table->records[i].id << " uses " << n;
            }
    for (int t = 1; t < UNIT_TYPES; ++t) {
        GFXOBJ16_SURFACE* pic = buttons.GetObject(DEMO_MISBUT_UNITS + t);
        ASSERT_NE(nullptr, pic) << t;
        EXPECT_TRUE(Inside({7, 20, pic->W(), pic->H()}, unitPanel)) << t;
    }
}

// The picture library: each picture at the size its screen position leaves room for.
TEST_F(DemoOngameTest, PanelPicturesHaveTheirSizes)
{
    ExpectSize(pictures, 0, 640, 480, "side panel");
    ExpectSize(pictures, 3, 138, 151, "empty selection panel");
    ExpectSize(pictures, 6, 138, 151, "unit panel");
    ExpectSize(pictures, 7, 140, 161, "weapon panel");
    ExpectSize(pictures, 8, 140, 161, "minimap frame");

    // The side panel is blitted whole: no see-through pixel may leave old screen contents.
    EXPECT_EQ(0, Count(pictures.GetObject(0), 0));
    // The minimap frame at (494, 0) holds the 96 x 96 map at (23, 27) and the two minimap switches.
    const Rect frame{494, 0, 140, 161};
    EXPECT_TRUE(Inside({494 + 23, 0 + 27, 96, 96}, frame));
    for (uint32_t i = 0; i < BUTTONS_ONGAME_PANEL.count; ++i) {
        const CLICKIT_RECORD& r = BUTTONS_ONGAME_PANEL.records[i];
        if (r.id == 34 || r.id == 35) {
            EXPECT_TRUE(Inside({r.x, r.y, r.width, r.height}, frame)) << r.id;
        }
    }
}

// Requesters: placed where their drawing puts them, each picture lies on the screen and holds the
// buttons of its layout and the fields the drawing fills.
TEST_F(DemoOngameTest, RequesterPicturesHoldTheirButtonsAndFields)
{
    const struct {
        const char* what;
        FCFLIB_GFXOBJ* lib;
        int32_t index;
        int x, y;  // where the requester puts its picture
        const CLICKIT_TABLE* layout;
        Rect fields[3];  // in the picture's own pixels; w 0 = none
    } cases[] = {
        {"unit info", &pictures, 1, 12, 43, &BUTTONS_UNIT_INFO, {{45, 10, 267, 24}, {362, 80, 88, 211}, {18, 64, 320, 240}}},
        {"equipment", &pictures, 2, 7, 43, &BUTTONS_EQUIP, {{173, 8, 157, 26}, {374, 100, 86, 156}, {17, 56, 320, 240}}},
        {"story", &pictures, 4, 37, 55, &BUTTONS_STORY_REQUESTER, {{229, 98, 157, 24}, {21, 160, 373, 96}, {37, 10, 160, 100}}},
        {"info", &pictures, 5, 96, 192, &BUTTONS_INFO, {{16, 5, 276, 33}, {}, {}}},
        {"timed message", &pictures, 13, 96, 192, &BUTTONS_NONE, {{16, 5, 276, 33}, {}, {}}},
        {"game menu", &patches, 0, 64, 140, &BUTTONS_GAME_MENU, {{}, {}, {}}},
    };
    const Rect screen{0, 0, 640, 480};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GFXOBJ16_SURFACE* pic = c.lib->GetObject(c.index);
        ASSERT_NE(nullptr, pic);
        const Rect placed{c.x, c.y, pic->W(), pic->H()};
        EXPECT_TRUE(Inside(placed, screen)) << Show(placed);
        for (uint32_t i = 0; i < c.layout->count; ++i) {
            const CLICKIT_RECORD& r = c.layout->records[i];
            GFXOBJ16_SURFACE* button = buttons.GetObject(r.picture[0]);
            ASSERT_NE(nullptr, button) << r.id;
            const Rect drawn{r.pictureX, r.pictureY, button->W(), button->H()};
            EXPECT_TRUE(Inside(drawn, placed)) << "button " << r.id << " " << Show(drawn) << " in " << Show(placed);
        }
        for (const Rect& f : c.fields) {
            if (f.w > 0) {
                EXPECT_TRUE(Inside(f, {0, 0, pic->W(), pic->H()})) << Show(f);
            }
        }
        // Only the cut corners are see-through.
        int opaque = 0;
        Count(pic, 1, &opaque);
        EXPECT_GT(opaque, pic->W() * pic->H() - 64);
    }
}

// Every frame an effect row names is in the animation library, and the rows the fire and
// destruction orders play are drawn, not empty.
TEST_F(DemoOngameTest, EveryEffectFrameIsThere)
{
    for (int32_t row = 0; row < EFFECT_ROWS; ++row) {
        const EFFECT_ENTRY* e = GetEffectDesc(row);
        ASSERT_NE(nullptr, e) << row;
        for (int32_t f = e->first; f <= e->last; ++f) {
            GFXOBJ16_SURFACE* frame = anims.GetObject(f);
            ASSERT_NE(nullptr, frame) << "row " << row << " frame " << f;
            if (row >= 2 && row <= 34) {
                int opaque = 0;
                Count(frame, 1, &opaque);
                EXPECT_GT(opaque, 0) << "row " << row << " frame " << f;
            }
        }
    }
}

TEST(DemoOngameDraw, RefusesNumbersOutsideTheLibraries)
{
    GFXOBJ16_MEMORY picture;
    EXPECT_EQ(-1, DEMO_DrawOngameButton(&picture, -1));
    EXPECT_EQ(-1, DEMO_DrawOngameButton(&picture, DEMO_MISBUT_PICTURES));
    EXPECT_EQ(-1, DEMO_DrawOngamePicture(&picture, DEMO_MISPIC_PICTURES));
    EXPECT_EQ(-1, DEMO_DrawOngameAnim(&picture, DEMO_MISANIM_PICTURES));
    EXPECT_EQ(-1, DEMO_DrawPatch(&picture, DEMO_PATCHA_PICTURES));
    EXPECT_EQ(-1, DEMO_DrawOngameButton(nullptr, 0));
}

}  // namespace
