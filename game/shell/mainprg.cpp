#include "mainprg.h"

// The screens do not exist yet: the game ends at once, which takes the program through its
// orderly shut-down (the window thread sees the game thread's exit and closes the window).
int16_t MainProgram(MAINTHREAD* /*record*/) { return 0; }
