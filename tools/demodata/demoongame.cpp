/*
 * Paints the in-game pictures of the demo data and writes them to four picture libraries: the
 * buttons and small markers, the panels and requesters, the effect animation frames, and the
 * patches (game menu and a few marks). Each public Draw function maps a picture index to a private
 * painter, and WriteLibrary draws every index from 0 up to the library's count in order, then
 * hands all buffers to FCF_WriteBCF. Every painter starts from Create, which fills the picture
 * with the key colour 0, and paints through a Pen whose colour mapping C lifts any pure black to a
 * near-black, so only pixels set deliberately to kKey stay see-through. Button pictures take their
 * size and their state from the first click-it layout record that names them.
 */
#include "demoongame.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "clickit.h"
#include "dc.h"
#include "demobattle.h"
#include "demomath.h"
#include "demopen.h"
#include "demopic.h"
#include "demotext.h"
#include "fcfwrite.h"
#include "gamegfx.h"
#include "gfxsys.h"
#include "logsys.h"
#include "text.h"
#include "unittype.h"

namespace {

using demopen::FontCache;
using demopen::Label;
using demopen::Mix;
using demopen::Rgb3;

// An RGB 565 pixel that is never the key colour 0.
uint16_t C(const Rgb3& c)
{
    // Any colour that packs to 0 would be keyed out, so it becomes 0x0841, the darkest non-zero
    // grey of RGB 565 (one step in each of the three channels).
    const uint16_t p = demopen::Pixel(c);
    return p == 0 ? uint16_t(0x0841) : p;
}

// Widens a 565 pixel back to 0 .. 255 per channel so player colours can pass through C; 0xF800,
// for example, gives red 31 * 255 / 31 = 255, green 0 and blue 0.
Rgb3 FromPixel(uint32_t p)
{
    return {static_cast<int>(((p >> 11) & 31) * 255 / 31), static_cast<int>(((p >> 5) & 63) * 255 / 63),
            static_cast<int>((p & 31) * 255 / 31)};
}

// Written raw with Box or Put, never through C, which would turn it into 0x0841.
const uint16_t kKey = 0;  // see-through

// Colours of the in-game screen: blue-grey steel, amber lettering.
const Rgb3 kSteelLight{150, 158, 166}, kSteelDark{44, 48, 54}, kSteelDeep{22, 24, 28};
const Rgb3 kRecess{14, 16, 20}, kAmber{236, 190, 90}, kText{226, 228, 220}, kTextDark{16, 16, 16};
const Rgb3 kReqFill{236, 242, 200};  // 0xEF99, the fill the requesters write their texts on
const Rgb3 kGreen{40, 200, 70}, kGreenDark{10, 90, 30}, kRed{230, 40, 30}, kRedDark{110, 14, 10};
const Rgb3 kYellow{250, 210, 40}, kYellowDark{120, 90, 10}, kCyan{60, 210, 230}, kCyanDark{10, 80, 100};

// The kit's pen with the shapes of the in-game pictures; its gradients keep off the key colour.
class Pen : public demopen::Pen {
public:
    // Hands this file's C to the kit's pen, so the colours its gradients compute go through the
    // same guard against 0.
    explicit Pen(GFXOBJ16_MEMORY* p) : demopen::Pen(p, C) {}
    // Four boxes inside the rectangle, each `thick` deep; they overlap at the corners.
    void Frame(int x, int y, int w, int h, int thick, uint16_t c)
    {
        Box(x, y, w, thick, c);
        Box(x, y + h - thick, w, thick, c);
        Box(x, y, thick, h, c);
        Box(x + w - thick, y, thick, h, c);
    }
    // Brushed metal: a vertical gradient with faint horizontal streaks.
    void Metal(int x, int y, int w, int h, const Rgb3& top, const Rgb3& bottom, uint32_t seed)
    {
        // Each row gets one streak offset in -4 .. 4 shared by all its pixels, plus per-pixel
        // noise in -2 .. 2, so a pixel lies at most 6 from the row's gradient colour before Clamp.
        DEMO_RANDOM random(seed);
        for (int row = 0; row < h; ++row) {
            // The divisor h - 1 lets the last row reach `bottom`; a metal strip one row high uses
            // 1 instead of 0.
            const Rgb3 base = Mix(top, bottom, row, h > 1 ? h - 1 : 1);
            const int streak = static_cast<int>(random.Next() % 9) - 4;
            for (int col = 0; col < w; ++col) {
                const int n = streak + static_cast<int>(random.Next() % 5) - 2;
                Put(x + col, y + row, C({Clamp(base.r + n), Clamp(base.g + n), Clamp(base.b + n)}));
            }
        }
    }
    // A sunken field: dark fill, dark top-left edge, light bottom-right edge.
    void Recess(int x, int y, int w, int h, const Rgb3& fill)
    {
        Box(x, y, w, h, C(fill));
        // The bevel lies one pixel outside the fill, so callers pass the inner rectangle and the
        // border takes up x - 1 .. x + w.
        Bevel(x - 1, y - 1, w + 2, h + 2, C(kSteelDeep), C(kSteelLight));
    }
    // A 3 x 3 light head whose lower-right pixels are darkened so it reads as lit from the top
    // left.
    void Rivet(int x, int y)
    {
        Box(x, y, 3, 3, C(kSteelLight));
        Put(x + 2, y + 2, C(kSteelDeep));
        Put(x + 1, y + 2, C(kSteelDark));
        Put(x + 2, y + 1, C(kSteelDark));
    }
    // Tests pixel centres (x + 0.5) against the radius; the scan box reaches one pixel beyond the
    // disc so the truncating casts never cut off an edge row or column.
    void Disc(double cx, double cy, double r, uint16_t c)
    {
        for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
            for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (dx * dx + dy * dy <= r * r) Put(x, y, c);
            }
    }
    // Fills the pixels whose centres lie between the radii r0 and r1, both included.
    void Ring(double cx, double cy, double r0, double r1, uint16_t c)
    {
        for (int y = static_cast<int>(cy - r1) - 1; y <= static_cast<int>(cy + r1) + 1; ++y)
            for (int x = static_cast<int>(cx - r1) - 1; x <= static_cast<int>(cx + r1) + 1; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = dx * dx + dy * dy;
                if (d <= r1 * r1 && d >= r0 * r0) Put(x, y, c);
            }
    }
    // A line of the given half width from (x0, y0) to (x1, y1).
    void Line(double x0, double y0, double x1, double y1, double half, uint16_t c)
    {
        // Each pixel centre is projected onto the segment with t clamped to 0 .. 1, so the line
        // ends in round caps; a line of zero length becomes a disc at (x0, y0).
        const double du = x1 - x0, dv = y1 - y0, len2 = du * du + dv * dv;
        const int left = static_cast<int>((x0 < x1 ? x0 : x1) - half) - 1, right = static_cast<int>((x0 > x1 ? x0 : x1) + half) + 1;
        const int top = static_cast<int>((y0 < y1 ? y0 : y1) - half) - 1, bottom = static_cast<int>((y0 > y1 ? y0 : y1) + half) + 1;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                double t = len2 > 0 ? ((px - x0) * du + (py - y0) * dv) / len2 : 0;
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                const double ex = x0 + t * du - px, ey = y0 + t * dv - py;
                if (ex * ex + ey * ey <= half * half) Put(x, y, c);
            }
    }
    // A filled triangle.
    void Triangle(double ax, double ay, double bx, double by, double cx, double cy, uint16_t c)
    {
        // Scans the whole picture rather than a bounding box. A pixel is inside unless the three
        // edge products have mixed signs, so either winding works and pixels right on an edge (a
        // product of 0) are filled.
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by);
                const double d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy);
                const double d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
                const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
                if (!(neg && pos)) Put(x, y, c);
            }
    }
    // Corner brackets of the given arm length and thickness around the rectangle.
    void Brackets(int x, int y, int w, int h, int arm, int thick, uint16_t c)
    {
        // Two arms per corner, each `arm` long and `thick` wide, eight boxes in all.
        Box(x, y, arm, thick, c);
        Box(x, y, thick, arm, c);
        Box(x + w - arm, y, arm, thick, c);
        Box(x + w - thick, y, thick, arm, c);
        Box(x, y + h - thick, arm, thick, c);
        Box(x, y + h - arm, thick, arm, c);
        Box(x + w - arm, y + h - thick, arm, thick, c);
        Box(x + w - thick, y + h - arm, thick, arm, c);
    }
    // Every pixel of colour `from` becomes `to`.
    void Replace(uint16_t from, uint16_t to)
    {
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                if (Get(x, y) == from) Put(x, y, to);
    }

    static int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
};

// A label with a one-pixel shadow below right.
int16_t ShadowLabel(GFXOBJ16_MEMORY* picture, const char* utf8, int x, int y, bool centre, int height, int weight,
                    const Rgb3& colour)
{
    // The shadow goes first so the text covers it; its colour is near-black rather than 0, which
    // would be keyed out.
    if (Label(picture, utf8, x + 1, y + 1, centre, height, weight, {4, 4, 6}) != 0) return -1;
    return Label(picture, utf8, x, y, centre, height, weight, colour);
}

// The text drawn over colour 0 leaves its edge pixels blended towards black; those that came out
// as exactly 0 would be see-through.
int16_t Create(GFXOBJ16_MEMORY* picture, int w, int h)
{
    // Fails with -1 if the picture cannot be created; otherwise every pixel a painter leaves
    // untouched stays see-through.
    if (picture->Create(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h)) != 0) return -1;
    Pen(picture).Box(0, 0, w, h, kKey);
    return 0;
}

// ---- buttons -----------------------------------------------------------------------------------

enum Look { LOOK_NORMAL, LOOK_HIGHLIGHT, LOOK_PRESSED };

// The layouts whose pictures come from the button library, in the order their sizes count.
const CLICKIT_TABLE* const kButtonTables[] = {&BUTTONS_ONGAME, &BUTTONS_ONGAME_PANEL, &BUTTONS_UNIT_INFO,
                                              &BUTTONS_EQUIP,  &BUTTONS_INFO,         &BUTTONS_GAME_MENU};

// The first layout record that names the picture, and the state it shows it in.
const CLICKIT_RECORD* FindButton(int32_t index, Look* look)
{
    // The tables are searched in the order of kButtonTables, so a picture named by several records
    // is drawn from the earliest one.
    for (const CLICKIT_TABLE* table : kButtonTables) {
        // Only the low 16 bits of `count` are read as the row count, and the loop also stops at
        // CLICKIT_TABLE_ROWS.
        const int count = static_cast<int16_t>(table->count & 0xFFFF);
        for (int i = 0; i < count && i < static_cast<int>(CLICKIT_TABLE_ROWS); ++i) {
            const CLICKIT_RECORD& r = table->records[i];
            // State slot 2 maps to highlighted and slot 3 to pressed; every other slot shows the
            // picture in its normal look.
            for (int s = 0; s < static_cast<int>(CLICKIT_STATES); ++s)
                if (r.picture[s] == index) {
                    *look = s == 2 ? LOOK_HIGHLIGHT : (s == 3 ? LOOK_PRESSED : LOOK_NORMAL);
                    return &r;
                }
        }
    }
    // No record names the index; the caller then tries the fixed marker pictures.
    return nullptr;
}

// Marks drawn on a button face; GLYPH_PLAY is drawn the same as GLYPH_RIGHT.
enum Glyph { GLYPH_NONE, GLYPH_UP, GLYPH_DOWN, GLYPH_LEFT, GLYPH_RIGHT, GLYPH_CHECK, GLYPH_HOURGLASS, GLYPH_PLAY };

// One entry of kFaces, matched by the layout record's id.
struct ButtonFace {
    // The click-it record id the face belongs to.
    uint16_t id;
    const char* label;  // UTF-8, null for none
    Glyph glyph;
    // Font height of the label; the glyph-only entries leave it 0.
    int textHeight;
};

// What each in-game button shows. The game-menu buttons carry only an arrow: the menu picture
// names them.
const ButtonFace kFaces[] = {
    {10, nullptr, GLYPH_UP, 0},          {11, nullptr, GLYPH_DOWN, 0},       {12, "Nutzen", GLYPH_CHECK, 9},
    {13, "Einladen", GLYPH_NONE, 11},    {15, "Ausladen", GLYPH_NONE, 11},   {16, "OK", GLYPH_NONE, 14},
    {17, "OK", GLYPH_NONE, 14},          {18, "OK", GLYPH_NONE, 14},         {19, "Text", GLYPH_NONE, 12},
    {20, nullptr, GLYPH_PLAY, 0},        {21, nullptr, GLYPH_PLAY, 0},       {22, nullptr, GLYPH_PLAY, 0},
    {23, nullptr, GLYPH_PLAY, 0},        {28, "OK", GLYPH_NONE, 14},         {29, "Wache", GLYPH_NONE, 12},
    {30, "Menü", GLYPH_NONE, 12},        {31, "Ende", GLYPH_HOURGLASS, 9},   {32, nullptr, GLYPH_LEFT, 0},
    {33, nullptr, GLYPH_RIGHT, 0},       {34, "Waffe", GLYPH_NONE, 9},       {35, "Karte", GLYPH_NONE, 9},
};

// Linear search; ids missing from kFaces get nullptr, and DrawButton then leaves those buttons as
// bare plates.
const ButtonFace* FaceOf(uint16_t id)
{
    for (const ButtonFace& f : kFaces)
        if (f.id == id) return &f;
    return nullptr;
}

// `s` is the glyph's half size around (cx, cy); the arrows are triangles whose base lies 0.7 s
// behind the centre.
void DrawGlyph(Pen& pen, Glyph glyph, double cx, double cy, double s, uint16_t c)
{
    switch (glyph) {
    case GLYPH_UP: pen.Triangle(cx, cy - s, cx - s, cy + s * 0.7, cx + s, cy + s * 0.7, c); break;
    case GLYPH_DOWN: pen.Triangle(cx, cy + s, cx - s, cy - s * 0.7, cx + s, cy - s * 0.7, c); break;
    case GLYPH_LEFT: pen.Triangle(cx - s, cy, cx + s * 0.7, cy - s, cx + s * 0.7, cy + s, c); break;
    case GLYPH_RIGHT:
    case GLYPH_PLAY: pen.Triangle(cx + s, cy, cx - s * 0.7, cy - s, cx - s * 0.7, cy + s, c); break;
    // A tick of two round-capped strokes 3.2 pixels wide.
    case GLYPH_CHECK:
        pen.Line(cx - s, cy, cx - s * 0.3, cy + s * 0.7, 1.6, c);
        pen.Line(cx - s * 0.3, cy + s * 0.7, cx + s, cy - s * 0.8, 1.6, c);
        break;
    // Two triangles meeting at the centre, with a bar two rows high above and below.
    case GLYPH_HOURGLASS:
        pen.Triangle(cx - s * 0.8, cy - s, cx + s * 0.8, cy - s, cx, cy, c);
        pen.Triangle(cx - s * 0.8, cy + s, cx + s * 0.8, cy + s, cx, cy, c);
        pen.Box(static_cast<int>(cx - s), static_cast<int>(cy - s - 2), static_cast<int>(2 * s) + 1, 2, c);
        pen.Box(static_cast<int>(cx - s), static_cast<int>(cy + s), static_cast<int>(2 * s) + 1, 2, c);
        break;
    case GLYPH_NONE: break;
    }
}

// Paints one state of a button at the record's width and height: a metal plate or a round push
// button, then its glyph and label.
int16_t DrawButton(GFXOBJ16_MEMORY* picture, const CLICKIT_RECORD& record, Look look)
{
    const int w = record.width, h = record.height;
    if (Create(picture, w, h) != 0) return -1;
    Pen pen(picture);
    const bool pressed = look == LOOK_PRESSED, lit = look == LOOK_HIGHLIGHT;
    // Only square buttons 36 to 40 wide whose face has a label and no glyph become round: a 38 x
    // 38 "OK" qualifies, but "Ende" does not because it carries the hourglass.
    const bool round = w == h && w >= 36 && w <= 40 && FaceOf(record.id) && FaceOf(record.id)->label &&
                       FaceOf(record.id)->glyph == GLYPH_NONE;
    // Pressed buttons run dark to light so the face looks sunk; highlighted ones are lighter than
    // normal ones all the way down.
    const Rgb3 top = pressed ? Rgb3{48, 52, 58} : (lit ? Rgb3{142, 150, 160} : Rgb3{116, 124, 134});
    const Rgb3 bottom = pressed ? Rgb3{78, 84, 92} : (lit ? Rgb3{84, 92, 102} : Rgb3{58, 64, 72});
    // The amber edge marks the highlighted state.
    const uint16_t light = lit ? C(kAmber) : C({190, 196, 204});
    const uint16_t dark = C({12, 14, 16});
    if (round) {
        // A round push button on a plate of the requesters' steel: buttons are drawn opaquely, so
        // the corners must not be left black.
        const double r = w / 2.0 - 0.5;
        pen.Metal(0, 0, w, h, {104, 112, 120}, {92, 100, 108}, record.id);
        pen.Disc(w / 2.0, h / 2.0, r, dark);
        pen.Disc(w / 2.0, h / 2.0, r - 1.5, lit ? C(kAmber) : C({150, 156, 164}));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
                // The face is painted pixel by pixel so its gradient runs over the whole height h
                // rather than the circle's own height.
                if (dx * dx + dy * dy <= (r - 3) * (r - 3)) pen.Put(x, y, C(Mix(top, bottom, y, h - 1)));
            }
    } else {
        pen.Box(0, 0, w, h, dark);
        // Swapping the bevel colours makes the pressed plate look pushed in.
        if (pressed) pen.Bevel(1, 1, w - 2, h - 2, dark, light);
        else pen.Bevel(1, 1, w - 2, h - 2, light, C({30, 34, 38}));
        pen.VGradient(2, 2, w - 4, h - 4, top, bottom);
    }
    const ButtonFace* face = FaceOf(record.id);
    // Buttons with no kFaces entry keep the bare plate.
    if (!face) return 0;
    // Pressed buttons move their glyph and label one pixel right and down.
    const int shift = pressed ? 1 : 0;
    const Rgb3 ink = lit ? Rgb3{255, 226, 140} : (pressed ? Rgb3{180, 180, 170} : kText);
    double glyphY = h / 2.0 + shift;
    // A glyph alone takes 0.28 of the smaller side; with a label it moves up to 38 % of the height
    // and shrinks to 0.2 h. For h 36 that puts its centre at 13.68 with half size 7.2.
    double glyphSize = (h < w ? h : w) * 0.28;
    if (face->label && face->glyph != GLYPH_NONE) {
        glyphY = h * 0.38 + shift;
        glyphSize = h * 0.2;
    }
    if (face->glyph != GLYPH_NONE) {
        // A dark copy offset by one pixel is drawn first as the glyph's shadow; the tick is always
        // green, whatever the state.
        DrawGlyph(pen, face->glyph, w / 2.0 + shift + 1, glyphY + 1, glyphSize, dark);
        DrawGlyph(pen, face->glyph, w / 2.0 + shift, glyphY, glyphSize, C(face->glyph == GLYPH_CHECK ? kGreen : ink));
    }
    if (!face->label) return 0;
    // The minimap switches are only 12 pixels high and hang from the screen's top edge: their
    // text sits on the rows inside the border.
    const int textY = face->glyph != GLYPH_NONE ? h - face->textHeight - 3
                      : h <= 14                 ? 1
                                                : (h - face->textHeight) / 2 - 1;
    return ShadowLabel(picture, face->label, w / 2 + shift, textY + shift, true, face->textHeight, plat::FW_BOLD, ink);
}

// ---- small pictures of the button library ------------------------------------------------------

int16_t DrawDigit(GFXOBJ16_MEMORY* picture, int digit, bool light)
{
    // The light digits sit on a dark cell, the dark ones on the requesters' fill.
    if (Create(picture, 7, 10) != 0) return -1;
    Pen(picture).Box(0, 0, 7, 10, light ? C({24, 26, 30}) : C(kReqFill));
    // A one-character string; digit must be 0 .. 9.
    const char text[2] = {static_cast<char>('0' + digit), 0};
    // White exactly, so the panels can recolour the digits.
    return Label(picture, text, 4, -1, true, 11, plat::FW_BOLD, light ? Rgb3{255, 255, 255} : kTextDark);
}

// The marker of a cell the unit can move to: a green disc with the distance on it.
int16_t DrawMoveMarker(GFXOBJ16_MEMORY* picture, int distance)
{
    // A dark rim, the green body and a lighter disc shifted up-left as a highlight.
    if (Create(picture, 24, 24) != 0) return -1;
    Pen pen(picture);
    pen.Disc(12, 12, 11, C(kGreenDark));
    pen.Disc(12, 12, 9.5, C(kGreen));
    pen.Disc(11, 11, 6, C({90, 230, 110}));
    const std::string text = std::to_string(distance);
    // The number is centred on x 12, so a distance of two digits stays centred too.
    return Label(picture, text.c_str(), 12, 5, true, 13, plat::FW_BOLD, {8, 40, 12});
}

// Crosshairs in red over a target cell (48) or a quarter of it (24).
int16_t DrawAttackMarker(GFXOBJ16_MEMORY* picture, int size)
{
    // For size 48 the ring's outer radius is 0.36 * 48 = 17.28. The four ticks run from the edges
    // to 3 pixels short of the centre, leaving a gap around the centre dot.
    if (Create(picture, size, size) != 0) return -1;
    Pen pen(picture);
    const double c = size / 2.0, r = size * 0.36;
    // The red ring is drawn inside the dark one, leaving a dark edge on each side.
    const double thick = size >= 48 ? 2.5 : 2.2;
    pen.Ring(c, c, r - thick, r + 1, C(kRedDark));
    pen.Ring(c, c, r - thick + 0.7, r, C(kRed));
    pen.Line(c, 1, c, c - 3, thick * 0.6, C(kRed));
    pen.Line(c, c + 3, c, size - 1, thick * 0.6, C(kRed));
    pen.Line(1, c, c - 3, c, thick * 0.6, C(kRed));
    pen.Line(c + 3, c, size - 1, c, thick * 0.6, C(kRed));
    pen.Disc(c, c, size >= 48 ? 2.5 : 1.5, C(kRed));
    // Only the full-cell marker gets corner brackets.
    if (size >= 48) pen.Brackets(0, 0, size, size, 10, 2, C(kRed));
    return 0;
}

// A yellow flag: this unit can be taken over.
int16_t DrawTakeOverMarker(GFXOBJ16_MEMORY* picture, int size)
{
    if (Create(picture, size, size) != 0) return -1;
    Pen pen(picture);
    // For size 48 the 24-pixel emblem keeps scale 1 and is moved by 12 to the middle of the
    // brackets; sizes below 48 scale it by size / 24.
    const double s = size / 24.0;
    if (size >= 48) pen.Brackets(0, 0, size, size, 10, 2, C(kYellow));
    const double ox = size >= 48 ? 12 : 0, oy = size >= 48 ? 12 : 0;
    const double k = size >= 48 ? 1.0 : s;
    pen.Disc(ox + 12 * k, oy + 12 * k, 11 * k, C(kYellowDark));
    pen.Disc(ox + 12 * k, oy + 12 * k, 9.5 * k, C({60, 50, 20}));
    // The flag's pole, then its yellow pennant.
    pen.Line(ox + 8 * k, oy + 5 * k, ox + 8 * k, oy + 19 * k, 1.0 * k, C(kText));
    pen.Triangle(ox + 9 * k, oy + 5 * k, ox + 18 * k, oy + 8.5 * k, ox + 9 * k, oy + 12 * k, C(kYellow));
    return 0;
}

// Cyan with a figure: crew can change over to this unit.
int16_t DrawCrewMarker(GFXOBJ16_MEMORY* picture)
{
    // A cyan disc with a dark figure: a head disc over a triangle body on a flat base.
    if (Create(picture, 24, 24) != 0) return -1;
    Pen pen(picture);
    pen.Disc(12, 12, 11, C(kCyanDark));
    pen.Disc(12, 12, 9.5, C(kCyan));
    pen.Disc(12, 7.5, 3, C(kCyanDark));
    pen.Triangle(6, 19, 18, 19, 12, 10.5, C(kCyanDark));
    pen.Box(6, 18, 13, 2, C(kCyanDark));
    return 0;
}

int16_t DrawSelectionMarker(GFXOBJ16_MEMORY* picture)
{
    if (Create(picture, 48, 48) != 0) return -1;
    Pen pen(picture);
    // Dark brackets three wide, with pale one-pixel brackets inset by one, so the mark shows on
    // light and dark ground.
    pen.Brackets(0, 0, 48, 48, 12, 3, C({20, 20, 16}));
    pen.Brackets(1, 1, 46, 46, 10, 1, C({255, 236, 120}));
    return 0;
}

// One letter per damage category, indexed by the category.
const char* const kDamageLetters[DAMAGE_CATEGORIES] = {"S", "M", "T", "W", "P", "B", "A"};

// `level` 0 .. 2 picks yellow, orange or red; the letter is drawn in the rim's dark colour.
int16_t DrawDamageIcon(GFXOBJ16_MEMORY* picture, int category, int level)
{
    if (Create(picture, 12, 16) != 0) return -1;
    Pen pen(picture);
    const Rgb3 fills[3] = {{240, 210, 60}, {240, 130, 30}, {220, 30, 20}};
    pen.Box(0, 0, 12, 16, C({20, 16, 12}));
    pen.Box(1, 1, 10, 14, C(fills[level]));
    return Label(picture, kDamageLetters[category], 6, 1, true, 13, plat::FW_BOLD, {20, 16, 12});
}

// A one-pixel rim around the fill.
int16_t DrawPlain(GFXOBJ16_MEMORY* picture, int w, int h, const Rgb3& fill, const Rgb3& rim)
{
    if (Create(picture, w, h) != 0) return -1;
    Pen pen(picture);
    pen.Box(0, 0, w, h, C(rim));
    pen.Box(1, 1, w - 2, h - 2, C(fill));
    return 0;
}

// `colour` is an RGB 565 player colour; FromPixel widens it so C can guard it. The outer ring of
// pixels stays keyed, and the neutral box is grey with a darker centre.
int16_t DrawOwnerBox(GFXOBJ16_MEMORY* picture, uint32_t colour, bool neutral)
{
    if (Create(picture, 16, 16) != 0) return -1;
    Pen pen(picture);
    pen.Box(1, 1, 14, 14, C({12, 12, 12}));
    pen.Box(3, 3, 10, 10, neutral ? C({150, 150, 150}) : C(FromPixel(colour)));
    if (neutral) pen.Box(6, 6, 4, 4, C({80, 80, 80}));
    return 0;
}

// A cross in the player's colour inside a dark-edged ring, with a dark centre so the crossing
// point shows.
int16_t DrawOpfireMark(GFXOBJ16_MEMORY* picture, uint32_t colour)
{
    if (Create(picture, 16, 16) != 0) return -1;
    Pen pen(picture);
    const uint16_t c = C(FromPixel(colour));
    pen.Ring(8, 8, 4.5, 7.5, C({12, 12, 12}));
    pen.Ring(8, 8, 5.2, 6.8, c);
    pen.Box(7, 1, 2, 14, c);
    pen.Box(1, 7, 14, 2, c);
    pen.Box(7, 7, 2, 2, C({12, 12, 12}));
    return 0;
}

// A crew seat: taken and ready, taken and used up, empty.
int16_t DrawSeat(GFXOBJ16_MEMORY* picture, int kind)
{
    // Kinds 1 and 2 differ only in fill colour; an empty seat (kind 2) is just a grey outline.
    if (Create(picture, 10, 10) != 0) return -1;
    Pen pen(picture);
    const Rgb3 fill = kind == 0 ? kGreen : (kind == 1 ? Rgb3{120, 120, 110} : Rgb3{40, 44, 48});
    pen.Box(0, 0, 10, 10, C({14, 16, 18}));
    if (kind == 2) {
        pen.Frame(1, 1, 8, 8, 1, C({80, 86, 92}));
        return 0;
    }
    pen.Disc(5, 3, 2.2, C(fill));
    pen.Box(2, 6, 6, 3, C(fill));
    return 0;
}

// An allowance pip: available, used, not available.
int16_t DrawPip(GFXOBJ16_MEMORY* picture, const Rgb3& colour, int kind)
{
    // A used pip is the colour mixed towards dark grey; a pip that is not available is only an
    // outline.
    if (Create(picture, 7, 7) != 0) return -1;
    Pen pen(picture);
    pen.Box(0, 0, 7, 7, C({14, 16, 18}));
    if (kind == 0) pen.Box(1, 1, 5, 5, C(colour));
    else if (kind == 1) pen.Box(1, 1, 5, 5, C(Mix(colour, {40, 40, 40}, 2, 3)));
    else pen.Frame(1, 1, 5, 5, 1, C({70, 74, 80}));
    return 0;
}

int16_t DrawStar(GFXOBJ16_MEMORY* picture)
{
    // Two triangles, one pointing up and one pointing down, overlap into a star.
    if (Create(picture, 7, 7) != 0) return -1;
    Pen pen(picture);
    pen.Box(0, 0, 7, 7, C({14, 16, 18}));
    pen.Triangle(3.5, 0, 0.5, 5, 6.5, 5, C(kAmber));
    pen.Triangle(3.5, 7, 0.5, 2, 6.5, 2, C(kAmber));
    return 0;
}

// The weapon in use on the weapon panel; n 0 is none.
int16_t DrawWeapon(GFXOBJ16_MEMORY* picture, int n)
{
    // A 48 x 24 recess with the weapon drawn heading right.
    if (Create(picture, 48, 24) != 0) return -1;
    Pen pen(picture);
    pen.Box(0, 0, 48, 24, C(kRecess));
    pen.Bevel(0, 0, 48, 24, C(kSteelDeep), C(kSteelLight));
    if (n == 0) return Label(picture, "keine", 24, 5, true, 11, plat::FW_NORMAL, {120, 124, 130});
    const uint16_t metal = C({170, 174, 180}), dark = C({90, 94, 100});
    switch (n) {
    // Weapons 1 and 3 show two rockets 10 rows apart or three rockets 5 rows apart, starting at
    // row 7.
    case 1:  // rockets
    case 3:
        for (int i = 0; i < (n == 1 ? 2 : 3); ++i) {
            const double y = 7 + i * (n == 1 ? 10 : 5);
            pen.Line(8, y, 34, y, 2.0, metal);
            pen.Triangle(34, y - 2.5, 34, y + 2.5, 41, y, C(kRed));
            pen.Triangle(6, y - 4, 11, y, 6, y + 4, dark);
        }
        break;
    case 5:  // bombs
        pen.Disc(22, 12, 6, metal);
        pen.Line(10, 12, 28, 12, 4, metal);
        pen.Triangle(6, 6, 12, 12, 6, 18, dark);
        break;
    default: {  // guns: longer and heavier with the number
        // The barrel is 14 + 3 n long and its half width is 1 + (n % 3) * 0.6: for n 2 that is 20
        // pixels long with half width 2.2, running from x 18 to x 38.
        const double len = 14 + 3.0 * n, half = 1.0 + (n % 3) * 0.6;
        pen.Box(6, 8, 14, 9, dark);
        pen.Line(18, 12, 18 + len, 12, half, metal);
        pen.Box(static_cast<int>(18 + len) - 2, 12 - static_cast<int>(half) - 1, 3, static_cast<int>(2 * half) + 3, metal);
        if (n == 2 || n == 8) pen.Line(18, 17, 18 + len * 0.8, 17, 1.0, metal);  // twin barrels
        break;
    }
    }
    return 0;
}

int16_t DrawUnitForPanel(GFXOBJ16_MEMORY* picture, int type)
{
    // Rendered at 72 x 64, the size of the unit panel's picture recess; types from 30 up are drawn
    // at 62 instead of 56.
    const DEMO_LOOK look = DEMO_UnitLook(type);
    // Seen from above, heading right, on the dark ground of the panel.
    return DEMO_RenderLook(picture, 72, 64, type >= 30 ? 62 : 56, look, 90.0, 0, true);
}

// ---- the picture library -----------------------------------------------------------------------

// A requester window: a steel frame with a title strip, keyed corners.
void RequesterFrame(Pen& pen, uint32_t seed)
{
    // Every requester shares this frame: brushed metal, a double bevel and a rivet 5 pixels in
    // from each corner.
    const int w = pen.W(), h = pen.H();
    pen.Metal(0, 0, w, h, {120, 128, 136}, {70, 76, 84}, seed);
    pen.Bevel(0, 0, w, h, C(kSteelLight), C(kSteelDeep));
    pen.Bevel(1, 1, w - 2, h - 2, C({170, 176, 184}), C(kSteelDark));
    for (int x : {5, w - 8})
        for (int y : {5, h - 8}) pen.Rivet(x, y);
    // Cut corners, see-through.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4 - i; ++j) {
            // Each corner loses a triangle of 4 + 3 + 2 + 1 = 10 pixels.
            pen.Put(j, i, kKey);
            pen.Put(w - 1 - j, i, kKey);
            pen.Put(j, h - 1 - i, kKey);
            pen.Put(w - 1 - j, h - 1 - i, kKey);
        }
}

int16_t DrawUnitInfoRequester(GFXOBJ16_MEMORY* picture)
{
    // The recesses mark where the screen draws the type's name, its large picture and its values.
    if (Create(picture, 460, 360) != 0) return -1;
    Pen pen(picture);
    RequesterFrame(pen, 11);
    pen.Recess(45, 10, 267, 24, kReqFill);   // the type's name
    pen.Recess(18, 64, 320, 240, kRecess);   // the large picture
    pen.Recess(362, 80, 88, 211, kReqFill);  // the values
    if (ShadowLabel(picture, "Einheit", 358, 40, false, 20, plat::FW_BOLD, kAmber) != 0) return -1;
    return ShadowLabel(picture, "Daten", 362, 60, false, 14, plat::FW_BOLD, kText);
}

int16_t DrawEquipRequester(GFXOBJ16_MEMORY* picture)
{
    if (Create(picture, 472, 320) != 0) return -1;
    Pen pen(picture);
    RequesterFrame(pen, 12);
    pen.Recess(173, 8, 157, 26, kReqFill);   // the item's name
    pen.Recess(17, 56, 320, 240, kRecess);   // the item's picture
    pen.Recess(374, 100, 86, 156, kReqFill);  // its properties
    return ShadowLabel(picture, "Ausrüstung", 20, 14, false, 20, plat::FW_BOLD, kAmber);
}

int16_t DrawStoryRequester(GFXOBJ16_MEMORY* picture)
{
    if (Create(picture, 420, 330) != 0) return -1;
    Pen pen(picture);
    RequesterFrame(pen, 14);
    pen.Recess(37, 10, 160, 100, kRecess);   // the story picture
    pen.Recess(229, 98, 157, 24, kReqFill);  // the title
    pen.Recess(21, 160, 373, 96, kReqFill);  // six lines
    return ShadowLabel(picture, "Funkspruch", 229, 30, false, 24, plat::FW_BOLD, kAmber);
}

int16_t DrawInfoRequester(GFXOBJ16_MEMORY* picture, int h)
{
    // The height is also the metal's seed, so the 100-pixel and 45-pixel requesters get different
    // streaks.
    if (Create(picture, 310, h) != 0) return -1;
    Pen pen(picture);
    RequesterFrame(pen, static_cast<uint32_t>(h));
    pen.Recess(16, 5, 276, 33, kReqFill);  // the text
    return 0;
}

// The panel under the minimap when nothing is selected.
int16_t DrawEmptyPanel(GFXOBJ16_MEMORY* picture)
{
    // The same 138 x 151 size as the unit panel, which it replaces when nothing is selected.
    if (Create(picture, 138, 151) != 0) return -1;
    Pen pen(picture);
    pen.Metal(0, 0, 138, 151, {70, 76, 84}, {48, 52, 58}, 3);
    pen.Recess(6, 6, 126, 139, {26, 30, 34});
    if (Label(picture, "Keine", 69, 56, true, 14, plat::FW_BOLD, {130, 136, 144}) != 0) return -1;
    return Label(picture, "Auswahl", 69, 72, true, 14, plat::FW_BOLD, {130, 136, 144});
}

// The unit panel's ground: the unit picture goes to (7, 20), the pips to x 89 on rows 26, 35, 44,
// the numbers to x 81 and 107 on rows 63, 78, 100, 115, the bars to (27, 8) and (27, 134).
int16_t DrawUnitPanel(GFXOBJ16_MEMORY* picture)
{
    if (Create(picture, 138, 151) != 0) return -1;
    Pen pen(picture);
    pen.Metal(0, 0, 138, 151, {84, 90, 98}, {52, 56, 62}, 6);
    pen.Bevel(0, 0, 138, 151, C(kSteelLight), C(kSteelDeep));
    // The two thin recesses at rows 8 and 134 hold the bars named above.
    pen.Recess(27, 8, 84, 2, {16, 18, 20});
    pen.Recess(7, 20, 72, 64, kRecess);
    // The pips (rows 26 to 50) in one recess with "Zug" above it; the weapon, ammunition, motor
    // and fuel rows (63 to 125) in the other, each label in the free rows above its values.
    pen.Recess(78, 23, 56, 30, {24, 28, 32});
    pen.Recess(78, 54, 56, 74, {24, 28, 32});
    pen.Recess(27, 134, 84, 7, {16, 18, 20});
    pen.Recess(7, 88, 52, 26, {24, 28, 32});
    // Small labels over the value rows named in the comment on this function, and "Rang" under the
    // unit picture.
    const struct {
        const char* text;
        int x, y;
    } labels[] = {{"Zug", 81, 12}, {"Waffe", 81, 55}, {"Mun.", 81, 68}, {"Motor", 81, 90}, {"Sprit", 81, 105},
                  {"Rang", 48, 116}, {"/", 102, 78}, {"/", 102, 115}};
    for (const auto& l : labels)
        if (Label(picture, l.text, l.x, l.y, false, 9, plat::FW_NORMAL, {200, 204, 196}) != 0) return -1;
    return 0;
}

// The weapon panel's ground (140 x 161): four item slots of 35 pixels at x 22 and 85, y 40 and
// 78; the weapon at (56, 123), the move points at (23, 127), the range at (106, 127).
int16_t DrawWeaponPanel(GFXOBJ16_MEMORY* picture)
{
    // The four 36-pixel recesses frame the 35-pixel item slots with one pixel to spare.
    if (Create(picture, 140, 161) != 0) return -1;
    Pen pen(picture);
    pen.Metal(0, 0, 140, 161, {96, 102, 110}, {56, 60, 66}, 7);
    pen.Bevel(0, 0, 140, 161, C(kSteelLight), C(kSteelDeep));
    if (ShadowLabel(picture, "Ausrüstung", 70, 16, true, 13, plat::FW_BOLD, kAmber) != 0) return -1;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) pen.Recess(22 + 63 * c, 40 + 38 * r, 36, 36, kRecess);
    pen.Recess(20, 124, 12, 14, kRecess);
    pen.Recess(103, 124, 20, 14, kRecess);
    const struct {
        const char* text;
        int x;
    } labels[] = {{"Zug", 26}, {"Waffe", 80}, {"Weite", 113}};
    for (const auto& l : labels)
        if (Label(picture, l.text, l.x, 146, true, 10, plat::FW_NORMAL, {210, 214, 206}) != 0) return -1;
    return 0;
}

// The minimap's frame (140 x 161 at the screen's (494, 0)); the map goes to (23, 27), 96 x 96,
// the two switch buttons sit on the top edge.
int16_t DrawMinimapFrame(GFXOBJ16_MEMORY* picture)
{
    if (Create(picture, 140, 161) != 0) return -1;
    Pen pen(picture);
    pen.Metal(0, 0, 140, 161, {104, 110, 118}, {58, 62, 68}, 8);
    pen.Bevel(0, 0, 140, 161, C(kSteelLight), C(kSteelDeep));
    // A dark border around the map hole, then a sunken bevel around that.
    pen.Box(20, 24, 102, 102, C({10, 10, 12}));
    pen.Bevel(19, 23, 104, 104, C(kSteelDeep), C(kSteelLight));
    // The map area is left see-through.
    pen.Box(23, 27, 96, 96, kKey);
    for (int x : {6, 131})
        for (int y : {20, 150}) pen.Rivet(x, y);
    return ShadowLabel(picture, "Übersicht", 70, 136, true, 13, plat::FW_BOLD, kAmber);
}

// The side panel: the whole screen but the map area (7, 7, 480, 428), which the view draws.
int16_t DrawSidePanel(GFXOBJ16_MEMORY* picture)
{
    if (Create(picture, DEMO_PICTURE_WIDTH, DEMO_PICTURE_HEIGHT) != 0) return -1;
    Pen pen(picture);
    // The metal covers the whole 640 x 480 screen; the recesses below mark where each panel or bar
    // is drawn.
    pen.Metal(0, 0, 640, 480, {110, 118, 126}, {60, 66, 72}, 1998);
    // Seams between the plates.
    pen.Box(490, 0, 2, 480, C(kSteelDeep));
    pen.Box(0, 436, 490, 2, C(kSteelDeep));
    pen.Box(492, 320, 148, 1, C(kSteelDeep));
    // The map's recess.
    pen.Box(5, 5, 484, 432, C(kSteelDeep));
    pen.Bevel(4, 4, 486, 434, C(kSteelDeep), C(kSteelLight));
    // Blue-black rather than pure black, so the map area is not keyed out.
    pen.Box(7, 7, 480, 428, C({0, 0, 8}));
    // Minimap, weapon and unit panels.
    pen.Recess(494, 0, 140, 161, kRecess);
    pen.Recess(495, 164, 138, 151, kRecess);
    // The stock grid with its buttons.
    pen.Recess(502, 324, 126, 22, {34, 38, 44});
    // The stock grid: three columns 43 wide and two rows 42 high.
    pen.Recess(506, 349, 3 * 43, 2 * 42, kRecess);
    pen.Recess(502, 430, 126, 38, {34, 38, 44});
    // The unit icon bar and the command buttons.
    pen.Recess(8, 440, 9 * 38 - 2, 36, kRecess);
    pen.Recess(356, 439, 130, 39, {34, 38, 44});
    for (int x : {2, 484, 494, 634})
        for (int y : {2, 474}) pen.Rivet(x, y);
    // Below the stock's buttons, clear of the screen's bottom edge (descender included).
    if (ShadowLabel(picture, "Lager", 567, 468, true, 9, plat::FW_BOLD, kAmber) != 0) return -1;
    return 0;
}

// ---- the animation library ----------------------------------------------------------------------

// The effect row (2 .. 34) whose frames include the index, or -1.
int EffectRowOf(int32_t index)
{
    // Returns the first row from 2 to 34 whose frame range first .. last contains the index; rows
    // without a description are skipped.
    for (int row = 2; row <= 34; ++row) {
        const EFFECT_ENTRY* e = GetEffectDesc(row);
        if (e && e->first <= index && index <= e->last) return row;
    }
    return -1;
}

// One frame of a fireball that grows, cools and turns to smoke; t runs 0 .. 1.
void Explosion(Pen& pen, double t, uint32_t seed, bool flashOnly)
{
    // The same seed gives each call the same puff layout, so the frames of one effect row keep
    // their puffs in place while these grow, rise and change colour.
    const double cx = pen.W() / 2.0, cy = pen.H() / 2.0, full = pen.W() / 2.0 - 1;
    DEMO_RANDOM random(seed);
    // The fireball grows over the first 35 % of the effect: in a 48-pixel frame (full 23) its
    // radius goes from 5.75 at t 0 to 23 from t 0.35 on.
    const double grow = t < 0.35 ? t / 0.35 : 1.0;
    const double r = full * (0.25 + 0.75 * grow);
    const int puffs = 9;
    for (int i = 0; i < puffs; ++i) {
        const double a = 2 * DEMO_PI * i / puffs + random.NextSigned() * 0.4;
        const double d = r * (0.45 + 0.2 * random.NextSigned());
        // DEMO_Sine of a + π / 2 serves as the cosine, placing the puffs around the centre; they
        // also rise by up to 0.3 full as t grows.
        const double px = cx + d * DEMO_Sine(a + DEMO_PI / 2), py = cy + d * DEMO_Sine(a) - t * full * 0.3;
        const double pr = r * (0.42 + 0.1 * random.NextSigned());
        // Fire colours up to t 0.4, then smoke colours.
        Rgb3 colour = t < 0.4 ? Mix({250, 150, 30}, {200, 60, 20}, static_cast<int>(t * 100), 40)
                              : Mix({120, 60, 30}, {70, 66, 64}, static_cast<int>((t - 0.4) * 100), 60);
        if (flashOnly) colour = {250, 200, 80};
        pen.Disc(px, py, pr, C(colour));
    }
    if (t < 0.7) {
        // The hot core shrinks as t grows and is skipped once its radius falls to 0.5 or less.
        const double core = r * (0.55 - 0.6 * t);
        if (core > 0.5) {
            pen.Disc(cx, cy, core, C({250, 200, 60}));
            pen.Disc(cx, cy, core * 0.55, C({255, 250, 210}));
        }
    }
    // Sparks flying out.
    if (t < 0.6)
        for (int i = 0; i < 8; ++i) {
            const double a = 2 * DEMO_PI * i / 8 + 0.3;
            const double d = full * (0.5 + 0.5 * t) * (0.8 + 0.2 * random.NextSigned());
            pen.Disc(cx + d * DEMO_Sine(a + DEMO_PI / 2), cy + d * DEMO_Sine(a), 1.2, C({255, 230, 120}));
        }
}

// A muzzle flash or a small puff of smoke; t runs 0 .. 1.
void Flash(Pen& pen, double t)
{
    // The first 30 % is a flash of six rays around a bright core; after that a grey puff grows and
    // rises 3 t pixels.
    const double cx = pen.W() / 2.0, cy = pen.H() / 2.0, full = pen.W() / 2.0 - 1;
    if (t < 0.3) {
        const double r = full * (0.6 + t);
        for (int i = 0; i < 6; ++i) {
            const double a = 2 * DEMO_PI * i / 6;
            pen.Line(cx, cy, cx + r * DEMO_Sine(a + DEMO_PI / 2), cy + r * DEMO_Sine(a), 1.5, C({255, 210, 80}));
        }
        pen.Disc(cx, cy, full * 0.45, C({255, 240, 170}));
    } else {
        const double r = full * (0.3 + 0.5 * t);
        pen.Disc(cx, cy - t * 3, r, C(Mix({150, 146, 140}, {90, 88, 86}, static_cast<int>(t * 10), 10)));
        pen.Disc(cx - r * 0.3, cy - t * 3 - r * 0.2, r * 0.5, C({170, 166, 160}));
    }
}

// A looping flame or smoke column, phase 0 .. 7.
void Flame(Pen& pen, int phase, bool smoke)
{
    // Five blobs at phases 1.7 apart each rise 3 pixels a step and wrap every 24 rows, so a blob
    // is at the same height in phase p and in p + 8.
    const double cx = pen.W() / 2.0, base = pen.H() - 3.0;
    for (int i = 0; i < 5; ++i) {
        const double lift = (phase + i * 1.7);
        const double y = base - (static_cast<int>(lift * 3) % 24);
        const double x = cx + 4 * DEMO_Sine(lift * 0.9 + i);
        // Blobs shrink as they rise: 6 pixels at the base, about 2 near the top.
        const double r = 6 - (base - y) / 6.0;
        if (r <= 0.5) continue;
        const Rgb3 c = smoke ? Mix({110, 106, 100}, {60, 58, 56}, static_cast<int>(base - y), 24)
                             : Mix({255, 220, 90}, {200, 50, 20}, static_cast<int>(base - y), 24);
        pen.Disc(x, y, r, C(c));
    }
    // Only fire gets a bright spot at its base.
    if (!smoke) pen.Disc(cx, base - 2, 4, C({255, 240, 170}));
}

// Picks the look of an animation frame from its index: effect rows first, then the eight-frame
// loops, then still scorch marks.
int16_t DrawAnimFrame(GFXOBJ16_MEMORY* picture, int32_t index)
{
    const int row = EffectRowOf(index);
    if (row >= 0) {
        const EFFECT_ENTRY* e = GetEffectDesc(row);
        const int span = e->last - e->first;
        // t is the frame's place within its row, 0 .. 1; a row of a single frame gets 0.
        const double t = span > 0 ? static_cast<double>(index - e->first) / span : 0.0;
        if (row == 30 || row == 23) {  // shots leaving the muzzle
            const int size = row == 30 ? 24 : 32;
            if (Create(picture, size, size) != 0) return -1;
            Pen pen(picture);
            Flash(pen, t);
            return 0;
        }
        // Hit effects start at t 0.45, so they show only the later, smokier half of an explosion.
        if (row >= 31) {  // smoke and sparks of hits
            if (Create(picture, 32, 32) != 0) return -1;
            Pen pen(picture);
            Explosion(pen, 0.45 + 0.55 * t, static_cast<uint32_t>(row * 977), false);
            return 0;
        }
        // Explosion rows below 12 are 48 pixels square, the later ones 64.
        const int size = row < 12 ? 48 : 64;
        if (Create(picture, size, size) != 0) return -1;
        Pen pen(picture);
        Explosion(pen, t, static_cast<uint32_t>(row * 7919), false);
        return 0;
    }
    if (index < 104) {  // eight-frame loops: fires and smoke columns
        if (Create(picture, 32, 32) != 0) return -1;
        Pen pen(picture);
        // Each block of eight indexes is one loop; blocks alternate, fire for an even block and
        // smoke for an odd one (indexes 8 .. 15 are smoke).
        Flame(pen, index % 8, (index / 8) % 2 == 1);
        return 0;
    }
    // Still frames: scorch marks.
    if (Create(picture, 24, 24) != 0) return -1;
    Pen pen(picture);
    // Seeded with the index, so each still frame gets its own blot pattern.
    DEMO_RANDOM random(static_cast<uint32_t>(index));
    for (int i = 0; i < 6; ++i)
        pen.Disc(12 + 5 * random.NextSigned(), 12 + 5 * random.NextSigned(), 3 + 2 * (random.NextSigned() + 1),
                 C({40, 34, 30}));
    return 0;
}

// ---- the patch library ------------------------------------------------------------------------

// The game menu: the buttons at (28, 14 + 38 n) in the order load, save, leave, main menu; OK at
// (298, 171).
// The game menu: the in-game one with four entries, the campaign map's with three (its OK button
// stands higher).
int16_t DrawGameMenu(GFXOBJ16_MEMORY* picture, bool campaignMap = false)
{
    // A 350 x 220 requester; each entry has a 50 x 41 recess for its button and a strip for its
    // name.
    if (Create(picture, 350, 220) != 0) return -1;
    Pen pen(picture);
    RequesterFrame(pen, 35);
    const char* const entries[4] = {"Spiel laden", "Spiel speichern",
                                    campaignMap ? "Feldzug verlassen" : "Mission verlassen", "Hauptmenü"};
    const int count = campaignMap ? 3 : 4;
    for (int n = 0; n < count; ++n) {
        pen.Recess(26, 12 + 38 * n, 50, 41, kRecess);
        pen.Recess(84, 18 + 38 * n, 200, 26, {40, 44, 50});
        if (ShadowLabel(picture, entries[n], 92, 21 + 38 * n, false, 17, plat::FW_BOLD, kText) != 0) return -1;
    }
    // The OK recess sits at y 169 under four entries and at y 131 under three.
    pen.Recess(296, campaignMap ? 131 : 169, 43, 43, kRecess);
    return ShadowLabel(picture, "Spielmenü", 28, 180, false, 22, plat::FW_BOLD, kAmber);
}

int16_t DrawCarryMark(GFXOBJ16_MEMORY* picture)
{
    // A green tick on a dark green square, 9 pixels across.
    if (Create(picture, 9, 9) != 0) return -1;
    Pen pen(picture);
    pen.Box(0, 0, 9, 9, C({10, 40, 14}));
    pen.Line(1.5, 4.5, 3.5, 7, 1.0, C(kGreen));
    pen.Line(3.5, 7, 7.5, 1.5, 1.0, C(kGreen));
    return 0;
}

// The mark of each cell the weapon reaches: its top-left corner sits on the cell's centre, so it
// fills the lower-right quarter of the cell with an orange frame over an open grid that lets the
// ground show through.
int16_t DrawRangeMarker(GFXOBJ16_MEMORY* picture)
{
    if (Create(picture, 24, 24) != 0) return -1;
    Pen pen(picture);
    const uint16_t orange = C({255, 140, 30});
    // Every fourth diagonal is orange; the pixels between stay keyed, so the ground shows through.
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 22; ++x)
            if ((x + y) % 4 == 0) pen.Put(x, y, orange);
    pen.Frame(0, 0, 24, 24, 1, C({90, 30, 0}));
    pen.Frame(1, 1, 22, 22, 2, orange);
    return 0;
}

int16_t WriteLibrary(const char* fileName, int32_t count, int16_t (*draw)(GFXOBJ16_MEMORY*, int32_t))
{
    // Kept for the whole loop so every picture of the library draws with the same font cache.
    FontCache fonts;
    // Sized before drawing and kept until the write, because each block points into its picture's
    // buffer.
    std::vector<GFXOBJ16_MEMORY> pictures(static_cast<size_t>(count));
    std::vector<FCF_BLOCK> blocks;
    for (int32_t i = 0; i < count; ++i) {
        GFXOBJ16_MEMORY& picture = pictures[static_cast<size_t>(i)];
        // Stops at the first picture that fails: the log names the index and the file, and nothing
        // is written.
        if (draw(&picture, i) != 0) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteLibrary: Cannot draw picture %d of <%s>.", static_cast<int>(i), fileName);
            return -1;
        }
        blocks.push_back({picture.GetBuffer(), GFXSYS_PictureBytes(picture.GetBuffer())});
    }
    return FCF_WriteBCF(fileName, blocks.data(), count);
}

}  // namespace

// Draws picture `index` of the button library: layout buttons first, then markers, digits, icons
// and small panel pictures; -1 for a null picture or an index outside the library.
int16_t DEMO_DrawOngameButton(GFXOBJ16_MEMORY* picture, int32_t index)
{
    if (!picture || index < 0 || index >= DEMO_MISBUT_PICTURES) return -1;
    Look look = LOOK_NORMAL;
    // A layout record wins, so an index named by a button record is drawn as a button even if it
    // also falls in a marker range.
    if (const CLICKIT_RECORD* record = FindButton(index, &look)) return DrawButton(picture, *record, look);

    if (index == DEMO_MISBUT_CREW_MARKER) return DrawCrewMarker(picture);
    // The index just before each attack marker gets the same crosshairs.
    if (index == DEMO_MISBUT_ATTACK_MARKER - 1 || index == DEMO_MISBUT_ATTACK_MARKER) return DrawAttackMarker(picture, 48);
    if (index == DEMO_MISBUT_ATTACK_MARKER_SMALL - 1 || index == DEMO_MISBUT_ATTACK_MARKER_SMALL)
        return DrawAttackMarker(picture, 24);
    if (index >= DEMO_MISBUT_MOVE_MARKER && index < DEMO_MISBUT_MOVE_MARKER + DEMO_MISBUT_MOVE_MARKERS)
        return DrawMoveMarker(picture, index - DEMO_MISBUT_MOVE_MARKER);
    if (index == DEMO_MISBUT_TAKEOVER_MARKER) return DrawTakeOverMarker(picture, 48);
    if (index == DEMO_MISBUT_TAKEOVER_MARKER_SMALL) return DrawTakeOverMarker(picture, 24);
    if (index >= DEMO_MISBUT_DIGITS_LIGHT && index < DEMO_MISBUT_DIGITS_LIGHT + 10)
        return DrawDigit(picture, index - DEMO_MISBUT_DIGITS_LIGHT, true);
    if (index >= DEMO_MISBUT_DAMAGE_ICONS && index < DEMO_MISBUT_DAMAGE_ICONS + 3 * DAMAGE_CATEGORIES) {
        const int n = index - DEMO_MISBUT_DAMAGE_ICONS;
        // Three icons per category: n 5, for example, gives category 1 at level 2.
        return DrawDamageIcon(picture, n / 3, n % 3);
    }
    if (index >= DEMO_MISBUT_DIGITS_DARK && index < DEMO_MISBUT_DIGITS_DARK + 10)
        return DrawDigit(picture, index - DEMO_MISBUT_DIGITS_DARK, false);
    if (index == DEMO_MISBUT_FRAME) {
        if (Create(picture, 36, 36) != 0) return -1;
        Pen pen(picture);
        pen.Frame(0, 0, 36, 36, 1, C({40, 30, 8}));
        pen.Frame(1, 1, 34, 34, 2, C(kAmber));
        // Open where the unit bar draws the icon's number (7 x 10 at the top left) and its
        // allowance marks (x 1 to 15, y 25 to 32), so the frame hides neither.
        pen.Box(0, 0, 8, 11, kKey);
        pen.Box(0, 24, 17, 10, kKey);
        return 0;
    }
    if (index == DEMO_MISBUT_MARK_MOVE) return DrawPlain(picture, 5, 8, kGreen, kGreenDark);
    if (index == DEMO_MISBUT_MARK_FIRE) return DrawPlain(picture, 5, 8, kRed, kRedDark);
    if (index == DEMO_MISBUT_MARK_OTHER) return DrawPlain(picture, 5, 8, kYellow, kYellowDark);
    // One box per player colour, from DEMO_MISBUT_OWNER up to but not including the neutral box.
    if (index >= DEMO_MISBUT_OWNER && index < DEMO_MISBUT_OWNER_NEUTRAL)
        return DrawOwnerBox(picture, PLAYER_COLOURS[index - DEMO_MISBUT_OWNER], false);
    if (index == DEMO_MISBUT_OWNER_NEUTRAL) return DrawOwnerBox(picture, 0, true);
    if (index == DEMO_MISBUT_SELECTION) return DrawSelectionMarker(picture);
    // Each player slot's opportunity-fire mark sits at the index OPFIRE_MARKER_PICTURES gives for
    // it, drawn in that player's colour.
    for (int p = 0; p < PLAYER_SLOTS; ++p)
        if (OPFIRE_MARKER_PICTURES[p] == index) return DrawOpfireMark(picture, PLAYER_COLOURS[p]);
    if (index >= DEMO_MISBUT_SEATS && index < DEMO_MISBUT_SEATS + 3) return DrawSeat(picture, index - DEMO_MISBUT_SEATS);
    if (index >= DEMO_MISBUT_PIPS && index < DEMO_MISBUT_PIPS + 9) {
        // Fire, move, other; each available, used, not available.
        const Rgb3 colours[3] = {kRed, kGreen, kYellow};
        const int n = index - DEMO_MISBUT_PIPS;
        // n / 3 picks fire, move or other; n % 3 picks available, used or not available.
        return DrawPip(picture, colours[n / 3], n % 3);
    }
    if (index == DEMO_MISBUT_RANK) return DrawStar(picture);
    if (index >= DEMO_MISBUT_WEAPONS && index < DEMO_MISBUT_WEAPONS + DEMO_MISBUT_WEAPON_COUNT)
        return DrawWeapon(picture, index - DEMO_MISBUT_WEAPONS);
    if (index >= DEMO_MISBUT_UNITS && index - DEMO_MISBUT_UNITS < UNIT_TYPES)
        return DrawUnitForPanel(picture, index - DEMO_MISBUT_UNITS);
    // Every other index gets a 4 x 4 see-through picture, so the library still holds its full
    // count.
    return Create(picture, 4, 4);
}

// Only pictures 0 .. 8 and 13 have content; other indexes inside the library are 4 x 4 blanks, and
// negative or too large indexes give -1.
int16_t DEMO_DrawOngamePicture(GFXOBJ16_MEMORY* picture, int32_t index)
{
    if (!picture) return -1;
    switch (index) {
    case 0: return DrawSidePanel(picture);
    case 1: return DrawUnitInfoRequester(picture);
    case 2: return DrawEquipRequester(picture);
    case 3: return DrawEmptyPanel(picture);
    case 4: return DrawStoryRequester(picture);
    case 5: return DrawInfoRequester(picture, 100);
    case 6: return DrawUnitPanel(picture);
    case 7: return DrawWeaponPanel(picture);
    case 8: return DrawMinimapFrame(picture);
    // The short info requester, 45 rows high against picture 5's 100.
    case 13: return DrawInfoRequester(picture, 45);
    default: return index >= 0 && index < DEMO_MISPIC_PICTURES ? Create(picture, 4, 4) : -1;
    }
}

int16_t DEMO_DrawOngameAnim(GFXOBJ16_MEMORY* picture, int32_t index)
{
    if (!picture || index < 0 || index >= DEMO_MISANIM_PICTURES) return -1;
    return DrawAnimFrame(picture, index);
}

// The campaign map's variant of the game menu, with three entries.
int16_t DEMO_DrawMapMenu(GFXOBJ16_MEMORY* picture) { return picture ? DrawGameMenu(picture, true) : -1; }

// Indexes 0 .. 3 only; any other index gives -1.
int16_t DEMO_DrawPatch(GFXOBJ16_MEMORY* picture, int32_t index)
{
    if (!picture) return -1;
    switch (index) {
    case 0: return DrawGameMenu(picture);
    case 1: return DrawCarryMark(picture);
    case 2: return DrawCrewMarker(picture);
    case 3: return DrawRangeMarker(picture);
    default: return -1;
    }
}

// Each writer draws its whole library through WriteLibrary with the matching Draw function and
// count.
int16_t DEMO_WriteOngameButtons(const char* fileName)
{
    return WriteLibrary(fileName, DEMO_MISBUT_PICTURES, DEMO_DrawOngameButton);
}

int16_t DEMO_WriteOngamePictures(const char* fileName)
{
    return WriteLibrary(fileName, DEMO_MISPIC_PICTURES, DEMO_DrawOngamePicture);
}

int16_t DEMO_WriteOngameAnims(const char* fileName)
{
    return WriteLibrary(fileName, DEMO_MISANIM_PICTURES, DEMO_DrawOngameAnim);
}

int16_t DEMO_WritePatches(const char* fileName)
{
    return WriteLibrary(fileName, DEMO_PATCHA_PICTURES, DEMO_DrawPatch);
}
