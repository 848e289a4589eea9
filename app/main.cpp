// The program's entry. Built twice from this one source: tolvern (TOLVERN_RETAIL=1) switches all
// logging and log files off before anything else happens; tolvernlog keeps its logs.
#include "computer.h"
#include "logsys.h"
#include "mainprg.h"
#include "mainwin.h"
#include "netroad.h"
#include "ongame.h"
#include "sound.h"
#include "text.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main()
{
#if defined(__GLIBC__)
    // Blocks of 128 kB and more (pictures, screens, sound samples) come straight from the system
    // and go back to it when freed. By default glibc raises that limit to the largest such block
    // freed so far, so after the first screen changes they go into the game thread's heap instead,
    // whose high-water mark then grows with every mission the screens are built and torn down.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
#if TOLVERN_RETAIL
    LOG_Off();
    LOG_NoFile();
#endif
    // The program flow starts missions through the in-game screen and runs the network road, which
    // the shell cannot name; the in-game screen plays the computer's turns through the opponent,
    // which it cannot name either.
    MainProgramOngameFactory = ONGAME_Create;
    OngameOpponentFactory = COMPUTER_Create;
    MainProgramNetworkRoad = NETGAME_RunNetworkRoad;
    // What the start-up needs later and takes long to get ready runs beside it from here: the
    // default font (the font configuration, the face, its glyphs), what the X display is like
    // (which decides how the window is made and shows frames) and the sound device's output. Each
    // is taken when the start-up comes to it, in its own order; a failure shows where it did
    // before. Opening the output starts the windowing system on this thread first.
    plat::MakeDefaultFontAhead();
    plat::AskDisplayAhead();
    plat::OpenSoundDeviceAhead();
    // The window and its messages stay on this thread; the game runs on a thread of its own.
    const int code = WinMain(nullptr, nullptr, "", plat::SW_SHOWNORMAL);
    // WinMain returns only when the start-up failed: an output opened ahead is closed before the
    // process ends. The font made ahead may still be in the making, so the process ends the way
    // the orderly end does, without exit handlers that would free what that thread is using.
    plat::CloseSoundDeviceAhead();
    EndProcess(code);
}
