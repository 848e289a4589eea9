#include "ongame.h"

int16_t ONGAME::NextTurn(int16_t flag) {
    (void)flag;
    return 0;
}

void ONGAME::StartNetworkTurn(int16_t playerIndex, int16_t show) {
    (void)playerIndex;
    (void)show;
}

int16_t ONGAME::CheckPlayerLost(SK_PLAYER* player) {
    (void)player;
    return 0;
}

void ONGAME::GameLost(SK_PLAYER* player) {
    (void)player;
}

void ONGAME::GameLostNet(SK_PLAYER* player) {
    (void)player;
}

void ONGAME::GameWon(SK_PLAYER* player) {
    (void)player;
}

int16_t ONGAME::TriggerMissionEvent(MISSION_EVENT* event, int16_t side) {
    (void)event;
    (void)side;
    return 0;
}
