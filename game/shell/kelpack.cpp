// Packed buffers and files.
#include "kelpack.h"

#include <cstdio>

#include "blmem.h"
#include "file.h"
#include "pack.h"

namespace {

// The array is 12 bytes, so the rest of the 7 letters is zero-filled: the padded magic field of
// the header.
const char kMagic[KELPACK_MAGIC_SIZE] = "KELPACK";

// The working memory size the compressor asks for, or 0 when it does not answer.
size_t WorkMemorySize()
{
    // The compressor hands back the address of its identity record through the last out parameter,
    // which is then read as a pointer.
    size_t identityAddress = 0;
    if (LZRW3A_Compress(LZRW3A_ACTION_IDENTITY, nullptr, nullptr, 0, nullptr, 0, &identityAddress) != 0 ||
        identityAddress == 0) {
        return 0;
    }
    const LZRW3A_IDENTITY* identity = reinterpret_cast<const LZRW3A_IDENTITY*>(identityAddress);
    return identity->memory;
}

void Print(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void PrintLengths(uint32_t oldLength, uint32_t newLength)
{
    std::printf("Old length = %lu bytes\n", static_cast<unsigned long>(oldLength));
    std::printf("New length = %lu bytes\n", static_cast<unsigned long>(newLength));
    std::fflush(stdout);
}

} // namespace

void* PackBuffer(const void* data, uint32_t size, uint32_t* totalSize)
{
    if (totalSize) *totalSize = 0;
    // Capping size at one block minus the slack keeps size plus the slack within one block for the
    // output buffer.
    if ((!data && size) || size > LZRW3A_MAX_BLOCK - KELPACK_SLACK) return nullptr;

    size_t workSize = WorkMemorySize();
    if (workSize == 0) return nullptr;
    void* work = BL_GETMEM(workSize);
    if (!work) return nullptr;
    // The output gets 1024 bytes beyond the input, which leaves room for input that does not
    // shrink.
    const size_t capacity = static_cast<size_t>(size) + KELPACK_SLACK;
    uint8_t* output = static_cast<uint8_t*>(BL_GETMEM(capacity));
    if (!output) {
        BL_FREEMEM(work);
        return nullptr;
    }

    size_t packedSize = 0;
    int result = LZRW3A_Compress(LZRW3A_ACTION_COMPRESS, work, static_cast<const uint8_t*>(data), size, output,
                                 capacity, &packedSize);
    // The work memory is freed before the result is tested, so both the failing and the succeeding
    // path release it.
    BL_FREEMEM(work);
    if (result != 0 || packedSize > capacity) {
        BL_FREEMEM(output);
        return nullptr;
    }

    uint8_t header[KELPACK_HEADER_SIZE] = {};
    BL_CopyMem(kMagic, header, KELPACK_MAGIC_SIZE);
    // Header fields sit at offsets 12, 16 and 20 after the magic. For example, 1000 bytes packing
    // to 600 give a header saying 24, 600 and 1000, and *totalSize becomes 624.
    BL_PutLong(header + 12, KELPACK_HEADER_SIZE, 1);
    BL_PutLong(header + 16, static_cast<uint32_t>(packedSize), 1);
    BL_PutLong(header + 20, size, 1);

    void* joined = BL_ConcatMem(header, KELPACK_HEADER_SIZE, output, static_cast<uint32_t>(packedSize), 0);
    BL_FREEMEM(output);
    if (!joined) return nullptr;
    if (totalSize) *totalSize = static_cast<uint32_t>(packedSize) + KELPACK_HEADER_SIZE;
    return joined;
}

void* UnpackBuffer(const void* packed, uint32_t packedLength, void* target, uint32_t targetCapacity,
                   uint32_t* unpackedSize)
{
    if (unpackedSize) *unpackedSize = 0;
    if (!packed || packedLength < KELPACK_HEADER_SIZE) return nullptr;

    const uint8_t* bytes = static_cast<const uint8_t*>(packed);
    const uint32_t dataSize = BL_GetLong(bytes + 16, 1);
    const uint32_t size = BL_GetLong(bytes + 20, 1);
    // packedLength is at least 24 here, so the subtraction cannot wrap. The packed size may be
    // less than what follows the header, but never more.
    if (dataSize > packedLength - KELPACK_HEADER_SIZE) return nullptr;
    // A given target must hold the whole claimed size; without a target the capacity does not
    // matter.
    if (target && size > targetCapacity) return nullptr;
    // The header's size comes from the file: check it against what the packed bytes can yield
    // before it sizes an allocation.
    if (size > KELPACK_MAX_UNPACKED ||
        static_cast<uint64_t>(size) > static_cast<uint64_t>(dataSize) * KELPACK_MAX_EXPANSION) {
        // For example, a packed size of 100 allows at most 900 unpacked bytes, so a claim of 1000
        // is refused. The product is taken in 64 bits because 9 times a large 32-bit size would
        // wrap.
        return nullptr;
    }

    size_t workSize = WorkMemorySize();
    if (workSize == 0) return nullptr;
    void* work = BL_GETMEM(workSize);
    if (!work) return nullptr;

    uint8_t* out = static_cast<uint8_t*>(target);
    if (!out) {
        out = static_cast<uint8_t*>(BL_GETMEM(size));
        if (!out) {
            BL_FREEMEM(work);
            return nullptr;
        }
    }

    size_t produced = 0;
    int result = LZRW3A_Compress(LZRW3A_ACTION_DECOMPRESS, work, bytes + KELPACK_HEADER_SIZE, dataSize, out, size,
                                 &produced);
    BL_FREEMEM(work);
    // Data that unpacks to less than the header says is damaged: refuse it rather than hand back
    // a partly filled buffer as if it were whole.
    if (result != 0 || produced != size) {
        // Only a block allocated here is freed; a caller's target keeps whatever was written into
        // it.
        if (!target) BL_FREEMEM(out);
        return nullptr;
    }
    if (unpackedSize) *unpackedSize = size;
    return out;
}

namespace {

// The steps and texts of one file tool: load the input, transform it, save the output.
struct FileTool {
    const char* working;      // "Compressing..." / "Decompressing..."
    const char* failed;       // the transform failed
    const char* saveFailed;   // the output could not be saved
    void* (*transform)(const void* input, uint32_t size, uint32_t* outputSize);
};

int16_t RunFileTool(const FileTool& tool, const char* inputFile, const char* outputFile)
{
    Print("Loading input file...\n");
    uint32_t inputSize = 0;
    // The whole file is read into one tracked block; a null name counts as a failed load.
    void* input = inputFile ? FILE_Load(inputFile, nullptr, 0, &inputSize) : nullptr;
    if (!input) {
        Print("Error: Can't load input file!\n");
        return -1;
    }
    Print(tool.working);
    uint32_t outputSize = 0;
    void* output = tool.transform(input, inputSize, &outputSize);
    if (!output) {
        Print(tool.failed);
        BL_FREEMEM(input);
        return -1;
    }
    PrintLengths(inputSize, outputSize);
    Print("Saving output file...\n");
    // A null output name counts as a failed save. Both buffers are freed before the result is
    // tested, so neither leaks on either path.
    int32_t saved = outputFile ? FILE_Save(outputFile, output, outputSize, 8) : -1;
    BL_FREEMEM(output);
    BL_FREEMEM(input);
    if (saved < 0) {
        Print(tool.saveFailed);
        return -1;
    }
    Print("Process complete\n");
    return 0;
}

void* UnpackWhole(const void* input, uint32_t size, uint32_t* outputSize)
{
    // A null target makes UnpackBuffer allocate a block of the header's unpacked size, which
    // RunFileTool saves and then frees.
    return UnpackBuffer(input, size, nullptr, 0, outputSize);
}

} // namespace

int16_t PackFile(const char* inputFile, const char* outputFile)
{
    static const FileTool pack{"Compressing...\n", "Error: Compressing file failed!\n", "Error: Can't save file!\n",
                               PackBuffer};
    return RunFileTool(pack, inputFile, outputFile);
}

int16_t UnpackFile(const char* inputFile, const char* outputFile)
{
    static const FileTool unpack{"Decompressing...\n", "Error: Can't decompress file!\n",
                                 "Error: Creating or saving output file!\n", UnpackWhole};
    return RunFileTool(unpack, inputFile, outputFile);
}
