#pragma once
// The save-game requester, which wraps the graphical file requester for saving and loading on the
// campaign map and the in-game screen, and the main menu's load-game screen (MAIN_LOADGAME).
//
//   REQUESTER* r = CreateSaveGameRequester(buttonLib, title);   // null: nothing opens
//   GlobalData->SetFileRequestPurpose(6);                        // 6 save, 5 load
//   GlobalData->OpenRequester(screen, r, SAVEGAME_REQUESTER::Input);
//   ... flow command 16: SAVEGAME_REQUESTER::GetFileRequester() has the result and the path
//
// At most one file requester exists at a time (the program-wide pointer of GFXFileRequester).
// Game thread only.
#include <cstdint>

#include "requestr.h"

class GFXFileRequester;
class FCFLIB_GFXOBJ;

class SAVEGAME_REQUESTER : public REQUESTER {
public:
    // Creates and opens the file requester with the proposed name "sk.SAV" and the title; the
    // requester is initialised when the file requester exists.
    SAVEGAME_REQUESTER(GFXOBJ16_SURFACE* target, const char* title);
    ~SAVEGAME_REQUESTER() override;

    void Poll() override;
    void Draw() override;
    int16_t HasChanged() override;

    // The input callback: the file requester's, with the left press kept track of, so that the
    // release of the press that ended the requester does not reach the screen below.
    static void Input(void* event);
    // The open one's file requester, null when none is open.
    static GFXFileRequester* GetFileRequester();
};

// The global text the campaign map and the in-game screen post, like the text of a save that
// failed, when the chosen file cannot be loaded (not a saved game, damaged, gone, a path too long).
enum : uint16_t { SAVEGAME_TEXT_NOT_LOADED = 0x1FE };

// Null when the requester cannot be made. The button library is not used.
REQUESTER* CreateSaveGameRequester(FCFLIB_GFXOBJ* buttonLib, const char* title);

// The main menu's load-game screen: the chosen file's full path in a new block that the caller
// frees (BL_FREEMEM), or null (cancelled, no requester, or the window is closing).
char* MAIN_LOADGAME();
