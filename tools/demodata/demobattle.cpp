/*
 * Draws the demo's battle pictures in code. Each look is a list of shape tests in a local square
 * from -1 to 1, and Shape keeps the colour of the last part that covers a point. Render samples
 * Shape once per pixel, after turning the pixel's centre by the angle. The public DEMO_Draw
 * functions turn a library index into a type, an angle, a frame and a size. WriteLibrary calls one
 * of them for every index and writes all the pictures into one BCF file. Colour 0 is the keyed
 * surrounding, so Pixel moves any drawn colour that would encode as 0 to a near-black grey.
 */
#include "demobattle.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "demopic.h"
#include "fcfwrite.h"
#include "gfxsys.h"
#include "logsys.h"

namespace {

// Colour channels from 0 to 255, turned into a 16-bit pixel only by Pixel.
struct Rgb {
    int r, g, b;
};

// Colours of the drawings; none of them is black, so only the surroundings are keyed.
const Rgb kOlive{104, 116, 60}, kOliveDark{70, 80, 40}, kOliveLight{140, 150, 86};
const Rgb kTrack{52, 52, 48}, kTrackLight{92, 92, 86}, kSteel{60, 62, 64};
const Rgb kCanvas{170, 156, 110}, kCanvasDark{130, 118, 80}, kGlass{110, 150, 180};
const Rgb kConcrete{150, 148, 140}, kConcreteDark{96, 94, 88}, kSlit{24, 24, 24};
const Rgb kJet{150, 156, 164}, kJetDark{100, 106, 114}, kFlame{250, 160, 40};
const Rgb kRed{186, 40, 30}, kRedDark{120, 24, 18}, kCap{180, 180, 170};
const Rgb kWood{150, 104, 56}, kWoodDark{100, 66, 34}, kBrass{220, 180, 60}, kAmmoBox{70, 96, 50};
const Rgb kBurnt{48, 42, 38}, kEmber{220, 90, 30}, kPanel{40, 44, 36}, kPanelRim{90, 96, 80};

// Shape calls this once for each part that covers the point, in drawing order, so the last call
// wins; set stays false when no part covers the point, and that pixel becomes background.
struct Paint {
    bool set = false;
    Rgb c{};
    void operator()(const Rgb& colour) { set = true; c = colour; }
};

// Box tests with inclusive bounds; callers pass |u| (and sometimes |v|) with a lower bound of 0,
// so one box covers both mirrored sides.
bool Box(double u, double v, double u0, double v0, double u1, double v1) { return u >= u0 && u <= u1 && v >= v0 && v <= v1; }
bool Disc(double u, double v, double cu, double cv, double r) { return (u - cu) * (u - cu) + (v - cv) * (v - cv) <= r * r; }
// Ellipse divides the offsets by the radii; the point is inside when the sum of their squares is
// at most 1.
bool Ellipse(double u, double v, double cu, double cv, double ru, double rv)
{
    const double a = (u - cu) / ru, b = (v - cv) / rv;
    return a * a + b * b <= 1.0;
}
// A bar of the half width from (u0, v0) to (u1, v1).
bool Bar(double u, double v, double u0, double v0, double u1, double v1, double half)
{
    // Bar projects the point onto the segment; t outside 0..1 misses, so the ends are cut flat.
    // For example, with the tank barrel (0,0)-(0,-1) and half width 0.07, the point (0.05,-0.5)
    // gives t=0.5 and distance 0.05, so it is a hit.
    const double du = u1 - u0, dv = v1 - v0, len2 = du * du + dv * dv;
    double t = ((u - u0) * du + (v - v0) * dv) / len2;
    if (t < 0 || t > 1) return false;
    const double pu = u0 + t * du - u, pv = v0 + t * dv - v;
    return pu * pu + pv * pv <= half * half;
}

// The look at local point (u, v), u to the right, v to the back, the front at v = -1. Later
// parts lie on top.
Paint Shape(DEMO_LOOK look, double u, double v, int frame)
{
    Paint p;
    // Parts tested with au are mirrored left and right of the centre line.
    const double au = std::fabs(u);
    switch (look) {
    case DEMO_LOOK_TANK:
    case DEMO_LOOK_WRECK: {
        const bool wreck = look == DEMO_LOOK_WRECK;
        // Track links come from the parity of int((v+1)*12): v=-0.82 gives 2 (light), v=-0.7 gives
        // 3 (dark). A wreck burns only the odd links.
        if (Box(au, v, 0.48, -0.82, 0.8, 0.82)) p(static_cast<int>((v + 1) * 12) % 2 ? (wreck ? kBurnt : kTrack) : kTrackLight);
        if (Box(au, v, 0, -0.72, 0.5, 0.76)) p(wreck ? kBurnt : kOlive);
        if (Box(au, v, 0, 0.6, 0.5, 0.76)) p(wreck ? kBurnt : kOliveDark);
        // The barrel runs from the turret centre to the front edge at v=-1.
        if (Bar(u, v, 0, 0, 0, -1.0, 0.07)) p(wreck ? kBurnt : kSteel);
        if (Disc(u, v, 0, 0.08, 0.32)) p(wreck ? kBurnt : kOliveDark);
        if (Disc(u, v, -0.08, 0.0, 0.14)) p(wreck ? kEmber : kOliveLight);
        if (wreck && Disc(u, v, 0.3, 0.5, 0.12)) p(kEmber);
        break;
    }
    case DEMO_LOOK_TRUCK:
        for (double wv : {-0.6, 0.25, 0.62})
            if (Box(au, v, 0.4, wv - 0.13, 0.56, wv + 0.13)) p(kTrack);
        if (Box(au, v, 0, -0.85, 0.4, -0.38)) p(kOliveDark);
        if (Box(au, v, 0, -0.66, 0.34, -0.54)) p(kGlass);
        // Every third band of int((v+1)*10) is a darker canvas rib.
        if (Box(au, v, 0, -0.32, 0.46, 0.88)) p(static_cast<int>((v + 1) * 10) % 3 == 0 ? kCanvasDark : kCanvas);
        break;
    case DEMO_LOOK_JEEP:
        for (double wv : {-0.42, 0.42})
            if (Box(au, v, 0.3, wv - 0.14, 0.44, wv + 0.14)) p(kTrack);
        if (Box(au, v, 0, -0.62, 0.32, 0.62)) p(kOlive);
        if (Box(au, v, 0, -0.24, 0.28, -0.14)) p(kGlass);
        if (Box(au, v, 0, 0.1, 0.24, 0.5)) p(kOliveDark);
        break;
    case DEMO_LOOK_GUN:
        if (Bar(u, v, 0.12, 0.05, 0.5, 0.92, 0.06) || Bar(u, v, -0.12, 0.05, -0.5, 0.92, 0.06)) p(kOliveDark);
        if (Box(au, v, 0.34, -0.16, 0.48, 0.16)) p(kTrack);
        if (Box(au, v, 0, -0.12, 0.36, 0.06)) p(kOlive);
        if (Bar(u, v, 0, 0, 0, -0.98, 0.06)) p(kSteel);
        break;
    case DEMO_LOOK_BUNKER:
        // Using |v| as well makes the bunker a square centred on the origin, the dark 0.84 border
        // around the 0.72 roof.
        if (Box(au, std::fabs(v), 0, 0, 0.84, 0.84)) p(kConcreteDark);
        if (Box(au, std::fabs(v), 0, 0, 0.72, 0.72)) p(kConcrete);
        if (Box(au, v, 0, -0.62, 0.5, -0.5)) p(kSlit);
        if (Disc(u, v, 0, 0.1, 0.26)) p(kConcreteDark);
        break;
    case DEMO_LOOK_JET:
        // Wing edges are lines in |u|, so the wings sweep back toward their tips and taper.
        if (Box(au, v, 0, -0.2, 0.92, 0.4) && v >= -0.2 + au * 0.5 && v <= 0.12 + au * 0.3) p(kJetDark);
        if (Box(au, v, 0, 0.5, 0.38, 0.86) && v >= 0.5 + au * 0.5) p(kJetDark);
        if (Ellipse(u, v, 0, 0, 0.12, 0.9)) p(kJet);
        if (Ellipse(u, v, 0, -0.5, 0.07, 0.18)) p(kGlass);
        // Only frame 1 shows the exhaust flame, so the two animation frames flicker.
        if (frame == 1 && Box(au, v, 0, 0.86, 0.07, 1.0)) p(kFlame);
        break;
    case DEMO_LOOK_HELICOPTER: {
        if (Bar(u, v, 0, 0.2, 0, 0.92, 0.06)) p(kOliveDark);
        if (Bar(u, v, -0.2, 0.9, 0.2, 0.9, 0.04)) p(kSteel);
        if (Ellipse(u, v, 0, -0.1, 0.26, 0.46)) p(kOlive);
        if (Ellipse(u, v, 0, -0.4, 0.16, 0.14)) p(kGlass);
        // In frame 1 the rotor turns by a quarter of pi (45°); its two crossed blades meet at the
        // hub (0,-0.1), so alternating frames look like spinning.
        const double a = frame == 1 ? 0.785398 : 0.0, c = std::cos(a), s = std::sin(a);
        if (Bar(u, v, -0.95 * c, -0.1 - 0.95 * s, 0.95 * c, -0.1 + 0.95 * s, 0.035) ||
            Bar(u, v, 0.95 * s, -0.1 - 0.95 * c, -0.95 * s, -0.1 + 0.95 * c, 0.035))
            p(kSteel);
        if (Disc(u, v, 0, -0.1, 0.07)) p(kTrack);
        break;
    }
    case DEMO_LOOK_FUEL:
        static const double drums[2][2] = {{-0.3, -0.22}, {0.32, 0.26}};
        for (const auto& d : drums) {
            if (Disc(u, v, d[0], d[1], 0.4)) p(kRedDark);
            if (Disc(u, v, d[0], d[1], 0.33)) p(kRed);
            // The ring between radius 0.18 and 0.22 marks the drum's top rim.
            if (Disc(u, v, d[0], d[1], 0.22) && !Disc(u, v, d[0], d[1], 0.18)) p(kRedDark);
            if (Disc(u, v, d[0] + 0.14, d[1] - 0.12, 0.07)) p(kCap);
        }
        break;
    case DEMO_LOOK_AMMO:
        if (Box(au, v, 0, -0.55, 0.75, 0.55)) p(kWoodDark);
        if (Box(au, v, 0, -0.48, 0.68, 0.48)) p(kAmmoBox);
        for (double cu : {-0.36, 0.0, 0.36})
            if (Box(u, v, cu - 0.08, -0.34, cu + 0.08, 0.2)) p(v < -0.2 ? kWoodDark : kBrass);
        if (Box(au, v, 0, 0.3, 0.6, 0.4)) p(kBrass);
        break;
    case DEMO_LOOK_WEAPON:
        if (Bar(u, v, -0.7, 0.7, 0.75, -0.75, 0.05)) p(kSteel);
        if (Bar(u, v, -0.75, 0.75, -0.25, 0.25, 0.12)) p(kWood);
        if (Bar(u, v, 0.0, 0.0, 0.12, 0.22, 0.06)) p(kSteel);
        break;
    case DEMO_LOOK_CRATE:
        if (Box(au, std::fabs(v), 0, 0, 0.7, 0.7)) p(kWoodDark);
        if (Box(au, std::fabs(v), 0, 0, 0.6, 0.6)) p(kWood);
        if (Bar(u, v, -0.6, -0.6, 0.6, 0.6, 0.08) || Bar(u, v, -0.6, 0.6, 0.6, -0.6, 0.08)) p(kWoodDark);
        break;
    case DEMO_LOOK_NONE:
        break;
    }
    return p;
}

// Colour 0 is the keyed surrounding, so a drawn colour that packs to 0 is moved to (8,8,8) to stay
// visible.
uint16_t Pixel(const Rgb& c)
{
    const uint16_t p = DEMO_Rgb565(c.r, c.g, c.b);
    return p == 0 ? DEMO_Rgb565(8, 8, 8) : p;
}

// Draws the look turned clockwise by the angle into a new w x h picture, the drawing fitting a
// square of `size` at the centre; around it colour 0, or the panel colour with a rim for an
// opaque picture (icons and stock cells).
int16_t Render(GFXOBJ16_MEMORY* picture, int w, int h, int size, DEMO_LOOK look, double degrees, int frame, bool opaque)
{
    if (picture->Create(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h)) != 0) return -1;
    // Degrees become radians; the same c and s serve every pixel.
    const double a = degrees * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a);
    const double half = size / 2.0;
    uint16_t* pixels = picture->GetPixels();
    const uint16_t pitch = picture->GetPitch();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel centres are taken relative to the picture centre and scaled so half of size
            // maps to 1. With w=48 and size=44, x=0 gives about -1.07, outside every part.
            const double dx = (x + 0.5 - w / 2.0) / half, dy = (y + 0.5 - h / 2.0) / half;
            // Rotates the offset into the look's own frame, where v=-1 is the front.
            const double u = dx * c + dy * s, v = -dx * s + dy * c;
            const Paint p = Shape(look, u, v, frame);
            uint16_t colour = 0;
            if (p.set) colour = Pixel(p.c);
            else if (opaque) colour = Pixel((x == 0 || y == 0 || x == w - 1 || y == h - 1) ? kPanelRim : kPanel);
            *GFXSYS_PixelAddress16(pixels, x, y, pitch) = colour;
        }
    return 0;
}

// The two-cell bunker (type 24): its view stands on the upper cell, where the selection and the
// owner badge go, and its picture reaches down over the lower one: a casemate in each cell.
int16_t RenderTwoCellBunker(GFXOBJ16_MEMORY* picture, double degrees)
{
    // The picture is two 48-pixel cells stacked, 96 rows high.
    if (picture->Create(0, 0, 48, 96) != 0) return -1;
    const double a = degrees * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a);
    const double half = 23.0;
    uint16_t* pixels = picture->GetPixels();
    const uint16_t pitch = picture->GetPitch();
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 48; ++x) {
            // y % 48 repeats the same casemate in each cell; half is 23 so the 0.84 border reaches
            // about 19 pixels from the cell centre.
            const double dx = (x + 0.5 - 24.0) / half, dy = (y % 48 + 0.5 - 24.0) / half;
            const double u = dx * c + dy * s, v = -dx * s + dy * c;
            const Paint p = Shape(DEMO_LOOK_BUNKER, u, v, 0);
            // A covered passage joins the two.
            const bool passage = x >= 18 && x < 30 && y >= 40 && y < 56;
            *GFXSYS_PixelAddress16(pixels, x, y, pitch) = p.set ? Pixel(p.c) : (passage ? Pixel(kConcreteDark) : 0);
        }
    return 0;
}

// An empty picture for the numbers of the unit library no type uses.
int16_t Blank(GFXOBJ16_MEMORY* picture, int size) { return Render(picture, size, size, size, DEMO_LOOK_NONE, 0, 0, false); }

// All pictures stay alive in the vector until FCF_WriteBCF, because each block points at a
// picture's buffer. The vector is sized once and never grows. The first failed draw logs and
// returns -1, and nothing is written.
int16_t WriteLibrary(const char* fileName, int32_t count, int16_t (*draw)(GFXOBJ16_MEMORY*, int32_t))
{
    std::vector<GFXOBJ16_MEMORY> pictures(static_cast<size_t>(count));
    std::vector<FCF_BLOCK> blocks;
    for (int32_t i = 0; i < count; ++i) {
        if (draw(&pictures[static_cast<size_t>(i)], i) != 0) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteLibrary: Cannot draw picture %d of <%s>.", static_cast<int>(i), fileName);
            return -1;
        }
        blocks.push_back({pictures[static_cast<size_t>(i)].GetBuffer(),
                          GFXSYS_PictureBytes(pictures[static_cast<size_t>(i)].GetBuffer())});
    }
    return FCF_WriteBCF(fileName, blocks.data(), count);
}

// Equipment items share a look (crates, cans, ammunition boxes): each type gets its own badge in
// the picture's top right corner, a colour of its own (hues a golden angle apart) with a dark rim,
// so that two items in the stock grid or on the map are told apart.
void StampItemBadge(GFXOBJ16_MEMORY* picture, int32_t type, int side)
{
    // Hues step by the golden angle and are split into a sextant and a fraction f. For type 1:
    // 137.5/60 = 2.29, sextant 2, f=0.29, rise=40+58=98, colour {40,240,98}.
    const double hue = std::fmod(type * 137.50776, 360.0) / 60.0;
    const double f = hue - std::floor(hue);
    const int high = 240, low = 40, rise = low + int((high - low) * f), fall = high - int((high - low) * f);
    Rgb colour{};
    switch (int(hue)) {
    case 0: colour = {high, rise, low}; break;
    case 1: colour = {fall, high, low}; break;
    case 2: colour = {low, high, rise}; break;
    case 3: colour = {low, fall, high}; break;
    case 4: colour = {rise, low, high}; break;
    default: colour = {high, low, fall}; break;
    }
    uint16_t* pixels = picture->GetPixels();
    const uint16_t pitch = picture->GetPitch();
    const int w = picture->width;
    // The badge covers rows 1 to side, ending one column before the right edge (side 11 at width
    // 48 spans x 36 to 46); its outer pixels are the dark rim.
    for (int y = 1; y <= side; ++y)
        for (int x = w - 1 - side; x < w - 1; ++x) {
            const bool rim = y == 1 || y == side || x == w - 1 - side || x == w - 2;
            *GFXSYS_PixelAddress16(pixels, x, y, pitch) = Pixel(rim ? Rgb{30, 26, 20} : colour);
        }
}

}  // namespace

int16_t DEMO_RenderLook(GFXOBJ16_MEMORY* picture, int w, int h, int size, DEMO_LOOK look, double degrees, int frame,
                        bool opaque)
{
    return Render(picture, w, h, size, look, degrees, frame, opaque);
}

// Types that are not listed get no look; DEMO_DrawUnitPicture draws a blank picture for them.
DEMO_LOOK DEMO_UnitLook(int32_t type)
{
    switch (type) {
    case 2: case 3: case 4: case 7: case 8: case 12: case 18: return DEMO_LOOK_TANK;
    case 1: case 5: case 9: case 13: case 15: case 16: case 17: return DEMO_LOOK_TRUCK;
    case 6: case 11: case 14: case 19: return DEMO_LOOK_JEEP;
    case 10: case 25: return DEMO_LOOK_GUN;  // a field gun; the gun emplacement
    case 24: case 26: case 27: case 28: case 29: return DEMO_LOOK_BUNKER;
    case 31: return DEMO_LOOK_HELICOPTER;
    case 30: case 32: case 33: return DEMO_LOOK_JET;
    default: return DEMO_LOOK_NONE;
    }
}

DEMO_LOOK DEMO_ItemLook(int32_t type)
{
    switch (type) {
    case 2: case 21: return DEMO_LOOK_FUEL;
    case 3: case 14: case 15: case 26: case 32: case 33: return DEMO_LOOK_AMMO;
    case 10: case 22: return DEMO_LOOK_WEAPON;
    default:
        // The ammunition cases are tested first, so types 26, 32 and 33 stay ammunition boxes
        // inside the wreck range 24 to 35.
        if (type >= 24 && type <= 35) return DEMO_LOOK_WRECK;  // the remains of destroyed units
        return type >= 1 && type <= 52 ? DEMO_LOOK_CRATE : DEMO_LOOK_NONE;
    }
}

int16_t DEMO_DrawUnitPicture(GFXOBJ16_MEMORY* picture, int32_t index)
{
    // Below 240 there are eight pictures per type (index/8), turned in 45° steps (index%8). From
    // 240 there are two frames per type: 240 is type 30 frame 0, 241 is type 30 frame 1, 246 is
    // type 33 frame 0. These are 64x64 and turned 90°.
    if (index < 0 || index >= DEMO_UNIT_PICTURES) return -1;
    if (index >= 240) {
        const int32_t type = (index - 180) / 2;
        return Render(picture, 64, 64, 60, DEMO_UnitLook(type), 90.0, (index - 180) % 2, false);
    }
    const int32_t type = index / 8;
    const DEMO_LOOK look = DEMO_UnitLook(type);
    if (look == DEMO_LOOK_NONE) return Blank(picture, 48);
    const double degrees = (index % 8) * 45.0;
    if (type == 24) return RenderTwoCellBunker(picture, degrees);
    // Bunkers fill a slightly larger square, 46, than vehicles, 44.
    return Render(picture, 48, 48, look == DEMO_LOOK_BUNKER ? 46 : 44, look, degrees, 0, false);
}

int16_t DEMO_DrawUnitIcon(GFXOBJ16_MEMORY* picture, int32_t type)
{
    if (type < 0 || type >= DEMO_UNITICON_PICTURES) return -1;
    // Icons are indexed by the type itself, turned 90°, opaque, and drawn 4 pixels smaller than
    // the cell so the rim shows.
    return Render(picture, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS - 4, DEMO_UnitLook(type), 90.0, 0, true);
}

int16_t DEMO_DrawItemPicture(GFXOBJ16_MEMORY* picture, int32_t index)
{
    if (index < 0 || index >= DEMO_ITEM_PICTURES) return -1;
    // Index 0 is the empty opaque cell.
    if (index == 0) return Render(picture, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS, DEMO_LOOK_NONE, 0, 0, true);
    if (index == 53) {
        // An item not seen: a grey crate outline.
        if (Render(picture, 48, 48, 40, DEMO_LOOK_CRATE, 0, 0, false) != 0) return -1;
        uint16_t* pixels = picture->GetPixels();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                uint16_t* px = GFXSYS_PixelAddress16(pixels, x, y, picture->GetPitch());
                // Every drawn pixel takes one grey, so the crate's shape stays but its colours are
                // gone.
                if (*px != 0) *px = Pixel({110, 110, 104});
            }
        return 0;
    }
    if (index == 79 + 34) {
        // An item slot the unit does not have: the empty cell, barred with two grey bands.
        if (Render(picture, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS, DEMO_LOOK_NONE, 0, 0, true) != 0)
            return -1;
        uint16_t* pixels = picture->GetPixels();
        // The two bands follow the diagonal (|x-y|<3) and the anti-diagonal, leaving a 3-pixel
        // margin.
        for (int y = 3; y < DEMO_ICON_PIXELS - 3; ++y)
            for (int x = 3; x < DEMO_ICON_PIXELS - 3; ++x)
                if (std::abs(x - y) < 3 || std::abs(x + y - (DEMO_ICON_PIXELS - 1)) < 3)
                    *GFXSYS_PixelAddress16(pixels, x, y, picture->GetPitch()) = Pixel({84, 88, 80});
        return 0;
    }
    // Item indices 1 to 78 are 48x48 map pictures of that type, and from 79 on the icon of type
    // index-79; 53 and 79+34 are taken by the special cases above. Wrecks (24 to 35) lie turned
    // 20° on the map.
    const bool icon = index >= 79;
    const int32_t type = icon ? index - 79 : index;
    const DEMO_LOOK look = DEMO_ItemLook(type);
    const int16_t drawn = icon ? Render(picture, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS, DEMO_ICON_PIXELS - 6, look, 0, 0, true)
                               : Render(picture, 48, 48, 40, look, type >= 24 && type <= 35 ? 20.0 : 0.0, 0, false);
    if (drawn != 0) return drawn;
    // Only equipment types get a badge, 9 pixels on icons and 11 on map pictures.
    if (type >= 1 && type <= DEMO_LAST_EQUIPMENT) StampItemBadge(picture, type, icon ? 9 : 11);
    return 0;
}

// Each library pairs its picture count with its draw function; the index passed to draw is the
// picture's number in the file.
int16_t DEMO_WriteUnitPictures(const char* fileName) { return WriteLibrary(fileName, DEMO_UNIT_PICTURES, DEMO_DrawUnitPicture); }
int16_t DEMO_WriteUnitIcons(const char* fileName) { return WriteLibrary(fileName, DEMO_UNITICON_PICTURES, DEMO_DrawUnitIcon); }
int16_t DEMO_WriteItemPictures(const char* fileName) { return WriteLibrary(fileName, DEMO_ITEM_PICTURES, DEMO_DrawItemPicture); }
