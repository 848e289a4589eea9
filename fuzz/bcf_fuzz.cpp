// BCF containers: the object table alone, the kept image, objects made by the base hooks, and
// picture containers whose objects become surfaces.
#include <cstdint>

#include "fcf.h"
#include "fcflib.h"
#include "fuzzsupport.h"
#include "gfxsys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    static GfxSystem* sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    const std::string& path = fuzzsupport::WriteInput(data, size);

    if (PTRARY* list = LoadBCFObjectList(path.c_str())) list->Destroy();
    {
        FCF image;
        if (image.Load(path.c_str(), FCF_IMAGE) == 0)
            for (int32_t i = -1; i <= image.GetCapacity(); ++i) image.GetObjectSpan(i);
    }
    {
        FCF objects;
        objects.Load(path.c_str(), FCF_FIRSTOBJECT);
    }
    if (sys) {
        FCFLIB_GFXOBJ pictures;
        if (pictures.Load(path.c_str(), FCF_LOAD_OBJECTS) == 0)
            for (int32_t i = 0; i < pictures.GetCapacity(); ++i) pictures.GetObject(i);
    }
    return 0;
}
