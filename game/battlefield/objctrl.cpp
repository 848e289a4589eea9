/*
 * Keeps one list of map objects for a view and a map. Init creates the list. CheckVisible adds an
 * object's VOD to the view when a corner enters the map window, and marks it to hide when it
 * leaves; RemoveHiddenVODs later drops the marked VODs. ScrollAll and RepositionAll move VODs and
 * set the all-moved flag. ProcessFrame runs every object's frame, making killed objects dead on
 * one pass and deleting them on the next. OBJ_CTRL overrides the point search to prefer marker
 * objects.
 */
#include "objctrl.h"

#include "blmem.h"
#include "logsys.h"
#include "map.h"
#include "objbase.h"
#include "womview.h"

// ---- OBJ_CTRL_BASE ----------------------------------------------------------------------------

OBJ_CTRL_BASE::OBJ_CTRL_BASE() {}

// Qualified so the base Exit runs and empties and frees the list, even though OBJ_CTRL's Exit only
// clears a flag.
OBJ_CTRL_BASE::~OBJ_CTRL_BASE() { OBJ_CTRL_BASE::Exit(); }

int16_t OBJ_CTRL_BASE::Init(WOM_VIEW_GFX* newView, MAP_BASE* newMap)
{
    // Cleared first, so a failed allocation leaves the controller not initialised.
    initFlag.ClearInitialised();
    flags.ResetFlags();
    view = newView;
    map = newMap;
    // A list left from an earlier Init is kept with its objects; a new list is made only when none
    // exists.
    if (!objects) objects = KNEW List;
    if (!objects) {
        LOG_Write(nullptr, LOG_ERROR, "OBJ_CTRL_BASE::Init: Cannot alloc object list.");
        return -1;
    }
    initFlag.SetInitialised();
    return 0;
}

void OBJ_CTRL_BASE::Exit()
{
    initFlag.ClearInitialised();
    // Objects go first, so each VOD leaves the view and each object is deleted rather than lost
    // with the list.
    OBJ_CTRL_BASE::RemoveAll();
    delete objects;
    // Null so a later Exit, such as the one the destructor runs, has nothing left to free.
    objects = nullptr;
}

void OBJ_CTRL_BASE::RemoveAll()
{
    if (!objects) return;
    // Always takes the current first node, because Remove unlinks it; the loop ends when the list
    // is empty.
    while (LIST_NODE* node = objects->First()) {
        OBJ_BASE* object = static_cast<OBJ_BASE*>(node);
        objects->Remove(object);
        if (view && object->GetVOD()) view->Remove(object->GetVOD());
        object->Delete();
    }
}

int16_t OBJ_CTRL_BASE::CheckVisible(OBJ_BASE* object)
{
    if (!object || !map) return 0;
    const int32_t left = map->GetScrollX();
    const int32_t top = map->GetScrollY();
    const int32_t right = map->GetRightLimit();
    const int32_t bottom = map->GetBottomLimit();
    const int32_t ox = object->GetX();
    const int32_t oy = object->GetY();
    const int32_t ex = ox + object->GetWidth();
    const int32_t ey = oy + object->GetHeight();
    // Visible when the top-left or the bottom-right corner lies in the half-open window. Example:
    // with a window of x 0..640, an object at x 630 with width 20 counts by its top-left corner.
    const bool visible = (ox >= left && ox < right && oy >= top && oy < bottom) ||
                         (ex >= left && ex < right && ey >= top && ey < bottom);
    const uint32_t state = object->GetState();
    if (!(state & OBJ_SHOWN)) {
        if (!visible) return 0;
        // Effect animations and timed sprites make their VOD when they are built; their CreateVOD
        // only places it, so a VOD present here is the one to show.
        if (object->CreateVOD(left, top) != 0) return 0;
        if (view) view->AddVOD(object->GetVOD());
        object->SetStateBits(OBJ_SHOWN);
        return 2;
    }
    // Objects flagged always-shown are never hidden. Others that leave the window are parked off
    // the map and marked to hide, and RemoveHiddenVODs takes their VOD away later.
    if (!(state & OBJ_ALWAYSSHOWN) && !visible) {
        object->SetVODPos(int16_t(OBJ_OFFMAP), int16_t(OBJ_OFFMAP));
        object->SetStateBits(OBJ_TOHIDE);
        return 2;
    }
    return 0;
}

int16_t OBJ_CTRL_BASE::CheckAllVisible()
{
    int16_t result = 0;
    if (!objects) return 0;
    for (LIST_NODE* n = objects->GetHead(); n; n = n->GetNext())
        result = int16_t(result | CheckVisible(static_cast<OBJ_BASE*>(n)));
    return result;
}

void OBJ_CTRL_BASE::RemoveVOD(OBJ_BASE* object)
{
    if (!object || !object->GetVOD()) return;
    WOM_VOD* vod = object->GetVOD();
    // The VOD is taken from the view only when it belongs to this controller's view; it is deleted
    // either way.
    if (view && vod->GetView() == view) view->RemoveVOD(vod);
    object->DeleteVOD();
    // Clearing both bits lets CheckVisible build a fresh VOD when the object comes back into the
    // window.
    object->ClearStateBits(OBJ_SHOWN | OBJ_TOHIDE);
}

void OBJ_CTRL_BASE::RemoveHiddenVODs()
{
    if (!objects) return;
    for (LIST_NODE* n = objects->GetHead(); n; n = n->GetNext()) {
        OBJ_BASE* object = static_cast<OBJ_BASE*>(n);
        if (object->GetState() & OBJ_TOHIDE) RemoveVOD(object);
    }
}

void OBJ_CTRL_BASE::ScrollAll(int16_t dx, int16_t dy)
{
    if (objects) {
        for (LIST_NODE* n = objects->GetHead(); n; n = n->GetNext()) {
            OBJ_BASE* object = static_cast<OBJ_BASE*>(n);
            if (object->GetState() & OBJ_SHOWN) object->MoveVODBy(dx, dy);
        }
    }
    // Set even without a list, so the caller redraws after every scroll.
    flags.SetFlags(OBJCTRL_ALLMOVED);
}

// The object's bounds placed at its position hold the point.
static bool HitsPoint(OBJ_BASE* object, int32_t px, int32_t py)
{
    RECTANGLE b;
    object->GetBounds(&b);
    const int32_t left = object->GetX() + b.x;
    const int32_t top = object->GetY() + b.y;
    // Half-open test: bounds 0,0,10,10 at position 100,50 hold x 100..109 and y 50..59.
    return px >= left && px < left + b.W() && py >= top && py < top + b.H();
}

OBJ_BASE* OBJ_CTRL_BASE::FindObjectAt(int32_t px, int32_t py) { return OBJ_CTRL_BASE::FindNextObjectAt(nullptr, px, py); }

OBJ_BASE* OBJ_CTRL_BASE::FindNextObjectAt(OBJ_BASE* after, int32_t px, int32_t py)
{
    if (!objects) return nullptr;
    // Starting after a hit lets callers walk every hit at a point; the given object must be in
    // this list.
    LIST_NODE* n = after ? after->GetNext() : objects->GetHead();
    for (; n; n = n->GetNext()) {
        OBJ_BASE* object = static_cast<OBJ_BASE*>(n);
        if ((object->GetState() & OBJ_CLICKABLE) && HitsPoint(object, px, py)) return object;
    }
    return nullptr;
}

void OBJ_CTRL_BASE::RepositionAll()
{
    if (objects && map) {
        const int32_t sx = map->GetScrollX();
        const int32_t sy = map->GetScrollY();
        for (LIST_NODE* n = objects->GetHead(); n; n = n->GetNext()) {
            OBJ_BASE* object = static_cast<OBJ_BASE*>(n);
            // Screen position is map position minus scroll, cut to 16 bits. An object at 700 with
            // scroll 640 goes to 60. This applies to every object, shown or not.
            object->SetVODPos(int16_t(object->GetX() - sx), int16_t(object->GetY() - sy));
        }
    }
    flags.SetFlags(OBJCTRL_ALLMOVED);
}

OBJ_BASE* OBJ_CTRL_BASE::FindCollision(OBJ_BASE* object)
{
    if (!objects || !object) return nullptr;
    RECTANGLE own;
    object->GetRect(&own);
    own.x = int16_t(own.x + object->GetX());
    own.y = int16_t(own.y + object->GetY());
    for (LIST_NODE* n = objects->GetHead(); n; n = n->GetNext()) {
        OBJ_BASE* other = static_cast<OBJ_BASE*>(n);
        // The object's own collidable bit is not checked; only the other objects' bits are.
        if (other == object || !(other->GetState() & OBJ_COLLIDABLE)) continue;
        RECTANGLE r;
        other->GetRect(&r);
        r.x = int16_t(r.x + other->GetX());
        r.y = int16_t(r.y + other->GetY());
        if (own.Intersects(r)) return other;
    }
    return nullptr;
}

int16_t OBJ_CTRL_BASE::UpdateAll()
{
    int16_t result = 0;
    if (!objects) return 0;
    for (LIST_NODE* n = objects->GetHead(); n; n = n->GetNext())
        result = int16_t(result | static_cast<OBJ_BASE*>(n)->Update());
    return result;
}

int16_t OBJ_CTRL_BASE::ProcessFrame(void* pictureLibrary, int32_t moveArgument, const WIND* wind)
{
    int16_t result = 0;
    if (!objects) return 0;
    LIST_NODE* n = objects->GetHead();
    while (n) {
        OBJ_BASE* object = static_cast<OBJ_BASE*>(n);
        // The next node is saved before any handler runs. The branches that keep the object read
        // it again afterwards, while the dead branch uses the saved value because its node is
        // deleted.
        LIST_NODE* following = n->GetNext();
        const uint32_t state = object->GetState();
        // Killing takes two frames. This frame marks the object dead and to hide and moves it off
        // the map; the next frame's dead branch unlinks and deletes it.
        if (state & OBJ_KILL) {
            object->SetStateBits(OBJ_DEAD | OBJ_TOHIDE);
            object->ClearStateBits(OBJ_KILL);
            object->MoveBy(OBJ_OFFMAP, OBJ_OFFMAP);
            // Only objects whose type flags ask for it reach OnObjectDied, which does nothing in
            // the base.
            if (object->GetTypeFlags() & OBJ_TYPE_REPORTDEATH) OnObjectDied(object);
            following = n->GetNext();
            result = 2;
        } else if (state & OBJ_DEAD) {
            objects->Remove(object);
            if (view && object->GetVOD()) view->Remove(object->GetVOD());
            object->Delete();
        } else {
            if ((state & OBJ_TURNING) && object->TurnStep()) {
                object->OnTurned(pictureLibrary);
                object->RefreshVOD();
                result = 2;
            }
            // The state is read again so that bits changed by turning are seen.
            if ((object->GetState() & OBJ_MOVING) && object->MoveStep(wind)) {
                object->OnMoved(moveArgument);
                object->RefreshVOD();
                result = 2;
            }
            // A timer asks for a redraw only when the tick reports a change and the timer has
            // expired.
            if ((object->GetState() & OBJ_TIMER) && object->TimerTick() && object->TimerExpired()) result = 2;
            if (object->GetState() & OBJ_FRAMEHOOK) object->OnFrame();
            following = n->GetNext();
        }
        n = following;
    }
    return result;
}

OBJ_BASE* OBJ_CTRL_BASE::CreateObject(GFXOBJ16_SURFACE* picture)
{
    // The new object is not put in the list; the caller appends it and calls CheckVisible.
    OBJ_BASE* object = KNEW OBJ_BASE;
    if (!object) return nullptr;
    object->SetTypeFlags(OBJ_TYPE_SPRITE);
    object->SetLayer(3);
    object->SetGfxObj(picture);
    return object;
}

// ---- OBJ_CTRL ---------------------------------------------------------------------------------

OBJ_CTRL::OBJ_CTRL(WOM_VIEW_GFX* newView, MAP_BASE* newMap) { OBJ_CTRL_BASE::Init(newView, newMap); }

OBJ_CTRL::~OBJ_CTRL() { OBJ_CTRL::Exit(); }

// Creates nothing: the constructor has already run the base Init.
int16_t OBJ_CTRL::Init()
{
    initFlag.SetInitialised();
    return 0;
}

void OBJ_CTRL::Exit() { initFlag.ClearInitialised(); }

OBJ_BASE* OBJ_CTRL::FindObjectAt(int32_t px, int32_t py)
{
    OBJ_BASE* candidate = nullptr;
    // Walks every hit in list order. The first hit is kept, then any later hit whose game object
    // is a marker replaces it. For hits A (plain), B (marker) and C (marker), C is returned.
    for (OBJ_BASE* hit = FindNextObjectAt(nullptr, px, py); hit; hit = FindNextObjectAt(hit, px, py)) {
        if (!candidate) {
            candidate = hit;
            continue;
        }
        if (hit->game_obj) {
            const int16_t kind = hit->game_obj->GetKind();
            if (kind >= GAME_OBJ::KIND_MARKER_MOVE && kind <= GAME_OBJ::KIND_MARKER_CREW) candidate = hit;
        }
    }
    return candidate;
}
