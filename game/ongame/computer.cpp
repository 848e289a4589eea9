#include "computer.h"

#include "globdata.h"
#include "logsys.h"
#include "ongame.h"
#include "skplayer.h"
#include "unitlist.h"

const int16_t COMPUTER_StepOrder[11] = {
    STEP_Startup, STEP_Refill, STEP_Airstrike, STEP_ImmediateAttackAims, STEP_ScriptAims, STEP_ImmediateAims,
    STEP_GlobalAims, STEP_Opfire, STEP_Repair, STEP_Shutdown, STEP_None,
};

namespace {
constexpr int16_t kStepOrderLast = 10;   // index of the closing 0

// The base priority of the attack aims of STEP_ImmediateAttackAims.
[[maybe_unused]] constexpr int32_t kImmediateAttackPriority = 15000;
// STEP_Refill allows this limit, which gives at most three refill aims.
[[maybe_unused]] constexpr int16_t kRefillLimit = 2;

void Log(const char* text)
{
    LOG_WriteText(GameLog, LOG_DEBUG, text);
}
}

COMPUTER::COMPUTER()
{
    if (m_aims.Init(COMPUTER_MAX_AIMS, 0) == 0) SetInitialised();
}

COMPUTER::~COMPUTER()
{
    ClearInitialised();
    ClearAims();
    m_aims.Clear();
}

void COMPUTER::ClearAims()
{
    // The aims themselves are freed here once the opponent makes them; the array never owns them.
    for (int32_t i = 0; i < m_aims.GetCapacity(); ++i)
        if (m_aims.GetAt(i)) m_aims.RemoveAt(i);
    m_currentAim = nullptr;
}

void COMPUTER::Start(SK_PLAYER* player)
{
    if (GlobalData && GlobalData->ongame) GlobalData->ongame->SetComputerTurn();
    m_player = player;
    ResetSteps();
}

void COMPUTER::Stop()
{
    if (GlobalData && GlobalData->ongame) GlobalData->ongame->ClearComputerTurn();
    if (GlobalData) GlobalData->SetFlowCommand(FLOW_ENDTURN);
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
    if (m_orderIndex < kStepOrderLast) ++m_orderIndex;
    m_step = COMPUTER_StepOrder[m_orderIndex];
    m_phase = COMPUTER_IDLE;
}

void COMPUTER::Wait(int16_t nextPhase)
{
    m_phase = COMPUTER_WAIT;
    m_timer.Start(static_cast<uint32_t>(TIMING_RandomRange(COMPUTER_WAIT_MAX, COMPUTER_WAIT_MIN)));
    m_phaseAfterWait = nextPhase;
}

int16_t COMPUTER::CurrentUnitsIdle()
{
    SK_PLAYER* current = GlobalData ? GlobalData->currentPlayer : nullptr;
    if (!current || !current->GetUnitList()) return 1;
    return current->GetUnitList()->AllUnitsIdle();
}

void COMPUTER::StepDone()
{
    m_phase = COMPUTER_GENERATE;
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
    // GenerateAirstrikeAims plugs in here.
    Log("COM: >>>>>>>>>> AirstrikeAims generated");
    StepDone();
}

void COMPUTER::STEP_RunScriptAims()
{
    Log("COM: >>>>>>>>>> STEP_ScriptAims <<<<<<<<<<.");
    NextStep();
}

void COMPUTER::STEP_RunGlobalAims()
{
    Log("COM: >>>>>>>>>> STEP_GlobalAims <<<<<<<<<<.");
    // GenerateScriptAims plugs in here.
    Log("COM: >>>>>>>>>> ScriptAims generated");
    // GenerateAttackMove (option bit 0x2: approach the target) plugs in here.
    Log("COM: >>>>>>>>>> AttackMove generated");
    // GenerateLongrangeAims plugs in here.
    Log("COM: >>>>>>>>>> LongrangeAims generated");
    StepDone();
}

void COMPUTER::STEP_RunImmediateAims()
{
    Log("COM: >>>>>>>>>> STEP_ImmediateAims <<<<<<<<<<.");
    // GenerateImmediatConquerAims plugs in here.
    Log("COM: >>>>>>>>>> ImmediateConquerAims generated");
    // GenerateImmediateCollectAims plugs in here.
    Log("COM: >>>>>>>>>> ImmediateCollectAims generated");
    StepDone();
}

void COMPUTER::STEP_RunImmediateAttackAims()
{
    Log("COM: >>>>>>>>>> STEP_ImmediateAttackAims <<<<<<<<<<.");
    // GenerateAllUnitAttackAims(kImmediateAttackPriority; option bit 0x1) plugs in here.
    Log("COM: >>>>>>>>>> AllUnitAttackAims generated");
    StepDone();
}

void COMPUTER::STEP_RunRefill()
{
    Log("COM: >>>>>>>>>> STEP_Refill <<<<<<<<<<.");
    // GenerateRefillAims(kRefillLimit) plugs in here.
    StepDone();
}

void COMPUTER::STEP_RunRepair()
{
    Log("COM: >>>>>>>>>> STEP_Repair <<<<<<<<<<.");
    StepDone();
}

void COMPUTER::STEP_RunOpfire()
{
    Log("COM: >>>>>>>>>> STEP_Opfire <<<<<<<<<<.");
    // GenerateOpfireAims plugs in here.
    StepDone();
}

void COMPUTER::STEP_RunShutdown()
{
    Log("COM: waiting for STEP_Shutdown..");
    if (!CurrentUnitsIdle()) return;
    Log("COM: >>>>>>>>>> STEP_Shutdown <<<<<<<<<<.");
    Stop();
}

void COMPUTER::GenerateUnitCommandsFromAimList()
{
    // Taking the best aim (phase 4) plugs in here; while no step makes aims the list stays empty.
    m_currentAim = nullptr;
    NextStep();
}

void COMPUTER::ExecuteUnitCommands()
{
    // Carrying out the current aim's orders plugs in here; without them the next aim is picked.
    m_currentAim = nullptr;
    m_phase = COMPUTER_GENERATE;
}

int16_t COMPUTER::Tick()
{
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
        if (m_timer.IsExpired() && CurrentUnitsIdle()) m_phase = m_phaseAfterWait;
        break;
    default:
        break;
    }
    return 0;
}
