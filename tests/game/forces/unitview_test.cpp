/*
 * Drives unit views through single steps, cell-by-cell paths, waits and air strikes, with the
 * field's hooks swapped for recording functions so each test can see which cells counted as free,
 * which sounds started or stopped and what was fired at. Before every test the fixture resets the
 * record and points the global FieldHooks at those functions and at its own field. After every
 * test it puts default hooks back. Units made by MakeUnit get a ground or air view and are deleted
 * with the fixture, while views built on the stack need no unit. In these tests Update starts,
 * retries, ends or resumes steps, and MoveStep moves a running step frame by frame.
 */
#include "unitview.h"

#include <gtest/gtest.h>

#include <vector>

#include "action.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "libtest.h"
#include "unit.h"

namespace {
// Registers the shared library environment once for the whole test binary, before any test runs.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// What the hooks saw.
struct Seen {
    bool blocked = false;
    int32_t blockedCell = -1;
    int loopsStarted = 0;
    int loopsStopped = 0;
    int fired = 0;
    int firedAtItem = 0;
    UNIT* lastTarget = nullptr;
};
Seen g_seen;

// Only the one blocked cell reads as taken, and only while blocked is set; every other cell is
// reported free.
int16_t IsCellFree(int32_t cell) { return (g_seen.blocked && cell == g_seen.blockedCell) ? 0 : 1; }
SOMA_SAMPLE* PlayLoop(int16_t)
{
    ++g_seen.loopsStarted;
    // The view only needs a non-null handle to treat the loop as running; the hooks here never
    // read through it.
    return reinterpret_cast<SOMA_SAMPLE*>(&g_seen);  // any non-null handle
}
void StopSound(SOMA_SAMPLE*) { ++g_seen.loopsStopped; }
void Fire(UNIT*, UNIT* target)
{
    ++g_seen.fired;
    g_seen.lastTarget = target;
}
void FireAtItem(UNIT*, GAME_OBJ*) { ++g_seen.firedAtItem; }

class ViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitDirectionTables();
        g_seen = Seen();
        // Starts from default hooks so no hook set by an earlier test stays in place.
        FieldHooks = FIELD_HOOKS();
        FieldHooks.isCellFree = IsCellFree;
        FieldHooks.playLoop = PlayLoop;
        FieldHooks.stopSound = StopSound;
        FieldHooks.fire = Fire;
        FieldHooks.fireAtItem = FireAtItem;
        // The hooks point at this fixture's field, which dies with the fixture.
        FieldHooks.gamefeld = &field;
        ASSERT_TRUE(field.IsInitialised());
    }
    // Without this reset the global hooks would keep pointing at a destroyed field and at this
    // file's recorders.
    void TearDown() override { FieldHooks = FIELD_HOOKS(); }

    // A unit of the type with its view at the pixel position; the unit owns the view.
    UNIT* MakeUnit(int16_t type, int32_t x, int32_t y)
    {
        MISSION_UNIT_RECORD rec;
        rec.type = type;
        UNIT* unit = NewUnit(nullptr, rec);
        EXPECT_NE(nullptr, unit);
        if (!unit) return nullptr;
        // Types from UNIT_FIRST_AIR_TYPE up get an AIR_OBJECT, and the tests later static_cast the
        // view back to it; all other types get a plain GROUND_OBJECT.
        GROUND_OBJECT* view = type >= UNIT_FIRST_AIR_TYPE ? new AIR_OBJECT(0, 0) : new GROUND_OBJECT(0, 0);
        // Links the view back to its unit, as the air strike and path code reach the unit through
        // it.
        view->game_obj = unit;
        view->PlaceAt(x, y);
        unit->SetView(view);
        // Kept so the destructor can Delete every unit made during the test.
        units.push_back(unit);
        return unit;
    }
    ~ViewTest() override
    {
        for (UNIT* u : units) u->Delete();
    }

    PATH_REQUEST* Path(std::vector<int32_t> cells, float speed)
    {
        MAPPOS_LIST* list = new MAPPOS_LIST(16);
        // The list opens with the EMPTY entry, followed by the cells to walk. On this field cell 1
        // lies at pixel (48, 0) and cell 33 at (48, 48), one 48-pixel cell apart.
        list->Add(MAPPOS_LIST::EMPTY);
        for (int32_t c : cells) list->Add(c);
        // Nothing in the test frees the list or the request; both are handed to the view through
        // SetPath.
        return new PATH_REQUEST{list, speed, nullptr, &field};
    }

    // Runs movement frames until the step is over; the number of frames it took.
    static int RunStep(GROUND_OBJECT* view)
    {
        int frames = 0;
        // The 1000-frame cap stops a step that never ends from hanging the test.
        while (view->GetState() == GROUND_STEPPING && frames < 1000) {
            view->MoveStep(nullptr);
            ++frames;
        }
        return frames;
    }

    GAMEFELD_BASE field{1024, 32, 32};
    std::vector<UNIT*> units;
};

// A 48-pixel step at 3.5 per frame gives 13 frames. After 12 frames the view has moved 12 × 3.5 =
// 42 pixels, and the 13th brings it to 45 (45.5 cut down). The last 3 pixels are then snapped on,
// so GetPrevX shows 141 and GetX shows 144.
TEST_F(ViewTest, StraightStepAtSpeed3_5Takes13FramesAndSnaps3)
{
    GROUND_OBJECT view(0, 0);
    view.PlaceAt(96, 48);
    view.StartStep(nullptr, 144, 48, 48, 3.5f);
    EXPECT_EQ(GROUND_STEPPING, view.GetState());
    EXPECT_EQ(4, view.GetDirection());
    EXPECT_EQ(13, view.GetFramesLeft());
    int frames = 0;
    while (view.GetState() == GROUND_STEPPING && frames < 100) {
        view.MoveStep(nullptr);
        ++frames;
        if (frames == 12) {
            EXPECT_EQ(96 + 42, view.GetX());
        }
    }
    EXPECT_EQ(13, frames);
    EXPECT_EQ(96 + 45, view.GetPrevX());  // where the frames left it
    EXPECT_EQ(144, view.GetX());          // snapped the remaining 3 pixels
    EXPECT_EQ(48, view.GetY());
    EXPECT_EQ(GROUND_IDLE, view.GetState());
}

// Both axes move 48 pixels, and at 4 per frame that is 48 / 4 = 12 frames, the same count a
// straight 48-pixel step would take.
TEST_F(ViewTest, DiagonalStepTakesAsManyFramesAsAStraightOne)
{
    GROUND_OBJECT view(0, 0);
    view.PlaceAt(96, 96);
    view.StartStep(nullptr, 48, 48, 48, 4.0f);
    EXPECT_EQ(14, view.GetDirection());
    EXPECT_EQ(12, view.GetFramesLeft());
    RunStep(&view);
    EXPECT_EQ(48, view.GetX());
    EXPECT_EQ(48, view.GetY());
}

TEST_F(ViewTest, DrawOffsetIsAddedToEveryPosition)
{
    // The constructor's offsets are added to every placed position: (10 + 3, 20 - 2) gives (13,
    // 18).
    GROUND_OBJECT view(3, -2);
    view.PlaceAt(10, 20);
    EXPECT_EQ(13, view.GetX());
    EXPECT_EQ(18, view.GetY());
}

TEST_F(ViewTest, PathFollowsCellsReservesAndFreesThem)
{
    UNIT* unit = MakeUnit(1, 0, 0);
    GROUND_OBJECT* view = unit->GetView();
    view->SetPath(Path({1, 33}, 4.0f));
    // The first Update reserves cell 1, starts the step and starts the loop sound once.
    view->Update();
    EXPECT_EQ(1, g_seen.loopsStarted);
    EXPECT_TRUE(field.IsCellReserved(1));
    EXPECT_EQ(12, RunStep(view));
    EXPECT_EQ(48, view->GetX());
    EXPECT_FALSE(field.IsCellReserved(1));  // released on arrival
    // After arriving the view keeps following the path, waiting for the next Update to take cell
    // 33.
    EXPECT_EQ(GROUND_FOLLOWING, view->GetState());
    view->Update();
    EXPECT_EQ(1, g_seen.loopsStarted);  // the sound keeps running between cells
    EXPECT_TRUE(field.IsCellReserved(33));
    RunStep(view);
    EXPECT_EQ(48, view->GetX());
    EXPECT_EQ(48, view->GetY());
    // The path is used up: the next update ends it and reserves nothing (not even cell 0).
    view->Update();
    EXPECT_EQ(GROUND_IDLE, view->GetState());
    EXPECT_EQ(nullptr, view->GetPathRequest());
    EXPECT_EQ(1, g_seen.loopsStopped);
    // Checks every cell of the field, so a reservation left anywhere fails the test.
    for (int32_t c = 0; c < field.GetCellCount(); ++c) ASSERT_FALSE(field.IsCellReserved(c)) << c;
}

TEST_F(ViewTest, BlockedCellWaitsAndContinuesWhenFreedOnTry399)
{
    UNIT* unit = MakeUnit(1, 0, 0);
    GROUND_OBJECT* view = unit->GetView();
    g_seen.blocked = true;
    g_seen.blockedCell = 1;
    view->SetPath(Path({1}, 4.0f));
    view->Update();  // finds the cell taken
    // The first blocked Update starts retrying but does not reserve the taken cell.
    EXPECT_EQ(1, view->IsRetrying());
    EXPECT_FALSE(field.IsCellReserved(1));
    for (int t = 1; t <= 398; ++t) view->Update();
    // After the first blocked update and 398 more, the counter reads 398 and the view still holds
    // its path.
    EXPECT_EQ(398, view->GetRetryCount());
    EXPECT_EQ(GROUND_FOLLOWING, view->GetState());
    g_seen.blocked = false;
    // Once the cell is free the view reserves it, clears the retry flag and starts stepping on the
    // same update.
    view->Update();  // try 399
    EXPECT_EQ(GROUND_STEPPING, view->GetState());
    EXPECT_EQ(0, view->IsRetrying());
    EXPECT_TRUE(field.IsCellReserved(1));
    RunStep(view);
    EXPECT_EQ(48, view->GetX());
}

TEST_F(ViewTest, BlockedCellIsGivenUpAfter400TriesWithTheLoopSoundStopped)
{
    UNIT* unit = MakeUnit(1, 0, 0);
    GROUND_OBJECT* view = unit->GetView();
    // The blocked cell is chosen before blocking is switched on, so the first step, into cell 1,
    // goes through.
    g_seen.blockedCell = 2;
    view->SetPath(Path({1, 2}, 4.0f));
    view->Update();
    RunStep(view);
    ASSERT_EQ(1, g_seen.loopsStarted);
    g_seen.blocked = true;
    view->Update();  // the second cell is taken
    // 401 blocked updates in all still leave the path in place and the loop sound running.
    for (int t = 1; t <= 400; ++t) view->Update();
    EXPECT_EQ(GROUND_FOLLOWING, view->GetState());
    EXPECT_EQ(0, g_seen.loopsStopped);
    view->Update();  // try 401
    // The next update gives up: the path is dropped, the sound stopped once and the unit's handle
    // cleared, and the view stays on cell 1 at x 48.
    EXPECT_EQ(GROUND_IDLE, view->GetState());
    EXPECT_EQ(nullptr, view->GetPathRequest());
    EXPECT_EQ(1, g_seen.loopsStopped);
    EXPECT_EQ(nullptr, unit->GetLoopSound());
    EXPECT_EQ(48, view->GetX());
}

TEST_F(ViewTest, WaitPausesAndEndsAfterTheWaitLength)
{
    GROUND_OBJECT view(0, 0);
    view.PlaceAt(0, 0);
    view.StartStep(nullptr, 48, 0, 48, 2.0f);
    // Wait pauses the running step; IsMoving drops to 0 until the wait is over.
    view.Wait(3);
    EXPECT_EQ(GROUND_WAITING, view.GetState());
    EXPECT_EQ(0, view.IsMoving());
    view.Wait(50);  // already waiting: ignored
    // With a length of 3 the view stays waiting through four updates and resumes on the fifth, so
    // the second Wait(50) did not lengthen it.
    for (int i = 0; i < 4; ++i) {
        view.Update();
        EXPECT_EQ(GROUND_WAITING, view.GetState()) << i;
    }
    view.Update();
    EXPECT_EQ(GROUND_STEPPING, view.GetState());
    EXPECT_EQ(1, view.IsMoving());
}

TEST_F(ViewTest, AClearedPathLetsAPausedStepEndOnItsCell)
{
    UNIT* unit = MakeUnit(1, 0, 0);
    GROUND_OBJECT* view = unit->GetView();
    view->SetPath(Path({1, 2}, 4.0f));
    view->Update();
    view->MoveStep(nullptr);
    view->Wait(100);
    ASSERT_EQ(0, view->IsMoving());
    // RestCell is the cell the paused step will end on, here its target, cell 1, and not the
    // unit's start.
    EXPECT_EQ(1, view->RestCell());
    view->ClearPath();
    // ClearPath ends the wait, so the step in progress runs on, but no further cell of the path is
    // taken.
    EXPECT_EQ(1, view->IsMoving());
    for (int f = 0; f < 100 && view->IsMoving(); ++f) view->MoveStep(nullptr);
    EXPECT_EQ(48, view->GetX());
    EXPECT_EQ(GROUND_IDLE, view->GetState());
    EXPECT_EQ(1, unit->GetCell());
}

TEST_F(ViewTest, AirStrikeFiresOnceAtTheUnitInTheTargetCell)
{
    UNIT* target = MakeUnit(1, 480, 480);
    // The strike finds its victim through the field object in the target's cell, cell (10, 10) at
    // 48 pixels per cell, whose owner is the target.
    FIELD_OBJ occupant;
    occupant.owner = target;
    field.PlaceObject(&occupant, field.CellIndex(10, 10));
    UNIT* plane = MakeUnit(30, 0, 0);
    AIR_OBJECT* air = static_cast<AIR_OBJECT*>(plane->GetView());
    air->Launch(target, 1);
    EXPECT_EQ(AIR_FLYING, air->GetState());
    EXPECT_EQ(480, air->GetTargetX());  // no picture: the view's size is 0
    air->PlaceAt(300, 480);
    // At 300 the plane is still too far short of x 480 to strike.
    air->Update();
    EXPECT_EQ(0, g_seen.fired);
    air->PlaceAt(420, 480);
    // At 420, 60 pixels short, it strikes once, records the target and turns to leaving.
    air->Update();
    EXPECT_EQ(1, g_seen.fired);
    EXPECT_EQ(target, g_seen.lastTarget);
    EXPECT_EQ(AIR_LEAVING, air->GetState());
    EXPECT_EQ(1, air->HasStruck());
    air->PlaceAt(480, 480);
    // Reaching the target point after the strike fires nothing more, since HasStruck is already
    // set.
    air->Update();
    EXPECT_EQ(1, g_seen.fired);
    // The object lives on the stack, so it is taken off the field before the test ends.
    field.RemoveObject(&occupant);
}

TEST_F(ViewTest, AirStrikeOnAnEmptyOrOffFieldCellFiresAtNothingAndLeaves)
{
    struct Case { int32_t x, y; const char* why; } cases[] = {
        {480, 480, "nothing stands there any more"},
        {-100, 200, "left of the field"},
        {2000, 200, "right of the field"},
    };
    for (const Case& c : cases) {
        UNIT* plane = MakeUnit(30, 0, 0);
        AIR_OBJECT* air = static_cast<AIR_OBJECT*>(plane->GetView());
        // The first launch with no target is replaced at once by the launch at the mark.
        air->Launch(nullptr, 0);
        // Aim at the case's point by launching at a unit standing there.
        UNIT* mark = MakeUnit(1, c.x, c.y);
        air->Launch(mark, 0);
        air->PlaceAt(c.x, c.y);
        air->Update();
        // The record is not reset between cases; each case expects zero, so a fire in any case
        // shows in that case or a later one.
        EXPECT_EQ(0, g_seen.fired) << c.why;
        EXPECT_EQ(0, g_seen.firedAtItem) << c.why;
        EXPECT_EQ(AIR_LEAVING, air->GetState()) << c.why;
        EXPECT_EQ(1, air->HasStruck()) << c.why;
    }
}

TEST_F(ViewTest, AirViewStopsBeyondTheLeavingBounds)
{
    UNIT* plane = MakeUnit(30, 0, 0);
    AIR_OBJECT* air = static_cast<AIR_OBJECT*>(plane->GetView());
    plane->StartLoopSound();
    air->SetState(AIR_LEAVING);
    air->SetVelocity(0.0f, -8.0f, -1);
    // The two cases at -256 and 1664 still leave, while -257 stops the view and leaves it idle.
    struct Case { int32_t x, y; int16_t state; } cases[] = {
        {100, -256, AIR_LEAVING}, {1664, 100, AIR_LEAVING}, {100, -257, GROUND_IDLE},
    };
    for (const Case& c : cases) {
        // The state is reset before each case, so each case is judged from AIR_LEAVING alone.
        air->SetState(AIR_LEAVING);
        air->PlaceAt(c.x, c.y);
        air->Update();
        EXPECT_EQ(c.state, air->GetState()) << c.x << "," << c.y;
    }
    EXPECT_EQ(0, air->IsMoving());
    // The loop sound started on the plane is stopped exactly once, when the view stops.
    EXPECT_EQ(1, g_seen.loopsStopped);
}

TEST_F(ViewTest, MissingPicturesDrawNothing)
{
    UNIT* unit = MakeUnit(33, 0, 0);
    AIR_OBJECT* air = static_cast<AIR_OBJECT*>(unit->GetView());
    // An air view whose type has no pictures selects none, and an item with no picture updates to
    // none.
    EXPECT_EQ(nullptr, air->SelectPicture(nullptr, 0));
    ITEM_OBJECT item;
    EXPECT_EQ(nullptr, item.UpdatePicture(nullptr, 0));
}

TEST_F(ViewTest, PatternObjectOwnsItsGameObject)
{
    // The marker creates its own game object of the requested kind and is drawn as a sprite on
    // layer 3.
    PATTERN_OBJECT marker(GAME_OBJ::KIND_MARKER_ATTACK, nullptr);
    ASSERT_TRUE(marker.IsInitialised());
    ASSERT_NE(nullptr, marker.game_obj);
    EXPECT_EQ(GAME_OBJ::KIND_MARKER_ATTACK, marker.game_obj->GetKind());
    EXPECT_EQ(3, marker.GetLayer());
    EXPECT_EQ(uint32_t(OBJ_TYPE_SPRITE), marker.GetTypeFlags());
}

} // namespace
