#pragma once
// The network road of the program flow: the network setup screens, then the network mission once
// every station is ready. The program's entry registers NETGAME_RunNetworkRoad with the program
// flow, which cannot name the network classes.
#include <cstdint>

struct MAINTHREAD;

// Runs the network road with the game thread's record. 0 to go back to the main menu (also after
// the setup was left, a station lost its place or the window started closing); -1 after a
// failure whose line is in the game log (the program then ends). Everything the road made is
// gone when it returns, and the network-game word is 0 again.
int16_t NETGAME_RunNetworkRoad(MAINTHREAD* record);

// Test support: the port the network road's host listens on and its joining player connects to,
// instead of the game's 7070 (0 puts it back). Set before the road runs.
void NETGAME_SetRoadPort(uint16_t port);
