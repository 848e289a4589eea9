#include "ongame.h"

int16_t ONGAME::SetOpfire(UNIT* unit, int16_t mode, int16_t local) {
    (void)unit;
    (void)mode;
    (void)local;
    return 0;
}

int16_t ONGAME::ClearOpfire(UNIT* unit, int16_t local) {
    (void)unit;
    (void)local;
    return 0;
}

int16_t ONGAME::IsOpfire(UNIT* unit) {
    (void)unit;
    return 0;
}

void ONGAME::QueueOpportunityFire(UNIT* target, UNIT* firer) {
    (void)target;
    (void)firer;
}

void ONGAME::DropOpportunityFireTarget(UNIT* target) {
    (void)target;
}

void ONGAME::FireOpportunityQueue() {
}
