// Language, string tables and region settings.
#pragma once

#include <cstddef>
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
    // Copies a text, at most size - 1 characters and a terminator; a token
    // from "$(" to the next ")" becomes its inner characters with each 'L'
    // replaced by the language code for fr, de, it, es, ru and pl (unless
    // noLanguage), and disappears for any other language. The length written.
    int ExpandLanguageTokens(char* out, size_t size, const char* text, bool noLanguage) const;

private:
    char m_language[11] = {};
};

extern RegionManager* gpRegionManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
