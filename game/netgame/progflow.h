#pragma once
// The game thread's handle on the network kernel. PROGFLOW_NET keeps the kernel's settings,
// starts the driver as server or client, removes it again, and does one slice of network work per
// Step: the kernel's due timed callbacks, the received messages that wait when the step begins
// (within a time budget), and the application's tick. The network screens, the in-game tick and
// the waits before a network mission step it, so every kernel event reaches the game on the game
// thread.
//
//   PROGFLOW_NET* flow = KNEW PROGFLOW_NET;
//   flow->Init(&mainThread->thread);
//   if (flow->Start(api, NETFLOW_SERVER) == 0)
//       while (flow->GetRunFlags() & PROGFLOW_RUNNING) flow->Step();
//   flow->Stop();
//
// Game thread only; the driver's threads fill its read queue under the queue's lock.
#include <cstdint>

struct THREAD;
struct NET_DRIVER;
class NETAPI;

// Step-mode bits.
enum : uint32_t {
    PROGFLOW_POLL = 1,      // poll the game thread's signals
    PROGFLOW_MESSAGE = 2,   // handle the waiting messages
    PROGFLOW_TICK = 4,      // give the application its tick
    PROGFLOW_ALL = 7,
};
// The longest one step spends on received messages, and how many it handles before it first looks
// at the clock (so a step handles at least that many of those waiting, however slow the station).
// After those it looks after each one: a new connection costs its two threads' start (and, with
// the table full, the oldest silent one's two threads' end), several milliseconds on a busy
// machine, so a few of them already spend the budget.
enum : uint32_t { PROGFLOW_MESSAGE_BUDGET_US = 4000, PROGFLOW_MESSAGES_BEFORE_CLOCK = 4 };
// The longest a station that goes waits for its last messages to leave (its writers block only
// while a peer's socket is full, so they normally leave at once).
enum : uint32_t { PROGFLOW_LAST_WORD_WAIT_MS = 1000 };
// Run flag bits.
enum : uint32_t { PROGFLOW_RUNNING = 1 };
// Start modes.
enum : uint16_t { NETFLOW_SERVER = 1, NETFLOW_CLIENT = 2 };

class PROGFLOW_STATE {
public:
    PROGFLOW_STATE() = default;
    virtual ~PROGFLOW_STATE() { Reset(); }

    void Reset();
    int16_t Set(THREAD* mainThread, uint32_t runFlags, uint32_t currentMode, uint32_t previousMode, uint32_t nextMode);
    int16_t Init(THREAD* mainThread) { return Set(mainThread, 0, PROGFLOW_ALL, PROGFLOW_ALL, PROGFLOW_ALL); }
    // Fetches the game thread's signals: a stop request sets the terminate word; bit 8 steps to the
    // next mode, bit 16 back to the previous one. 0.
    int16_t Poll();

    uint32_t GetCurrentMode() const { return current; }
    uint16_t GetTerminate() const { return terminate; }

protected:
    uint32_t runFlags = 0;
    uint32_t current = 0;
    uint32_t previous = 0;
    uint32_t next = 0;
    uint16_t terminate = 0;
    THREAD* mainThread = nullptr;
};

// The kernel's settings with the times in milliseconds.
struct NET_SETTINGS {
    uint32_t flags = 0;
    uint16_t mode = 0;
    uint16_t port = 0;
    uint16_t userCount = 0;
    uint32_t unusedSize = 0;
    uint32_t chunk = 0;
    uint32_t stopWait = 0;
    uint32_t acceptWait = 0;
    uint32_t serverSleep = 0;
    uint32_t serverLogoffDelay = 0;
    uint32_t connectTimeout = 0;
    uint32_t deadLimit = 0;
    uint32_t deadPeriod = 0;
    uint32_t alivePeriod = 0;
    uint32_t threadStartWait = 0;
    uint32_t removalTime = 0;
    uint32_t logonCheckDelay = 0;
    uint32_t clientLogoffDelay = 0;
    uint32_t flowStopWait = 0;
};

class PROGFLOW_NET : public PROGFLOW_STATE {
public:
    PROGFLOW_NET();
    ~PROGFLOW_NET() override;
    PROGFLOW_NET(const PROGFLOW_NET&) = delete;
    PROGFLOW_NET& operator=(const PROGFLOW_NET&) = delete;

    virtual int16_t Step();
    // Starts the driver with the api as server (1) or client (2): 0, or -1 when it did not start.
    virtual int16_t Start(NETAPI* api, uint16_t mode);
    virtual int16_t Stop();
    // Waits until the driver's writers have sent everything queued for them, waitMs at most: true
    // when nothing waits (also without a driver).
    bool WaitWritten(uint32_t waitMs);
    // Handles one envelope of the driver's read queue: 1, or 0 when none waits.
    virtual int16_t MessageLoop();
    virtual int16_t Hook4() { return 0; }
    virtual int16_t Hook5() { return 0; }
    virtual uint32_t GetRunFlags() const { return runFlags; }
    virtual void DefaultSettings(NET_SETTINGS* s);
    virtual void ResetSettings(NET_SETTINGS* s);

    NET_DRIVER* GetDriver() const { return driver; }
    const NET_SETTINGS& GetSettings() const { return settings; }

    // Test support: a server port to use instead of 7070 (0 asks for any free port), and the log
    // outputs of the kernel's logs instead of the file. Start applies them after the defaults.
    void OverridePort(uint16_t port) { portOverride = port; hasPortOverride = true; }
    void OverrideLogOutputs(uint32_t outputs) { logOutputs = outputs; }
    // The overridden port (the clients the setup makes join on it too), or 0 with none.
    uint16_t GetPortOverride() const { return hasPortOverride ? portOverride : uint16_t(0); }
    // The port the server listens on (0 without a server driver).
    uint16_t GetListenPort() const;

private:
    void HandleWaitingMessages();

    NET_DRIVER* driver = nullptr;
    NET_SETTINGS settings;
    uint16_t portOverride = 0;
    bool hasPortOverride = false;
    uint32_t logOutputs = 4;
};
