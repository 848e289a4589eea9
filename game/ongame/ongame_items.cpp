#include "ongame.h"

void ONGAME::UseItem(ITEM_BASE* item, UNIT* unit, int16_t local) {
    (void)item;
    (void)unit;
    (void)local;
}

int16_t ONGAME::CanUseItem(ITEM_BASE* item, UNIT* unit) {
    (void)item;
    (void)unit;
    return 0;
}

void ONGAME::UnequipItem(ITEM_BASE* item, UNIT* unit, int16_t local) {
    (void)item;
    (void)unit;
    (void)local;
}

void ONGAME::UseSelectedItem(ITEM_BASE* item, OBJ_BASE* view) {
    (void)item;
    (void)view;
}

void ONGAME::EquipSelectedItem(ITEM_BASE* item, OBJ_BASE* view) {
    (void)item;
    (void)view;
}

void ONGAME::UnequipPanelItem(ITEM_BASE* item, OBJ_BASE* view) {
    (void)item;
    (void)view;
}

void EquipItemInUnit(ITEM_BASE* item, UNIT* unit, int16_t local) {
    (void)item;
    (void)unit;
    (void)local;
}
