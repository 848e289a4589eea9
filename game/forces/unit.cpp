/*
 * Makes units from mission records and runs their life on the map: stepping from cell to cell with
 * item pick-up, opportunity-fire checks and warning sounds, the arrival of aircraft from the map's
 * edge, the owner marker sprite, the save record and the two side panels. A unit reaches the
 * field, sounds and interface through FieldHooks and GlobalData, and a hook that is null is simply
 * skipped. Its ACTION holds movement, weapon, fuel and crew state; a unit whose action cannot be
 * made fails Init, and NewUnitUntagged deletes it. The save record is the 60-byte mission unit
 * record followed by the action's state.
 */
#include "unit.h"

#include "action.h"
#include "blmem.h"
#include "clone.h"
#include "fcflib.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "gamegfx.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "globdata.h"
#include "logsys.h"
#include "objctrl.h"
#include "skplayer.h"
#include "timing.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"
#include "womview.h"

namespace {
enum : int16_t {
    MSGSOUND_AIM = 3,
    MSGSOUND_OPFIRE = 7,
    MSGSOUND_LOWFUEL = 14,
    MARKER_WIDTH = 48,
    MARKER_HEIGHT = 16,
    MARKER_NEUTRAL_PICTURE = 153,
    MARKER_OWNER_PICTURE = 145,
    DIGIT_PICTURE = 84,
};
// The colour of the digit pictures, replaced by red or grey where a number is shown coloured.
constexpr uint16_t DIGIT_COLOUR = 0xFFFF;

// Without global data nothing is marked for redrawing.
void Redraw(uint32_t bits)
{
    if (GlobalData) GlobalData->redraw.SetFlags(bits);
}

void MessageSound(int16_t sound)
{
    if (FieldHooks.playMessageSound) FieldHooks.playMessageSound(sound);
}

// Fills the whole bar with back, then the first part with fore in proportion to value / maximum,
// the value capped at maximum: w 84, value 50, maximum 200 gives 84 * 50 / 200 = 21 pixels. A zero
// or negative value or maximum leaves only the background.
void DrawBar(GFXOBJ16_SURFACE* target, int16_t x, int16_t y, int16_t w, int16_t h, int32_t value, int32_t maximum,
             uint16_t back, uint16_t fore)
{
    if (!target || !target->GetSurface()) return;
    target->FillRect(RECTANGLE(x, y, static_cast<uint16_t>(w), static_cast<uint16_t>(h)), back);
    if (maximum <= 0 || value <= 0) return;
    // The product is taken in 64 bits so a wide bar times a large value cannot overflow.
    int64_t filled = static_cast<int64_t>(w) * (value > maximum ? maximum : value) / maximum;
    if (filled > 0)
        target->FillRect(RECTANGLE(x, y, static_cast<uint16_t>(filled), static_cast<uint16_t>(h)), fore);
}

// The surface the current graphics system draws to, null without one; both panels are blitted onto
// it.
GFXOBJ16_SURFACE* DrawScreen()
{
    GfxSystem* sys = GFXSYS_GetCurrent();
    return sys ? sys->drawScreen : nullptr;
}
} // namespace

GFXOBJ16_SURFACE* UNIT_LibraryPicture(FCFLIB_GFXOBJ* library, int32_t index)
{
    // A null library gives a null picture, which UNIT_DrawPicture ignores, so a missing library
    // draws nothing.
    return library ? library->GetObject(index) : nullptr;
}

void UNIT_DrawPicture(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* picture, int32_t x, int32_t y)
{
    if (!target || !picture || !target->GetSurface()) return;
    // Clipping to the whole target keeps a picture placed near an edge from writing outside it.
    const RECTANGLE clip(0, 0, target->width, target->height);
    // Colour 0 is every picture's transparent colour; a library loaded without keys gets it here.
    picture->SetColourKey(0);
    picture->BlitPart(0, 0, 0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y), &clip, target->GetSurface(),
                      GFXOBJ16_BLIT_KEY);
}

// ---- creation ---------------------------------------------------------------------------------

UNIT::UNIT() : GAME_OBJ(KIND_UNIT) {}

UNIT::~UNIT()
{
    ClearInitialised();
    StopLoopSound();
    // The marker sprite is removed with deleteIt 1, so it leaves the controller's list and is
    // deleted at once.
    RemoveSprite(1);
    delete m_action;
    m_action = nullptr;
    if (m_view) {
        // The view's link back to the unit dies with the unit.
        m_view->game_obj = nullptr;
        m_view->Delete();
        m_view = nullptr;
    }
    if (m_fieldObj) {
        m_fieldObj->Delete();
        m_fieldObj = nullptr;
    }
}

// Starts from a clean unit: view, field object, sprite, sound and clone are set to null, any old
// action is deleted, and the start slot is -1 until NewUnitUntagged sets it. An unknown type or an
// action that does not initialise returns -1 and leaves the unit uninitialised.
int16_t UNIT::Init(SK_PLAYER* owner, const MISSION_UNIT_RECORD& record)
{
    ClearInitialised();
    m_view = nullptr;
    m_fieldObj = nullptr;
    m_sprite = nullptr;
    m_loopSound = nullptr;
    delete m_action;
    m_action = nullptr;
    m_clone = nullptr;
    m_type = record.type;
    m_startSlot = -1;
    m_owner = owner;
    const UNITINFO_ENTRY* info = UNITINFO_Get(m_type);
    if (!info) return -1;
    // The flags start as the type table's defaults for this type.
    m_flags.Assign(info->flags);
    m_action = KNEW ACTION(&info->move, &info->action);
    if (!m_action) return -1;
    if (!m_action->IsInitialised()) {
        delete m_action;
        m_action = nullptr;
        return -1;
    }
    m_event = record.event;
    // The record's script order is not taken over: a new unit starts with none (kind -1).
    ClearScriptOrder();
    SetInitialised();
    return 0;
}

UNIT* NewUnitUntagged(SK_PLAYER* owner, const MISSION_UNIT_RECORD& record)
{
    // Only types UNIT_FIRST_TYPE..UNIT_LAST_TYPE are made. The tag is not set here; NewUnit adds
    // the record's tag, and PLAYER_CTRL::NumberAllUnits can tag units later.
    if (record.type < UNIT_FIRST_TYPE || record.type > UNIT_LAST_TYPE) return nullptr;
    UNIT* unit = KNEW UNIT;
    if (!unit) return nullptr;
    unit->Init(owner, record);
    if (!unit->IsInitialised()) {
        unit->Delete();
        return nullptr;
    }
    unit->SetStartSlot(record.startSlot);
    return unit;
}

UNIT* NewUnit(SK_PLAYER* owner, const MISSION_UNIT_RECORD& record)
{
    UNIT* unit = NewUnitUntagged(owner, record);
    if (unit) unit->SetTag(record.tag);
    return unit;
}

const UNITINFO_ENTRY* UNIT::GetInfo()
{
    return UNITINFO_Get(m_type);
}

const int8_t* UNIT::GetTerrainBytes()
{
    return m_action ? m_action->GetTerrainBytes() : nullptr;
}

// ---- flags and cell ---------------------------------------------------------------------------

int16_t UNIT::SetFlag10()
{
    // Returns 0 and changes nothing when TestFlag8Or10 already holds; otherwise it sets UNIT_SEEN,
    // reselects picture 0 of the unit library, redraws the owner marker and returns 1.
    if (TestFlag8Or10()) return 0;
    m_flags.Set(UNIT_SEEN);
    if (m_view) m_view->SelectPicture(GlobalData ? GlobalData->unitLib : nullptr, 0);
    UpdateMarker(FieldHooks.buttonLib);
    return 1;
}

int16_t UNIT::ClearFlag10()
{
    // The mirror of SetFlag10: 0 when TestFlag8Or10 is already false, else it clears UNIT_SEEN,
    // refreshes picture and marker and returns 1.
    if (!TestFlag8Or10()) return 0;
    m_flags.Clear(UNIT_SEEN);
    if (m_view) m_view->SelectPicture(GlobalData ? GlobalData->unitLib : nullptr, 0);
    UpdateMarker(FieldHooks.buttonLib);
    return 1;
}

void UNIT::ClearObjectFlag8000()
{
    // Only the view's clickable bit is cleared; the unit's own flags stay.
    if (m_view) m_view->ClearStateBits(OBJ_CLICKABLE);
}

int32_t UNIT::GetCell()
{
    GAMEFELD_BASE* field = FieldHooks.gamefeld;
    if (!m_view || !field) return -1;
    // Row-major index from the view's pixel position: in a field 40 cells wide, a view in column
    // 3, row 2 gives 3 + 2 * 40 = 83. -1 without view or field.
    return m_view->GetX() / UNIT_CELL_PIXELS + (m_view->GetY() / UNIT_CELL_PIXELS) * field->GetWidth();
}

// ---- movement ---------------------------------------------------------------------------------

void UNIT::ReachedPosition(int16_t fields)
{
    // The action is told of the step first, so the fuel check below reads its state after the
    // move.
    if (m_action) m_action->Move(fields);
    GAMEFELD_BASE* field = FieldHooks.gamefeld;
    int32_t cell = -1;
    int16_t aimReached = 0;
    if (field && m_view)
        cell = field->PixelToCell(m_view->GetX(), m_view->GetY(), UNIT_MAP_PIXELS, UNIT_MAP_PIXELS);
    if (field && field->GetCell(cell)) {
        // The cell is freed before it is entered. The cellEntered hook, when present, decides
        // whether this station enters it (item pick-up, aim check) or only moves the field object
        // there.
        field->FreeCell(cell);
        if (!FieldHooks.cellEntered || FieldHooks.cellEntered(this, cell))
            EnterCell(cell, &aimReached);
        else if (m_fieldObj)
            // The walk this station only shows holds the cell it shows; what lies there waits
            // under it for the server's word.
            field->MoveObject(m_fieldObj, cell);
    } else {
        // An invalid cell is kept at -1, so QueueOpportunityFire finds nothing to queue.
        cell = -1;
    }
    if (FieldHooks.updateVisibility) FieldHooks.updateVisibility();

    int16_t queued = QueueOpportunityFire(cell);
    // A queued fire plays its warning only when the roll exceeds 50. Otherwise, including a queued
    // fire with a low roll, fuel below one field's cost plays the low-fuel warning, so at most one
    // of the two sounds.
    if (queued && TIMING_RandomRange(100, 0) > 50) {
        MessageSound(MSGSOUND_OPFIRE);
    } else if (m_action) {
        MOTOR_PART* motor = m_action->GetMotorPart();
        if (motor->GetFuel()->GetCurrent() < motor->GetFuelPerField()) MessageSound(MSGSOUND_LOWFUEL);
    }
    // The aim's sound follows the warnings.
    if (aimReached) MessageSound(MSGSOUND_AIM);

    // The selection panel is redrawn only when this unit's view is the selected one; icon bar and
    // VODs always are.
    if (m_view && FieldHooks.selectedView && FieldHooks.selectedView() == m_view) Redraw(REDRAW_SELECTION);
    Redraw(REDRAW_ICONBAR | REDRAW_VODS);
}

void UNIT::EnterCell(int32_t cell, int16_t* aimReached)
{
    GAMEFELD_BASE* field = FieldHooks.gamefeld;
    if (!field || !field->GetCell(cell)) return;
    GAME_OBJ* there = field->GetObjectAt(cell);
    // A walk that only showed the step already holds the cell: the item lies under the unit.
    if (there == this) there = field->GetObjectUnder(cell);
    // Only items are picked up; the unit's own occupant is usually still on its old cell.
    if (there && there != this && there->GetKind() == KIND_ITEM) CollectItem(there);
    if (m_fieldObj) field->MoveObject(m_fieldObj, cell);
    // With aimReached given, the aim sound is left to ReachedPosition, which plays it after its
    // warnings; with null it plays at once. A unit without owner reports as player 0.
    if (FieldHooks.unitReachedPos) {
        int16_t owner = m_owner ? static_cast<int16_t>(m_owner->GetIndex()) : 0;
        if (FieldHooks.unitReachedPos(this, owner, field->CellX(cell), field->CellY(cell))) {
            if (aimReached) *aimReached = 1;
            else MessageSound(MSGSOUND_AIM);
        }
    }
}

void UNIT::CollectItem(GAME_OBJ* item)
{
    if (!item) return;
    // The three hooks run in order: itemPickedUp, then unitCollectItem (aim sound on a nonzero
    // result), then itemCollected. The item grid and VODs are redrawn even when no hook exists.
    if (FieldHooks.itemPickedUp) FieldHooks.itemPickedUp(item, this);
    if (FieldHooks.unitCollectItem) {
        int16_t owner = m_owner ? static_cast<int16_t>(m_owner->GetIndex()) : 0;
        if (FieldHooks.unitCollectItem(item, this, owner)) MessageSound(MSGSOUND_AIM);
    }
    if (FieldHooks.itemCollected) FieldHooks.itemCollected(item, this);
    Redraw(REDRAW_ITEMGRID | REDRAW_VODS);
}

void UNIT::StopLoopSound()
{
    // A second call finds no sound and does nothing.
    if (!m_loopSound) return;
    if (FieldHooks.stopSound) FieldHooks.stopSound(m_loopSound);
    m_loopSound = nullptr;
}

void UNIT::StartLoopSound()
{
    // Any running loop stops first, so a unit never holds two; a type whose loopSound is -1 gets
    // none.
    StopLoopSound();
    const UNITINFO_ENTRY* info = GetInfo();
    if (!info || info->loopSound == -1 || !FieldHooks.playLoop) return;
    m_loopSound = FieldHooks.playLoop(info->loopSound);
}

void UNIT::ArriveFromEdge(FCFLIB_GFXOBJ* library, int32_t unused1, int32_t unused2, GAME_OBJ* target)
{
    (void)unused1;
    (void)unused2;
    const UNITINFO_ENTRY* info = GetInfo();
    // Only air views can arrive; with no view, a ground view or no type entry the unit is left as
    // it is.
    if (!m_view || !m_view->IsAir() || !info) return;
    AIR_OBJECT* air = static_cast<AIR_OBJECT*>(m_view);

    // Every station of a network game must fly the same strike, but their random streams differ
    // (the sender of a record rolls its hits): the side and the scatter come from what all
    // stations hold alike, the unit's tag and the target's place.
    const int32_t targetX = air->TargetCentreX(target);
    const int32_t targetY = air->TargetCentreY(target);
    uint32_t mix = m_tag * 2654435761u ^ static_cast<uint32_t>(targetX) * 40503u ^ static_cast<uint32_t>(targetY) * 9973u;
    // The xorshift steps below would keep a zero state for ever, so zero is replaced by 1.
    if (mix == 0) mix = 1;
    // draw(r) advances the state and returns 0..r. draw(100) > 50 picks side 1 for 50 of the 101
    // results, and draw(30) - 15 scatters by -15..15 pixels. The order of the draws is fixed, so
    // every station gets the same values.
    auto draw = [&mix](uint32_t range) {
        mix ^= mix << 13;
        mix ^= mix >> 17;
        mix ^= mix << 5;
        return static_cast<int32_t>(mix % (range + 1));
    };
    int16_t side;
    int16_t dir;
    if (draw(100) > 50) {
        dir = info->arrival[0];
        side = 1;
    } else {
        dir = info->arrival[1];
        side = 0;
    }
    // An arrival entry outside the direction table falls back to direction 0.
    if (dir < 0 || dir >= OBJ_DIRECTIONS) dir = 0;
    air->SetPictureOffset(side);
    air->SetDirection(dir);
    air->SelectPicture(library, 0);
    // w2, twice the picture width, is the margin beyond the map's edge where the flight starts.
    int32_t w2 = 2 * air->GetWidth();

    float x = static_cast<float>(air->TargetCentreX(target));
    float y = static_cast<float>(air->TargetCentreY(target));
    float sx = DirectionX[dir];
    float sy = DirectionY[dir];
    // Step back along the flight line until the start lies beyond the map's edge. The bound on
    // the steps keeps a zero step (direction tables not filled) from looping for ever.
    const int kMaxSteps = 4 * (UNIT_MAP_PIXELS + 1024);
    // Directions 0, 2 and 14 step back (x -= sx, y -= sy) while sy is negative, moving the start
    // down until it lies w2 below the map; 6, 8 and 10 step up while sy is positive, until w2
    // above it. 4 and 12 lift y by a quarter of w2 and get their x in the next switch.
    switch (dir) {
    case 0:
    case 2:
    case 14:
        for (int i = 0; sy < 0.0f && y < static_cast<float>(UNIT_MAP_PIXELS + w2) && i < kMaxSteps; ++i) {
            x -= sx;
            y -= sy;
        }
        break;
    case 6:
    case 8:
    case 10:
        for (int i = 0; sy > 0.0f && y > static_cast<float>(-w2) && i < kMaxSteps; ++i) {
            x -= sx;
            y -= sy;
        }
        break;
    case 4:
    case 12:
        y -= static_cast<float>(w2 / 4);
        break;
    default:
        break;
    }
    // 0 and 8 shift left by w2 / 4, 2 and 10 by w2 / 2; 4 starts w2 left of the map, 12 w2 right
    // of it. A 64-pixel picture gives w2 128, so direction 2 moves 64 pixels left.
    switch (dir) {
    case 0:
    case 8:
        x -= static_cast<float>(w2 / 4);
        break;
    case 2:
    case 10:
        x -= static_cast<float>(w2 / 2);
        break;
    case 4:
        x = static_cast<float>(-w2);
        break;
    case 12:
        x = static_cast<float>(UNIT_MAP_PIXELS + w2);
        break;
    default:
        break;
    }
    int32_t px = static_cast<int32_t>(x) + draw(30) - 15;
    int32_t py = static_cast<int32_t>(y) + draw(30) - 15;
    air->PlaceAt(px, py);
    float speed = m_action ? m_action->GetSpeed() : 0.0f;
    // Velocity is the action's speed along the direction vector; without an action the aircraft
    // has zero speed.
    air->SetVelocity(speed * sx, speed * sy, -1);
    air->Launch(target, side);
    StartLoopSound();
}

// ---- owner marker -----------------------------------------------------------------------------

int16_t UNIT::CreateSprite()
{
    // Any previous marker is removed and deleted first, so a second call still leaves one sprite.
    RemoveSprite(1);
    GFXOBJ16_SURFACE* picture = KNEW GFXOBJ16_SURFACE;
    if (!picture) return -1;
    // A 48 x 16 surface cleared to colour 0, the key colour, so whatever is not drawn later stays
    // transparent. On failure every part made so far is deleted and m_sprite stays null.
    if (picture->Create(0, 0, MARKER_WIDTH, MARKER_HEIGHT, GFXSYS_MEM_SYSTEM) != 0) {
        delete picture;
        return -1;
    }
    picture->SetColourKey(0);
    picture->Clear(0);
    OBJ_BASE* sprite = KNEW OBJ_BASE;
    if (!sprite) {
        delete picture;
        return -1;
    }
    sprite->SetGfxObj(picture);
    sprite->SetLayer(3);
    sprite->SetTypeFlags(OBJ_TYPE_SPRITE);
    // The sprite is not handed to the object controller here; RemoveSprite copes with a sprite
    // that never reached the controller's list.
    m_sprite = sprite;
    return 0;
}

void UNIT::RemoveSprite(int16_t deleteIt)
{
    // deleteIt 0 moves the sprite off the map, kills it and leaves a listed sprite in the
    // controller's list; nonzero takes it out of the list and deletes it at once. Either way the
    // picture is detached first and deleted last, and m_sprite ends null.
    if (!m_sprite) return;
    // The clone that kept the sprite beside the view must not reach it any more.
    if (m_clone && m_clone->GetTarget() == m_sprite)
        m_clone->Set(nullptr, m_clone->GetDx(), m_clone->GetDy(), m_clone->GetFlags());
    GFXOBJ16_SURFACE* picture = m_sprite->GetGfxObj();
    m_sprite->SetGfxObj(nullptr);
    OBJ_CTRL_BASE* ctrl = GlobalData ? GlobalData->objCtrl : nullptr;
    if (!deleteIt) {
        // The VOD must not keep drawing the freed picture until the controller removes it.
        m_sprite->SetPosition(OBJ_OFFMAP, OBJ_OFFMAP, 0, 0);
        if (ctrl) ctrl->RemoveVOD(m_sprite);
        else m_sprite->DeleteVOD();
        m_sprite->Kill();
        bool listed = false;
        if (ctrl && ctrl->GetList())
            for (LIST_NODE* n = ctrl->GetList()->GetHead(); n && !listed; n = n->GetNext()) listed = (n == m_sprite);
        // A sprite that never reached the controller's list would be lost: delete it here.
        if (!listed) m_sprite->Delete();
    } else {
        if (ctrl) ctrl->RemoveVOD(m_sprite);
        else m_sprite->DeleteVOD();
        List* list = ctrl ? ctrl->GetList() : nullptr;
        bool listed = false;
        for (LIST_NODE* n = list ? list->GetHead() : nullptr; n && !listed; n = n->GetNext()) listed = (n == m_sprite);
        if (listed) list->Remove(m_sprite);
        m_sprite->Delete();
    }
    delete picture;
    m_sprite = nullptr;
}

void UNIT::UpdateMarker(FCFLIB_GFXOBJ* library)
{
    if (!m_sprite) return;
    GFXOBJ16_SURFACE* picture = m_sprite->GetGfxObj();
    if (!picture) return;
    // The marker is cleared to the key colour and rebuilt. Player 7 gets box 153, any other player
    // 145 + index (owner 2 gives 147), with the owner's opportunity-fire mark at x 16 when fire is
    // active. A unit without owner counts as player 0.
    picture->Clear(0);
    int16_t index = m_owner ? static_cast<int16_t>(m_owner->GetIndex()) : 0;
    // A unit the viewer does not see shows nothing: an opportunity-fire sign alone would give
    // away where it stands.
    if (TestFlag8Or10()) {
        int32_t box = (index == SKPLAYER_NEUTRAL) ? MARKER_NEUTRAL_PICTURE : MARKER_OWNER_PICTURE + index;
        UNIT_DrawPicture(picture, UNIT_LibraryPicture(library, box), 0, 0);
        if (m_action && m_action->GetOpfire()->IsActive() && index >= 0 && index < PLAYER_SLOTS)
            UNIT_DrawPicture(picture, UNIT_LibraryPicture(library, OPFIRE_MARKER_PICTURES[index]), 16, 0);
    }
    // The VOD is refreshed even when nothing was drawn, so a marker hidden by the visibility test
    // also disappears from the screen.
    m_sprite->RefreshVOD();
}

int16_t UNIT::QueueOpportunityFire(int32_t cell)
{
    // Each unit of another player whose opportunity fire is active and reaches the cell goes to
    // the queueOpportunityFire hook. The result is 1 when any qualified, even without the hook.
    // Players whose count shows no such units are skipped without walking their lists.
    GAMEFELD_BASE* field = FieldHooks.gamefeld;
    PLAYER_CTRL* players = GlobalData ? GlobalData->playerCtrl : nullptr;
    if (!field || !players || !field->GetCell(cell)) return 0;
    int16_t queued = 0;
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* player = players->GetPlayer(i);
        // Only the owner is excluded: diplomacy is for the opportunity-fire pass to weigh.
        if (!player || player == m_owner || !player->HasOpfireUnits() || !player->GetUnitList()) continue;
        for (UNIT* u = player->GetUnitList()->FirstUnit(); u; u = player->GetUnitList()->NextUnit(u)) {
            ACTION* a = u->GetAction();
            if (!a || !a->GetOpfire()->IsActive()) continue;
            if (!a->GetOpfire()->InRange(field, static_cast<uint32_t>(cell))) continue;
            if (FieldHooks.queueOpportunityFire) FieldHooks.queueOpportunityFire(this, u);
            queued = 1;
        }
    }
    return queued;
}

// ---- save record ------------------------------------------------------------------------------

void UNIT::FillRecord(MISSION_UNIT_RECORD* r)
{
    // A live unit is always saved as used, and a unit without owner as player 0.
    r->used = 1;
    r->type = m_type;
    r->startSlot = m_startSlot;
    r->deployed = IsDeployed();
    r->owner = m_owner ? static_cast<int16_t>(m_owner->GetIndex()) : 0;
    r->tag = m_tag;
    const GAMEFELD_BASE* field = FieldHooks.gamefeld;
    const int32_t x = m_view ? m_view->GetX() / UNIT_CELL_PIXELS : -1;
    const int32_t y = m_view ? m_view->GetY() / UNIT_CELL_PIXELS : -1;
    // An aircraft flies out beyond the field's edge on its way back: a cell off the field would
    // make the record invalid and the whole saved game unloadable, so it is saved off the map.
    if (m_view && m_view->GetX() >= 0 && m_view->GetY() >= 0 &&
        (!field || (x < field->GetWidth() && y < field->GetHeight()))) {
        r->cellX = static_cast<int16_t>(x);
        r->cellY = static_cast<int16_t>(y);
    } else {
        // A view at pixel x -5, or in column 40 of a field 40 cells wide, is saved as CELL_OFFMAP,
        // -42.
        r->cellX = CELL_OFFMAP;
        r->cellY = CELL_OFFMAP;
    }
    r->event = m_event;
    r->script = m_script;
}

int16_t UNIT::Save(uint8_t* record, size_t size)
{
    // The buffer holds the 60-byte record and then the action's state at offset 60; a unit without
    // action cannot be saved.
    if (!record || size < UNIT_SAVE_RECORD_SIZE || !m_action) return -1;
    MISSION_UNIT_RECORD r;
    // Bytes 0x0a..0x0b are not written: keep what the buffer holds there.
    r.unused = BL_GetWord(record + 0x0A, 1);
    FillRecord(&r);
    MissionUnitRecordWrite(r, record, size);
    m_action->SaveState(record + MISSION_UNIT_RECORD_SIZE);
    return 0;
}

int16_t UNIT::Load(const uint8_t* record, size_t size)
{
    if (!record || size < UNIT_SAVE_RECORD_SIZE || !m_action) return -1;
    MISSION_UNIT_RECORD r;
    // Only event, script and action state are taken over; the record's type, owner, tag and cell
    // are read but not applied here. The action gets the itemFinder hook to look up carried items
    // by tag.
    MissionUnitRecordRead(&r, record, size);
    m_action->RestoreState(record + MISSION_UNIT_RECORD_SIZE, FieldHooks.itemFinder);
    m_event = r.event;
    m_script = r.script;
    return 0;
}

void UNIT::SetScriptOrder(int16_t kind, uint32_t a, uint32_t b, uint32_t c, int16_t last)
{
    // The padding of m_script keeps its value, so a loaded record's padding survives a later save.
    m_script.kind = kind;
    m_script.values[0] = a;
    m_script.values[1] = b;
    m_script.values[2] = c;
    m_script.last = last;
}

void UNIT::ClearScriptOrder()
{
    SetScriptOrder(-1, 0, 0, 0, 0);
}

void UNIT::InitComputerState()
{
    // Each of the three kinds starts with the action's points (0 without action), none given and
    // none cleared; the aim is forgotten.
    for (int16_t k = 0; k < 3; ++k) {
        m_computer.available[k] = static_cast<int8_t>(m_action ? m_action->GetActionPoints(k) : 0);
        m_computer.given[k] = 0;
        m_computer.cleared[k] = 0;
    }
    m_aim = nullptr;
}

// ---- panels -----------------------------------------------------------------------------------

void UNIT::DrawWeaponPanel(FCFLIB_GFXOBJ* iconLib, FCFLIB_GFXOBJ* panelLib, CARRIED_ITEM* selected)
{
    GFXOBJ16_SURFACE* screen = DrawScreen();
    if (!m_action || !screen) return;
    // Composed off-screen on a 140 x 161 surface with key colour 0 and blitted at (494, 0), so
    // only drawn pixels reach the screen. A failed Create, or no action or screen, draws nothing.
    GFXOBJ16_SURFACE panel;
    if (panel.Create(0, 0, 140, 161, GFXSYS_MEM_SYSTEM) != 0) return;
    panel.SetColourKey(0);
    panel.Clear(0);
    UNIT_DrawPicture(&panel, UNIT_LibraryPicture(FieldHooks.pictureLib, 7), 0, 0);
    m_action->DrawItemSlots(&panel, iconLib, panelLib, selected);
    FCFLIB_GFXOBJ* buttons = FieldHooks.buttonLib;
    WEAPON* weapon = m_action->GetWeapon();
    // 228 plus the weapon's panel picture, or 228 itself without a weapon; move points pick one
    // digit picture counted from 84.
    int32_t weaponPicture = 228 + (weapon ? weapon->GetPanelPicture() : 0);
    UNIT_DrawPicture(&panel, UNIT_LibraryPicture(buttons, weaponPicture), 56, 123);
    UNIT_DrawPicture(&panel, UNIT_LibraryPicture(buttons, DIGIT_PICTURE + m_action->GetMovePoints()), 23, 127);
    DrawNumberSpritesSimple(&panel, 106, 127, panelLib, DIGIT_PICTURE, m_action->GetWeaponMaxRange(), 2);
    UNIT_DrawPicture(screen, &panel, 494, 0);
}

void UNIT::DrawInfoPanel(FCFLIB_GFXOBJ* backgroundLib, FCFLIB_GFXOBJ* panelLib)
{
    GFXOBJ16_SURFACE* screen = DrawScreen();
    const UNITINFO_ENTRY* info = GetInfo();
    if (!m_action || !screen || !info) return;
    GFXOBJ16_SURFACE panel;
    if (panel.Create(0, 0, 138, 151, GFXSYS_MEM_SYSTEM) != 0) return;
    panel.SetColourKey(0);
    panel.Clear(0);
    UNIT_DrawPicture(&panel, UNIT_LibraryPicture(backgroundLib, 6), 0, 0);

    const uint16_t kDark = 0x1082, kGreen = 0x07E0, kGrey = 0xAD55, kRed = 0xF800, kDigit = DIGIT_COLOUR;
    DAMAGE_GAUGE* structure = m_action->GetStructure();
    // Remaining structure over the maximum: maximum 200 with 50 damage fills 84 * 150 / 200 = 63
    // pixels.
    DrawBar(&panel, 27, 134, 84, 7, structure->GetMax() - structure->GetDamage(), structure->GetMax(), kDark, kGreen);
    // A maximum under 118 is drawn as 234 on the 15000 scale, which fills 84 * 234 / 15000 = 1
    // pixel.
    int32_t shownMax = structure->GetMax() < 118 ? 234 : structure->GetMax();
    DrawBar(&panel, 27, 8, 84, 2, shownMax, 15000, kDark, kGreen);
    UNIT_DrawPicture(&panel, UNIT_LibraryPicture(panelLib, UNIT_PANEL_PICTURE + m_type), 7, 20);

    int16_t crew = m_action->GetCrew();
    int16_t used = m_action->GetUsedCommandPoints();
    // At most eight seats. Seats at or past the crew get 167, seats below the used command points
    // 166, the rest 165: crew 4, used 1 and six seats give 166, 165, 165, 165, 167, 167.
    int16_t seats = m_action->GetMaxCrew() > 8 ? 8 : m_action->GetMaxCrew();
    for (int16_t s = 0; s < seats; ++s) {
        int32_t pic = (s >= crew) ? 167 : (s < used ? 166 : 165);
        UNIT_DrawPicture(&panel, UNIT_LibraryPicture(panelLib, pic), info->seatX[s] + 7, info->seatY[s] + 22);
    }
    static const int32_t kBase[3] = {171, 168, 174};
    // For each kind, one mark per possible use up to the crew count: base + 1 for uses spent, base
    // for points still available, base + 2 beyond that. Uses 1, points 2 and four marks give +1,
    // base, base, +2.
    for (int16_t k = 0; k < 3; ++k) {
        int16_t uses = m_action->GetUses(k);
        int16_t available = m_action->GetActionPoints(k);
        for (int16_t n = 0; n < m_action->GetMaxUses(k) && n < crew; ++n) {
            int32_t pic = kBase[k];
            if (n < uses) pic += 1;
            else if (n >= uses + available) pic += 2;
            UNIT_DrawPicture(&panel, UNIT_LibraryPicture(panelLib, pic), 89 + 8 * n, 26 + 9 * k);
        }
    }
    MOTOR_PART* motor = m_action->GetMotorPart();
    // When the motor gauge reports full, a red 0 replaces the condition bar and the fuel-per-field
    // number.
    if (motor->GetMotor()->IsFull()) {
        DrawNumberSprites(&panel, 114, 100, panelLib, DIGIT_PICTURE, 0, 1, 0, kDigit, kRed, NUMSPRITE_RECOLOUR);
    } else {
        DrawBar(&panel, 81, 101, 30, 3, motor->GetMotor()->GetMax() - motor->GetMotor()->GetDamage(),
                motor->GetMotor()->GetMax(), kDark, kGreen);
        DrawNumberSpritesSimple(&panel, 114, 100, panelLib, DIGIT_PICTURE, motor->GetFuelPerField(), 2);
    }
    SUPPLY_GAUGE* fuel = motor->GetFuel();
    // Current fuel turns red below one field's cost; the maximum is always grey.
    bool lowFuel = fuel->GetCurrent() < motor->GetFuelPerField();
    DrawNumberSprites(&panel, 81, 115, panelLib, DIGIT_PICTURE, fuel->GetCurrent(), 3, 0, kDigit, kRed,
                      lowFuel ? uint32_t(NUMSPRITE_RECOLOUR) : 0u);
    DrawNumberSprites(&panel, 107, 115, panelLib, DIGIT_PICTURE, fuel->GetMax(), 3, 0, kDigit, kGrey, NUMSPRITE_RECOLOUR);
    if (WEAPON* weapon = m_action->GetWeapon()) {
        // As for the motor, a full condition gauge shows a red 0 instead of the bar.
        if (weapon->GetCondition()->IsFull()) {
            DrawNumberSprites(&panel, 114, 63, panelLib, DIGIT_PICTURE, 0, 1, 0, kDigit, kRed, NUMSPRITE_RECOLOUR);
        } else {
            DrawBar(&panel, 81, 64, 30, 3, weapon->GetCondition()->GetMax() - weapon->GetCondition()->GetDamage(),
                    weapon->GetCondition()->GetMax(), kDark, kGreen);
        }
        SUPPLY_GAUGE* ammo = weapon->GetAmmo();
        // Ammunition turns red when it is below one shot's cost.
        DrawNumberSprites(&panel, 81, 78, panelLib, DIGIT_PICTURE, ammo->GetCurrent(), 3, 0, kDigit, kRed,
                          ammo->GetCurrent() < weapon->GetAmmoPerShot() ? uint32_t(NUMSPRITE_RECOLOUR) : 0u);
        DrawNumberSprites(&panel, 107, 78, panelLib, DIGIT_PICTURE, ammo->GetMax(), 3, 0, kDigit, kGrey,
                          NUMSPRITE_RECOLOUR);
    }
    int32_t rank = m_action->GetRank();
    // At most four rank marks, 8 pixels apart.
    for (int32_t n = 0; n < rank && n < 4; ++n) UNIT_DrawPicture(&panel, UNIT_LibraryPicture(panelLib, 187), 14 + 8 * n, 118);
    UNIT_DrawPicture(screen, &panel, 495, 164);
}

UNIT* UnitOfView(OBJ_BASE* view)
{
    // The kind is checked before the dynamic_cast, so views of items and other objects give null.
    if (!view || !view->game_obj || view->game_obj->GetKind() != GAME_OBJ::KIND_UNIT) return nullptr;
    return dynamic_cast<UNIT*>(view->game_obj);
}
