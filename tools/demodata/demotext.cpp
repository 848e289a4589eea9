/*
 * Converts UTF-8 demo texts into Windows-1252 bytes and writes the global text library. Each
 * entry's label is its decimal index.
 */
#include "demotext.h"

#include <vector>

#include "fcf.h"
#include "fcfwrite.h"
#include "logsys.h"

// Accepts only ASCII bytes and two-byte sequences whose lead is 0xC2 or 0xC3, that is U+0080 to
// U+00FF. Each such sequence becomes the single byte of its code point; for example "ü", C3 BC,
// becomes (3 << 6) | 0x3C = 0xFC. Any other byte gives false, with `out` holding only the part
// converted so far.
bool DEMO_Utf8ToCp1252(const char* utf8, std::string* out)
{
    if (!utf8 || !out)
        return false;
    out->clear();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        if (*p < 0x80) {
            out->push_back(static_cast<char>(*p++));
            continue;
        }
        // Latin-1 needs no more than two bytes: 110000xx 10xxxxxx.
        if ((p[0] & 0xFE) != 0xC2 || (p[1] & 0xC0) != 0x80)
            return false;
        out->push_back(static_cast<char>(((p[0] & 0x03) << 6) | (p[1] & 0x3F)));
        p += 2;
    }
    return true;
}

int16_t DEMO_WriteTextLib(const char* fileName)
{
    // All three vectors are sized once, so the label and text pointers in `entries` stay valid
    // until FCF_WriteTCF. The first text that cannot be converted logs its index and writes no
    // file.
    std::vector<std::string> texts(DEMO_TEXT_COUNT);
    std::vector<std::string> labels(DEMO_TEXT_COUNT);
    std::vector<TCF_ENTRY> entries(DEMO_TEXT_COUNT);
    for (int32_t i = 0; i < DEMO_TEXT_COUNT; ++i) {
        if (!DEMO_Utf8ToCp1252(DEMO_GlobalText(i), &texts[i])) {
            LOG_Write(nullptr, LOG_ERROR, "DEMO_WriteTextLib: Text %d is not Windows-1252.", static_cast<int>(i));
            return -1;
        }
        labels[i] = std::to_string(i);
        entries[i] = TCF_ENTRY{TCF_ID_TEXT, labels[i].c_str(), texts[i].c_str()};
    }
    return FCF_WriteTCF(fileName, entries.data(), DEMO_TEXT_COUNT);
}
