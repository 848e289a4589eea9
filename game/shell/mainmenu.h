#pragma once
// The main menu: the first screen after the start pictures and the one the program returns to
// after a game. A full-screen picture with four buttons: new game, load, network game, quit. It
// leaves the program-flow command for MainProgram: 25 new game, 12 load, 26 network game, 5 quit.
#include <cstdint>

#include "kelbase.h"
#include "screen.h"

class FCFLIB_GFXOBJ;
class REQUESTER_BASE;

class MAIN_MENU : public SCREEN_BASE, public INITFLAG_BASE {
public:
    // Runs Init; the caller tests the init flag.
    MAIN_MENU();
    ~MAIN_MENU() override;

    // Loads the button library "mainbut.bcf" and the picture library "mainpic.bcf" and builds the
    // panel: picture 0 with the buttons of BUTTONS_MAIN_MENU. 0, or -1 after Exit.
    int16_t Init() override;
    void Exit() override;
    // The screen loop in input context 1 until a button or Esc sets the program-flow command, or
    // the window closes.
    void Run() override;
    // The whole menu, presented.
    void Draw() override;

    // The input callback (acts only in input context 1).
    static void Input(void* event);

    REQUESTER_BASE* GetPanel() const { return m_panel; }

private:
    // One pass's drawing: the changed buttons, presented, when the redraw bits or the button list
    // ask for it. True when it presented.
    bool DrawPass();

    REQUESTER_BASE* m_panel = nullptr;
    FCFLIB_GFXOBJ* m_buttonLib = nullptr;
    FCFLIB_GFXOBJ* m_pictureLib = nullptr;
};
