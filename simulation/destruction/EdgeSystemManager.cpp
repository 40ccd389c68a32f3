#include "simulation/destruction/EdgeSystemManager.h"

namespace Morvek {

EdgeSystemManager* gpEdgeSystemManager = nullptr;

EdgeSystemManager::EdgeSystemManager() = default;
EdgeSystemManager::~EdgeSystemManager() = default;

void EdgeSystemManager::ThinkAll() {}

} // namespace Morvek
