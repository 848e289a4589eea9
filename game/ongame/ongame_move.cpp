#include "ongame.h"

void ONGAME::MoveUnit(GROUND_OBJECT* view, int32_t cell, int16_t local) {
    (void)view;
    (void)cell;
    (void)local;
}

void ONGAME::MoveUnitTo(GROUND_OBJECT* view, int32_t mapX, int32_t mapY, int16_t local) {
    (void)view;
    (void)mapX;
    (void)mapY;
    (void)local;
}

int16_t ONGAME::CanTakeOver(UNIT* unit) {
    (void)unit;
    return 0;
}

PTRARY* ONGAME::FindTakeOverCells(UNIT* unit) {
    (void)unit;
    return nullptr;
}

void ONGAME::FilterTakeOverCells(UNIT* unit, PTRARY* list) {
    (void)unit;
    (void)list;
}

UNIT* ONGAME::GetTakeOverTarget(UNIT* unit, int32_t cell) {
    (void)unit;
    (void)cell;
    return nullptr;
}

void ONGAME::TakeOverUnit(UNIT* unit, UNIT* target, int16_t local) {
    (void)unit;
    (void)target;
    (void)local;
}

int16_t ONGAME::CanTransferCrew(UNIT* unit) {
    (void)unit;
    return 0;
}

PTRARY* ONGAME::FindCrewTransferCells(UNIT* unit) {
    (void)unit;
    return nullptr;
}

void ONGAME::FilterCrewTransferCells(UNIT* unit, PTRARY* list) {
    (void)unit;
    (void)list;
}

UNIT* ONGAME::GetCrewTransferTarget(UNIT* unit, int32_t cell) {
    (void)unit;
    (void)cell;
    return nullptr;
}

void ONGAME::TransferCrew(UNIT* unit, UNIT* target, int16_t local) {
    (void)unit;
    (void)target;
    (void)local;
}
