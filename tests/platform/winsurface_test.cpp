// Frames through the window surface: scaled as SDL scales a picture by nearest pixel, in SDL's own
// colour conversion, and after the first frame only the part that changed is drawn again.
#include "window.h"
#include "winternal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace plat;

constexpr int kW = 64;
constexpr int kH = 48;

std::vector<uint16_t> Picture(uint16_t seed) {
    std::vector<uint16_t> p(kW * kH);
    for (int i = 0; i < kW * kH; ++i) p[i] = static_cast<uint16_t>(i * 2654435761u >> 16) ^ seed;
    return p;
}

// What SDL shows of the picture scaled to w x h: its own conversion to 32 bits, then its own
// nearest-pixel stretch.
std::vector<uint32_t> SdlScaled(const std::vector<uint16_t>& picture, int w, int h) {
    std::vector<uint32_t> converted(kW * kH);
    EXPECT_EQ(0, SDL_ConvertPixels(kW, kH, SDL_PIXELFORMAT_RGB565, picture.data(), kW * 2, SDL_PIXELFORMAT_RGB888,
                                   converted.data(), kW * 4));
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(converted.data(), kW, kH, 32, kW * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    EXPECT_NE(nullptr, src);
    EXPECT_NE(nullptr, dst);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    if (src && dst) {
        SDL_Rect all{0, 0, w, h};
        EXPECT_EQ(0, SDL_SoftStretch(src, nullptr, dst, &all));
        for (int y = 0; y < h; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * w], static_cast<uint8_t*>(dst->pixels) + y * dst->pitch, w * 4);
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    return out;
}

std::vector<uint32_t> OurScaled(const std::vector<uint16_t>& picture, int w, int h) {
    std::vector<uint16_t> all(65536);
    for (int v = 0; v < 65536; ++v) all[v] = static_cast<uint16_t>(v);
    std::vector<uint32_t> lut(65536);
    EXPECT_EQ(0, SDL_ConvertPixels(65536, 1, SDL_PIXELFORMAT_RGB565, all.data(), 65536 * 2, SDL_PIXELFORMAT_RGB888,
                                   lut.data(), 65536 * 4));
    std::vector<int32_t> cols(kW + 1), rows(kH + 1);
    detail::NearestStarts(cols.data(), kW, w);
    detail::NearestStarts(rows.data(), kH, h);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0xDEADBEEF);
    detail::ScaleFrame(picture.data(), kW, kH, SDL_Rect{0, 0, kW, kH}, lut.data(), reinterpret_cast<uint8_t*>(out.data()),
                       w * 4, 4, w, h, cols.data(), rows.data());
    return out;
}

TEST(WindowSurface, WholeScalesConvertAndScaleAsSdlDoes) {
    const std::vector<uint16_t> picture = Picture(0x5A5A);
    for (int scale = 1; scale <= 3; ++scale) {
        SCOPED_TRACE(scale);
        EXPECT_EQ(SdlScaled(picture, scale * kW, scale * kH), OurScaled(picture, scale * kW, scale * kH));
    }
}

TEST(WindowSurface, EveryPixelShowsTheSourcePixelUnderItsCentre) {
    // Other sizes (a window too small for the whole scale) sample as a texture does without
    // filtering, at the centre of each window pixel.
    const struct {
        int src, dst;
    } cases[] = {{64, 100}, {64, 65}, {64, 37}, {640, 1000}, {480, 750}, {640, 640}, {3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << " -> " << c.dst);
        std::vector<int32_t> starts(c.src + 1);
        detail::NearestStarts(starts.data(), c.src, c.dst);
        std::vector<int> shown(c.dst, -1);
        for (int src = 0; src < c.src; ++src)
            for (int d = starts[src]; d < starts[src + 1]; ++d) shown[d] = src;
        EXPECT_EQ(c.dst, starts[c.src]);
        for (int d = 0; d < c.dst; ++d) EXPECT_EQ((2 * d + 1) * c.src / (2 * c.dst), shown[d]) << d;
    }
}

class SurfacePresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartVideo());
        window = SDL_CreateWindow("surface", 0, 0, 200, 150, SDL_WINDOW_HIDDEN);
        ASSERT_NE(nullptr, window);
        ASSERT_TRUE(presenter.Start(window));
    }
    void TearDown() override {
        presenter.Stop();
        if (window) SDL_DestroyWindow(window);
    }
    uint32_t At(int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4);
    }
    void Poke(int x, int y, uint32_t v) {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4) = v;
    }
    SDL_Window* window = nullptr;
    detail::SurfacePresenter presenter;
    const SDL_Rect box{4, 3, 2 * kW, 2 * kH}; // a letterboxed picture at twice its size
};

TEST_F(SurfacePresenterTest, OnlyTheChangedPartIsDrawnAndTheWindowShowsTheNewFrame) {
    ASSERT_EQ(4, SDL_GetWindowSurface(window)->format->BytesPerPixel);
    std::vector<uint16_t> frame = Picture(1);
    presenter.Upload(frame.data(), kW, kH, false);
    presenter.Show(box, true);
    EXPECT_EQ(0u, At(0, 0) & 0xFFFFFF); // black around the picture
    EXPECT_EQ(0u, At(box.x + box.w, box.y + box.h) & 0xFFFFFF);

    // A few pixels change; a sentinel outside them stays, as nothing else is drawn.
    frame[10 * kW + 20] ^= 0xFFFF;
    frame[12 * kW + 23] ^= 0xFFFF;
    const uint32_t sentinel = 0x00123456;
    Poke(box.x + 2 * 30, box.y + 2 * 30, sentinel);
    presenter.Upload(frame.data(), kW, kH, false);
    presenter.Show(box, false);
    EXPECT_EQ(sentinel, At(box.x + 2 * 30, box.y + 2 * 30));

    // The changed pixels show as a whole drawing of the new frame shows them.
    const std::vector<uint32_t> expected = OurScaled(frame, box.w, box.h);
    for (int y = 2 * 10; y < 2 * 13; ++y)
        for (int x = 2 * 20; x < 2 * 24; ++x)
            EXPECT_EQ(expected[static_cast<size_t>(y) * box.w + x] & 0xFFFFFF, At(box.x + x, box.y + y) & 0xFFFFFF)
                << x << "," << y;

    // The same frame again draws nothing; a whole redraw draws everything.
    presenter.Upload(frame.data(), kW, kH, false);
    presenter.Show(box, false);
    EXPECT_EQ(sentinel, At(box.x + 2 * 30, box.y + 2 * 30));
    presenter.Show(box, true);
    EXPECT_EQ(expected[static_cast<size_t>(2 * 30) * box.w + 2 * 30] & 0xFFFFFF,
              At(box.x + 2 * 30, box.y + 2 * 30) & 0xFFFFFF);
}

TEST_F(SurfacePresenterTest, AMovedPictureIsDrawnWhole) {
    std::vector<uint16_t> frame = Picture(2);
    presenter.Upload(frame.data(), kW, kH, false);
    presenter.Show(box, true);
    const SDL_Rect moved{0, 0, kW, kH};
    frame[0] ^= 1;
    presenter.Upload(frame.data(), kW, kH, false);
    presenter.Show(moved, false);
    const std::vector<uint32_t> expected = OurScaled(frame, kW, kH);
    for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < kW; x += 5)
            EXPECT_EQ(expected[static_cast<size_t>(y) * kW + x] & 0xFFFFFF, At(x, y) & 0xFFFFFF) << x << "," << y;
    EXPECT_EQ(0u, At(kW + 1, kH + 1) & 0xFFFFFF); // the old place is black
}

} // namespace
