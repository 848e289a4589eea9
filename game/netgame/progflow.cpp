#include "progflow.h"

#include <chrono>

#include "besig.h"
#include "logsys.h"
#include "lstcall.h"
#include "netapi.h"
#include "netkrnl.h"
#include "ptime.h"
#include "qlist.h"
#include "thread.h"

namespace {
enum : uint32_t { kSigTerminate = 32, kSigNextMode = 8, kSigPreviousMode = 16 };

// The game's clients speak only to the server, and the server alone speaks to them: custom data a
// client addresses to anyone but the server would reach the others as that client's word, which
// the game never sends. The game's server therefore passes nothing on; the kernel keeps its
// routing for other users of it.
bool IsRelayRequest(const NET_DRIVER* driver, const NET_ENVELOPE* e)
{
    return driver->mode == NETDRV_SERVER && e->origin == NET_ORIGIN_WIRE && e->header.type == NET_MSGTYPE_CUSTOMDATA &&
           e->header.to != NET_ID_SERVER;
}
}

// ---- PROGFLOW_STATE ----------------------------------------------------------------------------

void PROGFLOW_STATE::Reset()
{
    runFlags = 0;
    current = previous = next = 0;
    terminate = 0;
    mainThread = nullptr;
}

int16_t PROGFLOW_STATE::Set(THREAD* thread, uint32_t flags, uint32_t currentMode, uint32_t previousMode,
                            uint32_t nextMode)
{
    Reset();
    mainThread = thread;
    runFlags = flags;
    current = currentMode;
    previous = previousMode;
    next = nextMode;
    return 0;
}

int16_t PROGFLOW_STATE::Poll()
{
    if (!mainThread || !mainThread->sig) return 0;
    const uint32_t bits = BESIG_Fetch(mainThread->sig, BESIG_SIDE2);
    if (bits & kSigTerminate) {
        LOG_Write(nullptr, LOG_INFO, "MAIN_LOOP got terminate flag.");
        terminate = 1;
    }
    if (bits & kSigNextMode) {
        previous = current;
        current = next;
    } else if (bits & kSigPreviousMode) {
        current = previous;
    }
    return 0;
}

// ---- PROGFLOW_NET ------------------------------------------------------------------------------

PROGFLOW_NET::PROGFLOW_NET()
{
    settings.flags = 0;
    Set(nullptr, 0, PROGFLOW_ALL, PROGFLOW_ALL, PROGFLOW_ALL);
}

PROGFLOW_NET::~PROGFLOW_NET()
{
    // A flow deleted while running still removes its driver, so no kernel thread outlives it.
    if (driver) Stop();
    Reset();
}

void PROGFLOW_NET::DefaultSettings(NET_SETTINGS* s)
{
    if (!s) return;
    s->port = 7070;
    s->userCount = 256;
    s->unusedSize = 4096;
    s->chunk = 4096;
    s->stopWait = 20000;
    s->acceptWait = 500;
    s->serverSleep = 100;
    s->serverLogoffDelay = 10000;
    s->connectTimeout = 5000;
    s->deadLimit = 400000;
    s->deadPeriod = 60000;
    s->alivePeriod = 180000;
    s->threadStartWait = 1000;
    s->removalTime = 5000;
    s->logonCheckDelay = 10000;
    s->clientLogoffDelay = 10000;
    s->flowStopWait = 20000;
}

void PROGFLOW_NET::ResetSettings(NET_SETTINGS* s)
{
    if (!s) return;
    const uint32_t flags = s->flags;
    const uint16_t mode = s->mode;
    *s = NET_SETTINGS{};
    s->flags = flags;
    s->mode = mode;
    DefaultSettings(s);
}

int16_t PROGFLOW_NET::Start(NETAPI* api, uint16_t mode)
{
    if (driver) return -1;  // started at most once at a time
    DefaultSettings(&settings);
    settings.mode = mode;
    if (hasPortOverride) settings.port = portOverride;
    uint32_t times[NETDRV_T_COUNT];
    times[NETDRV_T_STOPWAIT] = settings.stopWait;
    times[NETDRV_T_ACCEPTWAIT] = settings.acceptWait;
    times[NETDRV_T_CONNECTTIMEOUT] = settings.connectTimeout;
    times[NETDRV_T_SRVLOGOFFDELAY] = settings.serverLogoffDelay;
    times[NETDRV_T_SERVERSLEEP] = settings.serverSleep;
    times[NETDRV_T_DEADLIMIT] = settings.deadLimit;
    times[NETDRV_T_DEADPERIOD] = settings.deadPeriod;
    times[NETDRV_T_ALIVEPERIOD] = settings.alivePeriod;
    times[NETDRV_T_THREADSTART] = settings.threadStartWait;
    times[NETDRV_T_REMOVETIME] = settings.removalTime;
    times[NETDRV_T_LOGONCHECK] = settings.logonCheckDelay;
    times[NETDRV_T_CLILOGOFFDELAY] = settings.clientLogoffDelay;
    driver = NETDRV_Start(api, times, settings.port, settings.unusedSize, settings.chunk, settings.userCount, logOutputs,
                          "NETLOG.TXT", "USERLOG.TXT", 100, mode);
    if (!driver) return -1;
    driver->callbackType = 1;
    runFlags |= PROGFLOW_RUNNING;
    return 0;
}

int16_t PROGFLOW_NET::Stop()
{
    if (driver) NETDRV_Remove(driver, settings.flowStopWait);
    runFlags &= ~uint32_t(PROGFLOW_RUNNING);
    driver = nullptr;
    return 0;
}

bool PROGFLOW_NET::WaitWritten(uint32_t waitMs)
{
    if (!driver) return true;
    const uint32_t start = plat::GetTickCount();
    while (driver->writePackets.load() != 0) {
        if (plat::GetTickCount() - start >= waitMs) return false;
        plat::Sleep(1);
    }
    return true;
}

int16_t PROGFLOW_NET::MessageLoop()
{
    if (!driver) return 0;
    NET_ENVELOPE* envelope = NETDRV_TakeReceived(driver);
    if (!envelope) return 0;
    if (IsRelayRequest(driver, envelope)) {
        NETLOG_WARNING(driver, "MAIN: MessageLoop: CUSTOMDATA from %lu to %lu not passed on.",
                       static_cast<unsigned long>(envelope->header.from), static_cast<unsigned long>(envelope->header.to));
    } else {
        KRNL_HandleMessage(driver, envelope);
    }
    NET_FreePacket(envelope);
    return 1;
}

void PROGFLOW_NET::HandleWaitingMessages()
{
    // Every message that waits when the step begins is handled in it, so a burst from one peer
    // holds the others up by a step, not by a step per message; what arrives meanwhile waits for
    // the next step. Once the budget is spent the rest waits too, so the frame keeps its time.
    const int32_t waiting = MTX_QLIST_Count(driver->readQueue);
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::microseconds(PROGFLOW_MESSAGE_BUDGET_US);
    // A handler may have stopped the flow.
    for (int32_t done = 0; done < waiting && driver; ++done) {
        if (done >= int32_t(PROGFLOW_MESSAGES_BEFORE_CLOCK) && std::chrono::steady_clock::now() - start >= budget)
            break;
        if (!MessageLoop()) break;
    }
}

int16_t PROGFLOW_NET::Step()
{
    if (current & PROGFLOW_POLL) Poll();
    if (!driver) return 0;
    CALL_Dispatch(driver->callbacks, driver->callbackType, 1);
    if (current & PROGFLOW_MESSAGE) HandleWaitingMessages();
    // A callback may have stopped the flow.
    if (!driver) return 0;
    if ((current & PROGFLOW_TICK) && driver->api) {
        if (driver->mode == NETDRV_SERVER) driver->api->SRV_Tick();
        else driver->api->CLI_Tick();
    }
    return 0;
}

uint16_t PROGFLOW_NET::GetListenPort() const
{
    return (driver && driver->mode == NETDRV_SERVER) ? driver->listenPort.load() : uint16_t(0);
}
