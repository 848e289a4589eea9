// The demo data builder: builds the data directory and loads every file it wrote through the
// game's own loaders.
#include "demodata.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "blmem.h"
#include "clickit.h"
#include "democampaign.h"
#include "demoini.h"
#include "demomenu.h"
#include "demopic.h"
#include "demosnd.h"
#include "demotext.h"
#include "fcf.h"
#include "fcflib.h"
#include "filectrl.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "ini.h"
#include "logsys.h"
#include "pfile.h"
#include "soma.h"
#include "sound.h"
#include "testsupport.h"

namespace {

// The log callback takes no context pointer, so lines reach the current test's vector through this
// global; SetUp points it at lines_ and TearDown resets it, so log lines written outside a test
// are dropped.
std::vector<std::string>* g_lines = nullptr;
void CollectLine(const char* line)
{
    if (g_lines)
        g_lines->push_back(line);
}

// Converts with the builder's own converter and records a test failure if the UTF-8 is refused, so
// a library text can be compared with the source text it was built from.
std::string Cp1252(const char* utf8)
{
    std::string out;
    EXPECT_TRUE(DEMO_Utf8ToCp1252(utf8, &out)) << utf8;
    return out;
}

// The directory is built once for all tests (and a second time to compare the bytes).
class DemoData : public ::testing::Test {
protected:
    // The directory is built once for the whole suite; ASSERT here only returns from this
    // function, so a failed build shows up as failures in the tests that read the files.
    static void SetUpTestSuite()
    {
        // A function-local static, so the base library is initialised once per process even if a
        // suite set-up runs again.
        static const int16_t init = BL_InitBaseLib(65536);
        ASSERT_EQ(init, 0);
        dir_ = new testsupport::TempDir();
        // The builder itself creates this "demo" directory inside the temporary directory.
        root_ = dir_->file("demo");
        ASSERT_EQ(DEMO_BuildDirectory(root_.c_str()), 0);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    // Each test gets a fresh logger without timestamps that hands every line to CollectLine, so
    // library code that logs through the default logger fills lines_.
    void SetUp() override
    {
        log_ = LOG_Create(LOG_STYLE_NOTIME, LOG_OUT_CALLBACK, nullptr);
        ASSERT_NE(log_, nullptr);
        LOG_SetCallback(log_, CollectLine);
        LOG_SetDefault(log_);
        g_lines = &lines_;
    }
    // Unhooks in the reverse order of SetUp: the global pointer, then the default logger, then the
    // logger itself.
    void TearDown() override
    {
        g_lines = nullptr;
        LOG_ClearDefault();
        LOG_Destroy(log_);
    }

    // The DOS name of a data file and its Linux path.
    static std::string Dos(const char* name) { return DEMO_JoinPath(root_, name); }
    // Turns a DOS-style name into a path under root_: "gfx\\logo.gro" becomes root_ +
    // "/gfx/logo.gro".
    static std::string Native(const char* name)
    {
        std::string n = name;
        for (char& ch : n) {
            if (ch == '\\')
                ch = '/';
        }
        return root_ + "/" + n;
    }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite, which
    // removes both built directories.
    static testsupport::TempDir* dir_;
    static std::string root_;
    LOGSYS* log_ = nullptr;
    std::vector<std::string> lines_;
};

testsupport::TempDir* DemoData::dir_ = nullptr;
std::string DemoData::root_;

// Builds a second directory, then compares every file in DEMO_Files byte for byte with the one
// built at suite set-up.
TEST_F(DemoData, WritesEveryFileUnderItsOwnNameWithTheSameBytesEveryRun)
{
    const std::string again = dir_->file("again");
    ASSERT_EQ(DEMO_BuildDirectory(again.c_str()), 0);
    // Building over an existing directory works too, and writes the same.
    ASSERT_EQ(DEMO_BuildDirectory(again.c_str()), 0);
    for (const char* name : DEMO_Files) {
        SCOPED_TRACE(name);
        const std::string bytes = testsupport::ReadFile(Native(name));
        ASSERT_FALSE(bytes.empty());
        // The part of the native path after root_, such as "/gfx/logo.gro", appended to the second
        // directory's path.
        std::string other = Native(name).substr(root_.size());
        EXPECT_EQ(testsupport::ReadFile(again + other), bytes);
    }
    // lines_ holds whatever was logged during both builds; a line containing "ERROR" fails the
    // test even when the build returned 0.
    for (const std::string& line : lines_)
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

TEST_F(DemoData, RefusesAnEmptyDirectoryName)
{
    // An empty name and a null pointer both give -1.
    EXPECT_EQ(DEMO_BuildDirectory(""), -1);
    EXPECT_EQ(DEMO_BuildDirectory(nullptr), -1);
}

TEST_F(DemoData, ConvertsUtf8ToWindows1252)
{
    struct Case {
        const char* utf8;
        bool ok;
        const char* cp1252;
    };
    // A Latin-1 letter is two UTF-8 bytes and one Windows-1252 byte: "ä" is C3 A4 and becomes E4.
    // "cut \xC3" ends inside a two-byte sequence, and in "bad \xC3(" the byte after the lead is
    // not a continuation byte.
    const Case cases[] = {
        {"Spähwagen", true, "Sp\xE4hwagen"},
        {"Schweißgerät ÄÖÜ", true, "Schwei\xDFger\xE4t \xC4\xD6\xDC"},
        {"plain", true, "plain"},
        {"", true, ""},
        {"Preis: 5 \xE2\x82\xAC", false, nullptr},  // the euro sign lies outside Latin-1
        {"cut \xC3", false, nullptr},
        {"bad \xC3(", false, nullptr},
        {"raw \xE4", false, nullptr},               // a Windows-1252 byte is no UTF-8
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(DEMO_Utf8ToCp1252(c.utf8, &out), c.ok) << c.utf8;
        // out is only checked on success; what it holds after a refusal is left open.
        if (c.ok) {
            EXPECT_EQ(out, c.cp1252);
        }
    }
}

// The text library is read with the game's loader; its count and the null one past the end fix its
// size at DEMO_TEXT_COUNT.
TEST_F(DemoData, TextLibraryLoadsWithATextForEveryNumberTheGameReads)
{
    FCFLIB_TEXT texts;
    ASSERT_EQ(texts.Load(Dos("tolvern.txt").c_str(), FCF_IMAGE), 0);
    ASSERT_EQ(texts.Count(), DEMO_TEXT_COUNT);
    EXPECT_EQ(texts.GetObject(DEMO_TEXT_COUNT), nullptr);
    // Every text matches DEMO_GlobalText at the same number, so the library's order is the
    // builder's numbering.
    for (int32_t i = 0; i < DEMO_TEXT_COUNT; ++i)
        ASSERT_EQ(std::string(texts.GetObject(i)), Cp1252(DEMO_GlobalText(i))) << i;

    // Texts the game reads by number, umlauts as Windows-1252.
    struct Known {
        int32_t number;
        const char* text;
    };
    const Known known[] = {
        {DEMO_TEXT_UNITNAME + 5, "Sp\xE4hwagen"},
        {DEMO_TEXT_UNITNAME + 33, "Schlachtflugzeug"},
        {DEMO_TEXT_ITEMNAME + 1, "Funkger\xE4t"},
        {DEMO_TEXT_ITEMNAME + 58, "Schweres Wrack"},
        {0x70, "Spieler 1 ist am Zug."},
        {0x76, "Spieler 7 ist am Zug."},
        {490, "Ja"},
        {491, "Nein"},
        {0x1FC, "Spiel laden"},
        {0x1FD, "Spiel speichern"},
        {0x1FE, "Laden fehlgeschlagen!"},
        {0x200, "Speichern fehlgeschlagen!"},
        {515, "Bitte Einsatzort w\xE4hlen."},
        {516, "Kein Platz im Spiel frei"},
    };
    for (const Known& k : known)
        EXPECT_STREQ(texts.GetObject(k.number), k.text) << k.number;

    // Numbers with a meaning hold a real text, not a placeholder.
    std::set<int32_t> meant;
    // Every number from the first unit name up to DEMO_TEXT_PLAYERTURN + 6 is required to hold a
    // real text.
    for (int32_t n = DEMO_TEXT_UNITNAME; n <= DEMO_TEXT_PLAYERTURN + 6; ++n)
        meant.insert(n);
    for (int32_t n : {483, 484, 485, 486, 487, 488, 489, 490, 491, 492, 494, 495, 496, 497, 0x1F7, 0x1F8, 0x1FA,
                      0x1FC, 0x1FD, 0x1FE, 0x1FF, 0x200, 513, 514, 515, 516})
        meant.insert(n);
    // The first description line of every item type that has one (description numbers of item
    // types 1 to 33).
    const int descriptions[33] = {5, 1, 21, 11, 14, 15, 12, 31, 20, 19, 0, 9, 7, 8, 16, 17, 6,
                                  10, 13, 3, 1, 4, 30, 29, 28, 2, 32, 23, 24, 22, 25, 26, 27};
    // Item descriptions come in blocks of 11 numbers, so description d starts at
    // DEMO_TEXT_ITEMDESC + 11 * d; d = 5 gives +55. Repeated description numbers such as 1
    // collapse in the set.
    for (int d : descriptions)
        meant.insert(DEMO_TEXT_ITEMDESC + 11 * d);
    for (int32_t n : meant) {
        const std::string text = texts.GetObject(n);
        EXPECT_FALSE(text.empty()) << n;
        // "Text n" is the placeholder pattern refused here, so a number that only got a filler
        // text fails.
        EXPECT_NE(text, "Text " + std::to_string(n)) << n;
    }
}

// How many pixels of a colour lie in the rows y0 .. y1 - 1.
int CountColour(const GFXOBJ16_MEMORY& pic, uint16_t colour, int y0, int y1)
{
    int count = 0;
    // The pitch is in bytes, so each row's address is found on a byte pointer before it is read as
    // 16-bit pixels; only the first W() pixels of a row are counted, not any padding.
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(pic.GetPixels());
    for (int y = y0; y < y1; ++y) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(rows + y * pic.GetPitch());
        for (int x = 0; x < pic.W(); ++x)
            count += row[x] == colour;
    }
    return count;
}

TEST_F(DemoData, StartPicturesLoadThroughThePictureLoaderWithTheirLettering)
{
    struct Case {
        const char* name;
        uint16_t letterColour;
        int y0, y1;  // the rows of the lettering
    };
    const Case cases[] = {
        {"gfx\\kelvoxa.gro", DEMO_Rgb565(236, 236, 244), 268, 350},
        {"gfx\\logo.gro", DEMO_Rgb565(236, 196, 96), 100, 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GFXOBJ16_MEMORY pic;
        ASSERT_EQ(pic.LoadPicture(Dos(c.name).c_str()), 0);
        EXPECT_EQ(pic.W(), DEMO_PICTURE_WIDTH);
        EXPECT_EQ(pic.H(), DEMO_PICTURE_HEIGHT);
        EXPECT_EQ(pic.x, 0);
        EXPECT_EQ(pic.y, 0);
        // The whole picture, measured by GFXSYS_PictureBytes, must pass the same picture check the
        // loaders use.
        EXPECT_EQ(GFXSYS_CheckPicture(pic.GetBuffer(), GFXSYS_PictureBytes(pic.GetBuffer()), 2, c.name), 0);
        // The text layer drew the lettering (a solid glyph colour), and only in its band.
        EXPECT_GT(CountColour(pic, c.letterColour, c.y0, c.y1), 2000);
        // Only rows 0 to y0 - 31 are checked, so a 30-row margin above the band is left out: for
        // kelvoxa.gro rows 0 to 237 must hold no lettering colour.
        EXPECT_EQ(CountColour(pic, c.letterColour, 0, c.y0 - 30), 0);
    }
    // The two pictures differ.
    EXPECT_NE(testsupport::ReadFile(Native("gfx\\kelvoxa.gro")), testsupport::ReadFile(Native("gfx\\logo.gro")));
}

TEST_F(DemoData, SoundLibrariesLoadThroughTheSampleContainer)
{
    // What the game plays by index: game sound table samples 0 to 36, message sounds 0 to 21.
    EXPECT_EQ(DEMO_SoundLibs[0].count, 37);
    // The game indexes these libraries by number, so the first two need exactly these counts; the
    // other two only need to be non-empty.
    EXPECT_EQ(DEMO_SoundLibs[1].count, 22);
    EXPECT_GE(DEMO_SoundLibs[2].count, 1);
    EXPECT_GE(DEMO_SoundLibs[3].count, 1);

    // Headless, without a sound manager: every object still becomes a (silent) sample.
    for (const DEMO_SOUNDLIB& lib : DEMO_SoundLibs) {
        SCOPED_TRACE(lib.fileName);
        FCFLIB_SNDBUF sounds;
        ASSERT_EQ(sounds.Load(Dos(lib.fileName).c_str(), FCF_LOAD_OBJECTS), 0);
        EXPECT_EQ(sounds.Count(), lib.count);
    }

    // On a device that plays into nothing every sample gets its buffer in its own format.
    plat::UseNullSoundDevice(true);
    int window = 0;
    {
        SOMA manager(&window, 64, 0);
        ASSERT_TRUE(manager.IsInitialised());
        SOMA_SetDefaultManager(&manager);
        for (const DEMO_SOUNDLIB& lib : DEMO_SoundLibs) {
            SCOPED_TRACE(lib.fileName);
            FCFLIB_SNDBUF sounds;
            ASSERT_EQ(sounds.Load(Dos(lib.fileName).c_str(), FCF_LOAD_OBJECTS), 0);
            ASSERT_EQ(sounds.Count(), lib.count);
            for (int32_t i = 0; i < lib.count; ++i) {
                SOMA_SAMPLE* s = sounds.GetObject(i);
                ASSERT_NE(s, nullptr) << i;
                EXPECT_TRUE(s->IsLoaded()) << i;
                // Header bytes 12, 13 and 14-15 hold the sample's bits, its channel count (always
                // mono here) and its rate, low byte first: a rate of 22050 is 0x5622, stored as
                // 0x22, 0x56.
                EXPECT_EQ(s->GetHeader()[12], lib.sounds[i].bits) << i;
                EXPECT_EQ(s->GetHeader()[13], 1) << i;
                EXPECT_EQ(s->GetHeader()[14] | (s->GetHeader()[15] << 8), lib.sounds[i].rate) << i;
            }
            // Stops every sample before this library goes out of scope and frees its samples.
            manager.StopAll();
        }
        // The default manager is cleared before the manager is destroyed at the closing brace.
        SOMA_SetDefaultManager(nullptr);
    }
    plat::UseNullSoundDevice(false);
}

TEST_F(DemoData, JingleLoadsThroughTheSoundFileLoader)
{
    uint8_t header[SOMA_HEADER_SIZE] = {};
    void* data = nullptr;
    // SFX_Load fills the header and allocates the sample data, which the test frees with
    // BL_FREEMEM at the end.
    ASSERT_EQ(SFX_Load(Dos("sfx\\jingle.sfx").c_str(), header, &data), 0);
    ASSERT_NE(data, nullptr);
    SOMA_SOUNDINFO info;
    std::vector<uint8_t> whole(header, header + SOMA_HEADER_SIZE);
    const std::string file = testsupport::ReadFile(Native("sfx\\jingle.sfx"));
    // Rebuilds the whole file from the header SFX_Load returned plus the file's bytes after the
    // header, so SOMA_ReadHeader sees a complete sound; it returns 1 on success.
    whole.insert(whole.end(), file.begin() + SOMA_HEADER_SIZE, file.end());
    ASSERT_EQ(SOMA_ReadHeader(whole.data(), static_cast<uint32_t>(whole.size()), &info), 1);
    EXPECT_EQ(info.bits, DEMO_Jingle.bits);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.rate, DEMO_Jingle.rate);
    // Two bytes per mono sample: 22050 Hz for 500 ms gives 11025 samples, so 22050 bytes; the
    // division comes before the doubling, so a fraction of a sample is dropped.
    EXPECT_EQ(info.length, static_cast<uint32_t>(DEMO_Jingle.rate) * DEMO_Jingle.ms / 1000u * 2u);
    EXPECT_EQ(file.size(), SOMA_HEADER_SIZE + info.length);
    // Not silence.
    int loud = 0;
    const uint8_t* pcm = static_cast<const uint8_t*>(data);
    // i + 1 < length keeps an odd length from reading past the end.
    for (uint32_t i = 0; i + 1 < info.length; i += 2) {
        const int16_t v = static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8));
        // Counts samples louder than ±8000, so a near-silent or zero buffer fails the check below.
        loud += v > 8000 || v < -8000;
    }
    EXPECT_GT(loud, 1000);
    BL_FREEMEM(data);
}

TEST_F(DemoData, SetupIniLetsTheLocatorFindTheDataInTheDirectory)
{
    FILECTRL locator;
    ASSERT_EQ(locator.LoadIni(Dos("setup.ini").c_str()), 0);
    // Paths 0 and 1 are ".", path 2 is empty and media search is off, so every file is looked up
    // relative to the current directory.
    EXPECT_STREQ(locator.GetPath(0), ".");
    EXPECT_STREQ(locator.GetPath(1), ".");
    EXPECT_EQ(locator.GetPath(2)[0], '\0');
    EXPECT_EQ(locator.IsMediaSearchOn(), 0u);

    // Started in the directory, the game finds every file the builder wrote, and the search
    // path "." works as well as the current directory.
    const std::string saved = plat::GetCurrentDir();
    // The current directory becomes the built directory so that "." resolves there; it is restored
    // at the end of the test.
    ASSERT_EQ(plat::ChangeDir(root_.c_str()), 0);
    FILECTRL_ENTRY table[PRGFILE_COUNT];
    // A copy of the program's file table, so resetting every entry's flags and path index touches
    // only the copy and no state of the shared table carries into the search.
    std::memcpy(table, PrgFileTable, sizeof table);
    for (FILECTRL_ENTRY& e : table) {
        e.flags = 0;
        e.pathIndex = -1;
    }
    locator.SetTable(table, PRGFILE_COUNT);
    // The start and menu files, and every program file the in-game screen's set-up reads.
    const int32_t ids[] = {PRGFILE_KELVOXA_GRO, PRGFILE_LOGO_GRO, PRGFILE_MISSFX,  PRGFILE_JINGLE,   PRGFILE_TEXTLIB,
                           PRGFILE_GAMESFX,     PRGFILE_MSG,      PRGFILE_ATMOS,   PRGFILE_UNIT,     PRGFILE_UNITICON,
                           PRGFILE_ITEM,        PRGFILE_MISBUT,   PRGFILE_MISPIC,  PRGFILE_MISANIM,  PRGFILE_PATCHA,
                           PRGFILE_LOCATION};
    for (int32_t id : ids) {
        EXPECT_NE(locator.PathById(id), nullptr) << table[id].name;
        EXPECT_NE(locator.TryPath(locator.GetPath(0), table[id].name), nullptr) << table[id].name;
    }
    // The mission files the set-up locates by the mission number.
    for (int16_t number : DEMO_Missions) {
        for (const char* ext : {".hdr", ".txt", ".bcf", ".map", ".lib"}) {
            char name[32];
            // The mission number is zero-padded to three digits: mission 7 gives
            // "map\\mis007.hdr".
            std::snprintf(name, sizeof name, "map\\mis%03d%s", number, ext);
            EXPECT_NE(locator.Find(name, nullptr), nullptr) << name;
        }
    }
    EXPECT_EQ(locator.TryPath(locator.GetPath(0), "gfx\\nothere.bcf"), nullptr);
    // Clears the locator's table before the local array it points to goes out of scope.
    locator.ClearTable();
    EXPECT_EQ(plat::ChangeDir(saved.c_str()), 0);
}

TEST_F(DemoData, IniWriterRefusesWhatWouldNotReadBack)
{
    const std::string file = dir_->file("bad.ini");
    const DEMO_INI_PAIR cases[] = {
        {"s", "key=x", "v"},
        {"s", "", "v"},
        {"s", "k", "line\r\nbreak"},
        {"s", "k", " padded"},
        {"[s]", "k", "v"},
    };
    // Each case breaks a rule of the format: '=' in a key, an empty key, a line break in a value,
    // a leading space, and brackets in a section name; all must be refused with -1.
    for (const DEMO_INI_PAIR& p : cases)
        EXPECT_EQ(DEMO_WriteIniFile(file.c_str(), nullptr, &p, 1), -1) << p.key << " " << p.value;
    // An '=' and spaces inside a value, an empty value and the same key in two sections are all
    // accepted and read back unchanged through the INI reader.
    const DEMO_INI_PAIR fine[] = {{"one", "a", "x = y"}, {"one", "b", ""}, {"two", "a", "z"}};
    ASSERT_EQ(DEMO_WriteIniFile(file.c_str(), "comment", fine, 3), 0);
    INI_FILE* ini = INI_Load(file.c_str());
    ASSERT_NE(ini, nullptr);
    EXPECT_STREQ(INI_Get(ini, "one", "a"), "x = y");
    EXPECT_STREQ(INI_Get(ini, "one", "b"), "");
    EXPECT_STREQ(INI_Get(ini, "two", "a"), "z");
    INI_Free(ini);
}

}  // namespace

namespace {

// The picture objects of a BCF file, as their bytes (checked as pictures).
std::vector<std::string> BcfPictures(const std::string& dosName)
{
    // Any load failure or bad object gives an empty vector, so the caller's size check fails
    // instead of reading a broken picture.
    std::vector<std::string> out;
    FCF lib;
    if (lib.Load(dosName.c_str(), FCF_IMAGE) != 0)
        return out;
    for (int32_t i = 0; i < lib.GetCapacity(); ++i) {
        const uint8_t* data = static_cast<const uint8_t*>(lib.GetAt(i));
        // The span bounds the picture check; the stored bytes are only the picture's own length,
        // which may be shorter than the span.
        const uint32_t span = lib.GetObjectSpan(i);
        if (!data || GFXSYS_CheckPicture(data, span, 2, dosName.c_str()) != 0)
            return {};
        out.emplace_back(reinterpret_cast<const char*>(data), GFXSYS_PictureBytes(data));
    }
    return out;
}

PICTURE_HEADER Header(const std::string& picture)
{
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(picture.data(), &h);
    return h;
}

uint16_t PixelOf(const std::string& picture, int x, int y)
{
    const PICTURE_HEADER h = Header(picture);
    // Pixel (x, y) lies past the header, y rows of pitch bytes in, two bytes per pixel, low byte
    // first: (3, 18) sits at header size + 18 * pitch + 6.
    const size_t at = GFXSYS_PICTURE_HEADER_SIZE + static_cast<size_t>(y) * h.pitch + 2u * x;
    return static_cast<uint16_t>(static_cast<uint8_t>(picture[at]) | (static_cast<uint8_t>(picture[at + 1]) << 8));
}

}  // namespace

TEST_F(DemoData, MainMenuButtonsHaveANormalAHighlightedAndAPressedLookWhereTheLayoutPutsThem)
{
    const std::vector<std::string> pictures = BcfPictures(Dos("gfx\\mainbut.bcf"));
    ASSERT_EQ(pictures.size(), static_cast<size_t>(DEMO_MENUBUTTON_COUNT));
    const char* const labels[] = {"Neues Spiel", "Spiel laden", "Netzwerkspiel", "Beenden"};
    for (int i = 0; i < 4; ++i) {
        const CLICKIT_RECORD& r = BUTTONS_MAIN_MENU.records[i];
        SCOPED_TRACE(labels[i]);
        // Picture slots 0, 2 and 3 of the layout record hold the normal, highlighted and pressed
        // looks; slot 1 is not checked.
        const int16_t looks[3] = {r.picture[0], r.picture[2], r.picture[3]};  // normal, highlighted, pressed
        for (int look = 0; look < 3; ++look) {
            ASSERT_GE(looks[look], 0);
            // DEMO_MenuButtons is indexed by the same picture number as the BCF file, so the
            // builder's table and the file's order must match.
            const DEMO_MENUBUTTON& b = DEMO_MenuButtons[looks[look]];
            EXPECT_STREQ(b.label, labels[i]);
            EXPECT_EQ(b.look, look);
            const PICTURE_HEADER h = Header(pictures[looks[look]]);
            EXPECT_EQ(h.width, r.width);
            EXPECT_EQ(h.height, r.height);
            // The position stored in each picture's header must be the one the layout draws the
            // button at.
            EXPECT_EQ(h.x, r.pictureX);
            EXPECT_EQ(h.y, r.pictureY);
            // Pixel (3, 18) of each look must have that look's face colour.
            EXPECT_EQ(PixelOf(pictures[looks[look]], 3, 18), DEMO_MenuButtonFace(look));
        }
        EXPECT_NE(pictures[looks[0]], pictures[looks[1]]);
        EXPECT_NE(pictures[looks[0]], pictures[looks[2]]);
        EXPECT_NE(pictures[looks[1]], pictures[looks[2]]);
    }
}

TEST_F(DemoData, MainMenuBackgroundAndLoadingPicturesLoad)
{
    const std::vector<std::string> menu = BcfPictures(Dos("gfx\\mainpic.bcf"));
    ASSERT_EQ(menu.size(), 1u);
    const PICTURE_HEADER h = Header(menu[0]);
    EXPECT_EQ(h.width, DEMO_PICTURE_WIDTH);
    EXPECT_EQ(h.height, DEMO_PICTURE_HEIGHT);
    // The panel behind the buttons, beside them.
    EXPECT_EQ(PixelOf(menu[0], 365, 250), DEMO_MenuBackdropColour());
    EXPECT_EQ(PixelOf(menu[0], 535, 250), DEMO_MenuBackdropColour());

    std::set<std::string> distinct;
    // loading1.gro to loadingN.gro are each loaded and their bytes gathered; a set of
    // DEMO_LOADING_COUNT entries means no two files are the same.
    for (int n = 1; n <= DEMO_LOADING_COUNT; ++n) {
        const std::string name = "gfx\\loading" + std::to_string(n) + ".gro";
        SCOPED_TRACE(name);
        GFXOBJ16_MEMORY pic;
        ASSERT_EQ(pic.LoadPicture(Dos(name.c_str()).c_str()), 0);
        EXPECT_EQ(pic.W(), DEMO_PICTURE_WIDTH);
        EXPECT_EQ(pic.H(), DEMO_PICTURE_HEIGHT);
        distinct.insert(testsupport::ReadFile(Native(name.c_str())));
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(DEMO_LOADING_COUNT));
}
