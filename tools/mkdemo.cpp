// mkdemo <directory>: builds the demo data directory the game runs on.
#include <cstdio>

#include "blmem.h"
#include "demodata.h"
#include "logsys.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argc > 0 ? argv[0] : "mkdemo");
        return 2;
    }
    if (BL_InitBaseLib(4096) != 0) {
        std::fprintf(stderr, "mkdemo: cannot start the base library\n");
        return 1;
    }
    // Failures are reported on the console.
    LOGSYS* log = LOG_Create(LOG_STYLE_NOTIME, LOG_OUT_CONSOLE, nullptr);
    if (log)
        LOG_SetDefault(log);
    const int16_t result = DEMO_BuildDirectory(argv[1]);
    if (log) {
        LOG_ClearDefault();
        LOG_Destroy(log);
    }
    BL_ExitBaseLib();
    if (result != 0) {
        std::fprintf(stderr, "mkdemo: cannot build the demo data in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
