#include "JovTech/System/Tonvel/CueHookManager.h"

namespace Morvek {

CueHookManager* gCueHookManager = nullptr;

CueHookManager::CueHookManager() = default;
CueHookManager::~CueHookManager() = default;


} // namespace Morvek
