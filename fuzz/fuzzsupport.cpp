/*
 * Prepares the process once for the fuzz targets: a static flag guards Init, logging goes to a
 * callback that drops every line, SDL runs headless, and a private temp directory holds the
 * INPUT.DAT that WriteInput rewrites on each run.
 */
#include "fuzzsupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "blmem.h"
#include "logsys.h"

namespace fuzzsupport {
namespace {

std::string g_dir;
std::string g_file;

void Swallow(const char*) {}

void RemoveDir()
{
    std::error_code ec;
    if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}

} // namespace

void Init()
{
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    BL_InitBaseLib(100000);
    LOGSYS* log = LOG_Create(0, LOG_OUT_CALLBACK, nullptr);
    if (log) {
        LOG_SetCallback(log, Swallow);
        LOG_SetDefault(log);
    }
    // Under TMPDIR when set (the CI script points it into its build directory).
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "tolvern-fuzz-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so pattern becomes the new directory's name.
    if (!mkdtemp(pattern.data())) {
        std::perror("fuzz: mkdtemp");
        std::abort();
    }
    g_dir = pattern;
    g_file = g_dir + "/INPUT.DAT";
    std::atexit(RemoveDir);
}

const std::string& WriteInput(const uint8_t* data, size_t size)
{
    Init();
    FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f) std::abort();
    // An empty input skips fwrite, and opening with "wb" still truncates the file to zero bytes.
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return g_file;
}

} // namespace fuzzsupport
