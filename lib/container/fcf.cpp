/*
 * Loads the two container formats described in fcf.h. FCF::Load checks a BCF object table through
 * LoadObjectTable and reads the data up to T once. It then either keeps that block as the image,
 * with elements pointing into it, or hands each object and its byte span to the CreateObject hooks
 * and frees the block. TCF_ParseToken and TCF_CreateTokenList split a TCF text into tokens that
 * point into that text. FCFLIB_TEXT copies the matching texts into one buffer that it keeps as its
 * image, so the file text can be freed afterwards.
 */
#include "fcf.h"

#include <algorithm>
#include <cstring>

#include "blerror.h"
#include "blfile.h"
#include "blmem.h"
#include "file.h"
#include "logsys.h"

// ---- FCF ----------------------------------------------------------------------------------------

FCF::FCF() : PTRARY(), m_image(nullptr), m_imageSize(0) {}

FCF::~FCF() { FCF::Clear(); }

void FCF::Clear()
{
    // Elements go first and the image after; with an image, Init has cleared flag 1, so elements
    // pointing into it are not deleted one by one.
    PTRARY::Clear();
    if (m_image) BL_FREEMEM(m_image);
    m_image = nullptr;
    m_imageSize = 0;
}

void FCF::Destroy()
{
    Clear();
    // delete this: only for a container made with new, and nothing may touch it afterwards.
    delete this;
}

int16_t FCF::Init(int32_t count, uint32_t flags, void* image, uint32_t size)
{
    // A given image makes this an image container: its elements point into the block, so they are
    // neither deleted singly (1) nor hook-made (8); freeing the image in Clear releases them all.
    if (image) {
        flags |= FCF_IMAGE;
        flags &= ~(FCF_OWNED | FCF_CREATED);
    }
    if (PTRARY::Init(count, flags) != 0) {
        m_image = nullptr;
        m_imageSize = 0;
        return -1;
    }
    m_image = static_cast<uint8_t*>(image);
    // Without an image the size is stored as 0, so GetObjectSpan sees an empty range.
    m_imageSize = image ? size : 0;
    return 0;
}

void* FCF::CreateObject(void* data, uint32_t) { return data; }

void* FCF::CreateFirstObject(void* data, uint32_t) { return data; }

// The span runs to the image end, not to the next object: with a 100-byte image and the element at
// image + 40 it gives 60. Elements outside the image, such as hook-made objects, give 0.
uint32_t FCF::GetObjectSpan(int32_t index) const
{
    const uint8_t* element = static_cast<const uint8_t*>(GetAt(index));
    if (!element || !m_image || element < m_image || element >= m_image + m_imageSize) return 0;
    return m_imageSize - static_cast<uint32_t>(element - m_image);
}

namespace {

// Reads and checks the object table; the list and T, or NULL after a log line.
PTRARY* LoadObjectTable(const char* fileName, uint32_t* tableOffset)
{
    const char* shown = fileName ? fileName : "";
    // Only the first 4 bytes are read, to get T before the length is known to be sane.
    uint8_t head[4];
    // A missing or too short file: FILE_LoadPart has said why.
    if (!FILE_LoadPart(fileName, head, 0, 4)) return nullptr;
    const int32_t length = BL_LengthFile(fileName);
    // T is little-endian. A 120-byte file with T = 112 holds 2 offsets; T = 113 leaves 7 bytes and
    // is refused, as is any T past the end of the file.
    const uint32_t t = BL_GetLong(head, 1);
    // T equal to the length is a table of no offsets: a valid empty container.
    if (length < 4 || t < 4 || t > static_cast<uint32_t>(length) || (static_cast<uint32_t>(length) - t) % 4 != 0) {
        LOG_Write(nullptr, LOG_ERROR, "FCF: LoadBCFObjectList: File <%s> has no valid object table.", shown);
        return nullptr;
    }
    const int32_t count = static_cast<int32_t>((static_cast<uint32_t>(length) - t) / 4);
    // With no entries nothing is read and table stays NULL, which is not an error.
    uint8_t* table =
        count ? static_cast<uint8_t*>(FILE_LoadPart(fileName, nullptr, static_cast<int32_t>(t), length)) : nullptr;
    if (count && !table) {
        LOG_Write(nullptr, LOG_ERROR, "FCF: LoadBCFObjectList: Cannot load list.");
        return nullptr;
    }
    // Flags 0: the list does not own its slots, which hold plain numbers, not objects.
    PTRARY* list = KNEW PTRARY(count, 0);
    // The capacity check catches a list whose slot array could not be made.
    if (!list || list->GetCapacity() != count) {
        if (list) list->Destroy();
        if (table) BL_FREEMEM(table);
        LOG_Write(nullptr, LOG_ERROR, "FCF: LoadBCFObjectList: No memory for list header.");
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t offset = BL_GetLong(table + 4 * i, 1);
        // An offset below 4 would point into T itself and one at or past T into the table; the
        // range also keeps every slot non-null.
        if (offset < 4 || offset >= t) {
            LOG_Write(nullptr, LOG_ERROR, "FCF: LoadBCFObjectList: File <%s>, object %ld lies outside the data.",
                      shown, static_cast<long>(i));
            list->Destroy();
            BL_FREEMEM(table);
            return nullptr;
        }
        // The offset is stored as a pointer-sized number; OffsetAt turns it back.
        list->SetAt(i, reinterpret_cast<void*>(static_cast<uintptr_t>(offset)));
    }
    if (table) BL_FREEMEM(table);
    *tableOffset = t;
    return list;
}

uint32_t OffsetAt(const PTRARY* list, int32_t i)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(list->GetAt(i)));
}

// The objects' offsets in ascending order, in a new tracked block; NULL (after a log line) when
// two entries name the same offset or memory runs out.
//
// Objects that the hooks make must not overlap: each object may span only the bytes up to the
// next object's start (or T), so what the hooks make from a file stays within a small multiple of
// its size. Without this, 2,000 entries naming one 1 MB picture made 2 GB of surfaces.
uint32_t* SortedOffsets(const PTRARY* list, const char* shown)
{
    const int32_t count = list->GetCapacity();
    // At least one slot is requested, so an empty table never asks for zero bytes.
    uint32_t* sorted = static_cast<uint32_t*>(BL_GETMEM(sizeof(uint32_t) * static_cast<size_t>(count ? count : 1)));
    if (!sorted) {
        LOG_Write(nullptr, LOG_ERROR, "FCF: Load: File <%s>, no memory for the object spans.", shown);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) sorted[i] = OffsetAt(list, i);
    // Sorting puts equal offsets next to each other, so one pass over neighbours finds any
    // duplicate: 40, 4, 40 sorts to 4, 40, 40 and is refused.
    std::sort(sorted, sorted + count);
    for (int32_t i = 1; i < count; ++i) {
        if (sorted[i] == sorted[i - 1]) {
            LOG_Write(nullptr, LOG_ERROR, "FCF: Load: File <%s>, two objects start at offset %lu.", shown,
                      static_cast<unsigned long>(sorted[i]));
            BL_FREEMEM(sorted);
            return nullptr;
        }
    }
    return sorted;
}

// Bytes from offset to the next object's start, or to T for the last object.
uint32_t SpanOf(const uint32_t* sorted, int32_t count, uint32_t offset, uint32_t t)
{
    // upper_bound gives the first start strictly above offset. With sorted {4, 40, 90} and T =
    // 120, offset 40 spans 50 bytes and offset 90 spans 30.
    const uint32_t* next = std::upper_bound(sorted, sorted + count, offset);
    return (next == sorted + count ? t : *next) - offset;
}

} // namespace

PTRARY* LoadBCFObjectList(const char* fileName)
{
    uint32_t t = 0;
    // T is dropped here: callers of the list need only the offsets.
    return LoadObjectTable(fileName, &t);
}

int16_t FCF::Load(const char* fileName, uint32_t flags)
{
    // Clearing first means every early return below leaves the container empty.
    Clear();
    // The table offset comes back with the checked list, so the offsets are checked against the
    // same T that bounds the block read below.
    uint32_t t = 0;
    PTRARY* list = LoadObjectTable(fileName, &t);
    if (!list) return -1;
    const int32_t count = list->GetCapacity();

    // One read covers bytes 0 to T-1, so every checked offset lies inside the block.
    uint8_t* block = static_cast<uint8_t*>(FILE_LoadPart(fileName, nullptr, 0, static_cast<int32_t>(t)));
    if (!block) {
        list->Destroy();
        return -1;
    }

    bool failed = false;
    if (flags & FCF_IMAGE) {
        // Init forces flag 16 and clears 1 and 8, so on success the block becomes the kept image
        // that Clear frees; on failure it is still this function's to free.
        if (Init(count, flags, block, t) != 0) {
            BL_FREEMEM(block);
            failed = true;
        } else {
            // Elements follow table order, not offset order: element i points at the offset in
            // slot i.
            for (int32_t i = 0; i < count; ++i) SetAt(i, block + OffsetAt(list, i));
        }
    } else {
        // Duplicate offsets are refused here, before any hook runs, since spans are only defined
        // for distinct starts.
        uint32_t* sorted = SortedOffsets(list, fileName ? fileName : "");
        // No image is passed: m_image stays NULL and the elements are the hooks' objects, marked
        // with flag 8.
        if (!sorted || Init(count, flags | FCF_CREATED, nullptr, 0) != 0) {
            failed = true;
        } else {
            for (int32_t i = 0; i < count && !failed; ++i) {
                const uint32_t offset = OffsetAt(list, i);
                const uint32_t span = SpanOf(sorted, count, offset, t);
                // Flag 32 concerns element 0 of the table, which need not be the object at the
                // lowest offset.
                void* object = (i == 0 && (flags & FCF_FIRSTOBJECT)) ? CreateFirstObject(block + offset, span)
                                                                    : CreateObject(block + offset, span);
                // One refused object fails the whole file, and the loop stops at once.
                if (!object)
                    failed = true;
                else
                    SetAt(i, object);
            }
        }
        if (sorted) BL_FREEMEM(sorted);
        // The hooks got pointers into this block, so anything they keep must already be copied.
        BL_FREEMEM(block);
    }
    list->Destroy();
    if (failed) {
        // Clear drops the objects made so far along with the array.
        Clear();
        return -1;
    }
    return 0;
}

// ---- TCF ----------------------------------------------------------------------------------------

namespace {

// An entry needs its "#", 4 ID bytes and at least one body byte.
constexpr uint32_t kMinEntry = 6;

} // namespace

TCF_TOKEN* TCF_ParseToken(const uint8_t* text, uint32_t length, const char* marker)
{
    // BL_FindByte takes a signed 32-bit length, so longer texts are refused rather than cut short.
    // Only the first character of marker is used.
    if (!text || !marker || length > INT32_MAX) return nullptr;
    const uint8_t mark = static_cast<uint8_t>(marker[0]);
    const int32_t at = BL_FindByte(text, mark, static_cast<int32_t>(length));
    // Length 10 with the marker at 5 leaves 5 bytes, one too few, and gives NULL; the rest of the
    // text is then ignored.
    if (at < 0 || length - static_cast<uint32_t>(at) < kMinEntry) return nullptr;
    const uint32_t start = static_cast<uint32_t>(at);

    TCF_TOKEN* token = KNEW TCF_TOKEN;
    if (!token) return nullptr;
    token->offset = start;
    // The ID is read big-endian (flag 0), unlike the BCF numbers.
    token->id = BL_GetLong(text + start + 1, 0);
    token->body = text + start + 5;
    // rest is at least 1 here, by the check above.
    const uint32_t rest = length - start - 5;
    const int32_t end = BL_FindByte(token->body, mark, static_cast<int32_t>(rest));
    token->bodyLength = end < 0 ? rest : static_cast<uint32_t>(end);

    int32_t fieldLength = -1;
    // Brackets are searched only inside the body, so a later entry's brackets are never taken.
    // Body "(hi){there}" gives label "hi" (2) and text "there" (5); "()" gives a NULL label.
    const uint8_t* field =
        BL_GetDelimitedField(token->body, static_cast<int32_t>(token->bodyLength), '(', ')', &fieldLength);
    token->label = (field && fieldLength > 0) ? field : nullptr;
    token->labelLength = token->label ? static_cast<uint32_t>(fieldLength) : 0;
    field = BL_GetDelimitedField(token->body, static_cast<int32_t>(token->bodyLength), '{', '}', &fieldLength);
    token->text = (field && fieldLength > 0) ? field : nullptr;
    token->textLength = token->text ? static_cast<uint32_t>(fieldLength) : 0;
    return token;
}

PTRARY* TCF_CreateTokenList(const uint8_t* text, uint32_t length, int32_t maximum)
{
    if (maximum < 1) maximum = 2048;
    // The list owns its tokens, so Destroy frees them with it.
    PTRARY* list = KNEW PTRARY(maximum, PTRARY_OWNS);
    if (!list) return nullptr;
    if (list->GetCapacity() != maximum) {
        list->Destroy();
        return nullptr;
    }
    uint32_t position = 0;
    int32_t n = 0;
    while (position < length) {
        // Each call sees only the rest of the text; the offset it returns counts from position.
        TCF_TOKEN* token = TCF_ParseToken(text + position, length - position, "#");
        if (!token) break;
        // Offsets count from the start of the whole text.
        token->offset += position;
        // More entries than slots refuse the whole text rather than keeping a shortened list.
        if (n >= maximum) {
            ::operator delete(token);
            list->Destroy();
            return nullptr;
        }
        list->SetAt(n++, token);
        // The next search starts where this body ended, past this entry's marker and ID, so
        // position grows by at least 5 each round and the loop ends.
        position = static_cast<uint32_t>(token->body - text) + token->bodyLength;
    }
    return list;
}

// ---- FCFLIB_TEXT --------------------------------------------------------------------------------

FCFLIB_TEXT::FCFLIB_TEXT() : FCF() {}

FCFLIB_TEXT::~FCFLIB_TEXT() { FCFLIB_TEXT::Clear(); }

void FCFLIB_TEXT::Clear() { FCF::Clear(); }

void FCFLIB_TEXT::Destroy()
{
    Clear();
    delete this;
}

void* FCFLIB_TEXT::CreateObject(void* data, uint32_t) { return data; }

// Flags are ignored; the texts are always kept in one image buffer.
int16_t FCFLIB_TEXT::Load(const char* fileName, uint32_t) { return FCF_LoadTextContainer(fileName, 16, TCF_ID_TEXT); }

const char* FCFLIB_TEXT::GetObject(int32_t index) const { return static_cast<const char*>(GetAt(index)); }

int16_t FCFLIB_TEXT::FCF_LoadTextContainer(const char* fileName, uint32_t, uint32_t id)
{
    Clear();
    const char* shown = fileName ? fileName : "";
    uint32_t size = 0;
    uint8_t* text = static_cast<uint8_t*>(FILE_Load(fileName, nullptr, 0, &size));
    if (!text) return -1;
    // The tokens point into text, so text is freed only after the build has copied what it needs.
    PTRARY* tokens = TCF_CreateTokenList(text, size, 4096);
    if (!tokens) {
        LOG_Write(nullptr, LOG_ERROR, "FCF_LoadTextContainer: File <%s>, cannot create token list.", shown);
        BL_FREEMEM(text);
        return -1;
    }
    // Flag 16 is what FCF_BuildTCFLibrary requires.
    int16_t result = FCF_BuildTCFLibrary(tokens, id, 16);
    if (result != 0) LOG_Write(nullptr, LOG_ERROR, "FCF_LoadTextContainer: File <%s>, cannot build library.", shown);
    tokens->Destroy();
    BL_FREEMEM(text);
    return result;
}

int16_t FCFLIB_TEXT::FCF_BuildTCFLibrary(PTRARY* tokens, uint32_t id, uint32_t flags)
{
    if (!(flags & FCF_IMAGE) || !tokens) return -1;
    // Two passes use the same filter: the first sizes the buffer, the second fills it. bytes is
    // 64-bit so the sum cannot wrap before the 32-bit check.
    uint64_t bytes = 0;
    int32_t count = 0;
    const int32_t capacity = tokens->GetCapacity();
    for (int32_t i = 0; i < capacity; ++i) {
        const TCF_TOKEN* token = static_cast<const TCF_TOKEN*>(tokens->GetAt(i));
        if (!token || (id != TCF_ID_ALL && token->id != id)) continue;
        // Each text takes its length plus a NUL: texts "ab" and "" need 3 + 1 = 4 bytes.
        bytes += static_cast<uint64_t>(token->textLength) + 1;
        ++count;
    }
    if (bytes > UINT32_MAX) return -1;
    // An empty library still keeps a (one-byte) image so that it counts as loaded.
    char* buffer = static_cast<char*>(BL_GETMEM(bytes ? bytes : 1));
    if (!buffer) return -1;
    // The old contents are cleared only once the buffer exists, so a refusal above keeps them.
    Clear();
    // Init with the buffer makes it the image: Clear frees all texts at once, never one by one.
    if (Init(count, flags, buffer, static_cast<uint32_t>(bytes)) != 0) {
        BL_FREEMEM(buffer);
        return -1;
    }
    char* out = buffer;
    int32_t index = 0;
    for (int32_t i = 0; i < capacity; ++i) {
        const TCF_TOKEN* token = static_cast<const TCF_TOKEN*>(tokens->GetAt(i));
        if (!token || (id != TCF_ID_ALL && token->id != id)) continue;
        if (token->textLength) BL_CopyMem(token->text, out, token->textLength);
        // An empty text still gets an element, pointing at a lone NUL; in the example above the
        // elements are buffer and buffer + 3.
        out[token->textLength] = '\0';
        SetAt(index++, out);
        out += token->textLength + 1;
    }
    return 0;
}

void FCFLIB_TEXT::Dump()
{
    // The index is logged, not the entry's ID; empty slots are skipped.
    for (int32_t i = 0; i < GetCapacity(); ++i) {
        const char* text = GetObject(i);
        if (!text) continue;
        LOG_Write(nullptr, LOG_ERROR, "+++ID: %ld\n", static_cast<long>(i));
        LOG_WriteText(nullptr, LOG_ERROR, text);
    }
}
