#pragma once
// Pictures of the in-game screen in the demo data, drawn in code. The screen keys all four
// libraries on colour 0, so colour 0 is used only where a picture is meant to be see-through.
//
// "gfx\misbut.bcf", the button library (315 pictures):
//   2 crew-transfer marker, 5 and 55 attack markers (48 and 24 pixels), 14 + d the move marker of
//   a cell d cells away (24 x 24, d = 0 .. 29), 44 and 74 take-over markers (48 and 24 pixels);
//   84 .. 93 white digits, 115 .. 124 dark digits (7 x 10); 94 + 3 k + level the damage icons of
//   category k (12 x 16); 125 the frame of a chosen grid cell or icon (36 x 36); 142, 143, 144 the
//   move, fire and other marks of the icon bar (5 x 8); 145 + player the owner boxes, 153 the
//   neutral one (16 x 16); 154 the selection marker (48 x 48); 157, 158, 191 .. 196 the
//   opportunity-fire marks (16 x 16); 165 .. 167 crew seats (10 x 10); 168 .. 176 allowance pips
//   (7 x 7); 187 the rank star (7 x 7); 228 + n the weapon of panel picture n (48 x 24); 281 + t
//   the unit type t for the selection panel (72 x 64); and the buttons of the in-game layouts and of
//   the requesters the in-game screen opens, each at its layout's size, in its normal,
//   highlighted and pressed look. Unused numbers hold a small see-through picture.
// "gfx\mispic.bcf", the picture library (14 pictures): 0 the side panel (640 x 480, the map area
//   left open), 1 unit-info requester, 2 equipment requester, 3 empty selection panel, 4 story
//   requester, 5 info requester, 6 unit panel, 7 weapon panel, 8 minimap frame, 13 timed message.
// "gfx\misanim.bcf", the animation library (486 frames): the frames of the effect table's rows.
// "gfx\patcha.bcf", the patch library (4 pictures): 0 game menu, 1 "can carry" mark, 2 crew
//   marker, 3 weapon-range marker.
#include <cstdint>

#include "gfxobj16.h"

enum : int32_t {
    DEMO_MISBUT_PICTURES = 315,
    DEMO_MISPIC_PICTURES = 14,
    DEMO_MISANIM_PICTURES = 486,
    DEMO_PATCHA_PICTURES = 4,
};

// Numbers in the button library.
enum : int32_t {
    DEMO_MISBUT_CREW_MARKER = 2,
    DEMO_MISBUT_ATTACK_MARKER = 5,
    DEMO_MISBUT_MOVE_MARKER = 14,
    DEMO_MISBUT_MOVE_MARKERS = 30,
    DEMO_MISBUT_TAKEOVER_MARKER = 44,
    DEMO_MISBUT_ATTACK_MARKER_SMALL = 55,
    DEMO_MISBUT_TAKEOVER_MARKER_SMALL = 74,
    DEMO_MISBUT_DIGITS_LIGHT = 84,
    DEMO_MISBUT_DAMAGE_ICONS = 94,
    DEMO_MISBUT_DIGITS_DARK = 115,
    DEMO_MISBUT_FRAME = 125,
    DEMO_MISBUT_MARK_MOVE = 142,
    DEMO_MISBUT_MARK_FIRE = 143,
    DEMO_MISBUT_MARK_OTHER = 144,
    DEMO_MISBUT_OWNER = 145,
    DEMO_MISBUT_OWNER_NEUTRAL = 153,
    DEMO_MISBUT_SELECTION = 154,
    DEMO_MISBUT_SEATS = 165,
    DEMO_MISBUT_PIPS = 168,
    DEMO_MISBUT_RANK = 187,
    DEMO_MISBUT_WEAPONS = 228,
    DEMO_MISBUT_WEAPON_COUNT = 10,
    DEMO_MISBUT_UNITS = 281,  // the selection panel's unit pictures, one per type
};

// Draws one picture of a library into `picture`. 0, or -1 for an index outside the library or a
// drawing failure.
int16_t DEMO_DrawOngameButton(GFXOBJ16_MEMORY* picture, int32_t index);
int16_t DEMO_DrawOngamePicture(GFXOBJ16_MEMORY* picture, int32_t index);
int16_t DEMO_DrawOngameAnim(GFXOBJ16_MEMORY* picture, int32_t index);
// The campaign map's game menu (load, save, leave the campaign), drawn like the in-game one.
int16_t DEMO_DrawMapMenu(GFXOBJ16_MEMORY* picture);
int16_t DEMO_DrawPatch(GFXOBJ16_MEMORY* picture, int32_t index);

// Writes a library. 0, or -1 after a log line.
int16_t DEMO_WriteOngameButtons(const char* fileName);
int16_t DEMO_WriteOngamePictures(const char* fileName);
int16_t DEMO_WriteOngameAnims(const char* fileName);
int16_t DEMO_WritePatches(const char* fileName);
