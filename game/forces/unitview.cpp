/*
 * Implements the map views: ground units that walk a path cell by cell, air units that fly to a
 * fixed point, strike and fly off, items whose picture comes from installed query hooks, and plain
 * pictures that own a bare logical object. Ground movement is a state machine driven by Update:
 * SetPath enters following, each pass finds the next non-empty path slot, checks it through
 * FieldHooks, reserves it and starts a step, and OnMoveDone snaps onto the cell and returns to
 * following until no cell is left, when ClearPath frees the request. Wait and EndWait suspend and
 * restore that state, pausing a step under way. Pictures are chosen from the direction and the
 * unit or item type.
 */
#include "unitview.h"

#include <cmath>

#include "fcflib.h"
#include "fieldhook.h"
#include "blmem.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "globdata.h"
#include "logsys.h"
#include "unit.h"

// Every member starts null; each use below checks its own pointer before calling it.
ITEM_VIEW_QUERY ItemViewQuery;

namespace {
// A null library gives a null picture, which ShowPicture and UpdatePicture turn into "keep the
// current picture".
GFXOBJ16_SURFACE* LibraryPicture(FCFLIB_GFXOBJ* library, int32_t index)
{
    // The library checks the index: a picture that is not there draws nothing.
    return library ? library->GetObject(index) : nullptr;
}

FCFLIB_GFXOBJ* GlobalItemLibrary()
{
    // Null until GlobalData exists, so the unseen picture is then simply not shown.
    return GlobalData ? GlobalData->itemLib : nullptr;
}
} // namespace

// ---- GROUND_OBJECT ----------------------------------------------------------------------------

GROUND_OBJECT::GROUND_OBJECT(int16_t drawOffsetX, int16_t drawOffsetY)
    : m_drawOffsetX(drawOffsetX), m_drawOffsetY(drawOffsetY)
{
}

// The view owns both the request and its path, so both are deleted here.
GROUND_OBJECT::~GROUND_OBJECT()
{
    if (m_request) {
        delete m_request->path;
        delete m_request;
        m_request = nullptr;
    }
}

UNIT* GROUND_OBJECT::GetUnit() const
{
    // The static_cast below is only sound because the kind was checked to be a unit.
    if (!game_obj || game_obj->GetKind() != GAME_OBJ::KIND_UNIT) return nullptr;
    return static_cast<UNIT*>(game_obj);
}

void GROUND_OBJECT::SetPosition(int32_t px, int32_t py, int32_t originX, int32_t originY)
{
    // Example: offset (4,-8) placed at (96,48) ends at (100,40).
    OBJ_BASE::SetPosition(px + m_drawOffsetX, py + m_drawOffsetY, originX, originY);
}

void GROUND_OBJECT::SetPath(PATH_REQUEST* request)
{
    if (!request) return;
    // Handing over the request already held keeps it; a different one frees the old request and
    // its path first.
    if (m_request && m_request != request) {
        delete m_request->path;
        delete m_request;
    }
    m_request = request;
    m_state = GROUND_FOLLOWING;
    // With the first-step flag set, the next Update scans from slot 0 and starts the loop sound.
    m_firstStep = 1;
    m_retry = 0;
    m_retryCount = 0;
    m_nextCell = -1;
    m_pathPos = 0;
}

void GROUND_OBJECT::ClearPath()
{
    if (m_request) {
        delete m_request->path;
        delete m_request;
        m_request = nullptr;
    }
    if (UNIT* unit = GetUnit()) unit->StopLoopSound();
    // A step paused by a wait ends on its cell like any other: left paused, the unit would stand
    // between two cells for good.
    if (m_paused) {
        m_paused = 0;
        ResumeMove();
    }
    // m_nextCell is left as it is, so RestCell can still report the cell a finishing step enters.
    m_state = GROUND_IDLE;
    m_firstStep = 1;
    m_retry = 0;
    m_retryCount = 0;
}

void GROUND_OBJECT::Wait(int16_t frames)
{
    // A second Wait is ignored, so the saved state stays the one from before the first wait and
    // the count is not restarted.
    if (m_state == GROUND_WAITING) return;
    m_stateBeforeWait = m_state;
    m_state = GROUND_WAITING;
    // m_paused records whether a step was really under way, so only that step is resumed later.
    m_paused = IsMoving();
    if (m_paused) PauseMove();
    m_waitLength = frames;
    m_waitCount = 0;
}

void GROUND_OBJECT::EndWait()
{
    // The restored state is never waiting itself; that case falls back to idle.
    m_state = (m_stateBeforeWait == GROUND_WAITING) ? int16_t(GROUND_IDLE) : m_stateBeforeWait;
    if (m_paused) {
        m_paused = 0;
        ResumeMove();
    }
}

int32_t GROUND_OBJECT::RestCell() const
{
    // A paused step still owns the cell it was entering, so it counts as stepping.
    const bool stepping = (state & OBJ_MOVING) || m_paused;
    if (stepping && m_nextCell >= 0) return m_nextCell;
    if (UNIT* unit = GetUnit()) return unit->GetCell();
    return -1;
}

void GROUND_OBJECT::ReleaseStep(GAMEFELD_BASE* field)
{
    const bool stepping = (state & OBJ_MOVING) || m_paused;
    // Only a step under way holds a reservation; m_nextCell is forgotten either way.
    if (stepping && m_nextCell >= 0 && field) field->FreeCell(m_nextCell);
    m_nextCell = -1;
}

void GROUND_OBJECT::PutOnCell(GAMEFELD_BASE* field, int32_t cell)
{
    // Order matters: the reservation must be freed while m_nextCell and the stepping state are
    // still intact, and the move stopped before ClearPath runs.
    ReleaseStep(field);
    Stop();
    // Not resumed by ClearPath: the step is given up, not finished.
    m_paused = 0;
    ClearPath();
    m_nextCell = -1;
    // Moves by the difference to the cell's pixel origin; an out-of-range cell leaves the view
    // where it stopped.
    if (field && cell >= 0 && cell < field->GetCellCount())
        MoveBy(field->CellX(cell) * UNIT_CELL_PIXELS - x, field->CellY(cell) * UNIT_CELL_PIXELS - y);
}

int16_t GROUND_OBJECT::Update()
{
    if (m_state == GROUND_WAITING) {
        // Post-increment: with frames 3, counts 0 to 3 fail and the fifth pass ends the wait, i.e.
        // frames + 2 passes.
        if (m_waitCount++ > m_waitLength) EndWait();
        return 0;
    }
    if (m_state != GROUND_FOLLOWING) return 0;

    // While retrying, the same m_nextCell is tried again without rescanning the path.
    if (m_retry) {
        // The first failure sets the retry flag with count 0; the 401st retry pass gives the path
        // up.
        if (++m_retryCount > GROUND_MAX_RETRIES) {
            ClearPath();
            return 0;
        }
    } else {
        m_nextCell = -1;
        MAPPOS_LIST* path = m_request ? m_request->path : nullptr;
        if (path) {
            // After the first step the scan resumes past the slot last used, skipping EMPTY slots;
            // e.g. last slot 3 means slot 4 onward.
            int32_t slot = m_firstStep ? 0 : m_pathPos + 1;
            for (; slot < path->GetSize(); ++slot) {
                int32_t cell = path->GetAt(slot);
                if (cell != MAPPOS_LIST::EMPTY) {
                    m_nextCell = cell;
                    m_pathPos = slot;
                    break;
                }
            }
        }
    }

    GAMEFELD_BASE* field = m_request ? m_request->field : nullptr;
    if (m_nextCell >= 0) {
        // The cell the unit itself already holds is no obstacle: a client's picture of the walk
        // may be behind the server's word on where the unit is.
        const bool ownCell = field && game_obj && field->GetObjectAt(m_nextCell) == game_obj &&
                             !field->IsCellReserved(m_nextCell);
        // Without an isCellFree hook every cell counts as free.
        if (!ownCell && FieldHooks.isCellFree && !FieldHooks.isCellFree(m_nextCell)) {
            m_retry = 1;
            return 0;
        }
        m_retry = 0;
        // Only a real next cell is reserved: a used-up path reserves nothing.
        if (field) field->ReserveCell(m_nextCell);
    } else {
        m_retry = 0;
    }

    if (m_firstStep) {
        // The flag stays set while retrying, so the sound starts once, on the step that actually
        // begins.
        if (UNIT* unit = GetUnit()) unit->StartLoopSound();
    }
    // No next cell means the path is used up: clearing it stops the sound and leaves the view
    // idle.
    if (m_nextCell < 0 || !field) {
        ClearPath();
        return 0;
    }
    // The target is the cell's top-left pixel; the distance is always one cell.
    StartStep(m_request->library, field->CellX(m_nextCell) * UNIT_CELL_PIXELS,
              field->CellY(m_nextCell) * UNIT_CELL_PIXELS, UNIT_CELL_PIXELS, m_request->speed);
    return 0;
}

void GROUND_OBJECT::StartStep(FCFLIB_GFXOBJ* library, int32_t targetX, int32_t targetY, int32_t distance, float speed)
{
    int16_t dx = static_cast<int16_t>(targetX - x);
    int16_t dy = static_cast<int16_t>(targetY - y);
    SetDirection(StepDirection(dx, dy));
    float vx = DirectionX[direction] * speed;
    float vy = DirectionY[direction] * speed;
    float fx = (vx != 0.0f) ? static_cast<float>(distance) / vx : 0.0f;
    float fy = (vy != 0.0f) ? static_cast<float>(distance) / vy : 0.0f;
    // The larger frame count wins; for a direction with components 1 and 0 at speed 4, fx = 48 / 4
    // = 12, fy = 0, so 12 frames.
    float f = std::fabs(fx) > std::fabs(fy) ? std::fabs(fx) : std::fabs(fy);
    // A step never lasts longer than the frame counter can hold.
    int16_t frames = f >= 32767.0f ? int16_t(32767) : static_cast<int16_t>(f);
    // SetDirection ran first, so the picture chosen here already faces the new way.
    OnTurned(library);
    SetVelocity(vx, vy, frames);
    m_state = GROUND_STEPPING;
}

void GROUND_OBJECT::OnMoveDone()
{
    m_state = GROUND_IDLE;
    // The truncated frame count leaves the view a few pixels short: snap it onto the cell.
    auto snap = [](int32_t v) {
        // Rounds v to the nearest multiple of 48 and returns the offset: 94 gives c 118, q 2, +2;
        // -30 gives c -6, q corrected from 0 to -1, so -18.
        int32_t c = v + UNIT_CELL_PIXELS / 2;
        int32_t q = c / UNIT_CELL_PIXELS;
        if (c < 0 && c % UNIT_CELL_PIXELS) --q;  // nearest multiple also left of 0
        return q * UNIT_CELL_PIXELS - v;
    };
    int32_t sx = snap(x);
    int32_t sy = snap(y);
    if (sx || sy) MoveBy(sx, sy);
    // The unit is told first; only then does the view decide whether to follow on.
    if (UNIT* unit = GetUnit()) unit->ReachedPosition(1);
    // Following again makes the next Update look past m_pathPos; clearing the first-step flag
    // keeps the loop sound from restarting.
    if (m_request) {
        m_state = GROUND_FOLLOWING;
        m_firstStep = 0;
        m_retry = 0;
        m_retryCount = 0;
    } else {
        m_state = GROUND_IDLE;
    }
}

void GROUND_OBJECT::OnTurned(void* pictureLibrary)
{
    SelectPicture(static_cast<FCFLIB_GFXOBJ*>(pictureLibrary), 0);
}

GFXOBJ16_SURFACE* GROUND_OBJECT::ShowPicture(GFXOBJ16_SURFACE* picture)
{
    if (!picture) return nullptr;
    picture->SetColourKey(0);
    SetGfxObj(picture);
    UpdateGfx();
    return picture;
}

GFXOBJ16_SURFACE* GROUND_OBJECT::SelectPicture(FCFLIB_GFXOBJ* library, int16_t base)
{
    UNIT* unit = GetUnit();
    // The unseen picture always comes from the global item library, whatever library was passed.
    if (!unit || !unit->TestFlag8Or10()) return ShowPicture(LibraryPicture(GlobalItemLibrary(), VIEW_UNSEEN_PICTURE));
    // Example: base 0, direction 6, type 2 gives 0 + 3 + 16 = 19.
    int32_t index = base + direction / 2 + unit->GetType() * 8;
    return ShowPicture(LibraryPicture(library, index));
}

// ---- AIR_OBJECT -------------------------------------------------------------------------------

AIR_OBJECT::AIR_OBJECT(int16_t drawOffsetX, int16_t drawOffsetY) : GROUND_OBJECT(drawOffsetX, drawOffsetY) {}

GFXOBJ16_SURFACE* AIR_OBJECT::SelectPicture(FCFLIB_GFXOBJ* library, int16_t base)
{
    (void)base;
    UNIT* unit = GetUnit();
    int32_t type = unit ? unit->GetType() : 0;
    // base is ignored; e.g. offset 1, type 3 gives 1 + 180 + 6 = 187.
    return ShowPicture(LibraryPicture(library, m_pictureOffset + AIR_PICTURE_BASE + type * 2));
}

int32_t AIR_OBJECT::TargetCentreX(GAME_OBJ* target)
{
    if (!target) return 0;
    OBJ_BASE* view = nullptr;
    if (target->GetKind() == GAME_OBJ::KIND_UNIT)
        view = static_cast<UNIT*>(target)->GetView();
    else if (target->GetKind() == GAME_OBJ::KIND_ITEM && ItemViewQuery.view)
        view = ItemViewQuery.view(target);
    // Integer halving: a view at x 100, width 45 gives 122.
    return view ? view->GetX() + view->GetWidth() / 2 : 0;
}

int32_t AIR_OBJECT::TargetCentreY(GAME_OBJ* target)
{
    if (!target) return 0;
    OBJ_BASE* view = nullptr;
    if (target->GetKind() == GAME_OBJ::KIND_UNIT)
        view = static_cast<UNIT*>(target)->GetView();
    else if (target->GetKind() == GAME_OBJ::KIND_ITEM && ItemViewQuery.view)
        view = ItemViewQuery.view(target);
    return view ? view->GetY() + view->GetHeight() / 2 : 0;
}

void AIR_OBJECT::Launch(GAME_OBJ* target, int16_t pictureOffset)
{
    // The centre is fixed at launch; later moves of the target are not followed.
    m_targetX = TargetCentreX(target);
    m_targetY = TargetCentreY(target);
    m_pictureOffset = pictureOffset;
    m_state = AIR_FLYING;
    // Cleared so each launch strikes at most once.
    m_struck = 0;
}

int16_t AIR_OBJECT::Update()
{
    if (IsKilled()) return 0;
    if (m_state == AIR_FLYING) {
        int32_t cx = x + GetWidth() / 2;
        int32_t cy = y + GetHeight() / 2;
        // Half-open square: for a target x of 500, centres 436 to 563 qualify, likewise in y.
        if (!m_struck && cx >= m_targetX - AIR_STRIKE_HALF && cx < m_targetX + AIR_STRIKE_HALF &&
            cy >= m_targetY - AIR_STRIKE_HALF && cy < m_targetY + AIR_STRIKE_HALF)
            Strike();
    } else if (m_state == AIR_LEAVING) {
        // Strict bounds: leaving ends only beyond -256 or 1664 on either axis, then the view
        // stops, goes idle and the loop sound ends.
        if (x > AIR_LEAVE_HIGH || y > AIR_LEAVE_HIGH || x < AIR_LEAVE_LOW || y < AIR_LEAVE_LOW) {
            Stop();
            m_state = GROUND_IDLE;
            LeaveHook();
            if (UNIT* unit = GetUnit()) unit->StopLoopSound();
        }
    }
    return 0;
}

void AIR_OBJECT::Strike()
{
    UNIT* unit = GetUnit();
    GAMEFELD_BASE* field = FieldHooks.gamefeld;
    int32_t cell = -1;
    // Negative target pixels, or cells beyond the field's width or height, leave the cell at -1.
    if (field && m_targetX >= 0 && m_targetY >= 0) {
        // Example: a target pixel of 500 lies in cell column 500 / 48 = 10.
        int32_t cx = m_targetX / UNIT_CELL_PIXELS;
        int32_t cy = m_targetY / UNIT_CELL_PIXELS;
        if (cx < field->GetWidth() && cy < field->GetHeight())
            cell = field->CellIndex(static_cast<int16_t>(cx), static_cast<int16_t>(cy));
    }
    // Whatever stands there now is hit; a cell that has emptied (or lies off the field) is not
    // fired at, but the strike still counts as made.
    GAME_OBJ* target = (cell >= 0) ? field->GetObjectAt(cell) : nullptr;
    if (unit && target) {
        if (target->GetKind() == GAME_OBJ::KIND_UNIT) {
            if (FieldHooks.fire) FieldHooks.fire(unit, static_cast<UNIT*>(target));
        } else if (target->GetKind() == GAME_OBJ::KIND_ITEM) {
            if (FieldHooks.fireAtItem) FieldHooks.fireAtItem(unit, target);
        }
    }
    // The opportunity fire is queued even when the cell is -1.
    if (unit) unit->QueueOpportunityFire(cell);
    // Set after firing, which makes FliesToStrike return 0 from here on.
    m_state = AIR_LEAVING;
    m_struck = 1;
}

// ---- ITEM_OBJECT ------------------------------------------------------------------------------

GFXOBJ16_SURFACE* ITEM_OBJECT::UpdatePicture(FCFLIB_GFXOBJ* library, int16_t base)
{
    GAME_OBJ* item = game_obj;
    // A hidden item returns null and keeps whatever picture it showed before.
    if (item && ItemViewQuery.isHidden && ItemViewQuery.isHidden(item)) return nullptr;
    int32_t index;
    if (item && ItemViewQuery.isSeen && !ItemViewQuery.isSeen(item)) {
        index = VIEW_UNSEEN_PICTURE;
    } else {
        int32_t type = (item && ItemViewQuery.type) ? ItemViewQuery.type(item) : 0;
        int16_t cls = (item && ItemViewQuery.itemClass) ? ItemViewQuery.itemClass(item) : 1;
        // Class 3 picks by direction: direction 4, type 50 gives 2 - 392 + 400 = 10; other classes
        // use base + type.
        index = (cls == 3) ? direction / 2 - 392 + type * 8 : base + type;
    }
    GFXOBJ16_SURFACE* picture = LibraryPicture(library, index);
    // A missing picture leaves the current one in place.
    if (!picture) return nullptr;
    picture->SetColourKey(0);
    SetGfxObj(picture);
    UpdateGfx();
    return picture;
}

// ---- PATTERN_OBJECT ---------------------------------------------------------------------------

PATTERN_OBJECT::PATTERN_OBJECT(int16_t kind, GFXOBJ16_SURFACE* picture)
{
    // Cleared first, so a failed allocation leaves the object uninitialised and without a picture.
    ClearInitialised();
    game_obj = KNEW GAME_OBJ(kind);
    if (!game_obj) {
        LOG_Write(nullptr, LOG_ERROR, "PATTERN_OBJECT: Cannot alloc game_obj.");
        return;
    }
    SetGfxObj(picture);
    SetLayer(3);
    SetTypeFlags(OBJ_TYPE_SPRITE);
    SetInitialised();
}

PATTERN_OBJECT::~PATTERN_OBJECT()
{
    // The view owns the bare object it made and deletes it with itself.
    delete game_obj;
    game_obj = nullptr;
}
