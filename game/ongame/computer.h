#pragma once
// The computer opponent's driver: plays the turn of a computer-controlled player on a single
// station, step by step on the in-game screen's tick, and ends the turn like the end-of-turn
// button (program-flow command 22) once its units stand still.
//
// Game thread only.
#include <cstdint>

#include "kelbase.h"
#include "timing.h"

class SK_PLAYER;

class COMPUTER : public INITFLAG_BASE {
public:
    COMPUTER();
    ~COMPUTER();
    COMPUTER(const COMPUTER&) = delete;
    COMPUTER& operator=(const COMPUTER&) = delete;

    void Start(SK_PLAYER* player);
    void Stop();
    int16_t Tick();
    void SetOption2() { m_options |= 0x2; }
    SK_PLAYER* GetPlayer() const { return m_player; }

private:
    SK_PLAYER* m_player = nullptr;
    uint32_t m_options = 0;
};
