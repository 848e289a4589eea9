#pragma once
// Input events as the tests hand them to a screen's callback.
#include <cstdint>
#include <cstring>

#include "ioeve.h"

namespace testsupport {

// A typed character.
inline IOEVE CharEvent(uint16_t c)
{
    IOEVE e;
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    e.kind.Set(IOEVE_CHAR);
    e.character = c;
    return e;
}

} // namespace testsupport
