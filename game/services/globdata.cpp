/*
 * Defines the two process-wide pointers, the global data's construction and teardown, and the two
 * writers of the program-flow command slot. SetFlowCommand lets a requester's close wait beside a
 * busy slot instead of overwriting or being overwritten. PostMessage only fills a free slot or
 * replaces a waiting message.
 */
#include "globdata.h"

#include "blmem.h"

GLOBALDATA_BASE* GlobalData = nullptr;
LOGSYS* GameLog = nullptr;

// Pointers start null, numbers 0 and wonMission -1. Fields with in-class initialisers keep them,
// and the four switches start on through their own constructor.
GLOBALDATA_BASE::GLOBALDATA_BASE()
    : texts(nullptr), fonts(nullptr), buttonList(nullptr), fileCtrl(nullptr), menuChain(nullptr),
      inputContext(0), savedInputContext(0), flowCommand(0), background(nullptr), bigMap(nullptr),
      ongame(nullptr), playerCtrl(nullptr), currentPlayer(nullptr), objCtrl(nullptr),
      animSystem(nullptr), szenario(nullptr), itemLib(nullptr), unitLib(nullptr),
      unitIconLib(nullptr), itemCtrl(nullptr), diplomacy(nullptr), mission(0), campaignMap(0),
      wonMission(-1), campaignMapMode(0), ongameMode(0), store(nullptr), loadedGame(nullptr), loadedGameSize(0),
      loadingSound(nullptr), requester(nullptr), infoObject(nullptr), infoTag(0), messageTextId(0),
      fileRequestPurpose(0), messageTime(0), savedInputCallback(nullptr),
      savedRequesterContext(0), heldReleasePending(0), netApi(nullptr), netFlow(nullptr),
      netGame(0), netMenu(nullptr), station(nullptr), textBuffer{} {}

GLOBALDATA_BASE::~GLOBALDATA_BASE()
{
    // The saved-game image is the only thing the destructor releases.
    if (loadedGame) BL_FREEMEM(loadedGame);
}

void GLOBALDATA_BASE::SetFlowCommand(uint16_t command)
{
    // The slot counts as busy when it holds any real command, that is, anything other than none or
    // a close.
    const bool busy = flowCommand != FLOW_NONE && flowCommand != FLOW_REQUESTER_CLOSED;
    // Example: an end of turn (22) waits and a close (15) arrives. The flag is set and the slot
    // keeps 22.
    if (command == FLOW_REQUESTER_CLOSED && busy) {
        requesterClosePending = 1;
        return;
    }
    // Example: a close (15) waits and 22 is set. The close is remembered as pending and the slot
    // becomes 22. Clearing with FLOW_NONE drops the close without marking it.
    if (flowCommand == FLOW_REQUESTER_CLOSED && command != FLOW_REQUESTER_CLOSED && command != FLOW_NONE)
        requesterClosePending = 1;
    flowCommand = command;
}

void GLOBALDATA_BASE::PostMessage(uint16_t textId, uint32_t ms) {
    // A message never takes the place of a command that waits to be handled (an end of turn).
    if (requester != nullptr || (flowCommand != FLOW_NONE && flowCommand != FLOW_MESSAGE)) return;
    messageTextId = textId;
    messageTime = ms;
    // A second message while one still waits replaces its text id and time.
    flowCommand = FLOW_MESSAGE;
}
