// The clone parts of OBJ_BASE: the clone list, the clones placed and moved with their object.
#include "objbase.h"

#include "blmem.h"
#include "clone.h"
#include "logsys.h"
#include "objctrl.h"

namespace {
bool InList(List* list, LIST_NODE* node)
{
    // A linear scan; a null list holds nothing.
    for (LIST_NODE* n = list ? list->GetHead() : nullptr; n; n = n->GetNext())
        if (n == node) return true;
    return false;
}
} // namespace

int16_t OBJ_BASE::CreateCloneList()
{
    // A second call keeps the existing list. If the new list fails to initialise, it is deleted
    // and cloneList stays null.
    if (cloneList) return 0;
    CLONE_OBJ_LIST* list = KNEW CLONE_OBJ_LIST;
    if (!list) return -1;
    if (!list->IsInitialised()) {
        delete list;
        return -1;
    }
    cloneList = list;
    return 0;
}

int16_t OBJ_BASE::AddClone(OBJ_CTRL_BASE* ctrl, CLONE_OBJ* clone, int32_t originX, int32_t originY)
{
    if (!cloneList || !clone) return -1;
    // The clone is placed at the object's position before it joins the list.
    clone->SetPosition(GetX(), GetY(), originX, originY);
    if (cloneList->Add(clone) != 0) return -1;
    OBJ_BASE* target = clone->GetTarget();
    // The target is linked into the controller's list only when not already there, so one object
    // is never linked twice, and is then given the controller's visibility check.
    if (ctrl && target && ctrl->GetList() && !InList(ctrl->GetList(), target)) {
        ctrl->GetList()->Append(target);
        ctrl->CheckVisible(target);
    }
    return 0;
}

int16_t OBJ_BASE::RemoveClone(OBJ_CTRL_BASE* ctrl, CLONE_OBJ* clone)
{
    if (!cloneList || !clone) return -1;
    if (cloneList->Remove(clone) != 0) return -1;
    OBJ_BASE* target = clone->GetTarget();
    // The target is unlinked from the controller but not deleted.
    if (ctrl && target && InList(ctrl->GetList(), target)) ctrl->GetList()->Remove(target);
    return 0;
}

void OBJ_BASE::RemoveAllClones(OBJ_CTRL_BASE* ctrl, int32_t unused)
{
    (void)ctrl;
    (void)unused;
    if (!cloneList) return;
    // Each target is only asked to die through Kill. The loop ends when the list yields no first
    // clone.
    while (CLONE_OBJ* clone = cloneList->First()) {
        cloneList->Remove(clone);
        if (clone->GetTarget())
            clone->GetTarget()->Kill();
        else
            LOG_Write(nullptr, LOG_WARNING, "OBJ_BASE::RemoveAllClones: No obj set in clone.");
    }
}

void OBJ_BASE::PlaceClones(int32_t px, int32_t py, int32_t originX, int32_t originY)
{
    if (cloneList) cloneList->SetPositionAll(px, py, originX, originY);
}

void OBJ_BASE::MoveClones(int32_t dx, int32_t dy)
{
    if (cloneList) cloneList->MoveByAll(dx, dy);
}

void OBJ_BASE::DeleteCloneList()
{
    // Deleting a null list does nothing, so this is harmless without clones.
    delete cloneList;
    cloneList = nullptr;
}
