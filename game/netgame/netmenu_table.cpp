// The button layouts of the network setup screens. Each record's rectangle is empty: a button's
// own picture, at the picture position, is its click area.
#include "clickit.h"
#include "netmenu.h"

#define B(id, x, y, p0, p1, p2, p3) {0, 0, 0, 0, x, y, id, {p0, p1, p2, p3}, 0}

const CLICKIT_TABLE BUTTONS_NET_CHOOSEMODE = {3, {
    B(NETBUTTON_HOST, 270, 164, 4, 4, 5, 6),
    B(NETBUTTON_JOIN, 270, 214, 7, 7, 8, 9),
    B(NETBUTTON_LEAVE, 270, 264, 13, 13, 14, 15),
}};

const CLICKIT_TABLE BUTTONS_NET_SERVERMAP = {8, {
    B(1, 270, 110, 16, 16, 16, 16),
    B(2, 390, 110, 17, 17, 17, 17),
    B(3, 510, 110, 18, 18, 18, 18),
    B(4, 270, 225, 19, 19, 19, 19),
    B(5, 390, 225, 20, 20, 20, 20),
    B(6, 510, 225, 21, 21, 21, 21),
    B(NETBUTTON_MAP_OK, 231, 416, 10, 10, 11, 12),
    B(NETBUTTON_MAP_BACK, 337, 416, 13, 13, 14, 15),
}};

const CLICKIT_TABLE BUTTONS_NET_CLIENTCONFIG = {2, {
    B(NETBUTTON_OK, 221, 335, 10, 10, 11, 12),
    B(NETBUTTON_BACK, 327, 335, 13, 13, 14, 15),
}};

const CLICKIT_TABLE BUTTONS_NET_TROOPS = {2, {
    B(NETBUTTON_OK, 514, 230, 10, 10, 11, 12),
    B(NETBUTTON_BACK, 514, 277, 13, 13, 14, 15),
}};

const CLICKIT_TABLE BUTTONS_NET_LOBBY_SERVER = {2, {
    B(NETBUTTON_BACK, 322, 373, 13, 13, 14, 15),
    B(NETBUTTON_OK, 216, 373, 10, 10, 11, 12),
}};

const CLICKIT_TABLE BUTTONS_NET_LOBBY_CLIENT = {1, {
    B(NETBUTTON_BACK, 322, 373, 13, 13, 14, 15),
}};
