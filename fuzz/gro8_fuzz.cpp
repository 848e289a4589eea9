// 8-bit .gro pictures: a memory image loaded from the file, a surface made from the buffer, and
// the picture copied opaque, transparent and clipped onto the 8-bit screen.
#include <cstdint>

#include "fuzzsupport.h"
#include "gfxobj8.h"
#include "gfxsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    static GfxSystem* sys = GFXSYS_Init(nullptr, 64, 48, 8, GFXSYS_INIT_DOUBLEBUFFER);
    if (size > 0xFFFFFFFFu) return 0;
    const uint32_t len = static_cast<uint32_t>(size);

    const std::string& path = fuzzsupport::WriteInput(data, size);
    GFXOBJ8_MEMORY mem;
    if (mem.LoadPicture(path.c_str()) == 0 && sys && sys->drawScreen8) {
        plat::Surface* screen = sys->drawScreen8->GetSurface();
        const RECTANGLE clip(0, 0, 64, 48);
        mem.BlitToSurface(0, 0, 0, 0, mem.x, mem.y, &clip, screen, GFXOBJ8_BLIT_KEY);
        mem.BlitToSurface(0, 0, 0, 0, 0, 0, nullptr, screen, GFXOBJ8_BLIT_NOCLIP);
        mem.Fill(7);
    }
    if (sys) {
        GFXOBJ8_SURFACE surf;
        if (surf.CreateFromPicture(data, len, GFXSYS_MEM_SYSTEM) == 0 && sys->drawScreen8)
            surf.BlitPart(0, 0, 0, 0, surf.x, surf.y, nullptr, sys->drawScreen8->GetSurface(), GFXOBJ8_BLIT_NOCLIP);
    }
    return 0;
}
