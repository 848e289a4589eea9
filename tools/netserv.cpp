// A kernel server for trying the network transport from outside: it listens on a port, logs on
// whoever sends a logon request, passes data on as the kernel does, and prints every user, group
// and message it handles. Every logged-on user joins group 1, so group data is passed on too.
//
//   netserv [port [seconds]]     (port 7070 when not given; runs until Ctrl+C, or for the seconds)
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "blmem.h"
#include "logsys.h"
#include "netapi.h"
#include "netgroup.h"
#include "netkrnl.h"
#include "ptime.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

std::string Show(const uint8_t* data, uint32_t length) {
    std::string text;
    char hex[4];
    for (uint32_t i = 0; i < length && i < 64; ++i) {
        std::snprintf(hex, sizeof(hex), "%02X", data[i]);
        text += hex;
    }
    if (length > 64) text += "...";
    return text;
}

class LoggingApi : public NETAPI {
public:
    void SRV_UserLoggedIN(uint32_t id) override {
        std::printf("USER %u logged on\n", id);
        GetDriver()->groups->AddMemberTo(1, id);
    }
    void SRV_UserLoggedOut(uint32_t id) override { std::printf("USER %u logged off\n", id); }
    void SRV_ConntectionLost(uint32_t id) override { std::printf("USER %u connection lost\n", id); }
    void SRV_ConnectionClosed(uint32_t id) override {
        std::printf("USER %u removed\n", id);
        GetDriver()->groups->RemoveMemberFrom(1, id);
    }
    void SRV_DataReceived(uint32_t to, uint32_t from, const uint8_t* data, uint32_t length) override {
        std::printf("DATA %u -> %08X, %u bytes: %s\n", from, to, length, Show(data, length).c_str());
    }
};

} // namespace

int main(int argc, char** argv) {
    unsigned long port = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 7070;
    long seconds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (port == 0 || port > 65535) {
        std::fprintf(stderr, "usage: netserv [port [seconds]]\n");
        return 2;
    }
    if (BL_InitBaseLib(65536) != 0) return 1;
    LOGSYS* log = LOG_Create(LOG_STYLE_NOTIME, LOG_OUT_CONSOLE, nullptr);
    LOG_SetDefault(log);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // The game's time values and sizes.
    const uint32_t times[NETDRV_T_COUNT] = {20000, 500, 5000, 10000, 100, 400000,
                                            60000, 180000, 1000, 5000, 10000, 10000};
    LoggingApi api;
    NET_DRIVER* driver = NETDRV_Start(&api, times, static_cast<uint16_t>(port), 4096, 4096, 256, LOG_OUT_CONSOLE,
                                      "NETLOG.TXT", "USERLOG.TXT", 100, NETDRV_SERVER);
    int rc = 0;
    if (!driver) {
        std::fprintf(stderr, "netserv: the server could not start on port %lu\n", port);
        rc = 1;
    } else {
        driver->callbackType = 1;
        NET_GROUP* group = driver->groups->CreateGroup("everyone", 0, 0);
        std::printf("netserv: listening on port %u, group %u for every user\n", driver->listenPort.load(),
                    group ? group->GetId() : 0u);
        uint32_t start = plat::GetTickCount();
        while (!g_stop && (seconds <= 0 || plat::GetTickCount() - start < static_cast<uint32_t>(seconds) * 1000u)) {
            KRNL_Step(driver, 64);
            plat::Sleep(10);
        }
        std::printf("netserv: stopping\n");
        NETDRV_Remove(driver, 0);
    }
    LOG_ClearDefault();
    LOG_Destroy(log);
    BL_ExitBaseLib();
    return rc;
}
