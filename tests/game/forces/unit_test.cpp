/*
 * Tests UNIT against a fixture that points the globals GlobalData and FieldHooks at its own data
 * block, eight players, a diplomacy table and a 32 by 32 field. The field hooks are routed to
 * small functions that record sounds, queued opportunity fire and picked-up items, and that return
 * a settable aim result. Make links each new unit into its owner's list and gives it a ground or
 * air view, 48 pixels per cell, plus a field object in the matching cell. The picture fixture adds
 * a 16-bit graphics system and a generated library in which a pixel's value minus one is the
 * number of the picture drawn there.
 */
#include "unit.h"

#include <gtest/gtest.h>

#include <vector>

#include "action.h"
#include "battlefield.h"
#include "clone.h"
#include "display.h"
#include "fcflib.h"
#include "fcfwrite.h"
#include "gamegfx.h"
#include "gfxsys.h"
#include "testsupport.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "globdata.h"
#include "libtest.h"
#include "skplayer.h"
#include "timing.h"
#include "unitlist.h"
#include "unitview.h"

namespace {
// Registered during static initialisation, so LibEnvironment's set-up runs before any test in this
// binary; gtest owns the environment object.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Sound numbers passed to the playMessageSound hook, in call order; tests clear it to see the
// sounds of a single step.
std::vector<int16_t> g_messages;
int g_queued = 0;
int g_pickedUp = 0;
// Returned by the unitReachedPos hook; the warning-sound test sets it to 1 and then expects sound
// 3 as the last one played.
int16_t g_aimResult = 0;
void MessageSound(int16_t s) { g_messages.push_back(s); }
void Queue(UNIT*, UNIT*) { ++g_queued; }
void PickedUp(GAME_OBJ*, UNIT*) { ++g_pickedUp; }
int16_t Reached(UNIT*, int16_t, int16_t, int16_t) { return g_aimResult; }

// Eight players, the diplomacy table and a 32 x 32 game field, as a mission has them.
class UnitTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitDirectionTables();
        TIMING_Randomize(1);
        // The hook records are file-level and outlive each test, so every test starts them from
        // zero.
        g_messages.clear();
        g_queued = 0;
        g_pickedUp = 0;
        g_aimResult = 0;
        // The globals point into this fixture object, which gtest destroys after each test, so
        // TearDown must clear them again.
        GlobalData = &data;
        data.playerCtrl = &players;
        data.diplomacy = &diplomacy;
        testsupport::AddPlayers(players);
        // A default FIELD_HOOKS is assigned first so that no hook set by an earlier test survives;
        // only the hooks named below are routed to the recorders.
        FieldHooks = FIELD_HOOKS();
        FieldHooks.gamefeld = &field;
        FieldHooks.playMessageSound = MessageSound;
        FieldHooks.queueOpportunityFire = Queue;
        FieldHooks.itemPickedUp = PickedUp;
        FieldHooks.unitReachedPos = Reached;
    }
    void TearDown() override
    {
        // Clears the hooks and GlobalData so nothing keeps pointing at the destroyed field and
        // players.
        FieldHooks = FIELD_HOOKS();
        GlobalData = nullptr;
    }

    // A unit of the player, linked into its list, with a view at the cell and a field object there.
    UNIT* Make(int16_t player, int16_t type, int16_t cx, int16_t cy)
    {
        MISSION_UNIT_RECORD rec;
        rec.type = type;
        SK_PLAYER* owner = players.GetPlayer(player);
        // NewUnit refuses types outside 1 to 33 (see CreationChecksTheType); the EXPECT reports
        // that, and the caller gets null.
        UNIT* unit = NewUnit(owner, rec);
        EXPECT_NE(nullptr, unit);
        if (!unit) return nullptr;
        owner->GetUnitList()->Units().Link(unit);
        // Types from UNIT_FIRST_AIR_TYPE on get an AIR_OBJECT view; the arrival and picture tests
        // static_cast the view back to AIR_OBJECT and rely on this.
        GROUND_OBJECT* view = type >= UNIT_FIRST_AIR_TYPE ? new AIR_OBJECT(0, 0) : new GROUND_OBJECT(0, 0);
        view->game_obj = unit;
        // Views are in pixels at 48 per cell, so cell (7, 9) becomes (336, 432).
        view->PlaceAt(cx * 48, cy * 48);
        unit->SetView(view);
        FIELD_OBJ* fo = new FIELD_OBJ(1, -1, -1);
        fo->owner = unit;
        // The field object sits in the cell's index; Unplace takes it out again but does not
        // delete the unit.
        field.PlaceObject(fo, field.CellIndex(cx, cy));
        unit->SetFieldObject(fo);
        return unit;
    }
    void Unplace(UNIT* unit) { field.RemoveObject(unit->GetFieldObject()); }

    GLOBALDATA_BASE data;
    PLAYER_CTRL players;
    // One diplomacy entry per player, eight in all.
    DIPLOMACY diplomacy{8};
    // 1024 cells as 32 by 32; at 48 pixels per cell the field is 1536 pixels on each side, the
    // bound the arrival test checks.
    GAMEFELD_BASE field{1024, 32, 32};
};

TEST_F(UnitTest, CreationChecksTheType)
{
    MISSION_UNIT_RECORD rec;
    rec.tag = 77;
    rec.startSlot = 3;
    // 0 and 34 lie just outside the range 1 to 33, while -1 and 1000 lie far outside it; each is
    // refused even with a null owner.
    for (int16_t type : {int16_t(0), int16_t(34), int16_t(-1), int16_t(1000)}) {
        rec.type = type;
        EXPECT_EQ(nullptr, NewUnit(nullptr, rec)) << type;
    }
    // Type 20 is one of the all-zero table rows, yet it is still created, and the tag and start
    // slot are copied from the record.
    rec.type = 20;
    UNIT* empty = NewUnit(nullptr, rec);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(77u, empty->GetTag());
    EXPECT_EQ(3, empty->GetStartSlot());
    EXPECT_EQ(0u, empty->GetFlagWord());
    EXPECT_EQ(-1, empty->GetScriptOrder().kind);
    empty->Delete();
    rec.type = 1;
    // The 77 still held in rec.tag does not reach this unit: NewUnitUntagged leaves the tag at 0.
    UNIT* untagged = NewUnitUntagged(nullptr, rec);
    ASSERT_NE(nullptr, untagged);
    EXPECT_EQ(0u, untagged->GetTag());
    EXPECT_EQ(GAME_OBJ::KIND_UNIT, untagged->GetKind());
    EXPECT_EQ(1, untagged->TestFlag2());
    EXPECT_EQ(1, untagged->IsDeployable());
    untagged->Delete();
}

TEST_F(UnitTest, SeenFlagSwitchesOnlyWhenItChangesSomething)
{
    UNIT* tank = Make(0, 1, 2, 2);
    EXPECT_EQ(0, tank->TestFlag8Or10());
    // SetFlag10 returns 1 only when the flag actually changes, so a second call returns 0;
    // ClearFlag10 behaves the same way.
    EXPECT_EQ(1, tank->SetFlag10());
    EXPECT_EQ(0, tank->SetFlag10());
    EXPECT_EQ(1, tank->ClearFlag10());
    EXPECT_EQ(0, tank->ClearFlag10());
    // Type 24 is a fixed installation: TestFlag8 is already set at creation, so SetFlag10 changes
    // nothing and returns 0.
    UNIT* bunker = Make(0, 24, 4, 4);
    EXPECT_EQ(1, bunker->TestFlag8());
    EXPECT_EQ(0, bunker->IsDeployable());
    EXPECT_EQ(0, bunker->SetFlag10());  // always seen already
    Unplace(tank);
    Unplace(bunker);
}

TEST_F(UnitTest, UnitWithoutViewSavesTheOffMapCell)
{
    MISSION_UNIT_RECORD rec;
    rec.type = 2;
    UNIT* unit = NewUnit(players.GetPlayer(3), rec);
    ASSERT_NE(nullptr, unit);
    // The buffer is zeroed so that any byte Save leaves alone reads as 0.
    std::vector<uint8_t> buf(UNIT_SAVE_RECORD_SIZE, 0);
    ASSERT_EQ(0, unit->Save(buf.data(), buf.size()));
    // With no view the cell is stored as -42, little-endian, in both 16-bit words at 0x10 and
    // 0x12.
    EXPECT_EQ(0xD6, buf[0x10]);  // -42
    EXPECT_EQ(0xFF, buf[0x11]);
    EXPECT_EQ(0xD6, buf[0x12]);
    EXPECT_EQ(0xFF, buf[0x13]);
    // The owner's player number goes to 0x08; player 3 here.
    EXPECT_EQ(3, buf[0x08]);
    // A buffer one byte shorter than UNIT_SAVE_RECORD_SIZE makes Save return -1.
    EXPECT_EQ(-1, unit->Save(buf.data(), UNIT_SAVE_RECORD_SIZE - 1));
    unit->Delete();
}

TEST_F(UnitTest, SaveRecordRoundTripsByteForByte)
{
    UNIT* unit = Make(5, 3, 7, 9);
    unit->SetTag(0x01020304);
    unit->SetStartSlot(6);
    unit->SetDeployed();
    unit->GetEvent()->flags = 0x15;
    unit->GetEvent()->text = 2;
    unit->GetEvent()->records[1] = 11;
    unit->GetEvent()->itemTag = 200001;
    unit->SetScriptOrder(4, 10, 20, 30, -5);
    unit->GetAction()->KillCrew(1);
    unit->GetAction()->Move(2);
    unit->GetAction()->CountFire();

    std::vector<uint8_t> first(UNIT_SAVE_RECORD_SIZE, 0);
    ASSERT_EQ(0, unit->Save(first.data(), first.size()));
    // Layout as this test pins it: type at 0x02, start slot at 0x04, deployed flag at 0x06, owner
    // at 0x08, tag little-endian at 0x0C to 0x0F, cell x and y at 0x10 and 0x12, event flags at
    // 0x14.
    EXPECT_EQ(1, first[0x00]);
    EXPECT_EQ(3, first[0x02]);
    EXPECT_EQ(6, first[0x04]);
    EXPECT_EQ(1, first[0x06]);
    EXPECT_EQ(5, first[0x08]);
    EXPECT_EQ(0x04, first[0x0C]);
    EXPECT_EQ(0x01, first[0x0F]);
    EXPECT_EQ(7, first[0x10]);
    EXPECT_EQ(9, first[0x12]);
    EXPECT_EQ(0x15, first[0x14]);
    // The script order kind is at 0x28, with its values in 4-byte steps after it: 30 lands at
    // 0x34, and -5 shows as low byte 0xFB at 0x38.
    EXPECT_EQ(4, first[0x28]);
    EXPECT_EQ(30, first[0x34]);
    EXPECT_EQ(0xFB, first[0x38]);

    // Rebuilt as the mission code does: the first 60 bytes make the unit, Load the rest.
    MISSION_UNIT_RECORD rec;
    ASSERT_EQ(0, MissionUnitRecordRead(&rec, first.data(), first.size()));
    UNIT* copy = Make(rec.owner, rec.type, rec.cellX, rec.cellY);
    copy->SetTag(rec.tag);
    copy->SetStartSlot(rec.startSlot);
    if (rec.deployed) copy->SetDeployed();
    // Load reads the remaining state over a unit already built from the header; if it reads
    // everything Save wrote, saving again gives identical bytes.
    ASSERT_EQ(0, copy->Load(first.data(), first.size()));
    std::vector<uint8_t> second(UNIT_SAVE_RECORD_SIZE, 0);
    ASSERT_EQ(0, copy->Save(second.data(), second.size()));
    EXPECT_EQ(first, second);
    // Load also refuses a buffer one byte short of a record.
    EXPECT_EQ(-1, copy->Load(first.data(), first.size() - 1));
    Unplace(unit);
    Unplace(copy);
}

TEST_F(UnitTest, SaveLeavesTheUnwrittenBytesAlone)
{
    UNIT* unit = Make(0, 1, 1, 1);
    // Every byte is set to 0xA5, so bytes Save does not write keep that value; 0x0A and 0x0B form
    // such a gap.
    std::vector<uint8_t> buf(UNIT_SAVE_RECORD_SIZE, 0xA5);
    ASSERT_EQ(0, unit->Save(buf.data(), buf.size()));
    EXPECT_EQ(0xA5, buf[0x0A]);
    EXPECT_EQ(0xA5, buf[0x0B]);
    Unplace(unit);
}

TEST_F(UnitTest, ArriveFromEdgeStartsOffTheMapHeadingForTheTarget)
{
    UNIT* target = Make(1, 1, 10, 12);
    GFXOBJ16_SURFACE picture;  // only its size is read
    picture.width = 48;
    picture.height = 48;
    // For each air type, the two directions its arrival may take; the tag decides which of the two
    // is used.
    struct Case { int16_t type; int16_t dirs[2]; } cases[] = {{30, {10, 4}}, {32, {2, 12}}, {33, {0, 6}}};
    for (const Case& c : cases) {
        bool seen[2] = {false, false};
        // Tags are tried from 1 upwards, and a case stops as soon as both directions have
        // appeared, or after 59 tries.
        for (uint32_t seed = 1; seed < 60 && !(seen[0] && seen[1]); ++seed) {
            UNIT* plane = Make(0, c.type, 0, 0);
            // The side comes from what every station holds alike: aircraft of other tags take
            // the other side.
            plane->SetTag(seed);
            // The plane's field object is removed before it arrives from outside the map.
            Unplace(plane);
            AIR_OBJECT* air = static_cast<AIR_OBJECT*>(plane->GetView());
            // The picture is a stack local whose 48 by 48 size is read; it is detached again
            // before the plane is deleted.
            air->SetGfxObj(&picture);

            plane->ArriveFromEdge(nullptr, 0, 0, target);
            int16_t dir = air->GetDirection();
            ASSERT_TRUE(dir == c.dirs[0] || dir == c.dirs[1]) << c.type << " " << dir;
            seen[dir == c.dirs[0] ? 0 : 1] = true;
            int32_t x = air->GetX(), y = air->GetY();
            // The whole 48-pixel picture must lie outside the 1536-pixel field; for example x =
            // -48 passes because -48 + 48 <= 0.
            EXPECT_TRUE(x + 48 <= 0 || y + 48 <= 0 || x >= 1536 || y >= 1536)
                << "type " << c.type << " dir " << dir << " at " << x << "," << y;
            float vx = air->GetVelocityX(), vy = air->GetVelocityY();
            // This is the dot product of the vector from the picture's centre to the target with
            // the velocity; a positive value means the plane is flying towards the target.
            float ahead = float(air->GetTargetX() - (x + 24)) * vx + float(air->GetTargetY() - (y + 24)) * vy;
            EXPECT_GT(ahead, 0.0f) << "type " << c.type << " dir " << dir;
            EXPECT_EQ(AIR_FLYING, air->GetState());
            EXPECT_EQ(1, air->IsMoving());
            EXPECT_EQ(target->GetView()->GetX(), air->GetTargetX());
            air->SetGfxObj(nullptr);
            // The plane is unlinked from its owner's list before Delete, so the list holds no
            // freed unit.
            players.GetPlayer(0)->GetUnitList()->Units().Unlink(plane);
            plane->Delete();
        }
        EXPECT_TRUE(seen[0] && seen[1]) << "type " << c.type;
    }
    Unplace(target);
}

TEST_F(UnitTest, ReachedPositionMovesTheOccupantAndCollectsItems)
{
    UNIT* tank = Make(0, 1, 3, 3);
    GAME_OBJ item(GAME_OBJ::KIND_ITEM);
    FIELD_OBJ itemField(2, -1, -1);
    itemField.owner = &item;
    // The item's field object sits in cell (4, 3), the cell being entered, and that cell is also
    // reserved.
    field.PlaceObject(&itemField, field.CellIndex(4, 3));
    field.ReserveCell(field.CellIndex(4, 3));
    // The view is already at pixel (192, 144), cell (4, 3); ReachedPosition brings the field
    // object and the unit's cell up to the view.
    tank->GetView()->PlaceAt(4 * 48, 3 * 48);
    int16_t before = tank->GetAction()->GetMovePoints();
    // With argument 1, one move point is spent. The item in the new cell is picked up once, and
    // the cell's reservation is released.
    tank->ReachedPosition(1);
    EXPECT_EQ(before - 1, tank->GetAction()->GetMovePoints());
    EXPECT_EQ(1, g_pickedUp);
    EXPECT_FALSE(field.IsCellReserved(field.CellIndex(4, 3)));
    EXPECT_EQ(4, tank->GetFieldObject()->position.x);
    EXPECT_EQ(3, tank->GetFieldObject()->position.y);
    EXPECT_EQ(field.CellIndex(4, 3), tank->GetCell());
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_ICONBAR));
    EXPECT_TRUE(data.redraw.TestFlags(REDRAW_VODS));
    Unplace(tank);
}

TEST_F(UnitTest, OpportunityFireQueuesOtherPlayersUnitsInRangeWhateverTheDiplomacy)
{
    UNIT* mover = Make(0, 1, 5, 5);
    UNIT* friendly = Make(1, 1, 8, 5);   // distance 3
    UNIT* far = Make(2, 1, 20, 20);
    UNIT* own = Make(0, 1, 6, 5);
    // The mover's player is made friends with player 1, but player 1's unit is still queued.
    diplomacy.SetFriends(0, 1);
    for (UNIT* u : {friendly, far, own}) {
        // Each watcher is given opportunity fire on its own cell; the one 15 cells away is not
        // queued, while the one 3 cells away is.
        u->GetAction()->GetOpfire()->Set(uint32_t(u->GetCell()), OPFIRE_MODE_CONTINUOUS, 0, 6);
        // The owner's opfire count must be raised as well; after ResetOpfireCount, player 1's unit
        // is no longer queued.
        u->GetOwner()->AddOpfireUnit();
    }
    EXPECT_EQ(1, mover->QueueOpportunityFire(mover->GetCell()));
    EXPECT_EQ(1, g_queued);  // the friend's unit; not the far one, not the own one
    // -1 and 1024 both fall outside the cell indices 0 to 1023, so nothing is queued and 0 is
    // returned.
    EXPECT_EQ(0, mover->QueueOpportunityFire(-1));
    EXPECT_EQ(0, mover->QueueOpportunityFire(1024));
    players.GetPlayer(1)->ResetOpfireCount();
    EXPECT_EQ(0, mover->QueueOpportunityFire(mover->GetCell()));
    for (UNIT* u : {mover, friendly, far, own}) Unplace(u);
}

TEST_F(UnitTest, ReachedPositionPlaysAtMostOneOfTheWarningSounds)
{
    UNIT* mover = Make(0, 1, 5, 5);
    UNIT* watcher = Make(1, 1, 8, 5);
    watcher->GetAction()->GetOpfire()->Set(uint32_t(watcher->GetCell()), OPFIRE_MODE_CONTINUOUS, 0, 6);
    players.GetPlayer(1)->AddOpfireUnit();
    mover->GetAction()->GetMotorPart()->GetFuel()->SetCurrent(0);
    g_aimResult = 1;
    int sevens = 0, fourteens = 0;
    // Forty calls: each must play exactly one of sounds 7 and 14, and across all calls both must
    // appear.
    for (uint32_t seed = 1; seed <= 40; ++seed) {

        g_messages.clear();
        mover->ReachedPosition(0);
        int warn = 0;
        for (int16_t s : g_messages) {
            if (s == 7) ++sevens, ++warn;
            if (s == 14) ++fourteens, ++warn;
        }
        EXPECT_EQ(1, warn) << seed;
        ASSERT_FALSE(g_messages.empty());
        EXPECT_EQ(3, g_messages.back()) << seed;  // the aim sound follows either
    }
    EXPECT_GT(sevens, 0);
    EXPECT_GT(fourteens, 0);
    Unplace(mover);
    Unplace(watcher);
}

TEST_F(UnitTest, ComputerScratchAndScriptOrder)
{
    UNIT* unit = Make(0, 1, 1, 1);
    // InitComputerState copies the action points into available, so slot 0 equals
    // GetActionPoints(0).
    unit->InitComputerState();
    EXPECT_EQ(unit->GetAction()->GetActionPoints(0), unit->GetComputerState().available[0]);
    unit->CountMoveOrder();
    unit->CountFireOrder();
    unit->CountFireOrder();
    // Move orders are counted in given[0] and fire orders in given[1].
    EXPECT_EQ(1, unit->GetComputerState().given[0]);
    EXPECT_EQ(2, unit->GetComputerState().given[1]);
    unit->SetScriptOrder(2, 1, 2, 3, 4);
    EXPECT_EQ(2, unit->GetScriptOrder().kind);
    // Clearing the order sets kind back to -1 and zeroes its values.
    unit->ClearScriptOrder();
    EXPECT_EQ(-1, unit->GetScriptOrder().kind);
    EXPECT_EQ(0u, unit->GetScriptOrder().values[2]);
    Unplace(unit);
}

TEST_F(UnitTest, FindUnitLooksThroughThePlayersInOrder)
{
    UNIT* a = Make(4, 1, 1, 1);
    UNIT* b = Make(2, 1, 2, 2);
    a->SetTag(500);
    b->SetTag(500);
    // Players are searched in order, so player 2's unit b is found before player 4's unit a,
    // although both carry tag 500.
    EXPECT_EQ(b, data.FindUnit(500));
    EXPECT_EQ(nullptr, data.FindUnit(501));
    Unplace(a);
    Unplace(b);
}

// ---- pictures -----------------------------------------------------------------------------

// A library of 200 pictures of 16 x 16 where picture i is filled with colour i + 1.
class UnitPictureTest : public UnitTest {
protected:
    void SetUp() override
    {
        UnitTest::SetUp();
        // The platform display and GFXSYS are both set to 565 colour before the graphics system is
        // created.
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        std::vector<std::string> pictures;
        // Each picture is kept as its raw buffer bytes; GFXSYS_PictureBytes gives the length.
        for (int i = 0; i < kPictures; ++i) {
            GFXOBJ16_MEMORY m;
            ASSERT_EQ(0, m.Create(0, 0, 16, 16));
            m.FillRect(RECTANGLE(0, 0, 16, 16), uint16_t(i + 1));
            pictures.emplace_back(reinterpret_cast<const char*>(m.GetBuffer()), GFXSYS_PictureBytes(m.GetBuffer()));
            m.Free();
        }
        std::vector<FCF_BLOCK> blocks;
        for (const std::string& p : pictures) blocks.push_back({p.data(), uint32_t(p.size())});
        // The pictures are written to a BCF file in the temporary directory and loaded back as the
        // library.
        ASSERT_EQ(0, FCF_WriteBCF(dir.file("pics.bcf").c_str(), blocks.data(), int32_t(blocks.size())));
        ASSERT_EQ(0, LoadPictureLibrary(&library, dir.file("pics.bcf").c_str()));
        // A single library serves items, units, icons, buttons and pictures, so every picture that
        // gets drawn can be told apart by its colour.
        data.itemLib = library;
        data.unitLib = library;
        data.unitIconLib = library;
        FieldHooks.buttonLib = library;
        FieldHooks.pictureLib = library;
    }
    void TearDown() override
    {
        // Torn down in reverse order of SetUp: the library, then the graphics system, then the
        // base fixture's globals.
        FreePictureLibrary(library);
        GFXSYS_Remove(sys);
        UnitTest::TearDown();
    }
    static uint16_t Pixel(GFXOBJ16_SURFACE* s, int x, int y)
    {
        // Reading a pixel needs BeginDraw beforehand and EndDraw afterwards.
        EXPECT_TRUE(s->BeginDraw());
        uint16_t p = s->ReadPixel(int16_t(x), int16_t(y));
        s->EndDraw();
        return p;
    }

    // Pictures 0 to 199; the picture-selection test relies on numbers past 199 being absent.
    static constexpr int kPictures = 200;
    testsupport::TempDir dir;
    GfxSystem* sys = nullptr;
    FCFLIB_GFXOBJ* library = nullptr;
};

// An unseen unit's marker stays blank, its opportunity-fire sign included: the sign alone would
// give away where the hidden unit stands.
TEST_F(UnitPictureTest, MarkerShowsOwnerAndOpportunityFireOnlyWhenTheUnitIsSeen)
{
    UNIT* tank = Make(2, 1, 3, 3);
    ASSERT_EQ(0, tank->CreateSprite());
    GFXOBJ16_SURFACE* marker = tank->GetSprite()->GetGfxObj();
    ASSERT_NE(nullptr, marker);
    // The marker is 48 by 16 pixels: the owner box is read at x 0 and the opportunity-fire sign at
    // x 16.
    EXPECT_EQ(48, marker->width);
    EXPECT_EQ(16, marker->height);
    tank->GetAction()->GetOpfire()->Set(uint32_t(tank->GetCell()), OPFIRE_MODE_ONCE, 0, 5);
    tank->UpdateMarker(library);
    EXPECT_EQ(0, Pixel(marker, 0, 0));   // not seen: no owner box
    EXPECT_EQ(0, Pixel(marker, 16, 0));  // and no opportunity-fire sign
    // Setting and clearing the seen flag redraw the marker themselves; no UpdateMarker call is
    // needed.
    tank->SetFlag10();
    // The owner box is picture 145 plus the player number, here 145 + 2 = 147, read back as 148.
    EXPECT_EQ(145 + 2 + 1, Pixel(marker, 0, 0));
    EXPECT_EQ(OPFIRE_MARKER_PICTURES[2] + 1, Pixel(marker, 16, 0));
    tank->ClearFlag10();   // out of sight again: both go
    EXPECT_EQ(0, Pixel(marker, 0, 0));
    EXPECT_EQ(0, Pixel(marker, 16, 0));
    tank->SetFlag10();
    tank->GetAction()->GetOpfire()->Clear();
    tank->UpdateMarker(library);
    EXPECT_EQ(0, Pixel(marker, 16, 0));
    UNIT* abandoned = Make(7, 24, 5, 5);  // a fixed installation is always seen
    ASSERT_EQ(0, abandoned->CreateSprite());
    abandoned->UpdateMarker(library);
    // The installation belongs to player 7, so its owner box is picture 145 + 7 = 152, read back
    // as 153.
    EXPECT_EQ(153 + 1, Pixel(abandoned->GetSprite()->GetGfxObj(), 0, 0));
    // RemoveSprite(1) leaves the unit with no sprite.
    tank->RemoveSprite(1);
    EXPECT_EQ(nullptr, tank->GetSprite());
    Unplace(tank);
    Unplace(abandoned);
}

TEST_F(UnitPictureTest, MarkerFollowsTheViewUntilItIsRemoved)
{
    UNIT* tank = Make(1, 1, 3, 3);
    ASSERT_EQ(0, tank->CreateSprite());
    GROUND_OBJECT* view = tank->GetView();
    ASSERT_EQ(0, view->CreateCloneList());
    // The clone places the sprite 16 pixels above the view.
    CLONE_OBJ clone(tank->GetSprite(), 0, -16, 0);
    tank->SetClone(&clone);
    ASSERT_EQ(0, view->AddClone(nullptr, &clone, 0, 0));
    // The view moves one cell right, from (144, 144) to (192, 144), and the sprite follows to
    // (192, 128).
    view->MoveBy(48, 0);
    EXPECT_EQ(4 * 48, tank->GetSprite()->GetX());
    EXPECT_EQ(3 * 48 - 16, tank->GetSprite()->GetY());
    tank->RemoveSprite(1);
    // Removing the sprite also clears the clone's target.
    EXPECT_EQ(nullptr, clone.GetTarget());
    view->MoveBy(48, 0);  // the freed sprite is not touched
    // The clone lives on the stack, so it is taken off the view's clone list before the test ends.
    view->RemoveClone(nullptr, &clone);
    Unplace(tank);
}

TEST_F(UnitPictureTest, ViewPicturesAreCheckedAgainstTheLibrary)
{
    UNIT* tank = Make(0, 1, 3, 3);
    GROUND_OBJECT* view = tank->GetView();
    view->SetDirection(5);  // odd directions share the lower compass point's picture
    EXPECT_EQ(nullptr, view->GetGfxObj());
    // The unseen picture is picture 53, whatever the direction.
    GFXOBJ16_SURFACE* unseen = view->SelectPicture(library, 0);
    EXPECT_EQ(library->GetObject(53), unseen);  // not seen: the generic picture
    tank->SetFlag10();
    // Setting the seen flag reselects the view's picture without any SelectPicture call; for
    // direction 5 it becomes picture 10.
    EXPECT_EQ(library->GetObject(2 + 8), view->GetGfxObj());
    // Past the library's end nothing is chosen and the view keeps its picture.
    EXPECT_EQ(nullptr, view->SelectPicture(library, 190));
    EXPECT_EQ(library->GetObject(10), view->GetGfxObj());
    UNIT* plane = Make(0, 31, 6, 6);
    EXPECT_EQ(nullptr, plane->GetView()->SelectPicture(library, 0));  // 180 + 62 is past the end
    static_cast<AIR_OBJECT*>(plane->GetView())->SetPictureOffset(-50);
    // The offset moves the number back into range: 180 + 62 - 50 = 192.
    EXPECT_EQ(library->GetObject(192), plane->GetView()->SelectPicture(library, 0));
    Unplace(tank);
    Unplace(plane);
}

TEST_F(UnitPictureTest, PanelsDrawOntoTheDrawingScreen)
{
    UNIT* tank = Make(0, 3, 3, 3);
    GFXOBJ16_SURFACE* screen = sys->drawScreen;
    ASSERT_NE(nullptr, screen);
    tank->DrawInfoPanel(library, library);
    EXPECT_EQ(6 + 1, Pixel(screen, 495 + 2, 164 + 2));  // background picture 6
    tank->DrawWeaponPanel(library, library, nullptr);
    EXPECT_EQ(7 + 1, Pixel(screen, 494 + 2, 0 + 2));    // background picture 7
    tank->GetAction()->KillCrew(100);
    tank->GetAction()->GetMotorPart()->GetFuel()->SetCurrent(0);
    // Crew and fuel are emptied first, so this call also covers a drained unit drawn without a
    // second library.
    tank->DrawInfoPanel(library, nullptr);               // missing pictures draw nothing
    players.GetPlayer(0)->GetUnitList()->Add(tank);
    players.GetPlayer(0)->GetUnitList()->SelectUnit(tank);
    players.GetPlayer(0)->GetUnitList()->DrawIconBar(0, 400, library);
    // Icon, digit and markers are drawn over each other; the selection frame (125) comes last.
    EXPECT_EQ(125 + 1, Pixel(screen, 2, 402));
    players.GetPlayer(0)->GetUnitList()->SelectUnit(nullptr);
    players.GetPlayer(0)->GetUnitList()->DrawIconBar(0, 400, library);
    // Without the selection frame, the top-left pixel comes from picture 84 plus the unit's move
    // points.
    EXPECT_EQ(84 + 1 + tank->GetAction()->GetMovePoints(), Pixel(screen, 2, 402));
    // Each icon slot is 38 pixels wide, so x = 40 lies in slot 1, which is empty.
    EXPECT_EQ(0 + 1, Pixel(screen, 38 + 2, 402));  // an empty slot: unit icon 0
    Unplace(tank);
}

} // namespace
