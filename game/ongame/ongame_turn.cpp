// Turns, victory and defeat: handing the turn from player to player, the network turn, the
// won and lost decisions and the events that missions attach to units and items.
#include "ongame.h"

#include <cstdio>

#include "aims.h"
#include "command.h"
#include "opplink.h"
#include "fcf.h"
#include "globdata.h"
#include "inforeq.h"
#include "item.h"
#include "itemctrl.h"
#include "logsys.h"
#include "netlink.h"
#include "objctrl.h"
#include "select.h"
#include "skplayer.h"
#include "story.h"
#include "szenario.h"
#include "unitlist.h"
#include "unit.h"
#include "unitview.h"

namespace {
// Players 0..6 take turns; 7 is the neutral owner of abandoned units.
constexpr int16_t kLastTurnPlayer = 6;

// Global texts.
constexpr uint16_t kTextPlayersTurn = 0x70;   // + player index
constexpr uint16_t kTextLost = 0x1F7;
constexpr uint16_t kTextWon = 0x1F8;
constexpr uint16_t kTextComputerTurn = 0x1FA;
constexpr uint32_t kComputerMessageMs = 700;

constexpr uint32_t kFirstWonTag = 100000;   // units of a won mission, for the campaign store
constexpr size_t kLostTextSize = 132;

// Message sounds.
constexpr int16_t kSoundWon = 5;
constexpr int16_t kSoundLost = 6;
constexpr int16_t kSoundTurnPlayer1 = 9;
constexpr int16_t kSoundTurnPlayer0 = 10;
constexpr int16_t kSoundNetworkTurn = 11;

// Mission event flag bits, side 0 / side 1.
constexpr uint32_t kEventText[2] = {0x1, 0x2};
constexpr uint32_t kEventBringIn[2] = {0x4, 0x8};
constexpr uint32_t kEventRemoveItem[2] = {0x20, 0x40};
constexpr uint32_t kEventUnits = 0x10;

// Pictures of the picture library the requesters are drawn on.
constexpr int32_t kPictureStory = 4;
constexpr int32_t kPictureInfo = 5;

GFXOBJ16_SURFACE* InfoPicture(ONGAME* screen) { return ONGAME_Picture(screen->GetPictureLib(), kPictureInfo); }

const char* GlobalText(uint16_t id)
{
    const char* text = (GlobalData && GlobalData->texts) ? GlobalData->texts->GetObject(id) : nullptr;
    return text ? text : "";
}

bool IsNetworkGame(const ONGAME* screen)
{
    return screen->GetHow() == ONGAME_NETWORK || (GlobalData && GlobalData->netGame);
}

// The human player's turn requester: the player's name text.
void ShowTurnRequester(ONGAME* screen, uint16_t index)
{
    if (GlobalData->IsRequesterOpen()) GlobalData->CloseRequester(screen);
    if (screen->OpenModal(
            CreateInfoRequester(InfoPicture(screen), screen->GetButtonLib(), uint16_t(kTextPlayersTurn + index))))
        GlobalData->redraw.SetFlags(0x128);
    else
        LOG_Write(GameLog, LOG_WARNING, "CreateInfoRequester: Already active, skipping.");
}

// The defeat of a player, by its number as the turn texts count them.
void LostText(char (&text)[kLostTextSize], uint16_t index)
{
    std::snprintf(text, sizeof text, "%s %d", GlobalText(kTextLost), int(index) + 1);
}

void StartPlayersTurn(SK_PLAYER* player)
{
    if (player->GetUnitList()) player->GetUnitList()->StartTurn(player);
    player->ResetOpfireCount();
}
}

int16_t ONGAME::CanUserAct() const
{
    if (computerTurn || netWait) return 0;
    return (localPlayer && localPlayer->HasLost()) ? 0 : 1;
}

int16_t ONGAME::NextTurn(int16_t flag)
{
    (void)flag;
    if (!GlobalData || !GlobalData->playerCtrl) return 0;
    // A won or lost mission only waits for its requester to be closed: no turn starts any more.
    if (result != ONGAME_PLAYING) return 0;
    // The turn that ends takes its markers with it: they would give orders after it, and stand
    // under the next turn's box.
    if (select) select->HideActionMarkers();
    RemoveActionMarkers();

    if (IsNetworkGame(this)) {
        // The station reports the end of the turn; the server may start the next one at once.
        netWait = 1;
        if (ONGAME_NETLINK* link = ONGAME_GetNetLink()) link->TurnDone(this);
        return 0;
    }

    // The user may not end the computer's turn; the opponent clears the word before it ends.
    if (computerTurn) return 0;

    // The next player that takes part, at most one full round (back to the current player).
    PLAYER_CTRL* players = GlobalData->playerCtrl;
    int16_t index = GlobalData->currentPlayer ? int16_t(GlobalData->currentPlayer->GetIndex()) : kLastTurnPlayer;
    if (index < 0 || index > kLastTurnPlayer) index = kLastTurnPlayer;
    SK_PLAYER* player = nullptr;
    for (int16_t tries = 0; tries <= kLastTurnPlayer && !player; ++tries) {
        index = (index >= kLastTurnPlayer) ? 0 : int16_t(index + 1);
        SK_PLAYER* candidate = players->GetPlayer(index);
        if (candidate && candidate->TakesPart()) player = candidate;
    }
    if (!player) {
        LOG_Write(GameLog, LOG_WARNING, "ONGAME: NextTurn: no player takes part.");
        return 0;
    }

    LOG_Write(GameLog, LOG_INFO, "ONGAME: ----------------- MODE CHANGED -----------------------");
    GlobalData->currentPlayer = player;
    GlobalData->ClearFlowCommand();
    StartPlayersTurn(player);
    if (GlobalData->itemCtrl) GlobalData->itemCtrl->ShowPlayer(player);
    players->CountTurn();
    UpdateVisibility(player);

    if (!CheckPlayerLost(player)) {
        if (!player->IsComputer()) {
            ShowTurnRequester(this, player->GetIndex());
        } else {
            if (computer) computer->Start(player);
            GlobalData->PostMessage(kTextComputerTurn, kComputerMessageMs);
        }
        if (player->GetIndex() == 0) PlayMessageSound(kSoundTurnPlayer0);
        else if (player->GetIndex() == 1) PlayMessageSound(kSoundTurnPlayer1);
        SelectFirstUnit(player);
    }
    GlobalData->redraw.SetFlags(0x4A8);
    return 1;
}

void ONGAME::StartNetworkTurn(int16_t playerIndex, int16_t show)
{
    if (playerIndex < 0 || playerIndex > kLastTurnPlayer) return;
    if (!GlobalData || !GlobalData->playerCtrl) return;
    PLAYER_CTRL* players = GlobalData->playerCtrl;
    SK_PLAYER* player = players->GetPlayer(playerIndex);
    if (!player) return;

    LOG_Write(GameLog, LOG_INFO, "NETWORK START: PLAYER IS %d", playerIndex);
    GlobalData->currentPlayer = player;
    localPlayer = player;
    // Only the end of the turn that is over goes: what the player chose meanwhile (the game menu,
    // leaving the mission) is still carried out.
    if (GlobalData->GetFlowCommand() == FLOW_ENDTURN) GlobalData->ClearFlowCommand();
    // Every player moves in this turn.
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* p = players->GetPlayer(i);
        if (p && p->TakesPart()) StartPlayersTurn(p);
    }
    if (GlobalData->itemCtrl) GlobalData->itemCtrl->ShowPlayer(player);
    UpdateVisibility(player);
    // A player out of the game has no turns to be told of.
    if (show && !player->HasLost()) {
        // However the turn came (the last end of turn, a partner leaving), it is announced by
        // its box; one open now is read first.
        if (GlobalData->IsRequesterOpen()) turnBoxWaiting = int16_t(player->GetIndex());
        else ShowTurnRequester(this, player->GetIndex());
    }
    netWait = 0;
    readyPlayers = 0;
    PlayMessageSound(kSoundNetworkTurn);
}

void ONGAME::ShowWaitingTurnBox()
{
    if (!GlobalData || GlobalData->IsRequesterOpen()) return;
    // A defeat is told before the turn that follows it, each in its own box.
    for (uint16_t index = 0; index < SKPLAYER_SLOTS; ++index) {
        if (!(lostToTell & (1u << index))) continue;
        lostToTell = uint8_t(lostToTell & ~(1u << index));
        char text[kLostTextSize];
        LostText(text, index);
        if (OpenModal(CreateInfoRequesterText(InfoPicture(this), buttonLib, text))) GlobalData->redraw.SetFlags(0x128);
        return;
    }
    if (turnBoxWaiting < 0) return;
    const int16_t index = turnBoxWaiting;
    turnBoxWaiting = -1;
    // A decided mission announces no turn any more.
    if (result == ONGAME_PLAYING) ShowTurnRequester(this, uint16_t(index));
}

int16_t ONGAME::UnitOnItsWay() const
{
    PLAYER_CTRL* players = GlobalData ? GlobalData->playerCtrl : nullptr;
    if (!players) return 0;
    for (int16_t i = 0; i < SKPLAYER_SLOTS; ++i) {
        SK_PLAYER* player = players->GetPlayer(i);
        UNIT_LIST* units = player ? player->GetUnitList() : nullptr;
        if (!units) continue;
        for (UNIT* unit = units->FirstUnit(); unit; unit = units->NextUnit(unit)) {
            GROUND_OBJECT* view = unit->GetView();
            if (!view) continue;
            // An aircraft is on its way until its strike has landed: what it hits must be the same
            // battlefield on every station, and the strike belongs to the turn it was ordered in.
            if (view->IsAir() ? view->FliesToStrike() : (view->GetState() != GROUND_IDLE || view->IsMoving())) return 1;
        }
    }
    return 0;
}

size_t ONGAME::OrdersHeld() const { return command ? command->HeldCount() : 0; }

int16_t ONGAME::CheckPlayerLost(SK_PLAYER* player)
{
    if (!player || player->GetIndex() == SKPLAYER_NEUTRAL || player->HasLost()) return 0;
    LOG_Write(nullptr, LOG_INFO, "CHECK.");
    const bool network = IsNetworkGame(this);
    // On a single station only the human player of slot 0 can lose by losing every unit.
    if (!network) {
        if (player->GetIndex() != 0) return 0;
        LOG_Write(nullptr, LOG_INFO, "INDEX.");
    }
    UNIT_LIST* units = player->GetUnitList();
    if (units && units->GetDeployedCount() >= 1) return 0;
    LOG_Write(nullptr, LOG_INFO, "LOST.");
    if (network) GameLostNet(player);
    else GameLost(player);
    return 1;
}

void ONGAME::GameLost(SK_PLAYER* player)
{
    if (!GlobalData || !player) return;
    // A decided mission stays decided: fire still under way behind the requester changes nothing.
    if (result != ONGAME_PLAYING) return;
    if (GlobalData->IsRequesterOpen()) GlobalData->CloseRequester(this);
    char text[kLostTextSize];
    LostText(text, uint16_t(player->GetIndex()));
    result = ONGAME_RESULT_LOST;
    EndPlay();
    ShowOwnUnitAtTheEnd();
    if (OpenModal(CreateInfoRequesterText(InfoPicture(this), buttonLib, text))) {
        GlobalData->redraw.SetFlags(0x128);
    } else {
        // Closing the requester would end the mission: without one it ends at once.
        GlobalData->SetFlowCommand(FLOW_LOST);
    }
    PlayMessageSound(kSoundLost);
    player->SetLost();
    player->ClearActive();
    if (aims) aims->Disable();
}

void ONGAME::GameLostNet(SK_PLAYER* player)
{
    if (!GlobalData || !player) return;
    // Every station tells its player who is out, by number, once no other box is open: not by a
    // flow command, which the player's own choice would replace or a turn start clear.
    if (player->GetIndex() < SKPLAYER_SLOTS) lostToTell = uint8_t(lostToTell | (1u << player->GetIndex()));
    ShowWaitingTurnBox();
    PlayMessageSound(kSoundLost);
    player->SetLost();
    if (aims) aims->Disable();
    OnNetGameLost();
    if (ONGAME_NETLINK* link = ONGAME_GetNetLink()) link->PlayerLost(this, int16_t(player->GetIndex()));
}

void ONGAME::GameWon(SK_PLAYER* player)
{
    (void)player;
    if (!GlobalData) return;
    LOG_Write(GameLog, LOG_DEBUG, "Ongame: GAME WON detected !");
    // Consecutive tags, so that the campaign store can link units and the items they carry.
    uint32_t next = GlobalData->playerCtrl ? GlobalData->playerCtrl->NumberAllUnits(kFirstWonTag) : kFirstWonTag;
    if (GlobalData->itemCtrl) GlobalData->itemCtrl->NumberItems(next);
    if (GlobalData->IsRequesterOpen()) GlobalData->CloseRequester(this);
    result = ONGAME_RESULT_WON;
    EndPlay();
    ShowOwnUnitAtTheEnd();
    if (OpenModal(CreateInfoRequester(InfoPicture(this), buttonLib, kTextWon))) {
        GlobalData->redraw.SetFlags(0x128);
    } else {
        // Closing the requester would end the mission: without one it ends at once.
        GlobalData->SetFlowCommand(FLOW_WON);
    }
    PlayMessageSound(kSoundWon);
    if (aims) aims->Disable();
}

void ONGAME::EndPlay()
{
    computerTurn = 0;
    // The players are gone when the battlefield objects were freed before the screen.
    if (!GlobalData || !GlobalData->playerCtrl || !localPlayer) return;
    GlobalData->currentPlayer = localPlayer;
}

void ONGAME::ShowOwnUnitAtTheEnd()
{
    if (!select || !localPlayer) return;
    // Not the opponent's unit that its last order selected; the view stays where the mission
    // was decided.
    UNIT* selected = UnitOfView(select->GetSelectedObject());
    if (!selected || selected->GetOwner() != localPlayer) {
        OBJ_BASE* own = nullptr;
        if (UNIT_LIST* units = localPlayer->GetUnitList())
            for (UNIT* unit = units->FirstUnit(); unit && !own; unit = units->NextUnit(unit))
                if (unit->GetView() && !unit->GetView()->IsAir()) own = unit->GetView();
        select->Select(own);
    }
    // Drawn now: the requester that follows holds back every other redraw until it is closed,
    // and closing it ends the mission.
    select->DrawPanel();
}

int16_t ONGAME::TriggerMissionEvent(MISSION_EVENT* event, int16_t side)
{
    if (!event || side < 0 || side > 1 || !GlobalData) return 0;
    // Work on a copy: creating units and items may run other events.
    const MISSION_EVENT fire = *event;
    bool fired = false;

    if (fire.text != -1 && (fire.flags & kEventText[side])) {
        fired = true;
        SK_PLAYER* current = GlobalData->currentPlayer;
        SZENARIO_BASE* szenario = GlobalData->szenario;
        if (current && !current->IsComputer() && szenario) {
            OpenModal(CreateStoryRequester(ONGAME_Picture(pictureLib, kPictureStory), buttonLib,
                                           szenario->GetMissionText(fire.text)));
        }
    }

    if (fire.flags & kEventRemoveItem[side]) {
        fired = true;
        ITEM_BASE* item = GlobalData->itemCtrl ? GlobalData->itemCtrl->FindItemByTag(fire.itemTag) : nullptr;
        // An event naming its own item does not remove it: the caller (its destruction or its
        // pick-up) still works on that item.
        if (item && item->GetEvent() != event) DestroyItem(item, 1, 0);
    }

    if (fire.flags & kEventBringIn[side]) {
        fired = true;
        SZENARIO_BASE* szenario = GlobalData->szenario;
        for (int16_t i = 0; i < 4; ++i) {
            const int16_t number = fire.records[i];
            if (number == -1) continue;
            if (!(fire.flags & kEventUnits)) {
                MISSION_ITEM_RECORD* record = szenario ? szenario->GetMissionItemRecord(number) : nullptr;
                if (!record) return 0;
                ITEM_SAVE_RECORD save;
                MissionItemToSaveRecord(*record, &save);
                if (!CreateItem(gamefeld, GlobalData->objCtrl, GlobalData->playerCtrl, save, 1)) return 0;
            } else if (fire.player >= 0) {
                MISSION_UNIT_RECORD* record = szenario ? szenario->GetMissionUnitRecord(number, fire.player) : nullptr;
                SK_PLAYER* owner = GlobalData->playerCtrl ? GlobalData->playerCtrl->GetPlayer(fire.player) : nullptr;
                if (!record || !owner) return 0;
                if (!CreateUnit(gamefeld, GlobalData->objCtrl, owner, *record, buttonLib, 1)) return 0;
            }
        }
    }

    if (fired) InitEventRecord(event);
    return 0;
}
