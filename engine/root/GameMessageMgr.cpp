/*
 * Defines the global manager pointer and a base pump that delivers nothing unless overridden.
 */
#include "engine/root/GameMessageMgr.h"

namespace Morvek {

GameMessageMgr* gpGameMessageMgr = nullptr;

GameMessageMgr::GameMessageMgr() = default;
GameMessageMgr::~GameMessageMgr() = default;

void GameMessageMgr::PumpAllDelayedMessages() {}

} // namespace Morvek
