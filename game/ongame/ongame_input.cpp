#include "ongame.h"

void ONGAME::HandleMouse(void* event) {
    (void)event;
}

int16_t ONGAME::HandleKey(uint16_t character, int32_t x, int32_t y) {
    (void)character;
    (void)x;
    (void)y;
    return 0;
}

void ONGAME::HandleMapClick(int32_t x, int32_t y) {
    (void)x;
    (void)y;
}

void ONGAME::HandleMapRightClick(int32_t x, int32_t y) {
    (void)x;
    (void)y;
}

int16_t ONGAME::ClickItemGrid(int32_t x, int32_t y, int16_t right) {
    (void)x;
    (void)y;
    (void)right;
    return 0;
}

int16_t ONGAME::ClickIconBar(int32_t x, int32_t y, int16_t right) {
    (void)x;
    (void)y;
    (void)right;
    return 0;
}

int16_t ONGAME::ClickItemSlots(int32_t x, int32_t y, int16_t right) {
    (void)x;
    (void)y;
    (void)right;
    return 0;
}

void ONGAME::ShowActionMarkers(UNIT* unit) {
    (void)unit;
}

void ONGAME::RemoveActionMarkers() {
}

void ONGAME::RemoveActionMarkersAt(int32_t cell) {
    (void)cell;
}

PTRARY* ONGAME::FindMoveCells(UNIT* unit, int16_t moveAllowance, int16_t recompute) {
    (void)unit;
    (void)moveAllowance;
    (void)recompute;
    return nullptr;
}

PTRARY* ONGAME::FindAttackCells(UNIT* unit) {
    (void)unit;
    return nullptr;
}

PTRARY* ONGAME::FindAirstrikeCells(UNIT* unit) {
    (void)unit;
    return nullptr;
}

void ONGAME::MarkItemCells() {
}

void ONGAME::MarkBlockedCells(UNIT* unit, PTRARY* list) {
    (void)unit;
    (void)list;
}

int16_t ONGAME::IsCellFree(int32_t cell) {
    (void)cell;
    return 0;
}

void ONGAME::FilterTargetCells(UNIT* unit, PTRARY* list) {
    (void)unit;
    (void)list;
}

void ONGAME::MarkCells(PTRARY* list, uint16_t bits) {
    (void)list;
    (void)bits;
}

void ONGAME::CreateActionMarkers(PTRARY* list, int16_t listNumber, int32_t baseCell) {
    (void)list;
    (void)listNumber;
    (void)baseCell;
}

int32_t ONGAME::PixelToCell(int32_t mapX, int32_t mapY) {
    (void)mapX;
    (void)mapY;
    return 0;
}
