#pragma once
// The body of the game thread: everything the game does runs inside MainProgram.
#include <cstdint>

struct MAINTHREAD;

// Runs the game on the game thread; 0 after an orderly end, -1 after a failure. Whatever it
// returns, the game thread ends afterwards and the window closes.
int16_t MainProgram(MAINTHREAD* record);
