#pragma once
// The computer opponent's driver: plays the turn of a computer-controlled player on a single
// station, step by step on the in-game screen's tick, and ends the turn like the end-of-turn
// button (program-flow command 22) once its units stand still.
//
// A turn runs ten steps in a fixed order (Startup, Refill, Airstrike, ImmediateAttackAims,
// ScriptAims, ImmediateAims, GlobalAims, Opfire, Repair, Shutdown). Each step makes aims into the
// aim list; between the steps the driver carries the aims out best first (phase 3 picks one,
// phase 4 carries it out, phase 6 waits until the player can see what happened).
//
//   OngameOpponentFactory = COMPUTER_Create;   // the program: every in-game screen owns one
//   computer->Start(player);        // the turn passes to a computer player
//   ... every tick: computer->Tick();
//   ... after STEP_Shutdown the flow command is 22 and the screen hands the turn on
//
// The in-game screen reaches it only through its opponent interface (opplink.h); the opponent
// reaches the screen's operations and gives its orders as command records (command.h).
//
// All log lines go to the game log at DEBUG level. Game thread only; no lock of its own.
#include <cstdint>

#include "opplink.h"
#include "ptrary.h"
#include "timing.h"

class SK_PLAYER;
class AIM;
class UNIT;
class ONGAME;

// Phases of the driver.
enum : int16_t {
    COMPUTER_IDLE = 0,
    COMPUTER_GENERATE = 3,   // pick the next aim
    COMPUTER_EXECUTE = 4,    // carry out the current aim
    COMPUTER_WAIT = 6,
};

// Steps of a turn; 0 means none.
enum : int16_t {
    STEP_None = 0,
    STEP_Startup = 1,
    STEP_Airstrike = 2,
    STEP_ScriptAims = 3,
    STEP_GlobalAims = 4,
    STEP_ImmediateAims = 5,
    STEP_ImmediateAttackAims = 6,
    STEP_Refill = 7,
    STEP_Repair = 8,
    STEP_Opfire = 9,
    STEP_Shutdown = 10,
};

enum : int32_t {
    COMPUTER_MAX_AIMS = 2048,
    COMPUTER_WAIT_MIN = 1000,   // ms a wait after an order lasts at least
    COMPUTER_WAIT_MAX = 2500,   // and at most
};

// The order in which the steps run, ended by 0.
extern const int16_t COMPUTER_StepOrder[11];

class COMPUTER : public ONGAME_OPPONENT {
public:
    // Idle, no player, option word 0; initialised when the aim array exists.
    COMPUTER();
    // Frees every aim and the array.
    ~COMPUTER() override;
    COMPUTER(const COMPUTER&) = delete;
    COMPUTER& operator=(const COMPUTER&) = delete;

    // Sets the in-game screen's computer-turn word, remembers the player and starts at the first
    // step.
    void Start(SK_PLAYER* player) override;
    // Clears the computer-turn word, sets flow command 22 (end of turn); step and phase 0.
    void Stop();
    // Runs the pending step, then the phase. 0.
    int16_t Tick() override;
    // Back to the first step of the order, phase 0.
    void ResetSteps();
    // The next step of the order, phase 0; after the last step there is none.
    void NextStep();
    // Phase 6 for a random 1.0 to 2.5 s, then the given phase once the player's units are idle.
    void Wait(int16_t nextPhase);

    // Frees every aim of the list; every unit of the played player starts its turn's scratch
    // afresh (points per action kind, no current aim).
    void ClearAims();

    // ---- the aim list (computer_aims.cpp)
    // A unit leaves the game: every aim it acts in or aims at goes, the current one too (while
    // it is being carried out it is only marked and dropped once its order returns).
    void RemoveAimsOfUnit(UNIT* unit) override;
    // Attack and move-and-attack aims whose target now belongs to the abandoned player go.
    void RemoveAimsOnAbandoned();
    // Every aim of the unit whose type is not the given one goes.
    void RemoveAimsOfUnitExcept(UNIT* unit, int16_t type);
    // 1 unless the acting unit follows a script order of a higher priority. An aim of a higher
    // priority than the order clears an order of kind 1 or 3.
    int16_t ValidateAim(AIM* aim);
    int16_t HasConquerAimOn(UNIT* target);
    int16_t HasCollectAimAt(int32_t cell);

    // ---- values and searches (computer_aims.cpp)
    // What firing at the target is worth to the attacker; -1 when it may not attack it.
    static int32_t GetTargetValue(UNIT* attacker, UNIT* target);
    // A cell reachable this turn from which the target is within weapon range: with mode < 0
    // farther from the target than now (as little as possible), otherwise nearer (as little as
    // possible). -1 when there is none.
    static int32_t FindBestFirePosition(UNIT* unit, UNIT* target, int16_t mode);
    static int16_t CanReachCell(UNIT* unit, int32_t cell, int16_t recompute);
    // Move aims (type 4); null when none is made.
    static AIM* CreateRandomMoveAim(UNIT* unit, int32_t centre, int16_t radius, int32_t priority);
    static AIM* CreatePathMoveAim(UNIT* unit, int32_t cell, int32_t priority);
    static AIM* CreateMoveAttackAim(UNIT* unit, UNIT* target, int16_t mode);

    // ---- generators (computer_aims.cpp); the units are the played player's
    // A new list (the caller frees it with FreeAimList and deletes it) of attack aims at every
    // unit in reach; null when the unit can attack nothing.
    PTRARY* GenerateAttackAims(UNIT* unit, int16_t air, int32_t base);
    void KeepBestAttackAims(UNIT* unit, int32_t base);
    void GenerateAllUnitAttackAims(int32_t base);
    void GenerateAirstrikeAims();
    void GenerateAttackMove();
    void GenerateImmediatConquerAims();
    // The conquer aim is added (and the unit's other aims removed); null when none is made.
    AIM* CreateConquerAim(UNIT* unit, int32_t targetCell, int32_t moveCell);
    void GenerateImmediateCollectAims();
    void GenerateLongrangeAims();
    void GenerateScriptAims();
    void GenerateRefillAims(int16_t limit);
    void GenerateOpfireAims();

    // ---- carrying out (computer.cpp)
    // Current aim = the aim, phase 4.
    void SetCurrentAim(AIM* aim);
    // The aim's next order as a command record: -1 failed, 0 done (wait), 1 done (no wait),
    // 2 the next stage follows after a wait, 3 collect, attack or air strike done.
    int16_t ExecuteAim(AIM* aim);
    AIM* GetCurrentAim() const { return m_currentAim; }

    // Move-and-attack aims approach their target instead of backing off from it.
    void SetApproachTargets() { m_options |= 0x2; }
    uint32_t GetOptions() const { return m_options; }
    SK_PLAYER* GetPlayer() const { return m_player; }
    int16_t GetPhase() const { return m_phase; }
    int16_t GetStep() const { return m_step; }
    int16_t GetPhaseAfterWait() const { return m_phaseAfterWait; }
    const TIMER& GetWaitTimer() const { return m_timer; }
    PTRARY* GetAims() { return &m_aims; }

private:
    void STEP_RunStartup();
    void STEP_RunAirstrike();
    void STEP_RunScriptAims();
    void STEP_RunGlobalAims();
    void STEP_RunImmediateAims();
    void STEP_RunImmediateAttackAims();
    void STEP_RunRefill();
    void STEP_RunRepair();
    void STEP_RunOpfire();
    void STEP_RunShutdown();
    // A step's aims are made: pick them next.
    void StepDone();
    // Phase 3: the best aim becomes the current one (phase 4), or with none left the next step.
    void GenerateUnitCommandsFromAimList();
    // Phase 4: the current aim's orders.
    void ExecuteUnitCommands();
    // 1 when no unit of the player whose turn it is moves.
    static int16_t CurrentUnitsIdle();

    int16_t m_phase = COMPUTER_IDLE;
    int16_t m_step = STEP_None;
    int16_t m_phaseAfterWait = COMPUTER_IDLE;
    int16_t m_orderIndex = 0;
    TIMER m_timer;
    SK_PLAYER* m_player = nullptr;
    PTRARY m_aims;
    AIM* m_currentAim = nullptr;
    uint32_t m_options = 0;
    // While ExecuteAim runs an order (which may destroy units), the current aim is not freed
    // under it: a removal marks it dropped instead.
    int16_t m_executing = 0;
    int16_t m_currentDropped = 0;
};

// The in-game screen's opponent factory (ONGAME_OPPONENT_FACTORY, opplink.h): a new opponent whose
// move-and-attack aims approach their target; null without memory.
ONGAME_OPPONENT* COMPUTER_Create();
