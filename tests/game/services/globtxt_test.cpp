// The font manager on a headless display: its fonts and formats, its own text library, and the
// release of everything on every failure.
#include "globtxt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "blmem.h"
#include "fcf.h"
#include "fcfwrite.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "keltxt.h"
#include "libtest.h"
#include "testsupport.h"
#include "window.h"

namespace {
// Registered during static initialisation, before any test runs.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);
using testsupport::Logged;

// Blocks the program allocated with its position. Plain new blocks (the platform's font caches,
// the test framework's strings) are left out.
int g_programBlocks = 0;
// Counts the dump lines that lack the plain-new marker. The global total is reset on each call, so
// two calls form a before-and-after pair.
uint32_t TrackedBlocks()
{
    g_programBlocks = 0;
    BL_DumpMemBlocks([](const char* line) {
        if (std::strstr(line, "FILE: NEWDEL ") == nullptr) ++g_programBlocks;
        return 0;
    });
    return uint32_t(g_programBlocks);
}

class GlobTxtTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ClearLog();
        // The fonts are described with the window's context, as in the program.
        plat::WNDCLASS wc;
        // A window procedure that only forwards to the default handler is enough for a window
        // whose device context the fonts use.
        wc.lpfnWndProc = [](plat::HWND w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
            return plat::DefWindowProc(w, m, wp, lp);
        };
        wc.lpszClassName = "Globtxt test";
        ASSERT_NE(0, plat::RegisterClass(wc));
        window = plat::CreateWindowEx(0, "Globtxt test", "Globtxt", plat::WS_POPUP, 0, 0, 640, 480, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        // Created with the window so that windowDC is set. The font descriptions are checked
        // against it below.
        sys = GFXSYS_Init(window, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_NE(nullptr, sys->windowDC);
    }
    void TearDown() override
    {
        // TearDown removes any font system a test left as default, then the graphics system, the
        // window and its class, in reverse order of creation.
        if (KELTXT_GetDefaultSystem() != nullptr) RemoveSystem(KELTXT_GetDefaultSystem());
        GFXSYS_Remove(sys);
        if (window != nullptr) plat::DestroyWindow(window);
        plat::UnregisterClass("Globtxt test", nullptr);
    }
    void MakeFonts(int16_t slots)
    {
        // The slot count limits how many fonts can be installed. A small count is used below to
        // make installation fail.
        fonts = InitSystem(sys, slots);
        ASSERT_NE(nullptr, fonts);
    }
    int UsedSlots() const
    {
        int used = 0;
        for (uint16_t i = 0; i < fonts->slotCount; ++i) used += fonts->slots[i] != nullptr;
        return used;
    }
    uint16_t Pixel(GFXOBJ16_SURFACE& img, int x, int y)
    {
        EXPECT_TRUE(img.BeginDraw());
        const uint16_t p = img.ReadPixel(int16_t(x), int16_t(y));
        img.EndDraw();
        return p;
    }
    int Count(GFXOBJ16_SURFACE& img, uint16_t v)
    {
        int n = 0;
        EXPECT_TRUE(img.BeginDraw());
        for (int y = 0; y < img.H(); ++y)
            for (int x = 0; x < img.W(); ++x) n += img.ReadPixel(int16_t(x), int16_t(y)) == v;
        img.EndDraw();
        return n;
    }

    plat::HWND window = nullptr;
    GfxSystem* sys = nullptr;
    FONT_SYSTEM* fonts = nullptr;
};

TEST_F(GlobTxtTest, InstallsTheFiveFontsAndBuildsTheEightFormats)
{
    MakeFonts(32);
    // The baseline is taken after the font system exists, so only what the manager itself
    // allocates is compared.
    const uint32_t before = TrackedBlocks();
    {
        GLOBAL_TXT txt(nullptr);
        ASSERT_TRUE(txt.IsInitialised());
        EXPECT_EQ(nullptr, txt.GetTextLib());
        EXPECT_EQ(5, UsedSlots());

        struct FontCase { uint16_t height; uint32_t style; };
        // The fonts differ only in height and style; the loop checks that all are Courier New at
        // width 0 on the window's context.
        const FontCase fontCases[] = {{20, 8}, {18, 8}, {14, 0}, {14, 8}, {24, 8}};
        for (int16_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            FONT_DESC* d = txt.GetFontDesc(i);
            ASSERT_NE(nullptr, d);
            EXPECT_STREQ("Courier New", d->faceName);
            EXPECT_EQ(0, d->width);
            EXPECT_EQ(fontCases[i].height, d->height);
            EXPECT_EQ(fontCases[i].style, d->style);
            EXPECT_EQ(sys->windowDC, d->dc);
            EXPECT_NE(0u, d->flags.Get() & KELTXT_FONT_INSTALLED);
            ASSERT_LT(txt.GetFontSlot(i), fonts->slotCount);
            // GetFontSlot gives the slot in the font system that holds this very description.
            EXPECT_EQ(d, fonts->slots[txt.GetFontSlot(i)]);
            EXPECT_EQ(0, txt.SelectFont(i));
        }

        struct FormatCase { uint32_t text, back; int16_t font; uint32_t flags; };
        // The eight formats share their colours in pairs of text and background, point at one of
        // the five fonts by index, and all carry user value 0x22.
        const FormatCase formatCases[] = {
            {0x1082, 0xEF99, 0, 1}, {0x1082, 0xEF99, 1, 2}, {0x1082, 0xEF99, 2, 2}, {0x1082, 0xEF99, 3, 2},
            {0xFFFF, 0x1082, 2, 2}, {0x0000, 0xFFFF, 2, 1}, {0xFFFF, 0x0000, 4, 1}, {0xFFFF, 0x0000, 2, 1},
        };
        for (int16_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            STRFMT* f = txt.GetStrFmt(i);
            ASSERT_NE(nullptr, f);
            EXPECT_EQ(formatCases[i].text, f->TextColour());
            EXPECT_EQ(formatCases[i].back, f->BackColour());
            EXPECT_EQ(txt.GetFontDesc(formatCases[i].font), f->GetFont());
            EXPECT_EQ(formatCases[i].flags, f->Flags());
            EXPECT_EQ(0x22u, f->User());
        }

        // Indices just past the end and at both int16 extremes are all refused, not wrapped.
        for (int16_t bad : {int16_t(-1), int16_t(5), int16_t(0x7FFF), int16_t(-0x8000)}) {
            SCOPED_TRACE(bad);
            EXPECT_EQ(nullptr, txt.GetFontDesc(bad));
            EXPECT_EQ(-1, txt.SelectFont(bad));
            EXPECT_EQ(GLOBTXT_NO_SLOT, txt.GetFontSlot(bad));
        }
        for (int16_t bad : {int16_t(-1), int16_t(8), int16_t(0x7FFF), int16_t(-0x8000)}) {
            SCOPED_TRACE(bad);
            EXPECT_EQ(nullptr, txt.GetStrFmt(bad));
        }

        // Exit empties every slot and frees every block the manager made; afterwards the getters
        // return null and SelectFont returns -1.
        txt.Exit();
        EXPECT_FALSE(txt.IsInitialised());
        EXPECT_EQ(0, UsedSlots());
        EXPECT_EQ(before, TrackedBlocks());
        EXPECT_EQ(nullptr, txt.GetFontDesc(0));
        EXPECT_EQ(nullptr, txt.GetStrFmt(0));
        EXPECT_EQ(-1, txt.SelectFont(0));
        txt.Exit();  // and once more from the destructor
    }
    // The destructor's Exit after the explicit ones must free nothing more.
    EXPECT_EQ(before, TrackedBlocks());
}

TEST_F(GlobTxtTest, FormatsDrawWithTheirColoursAndBackgrounds)
{
    MakeFonts(32);
    GLOBAL_TXT txt(nullptr);
    ASSERT_TRUE(txt.IsInitialised());
    constexpr uint16_t kGround = 0x1234;

    struct Case { int16_t format; uint16_t ink; bool filled; uint16_t back; };
    // Format 4: white on near-black, background left alone; 0: dark on beige, filled.
    const Case cases[] = {{4, 0xFFFF, false, 0x1082}, {0, 0x1082, true, 0xEF99}, {6, 0xFFFF, true, 0x0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        GFXOBJ16_SURFACE image;
        ASSERT_EQ(0, image.Create(0, 0, 200, 40, GFXSYS_MEM_SYSTEM));
        ASSERT_EQ(0, image.Clear(kGround));
        KELTXT_TEXT text("WWW");
        text.SetPosition(2, 2);
        ASSERT_EQ(0, text.Draw(txt.GetStrFmt(c.format), &image));
        // More than ten ink pixels show that "WWW" was actually drawn in that colour.
        EXPECT_GT(Count(image, c.ink), 10);
        EXPECT_EQ(c.filled, Count(image, c.back) > 0);
        // The far corner keeps the ground, so neither text nor fill spreads over the whole image.
        EXPECT_EQ(kGround, Pixel(image, 199, 39));
        image.Free();
    }
}

TEST_F(GlobTxtTest, KeepsTheTextsOfItsOwnLibrary)
{
    MakeFonts(32);
    testsupport::TempDir dir;
    const std::string file = dir.file("TEXTE.TCF");
    // The middle entry has a different id, so the library must skip it.
    const TCF_ENTRY entries[] = {
        {TCF_ID_TEXT, "a", "Erster Text"}, {0x50494354u, "p", "kein Text"}, {TCF_ID_TEXT, "b", "Zweiter"}};
    ASSERT_EQ(0, FCF_WriteTCF(file.c_str(), entries, 3));
    const uint32_t before = TrackedBlocks();
    {
        GLOBAL_TXT txt(file.c_str());
        ASSERT_TRUE(txt.IsInitialised());
        ASSERT_NE(nullptr, txt.GetTextLib());
        // Only the two text entries are kept, in file order, and index 2 is past the end.
        EXPECT_EQ(2, txt.GetTextLib()->Count());
        EXPECT_STREQ("Erster Text", txt.GetTextLib()->GetObject(0));
        EXPECT_STREQ("Zweiter", txt.GetTextLib()->GetObject(1));
        EXPECT_EQ(nullptr, txt.GetTextLib()->GetObject(2));
    }
    EXPECT_EQ(before, TrackedBlocks());
}

// Every failure logs its line, releases what was made and leaves the flag clear; the destructor's
// second Exit releases nothing twice.
TEST_F(GlobTxtTest, FailuresReleaseEverythingMadeSoFar)
{
    testsupport::TempDir dir;
    struct Case { const char* name; int16_t slots; bool missingFile; const char* line; };
    // The three cases fail at font installation with too few slots or with no font system at all,
    // and at loading a text library file that does not exist.
    const Case cases[] = {
        {"third font finds no slot", 2, false, "GLOBAL_TXT::Init: Cannot install font."},
        {"no font system", 0, false, "GLOBAL_TXT::Init: Cannot install font."},
        {"text library missing", 32, true, "GLOBAL_TXT::Init: Cannot load textlib."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ClearLog();
        // With 0 slots, no font system is made at all.
        if (c.slots > 0) MakeFonts(c.slots);
        // The baseline is taken after any font system exists, so the count shows whether the
        // failed manager left anything behind.
        const uint32_t before = TrackedBlocks();
        {
            const std::string missing = dir.file("FEHLT.TCF");
            GLOBAL_TXT txt(c.missingFile ? missing.c_str() : nullptr);
            EXPECT_FALSE(txt.IsInitialised());
            EXPECT_TRUE(Logged(LOG_ERROR, c.line));
            EXPECT_EQ(nullptr, txt.GetTextLib());
            for (int16_t i = 0; i < 5; ++i) EXPECT_EQ(nullptr, txt.GetFontDesc(i));
            for (int16_t i = 0; i < 8; ++i) EXPECT_EQ(nullptr, txt.GetStrFmt(i));
            if (c.slots > 0) {
                // With a font system present, the fonts installed before the failure must be out
                // of their slots again.
                EXPECT_EQ(0, UsedSlots());
            }
            EXPECT_EQ(before, TrackedBlocks());
        }
        EXPECT_EQ(before, TrackedBlocks());
        // The font system is removed so the next case starts without one.
        if (KELTXT_GetDefaultSystem() != nullptr) RemoveSystem(KELTXT_GetDefaultSystem());
        fonts = nullptr;
    }
}

TEST_F(GlobTxtTest, InitAgainAndALostFontSystemLeakNothingAndFreeNothingTwice)
{
    // The baseline is taken before the font system exists, so the final count also requires
    // RemoveSystem to have freed it.
    const uint32_t before = TrackedBlocks();
    MakeFonts(32);
    {
        GLOBAL_TXT txt(nullptr);
        ASSERT_TRUE(txt.IsInitialised());
        const uint32_t once = TrackedBlocks();
        // Init on a manager already initialised returns 0 and adds no blocks and no slots.
        ASSERT_EQ(0, txt.Init(nullptr));
        EXPECT_TRUE(txt.IsInitialised());
        EXPECT_EQ(5, UsedSlots());
        EXPECT_EQ(once, TrackedBlocks());

        // Shut-down may free the font system (and the descriptions in it) before the manager.
        RemoveSystem(fonts);
        fonts = nullptr;
        // This Exit runs after the font system and its descriptions are gone, and must not free
        // them a second time.
        txt.Exit();
        EXPECT_FALSE(txt.IsInitialised());
    }
    EXPECT_EQ(before, TrackedBlocks());
}

} // namespace
