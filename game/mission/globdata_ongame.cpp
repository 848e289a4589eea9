// The battlefield objects of a game: made when a campaign or network game starts and freed when
// it ends (GLOBALDATA_BASE::InitOngame / ExitOngame, declared in globdata.h).
#include "globdata.h"

#include "anim.h"
#include "blmem.h"
#include "fcf.h"
#include "fcflib.h"
#include "filectrl.h"
#include "gamegfx.h"
#include "itemctrl.h"
#include "logsys.h"
#include "objctrl.h"
#include "skplayer.h"
#include "szenario.h"
#include "unittype.h"

namespace {

[[maybe_unused]] const char* const kModuleTag = "GLOBDATA";

// Counts passed to the constructors below; kPlayers also bounds the player loop and the diplomacy.
enum : int32_t {
    kAnimLibraries = 64,
    kAnimations = 100,
    kAnimTickMs = 50,
    kPlayers = 8,
    kItems = 512,
};

// A picture library of the program data file, loaded with owned pictures and keyed on colour 0
// (its pictures are sprite frames and icons). Logs the matching line and answers null on failure.
FCFLIB_GFXOBJ* LoadDataLibrary(int32_t fileId, const char* createFailed, const char* loadFailed)
{
    // A failed allocation logs the createFailed line; a failed load logs the loadFailed line.
    FCFLIB_GFXOBJ* library = KNEW FCFLIB_GFXOBJ;
    if (!library) {
        LOG_Write(nullptr, LOG_ERROR, "%s", createFailed);
        return nullptr;
    }
    const char* path = PrgFileName(fileId);
    if (!path || library->Load(path, FCF_LOAD_OBJECTS) != 0) {
        LOG_Write(nullptr, LOG_ERROR, "%s", loadFailed);
        // A library that failed to load is destroyed here, so the caller gets null and owns
        // nothing.
        library->Destroy();
        return nullptr;
    }
    SetLibraryColourKey(library);
    return library;
}

}  // namespace

// Builds the battlefield objects in a fixed order and stops at the first failure; it returns 0, or
// -1 after ExitOngame has freed everything made so far.
int16_t GLOBALDATA_BASE::InitOngame()
{
    // Every pointer is nulled first, so that ExitOngame, called from any failure point, frees only
    // what this run has made.
    objCtrl = nullptr;
    animSystem = nullptr;
    playerCtrl = nullptr;
    currentPlayer = nullptr;
    szenario = nullptr;
    itemCtrl = nullptr;
    diplomacy = nullptr;
    unitLib = nullptr;
    unitIconLib = nullptr;
    itemLib = nullptr;
    store = nullptr;

    // Logs the line, frees what was made and answers -1.
    auto fail = [this](const char* line) -> int16_t {
        LOG_Write(nullptr, LOG_ERROR, "%s", line);
        // ExitOngame copes with a partly built set because every member not yet made is still
        // null.
        ExitOngame();
        return -1;
    };

    LOG_Write(nullptr, LOG_INFO, "InitOngame: Start:");
    objCtrl = KNEW OBJ_CTRL(nullptr, nullptr);
    if (!objCtrl) return fail("InitOngame: Cannot create obj ctrl.");
    if (!objCtrl->IsInitialised()) return fail("InitOngame: Create obj ctrl failed.");
    LOG_Write(nullptr, LOG_INFO, "InitOngame: Obj ctrl ready.");

    animSystem = KNEW ANIM_SYSTEM(kAnimLibraries, kAnimations, kAnimTickMs);
    if (!animSystem) return fail("InitOngame: Cannot alloc ANIM_SYSTEM.");
    if (!animSystem->IsReady()) return fail("InitOngame: ANIM_SYSTEM init failed.");
    LOG_Write(nullptr, LOG_INFO, "InitOngame: Anim System ready.");

    playerCtrl = KNEW PLAYER_CTRL;
    if (!playerCtrl || !playerCtrl->IsValid()) return fail("InitOngame: Cannot create plr ctrl.");
    for (int16_t i = 0; i < kPlayers; ++i) {
        SK_PLAYER* player = KNEW SK_PLAYER;
        // A player that fails, or cannot be added, is deleted here, because it is not yet in the
        // control that ExitOngame empties.
        if (!player || !player->IsInitialised() || playerCtrl->Add(player) < 0) {
            delete player;
            return fail("InitOngame: Create plr failed.");
        }
        player->SetIndex(static_cast<uint16_t>(i));
        player->SetColour(PLAYER_COLOURS[i]);
        // The player with index 0 becomes the current player.
        if (i == 0) currentPlayer = player;
    }

    diplomacy = KNEW DIPLOMACY(kPlayers);
    if (!diplomacy) return fail("InitOngame: Cannot create diplomacy.");
    if (!diplomacy->IsInitialised()) return fail("InitOngame: Create diplomacy failed.");
    LOG_Write(nullptr, LOG_INFO, "InitOngame: Plr ctrl, players and diplomacy initialized.");

    szenario = KNEW SZENARIO_BASE;
    if (!szenario) return fail("InitOngame: Cannot create szenario.");
    if (!szenario->IsInitialised()) return fail("InitOngame: Create szenario failed.");
    LOG_Write(nullptr, LOG_INFO, "InitOngame: Szenario base set.");

    itemCtrl = KNEW ITEM_CTRL(kItems);
    if (!itemCtrl || !itemCtrl->IsInitialised()) return fail("InitOngame: Cannot create item_ctrl.");
    LOG_Write(nullptr, LOG_INFO, "InitOngame: Item ctrl set.");

    // The store comes from BL_GETMEM and is zero-filled; ExitOngame releases it with BL_FREEMEM,
    // not delete.
    void* storeBytes = BL_GETMEM(INGAME_STORE_SIZE);
    if (!storeBytes) return fail("InitOngame: Alloc ingame store failed.");
    BL_FillMem(storeBytes, 0, INGAME_STORE_SIZE);
    store = static_cast<INGAME_STORE*>(storeBytes);
    LOG_Write(nullptr, LOG_INFO, "InitOngame: Ingame store allocated.");

    // The loader has logged its own line; the fail lambda's line would be a second one.
    unitLib = LoadDataLibrary(PRGFILE_UNIT, "InitOngame: Create unit lib failed.", "InitOngame: Load unit lib failed.");
    if (!unitLib) {
        ExitOngame();
        return -1;
    }
    unitIconLib = LoadDataLibrary(PRGFILE_UNITICON, "InitOngame: Create uniticon lib failed.",
                                  "InitOngame: Load uniticon lib failed.");
    if (!unitIconLib) {
        ExitOngame();
        return -1;
    }
    itemLib = LoadDataLibrary(PRGFILE_ITEM, "InitOngame: Create item lib failed.", "InitOngame: Load item lib failed.");
    if (!itemLib) {
        ExitOngame();
        return -1;
    }

    LOG_Write(GameLog, LOG_INFO, "InitOngame: Libraries loaded.");
    LOG_Write(GameLog, LOG_INFO, "InitOngame: INIT COMPLETE.");
    return 0;
}

void GLOBALDATA_BASE::ExitOngame()
{
    // Each pointer is nulled after it is freed, so a second call, or a call after a partial init,
    // frees nothing twice.
    if (store) BL_FREEMEM(store);
    store = nullptr;
    delete diplomacy;
    diplomacy = nullptr;
    // The libraries are released with Destroy, the same way LoadDataLibrary releases one that
    // failed.
    if (itemLib) itemLib->Destroy();
    itemLib = nullptr;
    if (unitLib) unitLib->Destroy();
    unitLib = nullptr;
    if (unitIconLib) unitIconLib->Destroy();
    unitIconLib = nullptr;
    delete itemCtrl;
    itemCtrl = nullptr;
    delete szenario;
    szenario = nullptr;
    if (playerCtrl) {
        // Take each player out before deleting it, so the control never holds a freed player.
        for (PLAYER* player = playerCtrl->First(); player; player = playerCtrl->First()) {
            playerCtrl->Remove(player);
            delete player;
        }
        // Deleted only after it is empty, since the players are deleted separately above.
        delete playerCtrl;
    }
    playerCtrl = nullptr;
    // currentPlayer pointed at one of the players deleted above, so it is only cleared.
    currentPlayer = nullptr;
    delete objCtrl;
    objCtrl = nullptr;
    delete animSystem;
    animSystem = nullptr;
}
