/*
 * Tests of the in-game screen's firing: ONGAME::Fire, FireAtItem, Airstrike and CanAttack, checked
 * by what they change rather than by what they return alone. FireTest works on the fixture's own
 * battlefield, where Unit(type, owner, x, y, tag) places a unit on a cell, Hit() builds the hit
 * record handed to Fire, and AddAim registers a mission aim; Server() comes first in the tests
 * that roll or apply hits as the deciding station. Fire returns 1 only when the target is
 * destroyed, so a miss, a crew kill or a refused shot all give 0. FireMissionTest runs on the demo
 * mission with the screen's own libraries and tick, checking that effects reach the view and that
 * a kill leaves a wreck while play goes on.
 */
#include "ongame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "action.h"
#include "aims.h"
#include "display.h"
#include "fieldhook.h"
#include "gamefeld.h"
#include "clone.h"
#include "fcflib.h"
#include "gauge.h"
#include "gfxtest.h"
#include "gfxsys.h"
#include "globdata.h"
#include "hit.h"
#include "item.h"
#include "itemctrl.h"
#include "libtest.h"
#include "objctrl.h"
#include "ptime.h"
#include "ongametest.h"
#include "skplayer.h"
#include "select.h"
#include "szenario.h"
#include "timing.h"
#include "unit.h"
#include "unitlist.h"
#include "unittype.h"
#include "unitview.h"
#include "womview.h"
#include "ongameaccess.h"

namespace {
// Registering the environment at static initialisation sets the libraries up once before any test
// in this file runs; the pointer itself is never read.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// The battlefield the in-game screen works on with a screen whose field and aims are this
// fixture's.
class FireTest : public testsupport::OngameFieldTest {};

TEST_F(FireTest, MissedShotStillSpendsShotAndMovePointAndMakesThePlayersHostile)
{
    Server();
    UNIT* attacker = Unit(1, 0, 5, 5, 11);
    UNIT* target = Unit(1, 1, 6, 5, 12);
    ASSERT_TRUE(attacker && target);
    ACTION* a = attacker->GetAction();
    const int32_t ammo = a->GetWeapon()->GetAmmo()->GetCurrent();
    const int16_t points = a->GetMovePoints();
    // Checked before the shot, so the hostile state asserted at the end can only come from this
    // Fire call.
    ASSERT_EQ(DIPLO_NEUTRAL, diplomacy.Get(0, 1));

    HIT_RECORD miss = Hit();
    // A default Hit() deals no damage, yet the checks below show the shot is still paid for in
    // ammo, a move point and a fire use.
    EXPECT_EQ(0, game->Fire(attacker, target, 0, 1, &miss));

    EXPECT_EQ(0, target->GetAction()->GetStructure()->GetDamage());
    EXPECT_EQ(3, target->GetAction()->GetCrew());
    EXPECT_EQ(players.GetPlayer(1), target->GetOwner());
    EXPECT_EQ(ammo - 1, a->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(points - 1, a->GetMovePoints());
    EXPECT_EQ(1, a->GetUses(ACTION_KIND_FIRE));
    // Five experience per shot fired, hit or miss; the destruction test adds five more for a kill.
    EXPECT_EQ(5, a->GetExperience());
    EXPECT_EQ(1, attacker->GetComputerState().given[1]);
    EXPECT_EQ(DIPLO_HOSTILE, diplomacy.Get(0, 1));
    EXPECT_EQ(DIPLO_HOSTILE, diplomacy.Get(1, 0));
}

TEST_F(FireTest, DestroyedUnitLeavesItsWreckOnItsOwnCellWithTheNextRemainsTag)
{
    Server();
    struct Case {
        int16_t type;
        int16_t wreck;   // 0: the cell is left empty
    };
    // Each unit type with the wreck item type it should leave; type 25 leaves the cell empty, so
    // that case neither finds an item nor uses up a remains tag.
    const Case cases[] = {{1, 57}, {2, 56}, {4, 58}, {6, 48}, {25, 0}};
    UNIT* attacker = Unit(3, 0, 10, 10, 1);
    ASSERT_NE(nullptr, attacker);
    // Remains tags are handed out in order from ONGAME_FIRST_REMAINS_TAG, one per wreck actually
    // placed; expectedTag advances only in cases that leave one.
    uint32_t expectedTag = ONGAME_FIRST_REMAINS_TAG;
    // Pre-incremented in the loop, so the first target gets tag 101 and every case has a tag of
    // its own that FindUnit can be asked about.
    uint32_t tag = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Every neighbour cell is free: a wreck placed after the unit had still held its cell
        // would land beside it.
        UNIT* target = Unit(c.type, 1, 11, 10, ++tag);
        ASSERT_NE(nullptr, target);
        const int32_t cell = field.CellIndex(11, 10);
        ASSERT_EQ(target, field.GetObjectAt(cell));

        // A frame power far above any structure, so every case ends in destruction and Fire
        // returns 1.
        HIT_RECORD kill = Hit(DAMAGE_FRAME, 1000000);
        EXPECT_EQ(1, game->Fire(attacker, target, 0, 1, &kill));
        EXPECT_EQ(nullptr, data.FindUnit(tag));

        GAME_OBJ* left = field.GetObjectAt(cell);
        if (c.wreck == 0) {
            EXPECT_EQ(nullptr, left);
            continue;
        }
        ASSERT_NE(nullptr, left);
        ASSERT_EQ(GAME_OBJ::KIND_ITEM, left->GetKind());
        ITEM_BASE* wreck = static_cast<ITEM_BASE*>(left);
        EXPECT_EQ(c.wreck, wreck->GetType());
        EXPECT_EQ(expectedTag, wreck->GetTag());
        // The wreck goes to the destroyed unit's owner, player 1, not to the attacker.
        EXPECT_EQ(1, wreck->GetOwner()->GetIndex());
        EXPECT_EQ(1, wreck->IsSeen());
        ASSERT_NE(nullptr, wreck->GetView());
        EXPECT_EQ(uint32_t(ONGAME_WRECK_VIEW_TAG), wreck->GetView()->GetTag());
        ++expectedTag;
        EXPECT_EQ(expectedTag, OngameTestAccess::nextRemainsTag(game));
        // Out of the way for the next case.
        RemoveItem(&field, wreck, &ctrl, 1);
    }
}

TEST_F(FireTest, DestructionReportsTheAimAndRewardsTheAttacker)
{
    Server();
    UNIT* attacker = Unit(1, 0, 5, 5, 21);
    UNIT* target = Unit(5, 1, 6, 5, 22);
    // An aim on the target's tag 22 for player 0; it must be fulfilled by the kill alone.
    MISSION_AIM* aim = AddAim(AIM_UNIT_DESTROYED, 22, 0);
    HIT_RECORD kill = Hit(DAMAGE_FRAME, 1000000);
    EXPECT_EQ(1, game->Fire(attacker, target, 0, 1, &kill));
    EXPECT_TRUE(aim->state & AIM_FULFILLED);
    EXPECT_EQ(10, attacker->GetAction()->GetExperience());   // 5 for the shot, 5 for the kill
    EXPECT_EQ(1u, players.GetPlayer(1)->GetUnitList()->Units().GetCount());
}

TEST_F(FireTest, CrewlessTargetGoesToPlayer7AndTheAimsHearOfThatChange)
{
    Server();
    UNIT* attacker = Unit(1, 0, 5, 5, 31);
    UNIT* target = Unit(1, 1, 6, 5, 32);
    ASSERT_TRUE(attacker && target);
    // Aims on the target's tag: only the one naming the real new owner is fulfilled; one on the
    // attacker's tag (or the former owner) is not.
    MISSION_AIM* toNeutral = AddAim(AIM_OWNER_CHANGED, 32, SKPLAYER_NEUTRAL);
    MISSION_AIM* toFormer = AddAim(AIM_OWNER_CHANGED, 32, 1);
    MISSION_AIM* attackerTag = AddAim(AIM_OWNER_CHANGED, 31, -1);

    // Agent damage of this size leaves no crew but no frame damage, so the unit survives and Fire
    // returns 0.
    HIT_RECORD crew = Hit(DAMAGE_AGENT, 100000);
    EXPECT_EQ(0, game->Fire(attacker, target, 0, 1, &crew));

    EXPECT_EQ(0, target->GetAction()->GetCrew());
    EXPECT_EQ(players.GetPlayer(SKPLAYER_NEUTRAL), target->GetOwner());
    EXPECT_EQ(target, players.GetPlayer(SKPLAYER_NEUTRAL)->GetUnitList()->FindByTag(32));
    EXPECT_EQ(nullptr, players.GetPlayer(1)->GetUnitList()->FindByTag(32));
    EXPECT_TRUE(toNeutral->state & AIM_FULFILLED);
    EXPECT_FALSE(toFormer->state & AIM_FULFILLED);
    EXPECT_FALSE(attackerTag->state & AIM_FULFILLED);
}

TEST_F(FireTest, AlreadyDestroyedTargetOrMissingWeaponFiresNothing)
{
    Server();
    UNIT* attacker = Unit(1, 0, 5, 5, 41);
    UNIT* unarmed = Unit(20, 0, 7, 7, 43);
    UNIT* target = Unit(1, 1, 6, 5, 42);
    ASSERT_TRUE(attacker && target && unarmed);
    const int32_t ammo = attacker->GetAction()->GetWeapon()->GetAmmo()->GetCurrent();
    // Only marked destroyed: the unit stays in the data, as the FindUnit check below confirms.
    target->GetAction()->SetDestroyed();
    HIT_RECORD kill = Hit(DAMAGE_FRAME, 1000000);
    EXPECT_EQ(0, game->Fire(attacker, target, 0, 1, &kill));
    // Type 20 carries no weapon, so it fires nothing even at a valid target.
    EXPECT_EQ(0, game->Fire(unarmed, target, 0, 1, &kill));
    EXPECT_EQ(ammo, attacker->GetAction()->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(target, data.FindUnit(42));
    EXPECT_EQ(DIPLO_NEUTRAL, diplomacy.Get(0, 1));
}

TEST_F(FireTest, ClientSendsItsOrderAndWaitsForTheServersCopy)
{
    // No Server() call here: with netGame set and the screen marked as a client, a local order is
    // only sent.
    data.netGame = 1;
    OngameTestAccess::netClient(game) = 1;
    UNIT* attacker = Unit(1, 0, 5, 5, 51);
    UNIT* target = Unit(1, 1, 6, 5, 52);
    const int32_t ammo = attacker->GetAction()->GetWeapon()->GetAmmo()->GetCurrent();
    HIT_RECORD hit = Hit();
    // Third argument 1 is the locally given order; nothing is spent or applied until the server's
    // copy arrives.
    EXPECT_EQ(0, game->Fire(attacker, target, 1, 1, &hit));
    EXPECT_EQ(ammo, attacker->GetAction()->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(0, target->GetAction()->GetStructure()->GetDamage());
    EXPECT_EQ(DIPLO_NEUTRAL, diplomacy.Get(0, 1));
    // The server's copy of the order comes back with the rolled hits and is carried out.
    EXPECT_EQ(1, game->Fire(attacker, target, 0, 1, &(hit = Hit(DAMAGE_FRAME, 1000000))));
}

TEST_F(FireTest, SingleStationRollsTheHitsItself)
{
    // Neither Server() nor netGame is set, so this screen is the only station and rolls the hits
    // itself.
    UNIT* attacker = Unit(2, 0, 5, 5, 61);
    UNIT* target = Unit(4, 1, 6, 5, 62);
    ASSERT_TRUE(attacker && target);
    // Whatever the caller passes is replaced by this station's roll; this weapon always hits the
    // frame of this target.
    HIT_RECORD hit = Hit();
    game->Fire(attacker, target, 1, 1, &hit);
    EXPECT_GT(hit.power[DAMAGE_FRAME], 0);
    EXPECT_GT(target->GetAction()->GetStructure()->GetDamage(), 0);
}

TEST_F(FireTest, CanAttackTable)
{
    UNIT* tank = Unit(1, 0, 5, 5, 71);          // weapon row 1: reaches aircraft
    UNIT* howitzer = Unit(2, 0, 8, 8, 72);      // weapon row 3: does not
    UNIT* unarmed = Unit(20, 0, 9, 9, 73);
    UNIT* enemy = Unit(1, 1, 6, 5, 74);
    UNIT* friendUnit = Unit(1, 2, 6, 6, 75);
    UNIT* neutral = Unit(1, SKPLAYER_NEUTRAL, 4, 4, 76);
    UNIT* aircraft = Unit(30, 1, 0, 0, 77);
    UNIT* computerTank = Unit(1, 3, 12, 12, 78);
    ASSERT_TRUE(tank && howitzer && unarmed && enemy && friendUnit && neutral && aircraft && computerTank);
    // Player 2 becomes player 0's friend and player 3 a computer player, which the table's friend
    // and computer cases need.
    diplomacy.SetFriends(0, 2);
    players.GetPlayer(3)->SetComputer();
    UNIT* empty = Unit(1, 0, 14, 14, 79);
    // A tank with an empty magazine, for the case where no shot is left.
    empty->GetAction()->GetWeapon()->GetAmmo()->SetCurrent(0);

    struct Case {
        const char* what;
        UNIT* attacker;
        UNIT* target;
        int16_t can;
    };
    const Case cases[] = {
        {"enemy", tank, enemy, 1},
        {"no weapon", unarmed, enemy, 0},
        {"no shot left", empty, enemy, 0},
        {"friend", tank, friendUnit, 0},
        {"own unit", tank, howitzer, 0},
        {"human at neutral", tank, neutral, 1},
        {"computer at neutral", computerTank, neutral, 0},
        {"computer at enemy", computerTank, enemy, 1},
        {"air-capable weapon at aircraft", tank, aircraft, 1},
        {"ground weapon at aircraft", howitzer, aircraft, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.can, game->CanAttack(c.attacker, c.target)) << c.what;
}

TEST_F(FireTest, NetworkAirStrikeCarriesTheHitsRolledWhenItWasOrdered)
{
    Server();
    UNIT* aircraft = Unit(30, 0, 0, 0, 81);
    UNIT* target = Unit(4, 1, 6, 5, 82);
    ASSERT_TRUE(aircraft && target);
    // Ordered here: rolled once and kept with the aircraft.
    HIT_RECORD ordered = Hit();
    // Given locally with 1, the strike rolls into ordered; the sum check proves something was
    // rolled.
    game->Airstrike(aircraft, target, 1, &ordered);
    int32_t rolled = 0;
    for (int32_t p : ordered.power) rolled += p;
    ASSERT_GT(rolled, 0);

    // On arrival the aircraft fires with a fresh record (not local): the kept hits are applied.
    HIT_RECORD arrival = Hit();
    // Fired with 0 and an empty record: the hits kept from the order overwrite it, power for
    // power.
    game->Fire(aircraft, target, 0, 1, &arrival);
    for (int k = 0; k < DAMAGE_CATEGORIES; ++k) EXPECT_EQ(ordered.power[k], arrival.power[k]) << k;

    // A record received from another station is kept the same way.
    UNIT* second = Unit(1, 1, 9, 9, 83);
    HIT_RECORD received = Hit(DAMAGE_FRAME, 1000000);
    // Given with 0, the received record is kept unrolled, and its killing frame power destroys the
    // second target on arrival.
    game->Airstrike(aircraft, second, 0, &received);
    HIT_RECORD fresh = Hit();
    EXPECT_EQ(1, game->Fire(aircraft, second, 0, 1, &fresh));
    EXPECT_EQ(nullptr, data.FindUnit(83));
}

TEST_F(FireTest, ShotAtAnItemDamagesOrDestroysIt)
{
    Server();
    UNIT* unit = Unit(1, 0, 5, 5, 91);
    ITEM_BASE* crate = Item(1, 1, 6, 5, 92);
    ASSERT_TRUE(unit && crate);
    const int32_t cell = field.CellIndex(6, 5);
    ASSERT_EQ(crate, field.GetObjectAt(cell));
    MISSION_AIM* aim = AddAim(AIM_UNIT_DESTROYED, 92, 0);
    const int32_t ammo = unit->GetAction()->GetWeapon()->GetAmmo()->GetCurrent();

    HIT_RECORD miss = Hit();
    // A miss on an item still costs a round and makes item owner 1 hostile, as it does at a unit.
    game->FireAtItem(unit, crate, 0, &miss);
    EXPECT_EQ(crate, data.FindItem(92));
    EXPECT_EQ(ammo - 1, unit->GetAction()->GetWeapon()->GetAmmo()->GetCurrent());
    EXPECT_EQ(DIPLO_HOSTILE, diplomacy.Get(0, 1));

    // Power large enough to destroy the crate, which also frees its cell and fulfils the aim on
    // its tag.
    HIT_RECORD kill = Hit(DAMAGE_FRAME, 100000000);
    game->FireAtItem(unit, crate, 0, &kill);
    EXPECT_EQ(nullptr, data.FindItem(92));
    EXPECT_EQ(nullptr, field.GetObjectAt(cell));
    EXPECT_TRUE(aim->state & AIM_FULFILLED);
    // Two fire uses: the miss and the kill each count.
    EXPECT_EQ(2, unit->GetAction()->GetUses(ACTION_KIND_FIRE));
}

// A ground vehicle turns to face its target from centre to centre before it fires.
TEST_F(FireTest, GroundVehicleFacesItsTargetBeforeItFires)
{
    Server();
    struct Case {
        const char* where;
        int16_t dx, dy;  // target cell from the attacker's
        int16_t direction;
    };
    // The expected directions fit sixteen steps clockwise from north at 0: east 4, south 8, west
    // 12, east-north-east 3, south-west 10.
    const Case cases[] = {
        {"south", 0, 3, 8}, {"north", 0, -3, 0}, {"east", 3, 0, 4},
        {"west", -3, 0, 12}, {"east-north-east", 4, -1, 3}, {"south-west", -2, 2, 10},
    };
    uint32_t tag = 400;
    int16_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Attackers alternate between columns 5 and 17 and rows 5, 14 and 23, so the cases'
        // attackers and their targets up to four cells away never share or block a cell.
        const int16_t ax = 5 + (row % 2) * 12;
        const int16_t ay = 5 + (row / 2) * 9;
        ++row;
        UNIT* attacker = Unit(1, 0, ax, ay, ++tag);
        UNIT* target = Unit(1, 1, int16_t(ax + c.dx), int16_t(ay + c.dy), ++tag);
        ASSERT_TRUE(attacker && target);
        ASSERT_EQ(1, attacker->TestFlag20());
        // Starts facing away from the expected direction (0, or 8 when 8 is expected), so the
        // check can only pass if the unit turned.
        attacker->GetView()->SetDirection(c.direction == 8 ? 0 : 8);
        HIT_RECORD miss = Hit();
        game->Fire(attacker, target, 0, 1, &miss);
        EXPECT_EQ(c.direction, attacker->GetView()->GetDirection());
    }
}

// The damage icons over the target: a timed sprite that stays 120 frames over a ground unit and
// 10 over an aircraft, whose direction and speed it takes to keep up with it.
TEST_F(FireTest, DamageIconsShowOverTheTargetAndKeepUpWithAnAircraft)
{
    Server();
    FCFLIB_GFXOBJ icons;
    std::vector<std::unique_ptr<GFXOBJ16_SURFACE>> pictures;
    // Initialised as not owning its entries, since pictures holds the surfaces and frees them.
    ASSERT_EQ(0, static_cast<PTRARY&>(icons).Init(200, 0));   // not owning: the test frees them
    // Three pictures per damage category from DAMAGE_ICON_BASE, so every icon number the screen
    // may ask for exists.
    for (int n = DAMAGE_ICON_BASE; n < DAMAGE_ICON_BASE + 3 * DAMAGE_CATEGORIES; ++n)
        testsupport::AddLibraryPicture(icons, pictures, n, 12, 16, 0x07E0);
    // The screen draws its damage icons from this library; it is reset at the end before the local
    // library goes.
    OngameTestAccess::buttonLib(game) = &icons;

    struct Case {
        const char* what;
        int16_t type;
        int32_t frames;
    };
    const Case cases[] = {{"ground unit", 4, 120}, {"aircraft", 30, 10}};
    uint32_t tag = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UNIT* attacker = Unit(1, 0, 5, 5, ++tag);
        UNIT* target = Unit(c.type, 1, 6, 5, ++tag);
        ASSERT_TRUE(attacker && target);
        GROUND_OBJECT* view = target->GetView();
        view->PlaceAt(6 * 48, 5 * 48);
        view->SetDirection(5);
        // Direction and velocity are set so the aircraft case can check that the sprite copies
        // them.
        view->SetVelocityRaw(1.5f, -2.0f);

        HIT_RECORD hit = Hit(DAMAGE_FRAME, 100);
        EXPECT_EQ(0, game->Fire(attacker, target, 0, 1, &hit));

        TIMED_SPRITE* sprite = nullptr;
        // The last timed sprite in the object list is the icon from this shot, because the
        // previous case's sprite was removed.
        for (LIST_NODE* n = ctrl.GetList()->GetHead(); n; n = n->GetNext())
            if (auto* s = dynamic_cast<TIMED_SPRITE*>(static_cast<OBJ_BASE*>(n))) sprite = s;
        ASSERT_NE(nullptr, sprite);
        EXPECT_EQ(c.frames, sprite->GetCount());
        EXPECT_EQ(view->GetX(), sprite->GetX());
        EXPECT_EQ(view->GetY(), sprite->GetY());
        // Only aircraft icons take the target's direction and speed; a ground unit's icon is
        // checked for position and duration alone.
        if (c.type >= UNIT_FIRST_AIR_TYPE) {
            EXPECT_EQ(5, sprite->GetDirection());
            EXPECT_FLOAT_EQ(1.5f, sprite->GetVelocityX());
            EXPECT_FLOAT_EQ(-2.0f, sprite->GetVelocityY());
        }
        // Unlinked from the list and from the view before Delete, so the next case finds only its
        // own sprite and the view holds no dangling object.
        ctrl.GetList()->Remove(sprite);
        ctrl.RemoveVOD(sprite);
        sprite->Delete();
    }
    OngameTestAccess::buttonLib(game) = nullptr;
    icons.Clear();
}

// On the demo mission, with the screen's own libraries, hooks and tick.
class FireMissionTest : public testsupport::OngameTest {};

// What the screen's objects of a kind show in its view.
template <class T>
int ShownInView(ONGAME* game)
{
    // Counts objects of type T that are flagged shown and whose view object sits in the screen's
    // own view, not merely in the object list.
    int n = 0;
    for (LIST_NODE* node = GlobalData->objCtrl->GetList()->GetHead(); node; node = node->GetNext()) {
        OBJ_BASE* object = static_cast<OBJ_BASE*>(node);
        if (dynamic_cast<T*>(object) && (object->GetState() & OBJ_SHOWN) && object->GetVOD() &&
            object->GetVOD()->GetView() == OngameTestAccess::view(game))
            ++n;
    }
    return n;
}

// The weapon range and a shot's muzzle effects reach the view, not only the object list.
TEST_F(FireMissionTest, WeaponRangeAndShotEffectsAreShownInTheView)
{
    ASSERT_TRUE(game_ && game_->IsInitialised());
    UNIT* attacker = Armed(0);
    UNIT* target = AnyGround(1);
    ASSERT_TRUE(attacker && target);
    attacker->SetFlag10();
    game_->ShowWeaponRange(attacker);
    // Showing the range must put at least one timed sprite into the view.
    EXPECT_GT(ShownInView<TIMED_SPRITE>(game_), 0);

    HIT_RECORD hit = {};
    game_->Fire(attacker, target, 1, 1, &hit);
    int shown = 0;
    // Up to 40 ticks of 15 milliseconds each, giving the muzzle animation time to reach the view.
    for (int frame = 0; frame < 40 && shown == 0; ++frame) {
        plat::Sleep(15);
        game_->Tick();
        shown = ShownInView<ONESHOT_SNDANIM>(game_);
    }
    EXPECT_GT(shown, 0);
}

TEST_F(FireMissionTest, EnemyShotToPiecesLeavesItsWreckAndTheMissionGoesOn)
{
    ASSERT_TRUE(game_ && game_->IsInitialised());
    UNIT* attacker = Armed(0);
    UNIT* target = AnyGround(1);
    ASSERT_TRUE(attacker && target);
    const uint32_t tag = target->GetTag();
    const int32_t cell = target->GetCell();
    const int16_t wreckType = target->GetInfo()->wreckItem;
    WEAPON* weapon = attacker->GetAction()->GetWeapon();
    // The player looks at the target when it goes.
    game_->GetSelect()->Select(target->GetView());
    ASSERT_EQ(target->GetView(), game_->GetSelect()->GetSelectedObject());

    testsupport::ClearGameLog();
    int16_t destroyed = 0;
    // Ammo is refilled and the screen ticked between shots, since a single roll may miss; 500
    // shots bound the loop if the target never goes.
    for (int shot = 0; shot < 500 && !destroyed; ++shot) {
        weapon->GetAmmo()->Fill();
        HIT_RECORD hit = {};
        destroyed = game_->Fire(attacker, target, 1, 1, &hit);
        game_->Tick();
    }
    ASSERT_EQ(1, destroyed);
    // Each roll is written to the game log, not the program's log.
    EXPECT_TRUE(testsupport::GameLogged(LOG_ERROR, "> HIT: "));
    EXPECT_TRUE(testsupport::GameLogged(LOG_ERROR, "> POWER: "));
    EXPECT_EQ(nullptr, GlobalData->FindUnit(tag));
    EXPECT_EQ(nullptr, game_->GetSelect()->GetSelectedObject());
    // Only unit types with a wreck item leave one on their cell.
    if (wreckType != 0) {
        GAME_OBJ* left = game_->GetGamefeld()->GetObjectAt(cell);
        ASSERT_NE(nullptr, left);
        ASSERT_EQ(GAME_OBJ::KIND_ITEM, left->GetKind());
        EXPECT_EQ(wreckType, static_cast<ITEM_BASE*>(left)->GetType());
        // The wreck takes the first remains tag, so this must be the mission's first wreck.
        EXPECT_EQ(uint32_t(ONGAME_FIRST_REMAINS_TAG), static_cast<ITEM_BASE*>(left)->GetTag());
    }
    // The explosions, damage effects and icons play out on the screen's own objects.
    for (int i = 0; i < 50; ++i) game_->Tick();
    EXPECT_EQ(DIPLO_HOSTILE, GlobalData->diplomacy->Get(0, 1));
}

} // namespace
