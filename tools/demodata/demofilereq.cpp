#include "demofilereq.h"

#include <vector>

#include "demopen.h"
#include "demopic.h"
#include "fcfwrite.h"
#include "gfxsys.h"
#include "text.h"

namespace {

using demopen::Pen;

struct Look {
    uint16_t face, light, dark, text;
};

const uint16_t kPanel = DEMO_Rgb565(30, 38, 46);
const uint16_t kPanelLight = DEMO_Rgb565(110, 124, 132);
const uint16_t kPanelDark = DEMO_Rgb565(8, 10, 14);
const uint16_t kWell = DEMO_Rgb565(239, 243, 200);   // where the list and the field are drawn
const uint16_t kAmber = DEMO_Rgb565(236, 190, 90);

Look LookOf(int32_t state)
{
    switch (state) {
    case 1: return {DEMO_Rgb565(98, 120, 84), kAmber, DEMO_Rgb565(14, 18, 12), kAmber};
    case 2: return {DEMO_Rgb565(30, 38, 28), DEMO_Rgb565(14, 18, 12), DEMO_Rgb565(150, 164, 130),
                    DEMO_Rgb565(190, 190, 170)};
    default: return {DEMO_Rgb565(72, 86, 64), DEMO_Rgb565(150, 164, 130), DEMO_Rgb565(14, 18, 12),
                     DEMO_Rgb565(232, 232, 216)};
    }
}

// The lettering takes the colours of the pixels around it.
int16_t Label(GFXOBJ16_MEMORY* picture, const char* utf8, int x, int y, int height, uint16_t colour)
{
    const demopen::Rgb3 rgb = {(colour >> 11) << 3, ((colour >> 5) & 63) << 2, (colour & 31) << 3};
    return demopen::Label(picture, utf8, x, y, true, height, plat::FW_BOLD, rgb);
}

int16_t Make(GFXOBJ16_MEMORY* picture, int x, int y, int w, int h)
{
    if (picture->Create(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                        static_cast<uint16_t>(h)) != 0)
        return -1;
    PICTURE_HEADER header;
    GFXSYS_ReadPictureHeader(picture->GetBuffer(), &header);
    header.x = static_cast<uint16_t>(x);
    header.y = static_cast<uint16_t>(y);
    GFXSYS_WritePictureHeader(picture->GetBuffer(), header);
    return 0;
}

// A button face with a bevel; the label (may be empty) centred.
int16_t Button(GFXOBJ16_MEMORY* picture, int x, int y, int w, int h, int32_t state, const char* label)
{
    if (Make(picture, x, y, w, h) != 0) return -1;
    Pen pen(picture);
    const Look look = LookOf(state);
    pen.Box(0, 0, w, h, kPanelDark);
    pen.Box(1, 1, w - 2, h - 2, look.face);
    pen.Bevel(1, 1, w - 2, h - 2, look.light, look.dark);
    if (!label || !*label) return 0;
    const int shift = state == 2 ? 1 : 0;
    return Label(picture, label, w / 2 + shift, (h - 16) / 2 + shift, 16, look.text);
}

// A page button: an arrow up or down.
int16_t Arrow(GFXOBJ16_MEMORY* picture, int x, int y, int32_t state, bool up)
{
    const int w = 24, h = 22;
    if (Button(picture, x, y, w, h, state, "") != 0) return -1;
    Pen pen(picture);
    const uint16_t c = LookOf(state).text;
    for (int row = 0; row < 7; ++row) {
        const int half = up ? row : 6 - row;
        pen.Box(w / 2 - half, 7 + row, 2 * half + 1, 1, c);
    }
    return 0;
}

int16_t Background(GFXOBJ16_MEMORY* picture)
{
    if (Make(picture, 0, 0, 400, 320) != 0) return -1;
    Pen pen(picture);
    pen.Box(0, 0, 400, 320, kPanel);
    pen.Bevel(0, 0, 400, 320, kPanelLight, kPanelDark);
    pen.Bevel(3, 3, 394, 314, kPanelDark, kPanelLight);
    // Wells under the list (44 cells of 7 pixels plus a 14-pixel margin, 10 rows of 14) and the
    // name field, framed.
    pen.Box(29, 101, 324, 142, kWell);
    pen.Bevel(28, 100, 326, 144, kPanelDark, kPanelLight);
    pen.Box(29, 257, 324, 16, kWell);
    pen.Bevel(28, 256, 326, 18, kPanelDark, kPanelLight);
    // A rail between the page buttons.
    pen.Box(374, 122, 2, 96, kPanelLight);
    // The game writes the title at (33, 20) in its requester format: dark text on light beige.
    // A light plate lies under it, wide enough for any title the row has room for.
    pen.Box(29, 16, 342, 26, kWell);
    pen.Bevel(28, 15, 344, 28, kPanelDark, kPanelLight);
    // The labels stand on the panel between the wells' frames (the list's ends at row 243, the
    // field's begins at row 256), in a colour of their own.
    if (Label(picture, "Verzeichnis", 64, 82, 12, kAmber) != 0) return -1;
    return Label(picture, "Dateiname", 60, 244, 12, kAmber);
}

int16_t Marker(GFXOBJ16_MEMORY* picture)
{
    // A small folder on the colour key 0.
    if (Make(picture, 0, 0, 12, 14) != 0) return -1;
    Pen pen(picture);
    pen.Box(0, 0, 12, 14, 0);
    pen.Box(1, 3, 5, 2, kAmber);
    pen.Box(1, 5, 10, 7, kAmber);
    pen.Bevel(1, 5, 10, 7, DEMO_Rgb565(255, 226, 140), DEMO_Rgb565(120, 84, 30));
    return 0;
}
}  // namespace

int16_t DEMO_DrawFileRequester(GFXOBJ16_MEMORY* picture, int32_t index)
{
    if (!picture || index < 0 || index >= DEMO_FILEREQ_PICTURES) return -1;
    if (index == 0) return Background(picture);
    if (index == 16) return Marker(picture);
    const int32_t state = (index - 1) % 3;
    switch ((index - 1) / 3) {
    case 0: return Button(picture, 41, 281, 72, 26, state, "OK");
    case 1: return Button(picture, 289, 281, 72, 26, state, "Abbruch");
    case 2: return Button(picture, 12, 50, 26, 16, state, "");
    case 3: return Arrow(picture, 363, 98, state, true);
    default: return Arrow(picture, 363, 220, state, false);
    }
}

int16_t DEMO_WriteFileRequester(const char* fileName)
{
    std::vector<GFXOBJ16_MEMORY> pictures(DEMO_FILEREQ_PICTURES);
    std::vector<FCF_BLOCK> blocks;
    for (int32_t i = 0; i < DEMO_FILEREQ_PICTURES; ++i) {
        if (DEMO_DrawFileRequester(&pictures[size_t(i)], i) != 0) return -1;
        blocks.push_back({pictures[size_t(i)].GetBuffer(), GFXSYS_PictureBytes(pictures[size_t(i)].GetBuffer())});
    }
    return FCF_WriteBCF(fileName, blocks.data(), static_cast<int32_t>(blocks.size()));
}
