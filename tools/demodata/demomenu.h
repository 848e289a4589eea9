#pragma once
// Pictures of the main menu in the demo data: its background "gfx\mainpic.bcf" (one 640 x 480
// picture) and its buttons "gfx\mainbut.bcf" (12 pictures of 150 x 36: each of the four buttons
// in its normal, highlighted and pressed look, German labels), and the loading pictures
// "gfx\loading1.gro" to "gfx\loading4.gro". Drawn in memory, lettered through the platform's text
// output.
#include <cstdint>

#include "gfxobj16.h"

enum : int32_t {
    DEMO_MENUBUTTON_COUNT = 12,
    DEMO_MENUBUTTON_WIDTH = 150,
    DEMO_MENUBUTTON_HEIGHT = 36,
    DEMO_LOADING_COUNT = 4,
};

// Looks of a button picture.
enum : int32_t {
    DEMO_BUTTON_NORMAL = 0,
    DEMO_BUTTON_HIGHLIGHT = 1,
    DEMO_BUTTON_PRESSED = 2,
};

// The button picture of the index in "mainbut.bcf": its label and look. Index 0 .. 11.
struct DEMO_MENUBUTTON {
    const char* label;   // UTF-8
    int32_t look;
    int16_t x, y;        // where the main menu shows it
};
extern const DEMO_MENUBUTTON DEMO_MenuButtons[DEMO_MENUBUTTON_COUNT];

// Main menu colours that tests look for on the screen.
uint16_t DEMO_MenuButtonFace(int32_t look);   // the fill at the button's left end, mid-height
uint16_t DEMO_MenuBackdropColour();           // the panel behind the buttons, beside them

// Draws one picture into `picture`. 0 or -1.
int16_t DEMO_DrawMenuBackground(GFXOBJ16_MEMORY* picture);
int16_t DEMO_DrawMenuButton(GFXOBJ16_MEMORY* picture, int32_t index);
int16_t DEMO_DrawLoading(GFXOBJ16_MEMORY* picture, int32_t number);  // 1 .. 4

// Writes the files. 0, or -1 after a log line.
int16_t DEMO_WriteMenuPictures(const char* fileName);
int16_t DEMO_WriteMenuButtons(const char* fileName);
int16_t DEMO_WriteLoading(const char* fileName, int32_t number);
