// Item orders of the in-game screen: a stock item used on a unit (fuel, repair, crew, ammunition),
// loaded into one of its item slots, or a carried item taken out into the stock again. The item
// panel's buttons give them for the selected unit; the command executor for the computer
// opponent and for other stations' records.
//
// Until the first hand-over of a mission (turn counter 0) item orders cost the unit no action and
// give no experience; their checks still apply.
//
// Use and loading take only an item from the stock of the unit's owner, and taking out only an
// item the unit carries: a record names its objects by tag, and an item carried by another unit
// or lying on the map would otherwise end up in two places at once.
#include "ongame.h"

#include "action.h"
#include "command.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "kelsnd.h"
#include "logsys.h"
#include "objctrl.h"
#include "select.h"
#include "skplayer.h"
#include "szenario.h"
#include "unit.h"

namespace {
enum : int16_t {
    MSG_PROMOTION = 13,
    MSG_WEAPON_LOADED = 16,
    MSG_UNLOADED = 17,
    NO_SOUND = -1,
};

enum : uint32_t { REDRAW_ITEMS = REDRAW_ICONBAR | REDRAW_ITEMGRID | REDRAW_SELECTION };   // 0x4A0

void SetRedraw(uint32_t bits)
{
    if (GlobalData) GlobalData->redraw.SetFlags(bits);
}

// Before the first hand-over item orders are free.
int16_t ItemOrdersCount()
{
    PLAYER_CTRL* players = GlobalData ? GlobalData->playerCtrl : nullptr;
    return (players && players->GetCurrentIndex() > 0) ? 1 : 0;
}

ITEM_CTRL* ItemCtrl()
{
    return GlobalData ? GlobalData->itemCtrl : nullptr;
}

void PlayGameSound(int16_t id)
{
    if (id != NO_SOUND && GameSound) GameSound->Play(id);
}

void PlayMessage(ONGAME* screen, int16_t n)
{
    if (screen) screen->PlayMessageSound(n);
}

void RefuseOrder(ONGAME* screen, int16_t local)
{
    if (!screen) return;
    if (local) screen->Refuse();
    else if (COMMAND* command = screen->GetCommand()) command->MarkFailed();
}

// The item lies in the stock of the unit's owner.
int16_t InOwnersStock(ITEM_BASE* item, UNIT* unit)
{
    return (item->IsInStock() && !item->GetCarrier() && item->GetOwner() == unit->GetOwner()) ? 1 : 0;
}

// An item order changes what the unit can still do this turn (its allowances, movement points,
// ammunition, weapon): the action markers shown for it were worked out before the order and go,
// as they go after an order given on the map. A click on the unit shows what it can do now.
void HideMarkersOf(ONGAME* screen, UNIT* unit)
{
    SELECT_BASE* select = screen ? screen->GetSelect() : nullptr;
    if (select && UnitOfView(select->GetSelectedObject()) == unit) select->HideActionMarkers();
}

}

// ---- use --------------------------------------------------------------------------------------

int16_t ONGAME::CanUseItem(ITEM_BASE* item, UNIT* unit)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!item || !action) return 0;
    if (action->GetActionPoints(ACTION_KIND_OTHER) < 1) return 0;
    if (action->GetMovePoints() < item->GetCost()) return 0;
    return item->CheckUse(unit) > 0 ? 1 : 0;
}

void ONGAME::UseItem(ITEM_BASE* item, UNIT* unit, int16_t local)
{
    if (!CanUseItem(item, unit) || !InOwnersStock(item, unit)) {
        RefuseOrder(this, local);
        return;
    }
    if (SendsOrder(local)) {
        const int16_t sent = command ? command->SendNetCMD_UseItem(unit, item) : 0;
        if (!CarriesOutNow(sent)) return;
    }

    ACTION* action = unit->GetAction();
    item->Use(unit);
    if (ItemOrdersCount()) {
        action->CountOther();
        if (action->AddItemExperience()) PlayMessageSound(MSG_PROMOTION);
    }
    unit->CountOtherOrder();
    const ITEMINFO_ENTRY* info = item->GetInfo();
    if (info) PlayGameSound(info->useSound);
    if (item->IsUsedUpOnUse()) RemoveItem(gamefeld, item, GlobalData ? GlobalData->objCtrl : nullptr, 0);
    HideMarkersOf(this, unit);
    SetRedraw(REDRAW_ITEMS);
}

// ---- loading and taking out -------------------------------------------------------------------

void EquipItemInUnit(ITEM_BASE* item, UNIT* unit, int16_t local)
{
    ONGAME* screen = GlobalData ? GlobalData->ongame : nullptr;
    LOG_Write(nullptr, LOG_DEBUG, "EquipItemInUnit: IN");
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action || !item) return;

    if (action->GetActionPoints(ACTION_KIND_OTHER) < 1) {
        LOG_Write(nullptr, LOG_WARNING, "EquipItemInUnit: No action.");
        RefuseOrder(screen, local);
        return;
    }
    if (action->GetMovePoints() < item->GetCost()) {
        LOG_Write(nullptr, LOG_WARNING, "EquipItemInUnit: No cmd pts.");
        RefuseOrder(screen, local);
        return;
    }
    if (!action->CanLoadItem(item) || !InOwnersStock(item, unit)) {
        LOG_Write(nullptr, LOG_WARNING, "EquipItemInUnit: Equip check failed.");
        RefuseOrder(screen, local);
        return;
    }
    if (ONGAME::SendsOrder(local)) {
        const int16_t sent =
            (screen && screen->GetCommand()) ? screen->GetCommand()->SendNetCMD_EquipItem(unit, item, 1) : 0;
        if (screen && !screen->CarriesOutNow(sent)) return;
    }

    if (action->LoadItem(unit, item) < 0) return;
    if (ItemOrdersCount()) {
        action->CountOther();
        if (action->AddItemExperience()) PlayMessage(screen, MSG_PROMOTION);
    }
    unit->CountOtherOrder();
    if (ITEM_CTRL* ctrl = ItemCtrl()) {
        ctrl->TakeFromStock(item);
        ctrl->SetSelected(nullptr);
    }
    if (const ITEMINFO_ENTRY* info = item->GetInfo()) PlayGameSound(info->loadSound);
    if (item->GetWeapon()) PlayMessage(screen, MSG_WEAPON_LOADED);
    HideMarkersOf(screen, unit);
    SetRedraw(REDRAW_ITEMS);
}

void ONGAME::UnequipItem(ITEM_BASE* item, UNIT* unit, int16_t local)
{
    ACTION* action = unit ? unit->GetAction() : nullptr;
    if (!action || !item) return;
    if (action->GetActionPoints(ACTION_KIND_OTHER) < 1 || action->GetMovePoints() < item->GetCost() ||
        item->GetCarrier() != unit) {
        RefuseOrder(this, local);
        return;
    }
    if (SendsOrder(local)) {
        const int16_t sent = command ? command->SendNetCMD_EquipItem(unit, item, 0) : 0;
        if (!CarriesOutNow(sent)) return;
    }

    if (action->UnloadItem(unit, item) < 0) return;
    if (ItemOrdersCount()) action->CountOther();
    unit->CountOtherOrder();
    if (ITEM_CTRL* ctrl = ItemCtrl()) {
        // A unit taken over may still carry its former owner's items: what it puts down goes to
        // the stock of the player who gave the order, as when a mission's units are unloaded.
        ctrl->SetItemOwner(item, unit->GetOwner());
        ctrl->PutInStock(item);
    }
    if (select && select->GetPanelParam() == item) select->SetPanelParam(nullptr);
    if (const ITEMINFO_ENTRY* info = item->GetInfo()) PlayGameSound(info->loadSound);
    PlayMessageSound(MSG_UNLOADED);
    HideMarkersOf(this, unit);
    SetRedraw(REDRAW_ITEMS);
}

// ---- item panel buttons -----------------------------------------------------------------------

UNIT* ONGAME::ItemOrderUnit(OBJ_BASE* view)
{
    UNIT* unit = UnitOfView(view);
    if (!unit || !GlobalData || unit->GetOwner() != GlobalData->currentPlayer) return nullptr;
    return unit;
}

// The unit a panel button's order on the item goes to: null when the order is ignored (not the
// user's turn, the view shows no unit) or refused (no item or view, a foreign unit).
static UNIT* PanelOrderUnit(ONGAME* screen, ITEM_BASE* item, OBJ_BASE* view)
{
    if (!screen->CanUserAct()) return nullptr;
    if (!item || !view) {
        screen->Refuse();
        return nullptr;
    }
    if (!UnitOfView(view)) return nullptr;
    UNIT* unit = screen->ItemOrderUnit(view);
    if (!unit) screen->Refuse();
    return unit;
}

void ONGAME::UseSelectedItem(ITEM_BASE* item, OBJ_BASE* view)
{
    if (UNIT* unit = PanelOrderUnit(this, item, view)) UseItem(item, unit, 1);
}

void ONGAME::EquipSelectedItem(ITEM_BASE* item, OBJ_BASE* view)
{
    if (UNIT* unit = PanelOrderUnit(this, item, view)) EquipItemInUnit(item, unit, 1);
}

void ONGAME::UnequipPanelItem(ITEM_BASE* item, OBJ_BASE* view)
{
    if (!CanUserAct()) return;
    if (!item || !view) {
        Refuse();
        return;
    }
    UNIT* unit = UnitOfView(view);
    if (!unit || !unit->GetAction()) return;
    if (ItemOrderUnit(view))
        UnequipItem(item, unit, 1);
    else
        Refuse();
}
