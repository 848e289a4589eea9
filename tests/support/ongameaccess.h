#pragma once
// The in-game screen's private state for tests, benchmarks and fuzz targets: the one friend of
// ONGAME. Each accessor answers a reference to the field of that name, so a test can read it or
// set up a state the screen's own operations would reach only over many turns.
//
//   OngameTestAccess::opfireCount(game) = 0;
//   OngameTestAccess::gamefeld(game) = &field;   // the caller restores it before the screen goes
#include "ongame.h"

struct OngameTestAccess {
    static auto& view(ONGAME* g) { return g->view; }
    static auto& partLib(ONGAME* g) { return g->partLib; }
    static auto& scrollTimer(ONGAME* g) { return g->scrollTimer; }
    static auto& animTimer(ONGAME* g) { return g->animTimer; }
    static auto& aimTimer(ONGAME* g) { return g->aimTimer; }
    static auto& opfireCount(ONGAME* g) { return g->opfireCount; }
    static auto& opfirePending(ONGAME* g) { return g->opfirePending; }
    static auto& opfireTargets(ONGAME* g) { return g->opfireTargets; }
    static auto& opfireFirers(ONGAME* g) { return g->opfireFirers; }
    static auto& markerLists(ONGAME* g) { return g->markerLists; }
    static auto& computerTurn(ONGAME* g) { return g->computerTurn; }
    static auto& netWait(ONGAME* g) { return g->netWait; }
    static auto& netClient(ONGAME* g) { return g->netClient; }
    static auto& readyPlayers(ONGAME* g) { return g->readyPlayers; }
    static auto& animLib(ONGAME* g) { return g->animLib; }
    static auto& pictureLib(ONGAME* g) { return g->pictureLib; }
    static auto& buttonLib(ONGAME* g) { return g->buttonLib; }
    static auto& patchLib(ONGAME* g) { return g->patchLib; }
    static auto& msgSoundLib(ONGAME* g) { return g->msgSoundLib; }
    static auto& map(ONGAME* g) { return g->map; }
    static auto& gamefeld(ONGAME* g) { return g->gamefeld; }
    static auto& select(ONGAME* g) { return g->select; }
    static auto& result(ONGAME* g) { return g->result; }
    static auto& aims(ONGAME* g) { return g->aims; }
    static auto& command(ONGAME* g) { return g->command; }
    // The screen's hooks into the field, the sounds and the views, as a mission installs them.
    static void installHooks(ONGAME* g) { g->InstallHooks(); }
    static void clearHooks() { ONGAME::ClearHooks(); }
    static auto& computer(ONGAME* g) { return g->computer; }
    static auto& localPlayer(ONGAME* g) { return g->localPlayer; }
    static auto& atmos(ONGAME* g) { return g->atmos; }
    static auto& minimap(ONGAME* g) { return g->minimap; }
    static auto& missionLib(ONGAME* g) { return g->missionLib; }
    static auto& nextRemainsTag(ONGAME* g) { return g->nextRemainsTag; }
    static auto& missionNumber(ONGAME* g) { return g->missionNumber; }
    static auto& how(ONGAME* g) { return g->how; }
    static auto& backgroundPicture(ONGAME* g) { return g->backgroundPicture; }
    static auto& zoneTable(ONGAME* g) { return g->zoneTable; }
    static auto& presented(ONGAME* g) { return g->presented; }
    static auto& strikeTags(ONGAME* g) { return g->strikeTags; }
};
