/* A plain C implementation of the LZRW3-A compressor and decompressor, written from the block format alone, as
   the reference the benchmark measures ours against. Not used by the program. */
#ifndef LZRW3A_REF_H
#define LZRW3A_REF_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Table of 4096 pointers the compressor works in. */
#define LZRW3A_REF_TABLE 4096

/* Compresses n bytes of src into dst (room for n + 4 bytes at least, plus 2 for a control word);
   table is LZRW3A_REF_TABLE pointers of scratch memory. Returns the block length. */
size_t lzrw3a_ref_compress(const unsigned char *src, size_t n, unsigned char *dst, const unsigned char **table);

/* Decompresses the block src of n bytes into dst, as the published decompressor does: trusting
   the block (no check of the input's end or the output's room). Returns the output length. */
size_t lzrw3a_ref_decompress(const unsigned char *src, size_t n, unsigned char *dst, const unsigned char **table);

#ifdef __cplusplus
}
#endif

#endif
