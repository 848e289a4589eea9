// TCF text libraries: the token list of the text, and the text library loaded from the file.
#include <cstdint>

#include "fcf.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    if (size > 0xFFFFFFFFu) return 0;
    if (PTRARY* tokens = TCF_CreateTokenList(data, static_cast<uint32_t>(size), 0)) tokens->Destroy();

    const std::string& path = fuzzsupport::WriteInput(data, size);
    {
        FCFLIB_TEXT texts;
        if (texts.Load(path.c_str(), FCF_IMAGE) == 0)
            for (int32_t i = 0; i < texts.GetCapacity(); ++i) texts.GetObject(i);
    }
    {
        FCFLIB_TEXT all;
        all.FCF_LoadTextContainer(path.c_str(), 0, TCF_ID_ALL);
    }
    return 0;
}
