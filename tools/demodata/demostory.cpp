/*
 * Writes the story data into a "story" folder under the given directory. This covers a BCF library
 * of the story screen's arrow buttons and a library of the story requester's 160 x 100 pictures.
 * For each kPages entry it also writes a 640 x 480 page picture, a murmured voice sound and a text
 * library of title and wrapped lines. DEMO_WriteMissionTexts turns each mission text into a
 * heading plus six lines, and DEMO_MissionTextId packs a text number with the requester picture
 * chosen for it. StoryFiles lists the produced file names in a fixed order.
 */
#include "demostory.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "demobattle.h"
#include "democampaign.h"
#include "demodata.h"
#include "demopic.h"
#include "demoreq.h"
#include "demosnd.h"
#include "demotext.h"
#include "fcf.h"
#include "fcfwrite.h"
#include "file.h"
#include "gfxsys.h"
#include "logsys.h"
#include "pfile.h"

namespace {

// ---- drawing ------------------------------------------------------------------------------------

void Fill(GFXOBJ16_MEMORY* p, int x, int y, int w, int h, uint16_t c)
{
    // Zero or negative sizes are skipped, so callers may pass computed widths or heights that come
    // out empty.
    if (w > 0 && h > 0)
        p->FillRect(RECTANGLE(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                              static_cast<uint16_t>(h)),
                    c);
}

void Put(GFXOBJ16_MEMORY* p, int x, int y, uint16_t c)
{
    if (x >= 0 && y >= 0 && x < p->W() && y < p->H()) *GFXSYS_PixelAddress16(p->GetPixels(), x, y, p->GetPitch()) = c;
}

uint16_t Mix(const int a[3], const int b[3], int t, int span)
{
    // A one-row band would give span 0; clamping it to 1 gives colour a.
    if (span < 1) span = 1;
    return DEMO_Rgb565(a[0] + (b[0] - a[0]) * t / span, a[1] + (b[1] - a[1]) * t / span,
                       a[2] + (b[2] - a[2]) * t / span);
}

void Gradient(GFXOBJ16_MEMORY* p, int x, int y0, int w, int y1, const int a[3], const int b[3])
{
    // The span is rows - 1, so the last row gets colour b exactly.
    for (int y = y0; y < y1; ++y) Fill(p, x, y, w, 1, Mix(a, b, y - y0, y1 - y0 - 1));
}

// A bevelled box: light top and left edges, dark bottom and right ones.
void Bevel(GFXOBJ16_MEMORY* p, int x, int y, int w, int h, uint16_t light, uint16_t dark)
{
    // The dark edges are drawn last, so they win where they cross the light ones, at the
    // bottom-left and top-right corners.
    Fill(p, x, y, w, 2, light);
    Fill(p, x, y, 2, h, light);
    Fill(p, x, y + h - 2, w, 2, dark);
    Fill(p, x + w - 2, y, 2, h, dark);
}

void Disc(GFXOBJ16_MEMORY* p, double cx, double cy, double r, uint16_t c)
{
    // The box is padded by a pixel on each side. A pixel counts as inside when its centre lies
    // within r, so fractional radii such as 20.5 work.
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= r * r) Put(p, x, y, c);
        }
}

// A triangle pointing right (dir 1) or left (dir -1), centred on (cx, cy).
void Arrow(GFXOBJ16_MEMORY* p, double cx, double cy, double s, int dir, uint16_t c)
{
    for (int y = static_cast<int>(cy - s); y <= static_cast<int>(cy + s); ++y) {
        // half is the triangle's half-height at this row, and the row's run starts at the base and
        // is 1.6 times half long. For s = 10 the middle row covers about the full 16-pixel box
        // width, and rows 5 away cover about half of it.
        const double half = s - std::fabs(y + 0.5 - cy);
        const double len = half * 1.6;
        for (int x = static_cast<int>(cx - s * 0.8); x <= static_cast<int>(cx + s * 0.8); ++x) {
            // from measures the distance from the base, which is the left side for dir 1 and the
            // right side for dir -1, so the tip points the other way.
            const double from = dir > 0 ? x + 0.5 - (cx - s * 0.8) : (cx + s * 0.8) - (x + 0.5);
            if (from >= 0 && from <= len) Put(p, x, y, c);
        }
    }
}

int16_t PasteLook(GFXOBJ16_MEMORY* p, int32_t unitType, int cx, int cy, int size, double degrees)
{
    GFXOBJ16_MEMORY sprite;
    // The sprite uses animation frame 0 and is placed with its top-left at (cx - size / 2, cy -
    // size / 2).
    if (DEMO_RenderLook(&sprite, size, size, size, DEMO_UnitLook(unitType), degrees, 0, false) != 0) return -1;
    DEMO_PasteKeyed(p, sprite, cx - size / 2, cy - size / 2);
    return 0;
}

// Smoke over a burning target: grey puffs.
void Smoke(GFXOBJ16_MEMORY* p, int cx, int cy, int r)
{
    // Five puffs step right and upward, each smaller and lighter than the one before (grey 70 up
    // to 142). They are painted in that order, so later puffs lie over earlier ones.
    for (int i = 0; i < 5; ++i) {
        const int g = 70 + 18 * i;
        Disc(p, cx - r / 2 + i * r / 5, cy - i * r / 3, r * (5 - i) / 6.0 + 3, DEMO_Rgb565(g, g, g));
    }
    // The orange glow goes last, a third of r below the centre, over the lowest puffs.
    Disc(p, cx, cy + r / 3, r / 3.0, DEMO_Rgb565(250, 150, 40));
}

// ---- the story screen's buttons -------------------------------------------------------------------

// Button picture n: 0 .. 2 continue (highlighted, normal, pressed), 3 .. 5 back. 48 x 48: the
// buttons stand at the screen's right edge, and a picture is drawn whole or not at all.
int16_t DrawStoryButton(GFXOBJ16_MEMORY* p, int32_t n)
{
    if (p->Create(0, 0, 48, 48) != 0) return -1;
    // Pictures 0..2 are the continue button's states and 3..5 the back button's, in the same state
    // order.
    const int look = n % 3;  // 0 highlighted, 1 normal, 2 pressed
    const int dir = n < 3 ? 1 : -1;
    // Opaque on the story pages' steel: no black corners.
    const int steelA[3] = {96, 104, 112}, steelB[3] = {64, 70, 78};
    Gradient(p, 0, 0, 48, 48, steelA, steelB);
    // The layers, back to front, are a dark ring (r 22), a rim (r 20.5, amber when highlighted),
    // the face (r 18), and the arrow with its shadow.
    Disc(p, 24, 24, 22, DEMO_Rgb565(16, 18, 20));
    Disc(p, 24, 24, 20.5, look == 0 ? DEMO_Rgb565(240, 190, 60) : DEMO_Rgb565(160, 166, 174));
    const int top[3] = {130, 138, 148}, bottom[3] = {60, 66, 74};
    const int ptop[3] = {50, 54, 60}, pbottom[3] = {90, 96, 104};
    for (int y = 6; y < 42; ++y)
        for (int x = 6; x < 42; ++x) {
            const double dx = x + 0.5 - 24, dy = y + 0.5 - 24;
            // The face shades light to dark over rows 6..41 (t 0..35), and dark to light when
            // pressed, so the button looks pushed in.
            if (dx * dx + dy * dy <= 18 * 18) Put(p, x, y, look == 2 ? Mix(ptop, pbottom, y - 6, 35) : Mix(top, bottom, y - 6, 35));
        }
    // Pressing moves both the arrow and its shadow one pixel right and down.
    const int shift = look == 2 ? 1 : 0;
    Arrow(p, 25 + shift, 25 + shift, 10, dir, DEMO_Rgb565(10, 12, 14));
    Arrow(p, 24 + shift, 24 + shift, 10, dir, look == 0 ? DEMO_Rgb565(255, 226, 140) : DEMO_Rgb565(236, 236, 228));
    return 0;
}

// ---- the story requester's pictures ---------------------------------------------------------------

int16_t DrawRequesterPicture(GFXOBJ16_MEMORY* p, int32_t n)
{
    // Sky and ground are drawn for every picture number; the map case then paints over them.
    if (p->Create(0, 0, 160, 100) != 0) return -1;
    const int sky[3] = {96, 120, 150}, haze[3] = {170, 180, 186};
    const int far[3] = {110, 116, 76}, near[3] = {60, 72, 40};
    Gradient(p, 0, 0, 160, 46, sky, haze);
    Gradient(p, 0, 46, 160, 100, far, near);
    switch (n) {
    case DEMO_STORYREQ_MAP: {
        // A field map: grid, a road and two markers.
        const int paper[3] = {214, 204, 168}, paper2[3] = {196, 184, 146};
        // The paper covers the whole picture, so the landscape beneath does not show on the map.
        Gradient(p, 0, 0, 160, 100, paper, paper2);
        for (int x = 0; x < 160; x += 20) Fill(p, x, 0, 1, 100, DEMO_Rgb565(150, 140, 110));
        for (int y = 0; y < 100; y += 20) Fill(p, 0, y, 160, 1, DEMO_Rgb565(150, 140, 110));
        // The road follows a sine across the columns and is 3 pixels thick in each column.
        for (int x = 10; x < 150; ++x) Fill(p, x, 50 + static_cast<int>(14 * std::sin(x / 22.0)), 1, 3, DEMO_Rgb565(120, 90, 60));
        Disc(p, 30, 40, 6, DEMO_Rgb565(40, 80, 200));
        Disc(p, 128, 62, 6, DEMO_Rgb565(200, 40, 30));
        break;
    }
    case DEMO_STORYREQ_BUNKER:
        // Each scene pastes one unit sprite, chosen by type number and angle, and where the target
        // burns, smoke goes over it.
        if (PasteLook(p, 24, 80, 62, 70, 20) != 0) return -1;
        Smoke(p, 84, 40, 22);
        break;
    case DEMO_STORYREQ_HELICOPTER:
        if (PasteLook(p, 31, 80, 60, 72, 200) != 0) return -1;
        Smoke(p, 70, 50, 18);
        break;
    case DEMO_STORYREQ_GUN:
        if (PasteLook(p, 25, 80, 62, 64, 250) != 0) return -1;
        break;
    case DEMO_STORYREQ_RADIOCAR:
        if (PasteLook(p, 6, 80, 64, 60, 110) != 0) return -1;
        Smoke(p, 80, 44, 20);
        break;
    case DEMO_STORYREQ_FORTRESS:
        if (PasteLook(p, 26, 80, 60, 76, 0) != 0) return -1;
        Smoke(p, 96, 36, 16);
        break;
    // An unknown picture number fails, after the picture has already been created.
    default: return -1;
    }
    // The one-pixel border goes last, so no sprite or smoke covers it.
    Fill(p, 0, 0, 160, 1, DEMO_Rgb565(20, 22, 26));
    Fill(p, 0, 99, 160, 1, DEMO_Rgb565(20, 22, 26));
    Fill(p, 0, 0, 1, 100, DEMO_Rgb565(20, 22, 26));
    Fill(p, 159, 0, 1, 100, DEMO_Rgb565(20, 22, 26));
    return 0;
}

// ---- texts --------------------------------------------------------------------------------------

// Characters of a UTF-8 text (continuation bytes not counted).
size_t Length(const std::string& s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The words of the text in lines of at most `width` characters.
std::vector<std::string> Wrap(const char* text, size_t width)
{
    std::vector<std::string> lines;
    std::string line, word;
    auto flushWord = [&] {
        if (word.empty()) return;
        // A word only moves to a new line when the current line already holds something, so a word
        // longer than width still gets a line of its own. For example, at width 10, "ab cde" has 6
        // characters and adding "fghij" would make 12, so "fghij" starts a new line.
        if (!line.empty() && Length(line) + 1 + Length(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += line.empty() ? word : " " + word;
        word.clear();
    };
    for (const char* c = text; *c; ++c) {
        // Only spaces break words. Runs of spaces leave empty words, which flushWord ignores, and
        // an empty text gives no lines.
        if (*c == ' ') flushWord();
        else word += *c;
    }
    flushWord();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

int16_t WriteTextLib(const std::string& path, const std::vector<std::string>& texts)
{
    // converted and labels are sized up front and kept until the write, because each entry holds
    // c_str pointers into them.
    std::vector<std::string> converted(texts.size()), labels(texts.size());
    std::vector<TCF_ENTRY> entries(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!DEMO_Utf8ToCp1252(texts[i].c_str(), &converted[i])) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteStory: Text %d of <%s> is not Windows-1252.", int(i), path.c_str());
            return -1;
        }
        // Each entry's label is its index as text: "0", "1", and so on.
        labels[i] = std::to_string(i);
        entries[i] = TCF_ENTRY{TCF_ID_TEXT, labels[i].c_str(), converted[i].c_str()};
    }
    return FCF_WriteTCF(path.c_str(), entries.data(), static_cast<int32_t>(entries.size()));
}

// ---- the missions' texts ------------------------------------------------------------------------

const char* const kMissionTitles[DEMO_MISSION_COUNT] = {"Nordpass",     "Alter Hafen", "Hohenfels",
                                                        "Zwei Brücken", "Seenland",    "Felsplateau"};

// The requester picture of mission text n.
int16_t MissionPicture(int16_t index, int16_t n)
{
    static const int16_t pictures[DEMO_MISSION_COUNT][6] = {
        {DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_BUNKER, DEMO_STORYREQ_HELICOPTER, DEMO_STORYREQ_GUN,
         DEMO_STORYREQ_MAP},
        {DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_RADIOCAR, DEMO_STORYREQ_MAP,
         DEMO_STORYREQ_MAP},
        {DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_FORTRESS, DEMO_STORYREQ_FORTRESS, DEMO_STORYREQ_MAP,
         DEMO_STORYREQ_MAP},
        {DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP,
         DEMO_STORYREQ_MAP},
        {DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP,
         DEMO_STORYREQ_MAP},
        {DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP, DEMO_STORYREQ_MAP,
         DEMO_STORYREQ_MAP},
    };
    // Out-of-range indices fall back to the map picture instead of failing.
    if (index < 0 || index >= DEMO_MISSION_COUNT || n < 0 || n >= 6) return DEMO_STORYREQ_MAP;
    return pictures[index][n];
}

// ---- the story pages ----------------------------------------------------------------------------

struct StoryPage {
    const char* name;          // "sin", "int", "out"
    int16_t number;
    const char* title;
    const char* text;          // wrapped into the page's lines
    // A page can show up to three unit types, and types from 30 up are drawn as aircraft.
    int32_t units[3];          // unit types shown on the left, 0 none
    // These values are copied into the voice's notes, so the first 0 ends the contour.
    uint16_t voice[8];         // the spoken sound's pitch contour
};

// Pages are drawn, written and listed in this order.
const StoryPage kPages[] = {
    {"sin", DEMO_CAMPAIGN, "Der Feldzug beginnt",
     "Seit Wochen rückt der Feind aus dem Norden vor. Die Pässe sind gesperrt, der Hafen ist bedroht, "
     "und im Süden ragt die Festung Hohenfels über dem Tal. Ihr führt eine kleine Kampfgruppe: "
     "Radpanzer, Spähwagen und Pioniere; am Pass stößt ein Bomber dazu. Haltet Eure Leute "
     "zusammen: jede Einheit, die Ihr verliert, fehlt Euch im nächsten Einsatz.",
     {1, 5, 30}, {180, 210, 170, 200, 160, 190, 150, 0}},
    {"sin", 101, "Die Küste",
     "Der Feind ist über die Grenze zurückgewichen, doch an der Küste hält er noch das alte "
     "Fischerdorf. Ein letzter Einsatz, dann ist das Grenzland frei.",
     {1, 5, 0}, {190, 170, 200, 160, 0}},
    {"int", 1, "Einsatz: Nordpass",
     "Der Gegner hält die Passstraße. Sein Befehlsbunker steht am Ostende des Passes. Zerstört ihn, "
     "dann ist der Weg nach Süden frei. Der Bomber wartet hinter der Karte auf Euren Befehl.",
     {1, 24, 30}, {200, 170, 210, 160, 190, 0}},
    {"int", 2, "Einsatz: Alter Hafen",
     "Bringt eine Einheit zum Kai im Osten des Hafens, bevor der Gegner die Fähre versenkt. "
     "Verliert nicht den Funkwagen: ohne ihn ist der Einsatz gescheitert.",
     {6, 9, 32}, {190, 220, 180, 200, 170, 0}},
    {"int", 3, "Einsatz: Hohenfels",
     "Die Festung ist stark befestigt. Jede zerstörte Stellung bringt zehn Punkte, dreißig Punkte "
     "entscheiden die Schlacht. Wer zwanzig Punkte an Verlusten hat, verliert.",
     {26, 4, 31}, {170, 200, 160, 210, 180, 150, 0}},
    {"out", 1, "Der Pass ist frei",
     "Der Befehlsbunker ist gefallen, die Passstraße gehört uns. Die Truppe sammelt sich am Südhang "
     "und rückt weiter zum Hafen vor.",
     {1, 5, 0}, {210, 180, 220, 190, 0}},
    {"out", 2, "Der Hafen ist sicher",
     "Die Fähre liegt am Kai, der Funkwagen hält die Verbindung zum Stab. Nachschub kann nun über "
     "das Wasser kommen.",
     {6, 13, 0}, {200, 230, 190, 210, 0}},
    {"out", 3, "Hohenfels ist gefallen",
     "Über der Festung weht unsere Fahne. Der Feldzug ist gewonnen, der Feind zieht sich über die "
     "Grenze zurück. Ehre den Gefallenen.",
     {26, 4, 0}, {220, 190, 230, 200, 180, 0}},
};

std::string PageName(const StoryPage& page, const char* extension)
{
    char name[64];
    // The number is written with three digits after the name: "int" and 1 with ".gro" give
    // story\int001.gro.
    std::snprintf(name, sizeof name, "story\\%s%03d%s", page.name, static_cast<int>(page.number), extension);
    return name;
}

int16_t DrawPage(GFXOBJ16_MEMORY* p, const StoryPage& page)
{
    if (p->Create(0, 0, 640, 480) != 0) return -1;
    const int steelA[3] = {84, 92, 100}, steelB[3] = {40, 44, 50};
    // The full-screen steel gradient is the base; the scene and the panel are drawn over it.
    Gradient(p, 0, 0, 640, 480, steelA, steelB);
    // The scene on the left.
    const int skyA[3] = {60, 86, 124}, skyB[3] = {170, 160, 140};
    const int farA[3] = {100, 108, 66}, nearA[3] = {48, 60, 32};
    Gradient(p, 16, 16, 312, 250, skyA, skyB);
    Gradient(p, 16, 250, 312, 464, farA, nearA);
    for (int x = 16; x < 328; ++x) {
        // The grey ridge rises 30 + 22 sin + 10 sin pixels above row 250 and is filled down to
        // that row.
        const int ridge = 250 - static_cast<int>(30 + 22 * std::sin(x / 37.0) + 10 * std::sin(x / 11.0));
        Fill(p, x, ridge, 1, 250 - ridge, DEMO_Rgb565(78, 84, 90));
    }
    // These are the slot positions for the three units; aircraft ignore the slot's y and are
    // placed at 130.
    static const int positions[3][2] = {{96, 330}, {230, 300}, {170, 170}};
    for (int i = 0; i < 3; ++i) {
        const int32_t type = page.units[i];
        if (type <= 0) continue;
        const bool air = type >= 30;
        // Aircraft are drawn at 120 pixels and always at 60 degrees. Ground units are drawn at 110
        // pixels and turn 40 degrees more per slot (80, 120, 160).
        if (PasteLook(p, type, positions[i][0], air ? 130 : positions[i][1], air ? 120 : 110, air ? 60.0 : 80.0 + 40 * i) != 0)
            return -1;
    }
    // Dark top-left and light bottom-right edges make the scene look set into the steel.
    Bevel(p, 14, 14, 316, 452, DEMO_Rgb565(40, 44, 50), DEMO_Rgb565(150, 156, 164));
    // The text panel on the right: the title goes to (352, 154), the lines below it.
    Fill(p, 340, 140, 260, 316, 0xEF99);
    Bevel(p, 338, 138, 264, 320, DEMO_Rgb565(40, 44, 50), DEMO_Rgb565(180, 186, 194));
    Fill(p, 346, 172, 248, 1, DEMO_Rgb565(150, 140, 110));
    // The heading follows the first letter of the page name: "s", "i", or any other letter (the
    // "out" pages).
    const char* heading = page.name[0] == 's' ? "Der Feldzug" : (page.name[0] == 'i' ? "Einsatzbefehl" : "Lagebericht");
    // Only the heading is drawn into the picture, above the panel; the page's title and lines go
    // into its .txt library.
    return DEMO_DrawText(p, heading, 350, 96, false, "Arial", 26, 700, 0x0060C8F0);
}

DEMO_SOUND Voice(const StoryPage& page)
{
    // A murmur of syllables: a buzzing tone with breath, the pitch of each syllable its own.
    DEMO_SOUND s{};
    s.what = "Voice";
    s.bits = 8;
    s.rate = 11025;
    s.ms = 1600;
    s.wave = DEMO_WAVE_SAW;
    s.noise = 30;
    s.volume = 55;
    s.envelope = DEMO_ENV_DECAY;
    s.attackMs = 15;
    s.tremoloHz = 7;
    // All eight slots are copied, zeros included, so the notes end where the page's contour does.
    for (int i = 0; i < 8; ++i) s.notes[i] = page.voice[i];
    return s;
}

std::vector<std::string>& StoryFiles()
{
    static std::vector<std::string> names;
    // The list is filled once, on first use, and later calls return the same static list, so
    // strings from DEMO_StoryFile stay valid. With the eight pages that is 2 + 8 * 3 = 26 names.
    if (names.empty()) {
        names.push_back("story\\story.bcf");
        names.push_back("story\\storyreq.bcf");
        for (const StoryPage& page : kPages)
            for (const char* ext : {".gro", ".sfx", ".txt"}) names.push_back(PageName(page, ext));
    }
    return names;
}

int16_t WritePictures(const std::string& path, int32_t count, int16_t (*draw)(GFXOBJ16_MEMORY*, int32_t))
{
    // The vector is sized before drawing, so the buffers do not move while the blocks point at
    // them.
    std::vector<GFXOBJ16_MEMORY> pictures(static_cast<size_t>(count));
    std::vector<FCF_BLOCK> blocks;
    for (int32_t i = 0; i < count; ++i) {
        // The first failing picture stops the library before it is written.
        if (draw(&pictures[static_cast<size_t>(i)], i) != 0) return -1;
        blocks.push_back({pictures[static_cast<size_t>(i)].GetBuffer(),
                          GFXSYS_PictureBytes(pictures[static_cast<size_t>(i)].GetBuffer())});
    }
    return FCF_WriteBCF(path.c_str(), blocks.data(), count);
}

}  // namespace

uint32_t DEMO_MissionTextId(int16_t index, int16_t n)
{
    // n goes into the high 16 bits and the requester picture into the low 16: text 3 of mission 0
    // gives (3 << 16) | DEMO_STORYREQ_HELICOPTER.
    return (static_cast<uint32_t>(static_cast<uint16_t>(n)) << 16) | static_cast<uint16_t>(MissionPicture(index, n));
}

int16_t DEMO_WriteMissionTexts(const std::string& path, int16_t index, const char* const* texts, int16_t count)
{
    if (index < 0 || index >= DEMO_MISSION_COUNT || !texts) return -1;
    std::vector<std::string> library;
    // Each text becomes seven entries, a heading and exactly six lines, so text n starts at entry
    // 7n. The heading is the mission title for n = 0, "Auftrag" for n = 1 and "Meldung" after
    // that. A count of 0 writes an empty library.
    for (int16_t n = 0; n < count; ++n) {
        library.push_back(n == 0 ? kMissionTitles[index] : (n == 1 ? "Auftrag" : "Meldung"));
        std::vector<std::string> lines = Wrap(texts[n], 42);
        // resize pads short texts with empty lines and drops any lines past the sixth.
        lines.resize(6);
        for (const std::string& line : lines) library.push_back(line);
    }
    return WriteTextLib(path, library);
}

int32_t DEMO_StoryFileCount() { return static_cast<int32_t>(StoryFiles().size()); }

const char* DEMO_StoryFile(int32_t index)
{
    // Out-of-range indices give null; valid strings live in the static list.
    if (index < 0 || index >= DEMO_StoryFileCount()) return nullptr;
    return StoryFiles()[static_cast<size_t>(index)].c_str();
}

int16_t DEMO_WriteStory(const std::string& directory)
{
    const std::string folder = DEMO_JoinPath(directory, "story");
    // An existing folder is reused, and only a missing one is created.
    if (!plat::FileExists(folder.c_str()) && DIR_MakeDir(folder.c_str()) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteStory: Cannot create <%s>.", folder.c_str());
        return -1;
    }
    auto fail = [](const std::string& name) {
        LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteStory: Cannot write <%s>.", name.c_str());
        return int16_t(-1);
    };
    // Files are written in the order StoryFiles lists them. The first failure is logged and stops
    // the run, leaving earlier files in place.
    if (WritePictures(DEMO_JoinPath(directory, "story\\story.bcf"), DEMO_STORYBUTTONS, DrawStoryButton) != 0)
        return fail("story\\story.bcf");
    if (WritePictures(DEMO_JoinPath(directory, "story\\storyreq.bcf"), DEMO_STORYREQ_PICTURES, DrawRequesterPicture) != 0)
        return fail("story\\storyreq.bcf");
    for (const StoryPage& page : kPages) {
        GFXOBJ16_MEMORY picture;
        const std::string gro = PageName(page, ".gro");
        if (DrawPage(&picture, page) != 0 || DEMO_SavePicture(DEMO_JoinPath(directory, gro.c_str()).c_str(), picture) != 0)
            return fail(gro);
        const std::string sfx = PageName(page, ".sfx");
        if (DEMO_WriteSoundFile(DEMO_JoinPath(directory, sfx.c_str()).c_str(), Voice(page)) != 0) return fail(sfx);
        std::vector<std::string> texts;
        texts.push_back(page.title);
        // Page text wraps at 28 characters and is cut to DEMO_STORY_PAGE_LINES lines, with the
        // title as entry 0.
        std::vector<std::string> lines = Wrap(page.text, 28);
        if (lines.size() > DEMO_STORY_PAGE_LINES) lines.resize(DEMO_STORY_PAGE_LINES);
        for (const std::string& line : lines) texts.push_back(line);
        const std::string txt = PageName(page, ".txt");
        if (WriteTextLib(DEMO_JoinPath(directory, txt.c_str()), texts) != 0) return fail(txt);
    }
    return 0;
}
