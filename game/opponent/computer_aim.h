#pragma once
// The computer opponent's aims: small records naming a unit, what it should do, where, and how
// much that is worth. The opponent's steps fill its aim list with them; the best one is carried
// out next (computer.h).
//
//   AIM* aim = NewAim();                 // every field 0
//   aim->type = AIM_MOVE; ... AddAim(list, aim);
//   AIM* best = GetBestAim(list, -1);    // highest priority above -1, first of equals
//
// An aim names its units and item by pointer and tag; the pointers are only what the aim was made
// with. Whoever acts on an aim later looks its units up again by tag, since they may have been
// destroyed or taken over meanwhile. Aims are allocated with the tracked allocator; a list of
// aims (PTRARY) does not own them: FreeAimList frees them.
//
// Game thread only.
#include <cstdint>

class PTRARY;
class UNIT;
class ITEM_BASE;

// Aim types.
enum : int16_t {
    AIM_COLLECT = 1,        // drive onto an item's cell
    AIM_ATTACK = 2,         // fire at a unit in weapon range
    AIM_AIRSTRIKE = 3,      // air strike at a unit
    AIM_MOVE = 4,           // drive to a cell
    AIM_MOVEATTACK = 5,     // drive to a firing position, then fire
    AIM_CONQUER = 6,        // drive next to a unit without crew (unless there), then take it over
    AIM_OPFIRE = 7,         // set opportunity fire
    AIM_REFILL = 8,         // use an item of the stock
};

class AIM {
public:
    int16_t type = 0;
    int16_t stage = 0;      // the next part of a two-part aim (types 5 and 6)
    int32_t cell = 0;       // where to drive; -1 none
    int32_t priority = 0;
    int16_t on = 0;         // the opportunity-fire switch of a type-7 aim
    UNIT* unit = nullptr;
    uint32_t unitTag = 0;
    UNIT* target = nullptr;
    uint32_t targetTag = 0;
    ITEM_BASE* item = nullptr;
    uint32_t itemTag = 0;
};

// A new aim with every field 0; null without memory.
AIM* NewAim();
// Unlinks the aim from its unit (found by tag) and frees it. Null does nothing.
void FreeAim(AIM* aim);
// A new aim with the fields of the given one; null without memory.
AIM* CopyAim(const AIM* aim);
// Into the first free slot of the list: its slot, or -1 (the aim is freed) when the list is full.
int32_t AddAim(PTRARY* list, AIM* aim);
// Removes and frees every aim of the list.
void FreeAimList(PTRARY* list);
// The aim of the highest priority strictly above the minimum; the first of equal priorities wins.
// Null when none qualifies.
AIM* GetBestAim(PTRARY* list, int32_t minimum);
// The unit's current-aim link becomes the aim (the unit found by tag).
void LinkAimToUnit(AIM* aim);
// Clears the unit's current-aim link when it points to this aim.
void UnlinkAimFromUnit(AIM* aim);
