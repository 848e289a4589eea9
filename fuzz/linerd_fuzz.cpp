// The line reader: every line of any byte stream, to the end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzzsupport.h"
#include "linerd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = fuzzsupport::WriteInput(data, size);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    // A stream of n bytes has at most n + 1 lines and then NULL.
    for (size_t lines = 0; lines <= size + 1; ++lines) {
        char* line = getline(f);
        if (!line) break;
        std::free(line);
        if (lines == size + 1) std::abort();
    }
    std::fclose(f);
    return 0;
}
