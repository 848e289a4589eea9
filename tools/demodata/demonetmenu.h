#pragma once
// Pictures of the network menu in the demo data: "gfx\net_menu.bcf", 24 pictures:
//   0 mode choice, 1 host (map and name), 2 join (name and address), 3 lobby: 640 x 480 backgrounds;
//   4 to 6 host, 7 to 9 join (150 x 36), 10 to 12 OK, 13 to 15 back (96 x 36), each normal,
//   highlighted, pressed; 16 to 21 the six maps (106 x 102); 22 the troop choice's background;
//   23 the mark of a chosen kit (14 x 14).
// The menu keys colour 0 out of every picture, so the pictures use no pure black.
#include <cstdint>

#include "gfxobj16.h"

enum : int32_t {
    DEMO_NETMENU_PICTURES = 24,
    DEMO_NETMENU_MAP_WIDTH = 106,
    DEMO_NETMENU_MAP_HEIGHT = 102,
    DEMO_NETMENU_MARK_SIZE = 14,
};

// Colours tests look for: the face of a button at its left end, mid-height (look 0 normal,
// 1 highlighted, 2 pressed), and the panel colour of the backgrounds.
uint16_t DEMO_NetMenuButtonFace(int32_t look);
uint16_t DEMO_NetMenuPanelColour();

// Draws picture 0 .. 23 into `picture`. 0 or -1.
int16_t DEMO_DrawNetMenu(GFXOBJ16_MEMORY* picture, int32_t index);
// Writes the library. 0, or -1 after a log line.
int16_t DEMO_WriteNetMenu(const char* fileName);
