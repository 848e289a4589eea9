#pragma once
// The in-game screen entered as Run enters it, for a test that then runs the loop's passes one at
// a time itself (a subclass adds its own Pass).
#include "globdata.h"
#include "ongame.h"

namespace testsupport {

class SteppedOngame : public ONGAME {
public:
    using ONGAME::ONGAME;
    void Enter()
    {
        EnterLoop(INPUT_ONGAME, HandleMouse);
        GlobalData->redraw.SetAllFlags();
        SelectFirstUnit(GlobalData->currentPlayer);
        UpdateVisibility(GetLocalPlayer());
        Draw();
    }
};

}  // namespace testsupport
