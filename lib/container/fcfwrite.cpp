/*
 * Builds BCF and TCF images in memory and saves them. Each builder first checks its input and sums
 * the exact size in 64 bits, refuses sizes past INT32_MAX, allocates one block and then writes it
 * in a single pass. The writers hand the result to SaveBuilt, which saves and frees it.
 */
#include "fcfwrite.h"

#include <cstring>

#include "blmem.h"
#include "file.h"
#include "logsys.h"

uint8_t* FCF_BuildBCF(const FCF_BLOCK* blocks, int32_t count, uint32_t* size)
{
    if (!blocks || count < 1) return nullptr;
    uint64_t dataEnd = 4;
    for (int32_t i = 0; i < count; ++i) {
        // A zero-size block would give the next object the same offset, which FCF::Load refuses
        // for hook-made containers.
        if (!blocks[i].data || !blocks[i].size) return nullptr;
        dataEnd += blocks[i].size;
    }
    // Blocks of 10 and 6 bytes give T = 4 + 16 = 20, a total of 28 bytes and offsets 4 and 14.
    const uint64_t total = dataEnd + 4ull * static_cast<uint64_t>(count);
    if (total > INT32_MAX) return nullptr;
    uint8_t* image = static_cast<uint8_t*>(BL_GETMEM(static_cast<size_t>(total)));
    if (!image) return nullptr;
    BL_PutLong(image, static_cast<uint32_t>(dataEnd), 1);
    uint32_t position = 4;
    for (int32_t i = 0; i < count; ++i) {
        BL_PutLong(image + dataEnd + 4ull * static_cast<uint64_t>(i), position, 1);
        BL_CopyMem(blocks[i].data, image + position, blocks[i].size);
        position += blocks[i].size;
    }
    if (size) *size = static_cast<uint32_t>(total);
    return image;
}

namespace {

// Saves a built image and frees it; a null image (the build failed) is reported as `function`.
int16_t SaveBuilt(const char* function, const char* fileName, uint8_t* image, uint32_t size)
{
    if (!image) {
        LOG_Write(nullptr, LOG_ERROR, "%s: Cannot build <%s>.", function, fileName ? fileName : "");
        return -1;
    }
    const int32_t written = FILE_Save(fileName, image, size);
    // The image is freed whether or not the save worked.
    BL_FREEMEM(image);
    return written < 0 ? -1 : 0;
}

} // namespace

int16_t FCF_WriteBCF(const char* fileName, const FCF_BLOCK* blocks, int32_t count)
{
    uint32_t size = 0;
    uint8_t* image = FCF_BuildBCF(blocks, count, &size);
    return SaveBuilt("FCF_WriteBCF", fileName, image, size);
}

namespace {

bool Clean(const char* s, char closing)
{
    // A NULL string counts as clean; '#' is refused in both fields because the reader ends a body
    // at the next '#'.
    return !s || (!std::strchr(s, '#') && !std::strchr(s, closing));
}

// The reader takes the text from the body's first "{", and the label stands before the text: a
// "{" in the label would start the text inside it.
bool CleanLabel(const char* s) { return Clean(s, ')') && (!s || !std::strchr(s, '{')); }

} // namespace

uint8_t* FCF_BuildTCF(const TCF_ENTRY* entries, int32_t count, uint32_t* size)
{
    if (count < 0 || (count > 0 && !entries)) return nullptr;
    uint64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!CleanLabel(entries[i].label) || !Clean(entries[i].text, '}')) return nullptr;
        total += 1 + 4 + 2 + 2 + 2;  // "#", ID, "()", "{}", CR LF
        total += entries[i].label ? std::strlen(entries[i].label) : 0;
        // Label "a" and text "bc" need 11 + 1 + 2 = 14 bytes.
        total += entries[i].text ? std::strlen(entries[i].text) : 0;
    }
    if (total > INT32_MAX) return nullptr;
    // No entries give a 1-byte block and size 0, an empty file.
    uint8_t* out = static_cast<uint8_t*>(BL_GETMEM(total ? static_cast<size_t>(total) : 1));
    if (!out) return nullptr;
    uint8_t* p = out;
    auto put = [&p](const char* s) {
        const size_t n = s ? std::strlen(s) : 0;
        if (n) std::memcpy(p, s, n);
        p += n;
    };
    for (int32_t i = 0; i < count; ++i) {
        *p++ = '#';
        // Big-endian, matching TCF_ParseToken's read.
        BL_PutLong(p, entries[i].id, 0);
        p += 4;
        put("(");
        put(entries[i].label);
        put("){");
        put(entries[i].text);
        put("}\r\n");
    }
    if (size) *size = static_cast<uint32_t>(total);
    return out;
}

int16_t FCF_WriteTCF(const char* fileName, const TCF_ENTRY* entries, int32_t count)
{
    uint32_t size = 0;
    uint8_t* text = FCF_BuildTCF(entries, count, &size);
    return SaveBuilt("FCF_WriteTCF", fileName, text, size);
}
