// Sound files and headers: the header reader, the .sfx loader, a sample made from a memory image
// and a sound container whose objects become samples (on a null sound device).
#include <cstdint>

#include "blmem.h"
#include "fcflib.h"
#include "fuzzsupport.h"
#include "soma.h"
#include "sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    static int window = 0;
    static SOMA* manager = [] {
        plat::UseNullSoundDevice(true);
        SOMA* m = new SOMA(&window, 64, 0);
        SOMA_SetDefaultManager(m);
        return m;
    }();
    if (size > 0xFFFFFFFFu) return 0;
    const uint32_t len = static_cast<uint32_t>(size);

    SOMA_SOUNDINFO info;
    SOMA_ReadHeader(data, len, &info);
    {
        SOMA_SAMPLE sample(data, len, 0, 0, manager);
    }

    const std::string& path = fuzzsupport::WriteInput(data, size);
    uint8_t header[SOMA_HEADER_SIZE];
    void* samples = nullptr;
    if (SFX_Load(path.c_str(), header, &samples) == 0) BL_FREEMEM(samples);
    {
        FCFLIB_SNDBUF sounds;
        if (sounds.Load(path.c_str(), FCF_LOAD_OBJECTS) == 0)
            for (int32_t i = 0; i < sounds.GetCapacity(); ++i) sounds.GetObject(i);
    }
    return 0;
}
