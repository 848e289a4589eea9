#pragma once
// The body of the game thread: everything the game does runs inside MainProgram. It creates the
// objects that live for the whole run (the game log, the global game data, the sound control, the
// file locator, the global texts and fonts, the background picture and the menu chain), shows the
// start pictures and then runs the screens one after another, each choosing the next through the
// program-flow command it leaves in the global game data.
//
// When the window closes (the leave bit of the application flag word), the running screen returns
// without a command; MainProgram then frees what it made and returns at once instead of walking
// on into the next screen.
#include <cstdint>

struct MAINTHREAD;
class SCREEN_BASE;
class GFXOBJ16_SURFACE;
class STORY_FULLSCREEN;

enum : uint32_t {
    MAINPRG_MAKER_MS = 3000,    // the maker's picture
    MAINPRG_TITLE_MS = 5000,    // the title picture
    MAINPRG_WAIT_STEP_MS = 50,  // the waits look at the leave bit this often
    MAINPRG_BACKGROUND_WIDTH = 640,
    MAINPRG_BACKGROUND_HEIGHT = 576,
};

// Runs the game on the game thread; 0 after an orderly end (also when the window closed), -1
// after a failure. Whatever it returns, the game thread ends afterwards and the window closes.
int16_t MainProgram(MAINTHREAD* record);

// Waits `ms` milliseconds, or less when the window starts closing. 0 after the whole wait, -1
// when it ended early.
int16_t MainProgramWait(uint32_t ms);

// Shows program data file `id` full screen (nothing when it cannot be shown).
void MainProgramPicture(int32_t id);

// A story screen made and initialised (mode, name, number), or null after the game log's line.
STORY_FULLSCREEN* MainProgramNewStory(int16_t mode, const char* name, int16_t number);

// Runs a story screen (mode, name "sin", "int" or "out", number) between two fades from the
// loading picture; *command is the program-flow command it left (6 when skipped). -1 after the
// game log's line when the story cannot be made.
int16_t MainProgramStory(int16_t mode, const char* name, int16_t number, uint16_t* command);

// Makes the in-game screen of a mission (background, mission number, how it starts: 0 new, 2 a
// loaded game, 3 network). The shell cannot name the in-game screen's class, so the program's
// entry registers this before MainProgram runs. It answers null when there is no memory; *ready
// tells whether the set-up succeeded (and only then does the global data point to the screen).
// MainProgram runs a ready screen and deletes every screen it got.
typedef SCREEN_BASE* (*MAINPRG_ONGAME_FACTORY)(GFXOBJ16_SURFACE* background, int16_t mission, int16_t how,
                                               int16_t* ready);
// Null: a mission cannot start ("MainProgram: Ongame init failed.").
extern MAINPRG_ONGAME_FACTORY MainProgramOngameFactory;

// The network road (the network setup screens and the network mission), which the shell cannot
// name either; the program's entry registers it. It answers 0 to go back to the main menu and -1
// after a failure whose line it wrote (the program then ends), and leaves nothing of the network
// game behind. Null: "Netzwerkspiel" ends the program ("MainProgram: Cannot alloc PROGFLOW_NET.").
typedef int16_t (*MAINPRG_NETWORK_ROAD)(MAINTHREAD* record);
extern MAINPRG_NETWORK_ROAD MainProgramNetworkRoad;

// In-game modes: how the next mission starts.
enum : int16_t {
    ONGAME_MODE_NEW = 0,
    ONGAME_MODE_LOADED = 2,
    ONGAME_MODE_NETWORK = 3,
};
