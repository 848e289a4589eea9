#include "ongame.h"

int16_t ONGAME::CanAttack(UNIT* attacker, UNIT* target) {
    (void)attacker;
    (void)target;
    return 0;
}

int16_t ONGAME::Fire(UNIT* attacker, UNIT* target, int16_t local, int16_t showIcons, HIT_RECORD* hit) {
    (void)attacker;
    (void)target;
    (void)local;
    (void)showIcons;
    (void)hit;
    return 0;
}

void ONGAME::Airstrike(UNIT* airUnit, UNIT* target, int16_t local, HIT_RECORD* hit) {
    (void)airUnit;
    (void)target;
    (void)local;
    (void)hit;
}

void ONGAME::FireAtItem(UNIT* unit, ITEM_BASE* item, int16_t local, HIT_RECORD* hit) {
    (void)unit;
    (void)item;
    (void)local;
    (void)hit;
}

void ONGAME::AirstrikeAtItem(UNIT* airUnit, ITEM_BASE* item, int16_t local, HIT_RECORD* hit) {
    (void)airUnit;
    (void)item;
    (void)local;
    (void)hit;
}

void ONGAME::DestroyUnit(UNIT* unit) {
    (void)unit;
}

void ONGAME::DestroyItem(ITEM_BASE* item, int16_t silent, int16_t runEvent) {
    (void)item;
    (void)silent;
    (void)runEvent;
}

void ONGAME::ShowFireEffect(UNIT* attacker, int32_t x, int32_t y) {
    (void)attacker;
    (void)x;
    (void)y;
}

void ONGAME::SpawnExplosion(int32_t x, int32_t y, PTRARY* explosions) {
    (void)x;
    (void)y;
    (void)explosions;
}

void ONGAME::ForgetObject(OBJ_BASE* view) {
    (void)view;
}
