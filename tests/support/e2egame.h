#pragma once
// The in-game screen an end-to-end test hands the program in place of its own factory's: a T
// (ONGAME or a test's subclass of it), given to the global data once it is set up, as the
// program's factory does.
#include <cstdint>

#include "blmem.h"
#include "globdata.h"
#include "ongame.h"

namespace testsupport {

template <class T>
T* MakeOngameScreen(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how, int16_t* ready)
{
    T* game = KNEW T(background, mission, how);
    const int16_t ok = (game && game->IsInitialised()) ? 1 : 0;
    if (ok && GlobalData) GlobalData->ongame = game;
    if (ready) *ready = ok;
    return game;
}

}  // namespace testsupport
