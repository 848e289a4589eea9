// The battlefield model's per-frame and per-order costs:
// - ReachArea at range 128 and FindPath corner to corner on a 32 x 32 field with mixed terrain
//   and a few walls, each beside a plain breadth-first search over the same cells;
// - on the largest field (128 x 128, the same terrain and walls): ReachArea at range 8 beside a
//   Dijkstra search over the same cells and costs, and FindPath to a goal it cannot reach (so
//   every reachable cell is visited) beside a textbook A* with a binary heap;
// - the object controller's ProcessFrame and CheckAllVisible over 300 objects;
// - a tile step of the map (one overlapping self-blit plus a row of tiles) beside redrawing the
//   whole 10 x 9 tile window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <queue>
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

// The largest field: the same bands and walls as above, and a goal walled in on the far side.
struct BigField {
    enum : int32_t { SIDE = 128, CELLS = SIDE * SIDE, GOAL = CELLS - 1, MIDDLE = 64 + 64 * SIDE };
    bool ready = BaseLib();
    GAMEFELD_BASE field{1024, SIDE, SIDE};
    FIELD_OBJ walker{1, -1, -1};
    BigField()
    {
        walker.terrainMask = 7;
        for (int32_t i = 0; i < CELLS; ++i) {
            const int x = i % SIDE, y = i / SIDE;
            GAMEFELD_CELL* c = field.CellAt(i);
            c->terrain = 1u << ((x / 3 + y / 5) % 3);
            c->mark = (x % 8 == 6 && y % 10 != 4) ? uint32_t(GAMEFELD_EXCLUDED) : uint32_t(REACH);
            if (x >= SIDE - 3 && y >= SIDE - 3 && i != GOAL) c->mark = GAMEFELD_EXCLUDED;
        }
    }
    bool Enterable(int32_t n) { return !(field.CellAt(n)->mark & GAMEFELD_EXCLUDED); }
};

BigField& TheBigField()
{
    static BigField f;
    return f;
}

void BM_ReachArea8On128(benchmark::State& state)
{
    BigField& f = TheBigField();
    int64_t cells = 0;
    for (auto _ : state) {
        MAPPOS_LIST* list = f.field.ReachArea(&f.walker, BigField::MIDDLE, 8, 4, 1, kCosts);
        cells = list ? list->Count() : 0;
        benchmark::DoNotOptimize(list);
        delete list;
    }
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_ReachArea8On128);

// Reference: Dijkstra over the same cells with the same costs and movement; its scratch is reset
// over the cells it touched only.
void BM_ReachArea8On128_ReferenceDijkstra(benchmark::State& state)
{
    BigField& f = TheBigField();
    std::vector<int32_t> left(BigField::CELLS, -1);
    std::vector<int32_t> touched;
    std::vector<uint32_t> terrain(BigField::CELLS);
    std::vector<uint8_t> open(BigField::CELLS);
    for (int32_t i = 0; i < BigField::CELLS; ++i) {
        terrain[size_t(i)] = f.field.CellAt(i)->terrain;
        open[size_t(i)] = f.Enterable(i) && (terrain[size_t(i)] & f.walker.terrainMask);
    }
    using Item = std::pair<int32_t, int32_t>;  // movement left, cell
    int64_t cells = 0;
    for (auto _ : state) {
        for (int32_t c : touched) left[size_t(c)] = -1;
        touched.clear();
        std::priority_queue<Item> queue;
        left[BigField::MIDDLE] = 80;
        touched.push_back(BigField::MIDDLE);
        queue.push({80, BigField::MIDDLE});
        while (!queue.empty()) {
            const auto [have, c] = queue.top();
            queue.pop();
            if (have < left[size_t(c)]) continue;
            const int x = c % BigField::SIDE, y = c / BigField::SIDE;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx | dy) == 0 || nx < 0 || ny < 0 || nx >= BigField::SIDE || ny >= BigField::SIDE) continue;
                    const int32_t n = nx + ny * BigField::SIDE;
                    if (!open[size_t(n)]) continue;
                    const int32_t rest = have - kCosts[__builtin_ctz(terrain[size_t(n)])];
                    if (rest < 0 || rest <= left[size_t(n)]) continue;
                    if (left[size_t(n)] < 0) touched.push_back(n);
                    left[size_t(n)] = rest;
                    queue.push({rest, n});
                }
        }
        cells = int64_t(touched.size()) - 1;
        benchmark::DoNotOptimize(touched.data());
    }
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_ReachArea8On128_ReferenceDijkstra);

void BM_FindPathUnreachable128(benchmark::State& state)
{
    BigField& f = TheBigField();
    for (auto _ : state) {
        MAPPOS_LIST* path = f.field.FindPath(&f.walker, 0, BigField::GOAL, REACH, VISIT);
        if (path) state.SkipWithError("the goal is reachable");
        delete path;
    }
}
BENCHMARK(BM_FindPathUnreachable128);

// Reference: A* with g = steps, h = the larger axis distance (exact on an empty field), a binary
// heap and closed cells in an array cleared per search.
void BM_FindPathUnreachable128_ReferenceAStar(benchmark::State& state)
{
    BigField& f = TheBigField();
    std::vector<uint8_t> allowed(BigField::CELLS);
    for (int32_t i = 0; i < BigField::CELLS; ++i) allowed[size_t(i)] = (f.field.CellAt(i)->mark & REACH) != 0;
    std::vector<int32_t> g(BigField::CELLS);
    std::vector<int32_t> parent(BigField::CELLS);
    std::vector<uint8_t> closed(BigField::CELLS);
    const int gx = BigField::GOAL % BigField::SIDE, gy = BigField::GOAL / BigField::SIDE;
    using Item = std::pair<int32_t, int32_t>;  // -(g + h), cell
    int64_t visited = 0;
    for (auto _ : state) {
        std::fill(closed.begin(), closed.end(), 0);
        std::fill(g.begin(), g.end(), INT32_MAX);
        std::priority_queue<Item> open;
        g[0] = 0;
        open.push({0, 0});
        bool found = false;
        visited = 0;
        while (!open.empty()) {
            const int32_t c = open.top().second;
            open.pop();
            if (closed[size_t(c)]) continue;
            closed[size_t(c)] = 1;
            ++visited;
            if (c == BigField::GOAL) {
                found = true;
                break;
            }
            const int x = c % BigField::SIDE, y = c / BigField::SIDE;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx | dy) == 0 || nx < 0 || ny < 0 || nx >= BigField::SIDE || ny >= BigField::SIDE) continue;
                    const int32_t n = nx + ny * BigField::SIDE;
                    if (!allowed[size_t(n)] || closed[size_t(n)] || g[size_t(c)] + 1 >= g[size_t(n)]) continue;
                    g[size_t(n)] = g[size_t(c)] + 1;
                    parent[size_t(n)] = c;
                    const int h = std::max(std::abs(gx - nx), std::abs(gy - ny));
                    open.push({-(g[size_t(n)] + h), n});
                }
        }
        if (found) state.SkipWithError("the goal is reachable");
        benchmark::DoNotOptimize(parent.data());
    }
    state.counters["visited"] = double(visited);
}
BENCHMARK(BM_FindPathUnreachable128_ReferenceAStar);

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
