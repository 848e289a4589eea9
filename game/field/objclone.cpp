// The clone parts of OBJ_BASE: the clone list, the clones placed and moved with their object.
// The clone list itself (CLONE_OBJ_LIST) comes with the clone module; until then no list can be
// made, so an object never has clones and these operations answer as for an object without a
// clone list.
#include "objbase.h"

#include "logsys.h"

int16_t OBJ_BASE::CreateCloneList() { return -1; }

int16_t OBJ_BASE::AddClone(OBJ_CTRL_BASE* ctrl, CLONE_OBJ* clone, int32_t originX, int32_t originY)
{
    (void)ctrl;
    (void)clone;
    (void)originX;
    (void)originY;
    return -1;
}

int16_t OBJ_BASE::RemoveClone(OBJ_CTRL_BASE* ctrl, CLONE_OBJ* clone)
{
    (void)ctrl;
    (void)clone;
    return -1;
}

void OBJ_BASE::RemoveAllClones(OBJ_CTRL_BASE* ctrl, int32_t unused)
{
    (void)ctrl;
    (void)unused;
}

void OBJ_BASE::PlaceClones(int32_t px, int32_t py, int32_t originX, int32_t originY)
{
    (void)px;
    (void)py;
    (void)originX;
    (void)originY;
}

void OBJ_BASE::MoveClones(int32_t dx, int32_t dy)
{
    (void)dx;
    (void)dy;
}

void OBJ_BASE::DeleteCloneList() { cloneList = nullptr; }
