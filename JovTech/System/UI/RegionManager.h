// Language, string tables and region settings.
#pragma once

#include <cstdint>

namespace Morvek {

class RegionManager {
public:
    RegionManager();
    virtual ~RegionManager();
    virtual void InitPostWorldLoad() {}

    virtual void SetLanguage(const char* code); // at most 10 characters are kept
    virtual void LoadStringTables();
    const char* GetLanguage() const { return m_language; }

private:
    char m_language[11] = {};
};

extern RegionManager* gpRegionManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
