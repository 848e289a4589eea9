// INI settings files: parsed from a file, then asked for the keys the program reads.
#include <cstdint>

#include "fuzzsupport.h"
#include "ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = fuzzsupport::WriteInput(data, size);
    INI_FILE* ini = INI_Load(path.c_str());
    if (!ini) return 0;
    INI_Get(ini, "file_ctrl", "install_path");
    INI_Get(ini, "file_ctrl", "media_search");
    INI_Get(ini, "", "");
    INI_Free(ini);
    return 0;
}
