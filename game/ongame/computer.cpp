#include "computer.h"

COMPUTER::COMPUTER() {
    SetInitialised();
}

COMPUTER::~COMPUTER() {}

void COMPUTER::Start(SK_PLAYER* player) {
    m_player = player;
}

void COMPUTER::Stop() {}

int16_t COMPUTER::Tick() {
    return 0;
}
