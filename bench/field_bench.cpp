// The battlefield model's per-frame and per-order costs:
// - ReachArea at range 128 and FindPath corner to corner on a 32 x 32 field with mixed terrain
//   and a few walls, each beside a plain breadth-first search over the same cells;
// - the object controller's ProcessFrame and CheckAllVisible over 300 objects;
// - a tile step of the map (one overlapping self-blit plus a row of tiles) beside redrawing the
//   whole 10 x 9 tile window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "blmem.h"
#include "display.h"
#include "fcflib.h"
#include "gamefeld.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "map.h"
#include "objbase.h"
#include "objctrl.h"
#include "womview.h"

namespace {

const int8_t kCosts[16] = {10, 15, 20, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
enum : uint32_t { REACH = 2, VISIT = 8 };

// The memory table, once, before anything allocates from it.
bool BaseLib()
{
    static const bool ready = BL_InitBaseLib(65536) == 0;
    return ready;
}

struct Field {
    bool ready = BaseLib();
    GAMEFELD_BASE field{1024, 32, 32};
    FIELD_OBJ walker{1, -1, -1};
    Field()
    {
        walker.terrainMask = 7;
        for (int32_t i = 0; i < 1024; ++i) {
            const int x = i % 32, y = i / 32;
            // Ground, rough and swamp in bands; walls with gaps every eighth column.
            field.CellAt(i)->terrain = 1u << ((x / 3 + y / 5) % 3);
            if (x % 8 == 6 && y % 10 != 4) field.CellAt(i)->mark = GAMEFELD_EXCLUDED;
        }
    }
};

Field& TheField()
{
    static Field f;
    return f;
}

void BM_ReachArea128(benchmark::State& state)
{
    Field& f = TheField();
    for (auto _ : state) {
        MAPPOS_LIST* list = f.field.ReachArea(&f.walker, 0, 128, REACH, 1, kCosts);
        benchmark::DoNotOptimize(list);
        delete list;
    }
}
BENCHMARK(BM_ReachArea128);

// Reference: breadth-first search over the same enterable cells, no costs.
void BM_ReachAreaReferenceBfs(benchmark::State& state)
{
    Field& f = TheField();
    std::vector<int32_t> queue(1024);
    std::vector<uint8_t> seen(1024);
    for (auto _ : state) {
        std::fill(seen.begin(), seen.end(), 0);
        size_t head = 0, tail = 0;
        queue[tail++] = 0;
        seen[0] = 1;
        while (head < tail) {
            const int32_t c = queue[head++];
            const int x = c % 32, y = c / 32;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx | dy) == 0 || nx < 0 || ny < 0 || nx >= 32 || ny >= 32) continue;
                    const int32_t n = nx + ny * 32;
                    if (seen[n] || (f.field.CellAt(n)->mark & GAMEFELD_EXCLUDED)) continue;
                    seen[n] = 1;
                    queue[tail++] = n;
                }
        }
        benchmark::DoNotOptimize(tail);
    }
}
BENCHMARK(BM_ReachAreaReferenceBfs);

void BM_FindPathCornerToCorner(benchmark::State& state)
{
    Field& f = TheField();
    delete f.field.ReachArea(&f.walker, 0, 128, REACH, 1, kCosts);
    f.field.CellAt(0)->mark |= REACH;
    MAPPOS_LIST* check = f.field.FindPath(&f.walker, 0, 1023, REACH, VISIT);
    if (!check) {
        state.SkipWithError("no path");
        return;
    }
    state.counters["steps"] = double(check->GetSize() - 1);
    delete check;
    for (auto _ : state) {
        MAPPOS_LIST* path = f.field.FindPath(&f.walker, 0, 1023, REACH, VISIT);
        benchmark::DoNotOptimize(path);
        delete path;
    }
}
BENCHMARK(BM_FindPathCornerToCorner);

// One display, a view and a 24 x 24 map with a part library of 64 x 64 tiles.
struct Scene {
    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE tiles, screen, sprite;
    FCFLIB_GFXOBJ parts;
    WOM_VIEW_GFX* view = nullptr;
    SCROLL_MAP* map = nullptr;
    OBJ_CTRL* ctrl = nullptr;

    Scene()
    {
        BaseLib();
        InitDirectionTables();
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        tiles.Create(0, 0, 640, 576, GFXSYS_MEM_SYSTEM);
        screen.Create(0, 0, 640, 480, GFXSYS_MEM_SYSTEM);
        sprite.Create(0, 0, 48, 48, GFXSYS_MEM_SYSTEM);
        sprite.Clear(0x07E0);
        parts.Init(576, FCF_OWNED, nullptr, 0);
        for (int i = 0; i < 576; ++i) {
            GFXOBJ16_SURFACE* part = new GFXOBJ16_SURFACE;
            part->Create(0, 0, 64, 64, GFXSYS_MEM_SYSTEM);
            part->Clear(uint16_t(i * 97 + 1));
            parts.SetAt(i, part);
        }
        view = new WOM_VIEW_GFX(sys, 4, 0, 0, 640, 576, &screen, &tiles);
        map = new SCROLL_MAP(view, 24, 24, 5, 5);
        map->SetTarget(&tiles);
        map->SetPartLib(&parts);
        map->SetDefaultParts();
        map->SetOffset(64, 64);
        map->DrawVisible();
        ctrl = new OBJ_CTRL(view, map);
        // 300 objects over the whole battlefield: a third moving, a third turning as well.
        for (int i = 0; i < 300; ++i) {
            OBJ_BASE* o = ctrl->CreateObject(&sprite);
            o->PlaceAt((i * 131) % 1536, (i * 71) % 1536);
            if (i % 3 == 1) o->SetVelocityEndless(0.7f, -0.3f);
            if (i % 3 == 2) {
                o->SetVelocityEndless(-0.4f, 0.9f);
                o->StartTurn(8, 0.25f);
            }
            ctrl->GetList()->Append(o);
        }
        ctrl->CheckAllVisible();
    }
};

Scene& TheScene()
{
    static Scene s;
    return s;
}

void BM_ProcessFrame300(benchmark::State& state)
{
    Scene& s = TheScene();
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.ctrl->ProcessFrame(nullptr, 0, nullptr));
        if (++frame == 64) {
            // Keep the turners turning.
            frame = 0;
            int i = 0;
            for (LIST_NODE* n = s.ctrl->GetList()->GetHead(); n; n = n->GetNext(), ++i)
                if (i % 3 == 2) static_cast<OBJ_BASE*>(n)->StartTurn(int16_t((i + frame) & 15), 0.25f);
        }
    }
}
BENCHMARK(BM_ProcessFrame300);

void BM_CheckAllVisible300(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) benchmark::DoNotOptimize(s.ctrl->CheckAllVisible());
}
BENCHMARK(BM_CheckAllVisible300);

// A tile step down and one up per two iterations: each is one self-blit and a row of 10 tiles.
void BM_MapTileStep(benchmark::State& state)
{
    Scene& s = TheScene();
    bool down = true;
    for (auto _ : state) {
        s.map->SetOffset(64, down ? 128 : 0);
        s.map->Scroll(&s.tiles, 0, down ? 8 : -8);
        down = !down;
    }
    s.map->SetTileScroll(5, 5);
    s.map->SetOffset(64, 64);
}
BENCHMARK(BM_MapTileStep);

// Its parts: the overlapping self-blit of 640 x 512 pixels, and the view taking the new tile
// picture as its background (a 640 x 576 copy every tile step does).
void BM_MapSelfBlitOnly(benchmark::State& state)
{
    Scene& s = TheScene();
    plat::Rect src{0, 64, 640, 576};
    for (auto _ : state) benchmark::DoNotOptimize(s.tiles.GetSurface()->BltFast(0, 0, s.tiles.GetSurface(), &src, plat::DDBLTFAST_WAIT));
}
BENCHMARK(BM_MapSelfBlitOnly);

void BM_MapViewBackgroundOnly(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) s.view->RedrawBackground();
}
BENCHMARK(BM_MapViewBackgroundOnly);

// Reference: drawing the whole 10 x 9 window instead, and the view's background copy.
void BM_MapFullRedrawReference(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.map->DrawVisible();
        s.view->RedrawBackground();
    }
}
BENCHMARK(BM_MapFullRedrawReference);

} // namespace
