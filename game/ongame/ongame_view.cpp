#include "ongame.h"

void ONGAME::CenterViewOn(int32_t mapX, int32_t mapY) {
    (void)mapX;
    (void)mapY;
}

void ONGAME::CenterViewOnUnit(GAME_OBJ* object) {
    (void)object;
}

void ONGAME::SelectFirstUnit(SK_PLAYER* player) {
    (void)player;
}

void ONGAME::UpdateVisibility(SK_PLAYER* player) {
    (void)player;
}

void ONGAME::SetUnitsSeen(SK_PLAYER* player, int16_t on) {
    (void)player;
    (void)on;
}

void ONGAME::SetItemsSeen(int16_t on) {
    (void)on;
}

void ONGAME::RevealArea(int32_t cell, int16_t radius) {
    (void)cell;
    (void)radius;
}

void ONGAME::ShowGaugeBar(int32_t x, int32_t y, int32_t value, int32_t maximum) {
    (void)x;
    (void)y;
    (void)value;
    (void)maximum;
}

void ONGAME::ShowWeaponRange(UNIT* unit) {
    (void)unit;
}

void ONGAME::PlayMessageSound(int16_t n) {
    (void)n;
}

void ONGAME::ToggleMessageSounds() {
}

void ONGAME::ToggleAmbientSound() {
}

void ONGAME::ToggleSound() {
}
