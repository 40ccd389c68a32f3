// Language, string tables and region settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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

    // Built-in texts by id: false (and the first text kept) when the id's
    // name CRC is present already.
    bool AddString(const char* id, const wchar_t* text);
    const wchar_t* GetString(uint32_t idCrc) const;  // null when absent
    // The string-table files LoadStringTables reads, in the order added.
    struct StringTable {
        std::string assetName;
        int kind = 0;
    };
    void AddStringTable(const char* assetName, int kind);
    const std::vector<StringTable>& GetStringTables() const { return m_tables; }

private:
    char m_language[11] = {};
    std::unordered_map<uint32_t, std::wstring> m_strings;
    std::vector<StringTable> m_tables;
};

extern RegionManager* gpRegionManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
