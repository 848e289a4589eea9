#pragma once
// Writers of the container formats read by fcf.h: a BCF file from a list of object byte blocks,
// and a TCF text library from (id, label, text) entries. The data tools and the tests write their
// files through these, so what they write is what the loaders read.
#include <cstdint>

struct FCF_BLOCK {
    const void* data;
    uint32_t size;
};

struct TCF_ENTRY {
    uint32_t id;          // written big-endian as 4 characters (TCF_ID_TEXT gives "TEXT")
    const char* label;    // NULL or "" for none
    const char* text;     // NULL or "" for an empty text
};

// The BCF image of the objects (u32 T, the objects one after the other, the table) as a new
// tracked block (free with BL_FREEMEM) and its size; NULL when count is below 1, a block is
// missing or empty, or the image would exceed 2 GB.
uint8_t* FCF_BuildBCF(const FCF_BLOCK* blocks, int32_t count, uint32_t* size);
// FCF_BuildBCF saved under the (DOS) file name. 0, or -1 after a log line.
int16_t FCF_WriteBCF(const char* fileName, const FCF_BLOCK* blocks, int32_t count);

// The TCF text of the entries: for each "#", the ID, "(" label ")", "{" text "}" and CR LF. A text
// or label cannot hold "#", and a label cannot hold ")" or "{" nor a text "}": such an entry is refused
// (NULL). A new tracked block and its size.
uint8_t* FCF_BuildTCF(const TCF_ENTRY* entries, int32_t count, uint32_t* size);
// FCF_BuildTCF saved under the file name. 0, or -1 after a log line.
int16_t FCF_WriteTCF(const char* fileName, const TCF_ENTRY* entries, int32_t count);
