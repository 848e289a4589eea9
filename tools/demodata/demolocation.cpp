/*
 * Draws the campaign map's location pictures and writes them as one BCF library. Place describes
 * each place kind as a series of shape tests on a plate of radius 1, and every shape that holds
 * paints over the ones before it. DrawPlace samples that plate for each pixel inside a disc of
 * radius 36 and tints it by look: open with a pulsing amber ring, closed faded to grey, or marked
 * in red. It then adds the ring and a dark outline. DEMO_DrawLocationPicture maps an index to one
 * of these plates, an arrow, a digit or a small see-through filler, and DEMO_WriteLocationPictures
 * draws every index in order and writes them together.
 */
#include "demolocation.h"

#include <vector>

#include "demomath.h"
#include "demopic.h"
#include "fcfwrite.h"
#include "gfxsys.h"
#include "logsys.h"
#include "text.h"

namespace {

struct Rgb {
    int r, g, b;
};

// A point of the plate.
struct P2 {
    double u, v;
};

// Keeps only the last colour handed to it. When no shape hits, set stays false and the caller
// keeps its grass colour.
struct Paint {
    bool set = false;
    Rgb c{};
    void operator()(const Rgb& colour)
    {
        set = true;
        c = colour;
    }
};

bool Box(double u, double v, double u0, double v0, double u1, double v1) { return u >= u0 && u <= u1 && v >= v0 && v <= v1; }
bool Disc(double u, double v, double cu, double cv, double r) { return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= r * r; }
bool Ellipse(double u, double v, double cu, double cv, double ru, double rv)
{
    const double a = (u - cu) / ru, b = (v - cv) / rv;
    return a * a + b * b <= 1.0;
}
// Inside the triangle with its apex at (au, av) and its base from (u0, bv) to (u1, bv) below it.
bool Peak(double u, double v, double au, double av, double u0, double u1, double bv)
{
    if (v < av || v > bv) return false;
    // t runs from 0 at the apex to 1 at the base, and the allowed u range widens linearly toward
    // [u0, u1]. For apex (0, -0.5) and base -0.5 .. 0.5 at v 0.5, the row v = 0 gives t 0.5 and
    // allows u from -0.25 to 0.25.
    const double t = (v - av) / (bv - av);
    return u >= au + (u0 - au) * t && u <= au + (u1 - au) * t;
}
// A roof: the triangle over [u0, u1] from v0 (eaves) up to v0 - h (ridge).
bool Roof(double u, double v, double u0, double u1, double v0, double h)
{
    // The apex sits above the middle of the eaves. For u0 -0.3, u1 0.3, v0 0 and h 0.2, the ridge
    // is at (0, -0.2).
    return Peak(u, v, (u0 + u1) / 2, v0 - h, u0, u1, v0);
}
bool Band(double u, double v, double u0, double v0, double u1, double v1, double half)
{
    // t is the point's projection onto the segment, and values outside 0 .. 1 are refused, so the
    // band has square ends. With the segment (-1, 0)-(1, 0) and half 0.1, the point (0, 0.05)
    // gives t 0.5 and a distance of 0.05, which is inside.
    const double du = u1 - u0, dv = v1 - v0, len2 = du * du + dv * dv;
    double t = ((u - u0) * du + (v - v0) * dv) / len2;
    if (t < 0 || t > 1) return false;
    const double pu = u0 + t * du - u, pv = v0 + t * dv - v;
    return pu * pu + pv * pv <= half * half;
}

// The colours have 8-bit channels and are turned into 565 pixels only by Pixel.
const Rgb kGrass{92, 124, 58}, kGrassDark{62, 90, 40}, kRock{120, 112, 100}, kRockDark{84, 78, 70}, kSnow{236, 236, 240};
const Rgb kRoad{150, 120, 80}, kWall{200, 186, 150}, kRoofRed{170, 60, 40}, kWater{50, 96, 170}, kWaterLight{90, 140, 200};
const Rgb kStone{150, 146, 138}, kStoneDark{100, 96, 90}, kTree{40, 96, 40}, kTreeLight{70, 130, 56}, kCanvas{176, 160, 110};
const Rgb kSteel{170, 174, 180}, kDark{40, 40, 44}, kWhite{236, 236, 230}, kRed{200, 40, 30}, kAsphalt{88, 88, 92};
const Rgb kSmoke{150, 150, 150}, kWood{130, 90, 50};

// The place of kind k at plate point (u, v), u right, v down, the plate of radius 1.
Paint Place(int kind, double u, double v)
{
    Paint p;
    // Within each case, the shapes tested later lie on top. In the village, the roof is tested
    // after the wall and so covers its top.
    switch (kind) {
    case 0:  // mountain pass: two peaks with snow, a road through the saddle
        if (Peak(u, v, -0.42, -0.62, -1.0, 0.2, 0.55)) p(v < -0.3 ? kSnow : (u < -0.42 ? kRock : kRockDark));
        if (Peak(u, v, 0.45, -0.5, -0.15, 1.0, 0.55)) p(v < -0.22 ? kSnow : (u < 0.45 ? kRock : kRockDark));
        if (Band(u, v, 0.0, 0.95, -0.05, 0.5, 0.07) || Band(u, v, -0.05, 0.5, 0.05, 0.1, 0.06)) p(kRoad);
        break;
    case 1:  // village: three houses with red roofs along a path
        if (Band(u, v, -0.9, 0.45, 0.9, 0.35, 0.07)) p(kRoad);
        for (const P2& h : {P2{-0.55, -0.05}, P2{0.05, -0.25}, P2{0.45, 0.1}}) {
            if (Box(u, v, h.u - 0.22, h.v, h.u + 0.22, h.v + 0.3)) p(kWall);
            if (Box(u, v, h.u - 0.05, h.v + 0.14, h.u + 0.05, h.v + 0.3)) p(kWood);
            if (Roof(u, v, h.u - 0.28, h.u + 0.28, h.v + 0.02, 0.26)) p(kRoofRed);
        }
        break;
    case 2:  // forest camp: trees around two tents
        for (const P2& t : {P2{-0.55, -0.4}, P2{0.5, -0.45}, P2{-0.65, 0.3}, P2{0.6, 0.35}, P2{0.0, -0.7}, P2{0.1, 0.65}}) {
            if (Disc(u, v, t.u, t.v, 0.26)) p(kTree);
            if (Disc(u, v, t.u - 0.07, t.v - 0.07, 0.12)) p(kTreeLight);
        }
        if (Peak(u, v, -0.2, -0.2, -0.45, 0.05, 0.25)) p(kCanvas);
        if (Peak(u, v, 0.25, -0.1, 0.02, 0.48, 0.3)) p(kCanvas);
        if (Peak(u, v, 0.25, 0.05, 0.18, 0.32, 0.3)) p(kDark);
        break;
    case 3:  // harbour: quay, pier and a ship on the water
        // Water fills everything below v 0.05. Beyond v 0.3, every fifth integer step of (u + 2) *
        // 9 + v * 3 is lighter. Adding 2 keeps the value positive so the cast truncates the same
        // way across the plate.
        if (v > 0.05) p(v > 0.3 && static_cast<int>((u + 2) * 9 + v * 3) % 5 == 0 ? kWaterLight : kWater);
        if (Box(u, v, -1, -0.05, 1, 0.08)) p(kStone);
        if (Box(u, v, -0.12, 0.05, 0.02, 0.7)) p(kWood);
        if (Ellipse(u, v, 0.45, 0.45, 0.32, 0.12)) p(kSteel);
        if (Box(u, v, 0.38, 0.3, 0.55, 0.42)) p(kWhite);
        for (const double h : {-0.6, -0.15, 0.35})
            if (Box(u, v, h - 0.18, -0.5, h + 0.18, -0.12)) p(h < 0 ? kWall : kStoneDark);
        break;
    case 4:  // bridge: a river and the road across it
        if (Band(u, v, -1.0, -0.6, 1.0, 0.6, 0.28)) p(kWater);
        if (Band(u, v, -1.0, -0.6, 1.0, 0.6, 0.12) && static_cast<int>((u + 2) * 10) % 3 == 0) p(kWaterLight);
        if (Band(u, v, -0.6, 0.7, 0.6, -0.7, 0.1)) p(kRoad);
        if (Band(u, v, -0.3, 0.35, 0.3, -0.35, 0.16)) p(kStoneDark);
        if (Band(u, v, -0.3, 0.35, 0.3, -0.35, 0.1)) p(kStone);
        break;
    case 5:  // airfield: a runway with markings, a hangar and a plane
        if (Box(u, v, -0.95, 0.05, 0.95, 0.4)) p(kAsphalt);
        if (Box(u, v, -0.85, 0.2, 0.85, 0.25) && static_cast<int>((u + 1) * 8) % 2 == 0) p(kWhite);
        if (Box(u, v, -0.6, -0.55, -0.05, -0.2)) p(kStoneDark);
        if (Ellipse(u, v, -0.32, -0.55, 0.28, 0.1)) p(kStone);
        if (Ellipse(u, v, 0.45, -0.3, 0.32, 0.06) || Ellipse(u, v, 0.5, -0.3, 0.07, 0.3)) p(kSteel);
        break;
    case 6:  // fortress: walls with four towers and a flag
        if (Box(u, v, -0.62, -0.62, 0.62, 0.62)) p(kStoneDark);
        if (Box(u, v, -0.5, -0.5, 0.5, 0.5)) p(kGrassDark);
        for (const double tu : {-0.62, 0.62})
            for (const double tv : {-0.62, 0.62}) {
                if (Disc(u, v, tu, tv, 0.22)) p(kStoneDark);
                if (Disc(u, v, tu, tv, 0.15)) p(kStone);
            }
        if (Box(u, v, -0.2, -0.2, 0.2, 0.2)) p(kStone);
        if (Box(u, v, -0.02, -0.55, 0.02, -0.2)) p(kDark);
        if (Peak(u, v, 0.0, -0.55, 0.0, 0.0, -0.55) || Box(u, v, 0.02, -0.55, 0.3, -0.4)) p(kRed);
        break;
    case 7:  // town: blocks of houses between streets
        for (int i = -2; i <= 1; ++i)
            for (int j = -2; j <= 1; ++j) {
                const double u0 = i * 0.42 + 0.06, v0 = j * 0.42 + 0.06;
                // For a negative sum, (i + j) % 2 is -1, which is still true. Every odd sum is
                // therefore red: for example i -2, j 1 gives -1 and a red roof.
                if (Box(u, v, u0, v0, u0 + 0.32, v0 + 0.32)) p((i + j) % 2 ? kRoofRed : kStoneDark);
                if (Box(u, v, u0 + 0.04, v0 + 0.04, u0 + 0.14, v0 + 0.14)) p(kWall);
            }
        break;
    case 8:  // factory: a long hall with saw-tooth roof and a smoking chimney
        if (Box(u, v, -0.75, -0.1, 0.55, 0.45)) p(kStoneDark);
        for (int i = 0; i < 4; ++i)
            if (Peak(u, v, -0.75 + 0.325 * i, -0.3, -0.75 + 0.325 * i, -0.425 + 0.325 * i, -0.1)) p(kStone);
        if (Box(u, v, 0.6, -0.6, 0.75, 0.45)) p(kRoofRed);
        if (Disc(u, v, 0.7, -0.75, 0.12) || Disc(u, v, 0.55, -0.88, 0.1) || Disc(u, v, 0.35, -0.92, 0.08)) p(kSmoke);
        break;
    case 9:  // fuel depot: three tanks and a pipe
        if (Band(u, v, -0.8, 0.5, 0.8, 0.5, 0.04)) p(kDark);
        for (const double t : {-0.55, 0.0, 0.55}) {
            if (Disc(u, v, t, 0.0, 0.27)) p(kStoneDark);
            if (Disc(u, v, t, 0.0, 0.23)) p(kSteel);
            if (Disc(u, v, t, 0.0, 0.1)) p(kRed);
        }
        break;
    case 10:  // radar station: a dish on a mast beside a hut
        if (Box(u, v, 0.2, 0.05, 0.7, 0.45)) p(kWall);
        if (Roof(u, v, 0.14, 0.76, 0.07, 0.2)) p(kStoneDark);
        if (Box(u, v, -0.38, -0.2, -0.3, 0.55)) p(kDark);
        // The dish is a crescent: the large ellipse with a smaller ellipse, set 0.1 higher, cut
        // out of it.
        if (Ellipse(u, v, -0.34, -0.4, 0.45, 0.22) && !Ellipse(u, v, -0.34, -0.5, 0.42, 0.16)) p(kWhite);
        if (Disc(u, v, -0.34, -0.35, 0.05)) p(kRed);
        break;
    case 11:  // lake with trees on its shore
        if (Ellipse(u, v, 0.0, 0.05, 0.7, 0.45)) p(kWater);
        if (Ellipse(u, v, -0.15, -0.05, 0.3, 0.12)) p(kWaterLight);
        for (const P2& t : {P2{-0.75, -0.45}, P2{0.7, -0.5}, P2{0.6, 0.6}, P2{-0.5, 0.65}})
            if (Disc(u, v, t.u, t.v, 0.2)) p(kTree);
        break;
    case 12:  // ruins: broken walls and rubble
        if (Box(u, v, -0.6, -0.5, 0.2, -0.38) || Box(u, v, -0.6, -0.5, -0.48, 0.3) || Box(u, v, 0.3, -0.1, 0.65, 0.02))
            p(kStoneDark);
        if (Box(u, v, -0.2, 0.15, 0.1, 0.3) || Box(u, v, 0.35, 0.3, 0.5, 0.55)) p(kStone);
        for (const P2& r : {P2{-0.1, -0.1}, P2{0.15, 0.45}, P2{-0.35, 0.55}, P2{0.5, -0.45}})
            if (Disc(u, v, r.u, r.v, 0.09)) p(kStone);
        if (Disc(u, v, 0.0, -0.1, 0.05)) p(kDark);
        break;
    // An unknown kind paints nothing, so its plate stays plain grass.
    default: break;
    }
    return p;
}

uint16_t Pixel(const Rgb& c)
{
    const uint16_t p = DEMO_Rgb565(c.r, c.g, c.b);
    // 0 is the see-through key, so a colour that converts to 0 is lifted to a near-black that is
    // not 0. Drawn black thus stays visible.
    return p == 0 ? uint16_t(0x0841) : p;
}

Rgb Grey(const Rgb& c)
{
    // Lightness is weighted 3:5:2 and mixed one part to two with a light grey. kGrass (92, 124,
    // 58) gives l 101 and then (107, 107, 108).
    const int l = (c.r * 3 + c.g * 5 + c.b * 2) / 10;
    return {(l + 2 * 110) / 3, (l + 2 * 110) / 3, (l + 2 * 112) / 3};
}

enum Look { LOOK_OPEN, LOOK_CLOSED, LOOK_MARKED };

// The plate with the place, and the ring of the look; phase 0 .. 7 pulses the open ring.
int16_t DrawPlace(GFXOBJ16_MEMORY* picture, int kind, Look look, int phase)
{
    const int w = DEMO_LOCATION_WIDTH, h = DEMO_LOCATION_HEIGHT;
    if (picture->Create(0, 0, w, h) != 0) return -1;
    uint16_t* pixels = picture->GetPixels();
    const uint16_t pitch = picture->GetPitch();
    const double cx = w / 2.0, cy = h / 2.0, radius = 36.0;
    // The ring pulses from dull to bright amber and back.
    const int pulse = phase < 4 ? phase : 8 - phase;
    const Rgb ring = look == LOOK_OPEN ? Rgb{170 + 20 * pulse, 120 + 22 * pulse, 40 + 10 * pulse}
                                       : (look == LOOK_MARKED ? Rgb{170, 40, 30} : Rgb{110, 110, 110});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Sampling at pixel centres keeps the disc symmetric about the picture's centre.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = dx * dx + dy * dy;
            const double u = dx / radius, v = dy / radius;
            uint16_t colour = 0;
            // The open ring reaches 5 pixels past the plate and the others reach 3, so open places
            // look larger.
            const double ringOut = look == LOOK_OPEN ? radius + 5 : radius + 3;
            if (d <= radius * radius) {
                // The dark grass speckle comes from integer steps of the shifted u and v. The
                // shift by 2 keeps both positive for the cast.
                Rgb c = (static_cast<int>((u + 2) * 13) + static_cast<int>((v + 2) * 7)) % 5 == 0 ? kGrassDark : kGrass;
                const Paint p = Place(kind, u, v);
                if (p.set) c = p.c;
                if (look == LOOK_CLOSED) c = Grey(c);
                // Red is drawn toward 140 while green and blue drop to three quarters. kGrass
                // becomes (104, 93, 43).
                if (look == LOOK_MARKED) c = {(c.r * 3 + 140) / 4, c.g * 3 / 4, c.b * 3 / 4};
                colour = Pixel(c);
            } else if (d <= ringOut * ringOut) {
                // The first 1.5 pixels past the plate form a dark line, then the ring colour runs
                // to ringOut, then a 1.2-pixel dark outline follows, and everything beyond stays
                // 0.
                colour = Pixel(d <= (radius + 1.5) * (radius + 1.5) ? Rgb{20, 18, 14} : ring);
            } else if (d <= (ringOut + 1.2) * (ringOut + 1.2)) {
                colour = Pixel({20, 18, 14});
            }
            *GFXSYS_PixelAddress16(pixels, x, y, pitch) = colour;
        }
    return 0;
}

int16_t DrawArrow(GFXOBJ16_MEMORY* picture, bool up)
{
    if (picture->Create(0, 0, 10, 12) != 0) return -1;
    uint16_t* pixels = picture->GetPixels();
    const uint16_t pitch = picture->GetPitch();
    const Rgb fill = up ? Rgb{60, 200, 70} : Rgb{220, 50, 40}, rim = {16, 16, 16};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 10; ++x) {
            // The down arrow mirrors v, so one shape serves both directions.
            const double u = x + 0.5, v = up ? y + 0.5 : 11.5 - y;
            bool inside = false, edge = false;
            if (v < 6.5) {
                // The head's half-width grows from 0 to 5 over v 0 to 6.5. Pixels within 1.2 of a
                // slanted side, or below v 5.6, form the rim.
                const double half = v * 5.0 / 6.5;  // the head
                inside = u >= 5 - half && u <= 5 + half;
                edge = inside && (u < 5 - half + 1.2 || u > 5 + half - 1.2 || v > 5.6);
            } else {
                inside = u >= 3 && u <= 7;  // the shaft
                edge = inside && (u < 4 || u > 6 || v > 11);
            }
            *GFXSYS_PixelAddress16(pixels, x, y, pitch) = inside ? Pixel(edge ? rim : fill) : 0;
        }
    return 0;
}

int16_t DrawDigit(GFXOBJ16_MEMORY* picture, int digit)
{
    if (picture->Create(0, 0, 7, 10) != 0) return -1;
    uint16_t* pixels = picture->GetPixels();
    const uint16_t pitch = picture->GetPitch();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 7; ++x) *GFXSYS_PixelAddress16(pixels, x, y, pitch) = Pixel({24, 26, 30});
    // The digit must be 0 to 9 to give a single character from '0' to '9'.
    const char text[2] = {static_cast<char>('0' + digit), 0};
    return DEMO_DrawText(picture, text, 4, -1, true, "Arial", 11, plat::FW_BOLD, 0xF0F0F0);
}

}  // namespace

int16_t DEMO_DrawLocationPicture(GFXOBJ16_MEMORY* picture, int32_t index)
{
    if (!picture || index < 0 || index >= DEMO_LOCATION_PICTURES) return -1;
    // The kind is index / DEMO_LOCATION_OPEN_FRAMES and the pulse phase is the remainder, so each
    // kind's open frames are consecutive.
    const int32_t openEnd = DEMO_LOCATION_OPEN + DEMO_LOCATION_KINDS * DEMO_LOCATION_OPEN_FRAMES;
    if (index < openEnd)
        return DrawPlace(picture, index / DEMO_LOCATION_OPEN_FRAMES, LOOK_OPEN, index % DEMO_LOCATION_OPEN_FRAMES);
    // The closed and the marked pictures each take one index per kind, with kind index minus the
    // range's start.
    if (index >= DEMO_LOCATION_CLOSED && index < DEMO_LOCATION_CLOSED + DEMO_LOCATION_KINDS)
        return DrawPlace(picture, index - DEMO_LOCATION_CLOSED, LOOK_CLOSED, 0);
    if (index >= DEMO_LOCATION_MARKED && index < DEMO_LOCATION_MARKED + DEMO_LOCATION_KINDS)
        return DrawPlace(picture, index - DEMO_LOCATION_MARKED, LOOK_MARKED, 0);
    if (index == DEMO_LOCATION_ARROW_DOWN || index == DEMO_LOCATION_ARROW_UP)
        return DrawArrow(picture, index == DEMO_LOCATION_ARROW_UP);
    if (index >= DEMO_LOCATION_DIGITS && index < DEMO_LOCATION_DIGITS + 10) return DrawDigit(picture, index - DEMO_LOCATION_DIGITS);
    // Numbers nothing shows: a small see-through picture.
    if (picture->Create(0, 0, 4, 4) != 0) return -1;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) *GFXSYS_PixelAddress16(picture->GetPixels(), x, y, picture->GetPitch()) = 0;
    return 0;
}

int16_t DEMO_WriteLocationPictures(const char* fileName)
{
    // The blocks point into the pictures' buffers, so the pictures must stay alive until
    // FCF_WriteBCF returns.
    std::vector<GFXOBJ16_MEMORY> pictures(DEMO_LOCATION_PICTURES);
    std::vector<FCF_BLOCK> blocks;
    for (int32_t i = 0; i < DEMO_LOCATION_PICTURES; ++i) {
        GFXOBJ16_MEMORY& picture = pictures[static_cast<size_t>(i)];
        // A drawing failure is logged with its index and stops the run before anything is written.
        if (DEMO_DrawLocationPicture(&picture, i) != 0) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteLocationPictures: Cannot draw picture %d.", static_cast<int>(i));
            return -1;
        }
        blocks.push_back({picture.GetBuffer(), GFXSYS_PictureBytes(picture.GetBuffer())});
    }
    return FCF_WriteBCF(fileName, blocks.data(), DEMO_LOCATION_PICTURES);
}
