// LZRW3-A: any block decompresses safely into a bounded destination, and any input compresses to
// a block that decompresses to exactly that input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzsupport.h"
#include "pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    static std::vector<uint8_t> work(LZRW3A_WORKMEM);
    static std::vector<uint8_t> out(1 << 20);
    size_t n = 0;
    LZRW3A_DoDecompress(work.data(), data, size, out.data(), out.size(), &n);
    if (n > out.size()) std::abort();

    std::vector<uint8_t> packed(size + LZRW3A_OVERRUN + 8);
    size_t packedLen = 0;
    if (LZRW3A_DoCompress(work.data(), data, size, packed.data(), packed.size(), &packedLen) != 0) std::abort();
    std::vector<uint8_t> back(size + 1);
    size_t backLen = 0;
    if (LZRW3A_DoDecompress(work.data(), packed.data(), packedLen, back.data(), back.size(), &backLen) != 0) std::abort();
    if (backLen != size || (size && std::memcmp(back.data(), data, size) != 0)) std::abort();
    return 0;
}
