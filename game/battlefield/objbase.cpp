/*
 * Fills the shared direction tables and implements OBJ_BASE: its life cycle, its sprite (VOD),
 * position changes, per-frame movement and turning, and the countdown timer. Every position change
 * goes through SetPosition or MoveBy, which save the previous position, set the changed bit and
 * pass the move on to the VOD and to the clone list. MoveStep and TurnStep run once per frame.
 * Each adds a float rate to an accumulator, applies only whole pixels or whole direction steps,
 * and keeps the remainder for later frames. The timer owns its target object and deletes it when
 * the timer is stopped or the target is replaced.
 */
#include "objbase.h"

#include <cmath>

#include "blmem.h"
#include "gfxobj16.h"
#include "logsys.h"
#include "timing.h"
#include "wind.h"
#include "womview.h"

float DirectionX[OBJ_DIRECTIONS];
float DirectionY[OBJ_DIRECTIONS];

void InitDirectionTables() {
    // Sixteen steps of pi/8 make the full circle. Direction 4 gives sin = 1 and -cos = 0, so (1,
    // 0) points east, and y grows downward.
    const float step = static_cast<float>(M_PI / 8.0);
    for (int i = 0; i < OBJ_DIRECTIONS; ++i) {
        const float a = static_cast<float>(i) * step;
        DirectionX[i] = static_cast<float>(std::sin(static_cast<double>(a)));
        DirectionY[i] = static_cast<float>(-std::cos(static_cast<double>(a)));
    }
    // The even entries are overwritten with exact integers. The diagonals become (1, -1) and
    // similar pairs rather than unit length, so a diagonal step moves a whole pixel on both axes.
    static const float evenX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const float evenY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int i = 0; i < 8; ++i) {
        DirectionX[2 * i] = evenX[i];
        DirectionY[2 * i] = evenY[i];
    }
}

int16_t AddDirection(int16_t d, int16_t n) {
    // The sum is wrapped once only. For example, 15 + 3 = 18 becomes 2, and 1 - 3 = -2 becomes 14.
    int v = d + n;
    if (v < 0) v += OBJ_DIRECTIONS;
    else if (v > OBJ_DIRECTIONS - 1) v -= OBJ_DIRECTIONS;
    return static_cast<int16_t>(v);
}

int16_t StepDirection(int16_t dx, int16_t dy) {
    // Only the signs count. For example, (-5, 3) gives 10 (south-west). (0, 0) falls through to 0,
    // north.
    if (dx < 0) return dy < 0 ? 14 : (dy == 0 ? 12 : 10);
    if (dx == 0) return dy > 0 ? 8 : 0;
    return dy < 0 ? 2 : (dy == 0 ? 4 : 6);
}

// ---- OBJ_BASE ---------------------------------------------------------------------------------

OBJ_BASE::OBJ_BASE()
{
    flags.ResetFlags();
    // Inside the constructor only the base Init can run, and the qualified call makes that
    // explicit.
    OBJ_BASE::Init();
}

OBJ_BASE::~OBJ_BASE() { OBJ_BASE::Exit(); }

void OBJ_BASE::Init()
{
    x = y = prevX = prevY = 0;
    turnPointX = turnPointY = 0;
    typeFlags = 0;
    direction = 0;
    state = 0;
    timerTarget = nullptr;
    gfxobj = nullptr;
    vod = nullptr;
    tag = 0;
    cloneList = nullptr;
    game_obj = nullptr;
    layer = 0;
    // timerTarget is already null at this point, so StopTimer deletes nothing; it only zeroes the
    // count and clears the timer bit. EndTurn copies the cleared direction into turnTarget.
    StopTimer();
    EndTurn();
    Stop();
    MarkChanged();
}

void OBJ_BASE::Exit()
{
    // StopTimer deletes any pending timer target, and DeleteVOD unlinks the VOD from its view
    // before freeing it.
    StopTimer();
    EndTurn();
    Stop();
    DeleteVOD();
    DeleteCloneList();
    timerTarget = nullptr;
    gfxobj = nullptr;
    vod = nullptr;
    cloneList = nullptr;
}

int16_t OBJ_BASE::CreateVOD(int32_t originX, int32_t originY)
{
    if (!gfxobj) {
        LOG_Write(nullptr, LOG_WARNING, "OBJ_BASE::CreateVOD: No gfxobj for sprite, leaving.");
        return -1;
    }
    // Only the low byte of the layer reaches the sprite, and the screen position is cut to 16
    // bits.
    WOM_VOD_SPRITE* sprite = KNEW WOM_VOD_SPRITE(gfxobj, static_cast<int16_t>(x - originX),
                                                 static_cast<int16_t>(y - originY), static_cast<uint8_t>(layer & 0xFF));
    if (!sprite || !sprite->IsOk()) {
        delete sprite;
        LOG_Write(nullptr, LOG_WARNING, "OBJ_BASE::CreateVOD: Cannot init sprite, leaving.");
        return -1;
    }
    // A sprite made before (one that was not removed from its view yet) is replaced, not leaked.
    if (vod) {
        if (WOM_VIEW* old = vod->GetView()) old->Remove(vod);
        delete vod;
    }
    vod = sprite;
    state |= OBJ_HASVOD;
    return 0;
}

void OBJ_BASE::DeleteVOD()
{
    if (vod) {
        // A VOD still linked into its view would leave a dangling node in the layer list.
        if (WOM_VIEW* view = vod->GetView())
            view->Remove(vod);
        delete vod;
        vod = nullptr;
    }
    state &= ~(OBJ_SHOWN | OBJ_HASVOD);
}

void OBJ_BASE::RefreshVOD()
{
    // A zero move refreshes the VOD without changing its place.
    if (vod) vod->MoveBy(0, 0);
}

void OBJ_BASE::UpdateGfx()
{
    if (!vod) return;
    // Only sprite VODs take the picture; any other VOD only gets the new size.
    if (WOM_VOD_SPRITE* sprite = dynamic_cast<WOM_VOD_SPRITE*>(vod)) {
        sprite->Sprite().SetImage(gfxobj);
        // The sprite's picture follows the sprite's place.
        if (gfxobj) gfxobj->SetPosition(sprite->Sprite().GetX(), sprite->Sprite().GetY());
    }
    vod->SetSize(static_cast<uint16_t>(GetWidth()), static_cast<uint16_t>(GetHeight()));
    vod->MoveBy(0, 0);
}

int32_t OBJ_BASE::GetWidth() { return gfxobj ? gfxobj->W() : 0; }
int32_t OBJ_BASE::GetHeight() { return gfxobj ? gfxobj->H() : 0; }

void OBJ_BASE::SetPosition(int32_t px, int32_t py, int32_t originX, int32_t originY)
{
    prevX = x;
    prevY = y;
    x = px;
    y = py;
    MarkChanged();
    // The VOD gets view coordinates: the map position minus the origin, cut to 16 bits.
    if (vod) vod->SetPosition(static_cast<int16_t>(px - originX), static_cast<int16_t>(py - originY));
    if (cloneList) PlaceClones(px, py, originX, originY);
}

void OBJ_BASE::RestorePosition(int32_t originX, int32_t originY)
{
    // SetPosition then copies the restored position into prev as well, so a second call changes
    // nothing. For example, x = 10 and prev = 4 leave both at 4.
    x = prevX;
    y = prevY;
    SetPosition(x, y, originX, originY);
}

void OBJ_BASE::MoveVODBy(int16_t dx, int16_t dy)
{
    if (vod) vod->MoveBy(dx, dy);
}

void OBJ_BASE::MoveBy(int32_t dx, int32_t dy)
{
    prevX = x;
    prevY = y;
    x += dx;
    y += dy;
    MarkChanged();
    // The VOD moves by the same delta, cut to 16 bits, so it stays in step with x and y without
    // needing the origin.
    if (vod) vod->MoveBy(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
    if (cloneList) MoveClones(dx, dy);
}

void OBJ_BASE::SetVODPos(int16_t px, int16_t py)
{
    if (vod) vod->SetPosition(px, py);
}

RECTANGLE* OBJ_BASE::GetRect(RECTANGLE* r)
{
    r->Set(0, 0, static_cast<uint16_t>(GetWidth()), static_cast<uint16_t>(GetHeight()));
    return r;
}

void OBJ_BASE::GetBounds(RECTANGLE* r)
{
    r->Set(0, 0, static_cast<uint16_t>(GetRectWidth()), static_cast<uint16_t>(GetRectHeight()));
}

void OBJ_BASE::Kill()
{
    // This only requests the kill.
    if (!(state & (OBJ_KILL | OBJ_DEAD))) state |= OBJ_KILL;
}

void OBJ_BASE::StartTimer(int32_t count, OBJ_BASE* target)
{
    // A target replaced before it ran is deleted, as a stopped timer deletes it.
    if (timerTarget && timerTarget != target) timerTarget->Delete();
    timerCount = count;
    timerTarget = target;
    state |= OBJ_TIMER;
}

void OBJ_BASE::StopTimer()
{
    if (timerTarget) {
        OBJ_BASE* target = timerTarget;
        timerTarget = nullptr;
        target->Delete();
    }
    timerCount = 0;
    state &= ~OBJ_TIMER;
}

int16_t OBJ_BASE::TimerExpired()
{
    // The hook's result is read before StopTimer deletes the target.
    const int16_t result = timerTarget ? timerTarget->TimerHook() : 0;
    StopTimer();
    return result;
}

void OBJ_BASE::Go()
{
    // A framesLeft of -1 means no frame limit, because MoveStep counts down only while framesLeft
    // is above 0.
    framesLeft = -1;
    state |= OBJ_MOVING;
    state &= ~OBJ_MOVEDONE;
}

void OBJ_BASE::SetVelocity(float vx, float vy, int16_t frames)
{
    velX = vx;
    velY = vy;
    // Any leftover fraction from an earlier movement is dropped.
    accX = 0.0f;
    accY = 0.0f;
    framesLeft = frames;
    state &= ~OBJ_MOVEDONE;
    state |= OBJ_MOVING;
}

void OBJ_BASE::Stop()
{
    velX = velY = 0.0f;
    accX = accY = 0.0f;
    state &= ~OBJ_MOVING;
}

int16_t OBJ_BASE::MoveStep(const WIND* wind)
{
    float vx = velX;
    float vy = velY;
    if (wind) {
        vx += wind->DriftX();
        vy += wind->DriftY();
    }
    accX += vx;
    accY += vy;
    // For example, with velX = 0.4 the accumulator reads 0.4, then 0.8, then 1.2. On the third
    // frame ix = 1 and 0.2 is kept. With vx = -0.6 the accumulator reaches -1.2, ix becomes -1 and
    // -0.2 is kept.
    int16_t ix = static_cast<int16_t>(std::fabs(accX));
    int16_t iy = static_cast<int16_t>(std::fabs(accY));
    int16_t moved = 0;
    if (ix > 0 || iy > 0) {
        MarkChanged();
        moved = 1;
    }
    // The sign of the frame's velocity, wind included, decides which way the whole part is taken
    // off.
    if (vx >= 0.0f) {
        accX -= static_cast<float>(ix);
    } else {
        accX += static_cast<float>(ix);
        ix = static_cast<int16_t>(-ix);
    }
    if (vy >= 0.0f) {
        accY -= static_cast<float>(iy);
    } else {
        accY += static_cast<float>(iy);
        iy = static_cast<int16_t>(-iy);
    }
    if (moved) {
        MoveBy(ix, iy);
        // The limit counts only frames that moved a whole pixel, so a limit of n ends after n
        // moving frames, which can be more than n frames.
        if (framesLeft > 0) {
            --framesLeft;
            if (framesLeft <= 0) {
                state |= OBJ_MOVEDONE;
                // Stop runs before OnMoveDone, so the hook sees a stopped object and may start a
                // new movement.
                Stop();
                OnMoveDone();
            }
        }
    }
    return moved;
}

void OBJ_BASE::SetAction(int16_t action)
{
    // Actions outside 0..4 become 0. ApplyAction runs before UpdateGraphic, so the graphic matches
    // the new action. Action 0 stops the object; any other action sets it moving with no frame
    // limit.
    if (action < 0 || action > 4) action = 0;
    ApplyAction(action);
    UpdateGraphic();
    ActionHook();
    if (action == 0) Stop();
    else Go();
}

void OBJ_BASE::Brake(float amount)
{
    // Braking stops at 0: swinging past it would turn the object round.
    if (velX > 0.0f) velX = (velX > amount) ? velX - amount : 0.0f;
    else if (velX < 0.0f) velX = (-velX > amount) ? velX + amount : 0.0f;
    if (velY > 0.0f) velY = (velY > amount) ? velY - amount : 0.0f;
    else if (velY < 0.0f) velY = (-velY > amount) ? velY + amount : 0.0f;
}

void OBJ_BASE::StartTurn(int16_t target, float speed)
{
    turnTarget = (target < 0 || target > 15) ? 0 : target;
    // The sign of the speed alone decides the way of turning in TurnStep, whatever the shorter way
    // round is.
    turnSpeed = speed;
    turnAcc = 0.0f;
    state |= OBJ_TURNING;
}

void OBJ_BASE::TurnTowards(int32_t px, int32_t py, float speed)
{
    const int16_t s = TurnSign(px, py);
    if (s == 0) return;
    turnPointX = px;
    turnPointY = py;
    // The target is one step ahead only. TurnStep re-aims each time it reaches that step, until
    // TurnSign reports the point ahead.
    turnTarget = AddDirection(direction, s);
    turnSpeed = s > 0 ? speed : -speed;
    turnAcc = 0.0f;
    state |= OBJ_TURNING | OBJ_REAIM;
}

void OBJ_BASE::EndTurn()
{
    turnTarget = direction;
    turnSpeed = 0.0f;
    turnAcc = 0.0f;
    state &= ~(OBJ_TURNING | OBJ_REAIM);
}

int16_t OBJ_BASE::TurnStep()
{
    turnAcc += turnSpeed;
    int16_t turned = 0;
    int steps = 0;
    // The test is strictly greater than 1. At a speed of 0.5 the accumulator reads 0.5, then 1.0,
    // then 1.5, so the object turns on frames 3, 5, 7 and so on.
    while (std::fabs(turnAcc) > 1.0f) {
        if (turnSpeed > 0.0f) {
            Rotate(1);
            turnAcc -= 1.0f;
        } else {
            Rotate(-1);
            turnAcc += 1.0f;
        }
        turned = 1;
        if (direction == turnTarget) {
            if (state & OBJ_REAIM) {
                const int16_t s = TurnSign(turnPointX, turnPointY);
                if (s == 0) EndTurn();
                else turnTarget = AddDirection(direction, s);
            } else {
                EndTurn();
            }
            break;
        }
        // A speed of 16 or more still turns at most once round in a frame.
        if (++steps >= OBJ_DIRECTIONS) break;
    }
    if (turned) UpdateGraphic();
    return turned;
}

float OBJ_BASE::AngleTo(int32_t px, int32_t py)
{
    return static_cast<float>(MISCMATH_Angle(px - (x + OBJ_CENTRE), py - (y + OBJ_CENTRE)));
}

int16_t OBJ_BASE::TurnSign(int32_t px, int32_t py)
{
    const float pi = 3.1415927f;
    // The angle is converted from degrees to radians, and the direction to radians through pi/8
    // per step.
    const float a = AngleTo(px, py) / 360.0f * 2.0f * pi;
    float d = static_cast<float>(direction) * (pi / 8.0f);
    // Facing north, a point west of north is measured against 2 pi instead of 0. For example, a
    // point at 300 degrees gives 5.236 - 6.283 = -1.047, so the result is -1.
    if (d < 0.0001f && a > pi) d += 6.2831855f;
    const float diff = a - d;
    if (std::fabs(static_cast<double>(diff)) <= 0.21380283336931943) return 0;
    // The remaining differences pick the shorter way. From direction 0, a point at 90 degrees
    // gives pi/2, so the result is 1 (clockwise).
    if ((diff > -pi && diff < 0.0f) || diff > pi) return -1;
    return 1;
}
