// The 8-bit palette mode of the display system: set-up and removal, colour tables, palette loads
// and reads with their range checks, fades and the test pattern.
#include "gfxsys.h"

#include <gtest/gtest.h>

#include <vector>

#include "display.h"
#include "libtest.h"
#include "logsys.h"

namespace {

// The environment is registered during static initialisation, so gtest runs its set-up before the
// first test of this file and the log and block counting used below are ready.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::Logged;
using testsupport::TrackedBlocks;

// A table of `count` colours, colour i = (i, 255 - i, i / 2).
COLOUR_TABLE* Ramp(int count = 256)
{
    // Flags 0 loads no default colours, and every entry is overwritten below anyway. For i = 200
    // the colour is (200, 55, 100). The uint8_t casts keep each component in 0..255 for counts up
    // to 256.
    COLOUR_TABLE* t = GFXSYS_CreateColourTable(0, count);
    for (int i = 0; i < count; ++i)
        t->entries[i] = GFXSYS_Colour(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
    return t;
}

// Each test starts with a cleared log and a fresh 320 x 200 8-bit double-buffered system. TearDown
// removes it and requires the tracked block count to match the one taken before Init.
class GfxSys8Test : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        // The baseline is taken before Init, so the system's record and its colour table count as
        // leaks if GFXSYS_Remove leaves them behind.
        blocks = TrackedBlocks();
        sys = GFXSYS_Init(nullptr, 320, 200, 8, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
    }
    void TearDown() override
    {
        // Tests that remove sys themselves either set it to null or leave a newly made system in
        // it, so this call never gets a pointer that was already removed.
        GFXSYS_Remove(sys);
        EXPECT_EQ(nullptr, GFXSYS_GetCurrent());
        EXPECT_EQ(blocks, TrackedBlocks()); // record, colour table and pictures all freed
    }

    // Every palette colour, as GFXSYS_GetPaletteEntry answers.
    std::vector<uint32_t> Palette() const
    {
        // This reads the palette back through GFXSYS_GetPaletteEntry rather than sys->colourTable,
        // so comparing the two shows whether they stay in step.
        std::vector<uint32_t> out;
        for (int i = 0; i < 256; ++i)
            out.push_back(GFXSYS_GetPaletteEntry(sys, i));
        return out;
    }

    GfxSystem* sys = nullptr;
    uint32_t blocks = 0;
};

// The 8-bit set-up logs palette creation and attachment that the 16-bit set-up in
// DoubleBufferSetUpAndRemoval does not, yet its removal writes the same three lines.
TEST_F(GfxSys8Test, SetUpLoadsTheDefaultColoursAndRemovalLogsAsThe16BitOne)
{
    for (const char* line : {"GFXSYS: DirectDraw object created.", "GFXSYS: Display mode set.",
                             "GFXSYS: Screens initialised.", "GFXSYS: Double buffer system ready.",
                             "GFXSYS: DirectDraw palette created.", "GFXSYS: Palette set.",
                             "GFXSYS: GfxSystem 8 Bit 256 Color is initialized."})
        EXPECT_TRUE(Logged(LOG_INFO, line)) << line;
    EXPECT_EQ(8, sys->bitsPerPixel);
    EXPECT_EQ(sys, GFXSYS_GetCurrent());
    // With double buffering, drawing goes to the back buffer rather than to the visible screen.
    EXPECT_EQ(sys->BackBuffer8(), sys->drawScreen8);
    ASSERT_NE(nullptr, sys->colourTable);
    EXPECT_EQ(256, sys->colourTable->count);
    const std::vector<uint32_t> pal = Palette();
    // These are the same three defaults that GFXSYS_TABLE_DEFAULTS puts in a new table: black,
    // white and red at 0 to 2, and zero from 3 on.
    EXPECT_EQ(GFXSYS_Colour(0, 0, 0), pal[0]);
    EXPECT_EQ(GFXSYS_Colour(255, 255, 255), pal[1]);
    EXPECT_EQ(GFXSYS_Colour(255, 0, 0), pal[2]);
    EXPECT_EQ(0u, pal[3]);
    // Off-screen surfaces of the mode hold palette indexes.
    GFXOBJ8_SURFACE picture;
    ASSERT_EQ(0, picture.Create(0, 0, 8, 8, GFXSYS_MEM_SYSTEM));
    EXPECT_EQ(0, picture.Clear(7));

    testsupport::ClearLog();
    GFXSYS_Remove(sys);
    // Setting sys to null keeps TearDown from removing the system a second time, while its leak
    // check still applies.
    sys = nullptr;
    for (const char* line :
         {"GFXSYS: Front screen released.", "GFXSYS: DirectDraw object released.", "GFXSYS: GfxSystem removed."})
        EXPECT_TRUE(Logged(LOG_INFO, line)) << line;
}

TEST_F(GfxSys8Test, SetUpWithoutPaletteOrSurfacesAndInSingleBuffer)
{
    GFXSYS_Remove(sys);
    struct Case {
        uint32_t flags;
        bool screens, paletteAttached;
    };
    // NOPALETTE keeps both screens but attaches no palette, NOSURFACES makes neither screens nor a
    // palette, and flags 0 makes both with a single buffer.
    const Case cases[] = {
        {GFXSYS_INIT_DOUBLEBUFFER | GFXSYS_INIT_NOPALETTE, true, false},
        {GFXSYS_INIT_NOSURFACES, false, false},
        {0, true, true}, // single buffer
    };
    for (const Case& c : cases) {
        testsupport::ClearLog();
        sys = GFXSYS_Init(nullptr, 64, 64, 8, c.flags);
        ASSERT_NE(nullptr, sys);
        // Primary8 always returns an object, and its GetSurface is null when no screens were made.
        plat::Surface* primary = sys->Primary8()->GetSurface();
        EXPECT_EQ(c.screens, primary != nullptr) << c.flags;
        EXPECT_EQ(c.screens, sys->drawScreen8 != nullptr) << c.flags;
        EXPECT_EQ(c.paletteAttached, Logged(LOG_INFO, "GFXSYS: Palette set.")) << c.flags;
        if (primary) {
            plat::Palette* attached = nullptr;
            // A successful GetPalette is how an attached palette is detected. The Release that
            // follows balances the reference that GetPalette hands out.
            EXPECT_EQ(c.paletteAttached, primary->GetPalette(&attached) == plat::DD_OK) << c.flags;
            if (attached)
                attached->Release();
        }
        if (c.flags == 0) {
            EXPECT_TRUE(Logged(LOG_INFO, "GFXSYS: Single buffer system ready."));
            EXPECT_EQ(sys->Primary8(), sys->drawScreen8);
            // With one buffer the draw screen is the primary, so a flip has nothing to swap and
            // still returns 0.
            EXPECT_EQ(0, GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT)); // nothing to flip
        }
        GFXSYS_Remove(sys);
    }
    sys = GFXSYS_Init(nullptr, 64, 64, 8, GFXSYS_INIT_DOUBLEBUFFER);
}

TEST_F(GfxSys8Test, ColourTablesOfEveryCount)
{
    // A count of -1 asks for the full 256 entries.
    COLOUR_TABLE* t = GFXSYS_CreateColourTable(GFXSYS_TABLE_DEFAULTS, -1);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(256, t->count);
    EXPECT_EQ(GFXSYS_Colour(0, 0, 0), t->entries[0]);
    EXPECT_EQ(GFXSYS_Colour(255, 255, 255), t->entries[1]);
    EXPECT_EQ(GFXSYS_Colour(255, 0, 0), t->entries[2]);
    for (int i = 3; i < 256; ++i)
        ASSERT_EQ(0u, t->entries[i]) << i;
    GFXSYS_FreeColourTable(t);
    // A table shorter than the three defaults gets only those that fit.
    t = GFXSYS_CreateColourTable(GFXSYS_TABLE_DEFAULTS, 2);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(2, t->count);
    EXPECT_EQ(GFXSYS_Colour(255, 255, 255), t->entries[1]);
    GFXSYS_FreeColourTable(t);
    // A count of 0 still returns a table, which must be freed.
    t = GFXSYS_CreateColourTable(GFXSYS_TABLE_DEFAULTS, 0);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0, t->count);
    GFXSYS_FreeColourTable(t);
    // 0x10000 entries is refused with null rather than allocated.
    EXPECT_EQ(nullptr, GFXSYS_CreateColourTable(0, 0x10000));
    // Byte 0 is 0, bytes 1 to 3 are red, green and blue.
    const uint32_t c = GFXSYS_Colour(1, 2, 3);
    EXPECT_EQ(0x03020100u, c);
    EXPECT_EQ(1, GFXSYS_Red(c));
    EXPECT_EQ(2, GFXSYS_Green(c));
    EXPECT_EQ(3, GFXSYS_Blue(c));
}

TEST_F(GfxSys8Test, PaletteRangesBeyondTheTableAreRefusedAndChangeNothing)
{
    COLOUR_TABLE* ramp = Ramp();
    COLOUR_TABLE* shortTable = Ramp(10);
    struct Case {
        const COLOUR_TABLE* table;
        int32_t src, dst, count;
        int16_t result;
    };
    // 200 + 57 = 257 overruns the source, the destination or both. Negative starts and counts of
    // 257 or -1 are refused, and so is shortTable with 5 + 6 = 11 > 10. A count of 0 starting at
    // 256 ends exactly at the end and is accepted.
    const Case cases[] = {
        {ramp, 200, 200, 57, -1}, {ramp, 0, 200, 57, -1}, {ramp, 200, 0, 57, -1}, {ramp, -1, 0, 5, -1},
        {ramp, 0, -1, 5, -1},     {ramp, 0, 0, 257, -1},  {ramp, 0, 0, -1, -1},   {shortTable, 5, 0, 6, -1},
        {ramp, 256, 256, 0, 0},
    };
    // The snapshot shows that a refused call writes neither the palette nor sys->colourTable.
    const std::vector<uint32_t> before = Palette();
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, GFXSYS_SetPalette(sys, c.table, c.src, c.dst, c.count))
            << c.src << " " << c.dst << " " << c.count;
        EXPECT_EQ(before, Palette()) << c.src << " " << c.dst << " " << c.count;
        EXPECT_EQ(before[255], sys->colourTable->entries[255]);
    }

    // 200 + 56 = 256 ends exactly at the last entry, so the call is accepted.
    ASSERT_EQ(0, GFXSYS_SetPalette(sys, ramp, 200, 200, 56));
    std::vector<uint32_t> after = Palette();
    for (int i = 0; i < 256; ++i) {
        // Only entries 200 to 255 take ramp's colours; everything below keeps the snapshot.
        const uint32_t want = i >= 200 ? ramp->entries[i] : before[size_t(i)];
        EXPECT_EQ(want, after[size_t(i)]) << i;
        EXPECT_EQ(want, sys->colourTable->entries[i]) << i;
    }
    // From one place of the table to another of the palette.
    ASSERT_EQ(0, GFXSYS_SetPalette(sys, shortTable, 4, 100, 6));
    // Source entries 4 to 9 land at 100 to 105, so entry 105 receives table entry 9.
    EXPECT_EQ(shortTable->entries[9], GFXSYS_GetPaletteEntry(sys, 105));

    // Reading back checks the same ranges.
    EXPECT_EQ(nullptr, GFXSYS_GetPalette(sys, 200, 0, 57));
    EXPECT_EQ(nullptr, GFXSYS_GetPalette(sys, 0, 200, 57));
    EXPECT_EQ(nullptr, GFXSYS_GetPalette(sys, -1, 0, 1));
    // The returned table always has 256 entries: palette entries 200 to 255 land at 10 to 65, and
    // everything outside stays 0. The caller frees it.
    COLOUR_TABLE* read = GFXSYS_GetPalette(sys, 200, 10, 56);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(256, read->count);
    EXPECT_EQ(0u, read->entries[9]);
    EXPECT_EQ(ramp->entries[200], read->entries[10]);
    EXPECT_EQ(ramp->entries[255], read->entries[65]);
    EXPECT_EQ(0u, read->entries[66]);
    GFXSYS_FreeColourTable(read);

    // One entry: index 256 (and -1) is refused and changes nothing; 255 is the last.
    after = Palette();
    EXPECT_EQ(-1, GFXSYS_SetPaletteEntry(sys, 256, GFXSYS_Colour(9, 9, 9)));
    EXPECT_EQ(-1, GFXSYS_SetPaletteEntry(sys, -1, GFXSYS_Colour(9, 9, 9)));
    EXPECT_EQ(after, Palette());
    // A read out of range answers 0 rather than failing.
    EXPECT_EQ(0u, GFXSYS_GetPaletteEntry(sys, 256));
    EXPECT_EQ(0u, GFXSYS_GetPaletteEntry(sys, -1));
    EXPECT_EQ(0, GFXSYS_SetPaletteEntry(sys, 255, GFXSYS_Colour(9, 8, 7)));
    EXPECT_EQ(GFXSYS_Colour(9, 8, 7), GFXSYS_GetPaletteEntry(sys, 255));
    EXPECT_EQ(GFXSYS_Colour(9, 8, 7), sys->colourTable->entries[255]);
    GFXSYS_FreeColourTable(ramp);
    GFXSYS_FreeColourTable(shortTable);
}

TEST_F(GfxSys8Test, FadesStepTowardsTheTargetAndReportWhatChanged)
{
    // Flags 0 with a count of -1 gives 256 black entries to fade from.
    COLOUR_TABLE* current = GFXSYS_CreateColourTable(0, -1);
    COLOUR_TABLE* target = Ramp();
    // Step 255 finishes in one call; the next one changes nothing.
    int32_t changed = GFXSYS_FadePalette(sys, current, target, 0, 256, 255, GFXSYS_FADE_UP);
    EXPECT_GT(changed, 0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(target->entries[i], current->entries[i]) << i;
        ASSERT_EQ(target->entries[i], GFXSYS_GetPaletteEntry(sys, i)) << i;
    }
    EXPECT_EQ(0, GFXSYS_FadePalette(sys, current, target, 0, 256, 255, GFXSYS_FADE_UP));

    // Small steps, counted per component; fading down leaves components below the target alone.
    struct Case {
        uint32_t from, to;
        uint32_t flags;
        int32_t step;
        std::vector<uint32_t> steps; // the colour after each call
        std::vector<int32_t> counts;
    };
    // In the first case, red goes 0 to 10, 20 and then 25, clamped at the target, while green
    // reaches 5 in the first call, so the counts are 2, 1, 1 and 0. In the second case, a fade
    // down moves red 30 to 10 to 0 and clamps blue from 200 to 190, and green, 3 below its target
    // of 9, stays put. A step of 0 changes nothing.
    const Case cases[] = {
        {GFXSYS_Colour(0, 0, 0), GFXSYS_Colour(25, 5, 0), GFXSYS_FADE_UP, 10,
         {GFXSYS_Colour(10, 5, 0), GFXSYS_Colour(20, 5, 0), GFXSYS_Colour(25, 5, 0), GFXSYS_Colour(25, 5, 0)},
         {2, 1, 1, 0}},
        {GFXSYS_Colour(30, 3, 200), GFXSYS_Colour(0, 9, 190), 0, 20,
         {GFXSYS_Colour(10, 3, 190), GFXSYS_Colour(0, 3, 190), GFXSYS_Colour(0, 3, 190)},
         {2, 1, 0}},
        {GFXSYS_Colour(0, 0, 0), GFXSYS_Colour(255, 255, 255), GFXSYS_FADE_UP, 0,
         {GFXSYS_Colour(0, 0, 0)},
         {0}},
    };
    for (const Case& c : cases) {
        // Only entry 40 is edited. The range 40 to 41 excludes its end, just as 0 to 256 covered
        // the whole palette.
        current->entries[40] = c.from;
        target->entries[40] = c.to;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(c.counts[i], GFXSYS_FadePalette(sys, current, target, 40, 41, c.step, c.flags)) << i;
            EXPECT_EQ(c.steps[i], current->entries[40]) << i;
            // With step 0, the palette entry 40 still holds what the previous case left there, not
            // c.from, so it is not compared.
            if (c.step > 0) {
                EXPECT_EQ(c.steps[i], GFXSYS_GetPaletteEntry(sys, 40)) << i;
            }
        }
    }

    // Ranges outside the palette or the tables are refused.
    COLOUR_TABLE* shortTable = GFXSYS_CreateColourTable(0, 16);
    current->entries[20] = 0;
    // An end of 257 and a start of -1 fall outside the palette. The 16-entry table is shorter than
    // the end of 30, whichever side it is on, and each refusal returns 0.
    EXPECT_EQ(0, GFXSYS_FadePalette(sys, current, target, 0, 257, 255, GFXSYS_FADE_UP));
    EXPECT_EQ(0, GFXSYS_FadePalette(sys, current, target, -1, 30, 255, GFXSYS_FADE_UP));
    EXPECT_EQ(0, GFXSYS_FadePalette(sys, current, shortTable, 10, 30, 255, GFXSYS_FADE_UP));
    EXPECT_EQ(0, GFXSYS_FadePalette(sys, shortTable, current, 10, 30, 255, GFXSYS_FADE_UP));
    EXPECT_EQ(0u, current->entries[20]);
    GFXSYS_FreeColourTable(shortTable);
    GFXSYS_FreeColourTable(current);
    GFXSYS_FreeColourTable(target);
}

TEST_F(GfxSys8Test, TestPatternPlacesOverlappingSquaresAndClipsThem)
{
    GFXOBJ8_SURFACE* screen = sys->drawScreen8;
    ASSERT_EQ(0, screen->Clear(0));
    // The probes fix the layout. Colours count up from 5 with one square each, and a later square
    // overwrites an earlier one where they overlap. The first row ends at y = 31, since (319, 32)
    // is 0. Pixels that no square covers keep the 0 from Clear.
    ASSERT_EQ(0, GFXSYS_TestPattern(sys, 0, 0, 5, 22));
    // Pixels are read only between BeginDraw and EndDraw.
    ASSERT_TRUE(screen->BeginDraw());
    struct Probe {
        int16_t x, y;
        uint8_t colour;
    };
    const Probe probes[] = {
        {0, 0, 5},    {23, 23, 5},   {24, 0, 6},     {31, 10, 6}, // the next square covers 24 .. 31
        {40, 10, 6},  {50, 10, 7},   {56, 30, 7},   {12 * 24, 0, 17}, {311, 31, 17}, {319, 31, 18}, {319, 32, 0},
        {0, 24, 21},  {30, 30, 22},  {56, 40, 0},   {0, 56, 0},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(p.colour, screen->ReadPixel(p.x, p.y)) << p.x << "," << p.y;
    screen->EndDraw();

    // Squares beyond the screen's edges are clipped, not refused.
    ASSERT_EQ(0, GFXSYS_TestPattern(sys, 300, 190, 3, 255));
    // The square at -20 reaches x = 11 but not 12, which fits the 32-pixel height of the first
    // row.
    ASSERT_EQ(0, GFXSYS_TestPattern(sys, -20, -20, 9, 9));
    ASSERT_TRUE(screen->BeginDraw());
    EXPECT_EQ(3, screen->ReadPixel(319, 199));
    EXPECT_EQ(9, screen->ReadPixel(11, 11));
    EXPECT_EQ(5, screen->ReadPixel(12, 12));
    screen->EndDraw();
    // A last colour of 256 is beyond the palette, and a first colour of -1 is refused as well.
    EXPECT_EQ(-1, GFXSYS_TestPattern(sys, 0, 0, 0, 256));
    EXPECT_EQ(-1, GFXSYS_TestPattern(sys, 0, 0, -1, 3));
}

TEST_F(GfxSys8Test, LostScreensAreRestored)
{
    // Both screens are lost, so drawing on the draw screen fails until GFXSYS_RestoreScreens
    // brings them back.
    plat::LoseSurfaces();
    EXPECT_EQ(plat::DDERR_SURFACELOST, sys->Primary8()->GetSurface()->IsLost());
    EXPECT_EQ(-1, sys->drawScreen8->Clear(1));
    EXPECT_EQ(0, GFXSYS_RestoreScreens(sys));
    EXPECT_EQ(plat::DD_OK, sys->Primary8()->GetSurface()->IsLost());
    EXPECT_EQ(0, sys->drawScreen8->Clear(1));
}

} // namespace
