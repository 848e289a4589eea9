// .gro pictures: the buffer check for 16- and 8-bit pictures, a memory image loaded from the file
// and a surface made from the buffer.
#include <cstdint>

#include "fuzzsupport.h"
#include "gfxobj16.h"
#include "gfxsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    static GfxSystem* sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    if (size > 0xFFFFFFFFu) return 0;
    const uint32_t len = static_cast<uint32_t>(size);
    GFXSYS_CheckPicture(data, len, 2, "fuzz");
    GFXSYS_CheckPicture(data, len, 1, "fuzz");

    const std::string& path = fuzzsupport::WriteInput(data, size);
    GFXOBJ16_MEMORY mem;
    mem.LoadPicture(path.c_str());

    if (sys) {
        GFXOBJ16_SURFACE surf;
        surf.CreateFromPicture(data, len, GFXSYS_MEM_SYSTEM);
    }
    return 0;
}
