// Opportunity fire: a unit put into opportunity fire waits and fires at enemies that move into
// the band of its weapon's range. Moving units report themselves through the field hook; every
// pair (target, firer) goes into the screen's queue and the next tick fires the whole queue.
//
// The queue holds tags: a unit queued in one frame may be destroyed (by an earlier shot of the
// same queue, or by anything else) before the queue is fired, and is then simply not found.
// In a network game only the server detects and fires opportunity fire; its shots reach the
// other stations as fire records that say how each shot ended, and every station leaves the
// target as the server's shot did, however far its own picture of the move has got. The walk
// records the server sends before each shot say what the move did on its way up to it.
#include "action.h"
#include "command.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "hit.h"
#include "logsys.h"
#include "ongame.h"
#include "skplayer.h"
#include "unit.h"
#include "unitview.h"

#include <cstring>

namespace {
enum : int16_t {
    MSG_TARGET_STOPPED = 12,
    TARGET_PAUSE_FRAMES = 100,
};
enum : uint32_t {
    REDRAW_AFTER_SETTING = 0x428,
    REDRAW_AFTER_SHOT = 0x2C,
};

bool NetworkGame()
{
    return GlobalData && GlobalData->netGame == 1;
}

void Redraw(uint32_t bits)
{
    if (GlobalData) GlobalData->redraw.SetFlags(bits);
}

UNIT* UnitByTag(uint32_t tag)
{
    return (tag != 0 && GlobalData) ? GlobalData->FindUnit(tag) : nullptr;
}
} // namespace

int16_t ONGAME::IsOpfire(UNIT* unit)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    return action ? action->GetOpfire()->IsActive() : 0;
}

int16_t ONGAME::CanSetOpfire(UNIT* unit)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    // A unit off the field has no cell to watch from.
    return (action && action->GetActionPoints(ACTION_KIND_OTHER) != 0 && action->GetActionPoints(ACTION_KIND_FIRE) != 0 &&
            !IsOpfire(unit) && action->GetWeapon() && unit->GetCell() >= 0)
               ? 1
               : 0;
}

int16_t ONGAME::CanClearOpfire(UNIT* unit)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    return (action && action->GetActionPoints(ACTION_KIND_OTHER) != 0 && IsOpfire(unit)) ? 1 : 0;
}

int16_t ONGAME::SetOpfire(UNIT* unit, int16_t mode, int16_t local)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    SK_PLAYER* current = GlobalData ? GlobalData->currentPlayer : nullptr;
    // The user sets it only for the current player's units; a record carries the setting of the
    // unit's owner (the decoder has checked who may send it), whoever's turn it is here.
    if (!CanSetOpfire(unit) || (local && unit->GetOwner() != current)) {
        Refuse();
        return 0;
    }
    if (NetworkGame() && local) {
        const int16_t sent = command ? command->SendNetCMD_Opfire(unit, 1) : 0;
        if (!CarriesOutNow(sent)) return 0;
    }

    const uint32_t setting = (mode == 0) ? OPFIRE_MODE_ONCE : OPFIRE_MODE_CONTINUOUS;
    LOG_Write(nullptr, LOG_ERROR, "MainProgram: OPFIRE Set.");
    const int32_t cell = unit->GetCell();
    action->GetOpfire()->Set(static_cast<uint32_t>(cell), setting, action->GetWeaponMinRange(),
                             action->GetWeaponMaxRange());
    if (unit->GetOwner()) unit->GetOwner()->AddOpfireUnit();
    unit->UpdateMarker(buttonLib);
    action->CountOpfireOrder();
    unit->CountOtherOrder();
    Redraw(REDRAW_AFTER_SETTING);
    return 1;
}

int16_t ONGAME::ClearOpfire(UNIT* unit, int16_t local)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!CanClearOpfire(unit)) {
        Refuse();
        return 0;
    }
    if (NetworkGame() && local) {
        const int16_t sent = command ? command->SendNetCMD_Opfire(unit, 0) : 0;
        if (!CarriesOutNow(sent)) return 0;
    }
    action->GetOpfire()->Clear();
    if (unit->GetOwner()) unit->GetOwner()->RemoveOpfireUnit();
    unit->UpdateMarker(buttonLib);
    action->CountOpfireOrder();
    unit->CountOtherOrder();
    Redraw(REDRAW_AFTER_SETTING);
    return 1;
}

void ONGAME::QueueOpportunityFire(UNIT* target, UNIT* firer)
{
    if (!target || !firer) return;
    // The stations of a network game would each fire their own copy: only the server fires.
    if (NetworkGame() && netClient) return;
    // A seventeenth pair in one tick is dropped.
    if (opfireCount < 0 || opfireCount >= ONGAME_OPFIRE_SLOTS) return;
    opfireTargets[opfireCount] = target->GetTag();
    opfireFirers[opfireCount] = firer->GetTag();
    ++opfireCount;
    opfirePending = 1;
}

void ONGAME::DropOpportunityFireTarget(UNIT* target)
{
    if (!target) return;
    const uint32_t tag = target->GetTag();
    for (int16_t i = 0; i < ONGAME_OPFIRE_SLOTS; ++i)
        if (opfireTargets[i] == tag) opfireTargets[i] = 0;
}

int32_t ONGAME::FieldCellOf(UNIT* unit)
{
    if (!unit) return -1;
    if (FIELD_OBJ* occupant = unit->GetFieldObject()) {
        if (gamefeld && occupant->position.x >= 0 && occupant->position.y >= 0)
            return gamefeld->CellIndex(occupant->position.x, occupant->position.y);
    }
    return unit->GetCell();
}

void ONGAME::PutWhereTheServerLeftIt(UNIT* target, const NETCMD_OUTCOME& outcome)
{
    GROUND_OBJECT* view = target ? target->GetView() : nullptr;
    ACTION* action = target ? target->GetAction() : nullptr;
    if (!view || !action || !gamefeld || outcome.cell < 0 || outcome.cell >= gamefeld->GetCellCount()) return;
    const int32_t rest = (outcome.rest >= 0 && outcome.rest < gamefeld->GetCellCount()) ? outcome.rest : outcome.cell;
    view->PutOnCell(gamefeld, rest);
    // The unit holds the cell it was shot on until the step it still finishes takes it into its
    // rest cell. One that holds the rest cell already (the server's walk into it came first, or
    // this station's picture got there) stays: the server's unit goes on into it, never back.
    if (FIELD_OBJ* occupant = target->GetFieldObject()) {
        const int32_t held = FieldCellOf(target);
        if (held != outcome.cell && held != rest) gamefeld->MoveObject(occupant, outcome.cell);
    }
    action->SetMovePoints(outcome.moves);
    action->GetMotorPart()->GetFuel()->SetCurrent(outcome.fuel);
    // The step the server's unit still finishes into its rest cell, and what it does there, come
    // with the server's walk record.
}

uint16_t ONGAME::AfterOpportunityShot(UNIT* firer, UNIT* target, int16_t destroyed, const NETCMD_OUTCOME* outcome)
{
    uint16_t end = destroyed ? NETCMD_END_DESTROYED : NETCMD_END_GOES_ON;
    if (destroyed) {
        if (target) DropOpportunityFireTarget(target);
    } else if (target && target->GetAction()) {
        GROUND_OBJECT* view = target->GetView();
        ACTION* action = target->GetAction();
        if (view && !view->IsAir()) {
            // The server decides whether its target stops; a received shot only repeats that.
            const bool stops = outcome ? outcome->end == NETCMD_END_STOPPED
                                       : (action->IsTypeFlag1() || action->GetCrew() < 1 || action->GetMoveRange() < 1);
            if (stops) {
                if (outcome)
                    PutWhereTheServerLeftIt(target, *outcome);
                else
                    view->ClearPath();
                PlayMessageSound(MSG_TARGET_STOPPED);
                end = NETCMD_END_STOPPED;
            } else {
                view->Wait(TARGET_PAUSE_FRAMES);
            }
        }
    }

    ACTION* action = firer ? firer->GetAction() : nullptr;
    if (!action) return end;
    const int16_t before = IsOpfire(firer);
    OPFIRE_SETTING* setting = action->GetOpfire();
    if (setting->IsActive()) {
        setting->Consume();
        if (setting->IsActive() && action->GetActionPoints(ACTION_KIND_FIRE) < 1) setting->Clear();
    }
    if (before && !IsOpfire(firer)) {
        if (firer->GetOwner()) firer->GetOwner()->RemoveOpfireUnit();
        firer->UpdateMarker(buttonLib);
    }
    Redraw(REDRAW_AFTER_SHOT);
    return end;
}

void ONGAME::FireOpportunityQueue()
{
    const int16_t count = (opfireCount > ONGAME_OPFIRE_SLOTS) ? int16_t(ONGAME_OPFIRE_SLOTS) : opfireCount;
    for (int16_t i = 0; i < count; ++i) {
        // Looked up again for every pair: an earlier shot may have destroyed either unit.
        UNIT* target = UnitByTag(opfireTargets[i]);
        UNIT* firer = UnitByTag(opfireFirers[i]);
        if (!target || !firer) continue;
        // A single-shot setting used by an earlier pair, or one whose allowance ran out, no longer
        // fires.
        if (!IsOpfire(firer)) continue;
        if (!CanAttack(firer, target)) continue;

        firer->UpdateMarker(buttonLib);
        HIT_RECORD hit;
        std::memset(&hit, 0, sizeof(hit));
        // Where the target stands now: its wreck's cell, and the cell it comes to rest on when
        // the shot stops it (a step under way is finished).
        GROUND_OBJECT* view = target->GetView();
        const bool ground = view && !view->IsAir();
        NETCMD_OUTCOME outcome;
        outcome.cell = ground ? FieldCellOf(target) : -1;
        outcome.rest = ground ? view->RestCell() : -1;
        const uint32_t firerTag = opfireFirers[i];
        const uint32_t targetTag = opfireTargets[i];
        const int16_t destroyed = Fire(firer, target, 1, 1, &hit, NETCMD_SHOT_OPPORTUNITY);
        if (destroyed) target = nullptr;
        // The firer may have been removed by what the shot set off (a mission event).
        firer = UnitByTag(opfireFirers[i]);
        if (destroyed) {
            const uint32_t tag = opfireTargets[i];
            for (int16_t j = 0; j < ONGAME_OPFIRE_SLOTS; ++j)
                if (opfireTargets[j] == tag) opfireTargets[j] = 0;
        }
        outcome.end = AfterOpportunityShot(firer, target, destroyed);
        // The other stations get the shot once it is fired here, with how it ended.
        if (NetworkGame() && command) {
            ACTION* left = target ? target->GetAction() : nullptr;
            if (left) {
                outcome.moves = left->GetMovePoints();
                outcome.fuel = left->GetMotorPart()->GetFuel()->GetCurrent();
            }
            command->SendNetCMD_OpportunityShot(firerTag, targetTag, &hit, outcome);
        }
    }
    opfireCount = 0;
    opfirePending = 0;
}
