#include "simulation/destruction/DMMManager.h"

namespace Morvek {

DMMManager* gpDMMManager = nullptr;

DMMManager::DMMManager() = default;
DMMManager::~DMMManager() = default;

void DMMManager::PreStep() {}
void DMMManager::Simulate(float, void*, uint32_t) {}
void DMMManager::Think() {}
void DMMManager::React() {}
void DMMManager::Submit() {}
bool DMMManager::IsActive() const { return enabled; }
void DMMManager::CreateCharacterProxies(int count) { proxyCount = count > 0 ? count : 0; }
void DMMManager::ReleaseCharacterProxies() { proxyCount = 0; }
void DMMManager::ResetCharacterProxies() {}
// The destruction objects come with the destruction system; a world load makes none yet.
void DMMManager::FinishWorldPopulation() {}

} // namespace Morvek
