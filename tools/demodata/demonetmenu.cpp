#include "demonetmenu.h"

#include <string>
#include <vector>

#include "demomath.h"
#include "demomission.h"
#include "demopen.h"
#include "demopic.h"
#include "demotext.h"
#include "fcfwrite.h"
#include "gfxsys.h"
#include "text.h"
#include "unittype.h"

namespace {

using demopen::Label;
using demopen::Mix;
using demopen::Rgb3;
constexpr auto C = demopen::Pixel;

// Near-black instead of black: colour 0 is keyed out of every picture of the library.
const Rgb3 kInk = {10, 10, 12};
const Rgb3 kPanel = {24, 32, 40};
const Rgb3 kPanelLight = {100, 114, 124};
const Rgb3 kAmber = {236, 190, 90};
const Rgb3 kPale = {214, 210, 196};
const Rgb3 kDim = {150, 154, 146};

// The kit's pen with the panels of the network menu.
class Pen : public demopen::Pen {
public:
    using demopen::Pen::Pen;
    // A raised panel with a shadow.
    void Panel(int x, int y, int w, int h)
    {
        Box(x + 5, y + 5, w, h, C(kInk));
        Box(x, y, w, h, C(kPanel));
        Bevel(x, y, w, h, C(kPanelLight), C(kInk));
    }
    // A sunken well where the screen draws a field or a row.
    void Well(int x, int y, int w, int h)
    {
        Box(x, y, w, h, C(kInk));
        Bevel(x - 1, y - 1, w + 2, h + 2, C(kInk), C(kPanelLight));
    }
    // A text field the screen draws at (x, y): its well starts a few pixels to the left, so that
    // typed text keeps off the well's border.
    void FieldWell(int x, int y, int w, int h) { Well(x - kFieldPadding, y, w + kFieldPadding, h); }
    // The screen's message line: a flat strip in a bar of its own along the panel's bottom or the
    // screen's, unlike the sunken fields the player types in.
    void MessageBar(int x, int y, int w, int h, int barW)
    {
        Box(x - 6, y - 6, barW, h + 12, C(kPanelLight));
        Box(x - 5, y - 5, barW - 2, h + 10, C(kPanel));
        Box(x, y, w, h, C(kInk));
    }
    static constexpr int kFieldPadding = 4;
};

int16_t Make(GFXOBJ16_MEMORY* picture, int w, int h)
{
    return picture->Create(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
}

// The shared backdrop: a night sky over dark land and a title.
int16_t Backdrop(GFXOBJ16_MEMORY* picture, const char* title, uint32_t seed)
{
    if (Make(picture, DEMO_PICTURE_WIDTH, DEMO_PICTURE_HEIGHT) != 0) return -1;
    Pen pen(picture);
    pen.VGradient(0, 0, pen.W(), 320, {12, 16, 34}, {70, 58, 62});
    pen.VGradient(0, 320, pen.W(), pen.H() - 320, {34, 40, 28}, {12, 14, 10});
    DEMO_RANDOM random(seed);
    for (int i = 0; i < 70; ++i) {
        const int x = static_cast<int>(random.Next() % 640);
        const int y = static_cast<int>(random.Next() % 260);
        pen.Put(x, y, DEMO_Rgb565(190, 196, 214));
    }
    const uint16_t grid = DEMO_Rgb565(46, 52, 36);
    for (int y = 340; y < pen.H(); y += 24) pen.Box(0, y, pen.W(), 1, grid);
    if (Label(picture, title, 322, 18, true, 34, plat::FW_BOLD, kInk) != 0) return -1;
    return Label(picture, title, 320, 16, true, 34, plat::FW_BOLD, kAmber);
}

int16_t Hint(GFXOBJ16_MEMORY* picture, const char* utf8, int x, int y)
{
    return Label(picture, utf8, x, y, false, 13, plat::FW_NORMAL, kDim);
}

int16_t ModeScreen(GFXOBJ16_MEMORY* picture)
{
    if (Backdrop(picture, "Netzwerkspiel", 31) != 0) return -1;
    Pen pen(picture);
    // Around the three buttons alone, each of them as wide as the panel's middle, so that the
    // panel stands in the middle of the screen; the keys are told below, away from the buttons
    // they name.
    pen.Panel(230, 144, 180, 176);
    return Label(picture, "S: Spiel eröffnen   C: Spiel beitreten   Esc: zurück zum Hauptmenü", 320, 440, true, 13,
                 plat::FW_NORMAL, kDim);
}

int16_t HostScreen(GFXOBJ16_MEMORY* picture)
{
    if (Backdrop(picture, "Spiel eröffnen", 32) != 0) return -1;
    Pen pen(picture);
    // The name field (16 cells of 12 pixels and a line's height: 216 pixels from x 39) and the
    // maps (from x 269) leave a narrow strip between them: the two panels and the name panel's
    // shadow share it without covering each other.
    pen.Panel(18, 96, 240, 120);
    if (Label(picture, "Dein Name", 39, 122, false, 16, plat::FW_BOLD, kPale) != 0) return -1;
    pen.FieldWell(39, 150, 216, 26);
    pen.Panel(264, 74, 366, 270);
    if (Label(picture, "Karte wählen", 270, 82, false, 16, plat::FW_BOLD, kPale) != 0) return -1;
    // Dark beds under the maps, so the unchosen maps' dark frames sit on something.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) pen.Box(268 + 120 * col, 108 + 115 * row, 110, 106, C(kInk));
    if (Hint(picture, "Name eingeben, Karte anklicken, Enter: weiter", 24, 376) != 0) return -1;
    return Hint(picture, "Esc: zurück", 24, 394);
}

int16_t JoinScreen(GFXOBJ16_MEMORY* picture)
{
    if (Backdrop(picture, "Spiel beitreten", 33) != 0) return -1;
    Pen pen(picture);
    pen.Panel(190, 120, 260, 270);
    if (Label(picture, "Dein Name", 209, 140, false, 16, plat::FW_BOLD, kPale) != 0) return -1;
    pen.FieldWell(209, 167, 216, 26);
    if (Label(picture, "Adresse des Servers", 209, 227, false, 16, plat::FW_BOLD, kPale) != 0) return -1;
    pen.FieldWell(209, 254, 216, 26);
    // The message line and the keys share a bar along the bottom of the screen.
    pen.MessageBar(20, 432, 327, 30, 612);
    return Hint(picture, "Tab: anderes Feld, Enter: verbinden, Esc: zurück", 360, 440);
}

int16_t LobbyScreen(GFXOBJ16_MEMORY* picture)
{
    if (Backdrop(picture, "Mitspieler", 34) != 0) return -1;
    Pen pen(picture);
    // The rows, the buttons and the message line below them, all inside the panel, whose frame
    // and shadow end above the screen's bottom edge.
    pen.Panel(148, 60, 320, 410);
    for (int i = 0; i < 7; ++i) {
        pen.Well(187, 74 + 42 * i, 220, 28);
        const std::string number = std::to_string(i + 1);
        if (Label(picture, number.c_str(), 166, 78 + 42 * i, false, 16, plat::FW_BOLD, kDim) != 0) return -1;
    }
    pen.MessageBar(186, 428, 266, 30, 278);
    return 0;
}

// One kit's members as text, one kind per line ("2 x Granaten").
int16_t KitText(GFXOBJ16_MEMORY* picture, const int16_t* kit, int32_t nameBase, int x, int y)
{
    int line = 0;
    for (int32_t k = 0; k < KIT_SIZE; ++k) {
        if (kit[k] <= 0) continue;
        bool seen = false;
        int count = 0;
        for (int32_t j = 0; j < KIT_SIZE; ++j) {
            if (kit[j] != kit[k]) continue;
            if (j < k) seen = true;
            ++count;
        }
        const char* name = DEMO_GlobalText(nameBase + kit[k]);
        if (seen || !name) continue;
        const std::string text = (count > 1 ? std::to_string(count) + " x " : std::string()) + name;
        if (Label(picture, text.c_str(), x, y + 12 * line, false, 11, plat::FW_NORMAL, kPale) != 0) return -1;
        ++line;
    }
    return 0;
}

int16_t TroopScreen(GFXOBJ16_MEMORY* picture)
{
    if (Backdrop(picture, "Truppen wählen", 35) != 0) return -1;
    Pen pen(picture);
    pen.Panel(8, 74, 200, 392);
    pen.Panel(262, 74, 218, 392);
    if (Label(picture, "Einheiten", 16, 80, false, 15, plat::FW_BOLD, kAmber) != 0) return -1;
    if (Label(picture, "Ausrüstung", 270, 80, false, 15, plat::FW_BOLD, kAmber) != 0) return -1;
    if (Hint(picture, "höchstens 3", 120, 82) != 0) return -1;
    if (Hint(picture, "höchstens 3", 392, 82) != 0) return -1;
    for (int i = 0; i < KIT_COUNT; ++i) {
        const int y = 108 + 46 * i;
        pen.Well(175, y, DEMO_NETMENU_MARK_SIZE, DEMO_NETMENU_MARK_SIZE);
        pen.Well(459, y, DEMO_NETMENU_MARK_SIZE, DEMO_NETMENU_MARK_SIZE);
        if (KitText(picture, UNIT_KIT_TABLE[i], DEMO_TEXT_UNITNAME, 16, y - 10) != 0) return -1;
        if (KitText(picture, ITEM_KIT_TABLE[i], DEMO_TEXT_ITEMNAME, 270, y - 10) != 0) return -1;
    }
    if (Hint(picture, "Pakete anklicken,", 500, 330) != 0) return -1;
    return Hint(picture, "Enter: weiter", 500, 346);
}

Rgb3 FaceTop(int32_t look)
{
    switch (look) {
    case 1: return {98, 120, 84};
    case 2: return {30, 38, 28};
    default: return {72, 86, 64};
    }
}
Rgb3 FaceBottom(int32_t look)
{
    switch (look) {
    case 1: return {54, 70, 46};
    case 2: return {52, 64, 46};
    default: return {34, 42, 30};
    }
}

// Every button of the menu has its label in one font: the size at which the longest label,
// "Spiel beitreten", fits its 100-pixel button.
int16_t Button(GFXOBJ16_MEMORY* picture, int w, int h, int32_t look, const char* label)
{
    const int size = 14;
    if (Make(picture, w, h) != 0) return -1;
    Pen pen(picture);
    pen.Box(0, 0, w, h, C(kInk));
    pen.VGradient(2, 2, w - 4, h - 4, FaceTop(look), FaceBottom(look));
    const Rgb3 light = look == 2 ? kInk : Rgb3{150, 164, 130};
    const Rgb3 dark = look == 2 ? Rgb3{150, 164, 130} : kInk;
    pen.Bevel(1, 1, w - 2, h - 2, C(light), C(dark));
    const Rgb3 text = look == 1 ? kAmber : kPale;
    const int shift = look == 2 ? 1 : 0;
    return Label(picture, label, w / 2 + shift, (h - size) / 2 + shift, true, size, plat::FW_BOLD, text);
}

// The small map of network map `number`: the minimap of the mission of that number (the
// picture 0 of its "map\misNNN.lib"), stretched to the button, with the map's number in a corner.
int16_t MapPicture(GFXOBJ16_MEMORY* picture, int32_t number)
{
    const int w = DEMO_NETMENU_MAP_WIDTH, h = DEMO_NETMENU_MAP_HEIGHT;
    GFXOBJ16_MEMORY minimap;
    if (DEMO_DrawMinimap(&minimap, static_cast<int16_t>(number - 1)) != 0) return -1;
    if (Make(picture, w, h) != 0) return -1;
    Pen pen(picture);
    uint16_t* from = minimap.GetPixels();
    const int side = DEMO_MINIMAP_PIXELS;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pen.Put(x, y, *GFXSYS_PixelAddress16(from, x * side / w, y * side / h, minimap.GetPitch()));
    pen.Bevel(0, 0, w, h, C(kPanelLight), C(kInk));
    pen.Box(3, 3, 18, 18, C(kInk));
    const std::string text = std::to_string(number);
    return Label(picture, text.c_str(), 12, 4, true, 15, plat::FW_BOLD, kAmber);
}

int16_t Mark(GFXOBJ16_MEMORY* picture)
{
    const int s = DEMO_NETMENU_MARK_SIZE;
    if (Make(picture, s, s) != 0) return -1;
    Pen pen(picture);
    pen.Box(0, 0, s, s, C(kInk));
    pen.Box(2, 2, s - 4, s - 4, C(kAmber));
    pen.Bevel(2, 2, s - 4, s - 4, DEMO_Rgb565(255, 226, 140), DEMO_Rgb565(120, 84, 30));
    return 0;
}

}  // namespace

uint16_t DEMO_NetMenuButtonFace(int32_t look)
{
    // The gradient's colour at the middle row (row 18 of 36, drawn over rows 2 .. 33).
    return C(Mix(FaceTop(look), FaceBottom(look), 16, 31));
}

uint16_t DEMO_NetMenuPanelColour() { return C(kPanel); }

int16_t DEMO_DrawNetMenu(GFXOBJ16_MEMORY* picture, int32_t index)
{
    if (!picture || index < 0 || index >= DEMO_NETMENU_PICTURES) return -1;
    switch (index) {
    case 0: return ModeScreen(picture);
    case 1: return HostScreen(picture);
    case 2: return JoinScreen(picture);
    case 3: return LobbyScreen(picture);
    case 22: return TroopScreen(picture);
    case 23: return Mark(picture);
    default: break;
    }
    if (index >= 16) return MapPicture(picture, index - 15);
    const int32_t look = (index - 4) % 3;
    switch ((index - 4) / 3) {
    // The mode buttons stand at x 270: 100 pixels wide, their middle is the screen's.
    case 0: return Button(picture, 100, 36, look, "Spiel eröffnen");
    case 1: return Button(picture, 100, 36, look, "Spiel beitreten");
    case 2: return Button(picture, 96, 36, look, "OK");
    default: return Button(picture, 96, 36, look, "Zurück");
    }
}

int16_t DEMO_WriteNetMenu(const char* fileName)
{
    std::vector<GFXOBJ16_MEMORY> pictures(DEMO_NETMENU_PICTURES);
    std::vector<FCF_BLOCK> blocks;
    for (int32_t i = 0; i < DEMO_NETMENU_PICTURES; ++i) {
        if (DEMO_DrawNetMenu(&pictures[size_t(i)], i) != 0) return -1;
        blocks.push_back({pictures[size_t(i)].GetBuffer(), GFXSYS_PictureBytes(pictures[size_t(i)].GetBuffer())});
    }
    return FCF_WriteBCF(fileName, blocks.data(), static_cast<int32_t>(blocks.size()));
}
