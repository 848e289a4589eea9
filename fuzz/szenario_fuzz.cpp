// Campaign headers ("map\szeNNN.hdr") from arbitrary bytes: whatever the reader accepts must be
// written back to the same bytes, and its location records must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blmem.h"
#include "szenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (BL_InitBaseLib(32767) == 0);
    (void)ready;

    static SZENARIO_HEADER header;
    if (SzenarioHeaderRead(&header, data, size) != 0) return 0;
    const size_t used = SzenarioHeaderSize(header);
    if (used > size || header.locationCount > SZENARIO_MAX_LOCATIONS) abort();
    std::vector<uint8_t> out(used, 0);
    if (SzenarioHeaderWrite(header, out.data(), out.size()) != 0) abort();
    if (std::memcmp(out.data(), data, used) != 0) abort();
    for (int16_t i = 0; i < header.unitCount; ++i)
        if (!UnitRecordValid(header.units[i])) abort();
    return 0;
}
