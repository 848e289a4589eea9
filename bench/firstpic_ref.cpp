// The reference for the time from exec to the first picture: the least an SDL program does to show
// one. It opens a window of the desktop's size, as the game does, draws one 640 x 480 picture
// scaled into it and shows it, then waits to be stopped. firstpic measures it beside the game.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "firstpic_ref: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_DisplayMode mode{};
    int w = 640, h = 480;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        w = mode.w;
        h = mode.h;
    }
    SDL_Window* window = SDL_CreateWindow("firstpic_ref", 0, 0, w, h, SDL_WINDOW_BORDERLESS);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, 640, 480)
                                    : nullptr;
    if (!texture) {
        std::fprintf(stderr, "firstpic_ref: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<uint16_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[y * 640 + x] = static_cast<uint16_t>(((x / 20) << 11) | ((y / 8) << 5) | 0x1F);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 2);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    for (;;) {
        SDL_Event e;
        while (SDL_WaitEventTimeout(&e, 100))
            if (e.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
    }
}
