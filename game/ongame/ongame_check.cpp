// Orders from other stations: on the server a client's record runs only when it is an order the
// client's user could have given by clicking on this station. The checks are the ones the user's
// own markers are made with (FindMarkerCells), so that the two can never disagree; what the
// record's handler checks again anyway (item places, take-over and crew targets) is left to it.
#include "ongame.h"

#include "action.h"
#include "command.h"
#include "gamefeld.h"
#include "gauge.h"
#include "globdata.h"
#include "hit.h"
#include "item.h"
#include "logsys.h"
#include "netlink.h"
#include "skplayer.h"
#include "unit.h"
#include "unitview.h"

namespace {

bool ListHas(const MAPPOS_LIST* list, int32_t cell)
{
    if (!list || cell < 0) return false;
    for (int32_t i = 0; i < list->GetSize(); ++i)
        if (list->GetAt(i) == cell) return true;
    return false;
}

// Every power of the record lies within what this weapon rolls: its power at the category's hit
// percent, raised by at most a fifth.
bool HitWithinWeapon(WEAPON* weapon, const HIT_RECORD& hit)
{
    if (!weapon) return false;
    for (int16_t k = 0; k < DAMAGE_CATEGORIES; ++k) {
        int32_t most = weapon->GetPower(weapon->GetHitPercent(k));
        if (most < 0) most = 0;
        if (hit.power[k] < 0 || hit.power[k] > most + most / 5) return false;
    }
    return true;
}

bool IsAir(UNIT* unit)
{
    GROUND_OBJECT* view = unit->GetView();
    return view && view->IsAir();
}

} // namespace

void ONGAME::SetPlayerReady(int16_t playerIndex)
{
    if (playerIndex >= 0 && playerIndex < SKPLAYER_SLOTS) readyPlayers = uint8_t(readyPlayers | (1u << playerIndex));
}

int16_t ONGAME::ClientMayAct(int16_t sender, uint16_t kind)
{
    SK_PLAYER* player = (GlobalData && GlobalData->playerCtrl && sender >= 0 && sender < SKPLAYER_SLOTS)
                            ? GlobalData->playerCtrl->GetPlayer(sender)
                            : nullptr;
    if (player && player->TakesPart() && !player->HasLost() && !(readyPlayers & (1u << sender))) return 1;
    LOG_Write(nullptr, LOG_WARNING, "COMMAND: Record of kind %d from player %d refused: player may not act now.", int(kind),
              int(sender));
    return 0;
}

void ONGAME::TellOrderRefused(int16_t player, const uint8_t* record, size_t size)
{
    if (localPlayer && player == int16_t(localPlayer->GetIndex())) {
        Refuse();
        return;
    }
    if (ONGAME_NETLINK* link = ONGAME_GetNetLink()) link->OrderRefused(player, record, size);
}

int16_t ONGAME::AcceptsClientRecord(int16_t sender, uint16_t kind, const NetCMD_Converted* order)
{
    const char* refusal = nullptr;
    SK_PLAYER* player = (GlobalData && GlobalData->playerCtrl && sender >= 0 && sender < SKPLAYER_SLOTS)
                            ? GlobalData->playerCtrl->GetPlayer(sender)
                            : nullptr;
    UNIT* unit = order ? order->unit : nullptr;
    GROUND_OBJECT* view = unit ? unit->GetView() : nullptr;
    ACTION* action = unit ? unit->GetAction() : nullptr;

    // Marker cells the order must hit, and the cell it names.
    int16_t markerList = -1;
    int32_t cell = -1;
    bool needsIdleUnit = true;
    switch (kind) {
    case NETCMD_MOVE:
        markerList = MARKER_LIST_MOVE;
        cell = order ? static_cast<int32_t>(order->cell) : -1;
        break;
    case NETCMD_FIRE:
    case NETCMD_AIRSTRIKE:
        markerList = MARKER_LIST_ATTACK;
        cell = (order && order->other) ? order->other->GetCell() : -1;
        break;
    case NETCMD_FIREATITEM:
    case NETCMD_AIRSTRIKEATITEM:
        markerList = MARKER_LIST_ATTACK;
        cell = (order && order->item) ? order->item->GetFieldCell() : -1;
        break;
    case NETCMD_TAKEOVER:
        markerList = MARKER_LIST_TAKEOVER;
        cell = (order && order->other) ? order->other->GetCell() : -1;
        break;
    case NETCMD_CREWTRANSFER:
        markerList = MARKER_LIST_CREW;
        cell = (order && order->other) ? order->other->GetCell() : -1;
        break;
    case NETCMD_OPFIRE:
        break;
    default:
        // Item orders: their handlers check where the item is; a unit in the reserve may load.
        needsIdleUnit = false;
        break;
    }

    if (!player || !player->TakesPart() || player->HasLost())
        refusal = "player may not act now";
    else if (!unit || !action)
        refusal = "no unit";
    else if (needsIdleUnit && (!view || (!view->IsAir() && unit->GetCell() < 0)))
        refusal = "unit not on the field";
    else if (needsIdleUnit && view->GetState() != GROUND_IDLE)
        refusal = "unit busy";
    else if (markerList == MARKER_LIST_ATTACK && (kind == NETCMD_AIRSTRIKE || kind == NETCMD_AIRSTRIKEATITEM) != IsAir(unit))
        refusal = "wrong kind of unit";
    else if (markerList >= 0 && IsOpfire(unit))
        refusal = "unit in opportunity fire";
    else if (markerList == MARKER_LIST_ATTACK && !HitWithinWeapon(action->GetWeapon(), order->hit))
        refusal = "hit beyond the weapon";
    // An opportunity-fire order that would change nothing (the unit already watches, or cannot)
    // is refused, so the server passes no such order on to the other stations.
    else if (kind == NETCMD_OPFIRE && !(order->flag ? CanSetOpfire(unit) : CanClearOpfire(unit)))
        refusal = "opportunity fire unchanged";
    if (!refusal && markerList >= 0) {
        MAPPOS_LIST* cells = FindMarkerCells(unit, markerList);
        if (!ListHas(cells, cell)) refusal = "target not among the markers";
        delete cells;
    }
    if (!refusal) return 1;
    LOG_Write(nullptr, LOG_WARNING, "COMMAND: Record of kind %d from player %d refused: %s.", int(kind), int(sender),
              refusal);
    return 0;
}
