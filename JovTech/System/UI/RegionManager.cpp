#include "JovTech/System/UI/RegionManager.h"

#include <cstddef>

namespace Morvek {

RegionManager* gpRegionManager = nullptr;

RegionManager::RegionManager() = default;
RegionManager::~RegionManager() = default;

void RegionManager::SetLanguage(const char* code)
{
    size_t length = 0;
    while (code && length < sizeof m_language - 1 && code[length] != '\0') {
        m_language[length] = code[length];
        ++length;
    }
    m_language[length] = '\0';
}
void RegionManager::LoadStringTables() {}

} // namespace Morvek
