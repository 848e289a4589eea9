/*
 * Brings up and removes the display system: a GfxSystem record for a full-screen 16-bit or 8-bit
 * mode, its primary screen with an optional back buffer and, in the 8-bit mode, a palette whose
 * colours are mirrored in a colour table. The system set up last becomes current, and every
 * off-screen surface is created on it through GFXSYS_CreateSurface. Palette setters copy colours
 * into the system's table and its palette entries before sending them to the device.
 * Picture-buffer helpers read, write, check and allocate the header the graphic objects use, and
 * failed display calls are turned into log text through a table of result codes.
 */
#include "gfxsys.h"

#include <algorithm>
#include <cstring>

#include "blfile.h"
#include "blmem.h"
#include "file.h"

uint16_t GFXSYS_Flag565 = 1;
// Filled by GFXSYS_InitProductTable with i times j for i and j from 0 to 63; the largest, 63 times
// 63 = 3969, fits 16 bits.
uint16_t GFXSYS_ProductTable[64][64];

namespace {

// The system GFXSYS_CreateSurface uses; set by OpenScreens and cleared only when that same system
// is removed.
GfxSystem* g_current = nullptr;

struct DX_ERROR_ENTRY {
    uint32_t code;
    char text[60];
};

// Result codes with their log text, searched linearly by GFXSYS_DxErrorText; a code not listed has
// no text.
const DX_ERROR_ENTRY kDxErrors[42] = {
    {0x88760232, "DirectDraw already created."},
    {0x88760245, "Exclusive mode already set."},
    {0x80004005, "Generic (however)."},
    {0x8876023A, "HW nd subclassed."},
    {0x8876023B, "HW nd already set."},
    {0x8876005F, "Incompatible primary."},
    {0x80070057, "Invalid parameters."},
    {0x88760082, "Invalid object."},
    {0x88760064, "Invalid caps."},
    {0x88760091, "Invalid pixel format."},
    {0x88760096, "Invalid rect."},
    {0x88760231, "Invalid DirectDraw guid."},
    {0x8876006E, "Invalid clip list."},
    {0x88760250, "Invalid surface type."},
    {0x887600B4, "No alpha HW."},
    {0x8876023F, "No blt HW."},
    {0x887600CD, "No clip list."},
    {0x887600D4, "No cooperative level set."},
    {0x88760240, "No ddrops HW."},
    {0x88760233, "No DirectDraw HW."},
    {0x88760235, "No emulation."},
    {0x887600E6, "No flip HW."},
    {0x887600E1, "No exclusive mode."},
    {0x88760118, "No raster op HW."},
    {0x8876023C, "No palette attached."},
    {0x8876023D, "No palette HW."},
    {0x88760122, "No rotation HW."},
    {0x88760136, "No stretch HW."},
    {0x887600FA, "No mirror HW."},
    {0x88760154, "No Z buffer HW."},
    {0x887600FF, "Not found."},
    {0x88760248, "Not locked."},
    {0x8876024D, "Not palettized."},
    {0x88760140, "Not 8 bit color."},
    {0x8007000E, "Out of memory."},
    {0x8876017C, "Out of video memory."},
    {0x88760168, "Out of caps."},
    {0x88760234, "Primary surface already exists."},
    {0x887601C2, "Surface Lost."},
    {0x887601AE, "Surface busy."},
    {0x80004001, "Unsupported."},
    {0x8876021C, "Was still drawing."},
};

void Info(const char* text) { LOG_Write(nullptr, LOG_INFO, "%s", text); }

// Fails a set-up step: removes the half-built system and reports the result.
GfxSystem* SetupFailed(GfxSystem* sys, plat::HRESULT hr)
{
    // GFXSYS_Remove chooses the removal by bitsPerPixel, which NewSystem has already set, so the
    // half-built record is taken down by the right depth's path.
    GFXSYS_Remove(sys);
    GFXSYS_DxError(hr);
    return nullptr;
}

// A new record for a display of the depth, or null.
GfxSystem* NewSystem(plat::HWND window, uint16_t bitsPerPixel)
{
    // Only the window, depth and flags are set here; OpenScreens fills in the rest.
    GfxSystem* sys = KNEW GfxSystem;
    if (!sys)
        return nullptr;
    sys->window = window;
    sys->bitsPerPixel = bitsPerPixel;
    sys->flags.Assign(0);
    return sys;
}

// The set-up steps both depths share: the display in its mode, the screens of the depth reset and
// the record current; then (unless GFXSYS_INIT_NOSURFACES) the primary screen, with a back buffer
// for double buffering, attached to the screen images with `screenFlags`. A single-buffer primary
// has the caps `singleCaps`; with `clear` the screens are cleared to colour 0 (the back buffer
// before and after a flip). The result of the step that failed, or DD_OK.
template <typename Screen>
plat::HRESULT OpenScreens(GfxSystem* sys, uint16_t width, uint16_t height, uint32_t flags, Screen (&screens)[3],
                          Screen** drawScreen, uint32_t screenFlags, uint32_t singleCaps, bool clear)
{
    // On failure the display pointer is cleared, so the removal that follows does not release or
    // restore it.
    plat::HRESULT hr = plat::Display::Create(&sys->display);
    if (plat::Failed(hr)) {
        sys->display = nullptr;
        return hr;
    }
    Info("GFXSYS: DirectDraw object created.");
    hr = sys->display->SetCooperativeLevel(sys->window, plat::DDSCL_EXCLUSIVE | plat::DDSCL_FULLSCREEN);
    if (plat::Failed(hr))
        return hr;
    Info("GFXSYS: Cooperative level set.");
    hr = sys->display->SetDisplayMode(width, height, sys->bitsPerPixel);
    if (plat::Failed(hr))
        return hr;
    Info("GFXSYS: Display mode set.");

    // Every screen image of the depth is emptied before the new surfaces are attached, including
    // the third one, which no step here attaches.
    for (Screen& screen : screens)
        screen.Reset();
    sys->windowDC = sys->window ? plat::GetDC(sys->window) : nullptr;
    // The record becomes current before any surface is made, so with GFXSYS_INIT_NOSURFACES the
    // system still serves GFXSYS_CreateSurface. A later failure removes it again, and the removal
    // clears the pointer.
    g_current = sys;
    Info("GFXSYS: Screens initialised.");
    if (flags & GFXSYS_INIT_NOSURFACES)
        return plat::DD_OK;

    Screen* primaryScreen = &screens[0];
    Screen* backScreen = &screens[1];
    plat::SurfaceDesc desc;
    plat::Surface* primary = nullptr;
    if (flags & GFXSYS_INIT_DOUBLEBUFFER) {
        desc.flags = plat::DDSD_CAPS | plat::DDSD_BACKBUFFERCOUNT;
        desc.caps = plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX;
        desc.backBufferCount = 1;
        hr = sys->display->CreateSurface(desc, &primary);
        if (plat::Failed(hr))
            return hr;
        // The primary is attached before the back buffer is fetched, so a failure there still
        // reaches the primary through screens[0] and releases it during removal.
        primaryScreen->AttachSurface(primary, width, height, screenFlags);
        Info("GFXSYS: Primary surface created.");
        plat::Surface* back = nullptr;
        hr = primary->GetAttachedSurface(plat::DDSCAPS_BACKBUFFER, &back);
        if (plat::Failed(hr))
            return hr;
        backScreen->AttachSurface(back, width, height, screenFlags);
        Info("GFXSYS: Attached surfaces created.");
        *drawScreen = backScreen;
        // The flag is set before the clearing flip because GFXSYS_Flip does nothing without it.
        // The back buffer is cleared before and after the flip, so both buffers start at colour 0.
        sys->flags.Set(GFXSYS_DOUBLEBUFFER);
        if (clear) {
            backScreen->Clear(0);
            GFXSYS_Flip(sys, GFXSYS_FLIP_WAIT);
            backScreen->Clear(0);
        }
        Info("GFXSYS: Double buffer system ready.");
    } else {
        desc.flags = plat::DDSD_CAPS;
        desc.caps = singleCaps;
        hr = sys->display->CreateSurface(desc, &primary);
        if (plat::Failed(hr))
            return hr;
        primaryScreen->AttachSurface(primary, width, height, screenFlags);
        Info("GFXSYS: Primary surface created.");
        *drawScreen = primaryScreen;
        sys->flags.Set(GFXSYS_SINGLEBUFFER);
        if (clear)
            primaryScreen->Clear(0);
        Info("GFXSYS: Single buffer system ready.");
    }
    return plat::DD_OK;
}

// Removal for both depths: the window's device context, the primary screen of the depth (the back
// buffer goes with it), the palette and colour table of the 8-bit mode, the display; then the
// record.
template <typename Screen>
void RemoveSystem(GfxSystem* sys, Screen (&screens)[3], Screen** drawScreen)
{
    if (sys->windowDC)
        plat::ReleaseDC(sys->window, sys->windowDC);
    sys->windowDC = nullptr;
    // Only the primary is released; the back buffer was created with it and goes with it, which is
    // why the screens below are Reset rather than Freed.
    if (plat::Surface* primary = screens[0].GetSurface()) {
        primary->Release(); // the back buffer and the primary's hold on a palette go with it
        Info("GFXSYS: Front screen released.");
    }
    // The screen images only forget their surfaces: the primary took the back buffer with it.
    for (Screen& screen : screens)
        screen.Reset();
    *drawScreen = nullptr;
    if (sys->palette) {
        sys->palette->Release();
        sys->palette = nullptr;
    }
    if (sys->display) {
        sys->display->RestoreDisplayMode();
        sys->display->Release();
        sys->display = nullptr;
        Info("GFXSYS: DirectDraw object released.");
    }
    // Frees the colour table the 8-bit mode created, and the record itself after the display is
    // restored and released.
    GFXSYS_FreeColourTable(sys->colourTable);
    sys->colourTable = nullptr;
    if (g_current == sys)
        g_current = nullptr;
    delete sys;
    Info("GFXSYS: GfxSystem removed.");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The display system

GfxSystem* GFXSYS_GetCurrent() { return g_current; }

void GFXSYS_InitProductTable()
{
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            GFXSYS_ProductTable[i][j] = static_cast<uint16_t>(i * j);
}

// The depth picks the set-up: 8 chooses palette mode and every other value the 16-bit one. The
// product table is filled whether or not the set-up succeeded.
GfxSystem* GFXSYS_Init(plat::HWND window, uint16_t width, uint16_t height, uint16_t bitsPerPixel, uint32_t flags)
{
    GfxSystem* sys = bitsPerPixel == 8 ? GFXSYS_Init8(window, width, height, flags)
                                       : GFXSYS_Init16(window, width, height, flags);
    GFXSYS_InitProductTable();
    return sys;
}

GfxSystem* GFXSYS_Init16(plat::HWND window, uint16_t width, uint16_t height, uint32_t flags)
{
    GfxSystem* sys = NewSystem(window, 16);
    if (!sys)
        return nullptr;
    // Both screens start black.
    const plat::HRESULT hr = OpenScreens(sys, width, height, flags, sys->screens16, &sys->drawScreen,
                                         GFXOBJ16_SCREEN, plat::DDSCAPS_PRIMARYSURFACE, true);
    if (plat::Failed(hr))
        return SetupFailed(sys, hr);
    // With no surfaces the set-up stops at the mode and screens, without the ready message.
    if (flags & GFXSYS_INIT_NOSURFACES)
        return sys;
    Info("GFXSYS: GfxSystem 16Bit HighColor is initialized.");
    return sys;
}

void GFXSYS_Remove(GfxSystem* sys)
{
    if (!sys)
        return;
    if (sys->bitsPerPixel == 8)
        GFXSYS_Remove8(sys);
    else
        GFXSYS_Remove16(sys);
}

void GFXSYS_Remove16(GfxSystem* sys)
{
    if (sys)
        RemoveSystem(sys, sys->screens16, &sys->drawScreen);
}

// Does nothing and returns 0 without double buffering or a primary; only a failed flip returns -1.
// With GFXSYS_FLIP_WAIT the flip waits until the display can take it.
int16_t GFXSYS_Flip(GfxSystem* sys, uint32_t flags)
{
    if (!sys || !(sys->flags.Get() & GFXSYS_DOUBLEBUFFER))
        return 0;
    plat::Surface* primary = sys->bitsPerPixel == 8 ? sys->Primary8()->GetSurface() : sys->Primary()->GetSurface();
    if (!primary)
        return 0;
    const plat::HRESULT hr = primary->Flip(nullptr, (flags & GFXSYS_FLIP_WAIT) ? plat::DDFLIP_WAIT : 0);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return -1;
    }
    return 0;
}

int16_t GFXSYS_RestoreScreens(GfxSystem* sys)
{
    if (!sys)
        return 0;
    // Each of the three screens is checked, and only a surface reporting itself lost is restored;
    // a failed restore is logged but the result stays 0. The contents are not redrawn.
    for (int i = 0; i < 3; ++i) {
        plat::Surface* s = sys->bitsPerPixel == 8 ? sys->screens8[i].GetSurface() : sys->screens16[i].GetSurface();
        if (!s || s->IsLost() != plat::DDERR_SURFACELOST)
            continue;
        const plat::HRESULT hr = s->Restore();
        if (plat::Failed(hr))
            GFXSYS_DxError(hr);
    }
    return 0;
}

// Every off-screen surface comes from the current system. GFXSYS_MEM_VIDEO asks for video memory,
// anything else for a plain off-screen surface in system memory; GFXSYS_MEM_3DDEVICE adds the 3D
// device cap to either.
plat::Surface* GFXSYS_CreateSurface(uint16_t width, uint16_t height, uint16_t memFlags)
{
    if (!g_current || !g_current->display) {
        LOG_Write(nullptr, LOG_ERROR, "GFXSYS: No display system for a %ux%u surface.", width, height);
        return nullptr;
    }
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT;
    desc.width = width;
    desc.height = height;
    if (memFlags & GFXSYS_MEM_VIDEO)
        desc.caps = plat::DDSCAPS_VIDEOMEMORY;
    else
        desc.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
    if (memFlags & GFXSYS_MEM_3DDEVICE)
        desc.caps |= plat::DDSCAPS_3DDEVICE;
    plat::Surface* surface = nullptr;
    const plat::HRESULT hr = g_current->display->CreateSurface(desc, &surface);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return nullptr;
    }
    return surface;
}

// Makes an 8 x 8 probe surface on the current system and reads its pixel format. A green mask of
// 0x3E0 is the five-bit green of RGB 555, so true means the surfaces are 555; any failure gives
// false.
bool GFXSYS_Is555(GfxSystem* sys)
{
    (void)sys; // the probe is made on the current system, as every off-screen surface
    plat::Surface* probe = GFXSYS_CreateSurface(8, 8, GFXSYS_MEM_SYSTEM);
    if (!probe)
        return false;
    plat::SurfaceDesc desc;
    const plat::HRESULT hr = probe->GetSurfaceDesc(&desc);
    // The probe is released before the result is checked, so it goes in both cases.
    probe->Release();
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return false;
    }
    return desc.pixelFormat.greenMask == 0x3E0;
}

const char* GFXSYS_DxErrorText(plat::HRESULT result)
{
    for (const DX_ERROR_ENTRY& e : kDxErrors)
        if (e.code == static_cast<uint32_t>(result))
            return e.text;
    return nullptr;
}

// An unknown code is always logged as unknown and returns 0; a known one returns 1 and is written
// only when bit 0 of flags is set.
int16_t GFXSYS_DxError(plat::HRESULT result, LOGSYS* log, uint32_t category, uint32_t flags)
{
    const char* text = GFXSYS_DxErrorText(result);
    if (!text) {
        LOG_WriteCategory(log, LOG_ERROR, category, "DirectX ERROR: %s", "Unknown error.");
        return 0;
    }
    if (flags & 1)
        LOG_WriteCategory(log, LOG_ERROR, category, "DirectX ERROR: %s", text);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The 8-bit palette mode

const uint32_t GFXSYS_DefaultColours[3] = {GFXSYS_Colour(0, 0, 0), GFXSYS_Colour(255, 255, 255),
                                           GFXSYS_Colour(255, 0, 0)};

namespace {

// A range of `count` palette entries from `first`, both inside the 256.
bool PaletteRange(int32_t first, int32_t count)
{
    // The comparisons avoid adding first and count, so large values cannot overflow: first 250
    // with count 10 is refused because 10 is more than the 6 entries left.
    return first >= 0 && count >= 0 && first <= GFXSYS_PALETTE_SIZE && count <= GFXSYS_PALETTE_SIZE - first;
}

} // namespace

// A negative count asks for a full palette. At least one entry is allocated, so a table of zero
// colours still has a buffer that can be freed. All entries start at 0, and with
// GFXSYS_TABLE_DEFAULTS the first three take the default colours as far as the count allows.
COLOUR_TABLE* GFXSYS_CreateColourTable(uint32_t flags, int32_t count)
{
    if (count < 0)
        count = GFXSYS_PALETTE_SIZE;
    if (count > 0xFFFF)
        return nullptr; // more than the table's count can tell
    COLOUR_TABLE* table = KNEW COLOUR_TABLE;
    if (!table)
        return nullptr;
    table->count = static_cast<uint16_t>(count);
    table->entries = static_cast<uint32_t*>(BL_GETMEM(uint32_t(count ? count : 1) * sizeof(uint32_t)));
    if (!table->entries) {
        delete table;
        return nullptr;
    }
    std::memset(table->entries, 0, size_t(count) * sizeof(uint32_t));
    if (flags & GFXSYS_TABLE_DEFAULTS)
        for (int i = 0; i < 3 && i < count; ++i)
            table->entries[i] = GFXSYS_DefaultColours[i];
    return table;
}

void GFXSYS_FreeColourTable(COLOUR_TABLE* table)
{
    if (!table)
        return;
    BL_FREEMEM(table->entries);
    delete table;
}

GfxSystem* GFXSYS_Init8(plat::HWND window, uint16_t width, uint16_t height, uint32_t flags)
{
    GfxSystem* sys = NewSystem(window, 8);
    if (!sys)
        return nullptr;
    // The colour table comes first; created before the screens, it is freed by any later removal
    // along with the rest.
    sys->colourTable = GFXSYS_CreateColourTable(GFXSYS_TABLE_DEFAULTS, -1);
    if (!sys->colourTable) {
        GFXSYS_Remove(sys);
        Info("GFXSYS: Create palette failed.");
        return nullptr;
    }
    // Nothing is cleared or flipped here: the screens keep what the driver left in them until the
    // first frame is drawn.
    plat::HRESULT hr = OpenScreens(sys, width, height, flags, sys->screens8, &sys->drawScreen8, GFXOBJ8_CREATED,
                                   plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FRONTBUFFER, false);
    if (plat::Failed(hr))
        return SetupFailed(sys, hr);
    if (flags & GFXSYS_INIT_NOSURFACES)
        return sys;

    // The palette is created from the record's entries and then filled from the colour table
    // through GFXSYS_SetPalette. With GFXSYS_INIT_NOPALETTE it is still created but not attached
    // to the primary.
    hr = sys->display->CreatePalette(plat::DDPCAPS_8BIT | plat::DDPCAPS_ALLOW256, sys->paletteEntries, &sys->palette);
    if (plat::Failed(hr)) {
        sys->palette = nullptr;
        return SetupFailed(sys, hr);
    }
    Info("GFXSYS: DirectDraw palette created.");
    if (!(flags & GFXSYS_INIT_NOPALETTE)) {
        hr = sys->Primary8()->GetSurface()->SetPalette(sys->palette);
        if (plat::Failed(hr))
            return SetupFailed(sys, hr);
        Info("GFXSYS: Palette set.");
        GFXSYS_SetPalette(sys, sys->colourTable, 0, 0, 255);
    }
    Info("GFXSYS: GfxSystem 8 Bit 256 Color is initialized.");
    return sys;
}

void GFXSYS_Remove8(GfxSystem* sys)
{
    if (sys)
        RemoveSystem(sys, sys->screens8, &sys->drawScreen8);
}

// Copies count colours from table at srcFirst into the system's colour table and palette entries
// at dstFirst, then sends that range of entries to the device palette. Both ranges must lie inside
// the palette, the source inside table and the destination inside the system table; a refused
// range changes nothing.
int16_t GFXSYS_SetPalette(GfxSystem* sys, const COLOUR_TABLE* table, int32_t srcFirst, int32_t dstFirst,
                          int32_t count)
{
    if (!sys || !sys->palette || !sys->colourTable || !table)
        return -1;
    // Both ranges stay inside the palette, the source range inside its table too.
    if (!PaletteRange(srcFirst, count) || !PaletteRange(dstFirst, count) || srcFirst + count > table->count ||
        dstFirst + count > sys->colourTable->count) {
        LOG_Write(nullptr, LOG_ERROR, "GFXSYS: Palette range %d, %d, %d refused.", srcFirst, dstFirst, count);
        return -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t c = table->entries[srcFirst + i];
        sys->colourTable->entries[dstFirst + i] = c;
        plat::PaletteEntry& e = sys->paletteEntries[dstFirst + i];
        e.red = GFXSYS_Red(c);
        e.green = GFXSYS_Green(c);
        e.blue = GFXSYS_Blue(c);
        e.flags = 0;
    }
    const plat::HRESULT hr =
        sys->palette->SetEntries(0, uint32_t(dstFirst), uint32_t(count), &sys->paletteEntries[dstFirst]);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return -1;
    }
    return 0;
}

// Returns a new full-size table, zero apart from the colours read from the device palette at
// srcFirst and placed at dstFirst. The caller frees it with GFXSYS_FreeColourTable.
COLOUR_TABLE* GFXSYS_GetPalette(GfxSystem* sys, int32_t srcFirst, int32_t dstFirst, int32_t count)
{
    if (!sys || !sys->palette)
        return nullptr;
    if (!PaletteRange(srcFirst, count) || !PaletteRange(dstFirst, count)) {
        LOG_Write(nullptr, LOG_ERROR, "GFXSYS: Palette range %d, %d, %d refused.", srcFirst, dstFirst, count);
        return nullptr;
    }
    COLOUR_TABLE* table = GFXSYS_CreateColourTable(0, GFXSYS_PALETTE_SIZE);
    if (!table)
        return nullptr;
    plat::PaletteEntry read[GFXSYS_PALETTE_SIZE];
    const plat::HRESULT hr = sys->palette->GetEntries(0, uint32_t(srcFirst), uint32_t(count), read);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        GFXSYS_FreeColourTable(table);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i)
        table->entries[dstFirst + i] = GFXSYS_Colour(read[i].red, read[i].green, read[i].blue);
    return table;
}

// Goes through GFXSYS_SetPalette with a one-entry table on the stack, so no memory is allocated
// and the system table and palette stay the same; the lowest byte of the colour is cleared first.
int16_t GFXSYS_SetPaletteEntry(GfxSystem* sys, int32_t index, uint32_t colour)
{
    if (!sys || !sys->colourTable || index < 0 || index >= GFXSYS_PALETTE_SIZE || index >= sys->colourTable->count)
        return -1;
    // The colour goes in through the system's own table, so that both stay the same.
    COLOUR_TABLE one;
    uint32_t entry = colour & 0xFFFFFF00u;
    one.count = 1;
    one.entries = &entry;
    return GFXSYS_SetPalette(sys, &one, 0, index, 1);
}

// Reads from the device palette, not from the system's colour table, and returns 0 for a bad index
// or a failed read.
uint32_t GFXSYS_GetPaletteEntry(GfxSystem* sys, int32_t index)
{
    if (!sys || !sys->palette || index < 0 || index >= GFXSYS_PALETTE_SIZE)
        return 0;
    plat::PaletteEntry e;
    const plat::HRESULT hr = sys->palette->GetEntries(0, uint32_t(index), 1, &e);
    if (plat::Failed(hr)) {
        GFXSYS_DxError(hr);
        return 0;
    }
    return GFXSYS_Colour(e.red, e.green, e.blue);
}

// Moves each colour of current from first up to end (exclusive) one step toward target, in the
// three bytes above the lowest one. With GFXSYS_FADE_UP only channels below the target rise;
// otherwise only channels above it fall. For example now 10, want 30, step 8 rising gives 18, and
// then 26 and 30. The result counts the channels that changed, so 0 means the fade is complete.
int32_t GFXSYS_FadePalette(GfxSystem* sys, COLOUR_TABLE* current, const COLOUR_TABLE* target, int32_t first,
                           int32_t end, int32_t step, uint32_t flags)
{
    if (step < 1)
        return 0;
    if (!current || !target || first < 0 || end < first || end > GFXSYS_PALETTE_SIZE || end > current->count ||
        end > target->count) {
        LOG_Write(nullptr, LOG_ERROR, "GFXSYS: Fade of colours %d to %d refused.", first, end);
        return 0;
    }
    const bool up = (flags & GFXSYS_FADE_UP) != 0;
    int32_t changed = 0;
    for (int32_t i = first; i < end; ++i) {
        uint32_t c = current->entries[i];
        const uint32_t t = target->entries[i];
        for (int shift = 8; shift <= 24; shift += 8) {
            const int32_t now = int32_t((c >> shift) & 0xFF);
            const int32_t want = int32_t((t >> shift) & 0xFF);
            int32_t next = now;
            if (up && now < want)
                next = now + std::min(step, want - now);
            else if (!up && now > want)
                next = now - std::min(step, now - want);
            if (next == now)
                continue;
            c = (c & ~(0xFFu << shift)) | (uint32_t(next) << shift);
            ++changed;
        }
        current->entries[i] = c;
    }
    // The faded range is sent to the palette on each call; its result is not passed on.
    GFXSYS_SetPalette(sys, current, first, first, end - first);
    return changed;
}

// Draws one 32 x 32 square per colour from first to last on a 24-pixel grid, 16 to a row, so each
// square overlaps its neighbours by 8 pixels and later colours cover earlier ones. Colour first +
// 17 has k 17 and lands at x + 24, y + 24. Blits are clipped to the draw screen, and their results
// are not checked.
int16_t GFXSYS_TestPattern(GfxSystem* sys, int16_t x, int16_t y, int32_t first, int32_t last)
{
    if (!sys || !sys->drawScreen8 || !sys->drawScreen8->GetSurface() || first < 0 || last < first ||
        last >= GFXSYS_PALETTE_SIZE)
        return -1;
    GFXOBJ8_SURFACE* screen = sys->drawScreen8;
    const RECTANGLE clip(0, 0, screen->width, screen->height);
    GFXOBJ8_MEMORY square;
    if (square.Create(0, 0, 32, 32) != 0)
        return -1;
    for (int32_t colour = first; colour <= last; ++colour) {
        const int32_t k = colour - first;
        square.Fill(uint8_t(colour));
        square.BlitToSurface(0, 0, 0, 0, int16_t(x + (k % 16) * 24), int16_t(y + (k / 16) * 24), &clip,
                             screen->GetSurface(), 0);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Picture buffers

void GFXSYS_ReadPictureHeader(const void* buffer, PICTURE_HEADER* out)
{
    // The fields sit at fixed byte offsets: header size at 0, the two single bytes at 4 and 5, the
    // long at 8, then x, y, width, height and pitch as words from 12 to 20.
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    out->headerSize = BL_GetLong(b + 0, 1);
    out->one = b[4];
    out->bytesPerPixel = b[5];
    out->zero = BL_GetLong(b + 8, 1);
    out->x = BL_GetWord(b + 12, 1);
    out->y = BL_GetWord(b + 14, 1);
    out->width = BL_GetWord(b + 16, 1);
    out->height = BL_GetWord(b + 18, 1);
    out->pitch = BL_GetWord(b + 20, 1);
}

void GFXSYS_WritePictureHeader(void* buffer, const PICTURE_HEADER& h)
{
    uint8_t* b = static_cast<uint8_t*>(buffer);
    BL_PutLong(b + 0, h.headerSize, 1);
    b[4] = h.one;
    b[5] = h.bytesPerPixel;
    BL_PutLong(b + 8, h.zero, 1);
    BL_PutWord(b + 12, h.x, 1);
    BL_PutWord(b + 14, h.y, 1);
    BL_PutWord(b + 16, h.width, 1);
    BL_PutWord(b + 18, h.height, 1);
    BL_PutWord(b + 20, h.pitch, 1);
}

// The checks run in order and only the first fault is logged. For example width 3 with two bytes
// per pixel and pitch 4 is refused as shorter than a row, since a row needs 6 bytes.
int16_t GFXSYS_CheckPicture(const void* buffer, uint32_t bytes, uint8_t bytesPerPixel, const char* what)
{
    const char* name = what ? what : "picture";
    const char* fault = nullptr;
    PICTURE_HEADER h;
    if (!buffer || bytes < GFXSYS_PICTURE_HEADER_SIZE) {
        fault = "shorter than its header";
    } else {
        GFXSYS_ReadPictureHeader(buffer, &h);
        if (h.headerSize != GFXSYS_PICTURE_HEADER_SIZE)
            fault = "bad header size";
        else if (h.bytesPerPixel != bytesPerPixel)
            fault = "wrong bytes per pixel";
        else if (h.width < 1 || h.height < 1 || h.width > GFXSYS_MAX_PICTURE_SIZE || h.height > GFXSYS_MAX_PICTURE_SIZE)
            fault = "bad size";
        else if (uint32_t(h.pitch) < uint32_t(h.width) * bytesPerPixel)
            fault = "pitch shorter than a row";
        else if (h.pitch % bytesPerPixel != 0)
            // Rows are read as whole pixels: an odd pitch would put every other row's pixels at
            // odd addresses.
            fault = "pitch not a whole number of pixels";
        else if (uint64_t(GFXSYS_PICTURE_HEADER_SIZE) + uint64_t(h.height) * h.pitch > bytes)
            fault = "pixels beyond the end of the data";
    }
    if (!fault)
        return 0;
    LOG_Write(nullptr, LOG_ERROR, "GFXSYS: Picture %s refused: %s.", name, fault);
    return -1;
}

namespace {

// Allocates a header and height rows of pitch bytes. Only the header is written: depth, size and
// pitch, with the position left at zero; the pixel rows are left to the caller.
uint8_t* AllocPicture(uint16_t width, uint16_t height, uint8_t bytesPerPixel, uint32_t pitch)
{
    // No surface can be made of a larger picture, and the pitch must fit its 16-bit field.
    if (width > GFXSYS_MAX_PICTURE_SIZE || height > GFXSYS_MAX_PICTURE_SIZE || pitch > 0xFFFF) {
        LOG_Write(nullptr, LOG_ERROR, "GFXSYS: No picture of %ux%u pixels.", width, height);
        return nullptr;
    }
    const uint32_t bytes = GFXSYS_PICTURE_HEADER_SIZE + uint32_t(height) * pitch;
    uint8_t* buffer = static_cast<uint8_t*>(BL_GETMEM(bytes));
    if (!buffer)
        return nullptr;
    // The header bytes are zeroed first, so the bytes no field covers are zero too.
    std::memset(buffer, 0, GFXSYS_PICTURE_HEADER_SIZE);
    PICTURE_HEADER h;
    h.bytesPerPixel = bytesPerPixel;
    h.width = width;
    h.height = height;
    h.pitch = static_cast<uint16_t>(pitch);
    GFXSYS_WritePictureHeader(buffer, h);
    return buffer;
}

} // namespace

// Returns null for a missing file, a null path or a file larger than the biggest picture the
// header check allows, a maximum-height picture at the largest 16-bit pitch. The file is not
// checked here; Attach does that.
uint8_t* GFXSYS_LoadPictureFile(const char* path, uint32_t* bytes)
{
    // A file larger than any picture the header check accepts is refused before anything is
    // allocated for it.
    constexpr uint32_t kMaxPictureFile = GFXSYS_PICTURE_HEADER_SIZE + uint32_t(GFXSYS_MAX_PICTURE_SIZE) * 0xFFFFu;
    const int32_t length = path && BL_ExistFile(path) ? BL_LengthFile(path) : -1;
    if (length < 0 || uint32_t(length) > kMaxPictureFile)
        return nullptr;
    return static_cast<uint8_t*>(FILE_Load(path, nullptr, 0, bytes));
}

uint8_t* GFXSYS_AllocPicture16(uint16_t width, uint16_t height)
{
    // Rows are rounded up to an even number of pixels: width 3 gives (3 + 1) / 2 * 4 = 8 bytes per
    // row.
    return AllocPicture(width, height, 2, (uint32_t(width) + 1) / 2 * 4);
}

uint8_t* GFXSYS_AllocPicture8(uint16_t width, uint16_t height)
{
    // The same rounding at one byte per pixel: width 3 gives 4 bytes per row.
    return AllocPicture(width, height, 1, (uint32_t(width) + 1) / 2 * 2);
}

// The size comes from the header alone, its header size plus height times pitch, so it depends on
// a valid header.
uint32_t GFXSYS_PictureBytes(const void* buffer)
{
    PICTURE_HEADER h;
    GFXSYS_ReadPictureHeader(buffer, &h);
    return h.headerSize + uint32_t(h.height) * h.pitch;
}
