// Packed buffers (header and LZRW3-A data), unpacked into a new block and into a given target;
// packing the input and unpacking it gives it back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blmem.h"
#include "fuzzsupport.h"
#include "kelpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Init();
    if (size > 0xFFFFFFFFu) return 0;
    const uint32_t len = static_cast<uint32_t>(size);
    uint32_t n = 0;
    if (void* p = UnpackBuffer(data, len, nullptr, 0, &n)) BL_FREEMEM(p);
    static std::vector<uint8_t> target(64 * 1024);
    UnpackBuffer(data, len, target.data(), static_cast<uint32_t>(target.size()), &n);

    uint32_t total = 0;
    void* packed = PackBuffer(data, len, &total);
    if (!packed) std::abort();
    void* back = UnpackBuffer(packed, total, nullptr, 0, &n);
    if (!back || n != len || (len && std::memcmp(back, data, len) != 0)) std::abort();
    BL_FREEMEM(back);
    BL_FREEMEM(packed);
    return 0;
}
