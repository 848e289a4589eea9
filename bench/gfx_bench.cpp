// Blits and the pixel conversion beside memcpy of the same bytes (the physical limit):
// - a full 640 x 480 opaque blit (surface to surface, and memory picture to surface);
// - 100 colour-keyed 48 x 48 sprite blits (surface to surface, and memory picture to surface),
//   and a colour-keyed 640 x 480 overlay, half of it transparent in blocks, each beside SDL's
//   run-length blit of the same pixels (SDL_RLEACCEL: transparent runs skipped, opaque runs
//   copied, from a form SDL encodes once per picture);
// - the 565 to 555 conversion of a 640 x 480 picture;
// - clearing the 640 x 480 back buffer (colour 0, and a colour whose two bytes differ) beside
//   memset of the same bytes.
// Each case reports bytes per second over the pixels it moves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "blmem.h"
#include "gfxobj16.h"
#include "gfxsys.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kSprite = 48, kSprites = 100;
constexpr size_t kScreenBytes = size_t(kW) * kH * 2;
constexpr size_t kSpriteBytes = size_t(kSprite) * kSprite * 2;

// One display system for every case, and the pictures the cases draw with.
struct Scene {
    GfxSystem* sys = nullptr;
    GFXOBJ16_SURFACE screenPicture;   // 640 x 480, opaque
    GFXOBJ16_SURFACE target;          // 640 x 480 off-screen target
    GFXOBJ16_SURFACE sprite;          // 48 x 48, half of it colour 0
    GFXOBJ16_MEMORY screenMemory;
    GFXOBJ16_MEMORY spriteMemory;

    Scene()
    {
        BL_InitBaseLib(8192);
        sys = GFXSYS_Init(nullptr, kW, kH, 16, GFXSYS_INIT_DOUBLEBUFFER);
        screenMemory.Create(0, 0, kW, kH);
        for (int y = 0; y < kH; ++y)
            screenMemory.FillRect(RECTANGLE(0, int16_t(y), kW, 1), uint16_t(y * 37 + 1));
        spriteMemory.Create(0, 0, kSprite, kSprite);
        spriteMemory.Fill(0xF81F);
        // A disc-like shape: the corners are transparent, as in a unit sprite.
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x) {
                const int dx = x - kSprite / 2, dy = y - kSprite / 2;
                if (dx * dx + dy * dy > (kSprite / 2) * (kSprite / 2) * 2 / 3)
                    spriteMemory.FillRect(RECTANGLE(int16_t(x), int16_t(y), 1, 1), 0);
            }
        screenPicture.CreateFromMemory(screenMemory, GFXSYS_MEM_SYSTEM);
        target.Create(0, 0, kW, kH, GFXSYS_MEM_SYSTEM);
        sprite.CreateFromMemory(spriteMemory, GFXSYS_MEM_SYSTEM);
        sprite.SetColourKey(0);
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

std::vector<uint16_t> ReadPixels(plat::Surface* surface, int w, int h)
{
    std::vector<uint16_t> pixels(size_t(w) * h);
    plat::SurfaceDesc desc;
    if (plat::Failed(surface->Lock(nullptr, &desc, plat::DDLOCK_WAIT))) return pixels;
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[size_t(y) * w], static_cast<uint8_t*>(desc.surface) + size_t(y) * desc.pitch, size_t(w) * 2);
    surface->Unlock(desc.surface);
    return pixels;
}

void WritePixels(plat::Surface* surface, int w, int h, const std::vector<uint16_t>& pixels)
{
    plat::SurfaceDesc desc;
    if (plat::Failed(surface->Lock(nullptr, &desc, plat::DDLOCK_WAIT))) return;
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(desc.surface) + size_t(y) * desc.pitch, &pixels[size_t(y) * w], size_t(w) * 2);
    surface->Unlock(desc.surface);
}

// A full-screen overlay: blocks of 40 x 30 pixels, every other one transparent (a chequer, so
// each row has runs of both kinds), the opaque ones in shades.
std::vector<uint16_t> OverlayPixels()
{
    std::vector<uint16_t> pixels(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels[size_t(y) * kW + x] = ((x / 40 + y / 30) % 2) ? 0 : uint16_t(0x0841 * ((x + y) % 31) + 1);
    return pixels;
}

struct Overlay {
    GFXOBJ16_SURFACE picture;
    Overlay()
    {
        TheScene();
        picture.Create(0, 0, kW, kH, GFXSYS_MEM_SYSTEM);
        WritePixels(picture.GetSurface(), kW, kH, OverlayPixels());
        picture.SetColourKey(0);
    }
};

Overlay& TheOverlay()
{
    static Overlay overlay;
    return overlay;
}

// The same pictures as SDL surfaces with colour key 0 and run-length acceleration, and a
// 640 x 480 target.
struct SdlScene {
    SDL_Surface* target = nullptr;
    SDL_Surface* sprite = nullptr;
    SDL_Surface* overlay = nullptr;

    static SDL_Surface* Make(int w, int h, const std::vector<uint16_t>* pixels)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
        if (!s) return nullptr;
        if (pixels) {
            for (int y = 0; y < h; ++y)
                std::memcpy(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch, &(*pixels)[size_t(y) * w], size_t(w) * 2);
            SDL_SetColorKey(s, SDL_TRUE, 0);
            SDL_SetSurfaceRLE(s, 1);
        }
        return s;
    }
    SdlScene()
    {
        Scene& scene = TheScene();
        const std::vector<uint16_t> spritePixels = ReadPixels(scene.sprite.GetSurface(), kSprite, kSprite);
        const std::vector<uint16_t> overlayPixels = OverlayPixels();
        target = Make(kW, kH, nullptr);
        sprite = Make(kSprite, kSprite, &spritePixels);
        overlay = Make(kW, kH, &overlayPixels);
    }
};

SdlScene& TheSdlScene()
{
    static SdlScene scene;
    return scene;
}

void BM_Memcpy_Screen(benchmark::State& state)
{
    std::vector<uint8_t> a(kScreenBytes, 1), b(kScreenBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kScreenBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}
BENCHMARK(BM_Memcpy_Screen);

void BM_OpaqueBlit_Screen(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        if (s.screenPicture.Blit(s.target.GetSurface(), GFXOBJ16_BLIT_ORIGIN) != 0)
            state.SkipWithError("blit failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}
BENCHMARK(BM_OpaqueBlit_Screen);

void BM_OpaqueBlit_ScreenFromMemory(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        if (s.screenMemory.BlitAll(s.target.GetSurface(), GFXOBJ16_BLIT_ORIGIN) != 0)
            state.SkipWithError("blit failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}
BENCHMARK(BM_OpaqueBlit_ScreenFromMemory);

// The physical limit of clearing the screen: one memset of its bytes.
void BM_Memset_Screen(benchmark::State& state)
{
    std::vector<uint8_t> a(kScreenBytes, 1);
    for (auto _ : state) {
        std::memset(a.data(), 0, kScreenBytes);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}
BENCHMARK(BM_Memset_Screen);

void ClearBackBuffer(benchmark::State& state, uint16_t colour)
{
    Scene& s = TheScene();
    GFXOBJ16_SURFACE* back = s.sys ? s.sys->BackBuffer() : nullptr;
    if (!back || back->width != kW || back->height != kH) {
        state.SkipWithError("no back buffer");
        return;
    }
    for (auto _ : state) {
        if (back->Clear(colour) != 0)
            state.SkipWithError("clear failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}

void BM_Clear_BackBuffer(benchmark::State& state) { ClearBackBuffer(state, 0); }
BENCHMARK(BM_Clear_BackBuffer);

// 0x39E7: a grey whose two bytes differ, so no byte fill can do it.
void BM_Clear_BackBufferColour(benchmark::State& state) { ClearBackBuffer(state, 0x39E7); }
BENCHMARK(BM_Clear_BackBufferColour);

// 100 separate copies of one sprite's bytes, row by row as a blit walks them.
void BM_Memcpy_Sprites(benchmark::State& state)
{
    std::vector<uint8_t> src(kSpriteBytes, 1), dst(kScreenBytes, 2);
    const size_t row = kSprite * 2;
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i) {
            const int px = (i * 53) % (kW - kSprite), py = (i * 31) % (kH - kSprite);
            uint8_t* out = dst.data() + size_t(py) * kW * 2 + size_t(px) * 2;
            for (int y = 0; y < kSprite; ++y)
                std::memcpy(out + size_t(y) * kW * 2, src.data() + size_t(y) * row, row);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSprites * int64_t(kSpriteBytes));
}
BENCHMARK(BM_Memcpy_Sprites);

void BM_KeyedBlit_Sprites(benchmark::State& state)
{
    Scene& s = TheScene();
    plat::Surface* target = s.target.GetSurface();
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i) {
            const int16_t px = int16_t((i * 53) % (kW - kSprite)), py = int16_t((i * 31) % (kH - kSprite));
            if (s.sprite.BlitPart(0, 0, 0, 0, px, py, nullptr, target, GFXOBJ16_BLIT_NOCLIP | GFXOBJ16_BLIT_KEY) != 0)
                state.SkipWithError("blit failed");
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSprites * int64_t(kSpriteBytes));
}
BENCHMARK(BM_KeyedBlit_Sprites);

void BM_KeyedBlit_SpritesFromMemory(benchmark::State& state)
{
    Scene& s = TheScene();
    plat::Surface* target = s.target.GetSurface();
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i) {
            const int16_t px = int16_t((i * 53) % (kW - kSprite)), py = int16_t((i * 31) % (kH - kSprite));
            if (s.spriteMemory.BlitToSurface(0, 0, 0, 0, px, py, nullptr, target,
                                             GFXOBJ16_BLIT_NOCLIP | GFXOBJ16_BLIT_KEY) != 0)
                state.SkipWithError("blit failed");
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSprites * int64_t(kSpriteBytes));
}
BENCHMARK(BM_KeyedBlit_SpritesFromMemory);

void BM_KeyedBlit_Sprites_ReferenceSdlRle(benchmark::State& state)
{
    SdlScene& s = TheSdlScene();
    if (!s.target || !s.sprite) {
        state.SkipWithError("no SDL surfaces");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i) {
            SDL_Rect at{(i * 53) % (kW - kSprite), (i * 31) % (kH - kSprite), kSprite, kSprite};
            if (SDL_BlitSurface(s.sprite, nullptr, s.target, &at) != 0) state.SkipWithError("blit failed");
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSprites * int64_t(kSpriteBytes));
}
BENCHMARK(BM_KeyedBlit_Sprites_ReferenceSdlRle);

void BM_KeyedBlit_Overlay(benchmark::State& state)
{
    Scene& s = TheScene();
    Overlay& o = TheOverlay();
    plat::Surface* target = s.target.GetSurface();
    for (auto _ : state) {
        if (o.picture.BlitPart(0, 0, 0, 0, 0, 0, nullptr, target, GFXOBJ16_BLIT_NOCLIP | GFXOBJ16_BLIT_KEY) != 0)
            state.SkipWithError("blit failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}
BENCHMARK(BM_KeyedBlit_Overlay);

void BM_KeyedBlit_Overlay_ReferenceSdlRle(benchmark::State& state)
{
    SdlScene& s = TheSdlScene();
    if (!s.target || !s.overlay) {
        state.SkipWithError("no SDL surfaces");
        return;
    }
    for (auto _ : state) {
        SDL_Rect at{0, 0, kW, kH};
        if (SDL_BlitSurface(s.overlay, nullptr, s.target, &at) != 0) state.SkipWithError("blit failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}
BENCHMARK(BM_KeyedBlit_Overlay_ReferenceSdlRle);

// The conversion kernel on a padded 640 x 480 block (converting a picture object twice does
// nothing, so the kernel is timed directly).
void BM_Convert565To555_Screen(benchmark::State& state)
{
    const int32_t pitch = kW * 2 + 64;
    std::vector<uint8_t> block(size_t(pitch) * kH);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 7);
    for (auto _ : state) {
        GFXOBJ16_Convert565To555(block.data(), pitch, kW, kH);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}
BENCHMARK(BM_Convert565To555_Screen);

} // namespace
