/*
 * Checks how OBJ_CTRL keeps a list of placed objects, decides which touch the map's visible
 * window, and gives those VODs in a four-layer graphics view. It also checks the per-frame pass
 * (turn, move, frame hook, timers, deaths) and the hit and collision queries. The fixture builds,
 * in order, the graphics system, the surfaces, the view, the map and the controller, and tears
 * them down in reverse. Probe and DeathCounter record the callbacks the controller makes.
 */
#include "objctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clone.h"
#include "display.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "libtest.h"
#include "map.h"
#include "objbase.h"
#include "testsupport.h"
#include "womview.h"

namespace {
// Registering at static initialisation sets the library environment up before any test here and
// tears it down after them all; gtest owns the object.
testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new testsupport::LibEnvironment);

// Records what the frame pass did to it, in order.
class Probe : public OBJ_BASE {
public:
    explicit Probe(std::vector<std::string>* log = nullptr, int* deleted = nullptr) : m_log(log), m_deleted(deleted) {}
    ~Probe() override
    {
        if (m_deleted) ++*m_deleted;
    }
    void OnTurned(void*) override { Note("turned"); }
    void OnMoved(int32_t) override { Note("moved"); }
    void OnFrame() override { Note("frame"); }
    void Note(const char* what)
    {
        if (m_log) m_log->push_back(what);
        ++events;
    }
    int events = 0;

private:
    std::vector<std::string>* m_log;
    int* m_deleted;
};

// A controller with neither view nor map that only collects what OnObjectDied receives, enough for
// frame passes that show nothing.
class DeathCounter : public OBJ_CTRL {
public:
    DeathCounter() : OBJ_CTRL(nullptr, nullptr) {}
    void OnObjectDied(OBJ_BASE* object) override { died.push_back(object); }
    std::vector<OBJ_BASE*> died;
};

class ObjCtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitDirectionTables();
        testsupport::ClearLog();
        plat::SetDisplay555(false);
        GFXSYS_Flag565 = 1;
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        ASSERT_NE(nullptr, sys);
        ASSERT_EQ(0, picture.Create(0, 0, 48, 48, GFXSYS_MEM_SYSTEM));
        ASSERT_EQ(0, background.Create(0, 0, 640, 576, GFXSYS_MEM_SYSTEM));
        ASSERT_EQ(0, screen.Create(0, 0, 640, 480, GFXSYS_MEM_SYSTEM));
        // Four layers, which InView sums, over a view as large as the 640 x 576 background.
        view = new WOM_VIEW_GFX(sys, 4, 0, 0, 640, 576, &screen, &background);
        ASSERT_TRUE(view->IsOk());
        map = new MAP_BASE(24, 24, 2, 1);  // window 128..1664 x 64..1600
        ctrl = new OBJ_CTRL(view, map);
        ASSERT_TRUE(ctrl->IsInitialised());
    }
    void TearDown() override
    {
        // Reverse order of creation: the controller goes before the view and map it was built on,
        // and the graphics system goes after its surfaces.
        delete ctrl;
        delete map;
        delete view;
        picture.Free();
        background.Free();
        screen.Free();
        GFXSYS_Remove(sys);
    }
    // Every object gets the 48 x 48 picture, so its box spans x..x+47 and y..y+47. Extra arguments
    // go to T's constructor. The list takes the object, and RemoveAll and the controller's
    // destruction delete it, as the deletion counts below show.
    template <class T = Probe, class... A>
    T* Add(int32_t x, int32_t y, uint32_t stateBits = 0, A... args)
    {
        T* o = new T(args...);
        o->SetGfxObj(&picture);
        o->PlaceAt(x, y);
        o->SetStateBits(stateBits);
        ctrl->GetList()->Append(o);
        return o;
    }
    uint32_t InView() const
    {
        uint32_t n = 0;
        for (int l = 0; l < 4; ++l) n += view->GetLayer(l)->GetCount();
        return n;
    }

    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE picture, background, screen;
    WOM_VIEW_GFX* view = nullptr;
    MAP_BASE* map = nullptr;
    OBJ_CTRL* ctrl = nullptr;
};

// With the window at 128..1664 x 64..1600 and a 48-pixel box, any touching pixel makes an object
// visible. At x = 80 the right edge reaches 80 + 48 = 128 and the object is shown; at x = 79 the
// edge stops at 127 and it is not. y = 16 and y = 15 behave the same against 64.
TEST_F(ObjCtrlTest, VisibilityAtTheWindowEdges)
{
    struct Case {
        int32_t x, y;
        bool visible;
    } cases[] = {
        {128, 64, true},     {1663, 1599, true}, {1664, 100, false}, {100, 1600, false},
        {118, 100, true},    // through its bottom-right corner
        {80, 100, true},     // bottom-right corner exactly on the left edge
        {79, 100, false},    {200, 15, false}, {200, 16, true},
        {3000, 3000, false},
    };
    for (const Case& c : cases) {
        Probe* o = Add(c.x, c.y);
        // CheckVisible gives 2 when the object is shown and 0 when it is not; a shown VOD sits at
        // world position minus the window origin.
        EXPECT_EQ(c.visible ? 2 : 0, ctrl->CheckVisible(o)) << c.x << "," << c.y;
        EXPECT_EQ(c.visible, (o->GetState() & OBJ_SHOWN) != 0) << c.x << "," << c.y;
        if (c.visible) {
            ASSERT_NE(nullptr, o->GetVOD());
            EXPECT_EQ(c.x - 128, o->GetVOD()->GetX());
            EXPECT_EQ(c.y - 64, o->GetVOD()->GetY());
        }
    }
}

// Hiding takes two steps. CheckAllVisible marks a now-hidden object OBJ_TOHIDE and parks its VOD
// at OBJ_OFFMAP, and only RemoveHiddenVODs frees that VOD. An OBJ_ALWAYSSHOWN object stays shown
// wherever it is.
TEST_F(ObjCtrlTest, HidingParksTheVODAndShowingMakesANewOne)
{
    Probe* o = Add(300, 300);
    Probe* fixed = Add(300, 300, OBJ_ALWAYSSHOWN);
    EXPECT_EQ(2, ctrl->CheckAllVisible());
    EXPECT_EQ(2u, InView());

    o->PlaceAt(5000, 300);
    fixed->PlaceAt(5000, 300);
    EXPECT_EQ(2, ctrl->CheckAllVisible());
    EXPECT_TRUE(o->GetState() & OBJ_TOHIDE);
    EXPECT_EQ(OBJ_OFFMAP, o->GetVOD()->GetX());
    EXPECT_EQ(OBJ_OFFMAP, o->GetVOD()->GetY());
    EXPECT_FALSE(fixed->GetState() & OBJ_TOHIDE);

    ctrl->RemoveHiddenVODs();
    EXPECT_EQ(nullptr, o->GetVOD());
    EXPECT_FALSE(o->GetState() & (OBJ_SHOWN | OBJ_TOHIDE | OBJ_HASVOD));
    EXPECT_EQ(1u, InView());

    o->PlaceAt(400, 400);
    EXPECT_EQ(2, ctrl->CheckVisible(o));
    ASSERT_NE(nullptr, o->GetVOD());
    EXPECT_EQ(2u, InView());
}

// Timed sprites and effect animations bring their own VOD: the visibility test shows that one.
TEST_F(ObjCtrlTest, ObjectsThatBringTheirOwnVODAreShownWithIt)
{
    auto* own = new GFXOBJ16_SURFACE;
    ASSERT_EQ(0, own->Create(0, 0, 16, 16, GFXSYS_MEM_SYSTEM));
    auto* sprite = new TIMED_SPRITE(own, 3, 400, 300, 10);
    // The sprite makes its VOD on construction, before it is in the list or on a view, placed at
    // 400,300 as the position checks show.
    WOM_VOD* made = sprite->GetVOD();
    ASSERT_NE(nullptr, made);
    ctrl->GetList()->Append(sprite);
    EXPECT_EQ(2, ctrl->CheckVisible(sprite));
    EXPECT_EQ(made, sprite->GetVOD());
    EXPECT_EQ(view, made->GetView());
    EXPECT_EQ(400 - 128, made->GetX());
    EXPECT_EQ(300 - 64, made->GetY());
    EXPECT_EQ(1u, InView());

    // A plain object that still holds a VOD when it is shown again gets a new one, once in the view.
    Probe* o = Add(300, 300);
    // CreateVOD gives the object a VOD outside the view; the view count then rises by only one, so
    // that VOD is not added beside the new one.
    ASSERT_EQ(0, o->CreateVOD(0, 0));
    EXPECT_EQ(2, ctrl->CheckVisible(o));
    EXPECT_EQ(2u, InView());
}

// The cases show the preference order. A marker beats any other object whichever comes first, and
// a crew marker beats a move marker. Otherwise the first clickable object in list order wins, even
// one with no game object or an unknown kind.
TEST_F(ObjCtrlTest, MarkerPreferringHitTest)
{
    GAME_OBJ unit(GAME_OBJ::KIND_UNIT), item(GAME_OBJ::KIND_ITEM), move(GAME_OBJ::KIND_MARKER_MOVE),
        crew(GAME_OBJ::KIND_MARKER_CREW), bad(10);
    struct Case {
        std::vector<GAME_OBJ*> objects;  // all at the same place, in list order
        int expected;                    // index of the object found, -1 none
    } cases[] = {
        {{&move, &unit}, 0},
        {{&unit, &move}, 1},
        {{&move, &crew}, 1},
        {{&unit, &item}, 0},
        {{nullptr, &unit}, 0},
        {{&unit, nullptr, &crew, &unit}, 2},
        {{&unit, &bad}, 0},
        {{}, -1},
    };
    for (const Case& c : cases) {
        ctrl->RemoveAll();
        std::vector<OBJ_BASE*> made;
        for (GAME_OBJ* g : c.objects) {
            Probe* o = Add(500, 500, OBJ_CLICKABLE);
            o->game_obj = g;
            made.push_back(o);
        }
        Add(500, 500);  // not clickable: never found
        OBJ_BASE* expected = c.expected < 0 ? nullptr : made[size_t(c.expected)];
        EXPECT_EQ(expected, ctrl->FindObjectAt(520, 520)) << "case with " << c.objects.size() << " objects";
        // The base-class search ignores kinds and returns the first clickable object at the point.
        EXPECT_EQ(c.objects.empty() ? nullptr : made[0], ctrl->OBJ_CTRL_BASE::FindObjectAt(520, 520));
        // Boxes are half-open: 500 + 48 = 548 is already outside.
        EXPECT_EQ(nullptr, ctrl->FindObjectAt(548, 520));  // right edge is outside
    }
}

TEST_F(ObjCtrlTest, TurnsBeforeMovingInOneFrame)
{
    std::vector<std::string> log;
    // StartTurn at 1.5 reaches direction 1 within this one frame, and the endless velocity of 2
    // moves x from 300 to 302 in the same pass.
    Probe* o = Add(300, 300, 0, &log, nullptr);
    o->StartTurn(1, 1.5f);
    o->SetVelocityEndless(2.0f, 0.0f);
    o->EnableFrameHook();
    EXPECT_EQ(2, ctrl->ProcessFrame(nullptr, 0, nullptr));
    EXPECT_EQ((std::vector<std::string>{"turned", "moved", "frame"}), log);
    EXPECT_EQ(302, o->GetX());
    EXPECT_EQ(1, o->GetDirection());
}

// Deaths take two passes. The first calls OnObjectDied only for objects with OBJ_TYPE_REPORTDEATH,
// shifts a dead object by OBJ_OFFMAP, and marks it OBJ_DEAD and OBJ_TOHIDE with OBJ_KILL cleared.
// The second pass deletes it, and b, killed twice, is still reported and deleted only once.
TEST_F(ObjCtrlTest, KilledObjectsMoveAwayThenGoAndTheFollowerStillRuns)
{
    int deleted = 0;
    DeathCounter deaths;
    Probe* a = new Probe(nullptr, &deleted);
    Probe* b = new Probe(nullptr, &deleted);
    Probe* c = new Probe(nullptr, &deleted);
    for (Probe* p : {a, b, c}) {
        p->PlaceAt(100, 100);
        deaths.GetList()->Append(p);
    }
    a->SetTypeFlags(OBJ_TYPE_REPORTDEATH);
    c->EnableFrameHook();
    a->Kill();
    b->Kill();
    b->Kill();

    EXPECT_EQ(2, deaths.ProcessFrame(nullptr, 0, nullptr));
    EXPECT_EQ(std::vector<OBJ_BASE*>{a}, deaths.died);
    EXPECT_EQ(100 + OBJ_OFFMAP, a->GetX());
    EXPECT_TRUE(b->GetState() & OBJ_DEAD);
    EXPECT_TRUE(b->GetState() & OBJ_TOHIDE);
    EXPECT_FALSE(b->GetState() & OBJ_KILL);
    EXPECT_EQ(1, c->events);

    a->Kill();  // dead already: nothing
    EXPECT_FALSE(a->GetState() & OBJ_KILL);
    deaths.ProcessFrame(nullptr, 0, nullptr);
    EXPECT_EQ(2, deleted);
    EXPECT_EQ(1u, deaths.GetList()->GetCount());
    EXPECT_EQ(2, c->events);  // the object after two deleted ones still had its frame
    EXPECT_EQ(1u, deaths.died.size());
}

class Hooked : public Probe {
public:
    int16_t TimerHook() override { return 2; }
};

// With a count of 2 the timer fires on the third pass. That pass returns the 2 TimerHook gave and
// clears OBJ_TIMER.
TEST_F(ObjCtrlTest, TimerThroughTheFramePass)
{
    Probe* o = Add(300, 300);
    o->StartTimer(2, new Hooked);
    EXPECT_EQ(0, ctrl->ProcessFrame(nullptr, 0, nullptr));
    EXPECT_EQ(0, ctrl->ProcessFrame(nullptr, 0, nullptr));
    EXPECT_EQ(2, ctrl->ProcessFrame(nullptr, 0, nullptr));
    EXPECT_FALSE(o->GetState() & OBJ_TIMER);
}

TEST_F(ObjCtrlTest, ScrollRepositionCollisionAndRemoveAll)
{
    int deleted = 0;
    Probe* a = Add(300, 300, OBJ_COLLIDABLE, nullptr, &deleted);
    Probe* b = Add(340, 340, OBJ_COLLIDABLE, nullptr, &deleted);
    Probe* far = Add(5000, 5000, OBJ_COLLIDABLE, nullptr, &deleted);
    ctrl->CheckAllVisible();
    // Boxes 300..347 and 340..387 overlap, so a and b find each other in either direction, while
    // far overlaps nothing.
    EXPECT_EQ(b, ctrl->FindCollision(a));
    EXPECT_EQ(a, ctrl->FindCollision(b));
    EXPECT_EQ(nullptr, ctrl->FindCollision(far));

    // ScrollAll shifts only the VODs, to 300 - 128 - 64 = 108, and RepositionAll puts them back at
    // world minus window, 172. Both set OBJCTRL_ALLMOVED; the reset in between shows that
    // RepositionAll sets it itself.
    ctrl->ScrollAll(-64, 0);
    EXPECT_EQ(300 - 128 - 64, a->GetVOD()->GetX());
    EXPECT_TRUE(ctrl->Flags().TestFlags(OBJCTRL_ALLMOVED));
    ctrl->Flags().ResetFlags();
    ctrl->RepositionAll();
    EXPECT_EQ(300 - 128, a->GetVOD()->GetX());
    EXPECT_TRUE(ctrl->Flags().TestFlags(OBJCTRL_ALLMOVED));

    ctrl->RemoveAll();
    EXPECT_EQ(3, deleted);
    EXPECT_EQ(0u, InView());
    EXPECT_EQ(0u, ctrl->GetList()->GetCount());
}

TEST_F(ObjCtrlTest, CreateObjectAndDestruction)
{
    // CreateObject returns a sprite on layer 3 without listing it, so the caller disposes of it
    // with Delete.
    OBJ_BASE* o = ctrl->CreateObject(&picture);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(OBJ_TYPE_SPRITE, o->GetTypeFlags());
    EXPECT_EQ(3, o->GetLayer());
    EXPECT_EQ(0u, ctrl->GetList()->GetCount());
    o->Delete();

    int deleted = 0;
    OBJ_CTRL* other = new OBJ_CTRL(nullptr, nullptr);
    Probe* p = new Probe(nullptr, &deleted);
    other->GetList()->Append(p);
    other->Exit();  // only clears the flag
    EXPECT_FALSE(other->IsInitialised());
    EXPECT_EQ(1u, other->GetList()->GetCount());
    // Deleting the controller deletes the objects still in its list.
    delete other;
    EXPECT_EQ(1, deleted);
}
} // namespace
