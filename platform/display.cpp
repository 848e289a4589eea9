// The display: surfaces in plain memory, blits, lost surfaces, and the hand-over of flipped frames
// to the window thread.
#include "display.h"

#include "ptime.h"
#include "winternal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {
namespace {

constexpr uint32_t kMaxSurfaceSide = 8192;
constexpr uint32_t kMaxModeSide = 4096;
constexpr uint32_t kFlipTimeoutMs = 500;
// Real time a held flip waits for the reader of the frames at most.
constexpr auto kHoldLimit = std::chrono::seconds(30);

std::atomic<bool> g_555{false};
std::atomic<bool> g_noVideoMemory{false};

struct DisplayImpl;
struct PaletteImpl;

struct KeyRuns;

struct SurfaceImpl final : Surface {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0;
    uint8_t* pixels = nullptr;
    uint32_t caps = 0;
    bool is555 = false;
    bool video = false;   // can be lost
    bool primary = false;
    bool back = false;
    std::atomic<bool> lost{false};
    bool locked = false;
    bool dcOut = false;
    DC dc;
    bool hasKey = false;
    ColorKey key;
    // Counts everything that may change the pixels or the key (a lock, a device context, a blit
    // or fill onto the surface, a flip, a new key). The runs of non-key pixels, found on the
    // second keyed blit from the surface without such a change between, stay valid while it holds.
    uint32_t changes = 0;
    bool keyedOnce = false;          // a keyed blit from the surface since the last change
    KeyRuns* runs = nullptr;
    SurfaceImpl* attached = nullptr; // primary: its back buffer; back buffer: its primary
    DisplayImpl* display = nullptr;  // primary: the display that shows it
    SurfaceImpl* regPrev = nullptr;
    SurfaceImpl* regNext = nullptr;
    // Flip pacing (primary).
    bool paced = false;
    uint32_t nextDue = 0;
    uint32_t fraction = 0;
    uint8_t bytesPerPixel = 2;       // 1 in the 8-bit mode: palette indexes
    PaletteImpl* palette = nullptr;  // 8-bit surfaces: the attached palette (one reference)
};

// Where a picture is not transparent: per row, the [begin, end) column ranges of pixels outside
// the key, so a keyed blit copies those and never looks at the rest.
// The runs' pixels are kept beside them, packed, so a blit reads only what it copies.
struct KeyRuns {
    uint32_t changes = 0;
    uint32_t* rowStart = nullptr; // height + 1 offsets into bounds
    uint16_t* bounds = nullptr;   // begin, end pairs
    uint32_t* rowPixels = nullptr; // per row, the offset of its first run's pixels in pixels
    uint16_t* pixels = nullptr;
};

void FreeRuns(SurfaceImpl* s) {
    if (!s->runs) return;
    std::free(s->runs->rowStart);
    std::free(s->runs->bounds);
    std::free(s->runs->rowPixels);
    std::free(s->runs->pixels);
    std::free(s->runs);
    s->runs = nullptr;
}

// Something may change the pixels or the key: the runs no longer hold.
void Changed(SurfaceImpl* s) {
    ++s->changes;
    s->keyedOnce = false;
}

struct DisplayImpl final : Display {
    bool coop = false;
    HWND window = nullptr;
    uint32_t width = 640;
    uint32_t height = 480;
    bool is555 = false;
    bool modeSet = false;
    uint32_t bitsPerPixel = 16;
    SurfaceImpl* primary = nullptr;
};

struct PaletteImpl final : Palette {
    uint32_t references = 1;
    PaletteEntry entries[kPaletteSize];
};

SurfaceImpl* Impl(Surface* s) { return static_cast<SurfaceImpl*>(s); }
DisplayImpl* Impl(Display* d) { return static_cast<DisplayImpl*>(d); }
PaletteImpl* Impl(Palette* p) { return static_cast<PaletteImpl*>(p); }

template <class T> T* MallocNew() {
    void* mem = std::malloc(sizeof(T));
    return mem ? new (mem) T() : nullptr;
}
template <class T> void MallocDelete(T* p) {
    if (!p) return;
    p->~T();
    std::free(p);
}

PixelFormat FormatFor(bool is555) {
    PixelFormat pf;
    pf.flags = DDPF_RGB;
    pf.bitCount = 16;
    pf.redMask = is555 ? 0x7C00u : 0xF800u;
    pf.greenMask = is555 ? 0x03E0u : 0x07E0u;
    pf.blueMask = 0x001Fu;
    return pf;
}

// Rows are padded beyond width * 2, so code that takes the width for the pitch shows at once.
int32_t PitchFor(uint32_t width) { return static_cast<int32_t>(((width * 2 + 15) & ~15u) + 16); }
// The same for one byte per pixel.
int32_t PitchFor8(uint32_t width) { return static_cast<int32_t>(((width + 15) & ~15u) + 16); }

PixelFormat Format8() {
    PixelFormat pf;
    pf.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    pf.bitCount = 8;
    return pf;
}

PixelFormat FormatOf(const SurfaceImpl* s) { return s->bytesPerPixel == 1 ? Format8() : FormatFor(s->is555); }

void PaletteRelease(PaletteImpl* p) {
    if (p && --p->references == 0) MallocDelete(p);
}

// ---- Registry of live surfaces (for making them lost) ----
std::mutex& RegMutex() {
    static std::mutex* m = new (std::malloc(sizeof(std::mutex))) std::mutex();
    return *m;
}
SurfaceImpl* g_regHead = nullptr;

void Register(SurfaceImpl* s) {
    std::lock_guard<std::mutex> lock(RegMutex());
    s->regNext = g_regHead;
    if (g_regHead) g_regHead->regPrev = s;
    g_regHead = s;
}

void Unregister(SurfaceImpl* s) {
    std::lock_guard<std::mutex> lock(RegMutex());
    if (s->regPrev) s->regPrev->regNext = s->regNext;
    else g_regHead = s->regNext;
    if (s->regNext) s->regNext->regPrev = s->regPrev;
    s->regPrev = s->regNext = nullptr;
}

SurfaceImpl* NewSurface(uint32_t w, uint32_t h, uint32_t caps, bool is555, bool video, uint8_t bytesPerPixel = 2) {
    SurfaceImpl* s = MallocNew<SurfaceImpl>();
    if (!s) return nullptr;
    s->width = w;
    s->height = h;
    s->bytesPerPixel = bytesPerPixel;
    s->pitch = bytesPerPixel == 1 ? PitchFor8(w) : PitchFor(w);
    s->pixels = static_cast<uint8_t*>(std::calloc(h, static_cast<size_t>(s->pitch)));
    if (!s->pixels) {
        MallocDelete(s);
        return nullptr;
    }
    s->caps = caps;
    s->is555 = is555 && bytesPerPixel == 2; // an 8-bit frame is shown as RGB 565
    s->video = video;
    Register(s);
    return s;
}

void FreeSurface(SurfaceImpl* s) {
    Unregister(s);
    PaletteRelease(s->palette);
    FreeRuns(s);
    std::free(s->pixels);
    MallocDelete(s);
}

// ---- Frame hand-over ----
struct Presenter {
    std::mutex m;
    std::condition_variable cv;
    bool windowAlive = false;
    int refreshHz = 60;
    DisplayImpl* owner = nullptr; // the display whose flips are shown
    bool ownerHasWindow = false;
    uint16_t* pending = nullptr;
    size_t pendingCap = 0;
    int pw = 0, ph = 0;
    bool p555 = false;
    uint64_t handed = 0;
    uint64_t taken = 0;
    uint16_t* visible = nullptr;
    size_t visibleCap = 0;
    int vw = 0, vh = 0;
    bool v555 = false;
    bool anyVisible = false;
    bool windowShows = false; // the window has uploaded the visible picture
    uint64_t presented = 0;
    bool held = false;        // flips wait for the reader of the frames (tests)
    uint64_t read = 0;        // `presented` when the reader last read a frame
};

Presenter& P() {
    static Presenter* p = new (std::malloc(sizeof(Presenter))) Presenter();
    return *p;
}

bool Reserve(uint16_t*& buf, size_t& cap, size_t pixels) {
    if (cap >= pixels) return true;
    auto* nb = static_cast<uint16_t*>(std::realloc(buf, pixels * 2));
    if (!nb) return false;
    buf = nb;
    cap = pixels;
    return true;
}

// An 8-bit frame as RGB 565 through its palette; no palette shows black.
void CopyThroughPalette(uint16_t* dst, const SurfaceImpl* s) {
    uint16_t colours[kPaletteSize] = {};
    if (s->palette) {
        for (uint32_t i = 0; i < kPaletteSize; ++i) {
            const PaletteEntry& e = s->palette->entries[i];
            colours[i] = static_cast<uint16_t>(((e.red >> 3) << 11) | ((e.green >> 2) << 5) | (e.blue >> 3));
        }
    }
    for (uint32_t y = 0; y < s->height; ++y) {
        const uint8_t* row = s->pixels + static_cast<size_t>(y) * s->pitch;
        uint16_t* out = dst + static_cast<size_t>(y) * s->width;
        for (uint32_t x = 0; x < s->width; ++x) out[x] = colours[row[x]];
    }
}

void CopyTight(uint16_t* dst, const SurfaceImpl* s) {
    if (s->bytesPerPixel == 1) {
        CopyThroughPalette(dst, s);
        return;
    }
    for (uint32_t y = 0; y < s->height; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * s->width, s->pixels + static_cast<size_t>(y) * s->pitch, s->width * 2u);
}

// The surface holds exactly the picture the window shows.
bool SameAsVisible(const Presenter& p, const SurfaceImpl* s) {
    if (!p.anyVisible || !p.windowShows || p.vw != static_cast<int>(s->width) || p.vh != static_cast<int>(s->height) || p.v555 != s->is555)
        return false;
    for (uint32_t y = 0; y < s->height; ++y)
        if (std::memcmp(p.visible + static_cast<size_t>(y) * s->width, s->pixels + static_cast<size_t>(y) * s->pitch,
                        s->width * 2u) != 0)
            return false;
    return true;
}

bool FramePending() {
    Presenter& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    return p.ownerHasWindow && p.windowAlive && p.taken < p.handed;
}

int RefreshHz() {
    Presenter& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    return p.refreshHz;
}

// While frames are held, a flip goes on only once the window has taken the frame handed over
// last and the reader has read the frame shown now: the reader misses none, however late its
// thread runs. A reader gone for good holds each flip kHoldLimit at most. The window thread,
// which takes the frames itself, waits for the reader only.
void AwaitReader(Presenter& p, std::unique_lock<std::mutex>& lock, bool windowThread) {
    if (!p.held) return;
    const auto limit = std::chrono::steady_clock::now() + kHoldLimit;
    while (p.held &&
           (p.read < p.presented || (!windowThread && p.ownerHasWindow && p.windowAlive && p.taken < p.handed)))
        if (p.cv.wait_until(lock, limit) == std::cv_status::timeout) return;
}

HRESULT HandOver(SurfaceImpl* primary, bool wait) {
    Presenter& p = P();
    const bool windowThread = detail::IsWindowThread();
    std::unique_lock<std::mutex> lock(p.m);
    AwaitReader(p, lock, windowThread);
    DisplayImpl* d = primary->display;
    if (!d || p.owner != d) return DDERR_NOEXCLUSIVEMODE;
    size_t n = static_cast<size_t>(primary->width) * primary->height;
    if (!p.ownerHasWindow) {
        // Nobody shows this display: the flipped frame is the visible one at once.
        if (!Reserve(p.visible, p.visibleCap, n)) return DDERR_OUTOFMEMORY;
        CopyTight(p.visible, primary);
        p.vw = static_cast<int>(primary->width);
        p.vh = static_cast<int>(primary->height);
        p.v555 = primary->is555;
        p.anyVisible = true;
        p.taken = ++p.handed;
        ++p.presented;
        p.cv.notify_all();
        return DD_OK;
    }
    if (!p.windowAlive) return DDERR_NOEXCLUSIVEMODE;
    if (p.taken == p.handed && SameAsVisible(p, primary)) {
        // The window shows this picture already: nothing to upload or present, and no window
        // thread to wake. An idle screen that flips every frame then costs next to nothing.
        p.taken = ++p.handed;
        return DD_OK;
    }
    if (!Reserve(p.pending, p.pendingCap, n)) return DDERR_OUTOFMEMORY;
    CopyTight(p.pending, primary);
    p.pw = static_cast<int>(primary->width);
    p.ph = static_cast<int>(primary->height);
    p.p555 = primary->is555;
    uint64_t mine = ++p.handed;
    lock.unlock();
    if (windowThread) {
        detail::WindowPresentNow(); // flipping on the window thread itself: show it right here
        return DD_OK;
    }
    detail::WakeForFrame();
    if (!wait) return DD_OK;
    lock.lock();
    uint32_t start = GetTickCount();
    while (p.taken < mine) {
        if (!p.windowAlive) return DDERR_NOEXCLUSIVEMODE;
        if (GetTickCount() - start >= kFlipTimeoutMs) return DDERR_WASSTILLDRAWING;
        p.cv.wait_for(lock, std::chrono::milliseconds(2));
        if (IsTestClock()) {
            // Let the waiting count on the test clock too, so a flip nobody takes still ends.
            lock.unlock();
            Sleep(10);
            lock.lock();
        }
    }
    return DD_OK;
}

// Holds the flips of a primary to the display's refresh.
void Pace(SurfaceImpl* s) {
    uint32_t hz = static_cast<uint32_t>(RefreshHz());
    if (hz == 0) hz = 60;
    uint32_t period = 1000 / hz;
    uint32_t now = GetTickCount();
    if (!s->paced || static_cast<int32_t>(now - s->nextDue) > static_cast<int32_t>(2 * period + 1)) {
        // First flip, or far behind: start afresh rather than flip a burst to catch up.
        s->paced = true;
        s->nextDue = now;
        s->fraction = 0;
    }
    int32_t wait = static_cast<int32_t>(s->nextDue - now);
    if (wait > 0) Sleep(static_cast<uint32_t>(wait));
    s->nextDue += period;
    s->fraction += 1000 % hz;
    if (s->fraction >= hz) {
        s->fraction -= hz;
        s->nextDue += 1;
    }
}

// ---- Blits ----
bool RectInside(const Rect& r, const SurfaceImpl* s) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<uint32_t>(r.right) <= s->width && static_cast<uint32_t>(r.bottom) <= s->height;
}

Rect WholeRect(const SurfaceImpl* s) {
    return Rect{0, 0, static_cast<int32_t>(s->width), static_cast<int32_t>(s->height)};
}

uint16_t* Row(SurfaceImpl* s, int32_t x, int32_t y) {
    return reinterpret_cast<uint16_t*>(s->pixels + static_cast<size_t>(y) * s->pitch) + x;
}

// Copies a block of rows, leaving the destination pixel wherever the source pixel lies in
// [lo, hi]. A vector of pixels at a time: the key test gives an all-ones lane per key pixel. A
// vector of key pixels only is skipped and one without any is stored as it is, so only vectors at
// a shape's edge load the destination and blend; pictures with wide transparent or opaque runs
// (sprites, overlays) move little more than their opaque pixels. The test is set up once per
// block; a single key colour is the common case and gets its own, cheaper test.
//
// A row's last vector is taken ending at the row's end, overlapping the one before: blending a
// pixel twice from the same source gives what blending it once gave (source and destination
// never share memory here: a copy within one surface goes through a copy of the source).
#if defined(__SSE2__)
struct SingleKey {
    __m128i key;
    SingleKey(uint16_t lo, uint16_t) : key(_mm_set1_epi16(static_cast<short>(lo))) {}
    __m128i Skip(__m128i s) const { return _mm_cmpeq_epi16(s, key); }
};

struct RangeKey {
    __m128i lo, hi;
    RangeKey(uint16_t l, uint16_t h)
        : lo(_mm_set1_epi16(static_cast<short>(l))), hi(_mm_set1_epi16(static_cast<short>(h))) {}
    // Unsigned lo <= p <= hi: both saturating differences p - hi and lo - p are zero.
    __m128i Skip(__m128i s) const {
        return _mm_cmpeq_epi16(_mm_or_si128(_mm_subs_epu16(s, hi), _mm_subs_epu16(lo, s)), _mm_setzero_si128());
    }
};

template <typename Key>
inline void KeyedVector128(uint16_t* dst, const uint16_t* src, const Key& key) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i skip = key.Skip(p);
    const int mask = _mm_movemask_epi8(skip);
    __m128i* out = reinterpret_cast<__m128i*>(dst);
    if (mask == 0xFFFF) return;
    if (mask == 0) {
        _mm_storeu_si128(out, p);
        return;
    }
    const __m128i old = _mm_loadu_si128(out);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(skip, old), _mm_andnot_si128(skip, p)));
}

template <typename Key>
void KeyedRowsSse2(uint8_t* d, size_t dPitch, const uint8_t* s, size_t sPitch, int32_t w, int32_t h,
                   uint16_t lo, uint16_t hi) {
    const Key key(lo, hi);
    for (int32_t y = 0; y < h; ++y, d += dPitch, s += sPitch) {
        auto* dst = reinterpret_cast<uint16_t*>(d);
        const auto* src = reinterpret_cast<const uint16_t*>(s);
        if (w < 8) {
            for (int32_t i = 0; i < w; ++i) {
                const uint16_t p = src[i];
                if (p < lo || p > hi) dst[i] = p;
            }
            continue;
        }
        int32_t i = 0;
        for (; i + 8 <= w; i += 8) KeyedVector128(dst + i, src + i, key);
        if (i < w) KeyedVector128(dst + w - 8, src + w - 8, key);
    }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
struct SingleKey256 {
    __m256i key;
    __attribute__((target("avx2"))) SingleKey256(uint16_t lo, uint16_t) : key(_mm256_set1_epi16(static_cast<short>(lo))) {}
    __attribute__((target("avx2"))) __m256i Skip(__m256i s) const { return _mm256_cmpeq_epi16(s, key); }
};

struct RangeKey256 {
    __m256i lo, hi;
    __attribute__((target("avx2"))) RangeKey256(uint16_t l, uint16_t h)
        : lo(_mm256_set1_epi16(static_cast<short>(l))), hi(_mm256_set1_epi16(static_cast<short>(h))) {}
    __attribute__((target("avx2"))) __m256i Skip(__m256i s) const {
        return _mm256_cmpeq_epi16(_mm256_or_si256(_mm256_subs_epu16(s, hi), _mm256_subs_epu16(lo, s)),
                                  _mm256_setzero_si256());
    }
};

template <typename Key>
__attribute__((target("avx2"))) inline void KeyedVector256(uint16_t* dst, const uint16_t* src, const Key& key) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i skip = key.Skip(p);
    const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(skip));
    __m256i* out = reinterpret_cast<__m256i*>(dst);
    if (mask == 0xFFFFFFFFu) return;
    if (mask == 0) {
        _mm256_storeu_si256(out, p);
        return;
    }
    _mm256_storeu_si256(out, _mm256_blendv_epi8(p, _mm256_loadu_si256(out), skip));
}

template <typename Key>
__attribute__((target("avx2"))) void KeyedRowsAvx2(uint8_t* d, size_t dPitch, const uint8_t* s, size_t sPitch,
                                                   int32_t w, int32_t h, uint16_t lo, uint16_t hi) {
    const Key key(lo, hi);
    for (int32_t y = 0; y < h; ++y, d += dPitch, s += sPitch) {
        auto* dst = reinterpret_cast<uint16_t*>(d);
        const auto* src = reinterpret_cast<const uint16_t*>(s);
        int32_t i = 0;
        for (; i + 16 <= w; i += 16) KeyedVector256(dst + i, src + i, key);
        if (i < w) KeyedVector256(dst + w - 16, src + w - 16, key);
    }
}

bool HaveAvx2();
#endif

void KeyedRows(uint16_t* d, size_t dPitch, const uint16_t* src, size_t sPitch, int32_t w, int32_t h,
               uint16_t lo, uint16_t hi) {
    auto* dBytes = reinterpret_cast<uint8_t*>(d);
    const auto* sBytes = reinterpret_cast<const uint8_t*>(src);
#if defined(__x86_64__) || defined(__i386__)
    if (w >= 16 && HaveAvx2()) {
        if (lo == hi) KeyedRowsAvx2<SingleKey256>(dBytes, dPitch, sBytes, sPitch, w, h, lo, hi);
        else KeyedRowsAvx2<RangeKey256>(dBytes, dPitch, sBytes, sPitch, w, h, lo, hi);
        return;
    }
#endif
#if defined(__SSE2__)
    if (lo == hi) KeyedRowsSse2<SingleKey>(dBytes, dPitch, sBytes, sPitch, w, h, lo, hi);
    else KeyedRowsSse2<RangeKey>(dBytes, dPitch, sBytes, sPitch, w, h, lo, hi);
#else
    for (int32_t y = 0; y < h; ++y, dBytes += dPitch, sBytes += sPitch) {
        auto* dst = reinterpret_cast<uint16_t*>(dBytes);
        const auto* s = reinterpret_cast<const uint16_t*>(sBytes);
        for (int32_t i = 0; i < w; ++i) {
            const uint16_t p = s[i];
            if (p < lo || p > hi) dst[i] = p;
        }
    }
#endif
}

// Fills `bytes` bytes (an even number, from a 2-byte aligned address) with the pixel c repeated,
// using the widest stores at hand: clearing the back buffer should cost no more than memset.
// Without AVX2 a colour whose two bytes are equal (0 among them) is a memset. The vector paths store the
// first and the last vector unaligned, overlapping the aligned ones between: the pattern repeats
// every 2 bytes, so an overlap writes the same values.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void FillPatternAvx2(uint8_t* q, size_t bytes, uint16_t c) {
    const __m256i v = _mm256_set1_epi16(static_cast<short>(c));
    uint8_t* const end = q + bytes;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), v);
    q = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(q) + 32) & ~static_cast<uintptr_t>(31));
    for (; end - q >= 128; q += 128) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(q), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q + 32), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q + 64), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(q + 96), v);
    }
    for (; end - q >= 32; q += 32) _mm256_store_si256(reinterpret_cast<__m256i*>(q), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), v);
}

bool HaveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
#endif

void FillPattern(uint8_t* q, size_t bytes, uint16_t c) {
#if defined(__x86_64__) || defined(__i386__)
    // Measured faster than memset's string store on a screenful, so it takes the byte fills too.
    if (bytes >= 64 && HaveAvx2()) {
        FillPatternAvx2(q, bytes, c);
        return;
    }
#endif
    if ((c & 0xFF) == (c >> 8)) {
        std::memset(q, c & 0xFF, bytes);
        return;
    }
#if defined(__SSE2__)
    if (bytes >= 32) {
        const __m128i v = _mm_set1_epi16(static_cast<short>(c));
        uint8_t* const end = q + bytes;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), v);
        q = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(q) + 16) & ~static_cast<uintptr_t>(15));
        for (; end - q >= 64; q += 64) {
            _mm_store_si128(reinterpret_cast<__m128i*>(q), v);
            _mm_store_si128(reinterpret_cast<__m128i*>(q + 16), v);
            _mm_store_si128(reinterpret_cast<__m128i*>(q + 32), v);
            _mm_store_si128(reinterpret_cast<__m128i*>(q + 48), v);
        }
        for (; end - q >= 16; q += 16) _mm_store_si128(reinterpret_cast<__m128i*>(q), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), v);
        return;
    }
#endif
    auto* p = reinterpret_cast<uint16_t*>(q);
    for (size_t i = 0; i < bytes / 2; ++i) p[i] = c;
}

// Fills a rectangle of a surface with c. A rectangle as wide as the surface is one span from its
// first pixel to its last, padding between the rows included (nothing reads the padding).
void FillRect(SurfaceImpl* d, const Rect& r, uint16_t c) {
    Changed(d);
    const int32_t h = r.bottom - r.top;
    if (h <= 0 || r.right <= r.left) return;
    const size_t rowBytes = static_cast<size_t>(r.right - r.left) * 2;
    auto* first = reinterpret_cast<uint8_t*>(Row(d, r.left, r.top));
    if (r.left == 0 && static_cast<uint32_t>(r.right) == d->width) {
        FillPattern(first, static_cast<size_t>(h - 1) * static_cast<size_t>(d->pitch) + rowBytes, c);
        return;
    }
    for (int32_t y = 0; y < h; ++y) FillPattern(first + static_cast<size_t>(y) * static_cast<size_t>(d->pitch), rowBytes, c);
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The runs of a surface the key blits come from, or null: found on the second keyed blit since the
// last change (a picture drawn once and shown once is not scanned), and null without memory.
constexpr int32_t kRunsFromWidth = 64;

const KeyRuns* RunsFor(SurfaceImpl* s, uint16_t lo, uint16_t hi) {
    if (s->runs && s->runs->changes == s->changes) return s->runs;
    if (!s->keyedOnce) {
        s->keyedOnce = true;
        return nullptr;
    }
    FreeRuns(s);
    auto* runs = static_cast<KeyRuns*>(std::calloc(1, sizeof(KeyRuns)));
    if (!runs) return nullptr;
    s->runs = runs;
    runs->changes = s->changes;
    runs->rowStart = static_cast<uint32_t*>(std::malloc((s->height + 1) * sizeof(uint32_t)));
    size_t count = 0, capacity = 0;
    uint16_t* bounds = nullptr;
    bool ok = runs->rowStart != nullptr;
    for (uint32_t y = 0; ok && y < s->height; ++y) {
        runs->rowStart[y] = static_cast<uint32_t>(count);
        const uint16_t* row = Row(s, 0, static_cast<int32_t>(y));
        for (uint32_t x = 0; x < s->width;) {
            while (x < s->width && row[x] >= lo && row[x] <= hi) ++x;
            if (x == s->width) break;
            const uint32_t begin = x;
            while (x < s->width && (row[x] < lo || row[x] > hi)) ++x;
            if (count + 2 > capacity) {
                capacity = capacity ? capacity * 2 : 256;
                auto* more = static_cast<uint16_t*>(std::realloc(bounds, capacity * sizeof(uint16_t)));
                if (!more) {
                    ok = false;
                    break;
                }
                bounds = more;
            }
            bounds[count++] = static_cast<uint16_t>(begin);
            bounds[count++] = static_cast<uint16_t>(x);
        }
    }
    runs->bounds = bounds;
    if (!ok) {
        FreeRuns(s);
        return nullptr;
    }
    runs->rowStart[s->height] = static_cast<uint32_t>(count);
    size_t opaque = 0;
    for (size_t k = 0; k < count; k += 2) opaque += static_cast<size_t>(bounds[k + 1] - bounds[k]);
    runs->rowPixels = static_cast<uint32_t*>(std::malloc(s->height * sizeof(uint32_t) + 1));
    runs->pixels = static_cast<uint16_t*>(std::malloc(opaque * sizeof(uint16_t) + 2));
    if (!runs->rowPixels || !runs->pixels) {
        FreeRuns(s);
        return nullptr;
    }
    uint16_t* out = runs->pixels;
    for (uint32_t y = 0; y < s->height; ++y) {
        runs->rowPixels[y] = static_cast<uint32_t>(out - runs->pixels);
        const uint16_t* row = Row(s, 0, static_cast<int32_t>(y));
        for (uint32_t k = runs->rowStart[y]; k < runs->rowStart[y + 1]; k += 2) {
            std::memcpy(out, row + bounds[k], static_cast<size_t>(bounds[k + 1] - bounds[k]) * 2);
            out += bounds[k + 1] - bounds[k];
        }
    }
    return runs;
}

// n pixels between ranges that do not overlap, as wide moves (the last ones overlapping the
// ones before), touching nothing outside.
inline void CopyPixels(uint16_t* d, const uint16_t* s, size_t n) {
    auto* to = reinterpret_cast<uint8_t*>(d);
    const auto* from = reinterpret_cast<const uint8_t*>(s);
    const size_t bytes = n * 2;
    if (bytes >= 16) {
        size_t k = 0;
        for (; k + 32 <= bytes; k += 32) {
            uint8_t a[32];
            std::memcpy(a, from + k, 32);
            std::memcpy(to + k, a, 32);
        }
        if (k + 16 <= bytes) {
            std::memcpy(to + k, from + k, 16);
            k += 16;
        }
        if (k < bytes) std::memcpy(to + bytes - 16, from + bytes - 16, 16);
    } else if (bytes >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + bytes - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + bytes - 8, &b, 8);
    } else if (bytes >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + bytes - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + bytes - 4, &b, 4);
    } else if (bytes) {
        std::memcpy(to, from, 2);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same with 32-byte moves.
__attribute__((target("avx2"))) void CopyPixelsAvx2(uint16_t* d, const uint16_t* s, size_t n) {
    auto* to = reinterpret_cast<uint8_t*>(d);
    const auto* from = reinterpret_cast<const uint8_t*>(s);
    const size_t bytes = n * 2;
    if (bytes < 32) {
        CopyPixels(d, s, n);
        return;
    }
    size_t k = 0;
    for (; k + 32 <= bytes; k += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + k)));
    if (k < bytes)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + bytes - 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + bytes - 32)));
}

__attribute__((target("avx2"))) void CopyRunsAvx2(SurfaceImpl* dst, const Rect& dr, const Rect& sr, const KeyRuns& runs) {
    for (int32_t y = 0; y < sr.bottom - sr.top; ++y) {
        const uint16_t* from = runs.pixels + runs.rowPixels[sr.top + y];
        uint16_t* to = Row(dst, dr.left, dr.top + y);
        const uint16_t* b = runs.bounds + runs.rowStart[sr.top + y];
        const uint16_t* const end = runs.bounds + runs.rowStart[sr.top + y + 1];
        for (; b != end; from += b[1] - b[0], b += 2) {
            const int32_t begin = b[0] > sr.left ? b[0] : sr.left;
            const int32_t stop = b[1] < sr.right ? b[1] : sr.right;
            if (begin < stop) CopyPixelsAvx2(to + (begin - sr.left), from + (begin - b[0]), static_cast<size_t>(stop - begin));
            else if (b[0] >= sr.right) break;
        }
    }
}
#endif

void CopyRuns(SurfaceImpl* dst, const Rect& dr, const Rect& sr, const KeyRuns& runs) {
#if defined(__x86_64__) || defined(__i386__)
    if (HaveAvx2()) {
        CopyRunsAvx2(dst, dr, sr, runs);
        return;
    }
#endif
    for (int32_t y = 0; y < sr.bottom - sr.top; ++y) {
        const uint16_t* from = runs.pixels + runs.rowPixels[sr.top + y];  // the first run's first pixel
        uint16_t* to = Row(dst, dr.left, dr.top + y);
        const uint16_t* b = runs.bounds + runs.rowStart[sr.top + y];
        const uint16_t* const end = runs.bounds + runs.rowStart[sr.top + y + 1];
        for (; b != end; from += b[1] - b[0], b += 2) {
            const int32_t begin = b[0] > sr.left ? b[0] : sr.left;
            const int32_t stop = b[1] < sr.right ? b[1] : sr.right;
            if (begin < stop) CopyPixels(to + (begin - sr.left), from + (begin - b[0]), static_cast<size_t>(stop - begin));
            else if (b[0] >= sr.right) break;
        }
    }
}

HRESULT Copy(SurfaceImpl* dst, const Rect& dr, SurfaceImpl* src, const Rect& sr, bool keyed) {
    Changed(dst);
    const int32_t w = dr.right - dr.left;
    const int32_t h = dr.bottom - dr.top;
    const uint16_t lo = static_cast<uint16_t>(src->key.low);
    const uint16_t hi = static_cast<uint16_t>(src->key.high);
    if (dst == src && Overlap(dr, sr)) {
        if (keyed) {
            // Keyed copy onto itself: take the source aside first.
            auto* tmp = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(w) * h * 2));
            if (!tmp) return DDERR_OUTOFMEMORY;
            for (int32_t y = 0; y < h; ++y) std::memcpy(tmp + static_cast<size_t>(y) * w, Row(src, sr.left, sr.top + y), w * 2u);
            KeyedRows(Row(dst, dr.left, dr.top), static_cast<size_t>(dst->pitch), tmp, static_cast<size_t>(w) * 2u, w, h, lo, hi);
            std::free(tmp);
            return DD_OK;
        }
        // Rows in the order that reads each source row before it is overwritten; memmove takes
        // care of the overlap within a row.
        if (dr.top > sr.top) {
            for (int32_t y = h - 1; y >= 0; --y) std::memmove(Row(dst, dr.left, dr.top + y), Row(src, sr.left, sr.top + y), w * 2u);
        } else {
            for (int32_t y = 0; y < h; ++y) std::memmove(Row(dst, dr.left, dr.top + y), Row(src, sr.left, sr.top + y), w * 2u);
        }
        return DD_OK;
    }
    if (keyed) {
        // Rows of a few vectors (sprites) go faster through the vectors than through their runs,
        // whose lengths vary from row to row. (Another part of the same surface: the copy changes
        // the source, so its runs would go at once.)
        if (const KeyRuns* runs = w >= kRunsFromWidth && dst != src ? RunsFor(src, lo, hi) : nullptr) {
            CopyRuns(dst, dr, sr, *runs);
        } else {
            KeyedRows(Row(dst, dr.left, dr.top), static_cast<size_t>(dst->pitch), Row(src, sr.left, sr.top),
                      static_cast<size_t>(src->pitch), w, h, lo, hi);
        }
        return DD_OK;
    }
    for (int32_t y = 0; y < h; ++y) std::memcpy(Row(dst, dr.left, dr.top + y), Row(src, sr.left, sr.top + y), w * 2u);
    return DD_OK;
}

// ---- 8-bit blits ----
uint8_t* At8(SurfaceImpl* s, int32_t x, int32_t y) { return s->pixels + static_cast<size_t>(y) * s->pitch + x; }

void Fill8(SurfaceImpl* d, const Rect& r, uint8_t c) {
    for (int32_t y = r.top; y < r.bottom; ++y) std::memset(At8(d, r.left, y), c, static_cast<size_t>(r.right - r.left));
}

HRESULT Copy8(SurfaceImpl* dst, const Rect& dr, SurfaceImpl* src, const Rect& sr, bool keyed) {
    const int32_t w = dr.right - dr.left;
    const int32_t h = dr.bottom - dr.top;
    if (!keyed) {
        // Rows in the order that reads each source row before it is overwritten; memmove takes
        // care of the overlap within a row.
        const bool up = dst == src && dr.top > sr.top;
        for (int32_t i = 0; i < h; ++i) {
            const int32_t y = up ? h - 1 - i : i;
            std::memmove(At8(dst, dr.left, dr.top + y), At8(src, sr.left, sr.top + y), static_cast<size_t>(w));
        }
        return DD_OK;
    }
    // A keyed copy onto an overlapping part of the same surface reads from a copy of the source.
    const uint8_t* from = At8(src, sr.left, sr.top);
    size_t fromPitch = static_cast<size_t>(src->pitch);
    uint8_t* tmp = nullptr;
    if (dst == src && Overlap(dr, sr)) {
        tmp = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h));
        if (!tmp) return DDERR_OUTOFMEMORY;
        for (int32_t y = 0; y < h; ++y) std::memcpy(tmp + static_cast<size_t>(y) * w, from + y * fromPitch, static_cast<size_t>(w));
        from = tmp;
        fromPitch = static_cast<size_t>(w);
    }
    const uint32_t lo = src->key.low, hi = src->key.high;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = At8(dst, dr.left, dr.top + y);
        const uint8_t* in = from + y * fromPitch;
        for (int32_t x = 0; x < w; ++x)
            if (in[x] < lo || in[x] > hi) out[x] = in[x];
    }
    std::free(tmp);
    return DD_OK;
}

// Copies between surfaces of one depth; a blit between depths is refused.
HRESULT CopyAnyDepth(SurfaceImpl* dst, const Rect& dr, SurfaceImpl* src, const Rect& sr, bool keyed) {
    if (dst->bytesPerPixel != src->bytesPerPixel) return DDERR_INVALIDPIXELFORMAT;
    return dst->bytesPerPixel == 1 ? Copy8(dst, dr, src, sr, keyed) : Copy(dst, dr, src, sr, keyed);
}

HRESULT CheckUsable(SurfaceImpl* s) {
    if (s->lost.load()) return DDERR_SURFACELOST;
    if (s->locked) return DDERR_SURFACEBUSY;
    return DD_OK;
}

} // namespace

// ======================================================================================
namespace detail {

void PresenterWindowCreated(int refreshHz) {
    Presenter& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    p.windowAlive = true;
    p.refreshHz = refreshHz > 0 ? refreshHz : 60;
    p.taken = p.handed; // nothing stale for the new window
    p.windowShows = false;
}

void PresenterWindowDestroyed() {
    Presenter& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    p.windowAlive = false;
    p.refreshHz = 60;
    p.cv.notify_all();
}

bool TakeFrame(UploadFn fn, void* ctx) {
    Presenter& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    if (!p.windowAlive || p.taken >= p.handed) return false;
    size_t n = static_cast<size_t>(p.pw) * p.ph;
    if (Reserve(p.visible, p.visibleCap, n)) {
        std::memcpy(p.visible, p.pending, n * 2);
        p.vw = p.pw;
        p.vh = p.ph;
        p.v555 = p.p555;
        p.anyVisible = true;
        if (fn) fn(p.visible, p.vw, p.vh, p.v555, ctx);
        p.windowShows = true;
    }
    p.taken = p.handed;
    ++p.presented;
    p.cv.notify_all();
    return true;
}

} // namespace detail

// ---- Display ----
HRESULT Display::Create(Display** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = MallocNew<DisplayImpl>();
    return *out ? DD_OK : DDERR_OUTOFMEMORY;
}

uint32_t Display::Release() {
    DisplayImpl* d = Impl(this);
    {
        Presenter& p = P();
        std::lock_guard<std::mutex> lock(p.m);
        if (p.owner == d) {
            p.owner = nullptr;
            p.ownerHasWindow = false;
            p.cv.notify_all();
        }
    }
    if (d->primary) d->primary->display = nullptr;
    MallocDelete(d);
    return 0;
}

HRESULT Display::SetCooperativeLevel(HWND window, uint32_t) {
    DisplayImpl* d = Impl(this);
    if (window && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    d->coop = true;
    d->window = window;
    Presenter& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    p.owner = d;
    p.ownerHasWindow = window != nullptr;
    return DD_OK;
}

HRESULT Display::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
    DisplayImpl* d = Impl(this);
    if (!d->coop) return DDERR_NOCOOPLEVELSET;
    if (bitsPerPixel != 16 && bitsPerPixel != 8) return DDERR_UNSUPPORTED;
    if (width < 1 || height < 1 || width > kMaxModeSide || height > kMaxModeSide) return DDERR_INVALIDPARAMS;
    if (d->primary) return DDERR_SURFACEBUSY; // the screens have the old size
    d->width = width;
    d->height = height;
    d->is555 = g_555.load();
    d->bitsPerPixel = bitsPerPixel;
    d->modeSet = true;
    return DD_OK;
}

HRESULT Display::RestoreDisplayMode() {
    Impl(this)->modeSet = false;
    Impl(this)->bitsPerPixel = 16;
    return DD_OK;
}

HRESULT Display::GetDisplayMode(SurfaceDesc* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    DisplayImpl* d = Impl(this);
    *out = SurfaceDesc{};
    out->flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    out->width = d->width;
    out->height = d->height;
    const bool eight = d->modeSet && d->bitsPerPixel == 8;
    out->pitch = eight ? PitchFor8(d->width) : PitchFor(d->width);
    out->pixelFormat = eight ? Format8() : FormatFor(d->modeSet ? d->is555 : g_555.load());
    return DD_OK;
}

HRESULT Display::CreateSurface(const SurfaceDesc& desc, Surface** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    DisplayImpl* d = Impl(this);
    const uint32_t caps = (desc.flags & DDSD_CAPS) ? desc.caps : 0;
    const bool is555 = d->modeSet ? d->is555 : g_555.load();
    const uint8_t bytesPerPixel = d->modeSet && d->bitsPerPixel == 8 ? 1 : 2;
    if (desc.flags & DDSD_PIXELFORMAT) {
        PixelFormat want = bytesPerPixel == 1 ? Format8() : FormatFor(is555);
        const PixelFormat& pf = desc.pixelFormat;
        if (pf.bitCount != want.bitCount || pf.redMask != want.redMask || pf.greenMask != want.greenMask || pf.blueMask != want.blueMask)
            return DDERR_INVALIDPIXELFORMAT;
    }
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (!d->coop) return DDERR_NOCOOPLEVELSET;
        if (d->primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        if (desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        uint32_t backs = (desc.flags & DDSD_BACKBUFFERCOUNT) ? desc.backBufferCount : 0;
        bool flip = (caps & DDSCAPS_FLIP) != 0;
        if (flip != (backs > 0)) return DDERR_INVALIDCAPS;
        if (flip && !(caps & DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
        if (backs > 1) return DDERR_UNSUPPORTED;
        uint32_t chain = flip ? (DDSCAPS_FLIP | DDSCAPS_COMPLEX) : 0;
        SurfaceImpl* prim = NewSurface(d->width, d->height,
                                       DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VIDEOMEMORY | chain, is555, true, bytesPerPixel);
        if (!prim) return DDERR_OUTOFVIDEOMEMORY;
        prim->primary = true;
        if (flip) {
            SurfaceImpl* back = NewSurface(d->width, d->height, DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY | chain, is555, true, bytesPerPixel);
            if (!back) {
                FreeSurface(prim);
                return DDERR_OUTOFVIDEOMEMORY;
            }
            back->back = true;
            back->attached = prim;
            prim->attached = back;
        }
        prim->display = d;
        d->primary = prim;
        *out = prim;
        return DD_OK;
    }
    if ((desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    if (desc.width < 1 || desc.height < 1 || desc.width > kMaxSurfaceSide || desc.height > kMaxSurfaceSide)
        return DDERR_INVALIDPARAMS;
    if (caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER)) return DDERR_INVALIDCAPS;
    const bool askVideo = (caps & DDSCAPS_VIDEOMEMORY) != 0;
    const bool askSystem = (caps & DDSCAPS_SYSTEMMEMORY) != 0;
    if (askVideo && askSystem) return DDERR_INVALIDCAPS;
    const bool noVideo = g_noVideoMemory.load();
    if (askVideo && noVideo) return DDERR_OUTOFVIDEOMEMORY;
    const bool video = askVideo || (!askSystem && !noVideo);
    uint32_t memCaps = DDSCAPS_OFFSCREENPLAIN | (video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY) | (caps & DDSCAPS_3DDEVICE);
    SurfaceImpl* s = NewSurface(desc.width, desc.height, memCaps, is555, video, bytesPerPixel);
    if (!s) return video ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
    *out = s;
    return DD_OK;
}

HRESULT Display::CreatePalette(uint32_t flags, const PaletteEntry* entries, Palette** out, void*) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!entries || !(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
    PaletteImpl* p = MallocNew<PaletteImpl>();
    if (!p) return DDERR_OUTOFMEMORY;
    std::memcpy(p->entries, entries, sizeof p->entries);
    *out = p;
    return DD_OK;
}

// ---- Palette ----
uint32_t Palette::Release() {
    PaletteImpl* p = Impl(this);
    const uint32_t left = p->references - 1;
    PaletteRelease(p);
    return left;
}

HRESULT Palette::GetEntries(uint32_t, uint32_t start, uint32_t count, PaletteEntry* out) {
    if (!out || start > kPaletteSize || count > kPaletteSize - start) return DDERR_INVALIDPARAMS;
    std::memcpy(out, Impl(this)->entries + start, count * sizeof(PaletteEntry));
    return DD_OK;
}

HRESULT Palette::SetEntries(uint32_t, uint32_t start, uint32_t count, const PaletteEntry* entries) {
    if (!entries || start > kPaletteSize || count > kPaletteSize - start) return DDERR_INVALIDPARAMS;
    std::memcpy(Impl(this)->entries + start, entries, count * sizeof(PaletteEntry));
    return DD_OK;
}

// ---- Surface ----
uint32_t Surface::Release() {
    SurfaceImpl* s = Impl(this);
    if (s->back && s->attached) return 1; // belongs to its primary
    if (s->primary) {
        if (s->display) s->display->primary = nullptr;
        if (s->attached) FreeSurface(s->attached);
    }
    FreeSurface(s);
    return 0;
}

HRESULT Surface::GetAttachedSurface(uint32_t caps, Surface** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    SurfaceImpl* s = Impl(this);
    if (!s->primary || !s->attached || !(caps & DDSCAPS_BACKBUFFER)) return DDERR_NOTFOUND;
    *out = s->attached;
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(SurfaceDesc* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    SurfaceImpl* s = Impl(this);
    *out = SurfaceDesc{};
    out->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    out->width = s->width;
    out->height = s->height;
    out->pitch = s->pitch;
    out->pixelFormat = FormatOf(s);
    out->caps = s->caps;
    if (s->primary && s->attached) {
        out->flags |= DDSD_BACKBUFFERCOUNT;
        out->backBufferCount = 1;
    }
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(PixelFormat* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = FormatOf(Impl(this));
    return DD_OK;
}

HRESULT Surface::Lock(const Rect* rect, SurfaceDesc* desc, uint32_t, void*) {
    SurfaceImpl* s = Impl(this);
    if (!desc) return DDERR_INVALIDPARAMS;
    if (HRESULT hr = CheckUsable(s); Failed(hr)) return hr;
    Rect r = rect ? *rect : WholeRect(s);
    if (!RectInside(r, s)) return DDERR_INVALIDRECT;
    GetSurfaceDesc(desc);
    desc->flags |= DDSD_LPSURFACE;
    desc->width = static_cast<uint32_t>(r.right - r.left);
    desc->height = static_cast<uint32_t>(r.bottom - r.top);
    desc->surface = s->pixels + static_cast<size_t>(r.top) * s->pitch + static_cast<size_t>(r.left) * s->bytesPerPixel;
    s->locked = true;
    Changed(s);
    return DD_OK;
}

HRESULT Surface::Unlock(void*) {
    SurfaceImpl* s = Impl(this);
    if (!s->locked || s->dcOut) return DDERR_NOTLOCKED;
    s->locked = false;
    return DD_OK;
}

HRESULT Surface::Blt(const Rect* dstRect, Surface* src, const Rect* srcRect, uint32_t flags, const BltFx* fx) {
    SurfaceImpl* d = Impl(this);
    if (HRESULT hr = CheckUsable(d); Failed(hr)) return hr;
    Rect dr = dstRect ? *dstRect : WholeRect(d);
    if (!RectInside(dr, d)) return DDERR_INVALIDRECT;
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        if (d->bytesPerPixel == 1) Fill8(d, dr, static_cast<uint8_t>(fx->fillColor));
        else FillRect(d, dr, static_cast<uint16_t>(fx->fillColor));
        return DD_OK;
    }
    if (!src) return DDERR_INVALIDPARAMS;
    SurfaceImpl* s = Impl(src);
    if (HRESULT hr = CheckUsable(s); Failed(hr)) return hr;
    Rect sr = srcRect ? *srcRect : WholeRect(s);
    if (!RectInside(sr, s)) return DDERR_INVALIDRECT;
    if (sr.right - sr.left != dr.right - dr.left || sr.bottom - sr.top != dr.bottom - dr.top) return DDERR_NOSTRETCHHW;
    const bool keyed = (flags & DDBLT_KEYSRC) != 0;
    if (keyed && !s->hasKey) return DDERR_NOCOLORKEY;
    return CopyAnyDepth(d, dr, s, sr, keyed);
}

HRESULT Surface::BltFast(uint32_t x, uint32_t y, Surface* src, const Rect* srcRect, uint32_t flags) {
    SurfaceImpl* d = Impl(this);
    if (!src) return DDERR_INVALIDPARAMS;
    SurfaceImpl* s = Impl(src);
    if (HRESULT hr = CheckUsable(d); Failed(hr)) return hr;
    if (HRESULT hr = CheckUsable(s); Failed(hr)) return hr;
    Rect sr = srcRect ? *srcRect : WholeRect(s);
    if (!RectInside(sr, s)) return DDERR_INVALIDRECT;
    if (x > kMaxSurfaceSide || y > kMaxSurfaceSide) return DDERR_INVALIDRECT;
    Rect dr{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x) + (sr.right - sr.left),
            static_cast<int32_t>(y) + (sr.bottom - sr.top)};
    if (!RectInside(dr, d)) return DDERR_INVALIDRECT;
    const bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0;
    if (keyed && !s->hasKey) return DDERR_NOCOLORKEY;
    return CopyAnyDepth(d, dr, s, sr, keyed);
}

void CopyKeyedRows(void* dst, size_t dstPitch, const void* src, size_t srcPitch, int32_t w, int32_t h, uint16_t lo,
                   uint16_t hi) {
    if (w <= 0 || h <= 0) return;
    KeyedRows(static_cast<uint16_t*>(dst), dstPitch, static_cast<const uint16_t*>(src), srcPitch, w, h, lo, hi);
}

HRESULT Surface::SetColorKey(uint32_t flags, const ColorKey* key) {
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_UNSUPPORTED;
    SurfaceImpl* s = Impl(this);
    Changed(s);
    if (key) {
        s->key = *key;
        s->hasKey = true;
    } else {
        s->hasKey = false;
    }
    return DD_OK;
}

HRESULT Surface::GetColorKey(uint32_t flags, ColorKey* key) {
    if (!key) return DDERR_INVALIDPARAMS;
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_UNSUPPORTED;
    SurfaceImpl* s = Impl(this);
    if (!s->hasKey) return DDERR_NOCOLORKEY;
    *key = s->key;
    return DD_OK;
}

HRESULT Surface::SetPalette(Palette* palette) {
    SurfaceImpl* s = Impl(this);
    if (s->bytesPerPixel != 1) return DDERR_NOTPALETTIZED;
    PaletteImpl* p = palette ? Impl(palette) : nullptr;
    if (p) ++p->references;
    PaletteRelease(s->palette);
    s->palette = p;
    return DD_OK;
}

HRESULT Surface::GetPalette(Palette** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    SurfaceImpl* s = Impl(this);
    if (!s->palette) return DDERR_NOPALETTEATTACHED;
    ++s->palette->references;
    *out = s->palette;
    return DD_OK;
}

HRESULT Surface::Flip(Surface* target, uint32_t flags) {
    SurfaceImpl* s = Impl(this);
    if (!s->primary || !s->attached) return DDERR_INVALIDOBJECT;
    if (target && target != s->attached) return DDERR_INVALIDPARAMS;
    if (HRESULT hr = CheckUsable(s); Failed(hr)) return hr;
    if (HRESULT hr = CheckUsable(s->attached); Failed(hr)) return hr;
    const bool wait = (flags & DDFLIP_WAIT) != 0;
    if (!wait && FramePending()) return DDERR_WASSTILLDRAWING;
    Pace(s);
    std::swap(s->pixels, s->attached->pixels);
    Changed(s);
    Changed(s->attached);
    return HandOver(s, wait);
}

HRESULT Surface::IsLost() { return Impl(this)->lost.load() ? DDERR_SURFACELOST : DD_OK; }

HRESULT Surface::Restore() {
    SurfaceImpl* s = Impl(this);
    s->lost = false;
    Changed(s);
    if (s->primary && s->attached) {
        s->attached->lost = false;
        Changed(s->attached);
    }
    return DD_OK;
}

HRESULT Surface::GetDC(DC** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    SurfaceImpl* s = Impl(this);
    if (HRESULT hr = CheckUsable(s); Failed(hr)) return hr;
    s->dc = DC{};
    s->dc.pixels = s->pixels;
    s->dc.pitch = s->pitch;
    s->dc.width = static_cast<int32_t>(s->width);
    s->dc.height = static_cast<int32_t>(s->height);
    s->dc.bitsPerPixel = s->bytesPerPixel * 8;
    s->dc.is555 = s->is555;
    s->dc.owner = s;
    s->locked = true;
    s->dcOut = true;
    Changed(s);
    *out = &s->dc;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(DC* dc) {
    SurfaceImpl* s = Impl(this);
    if (!s->dcOut || dc != &s->dc) return DDERR_INVALIDPARAMS;
    s->dcOut = false;
    s->locked = false;
    s->dc.pixels = nullptr;
    return DD_OK;
}

// ---- Settings and read-back ----
void SetDisplay555(bool on) { g_555 = on; }
void SetVideoMemoryRefused(bool on) { g_noVideoMemory = on; }

void LoseSurfaces() {
    std::lock_guard<std::mutex> lock(RegMutex());
    for (SurfaceImpl* s = g_regHead; s; s = s->regNext)
        if (s->video) s->lost = true;
}

bool ReadVisibleScreen(ScreenShot* out) {
    if (!out) return false;
    Presenter& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    if (!p.anyVisible) return false;
    out->width = p.vw;
    out->height = p.vh;
    out->is555 = p.v555;
    out->pixels.assign(p.visible, p.visible + static_cast<size_t>(p.vw) * p.vh);
    return true;
}

bool SaveVisibleScreen(const char* path) {
    if (!path) return false;
    ScreenShot shot;
    if (!ReadVisibleScreen(&shot)) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(shot.pixels.data(), shot.width, shot.height, 16, shot.width * 2,
                                                        shot.is555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565);
    if (!s) {
        detail::LogSdlError("SDL_CreateRGBSurfaceWithFormatFrom");
        return false;
    }
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_BGR24, 0);
    SDL_FreeSurface(s);
    if (!rgb) {
        detail::LogSdlError("SDL_ConvertSurfaceFormat");
        return false;
    }
    bool ok = SDL_SaveBMP(rgb, path) == 0;
    if (!ok) detail::LogSdlError("SDL_SaveBMP");
    SDL_FreeSurface(rgb);
    return ok;
}

uint64_t PresentedFrameCount() {
    Presenter& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    return p.presented;
}

void HoldFramesForReader(bool on) {
    Presenter& p = P();
    std::lock_guard<std::mutex> lock(p.m);
    p.held = on;
    // The frame shown now is one the reader has not read.
    if (on) p.read = p.presented > 0 ? p.presented - 1 : 0;
    p.cv.notify_all();
}

bool ReadNextFrame(ScreenShot* out, uint32_t ms) {
    if (!out) return false;
    Presenter& p = P();
    std::unique_lock<std::mutex> lock(p.m);
    if (!p.cv.wait_for(lock, std::chrono::milliseconds(ms), [&p] { return p.anyVisible && p.presented > p.read; }))
        return false;
    out->width = p.vw;
    out->height = p.vh;
    out->is555 = p.v555;
    out->pixels.assign(p.visible, p.visible + static_cast<size_t>(p.vw) * p.vh);
    p.read = p.presented;
    p.cv.notify_all();
    return true;
}

} // namespace plat
