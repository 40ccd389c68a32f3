/*
 * Holds a private copy of the installed hooks, so the caller's struct need not outlive the call.
 */
#include "platform/shell/GameWindowLink.h"

namespace QEL {

namespace {

GameWindowLink gLink;
bool gHasWindow = false;

} // namespace

void SetGameWindowLink(const GameWindowLink* link)
{
    gHasWindow = link != nullptr;
    gLink = link ? *link : GameWindowLink{};
}

const GameWindowLink* GetGameWindowLink() { return gHasWindow ? &gLink : nullptr; }

} // namespace QEL
