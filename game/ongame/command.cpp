#include "command.h"

COMMAND::COMMAND(ONGAME* ongame, uint16_t networkGame) : m_ongame(ongame), m_network(networkGame) {
    SetInitialised();
}

COMMAND::~COMMAND() {}

int16_t COMMAND::SendNetCMD_Move(UNIT*, uint32_t) { return 0; }
int16_t COMMAND::SendNetCMD_Fire(UNIT*, UNIT*, int16_t, const HIT_RECORD*) { return 0; }
int16_t COMMAND::SendNetCMD_FireAtItem(UNIT*, ITEM_BASE*, int16_t, const HIT_RECORD*) { return 0; }
int16_t COMMAND::SendNetCMD_TakeOver(UNIT*, UNIT*) { return 0; }
int16_t COMMAND::SendNetCMD_CrewTransfer(UNIT*, UNIT*) { return 0; }
int16_t COMMAND::SendNetCMD_Opfire(UNIT*, uint16_t) { return 0; }
int16_t COMMAND::SendNetCMD_UseItem(UNIT*, ITEM_BASE*) { return 0; }
int16_t COMMAND::SendNetCMD_EquipItem(UNIT*, ITEM_BASE*, uint16_t) { return 0; }
int16_t COMMAND::SendNetCMD_NextTurn() { return 0; }
int16_t COMMAND::SendNetCMD(const uint8_t*, size_t) { return 0; }
int16_t COMMAND::ExecuteNetCMD(const uint8_t*, size_t) { return -1; }
