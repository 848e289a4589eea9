#pragma once
// The object controller: every map object of the running screen in one list. It shows an
// object's VOD in the view while the object lies in the map's window and hides it when it
// leaves, moves all VODs when the map scrolls by whole tiles, runs the per-frame turning,
// movement, timer and frame hook of every object, turns killed objects into dead ones and
// deletes the dead, and answers point and collision searches.
//
// Object creators append a new object to GetList() themselves and then call CheckVisible for
// it. The controller owns the objects in its list.
#include <cstdint>

#include "kelbase.h"
#include "list.h"

class OBJ_BASE;
class MAP_BASE;
class WOM_VIEW_GFX;
class WIND;
class GFXOBJ16_SURFACE;

// Flag value set by ScrollAll and RepositionAll: all sprites moved.
enum : uint32_t { OBJCTRL_ALLMOVED = 2 };

class OBJ_CTRL_BASE {
public:
    OBJ_CTRL_BASE();
    // Runs the base Exit (RemoveAll and the list).
    virtual ~OBJ_CTRL_BASE();
    OBJ_CTRL_BASE(const OBJ_CTRL_BASE&) = delete;
    OBJ_CTRL_BASE& operator=(const OBJ_CTRL_BASE&) = delete;

    // Stores view and map (both borrowed, either may be null) and creates the list; 0 or -1.
    virtual int16_t Init(WOM_VIEW_GFX* view, MAP_BASE* map);
    virtual void Exit();
    // Unlinks every object, removes its VOD from the view (erasing it) and deletes it.
    virtual void RemoveAll();
    // Shows or hides the object's VOD by the map window; 2 when it did, else 0.
    virtual int16_t CheckVisible(OBJ_BASE* object);
    virtual int16_t CheckAllVisible();
    // Takes the VOD out of the view without erasing, deletes it, clears shown and to-hide.
    virtual void RemoveVOD(OBJ_BASE* object);
    virtual void RemoveHiddenVODs();
    virtual void ScrollAll(int16_t dx, int16_t dy);
    // The first clickable object (list order) whose bounds at its position hold the map pixel.
    virtual OBJ_BASE* FindObjectAt(int32_t px, int32_t py);
    // The same, starting after the given object (from the head when it is null).
    virtual OBJ_BASE* FindNextObjectAt(OBJ_BASE* after, int32_t px, int32_t py);
    virtual void RepositionAll();
    // The first other collidable object whose rectangle intersects the object's own.
    virtual OBJ_BASE* FindCollision(OBJ_BASE* object);
    virtual int16_t UpdateAll();
    // One frame of every object; 2 when anything needs a redraw, else 0.
    virtual int16_t ProcessFrame(void* pictureLibrary, int32_t moveArgument, const WIND* wind);
    virtual void OnObjectDied(OBJ_BASE* object) { (void)object; }
    virtual void SetMap(MAP_BASE* value) { map = value; }
    virtual void SetView(WOM_VIEW_GFX* value) { view = value; }
    // A plain object (type flags 2, layer 3) with the picture, not in the list; null without memory.
    virtual OBJ_BASE* CreateObject(GFXOBJ16_SURFACE* picture);

    uint8_t IsInitialised() const { return initFlag.IsInitialised(); }
    List* GetList() const { return objects; }
    WOM_VIEW_GFX* GetView() const { return view; }
    MAP_BASE* GetMap() const { return map; }
    KELBASE& Flags() { return flags; }

protected:
    INITFLAG_BASE initFlag;
    WOM_VIEW_GFX* view = nullptr;
    MAP_BASE* map = nullptr;
    List* objects = nullptr;
    KELBASE flags;
};

class OBJ_CTRL : public OBJ_CTRL_BASE {
public:
    OBJ_CTRL(WOM_VIEW_GFX* view, MAP_BASE* map);
    // Clears the initialised flag; the base destructor then empties and frees the list.
    ~OBJ_CTRL() override;

    // Sets the initialised flag only.
    int16_t Init();
    // Only clears the initialised flag: the objects stay until RemoveAll or destruction.
    void Exit() override;
    using OBJ_CTRL_BASE::Init;
    // Prefers action markers: the last hit whose logical object is a marker (kinds 5 to 9), else
    // the first hit. Replaces the plain search for every caller; where no markers exist (the
    // campaign map) the result is the first hit, as the plain search gives.
    OBJ_BASE* FindObjectAt(int32_t px, int32_t py) override;
};
