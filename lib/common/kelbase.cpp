/*
 * KELBASE's virtual flag operations on its protected word: setting ORs bits in, clearing masks
 * them out, testing reports whether any masked bit is set.
 */
#include "kelbase.h"

void KELBASE::SetFlags(uint32_t bits) { m_flags |= bits; }
void KELBASE::SetAllFlags() { m_flags = 0xFFFFFFFFu; }
void KELBASE::ClearFlags(uint32_t mask) { m_flags &= ~mask; }
void KELBASE::ResetFlags() { m_flags = 0; }
int16_t KELBASE::TestFlags(uint32_t mask) { return (m_flags & mask) != 0 ? 1 : 0; }
uint32_t KELBASE::GetFlags() { return m_flags; }
