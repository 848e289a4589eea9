// Mission generation and restoration: filling the battlefield with a mission's units and items
// from its header and the in-game store, from a network game's kits, or from a saved game, and
// taking units and items down again. Game thread only.
#include "szenario.h"

#include <cstring>
#include <vector>

#include "action.h"
#include "aims.h"
#include "blmem.h"
#include "clone.h"
#include "fcf.h"
#include "fieldhook.h"
#include "filectrl.h"
#include "gamefeld.h"
#include "globdata.h"
#include "item.h"
#include "itemctrl.h"
#include "logsys.h"
#include "objctrl.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"

namespace {

// Fills the battlefield with a mission's units and items and takes them down again; FieldRecord
// copies a type's field data into a FIELD_RECORD. Each unit or item is built in steps: a game
// object from a record, a map view with a clone list, a field occupant placed near a cell, then a
// sprite and marker clone for units, and finally the view appended to the object controller. A
// failing step hands the half-built object to RemoveUnit or RemoveItem, which undo only the steps
// that were done; the same functions also take objects down when a mission ends. GenerateMission
// creates the header's own units and items, then the store's saved records, then friendships and
// texts. RestoreOngame rebuilds the same state from a saved game. CreateNetworkTroops adds kits to
// existing objects, renumbers every tag and rewrites aims and events from old tags to new ones.
FIELD_RECORD FieldRecord(const TYPE_FIELD_RECORD& type)
{
    FIELD_RECORD r{};
    r.terrainMask = type.terrainMask;
    r.kind = type.kind;
    r.value = type.value;
    r.flags = type.flags;
    for (int i = 0; i < 8; ++i) r.offsets[i] = type.offsets[i];
    return r;
}

// True only when the field exists and both coordinates are inside its width and height; on a field
// 64 cells wide, x = 64 fails.
bool OnField(const GAMEFELD_BASE* field, int32_t cx, int32_t cy)
{
    return field && cx >= 0 && cy >= 0 && cx < field->GetWidth() && cy < field->GetHeight();
}

// A record's cell pair is either off the map (any negative) or must lie on the field.
bool CellAcceptable(const GAMEFELD_BASE* field, int32_t cx, int32_t cy)
{
    if (cx < 0 || cy < 0) return true;
    // With no field there is no real size to check, so the bound falls back to the square of
    // MISSION_CELLS on each side.
    return field ? OnField(field, cx, cy) : cx < int32_t(MISSION_CELLS) && cy < int32_t(MISSION_CELLS);
}

// Compares each node of the controller's list with the object by address, so the cost is linear in
// the list length. It is false when the controller or its list is missing.
bool Listed(OBJ_CTRL_BASE* ctrl, OBJ_BASE* object)
{
    List* list = ctrl ? ctrl->GetList() : nullptr;
    for (LIST_NODE* n = list ? list->GetHead() : nullptr; n; n = n->GetNext())
        if (n == object) return true;
    return false;
}

// Takes a view out of the controller (when it is there) and deletes it.
void DropView(OBJ_CTRL_BASE* ctrl, OBJ_BASE* view)
{
    // Only a view that is actually in the list is unlinked, so a view that never reached the list,
    // as after a failed create, is not removed from it.
    if (ctrl) ctrl->RemoveVOD(view);
    else view->DeleteVOD();
    if (Listed(ctrl, view)) ctrl->GetList()->Remove(view);
    // game_obj is cleared before Delete so the freed view no longer points back at the unit or
    // item it showed.
    view->game_obj = nullptr;
    view->Delete();
}

void AppendView(OBJ_CTRL_BASE* ctrl, OBJ_BASE* view)
{
    // With no controller or list the view is simply not appended; removal then finds it unlisted
    // and deletes it at once.
    if (!ctrl || !ctrl->GetList()) return;
    ctrl->GetList()->Append(view);
    ctrl->CheckVisible(view);
}

bool CountFits(int16_t count, size_t size, size_t recordSize)
{
    // Rejects a negative count, more than SAVED_MAX_RECORDS, or a block too short for the count:
    // three records of 40 bytes need at least 120 bytes. Because the count is bounded first, the
    // product cannot overflow.
    return count >= 0 && size_t(count) <= SAVED_MAX_RECORDS && size_t(count) * recordSize <= size;
}

void Warn(const char* what)
{
    LOG_Write(nullptr, LOG_WARNING, "RestoreOngame: %s", what);
}
} // namespace

void MissionItemToSaveRecord(const MISSION_ITEM_RECORD& item, ITEM_SAVE_RECORD* record)
{
    // Writes the mission record to bytes and reads a save record's head back from them, so the
    // mission item bytes must begin with the layout ItemRecordHeadRead expects. Every save-record
    // field outside that head stays value-initialised.
    if (!record) return;
    uint8_t bytes[MISSION_ITEM_RECORD_SIZE];
    *record = ITEM_SAVE_RECORD{};
    MissionItemRecordWrite(item, bytes, sizeof bytes);
    ItemRecordHeadRead(record, bytes, sizeof bytes);
}

// ---- Units ------------------------------------------------------------------------------------

UNIT* CreateAirUnit(OBJ_CTRL_BASE* objCtrl, SK_PLAYER* player, const MISSION_UNIT_RECORD& record,
                    FCFLIB_GFXOBJ* buttonLib)
{
    // Air units get no field occupant and no start cell. The view starts off the map on layer 3,
    // while ground views use layer 2, and no script order is given.
    if (!player || !player->GetUnitList()) return nullptr;
    UNIT* unit = NewUnitUntagged(player, record);
    if (!unit) return nullptr;
    UNIT_LIST* list = player->GetUnitList();
    // The unit is linked into its player's list before anything else is made. Every later failure
    // can then hand it to RemoveUnit, which unlinks it and, when IsDeployed, takes it off the bar
    // again.
    list->Units().Link(unit);
    if (record.deployed) list->Add(unit);
    const UNITINFO_ENTRY* info = unit->GetInfo();
    AIR_OBJECT* view = KNEW AIR_OBJECT(info->viewArgs[0], info->viewArgs[1]);
    if (!view) {
        // A null field is passed because an air unit has no occupant. deleteView 1 deletes the
        // view at once, since it has not been appended yet.
        RemoveUnit(nullptr, unit, objCtrl, 1);
        return nullptr;
    }
    view->game_obj = unit;
    unit->SetView(view);
    // A neutral player's units start with no crew.
    if (player->GetIndex() == SKPLAYER_NEUTRAL && unit->GetAction()) unit->GetAction()->SetCrew(0);
    if (view->CreateCloneList() != 0) {
        RemoveUnit(nullptr, unit, objCtrl, 1);
        return nullptr;
    }
    view->SetTag(record.tag);
    unit->SetTag(record.tag);
    view->SetLayer(3);
    view->SetStateBits(info->viewState);
    view->SelectPicture(GlobalData ? GlobalData->unitLib : nullptr, 0);
    // The view is parked off the map; this function never gives it a map position.
    view->PlaceAt(OBJ_OFFMAP, OBJ_OFFMAP);
    if (unit->CreateSprite() != 0) {
        RemoveUnit(nullptr, unit, objCtrl, 1);
        return nullptr;
    }
    unit->UpdateMarker(buttonLib);
    // The marker clone is built from the unit's sprite at the type's marker offset, so
    // CreateSprite must already have succeeded.
    CLONE_OBJ* clone = KNEW CLONE_OBJ(unit->GetSprite(), info->markerX, info->markerY, 0);
    if (!clone) {
        RemoveUnit(nullptr, unit, objCtrl, 1);
        return nullptr;
    }
    view->AddClone(objCtrl, clone, 0, 0);
    unit->SetClone(clone);
    AppendView(objCtrl, view);
    return unit;
}

UNIT* CreateUnit(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, SK_PLAYER* player, const MISSION_UNIT_RECORD& given,
                 FCFLIB_GFXOBJ* buttonLib, int16_t force)
{
    // Unused records are made only when forced. GenerateMissionUnits passes 0; the saved-game and
    // kit paths pass 1.
    if (!given.used && !force) return nullptr;
    if (!player || !player->GetUnitList()) return nullptr;
    // Records come from files: a cell off the field or a bad start slot would index past tables.
    if (!CellAcceptable(field, given.cellX, given.cellY) || given.startSlot < -1) return nullptr;
    // A unit on a start slot beyond the table waits in the reserve: no slot, off the map.
    MISSION_UNIT_RECORD record = given;
    // Example: a start slot equal to SZENARIO_START_SLOTS becomes -1 in the copy, with both cells
    // set to CELL_OFFMAP, and the unit is still created.
    if (record.startSlot >= int16_t(SZENARIO_START_SLOTS)) {
        record.startSlot = -1;
        record.cellX = CELL_OFFMAP;
        record.cellY = CELL_OFFMAP;
    }
    // The air branch gets the adjusted copy, so a reserve reset applies to air units as well.
    if (record.type >= UNIT_FIRST_AIR_TYPE) return CreateAirUnit(objCtrl, player, record, buttonLib);
    UNIT* unit = NewUnit(player, record);
    if (!unit) return nullptr;
    UNIT_LIST* list = player->GetUnitList();
    // This is the same order as the air path: link first and add to the bar when deployed, so
    // every failure below can be undone by RemoveUnit.
    list->Units().Link(unit);
    if (record.deployed) list->Add(unit);
    const UNITINFO_ENTRY* info = unit->GetInfo();
    GROUND_OBJECT* view = KNEW GROUND_OBJECT(info->viewArgs[0], info->viewArgs[1]);
    if (!view) {
        RemoveUnit(field, unit, objCtrl, 1);
        return nullptr;
    }
    view->game_obj = unit;
    unit->SetView(view);
    if (player->GetIndex() == SKPLAYER_NEUTRAL && unit->GetAction()) unit->GetAction()->SetCrew(0);
    if (view->CreateCloneList() != 0) {
        RemoveUnit(field, unit, objCtrl, 1);
        return nullptr;
    }
    FIELD_OBJ* occupant = KNEW FIELD_OBJ;
    if (!occupant) {
        RemoveUnit(field, unit, objCtrl, 1);
        return nullptr;
    }
    unit->SetFieldObject(occupant);
    view->SetTag(record.tag);
    unit->SetTag(record.tag);
    view->SetLayer(2);
    view->SetStateBits(info->viewState);
    view->SelectPicture(GlobalData ? GlobalData->unitLib : nullptr, 0);
    // The occupant starts with no cell (-1, -1); it receives a cell only from PlaceObjectNear
    // below.
    occupant->Init(FieldRecord(info->field), -1, -1, unit);
    int32_t px = OBJ_OFFMAP;
    int32_t py = OBJ_OFFMAP;
    // A negative cell, including the reserve's CELL_OFFMAP, or a missing field leaves the view at
    // OBJ_OFFMAP and the occupant off the field.
    if (record.cellX >= 0 && record.cellY >= 0 && field) {
        // PlaceObjectNear returns the cell index it used, starting from the record's cell, or a
        // negative value when nothing is free.
        const int32_t placed = field->PlaceObjectNear(occupant, field->CellIndex(record.cellX, record.cellY));
        // No free cell: the unit stays off the map rather than at an undefined place.
        if (placed >= 0) {
            // Pixel positions are cell times UNIT_CELL_PIXELS; with a cell size of 16, cell (3, 5)
            // gives pixel (48, 80).
            px = field->CellX(placed) * UNIT_CELL_PIXELS;
            py = field->CellY(placed) * UNIT_CELL_PIXELS;
        }
    }
    view->PlaceAt(px, py);
    if (unit->CreateSprite() != 0) {
        RemoveUnit(field, unit, objCtrl, 1);
        return nullptr;
    }
    unit->UpdateMarker(buttonLib);
    CLONE_OBJ* clone = KNEW CLONE_OBJ(unit->GetSprite(), info->markerX, info->markerY, 0);
    if (!clone) {
        RemoveUnit(field, unit, objCtrl, 1);
        return nullptr;
    }
    view->AddClone(objCtrl, clone, 0, 0);
    unit->SetClone(clone);
    // Only ground units receive the record's script order; the air path skips it.
    unit->SetScriptOrder(record.script.kind, record.script.values[0], record.script.values[1],
                         record.script.values[2], record.script.last);
    // The view is appended last, so the controller's list never holds a half-built unit's view.
    AppendView(objCtrl, view);
    return unit;
}

void RemoveUnit(GAMEFELD_BASE* field, UNIT* unit, OBJ_CTRL_BASE* objCtrl, int16_t deleteView)
{
    // The carried items are detached first. The view and clone go next, then the field occupant,
    // then the owner's list entries, and only then is the unit deleted.
    if (!unit) return;
    // The items it still carries (the mission's end removes units before items) no longer name it.
    if (ACTION* action = unit->GetAction())
        for (int16_t slot = 0; slot < ACTION_ITEM_SLOTS; ++slot)
            if (CARRIED_ITEM* item = action->GetItem(slot)) item->Equip(unit, 1, 0);
    if (GROUND_OBJECT* view = unit->GetView()) {
        // A unit removed mid-step leaves the cell it was stepping into free.
        view->ReleaseStep(field);
        if (CLONE_OBJ* clone = unit->GetClone()) {
            view->RemoveClone(objCtrl, clone);
            clone->Delete();
            unit->SetClone(nullptr);
        }
        // The clone was built from the sprite, so it is removed and deleted before the sprite.
        unit->RemoveSprite(1);
        unit->SetView(nullptr);
        // Even when the caller asks for deferred deletion, a view that is not in the list is
        // dropped at once, because the controller's frame processing would never reach it.
        if (!deleteView && Listed(objCtrl, view)) {
            // The controller's frame processing unlinks and deletes it.
            view->Kill();
            view->game_obj = nullptr;
        } else {
            DropView(objCtrl, view);
        }
    }
    if (FIELD_OBJ* occupant = unit->GetFieldObject()) {
        // With no field, the occupant is deleted without RemoveObject being called.
        if (field) field->RemoveObject(occupant);
        unit->SetFieldObject(nullptr);
        occupant->Delete();
    }
    // The list is found through the unit's owner, not through a parameter. Clearing the selection
    // keeps the list from naming a freed unit.
    SK_PLAYER* owner = unit->GetOwner();
    UNIT_LIST* list = owner ? owner->GetUnitList() : nullptr;
    if (list) {
        if (unit->IsDeployed()) list->Remove(unit);
        if (list->GetSelected() == unit) list->SetSelected(nullptr);
        list->Units().Unlink(unit);
    }
    unit->Delete();
}

void RemoveAllUnits(PLAYER_CTRL* players, OBJ_CTRL_BASE* objCtrl)
{
    // Each player's list is emptied by always removing its head until GetNth(0) is null. The loop
    // only ends because RemoveUnit unlinks that head from the list, which holds because the owner
    // is set to this list's player just before.
    if (!players) return;
    for (int16_t p = 0; p < SKPLAYER_SLOTS; ++p) {
        SK_PLAYER* player = players->GetPlayer(p);
        UNIT_LIST* list = player ? player->GetUnitList() : nullptr;
        if (!list) continue;
        while (UNIT* unit = list->Units().GetNth(0)) {
            // The list a unit is in is the truth; RemoveUnit unlinks it from its owner's.
            unit->SetOwner(player);
            RemoveUnit(nullptr, unit, objCtrl, 1);
        }
        // After the units are gone, RemoveAll and Reset clear whatever else the list still holds.
        list->RemoveAll();
        list->Reset();
    }
}

// ---- Items ------------------------------------------------------------------------------------

ITEM_BASE* CreateItem(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players,
                      const ITEM_SAVE_RECORD& record, int16_t force)
{
    if (!record.used && !force) return nullptr;
    ITEM_CTRL* ctrl = GlobalData ? GlobalData->itemCtrl : nullptr;
    if (!ctrl || !players) return nullptr;
    // An owner index outside 0..SKPLAYER_SLOTS-1, or a slot with no player, makes nothing.
    if (record.owner < 0 || record.owner >= SKPLAYER_SLOTS) return nullptr;
    SK_PLAYER* owner = players->GetPlayer(record.owner);
    if (!owner) return nullptr;
    // An item on the map needs a field and a cell on it. A stock item's cells are not checked.
    if (record.onMap && !OnField(field, record.cellX, record.cellY)) return nullptr;
    ITEM_BASE* item = ctrl->NewItem(owner, record);
    if (!item) return nullptr;
    // If Append fails, nothing else exists yet, so the item is deleted directly instead of going
    // through RemoveItem.
    if (ctrl->Append(item) != 0) {
        item->Delete();
        return nullptr;
    }
    // Items not on the map go straight into their owner's stock and get no view and no occupant.
    if (!record.onMap) {
        ctrl->PutInStock(item);
        return item;
    }
    ITEM_OBJECT* view = KNEW ITEM_OBJECT;
    if (!view) {
        RemoveItem(field, item, objCtrl, 1);
        return nullptr;
    }
    view->game_obj = item;
    item->SetView(view);
    if (view->CreateCloneList() != 0) {
        RemoveItem(field, item, objCtrl, 1);
        return nullptr;
    }
    FIELD_OBJ* occupant = KNEW FIELD_OBJ;
    if (!occupant) {
        RemoveItem(field, item, objCtrl, 1);
        return nullptr;
    }
    item->SetFieldObject(occupant);
    view->SetTag(record.tag);
    item->SetTag(record.tag);
    view->SetLayer(2);
    const ITEMINFO_ENTRY* info = item->GetInfo();
    view->SetStateBits(info->viewState);
    // Unlike a unit's occupant, an item's occupant is initialised with the record's cell. The
    // field is known to be non-null here because the on-map check above passed.
    occupant->Init(FieldRecord(info->field), record.cellX, record.cellY, item);
    const int32_t placed = field->PlaceObjectNear(occupant, field->CellIndex(record.cellX, record.cellY));
    // A hidden item keeps its view and occupant, but the view is neither placed nor appended.
    // RemoveItem's Listed check then deletes that view at once.
    if (!item->IsHidden()) {
        view->UpdatePicture(GlobalData->itemLib, 0);
        // If no cell near the record's cell is free, the item stays on the field's books but its
        // view is shown off the map.
        if (placed >= 0) view->PlaceAt(field->CellX(placed) * ITEM_CELL_PIXELS, field->CellY(placed) * ITEM_CELL_PIXELS);
        else view->PlaceAt(OBJ_OFFMAP, OBJ_OFFMAP);
        AppendView(objCtrl, view);
    }
    return item;
}

void RemoveItem(GAMEFELD_BASE* field, ITEM_BASE* item, OBJ_CTRL_BASE* objCtrl, int16_t deleteView)
{
    if (!item) return;
    // Nothing may keep naming the item once it is freed: first out of its carrier's slot (the unit
    // loses what the item gave it), out of the screen's selection and panel, then the stock.
    if (UNIT* carrier = item->GetCarrier()) {
        // The carrier's action unloads the item before anything else is freed.
        if (ACTION* action = carrier->GetAction()) action->UnloadItem(carrier, item);
    }
    // The optional hook lets the screen drop the item from its selection and panel.
    if (FieldHooks.itemRemoved) FieldHooks.itemRemoved(item);
    ITEM_CTRL* ctrl = GlobalData ? GlobalData->itemCtrl : nullptr;
    if (ctrl) {
        ctrl->TakeFromStock(item);
        if (ctrl->GetSelected() == item) ctrl->SetSelected(nullptr);
    }
    if (ITEM_OBJECT* view = item->GetView()) {
        item->SetView(nullptr);
        // Deferred deletion applies only to a listed view, just as in RemoveUnit.
        if (!deleteView && Listed(objCtrl, view)) {
            view->Kill();
            view->game_obj = nullptr;
        } else {
            DropView(objCtrl, view);
        }
    }
    if (FIELD_OBJ* occupant = item->GetFieldObject()) {
        if (field) field->RemoveObject(occupant);
        item->SetFieldObject(nullptr);
        occupant->Delete();
    }
    // The item leaves the item control's list only after every other reference to it is gone.
    if (ctrl) ctrl->Remove(item);
    item->Delete();
}

// ---- From records -----------------------------------------------------------------------------

bool SavedUnitRecordValid(const uint8_t* bytes, size_t size)
{
    // The size is checked before anything is read. The type must have an info entry, and
    // UnitRecordValid must accept the record.
    if (!bytes || size < UNIT_SAVE_RECORD_SIZE) return false;
    MISSION_UNIT_RECORD record;
    if (MissionUnitRecordRead(&record, bytes, size) != 0) return false;
    if (UNITINFO_Get(record.type) == nullptr || !UnitRecordValid(record)) return false;
    // A saved unit stands on a cell of the field or off the map at (-42, -42), the only cells the
    // game writes: a ground unit made from another negative cell would be in the player's list
    // but nowhere on the field.
    const bool offMap = record.cellX == CELL_OFFMAP && record.cellY == CELL_OFFMAP;
    const int16_t side = int16_t(MISSION_CELLS);
    // Example: (-42, -42) passes, (-1, 3) fails, and (MISSION_CELLS - 1, 0) passes.
    return offMap || (record.cellX >= 0 && record.cellY >= 0 && record.cellX < side && record.cellY < side);
}

bool SavedItemRecordValid(const uint8_t* bytes, size_t size)
{
    ITEM_SAVE_RECORD record;
    if (!bytes || ItemSaveRecordRead(&record, bytes, size) != 0) return false;
    // Type 0 and types from ITEMCTRL_TYPES upward are rejected. A carried item passes whatever
    // cell it names, because it is not placed on the map.
    if (record.type < 1 || record.type >= int16_t(ITEMCTRL_TYPES)) return false;
    return !record.onMap || record.carrierTag != ITEM_NO_CARRIER ||
           (record.cellX >= 0 && record.cellY >= 0 && record.cellX < int16_t(MISSION_CELLS) &&
            record.cellY < int16_t(MISSION_CELLS));
}

int16_t GenerateUnits(const uint8_t* records, size_t size, int16_t count, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl,
                      PLAYER_CTRL* players, FCFLIB_GFXOBJ* buttonLib, SK_PLAYER* player)
{
    (void)players;
    // A null block is treated as zero bytes, so it passes only with a count of 0. Every record is
    // at a fixed offset of i times UNIT_SAVE_RECORD_SIZE.
    if (!CountFits(count, records ? size : 0, UNIT_SAVE_RECORD_SIZE)) {
        LOG_Write(nullptr, LOG_ERROR, "GenerateUnits: Bad unit count %d.", count);
        return -1;
    }
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* bytes = records + size_t(i) * UNIT_SAVE_RECORD_SIZE;
        MISSION_UNIT_RECORD record;
        MissionUnitRecordRead(&record, bytes, UNIT_SAVE_RECORD_SIZE);
        // A used record must pass UnitRecordValid. An unused one is still created because creation
        // is forced.
        UNIT* unit = UnitRecordValid(record) || !record.used ? CreateUnit(field, objCtrl, player, record, buttonLib, 1)
                                                            : nullptr;
        if (!unit) {
            LOG_Write(nullptr, LOG_ERROR, "GenerateUnits: Cannot generate base unit !!");
            // The first failure stops the loop; units already made from earlier records stay in
            // place.
            return -1;
        }
        // The unit is first created from the record's mission fields, then Load restores its full
        // saved state from the same bytes.
        unit->Load(bytes, UNIT_SAVE_RECORD_SIZE);
        // Every unit made marks its player active. GenerateMission and RestoreOngame clear all
        // active marks first.
        player->SetActive();
    }
    return 0;
}

int16_t GenerateItems(const uint8_t* records, size_t size, int16_t count, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl,
                      PLAYER_CTRL* players)
{
    if (!CountFits(count, records ? size : 0, ITEM_SAVE_RECORD_SIZE)) {
        LOG_Write(nullptr, LOG_ERROR, "GenerateItems: Bad item count %d.", count);
        return -1;
    }
    ITEM_CTRL* ctrl = GlobalData ? GlobalData->itemCtrl : nullptr;
    for (int16_t i = 0; i < count; ++i) {
        ITEM_SAVE_RECORD record;
        // A record that fails to read stops the loop; items already made stay in place.
        if (ItemSaveRecordRead(&record, records + size_t(i) * ITEM_SAVE_RECORD_SIZE, ITEM_SAVE_RECORD_SIZE) != 0)
            return -1;
        // The stock mark is set again below, counting the item into its owner's stock once.
        ITEM_SAVE_RECORD create = record;
        // A carried item is made as not on the map, so it gets no view or occupant and first goes
        // into stock like any off-map item.
        if (create.carrierTag != ITEM_NO_CARRIER) create.onMap = 0;
        // A saved item carries the stock mark in its flags: made with it, the item would count as
        // in stock without being counted, and the stock would lose it.
        create.flags &= ~static_cast<uint32_t>(ITEM_INSTOCK);
        create.flags2 &= ~static_cast<uint32_t>(ITEM_INSTOCK);
        ITEM_BASE* item = CreateItem(field, objCtrl, players, create, 1);
        if (!item) return -1;
        // Whatever stock entry CreateItem made is undone here, so the saved data below decides
        // where the item belongs.
        if (ctrl) ctrl->TakeFromStock(item);
        item->ReadItemSaveData(record);
        // Example: an uncarried off-map item saved with ITEM_INSTOCK is created without the mark,
        // put in stock, taken out, given its mark back by ReadItemSaveData, then cleared and put
        // in stock once more. It is counted exactly once.
        if (UNIT* carrier = item->GetCarrier()) {
            if (carrier->GetAction()) carrier->GetAction()->LoadItem(carrier, item);
        } else if (item->IsInStock()) {
            item->ClearInStock();
            if (ctrl) ctrl->PutInStock(item);
        }
    }
    return 0;
}

// ---- Network troops ---------------------------------------------------------------------------

int16_t CreateUnitKit(int16_t kit, SK_PLAYER* player, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl,
                      PLAYER_CTRL* players, FCFLIB_GFXOBJ* buttonLib, int16_t firstSlot)
{
    (void)players;
    // A bad kit or a missing player returns firstSlot unchanged.
    if (kit < 0 || kit >= KIT_COUNT || !player) return firstSlot;
    int16_t slot = firstSlot;
    for (int16_t k = 0; k < KIT_SIZE; ++k) {
        const int16_t type = UNIT_KIT_TABLE[kit][k];
        // Zero entries are skipped and take no slot. For example, firstSlot 2 with the types [a,
        // 0, b] uses slots 2 and 3 and returns 4.
        if (type == 0) continue;
        MISSION_UNIT_RECORD record;
        InitUnitRecord(&record);
        record.used = 1;
        record.type = type;
        record.startSlot = slot++;
        record.deployed = 1;
        record.owner = int16_t(player->GetIndex());
        record.cellX = CELL_OFFMAP;
        record.cellY = CELL_OFFMAP;
        // Slots past the start table get no start cell; the unit is still made.
        if (record.startSlot >= int16_t(SZENARIO_START_SLOTS)) record.startSlot = -1;
        // A failed CreateUnit is ignored and its slot stays used.
        CreateUnit(field, objCtrl, player, record, buttonLib, 1);
        player->SetActive();
    }
    return slot;
}

void CreateItemKit(int16_t kit, SK_PLAYER* player, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players)
{
    // Kit items are always made into the owner's stock, never on the map, through the
    // mission-to-save conversion.
    if (kit < 0 || kit >= KIT_COUNT || !player) return;
    for (int16_t k = 0; k < KIT_SIZE; ++k) {
        const int16_t type = ITEM_KIT_TABLE[kit][k];
        if (type == 0) continue;
        MISSION_ITEM_RECORD item;
        InitItemRecord(&item);
        item.used = 1;
        item.type = type;
        item.owner = int16_t(player->GetIndex());
        item.onMap = 0;
        item.cellX = CELL_OFFMAP;
        item.cellY = CELL_OFFMAP;
        item.flags = 0;
        ITEM_SAVE_RECORD record;
        MissionItemToSaveRecord(item, &record);
        CreateItem(field, objCtrl, players, record, 1);
    }
}

namespace {

// A tag the mission gave one of its units or items, and the object that carries it now.
template <typename T>
struct FormerTag {
    // The object now carrying the tag; the object itself is not owned.
    T* object;
    // The tag read from the object before any renumbering.
    uint32_t tag;
};

// Returns the first match's current tag. When nothing matches it returns false and leaves *now
// untouched, so the caller's value keeps its old tag.
template <typename T>
bool NewTagOf(const std::vector<FormerTag<T>>& former, uint32_t tag, uint32_t* now)
{
    for (const FormerTag<T>& f : former)
        if (f.tag == tag) {
            *now = f.object->GetTag();
            return true;
        }
    return false;
}

// Every unit of every player, and every item of the item control.
template <typename F>
void EachUnit(PLAYER_CTRL* players, F f)
{
    // Walks each player slot's unit list from FirstUnit through NextUnit; empty slots and slots
    // without a list are skipped.
    for (int16_t p = 0; players && p < SKPLAYER_SLOTS; ++p) {
        UNIT_LIST* list = players->GetPlayer(p) ? players->GetPlayer(p)->GetUnitList() : nullptr;
        for (UNIT* unit = list ? list->FirstUnit() : nullptr; unit; unit = list->NextUnit(unit)) f(unit);
    }
}

template <typename F>
void EachItem(ITEM_CTRL* ctrl, F f)
{
    // Every index up to the array's capacity is visited, and empty entries are skipped.
    PTRARY* all = ctrl ? ctrl->GetItems() : nullptr;
    for (int32_t i = 0; all && i < all->GetCapacity(); ++i)
        if (ITEM_BASE* item = static_cast<ITEM_BASE*>(all->GetAt(i))) f(item);
}

// The bits of an event that remove the item of its tag, for either side.
constexpr uint32_t kEventRemovesItem = 0x20 | 0x40;

void FollowItemTag(MISSION_EVENT* event, const std::vector<FormerTag<ITEM_BASE>>& items)
{
    // Only an event with one of the item-removing bits has its item tag rewritten.
    if (event && (event->flags & kEventRemovesItem)) NewTagOf(items, event->itemTag, &event->itemTag);
}

// What names a unit or an item of the mission by the tag the mission file gave it names it by
// the tag it now carries: the aims (a destroyed aim may name an item, reported by its view's
// tag), the events of the units and items made and of the records still to be brought in. Each
// value is looked up once, from the file's tag, so a new tag is never taken for an old one.
void FollowNewTags(MISSION_HEADER* mission, PLAYER_CTRL* players, ITEM_CTRL* ctrl,
                   const std::vector<FormerTag<UNIT>>& units, const std::vector<FormerTag<ITEM_BASE>>& items)
{
    if (mission) {
        for (MISSION_AIM& aim : mission->aims.aims) {
            // A unit tag of 0 names nothing. If the tag is not one of the mission's units and the
            // aim is marked destroyed, it may name an item, so the item snapshot is tried next.
            if (aim.unitTag != 0 && !NewTagOf(units, aim.unitTag, &aim.unitTag) && (aim.state & AIM_UNIT_DESTROYED))
                NewTagOf(items, aim.unitTag, &aim.unitTag);
            if ((aim.state & AIM_ITEM_COLLECTED) && aim.itemTag != -1) {
                // The signed item tag is compared as unsigned and stored back only when a match is
                // found; -1 means no item.
                uint32_t tag = static_cast<uint32_t>(aim.itemTag);
                if (NewTagOf(items, tag, &tag)) aim.itemTag = static_cast<int32_t>(tag);
            }
        }
        // The header's records are rewritten as well as the objects made, so records created later
        // carry the new tags too.
        for (auto& row : mission->units)
            for (MISSION_UNIT_RECORD& record : row) FollowItemTag(&record.event, items);
        for (MISSION_ITEM_RECORD& record : mission->items) FollowItemTag(&record.event, items);
    }
    EachUnit(players, [&items](UNIT* unit) { FollowItemTag(unit->GetEvent(), items); });
    EachItem(ctrl, [&items](ITEM_BASE* item) { FollowItemTag(item->GetEvent(), items); });
}

} // namespace

void CreateNetworkTroops(const NET_TROOPS& troops, GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players,
                         FCFLIB_GFXOBJ* buttonLib, MISSION_HEADER* mission)
{
    // The snapshot is taken before any kit exists, so only the mission's own objects appear in it.
    if (!players) return;
    ITEM_CTRL* ctrl = GlobalData ? GlobalData->itemCtrl : nullptr;
    // The mission's own units and items, with the tags the file gave them, before the kits come.
    std::vector<FormerTag<UNIT>> formerUnits;
    EachUnit(players, [&formerUnits](UNIT* unit) { formerUnits.push_back({unit, unit->GetTag()}); });
    std::vector<FormerTag<ITEM_BASE>> formerItems;
    EachItem(ctrl, [&formerItems](ITEM_BASE* item) { formerItems.push_back({item, item->GetTag()}); });
    // A negative player count means none, and larger counts are capped at SKPLAYER_SLOTS.
    int16_t count = troops.playerCount < 0 ? int16_t(0) : troops.playerCount;
    if (count > int16_t(SKPLAYER_SLOTS)) count = SKPLAYER_SLOTS;
    for (int16_t i = 0; i < count; ++i) {
        SK_PLAYER* player = players->GetPlayer(i);
        if (!player) continue;
        // A network game has no reserve: a player's bar holds every unit the mission gave it,
        // fixed installations too, whatever its record says, the mission's own units before the
        // kits'. (A record marked deployed puts any unit there, as CreateUnit does.)
        if (UNIT_LIST* list = player->GetUnitList())
            for (UNIT* unit = list->FirstUnit(); unit; unit = list->NextUnit(unit)) list->Add(unit);
        // Start slots run on across all three unit kits of a player, so a second kit begins where
        // the first ended.
        int16_t slot = 0;
        for (int k = 0; k < 3; ++k) {
            // For each of the three kit positions, the item kit comes before the unit kit; -1
            // means that kit is empty.
            if (troops.itemKits[i][k] != -1) CreateItemKit(troops.itemKits[i][k], player, field, objCtrl, players);
            if (troops.unitKits[i][k] != -1)
                slot = CreateUnitKit(troops.unitKits[i][k], player, field, objCtrl, players, buttonLib, slot);
        }
    }
    // Every unit is numbered from NET_FIRST_TAG, and item numbering starts from the value
    // NumberAllUnits returns.
    const uint32_t next = players->NumberAllUnits(NET_FIRST_TAG);
    if (ctrl) ctrl->NumberItems(next);
    // A map view carries its unit's or item's tag: the aims hear of a take-over and of a destroyed
    // item by the view's tag.
    EachUnit(players, [](UNIT* unit) {
        if (unit->GetView()) unit->GetView()->SetTag(unit->GetTag());
    });
    EachItem(ctrl, [](ITEM_BASE* item) {
        if (item->GetView()) item->GetView()->SetTag(item->GetTag());
    });
    // This must run after the renumbering, since NewTagOf reads each object's current tag.
    FollowNewTags(mission, players, ctrl, formerUnits, formerItems);
}

// ---- The mission ------------------------------------------------------------------------------

int16_t SZENARIO_BASE::GenerateMissionUnits(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players,
                                            FCFLIB_GFXOBJ* buttonLib)
{
    // Each slot's count is clamped to 0..MISSION_MAX_UNITS before records are read. Unused records
    // are skipped because creation is not forced. The result is always 0.
    if (!m_mission || !players) return 0;
    for (int16_t p = 0; p < SKPLAYER_SLOTS; ++p) {
        SK_PLAYER* player = players->GetPlayer(p);
        if (!player) continue;
        int16_t count = m_mission->unitCount[p];
        if (count < 0) count = 0;
        if (count > int16_t(MISSION_MAX_UNITS)) count = MISSION_MAX_UNITS;
        for (int16_t n = 0; n < count; ++n) {
            CreateUnit(field, objCtrl, player, m_mission->units[p][n], buttonLib, 0);
            LOG_Write(nullptr, LOG_DEBUG, "CreateUnit: PLR: %d - unit NR %d", p, n);
            player->SetActive();
        }
    }
    return 0;
}

int16_t SZENARIO_BASE::GenerateMissionItems(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players)
{
    // The count is clamped to 0..MISSION_MAX_ITEMS. Each item is converted to a save record and
    // created unforced, so unused entries make nothing.
    if (!m_mission) return 0;
    int16_t count = m_mission->itemCount;
    if (count < 0) count = 0;
    if (count > int16_t(MISSION_MAX_ITEMS)) count = MISSION_MAX_ITEMS;
    for (int16_t n = 0; n < count; ++n) {
        ITEM_SAVE_RECORD record;
        MissionItemToSaveRecord(m_mission->items[n], &record);
        CreateItem(field, objCtrl, players, record, 0);
    }
    return 0;
}

int16_t SZENARIO_BASE::LoadMissionTexts(const char* caller)
{
    char name[64];
    // The name is built from "mis", the current mission number and ".txt" into a 64-byte buffer; a
    // failure to build it returns -1.
    if (SzenarioFileName(name, sizeof name, "mis", m_missionNumber, ".txt") != 0) return -1;
    FCFLIB_TEXT* texts = KNEW FCFLIB_TEXT;
    if (!texts) {
        LOG_Write(nullptr, LOG_ERROR, "%s: Cannot alloc textlib.", caller);
        return -1;
    }
    const char* path = name;
    // The file control's path is used when it finds the name; otherwise the bare name is loaded.
    if (FILECTRL* locator = GlobalData ? GlobalData->fileCtrl : nullptr)
        if (const char* found = locator->Find(name, nullptr)) path = found;
    if (texts->Load(path, FCF_IMAGE) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "%s: Cannot load textlib.", caller);
        // On a failed load the text library is freed here. On success it is passed to
        // SetMissionTexts.
        delete texts;
        return -1;
    }
    SetMissionTexts(texts);
    return 0;
}

int16_t SZENARIO_BASE::GenerateMission(GAMEFELD_BASE* field, OBJ_CTRL_BASE* objCtrl, PLAYER_CTRL* players,
                                       FCFLIB_GFXOBJ* buttonLib, const MISSION_STORE_VIEW& store)
{
    if (!m_mission || !players) return -1;
    // Active marks are cleared first, so only players that receive a unit below end up active.
    players->ClearAllActive();
    GenerateMissionUnits(field, objCtrl, players, buttonLib);
    GenerateMissionItems(field, objCtrl, players);
    // Every unit saved in the store goes to player 0. Any failure here or in the items returns -1
    // with the objects made so far still in place.
    if (GenerateUnits(store.units, store.unitBytes, store.unitCount, field, objCtrl, players, buttonLib,
                      players->GetPlayer(0)) != 0)
        return -1;
    if (GenerateItems(store.items, store.itemBytes, store.itemCount, field, objCtrl, players) != 0) return -1;
    if (DIPLOMACY* diplomacy = GlobalData ? GlobalData->diplomacy : nullptr) {
        for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
            const int16_t ally = m_mission->alliance[i];
            // For each slot, a valid alliance entry makes player 0 a friend of the named player.
            // Every player is also a friend of itself.
            if (ally >= 0 && ally < SKPLAYER_SLOTS) diplomacy->SetFriends(0, ally);
            diplomacy->SetFriends(i, i);
        }
    }
    return LoadMissionTexts("GenerateMission");
}

void SZENARIO_BASE::PlaceUnitsAtStart(const MISSION_HEADER* header, SK_PLAYER* player, GAMEFELD_BASE* field,
                                      int16_t startRow)
{
    // A null header falls back to the current mission's header.
    if (!header) header = m_mission;
    if (!header || !player || !player->GetUnitList() || !field) return;
    if (startRow < 0 || startRow >= int16_t(SZENARIO_PLAYERS)) return;
    UNIT_LIST* list = player->GetUnitList();
    for (UNIT* unit = list->FirstUnit(); unit; unit = list->NextUnit(unit)) {
        GROUND_OBJECT* view = unit->GetView();
        const int16_t slot = unit->GetStartSlot();
        // Only deployed ground units with a view and a start slot inside the table are moved;
        // reserve and air units stay where they are.
        if (!unit->IsDeployed() || !view || view->IsAir() || slot < 0 || slot >= int16_t(SZENARIO_START_SLOTS)) continue;
        const int16_t x = header->startX[startRow][slot];
        const int16_t y = header->startY[startRow][slot];
        // A start cell off the field leaves the unit where it was made.
        if (!OnField(field, x, y)) continue;
        int32_t cell = field->CellIndex(x, y);
        if (FIELD_OBJ* occupant = unit->GetFieldObject()) {
            field->RemoveObject(occupant);
            // A start cell another object holds (a mission's own unit on the slot a network kit
            // also numbers) must not lose that occupant: the unit takes the nearest free cell.
            const GAMEFELD_CELL* held = field->GetCellAt(x, y);
            if (held && held->object && held->object != occupant) {
                cell = field->PlaceObjectNear(occupant, cell);
                if (cell < 0) continue;  // no free cell: the unit stays where it was made
            } else {
                // A free start cell, or one this unit already holds, takes the occupant exactly.
                field->PlaceObjectAt(occupant, x, y);
            }
        }
        // A unit without an occupant still has its view moved to the start cell.
        view->PlaceAt(field->CellX(cell) * UNIT_CELL_PIXELS, field->CellY(cell) * UNIT_CELL_PIXELS);
    }
}

int16_t SZENARIO_BASE::GiveSidesToPlayers(const int16_t playerOfSide[SZENARIO_PLAYERS])
{
    // playerOfSide must be a permutation of 0..SZENARIO_PLAYERS-1. A repeated or out-of-range
    // entry returns -1 before anything changes.
    if (!m_mission || !playerOfSide) return -1;
    bool taken[SZENARIO_PLAYERS] = {};
    for (int16_t s = 0; s < int16_t(SZENARIO_PLAYERS); ++s) {
        const int16_t p = playerOfSide[s];
        if (p < 0 || p >= int16_t(SZENARIO_PLAYERS) || taken[p]) return -1;
        taken[p] = true;
    }
    // A player named outside 0..7 (-1: any) names no side and stays.
    auto to = [playerOfSide](int16_t side) {
        return side >= 0 && side < int16_t(SZENARIO_PLAYERS) ? playerOfSide[side] : side;
    };
    MISSION_HEADER& h = *m_mission;
    // The unit records, counts and limits are copied first, because side s is written into player
    // p's slot, which may still be needed as a source for another side.
    std::vector<MISSION_UNIT_RECORD> units(&h.units[0][0], &h.units[0][0] + SZENARIO_PLAYERS * MISSION_MAX_UNITS);
    int16_t counts[SZENARIO_PLAYERS];
    AIM_LIMIT limits[SZENARIO_PLAYERS];
    std::memcpy(counts, h.unitCount, sizeof counts);
    std::memcpy(limits, h.aims.limits, sizeof limits);
    for (int16_t s = 0; s < int16_t(SZENARIO_PLAYERS); ++s) {
        const int16_t p = playerOfSide[s];
        h.unitCount[p] = counts[s];
        h.aims.limits[p] = limits[s];
        for (size_t n = 0; n < MISSION_MAX_UNITS; ++n) {
            MISSION_UNIT_RECORD& record = h.units[p][n];
            record = units[size_t(s) * MISSION_MAX_UNITS + n];
            // Owners and event players are remapped through the same permutation: with sides {1,
            // 0, ...}, owner 0 becomes 1.
            record.owner = to(record.owner);
            record.event.player = to(record.event.player);
        }
    }
    for (MISSION_ITEM_RECORD& record : h.items) {
        record.owner = to(record.owner);
        record.event.player = to(record.event.player);
    }
    // The items and aims keep their place in the header; only the players they name are remapped.
    for (MISSION_AIM& aim : h.aims.aims) aim.player = to(aim.player);
    return 0;
}

int16_t SZENARIO_BASE::RestoreOngame(const SAVED_ONGAME& saved, OBJ_CTRL_BASE* objCtrl, FCFLIB_GFXOBJ* buttonLib,
                                     GAMEFELD_BASE* field, REACHEVENT* aims)
{
    PLAYER_CTRL* players = GlobalData ? GlobalData->playerCtrl : nullptr;
    if (!players) return -1;
    // The mission number, campaign map and turn index are set before the header is read.
    players->ClearAllActive();
    GlobalData->mission = saved.mission;
    m_missionNumber = saved.mission;
    GlobalData->campaignMap = saved.campaign;
    players->SetCurrentIndex(saved.turns);

    MISSION_HEADER* header = KNEW MISSION_HEADER;
    if (!header) return -1;
    // The old header is kept if the saved one cannot be read; it is replaced only after a
    // successful read.
    if (!saved.missionHeader || MissionHeaderRead(header, saved.missionHeader, saved.missionHeaderSize) != 0) {
        delete header;
        Warn("Bad mission header.");
        return -1;
    }
    delete m_mission;
    m_mission = header;
    // The aims are pointed at the new header's aims, because the old header is freed above.
    if (aims) aims->SetAims(&m_mission->aims);

    int16_t result = 0;
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* player = players->GetPlayer(i);
        if (!player) continue;
        // Each player reads its own fixed-size slice. A buffer too short for slice i passes size
        // 0, so with two records saved, player 2 gets 0 bytes.
        if (!saved.players || player->RestoreState(saved.players + size_t(i) * SKPLAYER_RECORD_SIZE,
                                                   saved.playersSize >= size_t(i + 1) * SKPLAYER_RECORD_SIZE
                                                       ? size_t(SKPLAYER_RECORD_SIZE)
                                                       : size_t(0)) != 0) {
            Warn("Cannot restore player.");
            result = -1;
        }
    }
    // Each player's deployed units are created before its reserve units.
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* player = players->GetPlayer(i);
        if (!player) continue;
        const SAVED_RECORDS& d = saved.deployed[i];
        const SAVED_RECORDS& r = saved.reserve[i];
        if (GenerateUnits(d.bytes, d.size, d.count, field, objCtrl, players, buttonLib, player) != 0 ||
            GenerateUnits(r.bytes, r.size, r.count, field, objCtrl, players, buttonLib, player) != 0) {
            Warn("Cannot generate units.");
            result = -1;
        }
    }
    if (GenerateItems(saved.items.bytes, saved.items.size, saved.items.count, field, objCtrl, players) != 0) {
        Warn("Cannot generate items.");
        result = -1;
    }
    // From here on, each failure is logged and recorded in result, and the remaining steps still
    // run.
    if (aims && (!saved.aims || aims->SetSaveData(saved.aims, saved.aimsSize) != 0)) {
        Warn("Cannot restore aims.");
        result = -1;
    }
    if (DIPLOMACY* diplomacy = GlobalData->diplomacy) {
        if (!saved.diplomacy || diplomacy->Restore(saved.diplomacy, saved.diplomacySize) != 0) {
            Warn("Cannot restore diplomacy.");
            result = -1;
        }
    }
    if (saved.storeTarget) {
        // The store is copied only when its size matches the target's exactly.
        if (saved.store && saved.storeSize == saved.storeTargetSize) {
            std::memcpy(saved.storeTarget, saved.store, saved.storeSize);
        } else {
            Warn("Bad store.");
            result = -1;
        }
    }
    // A missing text file overrides every other result and returns -1.
    if (LoadMissionTexts("RestoreOngame") != 0) return -1;
    return result;
}
