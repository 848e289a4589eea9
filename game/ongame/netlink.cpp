/*
 * Keeps the installed network link in one file-level pointer, which the getter reads and the
 * setter swaps.
 */
#include "netlink.h"

namespace {
// Null means no link, so the screen plays as on a single station.
ONGAME_NETLINK* g_link = nullptr;
}

ONGAME_NETLINK* ONGAME_GetNetLink() { return g_link; }

ONGAME_NETLINK* ONGAME_SetNetLink(ONGAME_NETLINK* link)
{
    ONGAME_NETLINK* old = g_link;
    g_link = link;
    return old;
}
