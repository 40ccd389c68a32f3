#include "engine/root/GameMessageMgr.h"

namespace Morvek {

GameMessageMgr* gGameMessageMgr = nullptr;

GameMessageMgr::GameMessageMgr() = default;
GameMessageMgr::~GameMessageMgr() = default;

void GameMessageMgr::PumpAllDelayedMessages() {}

} // namespace Morvek
