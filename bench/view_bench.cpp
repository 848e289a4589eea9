// One update of the battle view beside memcpy of its drawing surface:
// - the view as the game makes it: 4 layers, a 640 x 576 drawing surface, the visible part
//   (0, 0, 480, 428) shown at (7, 7) on the display's drawing screen;
// - 100 keyed sprites of 48 to 64 pixels spread over the surface and its layers, every one moved by
//   a pixel before each update (so each update erases 100 old places, draws 100 new ones and copies
//   the visible part to the screen);
// - the reference: memcpy of the whole 640 x 576 surface (737,280 bytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "blmem.h"
#include "gfxobj16.h"
#include "gfxsys.h"
#include "womview.h"

namespace {

constexpr int kW = 640, kH = 576;
constexpr int kSprites = 100;
constexpr size_t kSurfaceBytes = size_t(kW) * kH * 2;

struct ViewScene {
    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE background;
    GFXOBJ16_SURFACE pictures[kSprites];
    WOM_VOD_SPRITE* sprites[kSprites] = {};
    WOM_VIEW_GFX* view = nullptr;

    ViewScene()
    {
        BL_InitBaseLib(8192);
        sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
        background.Create(0, 0, kW, kH, GFXSYS_MEM_SYSTEM);
        if (background.BeginDraw()) {
            for (int y = 0; y < kH; ++y)
                background.DrawHLine(0, int16_t(y), kW, uint16_t(y * 37 + 1));
            background.EndDraw();
        }
        view = KNEW WOM_VIEW_GFX(sys, 4, 0, 0, kW, kH, sys ? sys->drawScreen : nullptr, &background);
        view->SetViewRect(0, 0, 480, 428);
        view->SetScreenPosition(7, 7);
        view->SetBackground(&background);
        for (int i = 0; i < kSprites; ++i) {
            const int size = 48 + (i * 7) % 17;   // 48 .. 64
            GFXOBJ16_SURFACE& p = pictures[i];
            p.Create(0, 0, uint16_t(size), uint16_t(size), GFXSYS_MEM_SYSTEM);
            if (p.BeginDraw()) {
                // A disc: the corners are colour 0, transparent, as in a unit sprite.
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x) {
                        const int dx = x - size / 2, dy = y - size / 2;
                        const bool inside = dx * dx + dy * dy <= (size / 2) * (size / 2);
                        p.DrawPixel(int16_t(x), int16_t(y), inside ? uint16_t(0xF81F + i) : uint16_t(0));
                    }
                p.EndDraw();
            }
            const int16_t x = int16_t((i % 10) * 60 + 4);
            const int16_t y = int16_t((i / 10) * 54 + 4);
            sprites[i] = KNEW WOM_VOD_SPRITE(&p, x, y, uint8_t(i % 4));
            view->AddVOD(sprites[i]);
        }
        view->Update();
    }
    bool Ok() const { return sys && view && view->IsOk() && view->GetSurface(); }
};

ViewScene& TheScene()
{
    static ViewScene scene;
    return scene;
}

void BM_Memcpy_ViewSurface(benchmark::State& state)
{
    std::vector<uint8_t> a(kSurfaceBytes, 1), b(kSurfaceBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kSurfaceBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSurfaceBytes));
}
BENCHMARK(BM_Memcpy_ViewSurface)->Unit(benchmark::kMillisecond);

void BM_ViewUpdate_100Sprites(benchmark::State& state)
{
    ViewScene& s = TheScene();
    if (!s.Ok()) {
        state.SkipWithError("no view");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        // Back and forth by a pixel, so the sprites stay where they were placed.
        const int16_t d = (step++ & 1) ? -1 : 1;
        for (WOM_VOD_SPRITE* sprite : s.sprites)
            sprite->MoveBy(d, d);
        s.view->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSprites);
}
BENCHMARK(BM_ViewUpdate_100Sprites)->Unit(benchmark::kMillisecond);

} // namespace
