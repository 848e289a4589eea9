/*
 * Reads characters one at a time into a malloc'd buffer that grows in 64-byte steps until a line
 * feed or end of file.
 */
#include "linerd.h"

#include <cstdlib>

#include "ptrset.h"

namespace {
constexpr size_t kStep = 64;
}

char* getline(FILE* stream)
{
    if (!stream || std::feof(stream) || std::ferror(stream)) return nullptr;
    size_t cap = kStep;
    size_t len = 0;
    char* buf = static_cast<char*>(std::malloc(cap));
    if (!VEK_ENSURE(buf != NULL)) return nullptr;
    for (;;) {
        int c = std::getc(stream);
        if (c == EOF || c == '\n') break;
        // The "+ 1" keeps room for the NUL: at length 63 with capacity 64 the buffer grows to 128
        // before the 64th character.
        if (len + 1 >= cap) {
            char* bigger = static_cast<char*>(std::realloc(buf, cap + kStep));
            if (!VEK_ENSURE(bigger != NULL)) {
                std::free(buf);
                return nullptr;
            }
            buf = bigger;
            cap += kStep;
        }
        buf[len++] = static_cast<char>(c);
    }
    buf[len] = 0;
    return buf;
}
