#pragma once
// The in-game screen's computer opponent, which lives in a higher folder: the screen owns one,
// made by the factory the program installs, starts it when the turn passes to a computer player,
// ticks it on every pass of its loop and tells it when a unit leaves the game. The opponent gives
// its orders only as command records (command.h), so they reach the same handlers as a click.
//
//   OngameOpponentFactory = COMPUTER_Create;     // the program, before any mission starts
//
// Without a factory the screen cannot be set up (a computer player's turn would never end).
// Game thread only.
#include <cstdint>

#include "kelbase.h"

class SK_PLAYER;
class UNIT;

class ONGAME_OPPONENT : public INITFLAG_BASE {
public:
    virtual ~ONGAME_OPPONENT() = default;
    // The turn passes to this computer player: the opponent sets the screen's computer-turn word
    // and plays until it ends the turn with flow command 22, clearing the word.
    virtual void Start(SK_PLAYER* player) = 0;
    // One step of the turn, on every pass of the screen's loop. 0.
    virtual int16_t Tick() = 0;
    // The unit leaves the game: nothing the opponent plans may name it any more.
    virtual void RemoveAimsOfUnit(UNIT* unit) = 0;
};

// A new opponent whose init flag tells whether it could be set up; null without memory.
using ONGAME_OPPONENT_FACTORY = ONGAME_OPPONENT* (*)();
extern ONGAME_OPPONENT_FACTORY OngameOpponentFactory;
