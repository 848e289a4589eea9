// The button layouts of every screen: id, rectangle, pictures for the states 0 to 3. The pictures
// stand at the rectangle's top-left corner; no button starts disabled or tests its rectangle.
#include "clickit.h"

#define B(id, x, y, w, h, p0, p1, p2, p3) {x, y, w, h, x, y, id, {p0, p1, p2, p3}, 0}

const CLICKIT_TABLE BUTTONS_BIG_MAP = {8, {
    B(2, 408, 439, 56, 19, 139, 139, 140, 141),   // start the mission of the chosen place
    B(3, 408, 458, 56, 19, 197, 197, 198, 199),   // game menu
    B(5, 464, 439, 20, 19, 222, 222, 223, 224),   // unit back to the reserve
    B(4, 464, 458, 20, 20, 225, 225, 226, 227),   // unit into the mission group
    B(8, 502, 431, 43, 36, 126, 126, 127, 128),   // reserve grid back
    B(9, 582, 431, 43, 36, 129, 129, 130, 131),   // reserve grid on
    B(7, 373, 439, 34, 19, 200, 200, 204, 202),   // unit bar on
    B(6, 373, 458, 34, 20, 203, 203, 201, 205),   // unit bar back
}};

const CLICKIT_TABLE BUTTONS_STORY_BACK = {2, {
    B(36, 583, 431, 64, 64, 1, 1, 0, 2),          // continue
    B(37, 585, 109, 64, 64, 4, 4, 3, 5),          // back
}};

const CLICKIT_TABLE BUTTONS_STORY = {1, {
    B(36, 583, 431, 64, 64, 1, 1, 0, 2),
}};

const CLICKIT_TABLE BUTTONS_MAIN_MENU = {4, {
    B(38, 375, 167, 150, 36, 0, 0, 1, 2),         // new game
    B(39, 375, 207, 150, 36, 6, 6, 7, 8),         // load
    B(40, 375, 247, 150, 36, 9, 9, 10, 11),       // network game
    B(41, 375, 287, 150, 36, 3, 3, 4, 5),         // quit
}};

const CLICKIT_TABLE BUTTONS_STORY_REQUESTER = {1, {
    B(16, 399, 328, 54, 51, 136, 136, 137, 138),
}};

const CLICKIT_TABLE BUTTONS_UNIT_INFO = {1, {
    B(17, 428, 351, 39, 39, 136, 136, 137, 138),
}};

const CLICKIT_TABLE BUTTONS_EQUIP = {2, {
    B(18, 433, 315, 39, 39, 136, 136, 137, 138),
    B(19, 394, 115, 59, 19, 254, 254, 255, 256),
}};

const CLICKIT_TABLE BUTTONS_INFO = {1, {
    B(18, 349, 243, 39, 39, 136, 136, 137, 138),
}};

const CLICKIT_TABLE BUTTONS_GAME_MENU = {5, {
    B(21, 92, 154, 46, 37, 188, 188, 189, 190),
    B(20, 92, 192, 46, 37, 188, 188, 189, 190),
    B(22, 92, 230, 46, 37, 188, 188, 189, 190),
    B(23, 92, 268, 46, 37, 188, 188, 189, 190),
    B(28, 362, 311, 39, 39, 136, 136, 137, 138),
}};

const CLICKIT_TABLE BUTTONS_MAP_MENU = {4, {
    B(26, 92, 154, 46, 37, 188, 188, 189, 190),
    B(25, 92, 192, 46, 37, 188, 188, 189, 190),
    B(27, 92, 230, 46, 37, 188, 188, 189, 190),
    B(28, 362, 273, 39, 39, 136, 136, 137, 138),
}};

const CLICKIT_TABLE BUTTONS_ONGAME = {5, {
    B(10, 502, 431, 43, 36, 126, 126, 127, 128),
    B(11, 582, 431, 43, 36, 129, 129, 130, 131),
    B(12, 545, 430, 36, 35, 213, 213, 214, 215),
    B(13, 502, 326, 63, 18, 210, 210, 211, 212),
    B(15, 566, 326, 61, 18, 207, 207, 208, 209),
}};

const CLICKIT_TABLE BUTTONS_ONGAME_PANEL = {7, {
    B(30, 391, 439, 56, 19, 197, 197, 198, 199),
    B(29, 391, 458, 56, 19, 219, 219, 220, 221),
    B(31, 447, 439, 38, 38, 216, 216, 217, 218),
    B(33, 356, 439, 34, 19, 203, 203, 201, 205),
    B(32, 356, 458, 34, 20, 200, 200, 204, 202),
    B(35, 575, 0, 44, 12, 251, 251, 252, 251),
    B(34, 510, 0, 44, 12, 249, 249, 250, 249),
}};

const CLICKIT_TABLE BUTTONS_SELECT = {0, {}};

const CLICKIT_TABLE BUTTONS_NONE = {0, {}};
