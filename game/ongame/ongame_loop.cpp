#include "ongame.h"

void ONGAME::Run() {}

void ONGAME::Tick() {}

void ONGAME::Draw() {}

int16_t ONGAME::HandleMenuAction() {
    return 0;
}

void ONGAME::DrawSidePanel() {}
