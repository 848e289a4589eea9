/*
 * Allocates, copies, stores and frees aims and keeps a unit's current-aim link in step with them.
 * FreeAim unlinks before deleting, and linking and unlinking find the unit by tag through the
 * global data, never through the aim's stored pointer. The list helpers walk every slot up to the
 * capacity and skip empty ones.
 */
#include "computer_aim.h"

#include "blmem.h"
#include "globdata.h"
#include "ptrary.h"
#include "unit.h"

namespace {
// The aim's acting unit as it is now; null when it no longer exists.
UNIT* ActingUnit(const AIM* aim)
{
    // A tag of 0 counts as no unit.
    if (!aim || aim->unitTag == 0 || !GlobalData) return nullptr;
    return GlobalData->FindUnit(aim->unitTag);
}
}

AIM* NewAim()
{
    return KNEW AIM;
}

void FreeAim(AIM* aim)
{
    if (!aim) return;
    // A unit never keeps a link to an aim that is gone.
    UnlinkAimFromUnit(aim);
    delete aim;
}

AIM* CopyAim(const AIM* aim)
{
    if (!aim) return nullptr;
    AIM* copy = KNEW AIM;
    // The copy carries the same pointers and tags but is not linked to its unit.
    if (copy) *copy = *aim;
    return copy;
}

int32_t AddAim(PTRARY* list, AIM* aim)
{
    if (!aim) return -1;
    const int32_t slot = list ? list->Add(aim) : -1;
    // A refused aim is already freed, so the caller must not touch it after -1.
    if (slot < 0) FreeAim(aim);
    return slot;
}

void FreeAimList(PTRARY* list)
{
    if (!list) return;
    for (int32_t i = 0; i < list->GetCapacity(); ++i) {
        AIM* aim = static_cast<AIM*>(list->GetAt(i));
        if (!aim) continue;
        list->RemoveAt(i);
        FreeAim(aim);
    }
}

AIM* GetBestAim(PTRARY* list, int32_t minimum)
{
    if (!list) return nullptr;
    AIM* best = nullptr;
    int32_t bestPriority = minimum;
    for (int32_t i = 0; i < list->GetCapacity(); ++i) {
        AIM* aim = static_cast<AIM*>(list->GetAt(i));
        // Strictly greater keeps the earlier of equal priorities.
        if (aim && aim->priority > bestPriority) {
            best = aim;
            bestPriority = aim->priority;
        }
    }
    return best;
}

void LinkAimToUnit(AIM* aim)
{
    if (UNIT* unit = ActingUnit(aim)) unit->SetAim(aim);
}

void UnlinkAimFromUnit(AIM* aim)
{
    UNIT* unit = ActingUnit(aim);
    // Only this aim's own link is cleared; a newer aim linked to the unit stays.
    if (unit && unit->GetAim() == aim) unit->SetAim(nullptr);
}
