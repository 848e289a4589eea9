// Move, take-over and crew orders of the in-game screen, and the searches that decide which cells
// get take-over and crew markers.
//
// Each order takes the local flag: 1 for this station's user, 0 when the command executor runs a
// record (the computer opponent's or another station's). In a network game a local order is sent
// first; a client then waits for the server's copy, the server carries it out at once.
//
// The take-over and crew orders check again that the unit stands beside a fitting target and has
// the allowance: a record from the executor names its units by tag only, and the units may have
// moved, lost their crew or changed owner since it was made.
#include "ongame.h"

#include "action.h"
#include "aims.h"
#include "blmem.h"
#include "command.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "map.h"
#include "ptrary.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unitview.h"

namespace {
[[maybe_unused]] const char* const kModuleTag = "ONGAME";

enum : uint32_t {
    MARK_REACHED = 0x2,     // the reachable area of the move search
    MARK_VISITED = 0x8,     // the path search's visited cells
    MARK_NEIGHBOUR = 0x2,   // the neighbour search of the take-over and crew markers
    MARK_EXCLUDED = 0x1,    // cells the searches do not enter
};

enum : int16_t {
    MSG_TAKEN_LIGHT = 1,     // a taken unit that can hardly drive
    MSG_TAKEN = 0,
    MSG_AIM = 3,
    MSG_AIM_NEUTRAL = 8,
    MSG_PROMOTION = 13,
};

enum : uint32_t {
    REDRAW_MOVE = REDRAW_ICONBAR,
    REDRAW_CREW = REDRAW_VODS | REDRAW_ICONBAR | REDRAW_SELECTION,   // 0x428
};

void SetRedraw(uint32_t bits)
{
    if (GlobalData) GlobalData->redraw.SetFlags(bits);
}

int16_t OwnerIndex(UNIT* unit)
{
    SK_PLAYER* owner = unit ? unit->GetOwner() : nullptr;
    return owner ? static_cast<int16_t>(owner->GetIndex()) : -1;
}

uint32_t ViewTag(UNIT* unit)
{
    OBJ_BASE* view = unit->GetView();
    return view ? view->GetTag() : unit->GetTag();
}

SK_PLAYER* NeutralPlayer()
{
    return (GlobalData && GlobalData->playerCtrl) ? GlobalData->playerCtrl->GetPlayer(SKPLAYER_NEUTRAL) : nullptr;
}

// The unit standing on the cell, null for none, an item or a bad cell.
UNIT* UnitOnCell(GAMEFELD_BASE* field, int32_t cell)
{
    if (!field || !field->GetCell(cell)) return nullptr;
    GAME_OBJ* object = field->GetObjectAt(cell);
    if (!object || object->GetKind() != GAME_OBJ::KIND_UNIT) return nullptr;
    return static_cast<UNIT*>(object);
}

// 1 when both units stand on the field on neighbouring cells.
int16_t AreNeighbours(GAMEFELD_BASE* field, UNIT* a, UNIT* b)
{
    const int32_t ca = a->GetCell();
    const int32_t cb = b->GetCell();
    if (!field || !field->GetCell(ca) || !field->GetCell(cb)) return 0;
    return field->CellDistance(ca, cb) == 1 ? 1 : 0;
}
}

int16_t ONGAME::SendsOrder(int16_t local)
{
    return (local && GlobalData && GlobalData->netGame == 1) ? 1 : 0;
}

int16_t ONGAME::CarriesOutNow(int16_t sendResult) const
{
    return (!netClient && sendResult != NETCMD_HELD && sendResult != NETCMD_HELD_FULL) ? 1 : 0;
}

// ---- move -------------------------------------------------------------------------------------

int16_t ONGAME::MoveUnit(GROUND_OBJECT* view, int32_t cell, int16_t local)
{
    UNIT* unit = view ? view->GetUnit() : nullptr;
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action || !gamefeld || !gamefeld->GetCell(cell)) return 0;

    // The reachable area leaves its cells marked; without an area the marks would be an earlier
    // search's, so nothing moves.
    auto* area = FindMoveCells(unit, action->GetMoveRange(), 1);
    if (!area) return 0;
    delete area;
    // Only a cell of the reachable area is a goal (the path search would answer the unit's own
    // cell with a path to itself).
    if (!(gamefeld->CellAt(cell)->mark & MARK_REACHED)) return 0;

    const int32_t start = gamefeld->PixelToCell(view->GetX(), view->GetY(), UNIT_MAP_PIXELS, UNIT_MAP_PIXELS);
    MAPPOS_LIST* path = gamefeld->FindPath(unit->GetFieldObject(), start, cell, MARK_REACHED, MARK_VISITED);
    if (!path) return 0;

    if (SendsOrder(local)) {
        const int16_t sent = command ? command->SendNetCMD_Move(unit, static_cast<uint32_t>(cell)) : 0;
        if (!CarriesOutNow(sent)) {
            delete path;
            return 1;
        }
    }

    PATH_REQUEST* request = KNEW PATH_REQUEST{path, action->GetSpeed(), GlobalData ? GlobalData->unitLib : nullptr,
                                              gamefeld};
    if (!request) {
        delete path;
        return 0;
    }
    view->SetPath(request);

    action->CountMove();
    if (action->AddMoveExperience()) PlayMessageSound(MSG_PROMOTION);
    unit->CountMoveOrder();
    SetRedraw(REDRAW_MOVE);
    return 1;
}

void ONGAME::MoveUnitTo(GROUND_OBJECT* view, int32_t mapX, int32_t mapY, int16_t local)
{
    if (!gamefeld) return;
    const int32_t width = map ? map->GetPixelWidth() : UNIT_MAP_PIXELS;
    const int32_t height = map ? map->GetPixelHeight() : UNIT_MAP_PIXELS;
    if (mapX < 0 || mapY < 0 || mapX >= width || mapY >= height) return;
    MoveUnit(view, gamefeld->PixelToCell(mapX, mapY, width, height), local);
}

// ---- take-over --------------------------------------------------------------------------------

int16_t ONGAME::CanTakeOver(UNIT* unit)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action) return 0;
    return (action->CanDoOther() && action->GetActionPoints(ACTION_KIND_OTHER) >= 1 && action->GetMovePoints() >= 1)
               ? 1
               : 0;
}

UNIT* ONGAME::GetTakeOverTarget(UNIT* unit, int32_t cell)
{
    UNIT* other = UnitOnCell(gamefeld, cell);
    if (!unit || !other || other == unit || !other->GetAction()) return nullptr;
    if (other->GetOwner() == unit->GetOwner()) return nullptr;
    return other->GetAction()->GetCrew() <= 0 ? other : nullptr;
}

void ONGAME::FilterTakeOverCells(UNIT* unit, MAPPOS_LIST* list)
{
    if (!list) return;
    for (int32_t i = 0; i < list->GetSize(); ++i) {
        const int32_t cell = list->GetAt(i);
        if (cell != MAPPOS_LIST::EMPTY && !GetTakeOverTarget(unit, cell)) list->RemoveAt(i);
    }
}

MAPPOS_LIST* ONGAME::FindTakeOverCells(UNIT* unit)
{
    if (!gamefeld || !CanTakeOver(unit)) return nullptr;
    // The move search leaves occupied cells excluded; the targets stand on such cells.
    gamefeld->ClearMark(MARK_EXCLUDED);
    MAPPOS_LIST* list = gamefeld->AreaInRadius(unit->GetCell(), 1, MARK_NEIGHBOUR, 1);
    FilterTakeOverCells(unit, list);
    return list;
}

void ONGAME::TakeOverUnit(UNIT* unit, UNIT* target, int16_t local)
{
    if (!unit || !target || !unit->GetAction() || !target->GetAction() || !CanTakeOver(unit) ||
        GetTakeOverTarget(unit, target->GetCell()) != target || !AreNeighbours(gamefeld, unit, target)) {
        if (local) Refuse();
        return;
    }
    if (SendsOrder(local)) {
        const int16_t sent = command ? command->SendNetCMD_TakeOver(unit, target) : 0;
        if (!CarriesOutNow(sent)) return;
    }

    ACTION* action = unit->GetAction();
    ACTION* taken = target->GetAction();
    int16_t message = 0;

    SK_PLAYER* formerOwner = target->GetOwner();
    UNIT_LIST::TransferUnit(target, unit->GetOwner());
    taken->GetOpfire()->Clear();
    target->UpdateMarker(buttonLib);

    if (aims && aims->OwnerChange(ViewTag(target), OwnerIndex(unit)) > 0) {
        PlayMessageSound(MSG_AIM);
        message = 1;
    }

    action->CountOther();
    if (action->AddTakeOverExperience() && !message) PlayMessageSound(MSG_PROMOTION);
    unit->CountOtherOrder();

    action->KillCrew(1);
    taken->SetCrew(1);
    taken->StartTurn();

    if (action->GetCrew() <= 0) {
        if (SK_PLAYER* neutral = NeutralPlayer()) {
            UNIT_LIST::TransferUnit(unit, neutral);
            unit->UpdateMarker(buttonLib);
        }
        if (aims && aims->OwnerChange(ViewTag(unit), SKPLAYER_NEUTRAL) > 0) {
            message = 1;
            PlayMessageSound(MSG_AIM_NEUTRAL);
        }
    }

    // The taken unit belongs to the taker's former owner even when the taker itself has just
    // gone neutral.
    if (aims && aims->OwnerChange(target->GetTag(), OwnerIndex(target)) > 0) PlayMessageSound(MSG_AIM);

    if (taken->GetTypeRange() < 2)
        PlayMessageSound(MSG_TAKEN_LIGHT);
    else if (!message)
        PlayMessageSound(MSG_TAKEN);

    CheckPlayerLost(formerOwner);
    SetRedraw(REDRAW_CREW);
}

// ---- crew transfer ----------------------------------------------------------------------------

int16_t ONGAME::CanTransferCrew(UNIT* unit)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action) return 0;
    return (action->GetFreeCommandPoints() >= 1 && action->GetMovePoints() >= 1) ? 1 : 0;
}

UNIT* ONGAME::GetCrewTransferTarget(UNIT* unit, int32_t cell)
{
    UNIT* other = UnitOnCell(gamefeld, cell);
    if (!unit || !other || other == unit || !other->GetAction()) return nullptr;
    if (other->GetOwner() != unit->GetOwner()) return nullptr;
    ACTION* a = other->GetAction();
    return a->GetMaxCrew() - a->GetCrew() >= 1 ? other : nullptr;
}

void ONGAME::FilterCrewTransferCells(UNIT* unit, MAPPOS_LIST* list)
{
    if (!list) return;
    for (int32_t i = 0; i < list->GetSize(); ++i) {
        const int32_t cell = list->GetAt(i);
        if (cell != MAPPOS_LIST::EMPTY && !GetCrewTransferTarget(unit, cell)) list->RemoveAt(i);
    }
}

MAPPOS_LIST* ONGAME::FindCrewTransferCells(UNIT* unit)
{
    if (!gamefeld || !CanTransferCrew(unit)) return nullptr;
    gamefeld->ClearMark(MARK_EXCLUDED);
    MAPPOS_LIST* list = gamefeld->AreaInRadius(unit->GetCell(), 1, MARK_NEIGHBOUR, 1);
    FilterCrewTransferCells(unit, list);
    return list;
}

void ONGAME::TransferCrew(UNIT* unit, UNIT* target, int16_t local)
{
    if (!unit || !target || !unit->GetAction() || !target->GetAction() || !CanTransferCrew(unit) ||
        GetCrewTransferTarget(unit, target->GetCell()) != target || !AreNeighbours(gamefeld, unit, target)) {
        if (local) Refuse();
        return;
    }
    if (SendsOrder(local)) {
        const int16_t sent = command ? command->SendNetCMD_CrewTransfer(unit, target) : 0;
        if (!CarriesOutNow(sent)) return;
    }

    ACTION* action = unit->GetAction();
    ACTION* receiver = target->GetAction();
    action->UseMovePoints(1);
    // The new crew member has not been aboard at the turn's start: it cannot act this turn.
    receiver->UseCommandPoints(1);
    action->KillCrew(1);
    receiver->AddCrew(1);
    unit->CountOtherOrder();

    if (action->GetCrew() <= 0) {
        SK_PLAYER* formerOwner = unit->GetOwner();
        if (SK_PLAYER* neutral = NeutralPlayer()) {
            UNIT_LIST::TransferUnit(unit, neutral);
            unit->UpdateMarker(buttonLib);
        }
        if (aims && aims->OwnerChange(ViewTag(unit), SKPLAYER_NEUTRAL) > 0) PlayMessageSound(MSG_AIM_NEUTRAL);
        CheckPlayerLost(formerOwner);
    }
    SetRedraw(REDRAW_CREW);
}

// ---- the walk of a network game ---------------------------------------------------------------

int16_t ONGAME::WalkEntersCell(UNIT* unit, int32_t cell)
{
    if (!GlobalData || GlobalData->netGame != 1) return 1;
    // What a step does on its cell cannot be undone (an item's event, a fulfilled aim): a client
    // does it only where the server's unit did, when the server's walk record says so.
    if (netClient) return 0;
    if (command) command->WalkEntered(unit, cell);
    return 1;
}

void ONGAME::FollowServersWalk(uint32_t unitTag, const uint16_t* cells, uint16_t count, uint16_t end, int32_t cell,
                               int16_t moves, int32_t fuel)
{
    if (!gamefeld || !GlobalData) return;
    UNIT* before = GlobalData->FindUnit(unitTag);
    const int32_t held = before ? FieldCellOf(before) : -1;
    for (uint16_t i = 0; cells && i < count; ++i) {
        // Looked up for every cell: what a cell sets off may remove the unit.
        UNIT* unit = GlobalData->FindUnit(unitTag);
        if (!unit) return;
        unit->EnterCell(cells[i]);
    }
    UNIT* unit = GlobalData->FindUnit(unitTag);
    GROUND_OBJECT* view = unit ? unit->GetView() : nullptr;
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (end != NETCMD_WALK_AT_REST) {
        // This station's picture of the walk, ahead of the server's word, goes on holding the
        // cell it shows: the server's unit has still to come there.
        FIELD_OBJ* occupant = unit ? unit->GetFieldObject() : nullptr;
        PATH_REQUEST* request = view ? view->GetPathRequest() : nullptr;
        if (occupant && request && request->path && count > 0 && held >= 0 && held != FieldCellOf(unit)) {
            int32_t heldAt = -1, serverAt = -1;
            for (int32_t slot = 0; slot < request->path->GetSize(); ++slot) {
                const int32_t c = request->path->GetAt(slot);
                if (c == held) heldAt = slot;
                if (c == cells[count - 1]) serverAt = slot;
            }
            if (heldAt > serverAt && serverAt >= 0) gamefeld->MoveObject(occupant, held);
        }
        return;
    }
    if (!view || !action || view->IsAir() || !gamefeld->GetCell(cell)) return;
    // The server's unit is at rest: so is this one, on its cell, whether this station's walk is
    // still behind it or has got further.
    view->PutOnCell(gamefeld, cell);
    if (FIELD_OBJ* occupant = unit->GetFieldObject()) {
        if (FieldCellOf(unit) != cell) gamefeld->MoveObject(occupant, cell);
    }
    action->SetMovePoints(moves);
    action->GetMotorPart()->GetFuel()->SetCurrent(fuel);
    if (localPlayer) UpdateVisibility(localPlayer);
    SetRedraw(REDRAW_MOVE);
}
