// Fonts and text output: fontconfig finds the face file, SDL2_ttf renders each glyph once,
// monochrome, into the font's own glyph table; measuring and drawing then work on that table only.
// Each face file is read into memory once, whole, and every font of it is opened from there.
#include "text.h"

#include "kernel.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a few bytes while it parses its configuration (FcInit alone shows it), and SDL
// keeps a per-thread error text that it never frees for threads it did not create (the game thread
// opening a sound device that is not there shows it); neither is ours to fix, so the leak check is
// told to skip those libraries.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libSDL2-2.0.so\n";
}
#endif

namespace plat {

namespace {

// The layer allocates with malloc, never with the global operator new: the program routes that
// through its own memory tracking, and a font of the layer is not one of the program's blocks.
template <typename T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <typename U>
    MallocAllocator(const MallocAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* p = std::malloc(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U>
    bool operator==(const MallocAllocator<U>&) const { return true; }
};

constexpr size_t kNameSize = 64;

// One rendered glyph: its ink box relative to the pen position at the top of the cell, and the
// advance to the next pen position.
struct Glyph {
    int32_t left = 0;
    int32_t top = 0;
    int32_t w = 0;
    int32_t h = 0;
    int32_t advance = 0;
    size_t offset = 0;  // first byte of the w x h ink mask in Font::bits
};

}  // namespace

struct Font {
    LogFont desc;
    int32_t cellHeight = 0;
    int32_t ascent = 0;
    int32_t underlineRow = 0;
    int32_t underlineThickness = 0;
    char family[kNameSize] = {};
    char style[kNameSize] = {};
    Glyph glyphs[256];
    std::vector<uint8_t, MallocAllocator<uint8_t>> bits;  // 1 = ink
};

namespace {

// SDL2_ttf and fontconfig calls are not safe from several threads at once, and a font must not be
// freed while another thread draws with it: every call of this layer runs under this lock.
std::mutex g_textMutex;
bool g_ttfReady = false;
Font* g_defaultFont = nullptr;
using FontSet = std::unordered_set<const Font*, std::hash<const Font*>, std::equal_to<const Font*>,
                                   MallocAllocator<const Font*>>;

// Every font that exists; a pointer not in here is never dereferenced. Never destroyed, so a
// thread that still draws while the process ends finds it intact.
FontSet& LiveFonts() {
    alignas(FontSet) static unsigned char storage[sizeof(FontSet)];
    static FontSet* set = new (storage) FontSet;
    return *set;
}

Font* NewFont() {
    void* p = std::malloc(sizeof(Font));
    return p != nullptr ? new (p) Font : nullptr;
}

void FreeFont(Font* font) {
    font->~Font();
    std::free(font);
}

void CopyName(char (&field)[kNameSize], const char* name) {
    if (name == nullptr) return;
    std::strncpy(field, name, kNameSize - 1);
    field[kNameSize - 1] = '\0';
}

// Windows-1252 0x80 - 0x9F; the five unassigned bytes keep their own value, like the system's
// conversion does. Every other byte is its own code point (Latin-1).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t CodePointOf(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

bool EnsureTtf(bool report) {
    if (g_ttfReady) return true;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        if (report) SDL_Log("text: TTF_Init failed: %s", TTF_GetError());
        return false;
    }
    g_ttfReady = true;
    return true;
}

// The bytes of one face file, read once and kept while the program runs: fonts are made from them
// at any time, and FreeType reads a face in many small pieces that would each be a system call.
struct FileBytes {
    char* path = nullptr;
    unsigned char* bytes = nullptr;
    size_t size = 0;
};

FileBytes* g_files = nullptr;
size_t g_fileCount = 0;
size_t g_fileCap = 0;

// The whole file, or null when it cannot be read.
const FileBytes* FileBytesOf(const char* path) {
    for (size_t i = 0; i < g_fileCount; ++i)
        if (std::strcmp(g_files[i].path, path) == 0) return &g_files[i];
    if (g_fileCount == g_fileCap) {
        const size_t cap = g_fileCap == 0 ? 4 : g_fileCap * 2;
        auto* grown = static_cast<FileBytes*>(std::realloc(g_files, cap * sizeof(FileBytes)));
        if (grown == nullptr) return nullptr;
        g_files = grown;
        g_fileCap = cap;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FileBytes entry;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT_MAX;
    if (ok) {
        entry.size = static_cast<size_t>(st.st_size);
        entry.bytes = static_cast<unsigned char*>(std::malloc(entry.size));
        entry.path = static_cast<char*>(std::malloc(std::strlen(path) + 1));
        ok = entry.bytes != nullptr && entry.path != nullptr;
    }
    for (size_t got = 0; ok && got < entry.size;) {
        const ssize_t n = read(fd, entry.bytes + got, entry.size - got);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) got += static_cast<size_t>(n);
    }
    close(fd);
    if (!ok) {
        std::free(entry.bytes);
        std::free(entry.path);
        return nullptr;
    }
    std::memcpy(entry.path, path, std::strlen(path) + 1);
    g_files[g_fileCount] = entry;
    return &g_files[g_fileCount++];
}

// A face of a file at a size, opened from the file's bytes in memory.
TTF_Font* OpenFace(const char* path, int pointSize, int index) {
    const FileBytes* file = FileBytesOf(path);
    if (file == nullptr) {
        SDL_SetError("cannot read the file");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(file->bytes, static_cast<int>(std::min<size_t>(file->size, INT_MAX)));
    if (rw == nullptr) return nullptr;
    return TTF_OpenFontIndexRW(rw, 1, pointSize, index);
}

struct FaceFile {
    char path[4096] = {};
    int index = 0;
    int fcWeight = FC_WEIGHT_REGULAR;
    int fcSlant = FC_SLANT_ROMAN;
};

bool MatchFace(const LogFont& desc, FaceFile* out) {
    FcPattern* pat = FcPatternCreate();
    if (pat == nullptr) return false;
    if (desc.faceName[0] != '\0') {
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(desc.faceName));
    }
    const int fcWeight = desc.weight <= 0 ? FC_WEIGHT_REGULAR : FcWeightFromOpenType(desc.weight);
    FcPatternAddInteger(pat, FC_WEIGHT, fcWeight);
    FcPatternAddInteger(pat, FC_SLANT, desc.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (match == nullptr) return false;
    FcChar8* file = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
    if (ok) {
        const size_t n = std::strlen(reinterpret_cast<const char*>(file));
        ok = n < sizeof out->path;
        if (ok) std::memcpy(out->path, file, n + 1);
    }
    if (ok) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &out->index) != FcResultMatch) out->index = 0;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &out->fcWeight) != FcResultMatch) {
            out->fcWeight = FC_WEIGHT_REGULAR;
        }
        if (FcPatternGetInteger(match, FC_SLANT, 0, &out->fcSlant) != FcResultMatch) {
            out->fcSlant = FC_SLANT_ROMAN;
        }
    }
    FcPatternDestroy(match);
    return ok;
}

// Renders one glyph into the font's table. SDL2_ttf lays a single glyph out with the pen origin
// moved right by -minx when the ink starts left of the pen, and the cell top moved down by
// maxy - ascent when the ink rises above the ascent; the ink box is taken back to pen-relative
// coordinates from there.
void RenderGlyph(TTF_Font* ttf, Font* font, uint8_t byte) {
    Glyph& g = font->glyphs[byte];
    const uint32_t cp = CodePointOf(byte);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(ttf, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return;
    g.advance = std::max(advance, 0);
    SDL_Surface* s = TTF_RenderGlyph32_Solid(ttf, cp, SDL_Color{255, 255, 255, 255});
    if (s == nullptr) return;  // nothing to draw (a blank glyph)
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) {
        SDL_FreeSurface(s);
        return;
    }
    if (s->format->BytesPerPixel == 1) {
        const auto* px = static_cast<const uint8_t*>(s->pixels);
        int il = INT_MAX, ir = -1, it = INT_MAX, ib = -1;
        for (int y = 0; y < s->h; ++y) {
            for (int x = 0; x < s->w; ++x) {
                if (px[y * s->pitch + x] != 0) {
                    il = std::min(il, x);
                    ir = std::max(ir, x);
                    it = std::min(it, y);
                    ib = std::max(ib, y);
                }
            }
        }
        if (ir >= 0) {
            const int xstart = minx < 0 ? -minx : 0;
            const int ystart = maxy > font->ascent ? maxy - font->ascent : 0;
            g.left = il - xstart;
            g.top = it - ystart;
            g.w = ir - il + 1;
            g.h = ib - it + 1;
            g.offset = font->bits.size();
            font->bits.resize(g.offset + static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
            uint8_t* dst = font->bits.data() + g.offset;
            for (int y = it; y <= ib; ++y) {
                for (int x = il; x <= ir; ++x) *dst++ = px[y * s->pitch + x] != 0 ? 1 : 0;
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
}

// report: failures go to SDL's log (only a font made ahead fails quietly: the call that needs
// it reports the failure when it tries again).
Font* CreateFontLocked(const LogFont& desc, bool report = true) {
    if (desc.height < 1 || desc.height > MAX_FONT_HEIGHT || desc.width != 0) return nullptr;
    if (!EnsureTtf(report)) return nullptr;
    FaceFile face;
    if (!MatchFace(desc, &face)) {
        if (report) SDL_Log("text: no font file for face \"%s\"", desc.faceName);
        return nullptr;
    }
    TTF_Font* ttf = OpenFace(face.path, desc.height, face.index);
    if (ttf == nullptr) {
        if (report) SDL_Log("text: cannot open %s: %s", face.path, TTF_GetError());
        return nullptr;
    }
    int style = TTF_STYLE_NORMAL;
    if (desc.weight >= 600 && face.fcWeight < FC_WEIGHT_DEMIBOLD) style |= TTF_STYLE_BOLD;
    if (desc.italic && face.fcSlant == FC_SLANT_ROMAN) style |= TTF_STYLE_ITALIC;
    TTF_SetFontStyle(ttf, style);
    TTF_SetFontHinting(ttf, TTF_HINTING_MONO);
    TTF_SetFontKerning(ttf, 0);
    // The largest size whose line fits the requested cell height.
    for (int pt = desc.height; pt > 1 && TTF_FontHeight(ttf) > desc.height; --pt) {
        if (TTF_SetFontSize(ttf, pt - 1) != 0) break;
    }

    Font* font = NewFont();
    if (font == nullptr) {
        TTF_CloseFont(ttf);
        return nullptr;
    }
    font->desc = desc;
    font->desc.faceName[FACE_NAME_SIZE - 1] = '\0';
    font->cellHeight = desc.height;
    font->ascent = TTF_FontAscent(ttf);
    font->underlineThickness = std::max(1, (desc.height + 8) / 16);
    font->underlineRow = std::min(font->ascent + 1, desc.height - font->underlineThickness);
    CopyName(font->family, TTF_FontFaceFamilyName(ttf));
    CopyName(font->style, TTF_FontFaceStyleName(ttf));
    try {
        // Byte 0 would be an empty string to the renderer; like the unassigned bytes it shows the
        // face's missing-glyph box.
        for (int b = 1; b < 256; ++b) RenderGlyph(ttf, font, static_cast<uint8_t>(b));
        font->glyphs[0] = font->glyphs[0x81];
        LiveFonts().insert(font);
    } catch (const std::bad_alloc&) {
        TTF_CloseFont(ttf);
        FreeFont(font);
        return nullptr;
    }
    TTF_CloseFont(ttf);
    return font;
}

bool IsLive(const Font* font) {
    return font != nullptr && LiveFonts().count(font) != 0;
}

Font* DefaultFontLocked(bool report = true) {
    if (g_defaultFont == nullptr) {
        LogFont lf;
        lf.height = 16;
        CopyFaceName(lf.faceName, "Arial");
        g_defaultFont = CreateFontLocked(lf, report);
    }
    return g_defaultFont;
}

uint32_t DefaultFontAheadProc(void*) {
    std::lock_guard<std::mutex> lock(g_textMutex);
    DefaultFontLocked(false);
    return 0;
}

// The font a device context draws with; the lock is held.
const Font* FontOf(const DC* dc) {
    if (IsLive(dc->font)) return dc->font;
    return DefaultFontLocked();
}

int64_t TextWidth(const Font* font, const char* text, int len) {
    int64_t w = 0;
    for (int i = 0; i < len; ++i) w += font->glyphs[static_cast<uint8_t>(text[i])].advance;
    return w;
}

// Fills the rectangle [x0, x1) x [y0, y1), clipped to the device context.
void FillBox(DC* dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint16_t pixel) {
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, dc->width);
    y1 = std::min<int64_t>(y1, dc->height);
    for (int64_t y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(dc->pixels + y * dc->pitch);
        for (int64_t x = x0; x < x1; ++x) row[x] = pixel;
    }
}

}  // namespace

void CopyFaceName(char (&field)[FACE_NAME_SIZE], const char* name) {
    std::memset(field, 0, sizeof field);
    if (name == nullptr) return;
    size_t n = 0;
    while (n < FACE_NAME_SIZE - 1 && name[n] != '\0') ++n;
    std::memcpy(field, name, n);
}

Font* CreateFont(const LogFont& desc) {
    std::lock_guard<std::mutex> lock(g_textMutex);
    return CreateFontLocked(desc);
}

bool DeleteFont(Font* font) {
    std::lock_guard<std::mutex> lock(g_textMutex);
    if (!IsLive(font) || font == g_defaultFont) return false;
    LiveFonts().erase(font);
    FreeFont(font);
    return true;
}

Font* GetDefaultFont() {
    std::lock_guard<std::mutex> lock(g_textMutex);
    return DefaultFontLocked();
}

bool MakeDefaultFontAhead() {
    Thread* thread = CreateThread(DefaultFontAheadProc, nullptr, true, nullptr);
    if (thread == nullptr) return false;
    CloseThread(thread);
    return true;
}

const char* GetFontFamily(const Font* font) {
    return font != nullptr ? font->family : "";
}

const char* GetFontStyle(const Font* font) {
    return font != nullptr ? font->style : "";
}

Font* SelectFont(DC* dc, Font* font) {
    std::lock_guard<std::mutex> lock(g_textMutex);
    if (dc == nullptr || !IsLive(font)) return nullptr;
    Font* previous = IsLive(dc->font) ? dc->font : DefaultFontLocked();
    if (previous == nullptr) return nullptr;
    dc->font = font;
    return previous;
}

ColorRef SetTextColor(DC* dc, ColorRef color) {
    if (dc == nullptr) return 0;
    const ColorRef previous = dc->textColor;
    dc->textColor = color;
    return previous;
}

ColorRef SetBkColor(DC* dc, ColorRef color) {
    if (dc == nullptr) return 0;
    const ColorRef previous = dc->bkColor;
    dc->bkColor = color;
    return previous;
}

int SetBkMode(DC* dc, int mode) {
    if (dc == nullptr || (mode != BK_TRANSPARENT && mode != BK_OPAQUE)) return 0;
    const int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

uint16_t ColorRefToPixel16(ColorRef color, bool is555) {
    const uint32_t r = color & 0xFF;
    const uint32_t g = (color >> 8) & 0xFF;
    const uint32_t b = (color >> 16) & 0xFF;
    if (is555) return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

bool GetTextExtent(const DC* dc, const char* text, int len, int32_t* cx, int32_t* cy) {
    if (dc == nullptr || len < 0 || (text == nullptr && len > 0)) return false;
    std::lock_guard<std::mutex> lock(g_textMutex);
    const Font* font = FontOf(dc);
    if (font == nullptr) return false;
    const int64_t w = TextWidth(font, text, len);
    if (cx != nullptr) *cx = static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
    if (cy != nullptr) *cy = font->cellHeight;
    return true;
}

bool TextOut(DC* dc, int32_t x, int32_t y, const char* text, int len) {
    if (dc == nullptr || len < 0 || (text == nullptr && len > 0)) return false;
    if (dc->pixels == nullptr || dc->bitsPerPixel != 16 || dc->width < 0 || dc->height < 0 ||
        dc->pitch < dc->width * 2) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_textMutex);
    const Font* font = FontOf(dc);
    if (font == nullptr) return false;
    const uint16_t ink = ColorRefToPixel16(dc->textColor, dc->is555);
    const int64_t width = TextWidth(font, text, len);
    if (dc->bkMode == BK_OPAQUE) {
        FillBox(dc, x, y, x + width, int64_t{y} + font->cellHeight,
                ColorRefToPixel16(dc->bkColor, dc->is555));
    }
    // Ink is kept inside the extent box (and the context): a glyph whose ink overhangs its
    // advance or its cell (an italic slant, a cedilla below the cell) would otherwise make the
    // drawn text wider or taller than measured and stray outside an opaque fill.
    const int64_t bx0 = std::max<int64_t>(0, x);
    const int64_t bx1 = std::min<int64_t>(dc->width, int64_t{x} + width);
    const int64_t by0 = std::max<int64_t>(0, y);
    const int64_t by1 = std::min<int64_t>(dc->height, int64_t{y} + font->cellHeight);
    int64_t pen = x;
    for (int i = 0; i < len; ++i) {
        const Glyph& g = font->glyphs[static_cast<uint8_t>(text[i])];
        const int64_t gx = pen + g.left;
        const int64_t gy = int64_t{y} + g.top;
        pen += g.advance;
        if (g.w == 0 || gx >= bx1 || gx + g.w <= bx0 || gy >= by1 || gy + g.h <= by0) {
            continue;
        }
        const int32_t c0 = static_cast<int32_t>(std::max<int64_t>(0, bx0 - gx));
        const int32_t c1 = static_cast<int32_t>(std::min<int64_t>(g.w, bx1 - gx));
        const int32_t r0 = static_cast<int32_t>(std::max<int64_t>(0, by0 - gy));
        const int32_t r1 = static_cast<int32_t>(std::min<int64_t>(g.h, by1 - gy));
        for (int32_t r = r0; r < r1; ++r) {
            const uint8_t* mask = font->bits.data() + g.offset + static_cast<size_t>(r) * g.w;
            auto* row = reinterpret_cast<uint16_t*>(dc->pixels + (gy + r) * dc->pitch);
            for (int32_t c = c0; c < c1; ++c) {
                if (mask[c] != 0) row[gx + c] = ink;
            }
        }
    }
    if (font->desc.underline) {
        const int64_t top = int64_t{y} + font->underlineRow;
        FillBox(dc, x, top, x + width, top + font->underlineThickness, ink);
    }
    return true;
}

}  // namespace plat
