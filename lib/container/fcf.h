#pragma once
// File containers.
//
// A BCF file (".bcf") is a sequence of binary objects behind a table of offsets (little-endian):
//   u32 T (offset of the table) | object data, bytes 4 .. T-1 | u32 offset of each object, T .. end
// The number of objects is (file length - T) / 4. Object sizes are not stored: each object's own
// header (a sound header, a picture header) tells its kind and length.
//
// A TCF file (".txt") is a byte text of tagged entries: "#", a 4-byte ID read big-endian (the
// characters TEXT give 0x54455854), then a body up to the next "#" or the end of the file. The
// label is the text between the first "(" and the next ")" of the body, the text between the first
// "{" and the next "}". Missing brackets give an empty label or text. The file is not
// zero-terminated: every scan is bounded by its length.
//
// FCF is a pointer array with a kept file image. Loading a BCF file makes one element per stored
// object, either pointing into the kept image (flag 16) or made by the creation hooks that the
// derived containers override. FCFLIB_TEXT loads a TCF file into texts addressed by index.
//
// A BCF file is outside input: its table offset, table length and every object offset are checked
// before anything is used, and a creation hook is told how many bytes its object may span. A
// malformed file is refused with a log line and leaves the container empty. T equal to the file's
// length is a valid container of no objects.
#include <cstdint>

#include "ptrary.h"

// Container flags (of the PTRARY part).
enum : uint32_t {
    FCF_OWNED = PTRARY_OWNS,             // 1: elements deleted through DeleteElement on clear
    FCF_CREATED = PTRARY_CONTAINER8,     // 8: elements made by CreateObject
    FCF_IMAGE = PTRARY_CONTAINER16,      // 16: the file image is kept, elements point into it
    FCF_FIRSTOBJECT = PTRARY_CONTAINER32,// 32: element 0 made by CreateFirstObject
    // The flags the game loads its sound libraries with (owned elements made by the hook).
    FCF_LOAD_OBJECTS = FCF_OWNED | FCF_CREATED,
};

enum : uint32_t { TCF_ID_TEXT = 0x54455854u, TCF_ID_ALL = 0xFFFFFFFFu };

class FCF : public PTRARY {
public:
    FCF();
    ~FCF() override;
    FCF(const FCF&) = delete;
    FCF& operator=(const FCF&) = delete;

    // Clears the array (deleting owned elements) and frees a kept file image.
    void Clear() override;
    void Destroy() override;

    // Keeps image and size and sets up the array with count slots and the flags; with an image,
    // flag 16 is set and flags 1 and 8 cleared. -1 when the array cannot be made: the image is
    // then not kept and stays the caller's.
    virtual int16_t Init(int32_t count, uint32_t flags, void* image, uint32_t size);
    // Creation hooks for one object of a BCF file without flag 16. `available` is the number of
    // bytes from the object's start to the next object's start (in offset order), or to the end
    // of the object data (the table offset T) for the last: the object's header and declared
    // length must lie within it. Objects may not overlap: a file naming one offset twice is
    // refused, so what the hooks make stays within a small multiple of the file's size. The block the data lies in is freed
    // after loading, so a hook must copy what it keeps. NULL refuses the object (and the file).
    // The base hooks return the data pointer itself.
    virtual void* CreateObject(void* data, uint32_t available);
    virtual void* CreateFirstObject(void* data, uint32_t available);
    // Loads a BCF file. Flags: 16 keeps the image, elements point into it; otherwise the hooks
    // make the elements (the container gets the flags plus 8), 32 makes element 0 with
    // CreateFirstObject. 0, or -1 with the container empty.
    virtual int16_t Load(const char* fileName, uint32_t flags);

    void* GetImage() const { return m_image; }
    uint32_t GetImageSize() const { return m_imageSize; }
    // For a container that keeps its image: the bytes from the element's start to the end of the
    // image, which bounds what a reader of the element may touch; 0 when the index holds no
    // element inside the image.
    uint32_t GetObjectSpan(int32_t index) const;
    // The same for readers that see the container as a pointer array.
    uint32_t GetElementSpan(int32_t index) const override { return GetObjectSpan(index); }

protected:
    uint8_t* m_image;
    uint32_t m_imageSize;
};

// Reads the object table of a BCF file into a new PTRARY of offsets (each slot holds an offset
// as a pointer-sized number; every offset is at least 4, so no slot is empty). The file is
// checked: 4 <= T <= file length, (file length - T) divisible by 4 and every offset in [4, T).
// NULL after a log line. Free the list with Destroy().
PTRARY* LoadBCFObjectList(const char* fileName);

// One entry of a TCF text, found while parsing. Pointers point into the parsed text.
struct TCF_TOKEN {
    const uint8_t* body;     // just after the 4-byte ID
    uint32_t offset;         // of its "#" from where the search started
    uint32_t bodyLength;
    uint32_t id;
    const uint8_t* label;    // NULL when empty
    uint32_t labelLength;
    const uint8_t* text;     // NULL when empty
    uint32_t textLength;
};

// The next token of the text (marker: the entry character, "#"), as a new tracked TCF_TOKEN, or
// NULL when no further entry starts at least 6 bytes before the end.
TCF_TOKEN* TCF_ParseToken(const uint8_t* text, uint32_t length, const char* marker);
// Every token of the text in a new owning PTRARY (maximum below 1 means 2048); NULL when the
// array cannot be made or more entries than the maximum are found. Free with Destroy().
PTRARY* TCF_CreateTokenList(const uint8_t* text, uint32_t length, int32_t maximum);

// Texts of a TCF file: elements are NUL-terminated texts inside one buffer, the kept image.
class FCFLIB_TEXT : public FCF {
public:
    FCFLIB_TEXT();
    ~FCFLIB_TEXT() override;

    void Clear() override;
    void Destroy() override;
    void* CreateObject(void* data, uint32_t available) override;
    // The entries tagged TEXT. 0 or -1.
    int16_t Load(const char* fileName, uint32_t flags) override;

    // The text at the index, NULL outside the container.
    virtual const char* GetObject(int32_t index) const;
    // Loads the file whole, splits it into tokens (at most 4096) and keeps the texts of the
    // entries with the ID (TCF_ID_ALL: every entry). 0, or -1 with the container empty.
    virtual int16_t FCF_LoadTextContainer(const char* fileName, uint32_t unused, uint32_t id);
    // Needs flag 16. One buffer of the sum of the matching texts' lengths plus one byte each
    // becomes the kept image; the texts are copied in, NUL-terminated, in token order. 0 or -1.
    virtual int16_t FCF_BuildTCFLibrary(PTRARY* tokens, uint32_t id, uint32_t flags);
    // Logs every text with its index, at level 16.
    virtual void Dump();
};
