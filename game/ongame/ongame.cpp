#include "ongame.h"

#include "globdata.h"

ONGAME::ONGAME(GFXOBJ16_SURFACE* background, int16_t mission, int16_t howToStart)
    : missionNumber(mission), how(howToStart), backgroundPicture(background) {
    Setup();
}

ONGAME::~ONGAME() {
    Exit();
}

int16_t ONGAME::Setup() {
    return -1;
}

void ONGAME::Exit() {
    ClearInitialised();
}

void ONGAME::RemoveAllItems() {}
