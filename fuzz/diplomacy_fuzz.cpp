// The players and diplomacy records of a saved game: the diplomacy table (2 + n x n bytes) and
// the 8-byte player record, restored from arbitrary bytes. A record that is accepted must save
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blmem.h"
#include "skplayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (BL_InitBaseLib(32767) == 0);
    (void)ready;

    DIPLOMACY table(SKPLAYER_SLOTS);
    if (table.Restore(data, size) == 0) {
        int16_t n = static_cast<int16_t>(data[0] | (data[1] << 8));
        if (n == SKPLAYER_SLOTS) {
            std::vector<uint8_t> out(table.GetRecordSize());
            if (table.Save(out.data(), out.size()) != 0) abort();
            if (std::memcmp(out.data(), data, out.size()) != 0) abort();
        }
    }
    for (int16_t a = -1; a <= SKPLAYER_SLOTS; ++a)
        for (int16_t b = -1; b <= SKPLAYER_SLOTS; ++b) (void)table.IsFriend(a, b);

    SK_PLAYER player;
    if (player.RestoreState(data, size) == 0) {
        uint8_t out[SKPLAYER_RECORD_SIZE];
        std::memcpy(out, data, sizeof out);
        if (player.SaveState(out, sizeof out) != 0) abort();
        if (std::memcmp(out, data, sizeof out) != 0) abort();
    }
    return 0;
}
