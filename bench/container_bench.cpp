// Loading the file containers: a 4 MB BCF of pictures (kept as one image, and made into graphic
// objects) and a text library of 500 entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "blmem.h"
#include "fcf.h"
#include "fcflib.h"
#include "fcfwrite.h"
#include "gfxsys.h"

namespace {

// Paths of the two files written once per run, and the byte counts the loaders' rates are figured
// from.
struct Data {
    std::string dir;
    std::string pictures;
    std::string texts;
    uint64_t pictureBytes = 0;
    uint64_t textBytes = 0;
};

// The benchmark's files go with the program: the directory is removed at exit.
struct TempTree {
    std::string dir;
    // The error_code form of remove_all reports failure through ec instead of throwing while the
    // program exits.
    ~TempTree()
    {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

const Data& Files()
{
    static TempTree tree;  // made first, so it is destroyed last
    // The lambda runs only on the first call to Files(); every benchmark after it reuses the same
    // files.
    static Data data = [] {
        Data d;
        BL_InitBaseLib(100000);
        std::string pattern = (std::filesystem::temp_directory_path() / "container-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates the directory; without it no case can
        // run, so the program ends.
        if (!mkdtemp(pattern.data())) {
            std::perror("container_bench: mkdtemp");
            std::exit(1);
        }
        d.dir = pattern;
        tree.dir = pattern;
        // 64 pictures of 160 x 200 pixels: 64 x (24 + 200 x 320) bytes, about 4 MB.
        std::vector<uint8_t*> pics;
        std::vector<FCF_BLOCK> blocks;
        for (int i = 0; i < 64; ++i) {
            uint8_t* p = GFXSYS_AllocPicture16(160, 200);
            // The size includes the picture header; only the pixels after it are filled, and k *
            // 31 + i wraps in a byte, so each picture differs.
            const uint32_t bytes = GFXSYS_PictureBytes(p);
            for (uint32_t k = GFXSYS_PICTURE_HEADER_SIZE; k < bytes; ++k) p[k] = static_cast<uint8_t>(k * 31 + i);
            pics.push_back(p);
            blocks.push_back({p, bytes});
            d.pictureBytes += bytes;
        }
        d.pictures = d.dir + "/pictures.bcf";
        FCF_WriteBCF(d.pictures.c_str(), blocks.data(), static_cast<int32_t>(blocks.size()));
        // The pictures are freed only after FCF_WriteBCF, because the blocks point into them.
        for (uint8_t* p : pics) BL_FREEMEM(p);

        std::vector<std::string> texts;
        std::vector<TCF_ENTRY> entries;
        for (int i = 0; i < 500; ++i)
            texts.push_back("Meldung " + std::to_string(i) + ": Die Einheit hat ihr Ziel erreicht und wartet auf Befehle.");
        // Entries take c_str() pointers into texts, so texts is filled in a loop of its own first:
        // growing it later could move the strings and leave those pointers dangling.
        for (int i = 0; i < 500; ++i) {
            entries.push_back({TCF_ID_TEXT, "label", texts[i].c_str()});
            d.textBytes += texts[i].size() + 20;
        }
        d.texts = d.dir + "/texts.txt";
        FCF_WriteTCF(d.texts.c_str(), entries.data(), static_cast<int32_t>(entries.size()));
        return d;
    }();
    return data;
}

void BM_LoadPictureImage(benchmark::State& state)
{
    const Data& d = Files();
    for (auto _ : state) {
        FCF fcf;
        // A nonzero result is a failed load; GetAt(63) reads the last of the 64 pictures.
        if (fcf.Load(d.pictures.c_str(), FCF_IMAGE) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(fcf.GetAt(63));
    }
    // Each iteration counts 64 x 64024 = 4,097,536 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.pictureBytes));
}
BENCHMARK(BM_LoadPictureImage)->Unit(benchmark::kMillisecond);

void BM_LoadPictureObjects(benchmark::State& state)
{
    const Data& d = Files();
    GfxSystem* sys = GFXSYS_Init(nullptr, 640, 480, 16, GFXSYS_INIT_DOUBLEBUFFER);
    // GFXSYS_Init gives null without a display, and the case is skipped rather than failed.
    if (!sys) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        FCFLIB_GFXOBJ lib;
        if (lib.Load(d.pictures.c_str(), FCF_LOAD_OBJECTS) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(lib.GetObject(63));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.pictureBytes));
    GFXSYS_Remove(sys);
}
BENCHMARK(BM_LoadPictureObjects)->Unit(benchmark::kMillisecond);

void BM_LoadTextLibrary(benchmark::State& state)
{
    const Data& d = Files();
    for (auto _ : state) {
        FCFLIB_TEXT lib;
        // A load that returns fewer than the 500 entries written counts as a failure too.
        if (lib.Load(d.texts.c_str(), 0) != 0 || lib.Count() != 500) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(lib.GetObject(499));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.textBytes));
}
BENCHMARK(BM_LoadTextLibrary)->Unit(benchmark::kMicrosecond);

} // namespace
