#include "JovTech/System/Tonvel/CueHookManager.h"

namespace Morvek {

CueHookManager* gpCueHookManager = nullptr;

CueHookManager::CueHookManager() = default;
CueHookManager::~CueHookManager() = default;


} // namespace Morvek
