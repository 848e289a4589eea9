/*
 * Holds the opponent factory pointer, which is null until the program installs one.
 */
#include "opplink.h"

ONGAME_OPPONENT_FACTORY OngameOpponentFactory = nullptr;
