#include "select.h"

SELECT_BASE::SELECT_BASE(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* marker) {
    Init(target, marker);
}

SELECT_BASE::~SELECT_BASE() {
    Deinit();
}

int16_t SELECT_BASE::Init(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* marker) {
    (void)marker;
    m_target = target;
    SetInitialised();
    return 0;
}

void SELECT_BASE::Deinit() {
    ClearInitialised();
}

void SELECT_BASE::Select(OBJ_BASE* view) {
    m_selected = view;
}

void SELECT_BASE::ClickOnGround() {}

int16_t SELECT_BASE::ClickItemSlot(int32_t x, int32_t y) {
    (void)x;
    (void)y;
    return 0;
}

void SELECT_BASE::DrawPanel() {}

void SELECT_BASE::OpenMenu() {}

void SELECT_BASE::CloseMenu() {}

void ClickOnObject(OBJ_BASE* view, int32_t mapX, int32_t mapY) {
    (void)view;
    (void)mapX;
    (void)mapY;
}
