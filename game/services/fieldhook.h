#pragma once
// What the battlefield's units, views and effects ask of the code above this folder: the game's
// sound control and the in-game screen (cell reservation test, fire orders, the opportunity-fire
// queue, visibility, the selected view, message sounds) and the mission aims' reach events.
// The in-game screen fills FieldHooks when it starts and clears it when it ends; an empty entry
// does nothing (and the queries answer as documented), so the battlefield model runs on its own
// in tests and tools.
#include <cstdint>

class UNIT;
class GAME_OBJ;
class OBJ_BASE;
class GAMEFELD_BASE;
class FCFLIB_GFXOBJ;
class CARRIED_ITEM_FINDER;
class CARRIED_ITEM;
class SK_PLAYER;
class SOMA_SAMPLE;

struct FIELD_HOOKS {
    // The in-game screen's game field; null outside a mission.
    GAMEFELD_BASE* gamefeld = nullptr;
    // The in-game screen's button picture library and picture library (the panels).
    FCFLIB_GFXOBJ* buttonLib = nullptr;
    FCFLIB_GFXOBJ* pictureLib = nullptr;
    // The item control's look-up by tag, for restoring the items a unit carries.
    CARRIED_ITEM_FINDER* itemFinder = nullptr;

    // Game sound control (SOUND in kelsnd.h: Play, PlayLoop, RemoveSample): a one-shot sound, a
    // looping sound (the playing sample, null for none) and stopping that sample.
    void (*playSound)(int16_t sound) = nullptr;
    SOMA_SAMPLE* (*playLoop)(int16_t sound) = nullptr;
    void (*stopSound)(SOMA_SAMPLE* sample) = nullptr;
    // Message sounds of the in-game screen.
    void (*playMessageSound)(int16_t sound) = nullptr;

    // In-game screen. isCellFree answers 1 (free) when not installed.
    int16_t (*isCellFree)(int32_t cell) = nullptr;
    // An air unit's strike: the in-game screen fires with a fresh hit record (not local).
    void (*fire)(UNIT* unit, UNIT* target) = nullptr;
    void (*fireAtItem)(UNIT* unit, GAME_OBJ* item) = nullptr;
    void (*queueOpportunityFire)(UNIT* target, UNIT* firer) = nullptr;
    void (*updateVisibility)() = nullptr;
    OBJ_BASE* (*selectedView)() = nullptr;
    // Centres the in-game view on a map pixel (the minimap's click).
    void (*centerViewOn)(int32_t px, int32_t py) = nullptr;

    // A unit's step arrived on the cell: 1 when this station does there what a walk does (collects,
    // takes the cell, reaches aims), 0 when it waits for another station's word on it. Answers 1
    // when not installed.
    int16_t (*cellEntered)(UNIT* unit, int32_t cell) = nullptr;
    // Mission aims: 1 when an aim was reached.
    int16_t (*unitReachedPos)(UNIT* unit, int16_t owner, int16_t cellX, int16_t cellY) = nullptr;
    int16_t (*unitCollectItem)(GAME_OBJ* item, UNIT* unit, int16_t owner) = nullptr;
    // Items, when a unit collects one: before the aims are asked, the item's field object leaves
    // the game field and its mission event fires with the unit; afterwards the item leaves the map
    // and goes into the owner's stock, or off the battlefield with item flag 0x10.
    void (*itemPickedUp)(GAME_OBJ* item, UNIT* unit) = nullptr;
    void (*itemCollected)(GAME_OBJ* item, UNIT* unit) = nullptr;
    // The item control: an unloaded item goes into its owner's stock.
    void (*putInStock)(CARRIED_ITEM* item, SK_PLAYER* owner) = nullptr;
    // An item leaves the game (RemoveItem, before it is freed): the in-game screen's selection
    // and selection panel let go of it and of its view.
    void (*itemRemoved)(GAME_OBJ* item) = nullptr;
};

extern FIELD_HOOKS FieldHooks;
