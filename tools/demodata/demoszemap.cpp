/*
 * Draws the campaign map screen's button and picture libraries, its two end pictures, and writes
 * campaign 101's header, texts and map tiles. DEMO_WriteCampaignScreen drives everything:
 * WriteLibrary calls DEMO_DrawCampaignButton or DEMO_DrawCampaignPicture once per index, and each
 * hands an index to a local panel painter or to the location or in-game drawers. Every painter
 * first Creates the picture at its size, paints with Fill, Frame and Text, and returns 0 or -1.
 * The campaign's map tiles are copied from "map\sze100.bcf", so the first campaign must already be
 * written.
 */
#include "demoszemap.h"

#include <vector>

#include "blmem.h"
#include "clickit.h"
#include "demodata.h"
#include "demolocation.h"
#include "demoongame.h"
#include "demopic.h"
#include "demotext.h"
#include "fcf.h"
#include "fcfwrite.h"
#include "file.h"
#include "gfxsys.h"
#include "logsys.h"
#include "szenario.h"
#include "text.h"

namespace {

void Fill(GFXOBJ16_MEMORY* p, int x, int y, int w, int h, uint16_t colour)
{
    p->FillRect(RECTANGLE(int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)), colour);
}

// Draws the border inside the rectangle as four bands, each `thick` pixels wide; the corners are
// painted twice.
void Frame(GFXOBJ16_MEMORY* p, int x, int y, int w, int h, int thick, uint16_t colour)
{
    Fill(p, x, y, w, thick, colour);
    Fill(p, x, y + h - thick, w, thick, colour);
    Fill(p, x, y, thick, h, colour);
    Fill(p, x + w - thick, y, thick, h, colour);
}

const uint16_t kSteel = DEMO_Rgb565(70, 78, 88);
const uint16_t kSteelDark = DEMO_Rgb565(36, 40, 46);
const uint16_t kSteelLight = DEMO_Rgb565(150, 158, 168);
const uint16_t kAmber = DEMO_Rgb565(230, 170, 40);
const uint16_t kText = DEMO_Rgb565(230, 232, 236);

struct Face {
    uint16_t id;
    const char* label;
};
const Face kFaces[] = {{2, "Start"}, {3, "Menü"}, {4, "+"}, {5, "-"}, {6, "<"}, {7, ">"}, {8, "<"}, {9, ">"}};

// Returns the first layout record that uses `index` as the picture of any state, and puts that
// state in `look`. Only the low 16 bits of the layout's count are read, as a signed number.
const CLICKIT_RECORD* FindButton(int32_t index, int* look)
{
    const int count = int16_t(BUTTONS_BIG_MAP.count & 0xFFFF);
    for (int i = 0; i < count; ++i) {
        const CLICKIT_RECORD& r = BUTTONS_BIG_MAP.records[i];
        for (int s = 0; s < int(CLICKIT_STATES); ++s)
            if (r.picture[s] == index) {
                *look = s;
                return &r;
            }
    }
    return nullptr;
}

// Returns -1 when the text has a character outside Latin-1, which DEMO_Utf8ToCp1252 rejects;
// otherwise it returns DEMO_DrawText's result.
int16_t Text(GFXOBJ16_MEMORY* p, const char* utf8, int x, int y, bool centre, int height, uint16_t colour,
             int32_t weight = plat::FW_BOLD)
{
    std::string text;
    if (!DEMO_Utf8ToCp1252(utf8, &text)) return -1;
    // A 0x00BBGGRR colour of the 565 pixel.
    const plat::ColorRef ref = (((colour >> 11) & 31u) << 3) | ((((colour >> 5) & 63u) << 2) << 8) |
                               (((colour & 31u) << 3) << 16);
    // For example, the white pixel 0xFFFF gives red 31 << 3 = 248, green 63 << 2 = 252 and blue
    // 248, so the colour is 0x00F8FCF8.
    return DEMO_DrawText(p, text.c_str(), x, y, centre, "Arial", height, weight, ref);
}

// Look 2 is drawn highlighted with amber, look 3 pressed with the dark fill, and any other look in
// the normal steel.
int16_t DrawPanelButton(GFXOBJ16_MEMORY* p, const CLICKIT_RECORD& r, int look)
{
    if (p->Create(0, 0, r.width, r.height) != 0) return -1;
    const bool pressed = look == 3, lit = look == 2;
    Fill(p, 0, 0, r.width, r.height, pressed ? kSteelDark : (lit ? kSteelLight : kSteel));
    Frame(p, 0, 0, r.width, r.height, 1, lit ? kAmber : DEMO_Rgb565(12, 14, 16));
    const char* label = "";
    // A record whose id is not in kFaces gets an empty label.
    for (const Face& f : kFaces)
        if (f.id == r.id) label = f.label;
    return Text(p, label, r.width / 2, r.height / 2 - 7, true, 12, lit ? kAmber : kText);
}

int16_t DrawSidePanel(GFXOBJ16_MEMORY* p)
{
    if (p->Create(0, 0, 640, 480) != 0) return -1;
    Fill(p, 0, 0, 640, 480, kSteel);
    Frame(p, 0, 0, 640, 480, 3, kSteelDark);
    // The frame at (4, 4), 486 x 434 and 3 thick, has its inner edge exactly around this area: x 7
    // to 486 and y 7 to 434.
    Fill(p, 7, 7, 480, 428, DEMO_Rgb565(8, 8, 8));    // the map shows here
    Frame(p, 4, 4, 486, 434, 3, kSteelDark);
    Fill(p, 495, 7, 140, 152, kSteelDark);            // the place's picture
    Fill(p, 495, 165, 140, 152, kSteelDark);          // the place's information
    Fill(p, 502, 345, 132, 88, kSteelDark);           // the reserve
    Fill(p, 20, 437, 350, 40, kSteelDark);            // the mission group
    if (Text(p, "Feldzugskarte", 565, 322, true, 12, kText) != 0) return -1;
    // Under the reserve's scroll buttons (their bottom is row 466), above the frame (row 477 on):
    // the letters' ink takes rows 468 to 475. Smaller or bold, the r and the v run together.
    return Text(p, "Reserve", 566, 466, true, 13, kText, plat::FW_NORMAL) == 0 ? 0 : -1;
}

// `open` picks the panel of an open place (greenish fill, "Gruppe") or of a place not yet open
// (reddish fill, amber "gesperrt").
int16_t DrawInfoPanel(GFXOBJ16_MEMORY* p, bool open)
{
    if (p->Create(0, 0, 140, 152) != 0) return -1;
    Fill(p, 0, 0, 140, 152, open ? DEMO_Rgb565(40, 56, 44) : DEMO_Rgb565(56, 44, 40));
    Frame(p, 0, 0, 140, 152, 2, kSteelLight);
    static const char* const kLabels[6] = {"Feind", "Gelände", "Wetter", "Beute", "Ruf", "Nachschub"};
    for (int i = 0; i < 6; ++i) {
        // Six labels in two columns at x 6 and 72. Each column has three rows, at y 20, 57 and 94,
        // and each label is centred 30 pixels right of its column's x.
        const int x = i < 3 ? 6 : 72, y = 20 + 37 * (i % 3);
        if (Text(p, kLabels[i], x + 30, y, true, 9, kText) != 0) return -1;
    }
    return Text(p, open ? "Gruppe" : "gesperrt", 40, 132, true, 10, open ? kText : kAmber);
}

int16_t DrawLockedFrame(GFXOBJ16_MEMORY* p)
{
    if (p->Create(0, 0, 122, 132) != 0) return -1;
    Fill(p, 0, 0, 122, 132, DEMO_Rgb565(24, 24, 28));
    Frame(p, 0, 0, 122, 132, 3, kSteelLight);
    return Text(p, "gesperrt", 61, 58, true, 14, kAmber);
}

// Draws every picture before writing anything. A single failed picture logs its index and leaves
// no file.
int16_t WriteLibrary(const std::string& path, int32_t count, int16_t (*draw)(GFXOBJ16_MEMORY*, int32_t))
{
    // The vector gets its full size here and never grows, so the buffer pointers kept in `blocks`
    // stay valid until FCF_WriteBCF has read them.
    std::vector<GFXOBJ16_MEMORY> pictures(static_cast<size_t>(count));
    std::vector<FCF_BLOCK> blocks;
    for (int32_t i = 0; i < count; ++i) {
        if (draw(&pictures[size_t(i)], i) != 0) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteCampaignScreen: Cannot draw picture %d of <%s>.", int(i), path.c_str());
            return -1;
        }
        blocks.push_back({pictures[size_t(i)].GetBuffer(), GFXSYS_PictureBytes(pictures[size_t(i)].GetBuffer())});
    }
    return FCF_WriteBCF(path.c_str(), blocks.data(), count);
}

const char* const kTexts[] = {"Grenzfeldzug: Die Küste", "Fischerdorf",
                              "Der Feind hat sich im alten Hafen verschanzt. Vertreibt ihn endgültig."};

// Succeeds only if the saved byte count equals the loaded size. The loaded buffer is freed on both
// outcomes.
int16_t CopyFile(const std::string& from, const std::string& to)
{
    uint32_t size = 0;
    void* bytes = FILE_Load(from.c_str(), nullptr, 0, &size);
    if (!bytes) return -1;
    const int16_t result = FILE_Save(to.c_str(), bytes, size) == int32_t(size) ? 0 : -1;
    BL_FREEMEM(bytes);
    return result;
}

// The end pictures after the last campaign: "gfx\dirreq.gro" the victory, "gfx\credits.gro" the
// makers of the demo.
int16_t DrawEndPicture(GFXOBJ16_MEMORY* p, bool credits)
{
    if (p->Create(0, 0, DEMO_PICTURE_WIDTH, DEMO_PICTURE_HEIGHT) != 0) return -1;
    for (int y = 0; y < 480; ++y) {
        // t runs from 0 on the top row to 255 on row 479. Row 240, for example, gives t = 61,200 /
        // 479 = 127, so the victory sky there is (102, 101, 79).
        const int t = y * 255 / 479;
        const uint16_t c = credits ? DEMO_Rgb565(20 + t / 8, 22 + t / 8, 30 + t / 6)
                                   : DEMO_Rgb565(60 + t / 3, 70 + t / 4, 110 - t / 4);
        Fill(p, 0, y, 640, 1, c);
    }
    if (credits) {
        static const char* const kLines[] = {"Mitwirkende", "", "Spielidee und Programm: das Tolvern-Team",
                                              "Grafik und Klang: aus dem Programm erzeugt", "",
                                              "Danke fürs Spielen!"};
        // An empty line draws nothing but still takes its 42-pixel step. The title sits at row 120
        // in 32 points amber, and the last line sits at 120 + 5 × 42 = 330.
        for (int i = 0; i < int(sizeof kLines / sizeof kLines[0]); ++i)
            if (kLines[i][0] && Text(p, kLines[i], 320, 120 + 42 * i, true, i == 0 ? 32 : 20, i == 0 ? kAmber : kText) != 0)
                return -1;
        return 0;
    }
    // A flag over the hills.
    Fill(p, 0, 360, 640, 120, DEMO_Rgb565(60, 80, 44));
    Fill(p, 300, 150, 6, 210, DEMO_Rgb565(40, 36, 30));
    Fill(p, 306, 150, 110, 66, DEMO_Rgb565(46, 110, 70));
    Fill(p, 306, 176, 110, 14, DEMO_Rgb565(236, 236, 228));
    if (Text(p, "Sieg!", 320, 40, true, 44, kAmber) != 0) return -1;
    return Text(p, "Das Grenzland ist frei. Der Feldzug ist gewonnen.", 320, 400, true, 20, kText);
}

}  // namespace

int16_t DEMO_DrawCampaignButton(GFXOBJ16_MEMORY* picture, int32_t index)
{
    // Valid indices are 0 to DEMO_SZEBUT_PICTURES - 1. The layout's buttons are tried first, so
    // one of their pictures wins over the arrows, the digits and the in-game library.
    if (!picture || index < 0 || index >= DEMO_SZEBUT_PICTURES) return -1;
    int look = 0;
    if (const CLICKIT_RECORD* r = FindButton(index, &look)) return DrawPanelButton(picture, *r, look);
    if (index == DEMO_LOCATION_ARROW_DOWN || index == DEMO_LOCATION_ARROW_UP ||
        (index >= DEMO_LOCATION_DIGITS && index < DEMO_LOCATION_DIGITS + 10))
        return DEMO_DrawLocationPicture(picture, index);
    return DEMO_DrawOngameButton(picture, index);
}

int16_t DEMO_DrawCampaignPicture(GFXOBJ16_MEMORY* picture, int32_t index)
{
    if (!picture) return -1;
    // Pictures 1, 2 and 6 reuse the in-game pictures of the same number, and 5 reuses in-game
    // picture 13.
    switch (index) {
    case 0: return DrawSidePanel(picture);
    case 1: return DEMO_DrawOngamePicture(picture, 1);
    case 2: return DEMO_DrawOngamePicture(picture, 2);
    case 3: return DrawInfoPanel(picture, false);
    case 5: return DEMO_DrawOngamePicture(picture, 13);
    case 6: return DEMO_DrawOngamePicture(picture, 6);   // a chosen unit's panel, as in a mission
    case 8: return DrawLockedFrame(picture);
    case 10: return DEMO_DrawMapMenu(picture);
    case 11: return DrawInfoPanel(picture, true);
    default:
        // Unlisted indices in range, such as 4, 7 and 9, get a black 4 × 4 picture, so the library
        // has no gaps. Indices out of range fail.
        if (index < 0 || index >= DEMO_SZEPIC_PICTURES || picture->Create(0, 0, 4, 4) != 0) return -1;
        Fill(picture, 0, 0, 4, 4, 0);
        return 0;
    }
}

// Starts from a value-initialised header, so every field not set here keeps its default.
void DEMO_MakeSzenario2Header(SZENARIO_HEADER* h)
{
    *h = SZENARIO_HEADER{};
    h->locationCount = 1;
    LOCATION_RECORD& r = h->locations[0];
    r.x = 260;
    r.y = 220;
    r.status = LOCATION_GROUP_A;
    r.pictureOffset = 1;
    r.mission = DEMO_CAMPAIGN2_MISSION;
    r.value = 6;
    const int8_t ratings[6] = {2, -1, 1, 1, -2, 0};
    for (int k = 0; k < 6; ++k) r.ratings[k] = ratings[k];
    // The campaign's final mission is its only place's mission, so winning that place ends the
    // campaign.
    h->finalMission = DEMO_CAMPAIGN2_MISSION;
    h->nextSzenario = -1;
    // A campaign starts with its own troops: two units.
    h->unitCount = 2;
    // Unit types 1 and 5 get tags 11 and 12; InitUnitRecord runs before the fields are set.
    for (int16_t i = 0; i < 2; ++i) {
        InitUnitRecord(&h->units[i]);
        h->units[i].used = 1;
        h->units[i].type = i == 0 ? 1 : 5;
        h->units[i].deployed = 1;
        h->units[i].tag = uint32_t(11 + i);
    }
}

int16_t DEMO_WriteCampaignScreen(const std::string& directory)
{
    auto fail = [](const char* name) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteCampaignScreen: Cannot write <%s>.", name);
        return int16_t(-1);
    };
    if (WriteLibrary(DEMO_JoinPath(directory, "gfx\\szebut.bcf"), DEMO_SZEBUT_PICTURES, DEMO_DrawCampaignButton) != 0)
        return fail("gfx\\szebut.bcf");
    if (WriteLibrary(DEMO_JoinPath(directory, "gfx\\szepic.bcf"), DEMO_SZEPIC_PICTURES, DEMO_DrawCampaignPicture) != 0)
        return fail("gfx\\szepic.bcf");
    // Victory picture first, then the credits. The first one that fails to draw or save stops the
    // whole write.
    for (bool credits : {false, true}) {
        const char* name = credits ? "gfx\\credits.gro" : "gfx\\dirreq.gro";
        GFXOBJ16_MEMORY picture;
        if (DrawEndPicture(&picture, credits) != 0 || DEMO_SavePicture(DEMO_JoinPath(directory, name).c_str(), picture) != 0)
            return fail(name);
    }

    SZENARIO_HEADER* header = new SZENARIO_HEADER;
    DEMO_MakeSzenario2Header(header);
    // The buffer takes the size SzenarioHeaderSize reports. The file is saved only when
    // SzenarioHeaderWrite returned 0 and every byte was written.
    std::vector<uint8_t> bytes(SzenarioHeaderSize(*header));
    const int16_t written = SzenarioHeaderWrite(*header, bytes.data(), bytes.size());
    delete header;
    const std::string hdr = DEMO_JoinPath(directory, "map\\sze101.hdr");
    if (written != 0 || FILE_Save(hdr.c_str(), bytes.data(), uint32_t(bytes.size())) != int32_t(bytes.size()))
        return fail("map\\sze101.hdr");

    // The converted strings have their final count before any c_str() is taken, so the pointers
    // stored in `entries` stay valid for FCF_WriteTCF.
    std::vector<std::string> converted(3);
    std::vector<TCF_ENTRY> entries;
    const char* labels[3] = {"0", "1", "2"};
    for (size_t i = 0; i < 3; ++i) {
        if (!DEMO_Utf8ToCp1252(kTexts[i], &converted[i])) return fail("map\\sze101.txt");
        entries.push_back(TCF_ENTRY{TCF_ID_TEXT, labels[i], converted[i].c_str()});
    }
    if (FCF_WriteTCF(DEMO_JoinPath(directory, "map\\sze101.txt").c_str(), entries.data(), 3) != 0)
        return fail("map\\sze101.txt");
    // The source file comes from the first campaign's writing, so this step fails if that has not
    // run in the same directory.
    if (CopyFile(DEMO_JoinPath(directory, "map\\sze100.bcf"), DEMO_JoinPath(directory, "map\\sze101.bcf")) != 0)
        return fail("map\\sze101.bcf");
    return 0;
}
