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
//   computer->Start(player);        // the turn passes to a computer player
//   ... every tick: computer->Tick();
//   ... after STEP_Shutdown the flow command is 22 and the screen hands the turn on
//
// All log lines go to the game log at DEBUG level. Game thread only; no lock of its own.
#include <cstdint>

#include "kelbase.h"
#include "ptrary.h"
#include "timing.h"

class SK_PLAYER;
class AIM;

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

class COMPUTER : public INITFLAG_BASE {
public:
    // Idle, no player, option word 0; initialised when the aim array exists.
    COMPUTER();
    // Frees every aim and the array.
    ~COMPUTER();
    COMPUTER(const COMPUTER&) = delete;
    COMPUTER& operator=(const COMPUTER&) = delete;

    // Sets the in-game screen's computer-turn word, remembers the player and starts at the first
    // step.
    void Start(SK_PLAYER* player);
    // Clears the computer-turn word, sets flow command 22 (end of turn); step and phase 0.
    void Stop();
    // Runs the pending step, then the phase. 0.
    int16_t Tick();
    // Back to the first step of the order, phase 0.
    void ResetSteps();
    // The next step of the order, phase 0; after the last step there is none.
    void NextStep();
    // Phase 6 for a random 1.0 to 2.5 s, then the given phase once the player's units are idle.
    void Wait(int16_t nextPhase);

    // Forgets every aim of the list.
    void ClearAims();

    void SetOption2() { m_options |= 0x2; }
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
};
