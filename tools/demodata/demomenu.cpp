/*
 * Draws the main menu's background, its twelve button pictures and the four loading screens in
 * memory with the demopen helpers, and writes them as picture libraries or single pictures. Each
 * DEMO_Draw function creates its own picture, returns -1 at the first failing step and leaves the
 * filled picture to the caller. The DEMO_Write functions draw first, then hand the buffers to
 * FCF_WriteBCF or DEMO_SavePicture. The stars come from a fixed seed, so every run puts them on
 * the same pixels.
 */
#include "demomenu.h"

#include <cstdlib>
#include <vector>

#include "demomath.h"
#include "demopen.h"
#include "demopic.h"
#include "fcfwrite.h"
#include "gfxsys.h"
#include "logsys.h"
#include "text.h"

// Index = button * 3 + look, in the order normal, highlighted, pressed. File order is not screen
// order: Beenden comes second but sits lowest, at y 287. x 375 centres the 150-pixel buttons in
// the panel at x 355 .. 544, leaving 20 pixels on each side.
const DEMO_MENUBUTTON DEMO_MenuButtons[DEMO_MENUBUTTON_COUNT] = {
    {"Neues Spiel", DEMO_BUTTON_NORMAL, 375, 167},   {"Neues Spiel", DEMO_BUTTON_HIGHLIGHT, 375, 167},
    {"Neues Spiel", DEMO_BUTTON_PRESSED, 375, 167},  {"Beenden", DEMO_BUTTON_NORMAL, 375, 287},
    {"Beenden", DEMO_BUTTON_HIGHLIGHT, 375, 287},    {"Beenden", DEMO_BUTTON_PRESSED, 375, 287},
    {"Spiel laden", DEMO_BUTTON_NORMAL, 375, 207},   {"Spiel laden", DEMO_BUTTON_HIGHLIGHT, 375, 207},
    {"Spiel laden", DEMO_BUTTON_PRESSED, 375, 207},  {"Netzwerkspiel", DEMO_BUTTON_NORMAL, 375, 247},
    {"Netzwerkspiel", DEMO_BUTTON_HIGHLIGHT, 375, 247}, {"Netzwerkspiel", DEMO_BUTTON_PRESSED, 375, 247},
};

namespace {

using namespace demopen;
constexpr auto C = Pixel;

const Rgb3 kPanel = {22, 30, 38};
const Rgb3 kPanelEdgeLight = {96, 110, 120};
const Rgb3 kPanelEdgeDark = {8, 10, 14};
const Rgb3 kAmber = {236, 190, 90};

// Fill colours of a button face, top and bottom, per look.
Rgb3 FaceTop(int32_t look)
{
    // Any other look value gets the normal colours, here and in FaceBottom.
    switch (look) {
    case DEMO_BUTTON_HIGHLIGHT: return {98, 120, 84};
    case DEMO_BUTTON_PRESSED: return {30, 38, 28};
    default: return {72, 86, 64};
    }
}
Rgb3 FaceBottom(int32_t look)
{
    switch (look) {
    case DEMO_BUTTON_HIGHLIGHT: return {54, 70, 46};
    case DEMO_BUTTON_PRESSED: return {52, 64, 46};
    default: return {34, 42, 30};
    }
}

// A failing draw returns -1 before any file is written.
int16_t SaveGro(const char* fileName, int16_t (*draw)(GFXOBJ16_MEMORY*, int32_t), int32_t arg)
{
    GFXOBJ16_MEMORY picture;
    if (draw(&picture, arg) != 0) return -1;
    return DEMO_SavePicture(fileName, picture);
}

}  // namespace

// Uses the same FaceTop/FaceBottom pair as the button's VGradient, so the two must change together
// or the tests look for a colour that is not drawn.
uint16_t DEMO_MenuButtonFace(int32_t look)
{
    // The face's gradient at mid-height (row 18 of 36, drawn over rows 2 .. 33).
    return C(Mix(FaceTop(look), FaceBottom(look), 16, 31));
}

// Equal to the panel fill of DEMO_DrawMenuBackground.
uint16_t DEMO_MenuBackdropColour() { return C(kPanel); }

int16_t DEMO_DrawMenuBackground(GFXOBJ16_MEMORY* picture)
{
    if (picture->Create(0, 0, DEMO_PICTURE_WIDTH, DEMO_PICTURE_HEIGHT) != 0) return -1;
    Pen pen(picture);
    // A dusk sky over a plain with a far ridge; a faint grid like a map table.
    pen.VGradient(0, 0, pen.W(), 300, {14, 18, 36}, {120, 82, 56});
    pen.VGradient(0, 300, pen.W(), pen.H() - 300, {46, 52, 32}, {16, 20, 12});
    const uint16_t ridge = DEMO_Rgb565(38, 36, 44);
    for (int x = 0; x < pen.W(); ++x) {
        const double t = static_cast<double>(x);
        // Two sines of different period put the ridge top between about rows 250 and 334. For
        // example x = 0 gives 292 - int(12 * sin(0.7) ≈ 7.7) = 285, so rows 285 .. 311 are filled;
        // where top reaches 312, nothing is filled.
        const int top = 292 - static_cast<int>(30.0 * DEMO_Sine(t / 83.0) + 12.0 * DEMO_Sine(t / 29.0 + 0.7));
        for (int y = top; y < 312; ++y) pen.Put(x, y, ridge);
    }
    const uint16_t grid = DEMO_Rgb565(60, 68, 42);
    for (int y = 330; y < pen.H(); y += 24) pen.Box(0, y, pen.W(), 1, grid);
    for (int x = 8; x < pen.W(); x += 48) pen.Box(x, 312, 1, pen.H() - 312, grid);
    // Stars.
    DEMO_RANDOM random(1998);
    // The fixed seed puts the 90 stars on the same pixels every run, all in rows 0 .. 199, above
    // the ridge.
    for (int i = 0; i < 90; ++i) {
        const int x = static_cast<int>(random.Next() % 640);
        const int y = static_cast<int>(random.Next() % 200);
        pen.Put(x, y, DEMO_Rgb565(200, 200, 220));
    }

    // The title on the left, the panel that carries the buttons on the right.
    if (Label(picture, "Skarde Tolvern", 44, 62, false, 54, plat::FW_BOLD, {10, 8, 6}) != 0) return -1;
    // Drawn over the near-black copy 3 pixels right and down, which stays visible as a shadow.
    if (Label(picture, "Skarde Tolvern", 41, 59, false, 54, plat::FW_BOLD, kAmber) != 0) return -1;
    if (Label(picture, "Rundenstrategie", 44, 122, false, 22, plat::FW_NORMAL, {200, 190, 170}) != 0) return -1;

    // The panel covers y 120 .. 334 around the buttons at y 167 .. 322. Its shadow is offset 6
    // pixels, so only the shadow's right and bottom strips remain visible.
    const int px = 355, py = 120, pw = 190, ph = 215;
    pen.Box(px + 6, py + 6, pw, ph, DEMO_Rgb565(6, 8, 6));  // shadow
    pen.Box(px, py, pw, ph, C(kPanel));
    pen.Bevel(px, py, pw, ph, C(kPanelEdgeLight), C(kPanelEdgeDark));
    // The inner frame swaps the outer frame's edge colours.
    pen.Bevel(px + 3, py + 3, pw - 6, ph - 6, C(kPanelEdgeDark), C(kPanelEdgeLight));
    if (Label(picture, "Hauptmenü", px + pw / 2, py + 12, true, 22, plat::FW_BOLD, kAmber) != 0) return -1;
    pen.Box(px + 20, py + 40, pw - 40, 1, C(kAmber));

    if (Label(picture, "Demo-Daten", 20, 450, false, 16, plat::FW_NORMAL, {170, 170, 150}) != 0) return -1;
    return 0;
}

int16_t DEMO_DrawMenuButton(GFXOBJ16_MEMORY* picture, int32_t index)
{
    // An out-of-range index returns -1 before Create, leaving `picture` as it was.
    if (index < 0 || index >= DEMO_MENUBUTTON_COUNT) return -1;
    const DEMO_MENUBUTTON& b = DEMO_MenuButtons[index];
    const int w = DEMO_MENUBUTTON_WIDTH, h = DEMO_MENUBUTTON_HEIGHT;
    if (picture->Create(b.x, b.y, static_cast<uint16_t>(w), static_cast<uint16_t>(h)) != 0) return -1;
    // The picture's own position: where the menu shows it.
    PICTURE_HEADER header;
    // Read, change and write back, so only x and y of the header change.
    GFXSYS_ReadPictureHeader(picture->GetBuffer(), &header);
    header.x = static_cast<uint16_t>(b.x);
    header.y = static_cast<uint16_t>(b.y);
    GFXSYS_WritePictureHeader(picture->GetBuffer(), header);
    Pen pen(picture);
    const bool pressed = b.look == DEMO_BUTTON_PRESSED;
    const bool lit = b.look == DEMO_BUTTON_HIGHLIGHT;
    // Outer rim, then the bevel (sunk when pressed), then the face.
    pen.Box(0, 0, w, h, DEMO_Rgb565(6, 8, 6));
    const uint16_t light = lit ? C(kAmber) : DEMO_Rgb565(150, 164, 130);
    const uint16_t dark = DEMO_Rgb565(14, 18, 12);
    // Pressed swaps the light and dark edges; highlight only turns the light edge amber.
    if (pressed) pen.Bevel(1, 1, w - 2, h - 2, dark, light);
    else pen.Bevel(1, 1, w - 2, h - 2, light, dark);
    pen.VGradient(2, 2, w - 4, h - 4, FaceTop(b.look), FaceBottom(b.look));
    // Rivets in the corners.
    const uint16_t rivet = lit ? C(kAmber) : DEMO_Rgb565(120, 126, 110);
    // With w 150 and h 36, the rivets sit at (6, 6), (142, 6), (6, 28) and (142, 28).
    for (int rx : {6, w - 8})
        for (int ry : {6, h - 8}) pen.Box(rx, ry, 2, 2, rivet);
    const int shift = pressed ? 1 : 0;
    const Rgb3 text = lit ? Rgb3{255, 226, 140} : (pressed ? Rgb3{190, 190, 170} : Rgb3{232, 232, 216});
    // The dark copy one pixel right and down comes first, so it shows as a shadow under the label;
    // pressed shifts both by one pixel.
    if (Label(picture, b.label, w / 2 + 1 + shift, 9 + 1 + shift, true, 18, plat::FW_BOLD, {8, 10, 6}) != 0) return -1;
    return Label(picture, b.label, w / 2 + shift, 9 + shift, true, 18, plat::FW_BOLD, text);
}

int16_t DEMO_DrawLoading(GFXOBJ16_MEMORY* picture, int32_t number)
{
    // number is 1-based; it indexes tops and bottoms at number - 1.
    if (number < 1 || number > DEMO_LOADING_COUNT) return -1;
    if (picture->Create(0, 0, DEMO_PICTURE_WIDTH, DEMO_PICTURE_HEIGHT) != 0) return -1;
    Pen pen(picture);
    const Rgb3 tops[DEMO_LOADING_COUNT] = {{20, 26, 18}, {14, 20, 34}, {10, 10, 12}, {30, 18, 14}};
    const Rgb3 bottoms[DEMO_LOADING_COUNT] = {{4, 6, 4}, {4, 4, 10}, {2, 2, 4}, {8, 4, 2}};
    pen.VGradient(0, 0, pen.W(), pen.H(), tops[number - 1], bottoms[number - 1]);
    // A progress strip of blocks under the lettering.
    for (int i = 0; i < 12; ++i) pen.Box(206 + i * 20, 290, 16, 8, i < 3 * number ? C(kAmber) : DEMO_Rgb565(40, 40, 40));
    if (Label(picture, "Bitte warten", 320, 220, true, 36, plat::FW_BOLD, {220, 214, 196}) != 0) return -1;
    return Label(picture, "Daten werden geladen", 320, 312, true, 18, plat::FW_NORMAL, {150, 150, 140});
}

int16_t DEMO_WriteMenuPictures(const char* fileName)
{
    GFXOBJ16_MEMORY picture;
    if (DEMO_DrawMenuBackground(&picture) != 0) return -1;
    const FCF_BLOCK block = {picture.GetBuffer(), GFXSYS_PictureBytes(picture.GetBuffer())};
    return FCF_WriteBCF(fileName, &block, 1);
}

int16_t DEMO_WriteMenuButtons(const char* fileName)
{
    // Sized once and never resized, so the buffer pointers in `blocks` stay valid until
    // FCF_WriteBCF. The blocks follow DEMO_MenuButtons order.
    std::vector<GFXOBJ16_MEMORY> pictures(DEMO_MENUBUTTON_COUNT);
    std::vector<FCF_BLOCK> blocks;
    for (int32_t i = 0; i < DEMO_MENUBUTTON_COUNT; ++i) {
        if (DEMO_DrawMenuButton(&pictures[i], i) != 0) return -1;
        blocks.push_back({pictures[i].GetBuffer(), GFXSYS_PictureBytes(pictures[i].GetBuffer())});
    }
    return FCF_WriteBCF(fileName, blocks.data(), static_cast<int32_t>(blocks.size()));
}

int16_t DEMO_WriteLoading(const char* fileName, int32_t number) { return SaveGro(fileName, DEMO_DrawLoading, number); }
