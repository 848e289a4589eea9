/*
 * Plays a computer player's turn one tick at a time. Tick first runs the pending step, whose
 * generators fill m_aims, and then acts on the phase. StepDone sets phase GENERATE and step None,
 * so the following ticks take the best aim (GenerateUnitCommandsFromAimList) and carry it out
 * (ExecuteUnitCommands) until no aim above -1 remains; NextStep then moves on through
 * COMPUTER_StepOrder. Orders are command records run by the in-game screen's command object. After
 * most orders, Wait holds the phase until a timer runs out and the current player's units stand
 * still.
 */
#include "computer.h"

#include "blmem.h"
#include "computer_aim.h"
#include "command.h"
#include "globdata.h"
#include "logsys.h"
#include "ongame.h"
#include "skplayer.h"
#include "unit.h"
#include "unitlist.h"

// Tick dispatches on the step value, not on its place here, so the sequence is set by this array
// alone and differs from the enum numbering. NextStep stops at the closing STEP_None.
const int16_t COMPUTER_StepOrder[11] = {
    STEP_Startup, STEP_Refill, STEP_Airstrike, STEP_ImmediateAttackAims, STEP_ScriptAims, STEP_ImmediateAims,
    STEP_GlobalAims, STEP_Opfire, STEP_Repair, STEP_Shutdown, STEP_None,
};

namespace {
// NextStep never moves past this index, so extra calls keep m_step at STEP_None instead of reading
// past the array.
constexpr int16_t kStepOrderLast = 10;   // index of the closing 0

// The base priority of the attack aims of STEP_ImmediateAttackAims.
constexpr int32_t kImmediateAttackPriority = 15000;
// STEP_Refill allows this limit, which gives at most three refill aims.
constexpr int16_t kRefillLimit = 2;

void Log(const char* text)
{
    LOG_WriteText(GameLog, LOG_DEBUG, text);
}
}

COMPUTER::COMPUTER()
{
    // Init returning 0 means the array exists; on failure the object stays uninitialised.
    if (m_aims.Init(COMPUTER_MAX_AIMS, 0) == 0) SetInitialised();
}

ONGAME_OPPONENT* COMPUTER_Create()
{
    COMPUTER* computer = KNEW COMPUTER;
    // Every opponent made by the factory gets option bit 0x2; a null allocation is passed back
    // unchanged.
    if (computer) computer->SetApproachTargets();
    return computer;
}

COMPUTER::~COMPUTER()
{
    ClearInitialised();
    // The units may be gone already: the aims find theirs by tag.
    FreeAimList(&m_aims);
    // The current aim was taken out of m_aims when it was picked, so FreeAimList does not reach
    // it.
    FreeAim(m_currentAim);
    m_currentAim = nullptr;
    m_aims.Clear();
}

void COMPUTER::ClearAims()
{
    // The array never owns the aims.
    FreeAimList(&m_aims);
    // While ExecuteAim runs an order, ExecuteUnitCommands frees the current aim after the order
    // returns; freeing it here would leave ExecuteAim working on freed memory.
    if (!m_executing) {
        FreeAim(m_currentAim);
        m_currentAim = nullptr;
    }
    // Without a player or unit list no unit state is reset.
    UNIT_LIST* units = m_player ? m_player->GetUnitList() : nullptr;
    for (UNIT* unit = units ? units->FirstUnit() : nullptr; unit; unit = units->NextUnit(unit))
        unit->InitComputerState();
}

void COMPUTER::Start(SK_PLAYER* player)
{
    if (GlobalData && GlobalData->ongame) GlobalData->ongame->SetComputerTurn();
    m_player = player;
    // Step becomes Startup, so the first Tick clears whatever the previous turn left in the list.
    ResetSteps();
}

void COMPUTER::Stop()
{
    if (GlobalData && GlobalData->ongame) GlobalData->ongame->ClearComputerTurn();
    if (GlobalData) GlobalData->SetFlowCommand(FLOW_ENDTURN);
    // With step None and phase idle, Tick does nothing until the next Start.
    m_step = STEP_None;
    m_phase = COMPUTER_IDLE;
}

void COMPUTER::ResetSteps()
{
    m_orderIndex = 0;
    m_step = COMPUTER_StepOrder[0];
    m_phase = COMPUTER_IDLE;
}

void COMPUTER::NextStep()
{
    // Example: at index 9 (Shutdown) one call gives index 10, STEP_None; any further call stays at
    // 10.
    if (m_orderIndex < kStepOrderLast) ++m_orderIndex;
    m_step = COMPUTER_StepOrder[m_orderIndex];
    m_phase = COMPUTER_IDLE;
}

void COMPUTER::Wait(int16_t nextPhase)
{
    m_phase = COMPUTER_WAIT;
    // The delay lies between COMPUTER_WAIT_MIN and COMPUTER_WAIT_MAX ms; Tick restores
    // m_phaseAfterWait once it has run out.
    m_timer.Start(static_cast<uint32_t>(TIMING_RandomRange(COMPUTER_WAIT_MAX, COMPUTER_WAIT_MIN)));
    m_phaseAfterWait = nextPhase;
}

int16_t COMPUTER::CurrentUnitsIdle()
{
    // This checks the player whose turn it is, not m_player; without one or without a unit list it
    // counts as idle, so waits and Shutdown cannot hang on it.
    SK_PLAYER* current = GlobalData ? GlobalData->currentPlayer : nullptr;
    if (!current || !current->GetUnitList()) return 1;
    return current->GetUnitList()->AllUnitsIdle();
}

void COMPUTER::StepDone()
{
    m_phase = COMPUTER_GENERATE;
    // Step None makes the step's generators run only once; the next step comes only when phase
    // GENERATE finds nothing left to pick.
    m_step = STEP_None;
}

void COMPUTER::STEP_RunStartup()
{
    Log("COM: >>>>>>>>>> STEP_Startup <<<<<<<<<<.");
    ClearAims();
    StepDone();
}

void COMPUTER::STEP_RunAirstrike()
{
    Log("COM: >>>>>>>>>> STEP_Airstrike <<<<<<<<<<.");
    GenerateAirstrikeAims();
    Log("COM: >>>>>>>>>> AirstrikeAims generated");
    StepDone();
}

void COMPUTER::STEP_RunScriptAims()
{
    Log("COM: >>>>>>>>>> STEP_ScriptAims <<<<<<<<<<.");
    // No aims are made and StepDone is not called; the phase stays idle and the next step runs on
    // the next tick.
    NextStep();
}

void COMPUTER::STEP_RunGlobalAims()
{
    Log("COM: >>>>>>>>>> STEP_GlobalAims <<<<<<<<<<.");
    GenerateScriptAims();
    Log("COM: >>>>>>>>>> ScriptAims generated");
    GenerateAttackMove();
    Log("COM: >>>>>>>>>> AttackMove generated");
    GenerateLongrangeAims();
    Log("COM: >>>>>>>>>> LongrangeAims generated");
    StepDone();
}

void COMPUTER::STEP_RunImmediateAims()
{
    Log("COM: >>>>>>>>>> STEP_ImmediateAims <<<<<<<<<<.");
    GenerateImmediatConquerAims();
    Log("COM: >>>>>>>>>> ImmediateConquerAims generated");
    GenerateImmediateCollectAims();
    Log("COM: >>>>>>>>>> ImmediateCollectAims generated");
    StepDone();
}

void COMPUTER::STEP_RunImmediateAttackAims()
{
    Log("COM: >>>>>>>>>> STEP_ImmediateAttackAims <<<<<<<<<<.");
    GenerateAllUnitAttackAims(kImmediateAttackPriority);
    Log("COM: >>>>>>>>>> AllUnitAttackAims generated");
    StepDone();
}

void COMPUTER::STEP_RunRefill()
{
    Log("COM: >>>>>>>>>> STEP_Refill <<<<<<<<<<.");
    GenerateRefillAims(kRefillLimit);
    StepDone();
}

void COMPUTER::STEP_RunRepair()
{
    Log("COM: >>>>>>>>>> STEP_Repair <<<<<<<<<<.");
    // No aims are added, so phase GENERATE finds none and moves straight on to Opfire's successor.
    StepDone();
}

void COMPUTER::STEP_RunOpfire()
{
    Log("COM: >>>>>>>>>> STEP_Opfire <<<<<<<<<<.");
    GenerateOpfireAims();
    StepDone();
}

void COMPUTER::STEP_RunShutdown()
{
    Log("COM: waiting for STEP_Shutdown..");
    // Runs again on every tick until the current player's units are idle; the phase is idle
    // meanwhile, so nothing else happens.
    if (!CurrentUnitsIdle()) return;
    Log("COM: >>>>>>>>>> STEP_Shutdown <<<<<<<<<<.");
    Stop();
}

void COMPUTER::GenerateUnitCommandsFromAimList()
{
    // With minimum -1 any aim of priority 0 or more qualifies; of two aims at priority 500 the one
    // in the earlier slot wins.
    AIM* best = GetBestAim(&m_aims, -1);
    if (!best) {
        NextStep();
        return;
    }
    // The aim leaves the list before it is validated, so from here on it is freed on its own: by
    // FreeAim below, ExecuteUnitCommands, ClearAims or the destructor.
    m_aims.Remove(best);
    // A refused aim is freed (and unlinked); the next tick picks again.
    if (!ValidateAim(best)) {
        FreeAim(best);
        return;
    }
    SetCurrentAim(best);
}

void COMPUTER::SetCurrentAim(AIM* aim)
{
    m_currentAim = aim;
    m_phase = COMPUTER_EXECUTE;
}

namespace {
// Runs one of the opponent's records as a trusted command and frees it: 1 when it was carried out.
bool RunRecord(NetCMD* record)
{
    ONGAME* screen = GlobalData ? GlobalData->ongame : nullptr;
    bool done = false;
    if (record && screen && screen->GetCommand())
        done = screen->GetCommand()->ExecuteNetCMD(record->bytes, record->size, -1) == 0;
    // The record is deleted in every case, also when there is no screen or command object.
    delete record;
    return done;
}
}

int16_t COMPUTER::ExecuteAim(AIM* aim)
{
    if (!aim) return -1;
    ONGAME* screen = GlobalData ? GlobalData->ongame : nullptr;
    // The units are looked up again: either may have been destroyed or taken over meanwhile. A
    // unit that is no longer the played player's gets no order (its stage still advances).
    UNIT* unit = GlobalData ? GlobalData->FindUnit(aim->unitTag) : nullptr;
    if (!screen || !unit || unit->GetOwner() != m_player) {
        if (aim->type == AIM_MOVEATTACK || aim->type == AIM_CONQUER) ++aim->stage;
        return -1;
    }
    // A target tag of 0 means the aim has no target.
    UNIT* target = aim->targetTag ? GlobalData->FindUnit(aim->targetTag) : nullptr;
    // Only attacks, air strikes and the second stage of move-and-attack use this.
    const bool attackable = target && screen->CanAttack(unit, target);

    int16_t result = -1;
    switch (aim->type) {
    case AIM_COLLECT:
        // Collect reports 3 like an attack, so ExecuteUnitCommands also looks for abandoned units
        // after it.
        if (RunRecord(CreateNetCMD_Move(aim->unitTag, static_cast<uint32_t>(aim->cell)))) result = 3;
        break;
    case AIM_ATTACK:
        if (attackable && RunRecord(CreateNetCMD_Fire(aim->unitTag, aim->targetTag, 0, nullptr))) result = 3;
        break;
    case AIM_AIRSTRIKE:
        if (attackable && RunRecord(CreateNetCMD_Fire(aim->unitTag, aim->targetTag, 1, nullptr))) result = 3;
        break;
    case AIM_MOVE:
        // Result 0: the aim is freed and the next one is picked after a wait.
        if (RunRecord(CreateNetCMD_Move(aim->unitTag, static_cast<uint32_t>(aim->cell)))) result = 0;
        break;
    case AIM_MOVEATTACK:
        // Example: stage 0 moves, returns 2 and becomes stage 1; ExecuteUnitCommands keeps the
        // aim, waits, and calls again, and stage 1 fires and returns 0.
        if (aim->stage == 0) {
            if (RunRecord(CreateNetCMD_Move(aim->unitTag, static_cast<uint32_t>(aim->cell)))) result = 2;
        } else if (attackable && RunRecord(CreateNetCMD_Fire(aim->unitTag, aim->targetTag, 0, nullptr))) {
            result = 0;
        }
        // The stage advances even on failure; a failed stage gives -1 and the aim is freed anyway.
        ++aim->stage;
        break;
    case AIM_CONQUER:
        if (aim->stage == 0) {
            // A cell of -1 means no drive is needed: the aim returns 2 without an order, so the
            // takeover follows after the wait.
            if (aim->cell == -1) result = 2;
            else if (RunRecord(CreateNetCMD_Move(aim->unitTag, static_cast<uint32_t>(aim->cell)))) result = 2;
        } else if (target && screen->GetTakeOverTarget(unit, target->GetCell()) == target &&
                   RunRecord(CreateNetCMD_Crew(aim->unitTag, aim->targetTag))) {
            result = 0;
        }
        ++aim->stage;
        break;
    case AIM_OPFIRE:
        Log("COM: ExecuteAim: Try Opfire");
        if (RunRecord(CreateNetCMD_Opfire(aim->unitTag, static_cast<uint16_t>(aim->on)))) {
            Log("COM: ExecuteAim: Opfire");
            // Result 1 lets the next aim be picked on the next tick without a wait.
            result = 1;
        }
        break;
    case AIM_REFILL:
        if (RunRecord(CreateNetCMD_UseItem(aim->unitTag, aim->itemTag))) result = 1;
        break;
    default:
        break;
    }
    return result;
}

void COMPUTER::ExecuteUnitCommands()
{
    // The current aim may have been dropped (its unit destroyed during the wait): pick the next.
    if (!m_currentAim) {
        m_phase = COMPUTER_GENERATE;
        return;
    }
    // RemoveAimsOfUnit reads this flag to mark the current aim dropped instead of freeing it.
    m_executing = 1;
    m_currentDropped = 0;
    const int16_t result = ExecuteAim(m_currentAim);
    m_executing = 0;
    // A two-part aim is kept for its next stage unless a removal during the order dropped it; then
    // it is freed like a finished one.
    if (result == 2 && !m_currentDropped) {
        Wait(COMPUTER_EXECUTE);
        return;
    }
    FreeAim(m_currentAim);
    m_currentAim = nullptr;
    m_currentDropped = 0;
    switch (result) {
    case 1:
    // Failed and no-wait orders go straight back to picking.
    case -1:
        m_phase = COMPUTER_GENERATE;
        break;
    case 3:
        // A target whose crew was killed belongs to the abandoned player now: it can be taken over.
        RemoveAimsOnAbandoned();
        // Conquer aims are made right away so a unit whose crew was just killed can be taken over
        // in this turn.
        GenerateImmediatConquerAims();
        Wait(COMPUTER_GENERATE);
        break;
    default:
        // Result 0 and any unknown value wait before the next pick.
        Wait(COMPUTER_GENERATE);
        break;
    }
}

int16_t COMPUTER::Tick()
{
    // The step runs before the phase, so after StepDone the first aim is picked in the same tick.
    switch (m_step) {
    case STEP_Startup: STEP_RunStartup(); break;
    case STEP_Airstrike: STEP_RunAirstrike(); break;
    case STEP_ScriptAims: STEP_RunScriptAims(); break;
    case STEP_GlobalAims: STEP_RunGlobalAims(); break;
    case STEP_ImmediateAims: STEP_RunImmediateAims(); break;
    case STEP_ImmediateAttackAims: STEP_RunImmediateAttackAims(); break;
    case STEP_Refill: STEP_RunRefill(); break;
    case STEP_Repair: STEP_RunRepair(); break;
    case STEP_Opfire: STEP_RunOpfire(); break;
    case STEP_Shutdown: STEP_RunShutdown(); break;
    default: break;
    }

    switch (m_phase) {
    case COMPUTER_GENERATE:
        Log("COM: >>>>>>>>>> GenerateUnitCommandsFromAimList <<<<<<<<<<.");
        GenerateUnitCommandsFromAimList();
        break;
    case COMPUTER_EXECUTE:
        Log("COM: >>>>>>>>>> ExecuteUnitCommands <<<<<<<<<<.");
        ExecuteUnitCommands();
        break;
    case COMPUTER_WAIT:
        // Units still moving keep the wait going after the timer has run out.
        if (m_timer.IsExpired() && CurrentUnitsIdle()) m_phase = m_phaseAfterWait;
        break;
    default:
        break;
    }
    return 0;
}
