/*
 * Defines the process-wide manager pointer, null at start, and the manager's out-of-line members.
 */
#include "JovTech/System/MorvekRenderer/DisplayManager.h"

namespace Morvek {

DisplayManager* gpDisplayManager = nullptr;

DisplayManager::DisplayManager() = default;
DisplayManager::~DisplayManager() = default;

void DisplayManager::SubmitAll() {}

} // namespace Morvek
