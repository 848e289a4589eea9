// Animation libraries: a container whose element 0 is the animation descriptor; the animation is
// set up from it and stepped through its frames.
#include <cstdint>

#include "anim.h"
#include "fcf.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    const std::string& path = fuzzsupport::WriteInput(data, size);
    FCF library;
    if (library.Load(path.c_str(), FCF_IMAGE) != 0) return 0;
    ANIM anim(&library);
    anim.Start();
    for (int i = 0; i < 64; ++i) {
        anim.NextFrame();
        anim.GetPicture();
    }
    return 0;
}
