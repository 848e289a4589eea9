#pragma once
// The logical unit of the battlefield: a vehicle, a fixed installation or an aircraft with its
// type, owner, tag, flag word, mission event, script order and combat part (ACTION). On the map
// it is shown by a ground or air view (unitview.h) that points back to it, it occupies a field
// object of the game field, and it carries an owner-marker sprite that follows the view through a
// clone. A unit belongs to its owner's unit list (unitlist.h), linked through its LIST_NODE base.
//
// The unit save record (144 bytes) is a file format: the 60-byte mission unit record (mevent.h)
// followed by the combat part's 84-byte state record; little-endian, field by field.
#include <cstddef>
#include <cstdint>

#include "kelbase.h"
#include "list.h"
#include "mevent.h"
#include "objbase.h"

class ACTION;
class CARRIED_ITEM;
class FIELD_OBJ;
class GROUND_OBJECT;
class CLONE_OBJ;
class SK_PLAYER;
class FCFLIB_GFXOBJ;
class GFXOBJ16_SURFACE;
class SOMA_SAMPLE;
struct UNITINFO_ENTRY;

// Unit flag bits (copied from the type record at creation, 0x01 and 0x10 switched at run time).
enum : uint32_t {
    UNIT_DEPLOYED = 0x01,
    UNIT_FLAG2 = 0x02,        // ground vehicle
    UNIT_NODEPLOY = 0x04,     // fixed installation: cannot be deployed
    UNIT_ALWAYSSEEN = 0x08,   // fixed installations and air units
    UNIT_SEEN = 0x10,         // the viewing player sees the unit
    UNIT_FLAG20 = 0x20,       // ground vehicle (the fire effect)
};

enum : int16_t {
    UNIT_FIRST_TYPE = 1,
    UNIT_LAST_TYPE = 33,
    UNIT_FIRST_AIR_TYPE = 30,
    UNIT_CELL_PIXELS = 48,
    UNIT_MAP_PIXELS = 1536,
    // The selection panel's picture of unit type t is this + t in the button library: past every
    // number the button layouts draw from (the minimap switches and the equipment buttons sit
    // right after 247).
    UNIT_PANEL_PICTURE = 281,
};

enum : size_t {
    UNIT_SAVE_RECORD_SIZE = 144,
};

// Computer scratch per action kind (move, fire, other).
struct UNIT_COMPUTER_STATE {
    int8_t available[3] = {0, 0, 0};
    int8_t given[3] = {0, 0, 0};
    int8_t cleared[3] = {0, 0, 0};
};

class AIM;

class UNIT : public GAME_OBJ, public LIST_NODE, public INITFLAG_BASE {
public:
    UNIT();
    // Clears the init flag, stops the loop sound, removes the sprite with deletion, deletes the
    // combat part, the view and the field object. The view must be out of the object control.
    ~UNIT() override;
    UNIT(const UNIT&) = delete;
    UNIT& operator=(const UNIT&) = delete;

    int16_t GetKind() override { return KIND_UNIT; }
    // Type, owner, flags from the type record, a fresh combat part (-1 when it cannot be made),
    // the record's mission event; no script order.
    virtual int16_t Init(SK_PLAYER* owner, const MISSION_UNIT_RECORD& record);
    virtual void Delete() { delete this; }
    virtual int16_t Reserved1() { return 1; }
    virtual void Reserved2() {}
    virtual int16_t GetType() { return m_type; }
    // The type's entry; null only for a unit that was never initialised.
    virtual const UNITINFO_ENTRY* GetInfo();
    // The combat part's 16 terrain bytes; null without one.
    virtual const int8_t* GetTerrainBytes();
    virtual MISSION_EVENT* GetEvent() { return &m_event; }
    virtual void SetStartSlot(int16_t slot) { m_startSlot = slot; }
    virtual int16_t GetStartSlot() { return m_startSlot; }
    virtual int16_t Reserved3(int32_t argument) { (void)argument; return 0; }
    virtual void SetDeployed() { m_flags.Set(UNIT_DEPLOYED); }
    virtual void ClearDeployed() { m_flags.Clear(UNIT_DEPLOYED); }
    virtual int16_t IsDeployed() { return (m_flags.Get() & UNIT_DEPLOYED) ? 1 : 0; }
    virtual int16_t IsDeployable() { return (m_flags.Get() & UNIT_NODEPLOY) ? 0 : 1; }
    virtual int16_t TestFlag8() { return (m_flags.Get() & UNIT_ALWAYSSEEN) ? 1 : 0; }
    virtual int16_t TestFlag8Or10() { return (m_flags.Get() & (UNIT_ALWAYSSEEN | UNIT_SEEN)) ? 1 : 0; }
    // Sets "seen" when the unit is not visible yet, then lets the view choose its picture again
    // and redraws the marker; 1 when it changed anything.
    virtual int16_t SetFlag10();
    // The reverse; 1 when it acted.
    virtual int16_t ClearFlag10();
    virtual int16_t TestFlag2() { return (m_flags.Get() & UNIT_FLAG2) ? 1 : 0; }
    virtual int16_t TestFlag20() { return (m_flags.Get() & UNIT_FLAG20) ? 1 : 0; }
    virtual int16_t HasFieldObject() { return m_fieldObj ? 1 : 0; }
    virtual void ClearObjectFlag8000();
    // Cell index of the view's position on the in-game screen's game field; -1 without view or
    // game field.
    virtual int32_t GetCell();
    // A step of the view arrived: pays it, frees the cell's reservation and, unless the station
    // waits for another's word on it (FieldHooks.cellEntered), does what the walk does there.
    virtual void ReachedPosition(int16_t fields);
    // What a walk does on a cell it enters, in this order: collects the item lying there, takes the
    // cell on the game field, asks the aims whether the unit reached one. The one implementation,
    // for this station's own walk and for the server's walk record. A reached aim plays its
    // message sound, or is only told through aimReached when the caller plays it later.
    void EnterCell(int32_t cell, int16_t* aimReached = nullptr);
    virtual void StopLoopSound();
    virtual void StartLoopSound();
    // An air unit sent against the target (a unit or an item) enters from beyond the map's edge.
    virtual void ArriveFromEdge(FCFLIB_GFXOBJ* library, int32_t unused1, int32_t unused2, GAME_OBJ* target);
    virtual void CollectItem(GAME_OBJ* item);
    virtual void DrawWeaponPanel(FCFLIB_GFXOBJ* iconLib, FCFLIB_GFXOBJ* panelLib, CARRIED_ITEM* selected);
    virtual void DrawInfoPanel(FCFLIB_GFXOBJ* backgroundLib, FCFLIB_GFXOBJ* panelLib);
    virtual int16_t CreateSprite();
    virtual void RemoveSprite(int16_t deleteIt);
    virtual void UpdateMarker(FCFLIB_GFXOBJ* library);
    virtual int16_t QueueOpportunityFire(int32_t cell);
    virtual uint32_t GetTag() { return m_tag; }
    virtual void SetTag(uint32_t tag) { m_tag = tag; }

    // The unit save record: Save writes all 144 bytes but 0x0a..0x0b; Load restores the combat
    // part, the mission event and the script order (the rest is applied by whoever rebuilds the
    // mission). Both -1 when fewer than 144 bytes are given or the unit has no combat part.
    int16_t Save(uint8_t* record, size_t size);
    int16_t Load(const uint8_t* record, size_t size);
    // The same record as a mission unit record (first 60 bytes) and the combat state.
    void FillRecord(MISSION_UNIT_RECORD* record);

    void SetScriptOrder(int16_t kind, uint32_t a, uint32_t b, uint32_t c, int16_t last);
    void ClearScriptOrder();
    const SCRIPT_ORDER& GetScriptOrder() const { return m_script; }

    void InitComputerState();
    void CountMoveOrder() { ++m_computer.given[0]; }
    void CountFireOrder() { ++m_computer.given[1]; }
    void CountOtherOrder() { ++m_computer.given[2]; }
    const UNIT_COMPUTER_STATE& GetComputerState() const { return m_computer; }
    AIM* GetAim() const { return m_aim; }
    void SetAim(AIM* aim) { m_aim = aim; }

    // Owned parts. The unit owns what it is given.
    ACTION* GetAction() const { return m_action; }
    SK_PLAYER* GetOwner() const { return m_owner; }
    void SetOwner(SK_PLAYER* owner) { m_owner = owner; }
    GROUND_OBJECT* GetView() const { return m_view; }
    void SetView(GROUND_OBJECT* view) { m_view = view; }
    FIELD_OBJ* GetFieldObject() const { return m_fieldObj; }
    void SetFieldObject(FIELD_OBJ* object) { m_fieldObj = object; }
    OBJ_BASE* GetSprite() const { return m_sprite; }
    CLONE_OBJ* GetClone() const { return m_clone; }
    void SetClone(CLONE_OBJ* clone) { m_clone = clone; }
    uint32_t GetFlagWord() const { return m_flags.Get(); }
    SOMA_SAMPLE* GetLoopSound() const { return m_loopSound; }

private:
    uint32_t m_tag = 0;
    FLAGWORD m_flags;
    int16_t m_type = 0;
    int16_t m_startSlot = -1;
    MISSION_EVENT m_event;
    SOMA_SAMPLE* m_loopSound = nullptr;  // the looping motor sound, none while silent
    CLONE_OBJ* m_clone = nullptr;
    SK_PLAYER* m_owner = nullptr;
    ACTION* m_action = nullptr;
    FIELD_OBJ* m_fieldObj = nullptr;
    GROUND_OBJECT* m_view = nullptr;
    OBJ_BASE* m_sprite = nullptr;
    UNIT_COMPUTER_STATE m_computer;
    SCRIPT_ORDER m_script;
    AIM* m_aim = nullptr;
};

// A new unit of the record's type for the owner, with the record's tag and start slot; null for a
// type outside 1..33 or when it cannot be initialised.
UNIT* NewUnit(SK_PLAYER* owner, const MISSION_UNIT_RECORD& record);
// The same with the tag left at 0.
UNIT* NewUnitUntagged(SK_PLAYER* owner, const MISSION_UNIT_RECORD& record);

// A picture of a library by index; null without the library or the picture.
GFXOBJ16_SURFACE* UNIT_LibraryPicture(FCFLIB_GFXOBJ* library, int32_t index);
// Transparent (colour 0), clipped to the target; a missing picture draws nothing.
void UNIT_DrawPicture(GFXOBJ16_SURFACE* target, GFXOBJ16_SURFACE* picture, int32_t x, int32_t y);

// The unit a map view shows; null for any other view or none.
UNIT* UnitOfView(OBJ_BASE* view);
