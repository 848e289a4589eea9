// Showing frames through the window's own pixel buffer (SDL's window surface), for machines where
// every renderer draws with the processor anyway: only the part of the picture that changed is
// converted, scaled and sent to the windowing system, so a screen that changes a few pixels costs
// a few pixels.
#include "winternal.h"

#include "kernel.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <dlfcn.h>

namespace plat::detail {

void NearestStarts(int32_t* starts, int srcLen, int dstLen) {
    int d = 0;
    for (int src = 0; src <= srcLen; ++src) {
        while (d < dstLen && (2 * static_cast<int64_t>(d) + 1) * srcLen < 2 * static_cast<int64_t>(src) * dstLen) ++d;
        starts[src] = d;
    }
}

namespace {

bool Reserve(void*& buf, size_t& cap, size_t bytes) {
    if (cap >= bytes) return true;
    void* nb = std::realloc(buf, bytes);
    if (!nb) return false;
    buf = nb;
    cap = bytes;
    return true;
}

} // namespace

void ScaleFrame(const uint16_t* src, int srcW, int srcH, const SDL_Rect& part, const uint32_t* lut, uint8_t* dst,
                int dstPitch, int bytesPerPixel, int dstW, int dstH, const int32_t* colStarts, const int32_t* rowStarts) {
    if (part.w <= 0 || part.h <= 0 || dstW <= 0 || dstH <= 0) return;
    const int x0 = std::clamp(part.x, 0, srcW), x1 = std::clamp(part.x + part.w, 0, srcW);
    const int y0 = std::clamp(part.y, 0, srcH), y1 = std::clamp(part.y + part.h, 0, srcH);
    const int dx0 = colStarts[x0], dx1 = colStarts[x1];
    for (int sy = y0; sy < y1; ++sy) {
        const int dy0 = rowStarts[sy], dy1 = rowStarts[sy + 1];
        if (dy0 >= dy1) continue;
        const uint16_t* in = src + static_cast<size_t>(sy) * srcW;
        uint8_t* first = dst + static_cast<size_t>(dy0) * dstPitch;
        if (bytesPerPixel == 4) {
            auto* out = reinterpret_cast<uint32_t*>(first);
            for (int sx = x0; sx < x1; ++sx) {
                const uint32_t v = lut[in[sx]];
                for (int d = colStarts[sx]; d < colStarts[sx + 1]; ++d) out[d] = v;
            }
        } else {
            // Any other depth: the pixel value's low bytes, lowest first, as SDL stores them.
            for (int sx = x0; sx < x1; ++sx) {
                const uint32_t v = lut[in[sx]];
                for (int d = colStarts[sx]; d < colStarts[sx + 1]; ++d)
                    for (int b = 0; b < bytesPerPixel; ++b)
                        first[static_cast<size_t>(d) * bytesPerPixel + b] = static_cast<uint8_t>(v >> (8 * b));
            }
        }
        // The other rows showing this source row are copies of the first.
        const size_t span = static_cast<size_t>(dx1 - dx0) * bytesPerPixel;
        for (int dy = dy0 + 1; dy < dy1; ++dy)
            std::memcpy(dst + static_cast<size_t>(dy) * dstPitch + static_cast<size_t>(dx0) * bytesPerPixel,
                        first + static_cast<size_t>(dx0) * bytesPerPixel, span);
    }
}

bool SurfacePresenter::Start(SDL_Window* window) {
    Stop();
    // StartVideo has told SDL to keep the window's buffer in memory, not on a texture of an OpenGL
    // renderer again.
    if (!SDL_GetWindowSurface(window)) {
        LogSdlError("SDL_GetWindowSurface");
        return false;
    }
    window_ = window;
    return true;
}

void SurfacePresenter::Stop() {
    std::free(shown_);
    std::free(lut_);
    std::free(colStarts_);
    std::free(rowStarts_);
    *this = SurfacePresenter{};
}

void SurfacePresenter::Upload(const uint16_t* pixels, int w, int h, bool is555) {
    if (!window_ || w <= 0 || h <= 0) return;
    const size_t n = static_cast<size_t>(w) * h;
    const bool sameShape = haveFrame_ && w == w_ && h == h_ && is555 == is555_;
    if (!Reserve(reinterpret_cast<void*&>(shown_), shownCap_, n * 2)) {
        haveFrame_ = false;
        return;
    }
    if (!sameShape) {
        std::memcpy(shown_, pixels, n * 2);
        w_ = w;
        h_ = h;
        is555_ = is555;
        haveFrame_ = true;
        whole_ = true;
        return;
    }
    // The rows and columns that differ from the frame shown.
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        const uint16_t* a = shown_ + static_cast<size_t>(y) * w;
        const uint16_t* b = pixels + static_cast<size_t>(y) * w;
        if (std::memcmp(a, b, static_cast<size_t>(w) * 2) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        int l = 0;
        while (a[l] == b[l]) ++l;
        int r = w - 1;
        while (a[r] == b[r]) --r;
        left = std::min(left, l);
        right = std::max(right, r);
        std::memcpy(shown_ + static_cast<size_t>(y) * w, b, static_cast<size_t>(w) * 2);
    }
    if (bottom < 0) return;
    SDL_Rect changed{left, top, right - left + 1, bottom - top + 1};
    if (dirty_.w > 0) SDL_UnionRect(&dirty_, &changed, &changed);
    dirty_ = changed;
}

void SurfacePresenter::Show(const SDL_Rect& box, bool whole) {
    if (!window_) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_); // made anew after a change of size
    if (!surface) {
        LogSdlError("SDL_GetWindowSurface");
        return;
    }
    if (surface != surface_ || surface->w != surfW_ || surface->h != surfH_) whole = true;
    if (whole || whole_ || box.x != box_.x || box.y != box_.y || box.w != box_.w || box.h != box_.h) whole = true;
    if (!whole && dirty_.w <= 0) return;
    const int bpp = surface->format->BytesPerPixel;
    if (haveFrame_ && !PrepareTables(surface, box)) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        LogSdlError("SDL_LockSurface");
        return;
    }
    auto* origin = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(box.y) * surface->pitch +
                   static_cast<size_t>(box.x) * bpp;
    SDL_Rect update{0, 0, 0, 0};
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        if (haveFrame_) {
            ScaleFrame(shown_, w_, h_, SDL_Rect{0, 0, w_, h_}, lut_, origin, surface->pitch, bpp, box.w, box.h,
                       colStarts_, rowStarts_);
        }
    } else {
        ScaleFrame(shown_, w_, h_, dirty_, lut_, origin, surface->pitch, bpp, box.w, box.h, colStarts_, rowStarts_);
        update.x = box.x + colStarts_[dirty_.x];
        update.y = box.y + rowStarts_[dirty_.y];
        update.w = colStarts_[dirty_.x + dirty_.w] - colStarts_[dirty_.x];
        update.h = rowStarts_[dirty_.y + dirty_.h] - rowStarts_[dirty_.y];
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const int r = whole ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, &update, 1);
    if (r != 0) LogSdlError("SDL_UpdateWindowSurface");
    surface_ = surface;
    surfW_ = surface->w;
    surfH_ = surface->h;
    box_ = box;
    whole_ = false;
    dirty_ = SDL_Rect{0, 0, 0, 0};
}

bool SurfacePresenter::PrepareTables(SDL_Surface* surface, const SDL_Rect& box) {
    // A box that leaves the surface is never drawn into (the window is changing its size).
    if (box.x < 0 || box.y < 0 || box.w <= 0 || box.h <= 0 || box.x + box.w > surface->w ||
        box.y + box.h > surface->h)
        return false;
    const uint32_t format = surface->format->format;
    if (!lut_ || lutFormat_ != format || lut555_ != is555_) {
        if (!Reserve(reinterpret_cast<void*&>(lut_), lutCap_, 65536 * sizeof(uint32_t))) return false;
        // SDL's own conversion, the one the renderers' textures go through, so that every colour
        // looks as it does through a renderer.
        const int bpp = surface->format->BytesPerPixel;
        auto* from = static_cast<uint16_t*>(std::malloc(65536 * sizeof(uint16_t)));
        auto* to = static_cast<uint8_t*>(std::malloc(65536 * static_cast<size_t>(bpp)));
        bool ok = from && to;
        if (ok) {
            for (uint32_t v = 0; v < 65536; ++v) from[v] = static_cast<uint16_t>(v);
            ok = SDL_ConvertPixels(65536, 1, is555_ ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565, from,
                                   65536 * 2, format, to, 65536 * bpp) == 0;
            if (!ok) LogSdlError("SDL_ConvertPixels");
        }
        if (ok) {
            for (uint32_t v = 0; v < 65536; ++v) {
                uint32_t value = 0;
                for (int b = 0; b < bpp; ++b) value |= static_cast<uint32_t>(to[v * bpp + b]) << (8 * b);
                lut_[v] = value;
            }
        }
        std::free(from);
        std::free(to);
        if (!ok) return false;
        lutFormat_ = format;
        lut555_ = is555_;
    }
    if (tablesW_ != box.w || tablesH_ != box.h || tablesSrcW_ != w_ || tablesSrcH_ != h_) {
        if (!Reserve(reinterpret_cast<void*&>(colStarts_), colCap_, (static_cast<size_t>(w_) + 1) * sizeof(int32_t)) ||
            !Reserve(reinterpret_cast<void*&>(rowStarts_), rowCap_, (static_cast<size_t>(h_) + 1) * sizeof(int32_t)))
            return false;
        NearestStarts(colStarts_, w_, box.w);
        NearestStarts(rowStarts_, h_, box.h);
        tablesW_ = box.w;
        tablesH_ = box.h;
        tablesSrcW_ = w_;
        tablesSrcH_ = h_;
    }
    return true;
}

bool IsSoftwareGlName(const char* name) {
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, soft)) return true;
    return false;
}

// ---- Asking the X display ahead ----
namespace {

struct DisplayQuestion {
    std::mutex m;
    std::condition_variable answered;
    bool asked = false;     // a thread was started
    bool done = false;      // ... and has answered
    DisplayAnswer answer;
};

// Never destroyed: the asking thread may still run while the process ends.
DisplayQuestion& TheDisplayQuestion() {
    static DisplayQuestion* q = new (std::malloc(sizeof(DisplayQuestion))) DisplayQuestion();
    return *q;
}

// Whether a space-separated extension list names the extension.
bool HasExtension(const char* list, const char* name) {
    const size_t n = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// Asks the X display named by DISPLAY, on a connection of its own. The libraries are loaded here,
// as SDL loads them: the program does not need them to start. Only requests that cannot fail are
// made: an X error would reach the process-wide error handler.
DisplayAnswer AskDisplay() {
    DisplayAnswer answer;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return answer;
    using OpenDisplayFn = void* (*)(const char*);
    using CloseDisplayFn = int (*)(void*);
    using DefaultScreenFn = int (*)(void*);
    using DefaultRootFn = unsigned long (*)(void*);
    using InternAtomFn = unsigned long (*)(void*, const char*, int);
    using GetPropertyFn = int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long,
                                  unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**);
    using FreeFn = int (*)(void*);
    auto openDisplay = reinterpret_cast<OpenDisplayFn>(dlsym(x11, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplayFn>(dlsym(x11, "XCloseDisplay"));
    auto defaultScreen = reinterpret_cast<DefaultScreenFn>(dlsym(x11, "XDefaultScreen"));
    auto defaultRoot = reinterpret_cast<DefaultRootFn>(dlsym(x11, "XDefaultRootWindow"));
    auto internAtom = reinterpret_cast<InternAtomFn>(dlsym(x11, "XInternAtom"));
    auto getProperty = reinterpret_cast<GetPropertyFn>(dlsym(x11, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<FreeFn>(dlsym(x11, "XFree"));
    if (!openDisplay || !closeDisplay || !defaultScreen || !defaultRoot || !internAtom || !getProperty || !xfree)
        return answer;
    void* display = openDisplay(nullptr);
    if (!display) return answer;
    answer.known = true;

    // A window manager that follows the desktop's conventions names its check window on the root.
    answer.windowManager = false;
    constexpr int kOnlyIfExists = 1;
    constexpr unsigned long kWindowType = 33;
    if (unsigned long check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", kOnlyIfExists)) {
        unsigned long type = 0, items = 0, after = 0;
        int format = 0;
        unsigned char* data = nullptr;
        constexpr int kSuccess = 0;
        if (getProperty(display, defaultRoot(display), check, 0, 1, 0, kWindowType, &type, &format, &items, &after,
                        &data) == kSuccess)
            answer.windowManager = items > 0;
        if (data) xfree(data);
    }

    // The renderer's name as the display's OpenGL driver gives it without a context (an extension
    // of the common open-source drivers).
    void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    using ExtensionsFn = const char* (*)(void*, int);
    using GetProcFn = void* (*)(const unsigned char*);
    using QueryStringFn = const char* (*)(void*, int, int, int);
    auto extensions = gl ? reinterpret_cast<ExtensionsFn>(dlsym(gl, "glXQueryExtensionsString")) : nullptr;
    auto getProc = gl ? reinterpret_cast<GetProcFn>(dlsym(gl, "glXGetProcAddressARB")) : nullptr;
    const int screen = defaultScreen(display);
    if (extensions && getProc && HasExtension(extensions(display, screen), "GLX_MESA_query_renderer")) {
        auto query = reinterpret_cast<QueryStringFn>(
            getProc(reinterpret_cast<const unsigned char*>("glXQueryRendererStringMESA")));
        constexpr int kRendererDeviceId = 0x8184;
        const char* name = query ? query(display, screen, 0, kRendererDeviceId) : nullptr;
        answer.softwareGl = IsSoftwareGlName(name);
    }
    closeDisplay(display);
    return answer;
}

uint32_t AskDisplayProc(void*) {
    const DisplayAnswer answer = AskDisplay();
    DisplayQuestion& q = TheDisplayQuestion();
    std::lock_guard<std::mutex> lock(q.m);
    q.answer = answer;
    q.done = true;
    q.answered.notify_all();
    return 0;
}

} // namespace

bool AskDisplayOnThread() {
    DisplayQuestion& q = TheDisplayQuestion();
    std::lock_guard<std::mutex> lock(q.m);
    if (q.asked) return false;
    Thread* thread = CreateThread(AskDisplayProc, nullptr, true, nullptr);
    if (!thread) return false;
    CloseThread(thread);
    q.asked = true;
    return true;
}

DisplayAnswer DisplayAnswerAhead() {
    DisplayQuestion& q = TheDisplayQuestion();
    std::unique_lock<std::mutex> lock(q.m);
    if (!q.asked) return DisplayAnswer{};
    q.answered.wait(lock, [&q] { return q.done; });
    return q.answer;
}

} // namespace plat::detail
