// Language, string tables and region settings.
//
// Every localised string lives in one pool of 32-bit characters, keyed by the
// name CRC of its id. A pointer from LookupString stays valid until the next
// string is added; a holder that keeps one registers a StringDependency and
// fetches again when it is told that the lookups changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Morvek {

class RegionManager {
public:
    // Told after every string-table load and whenever adding a string moved
    // the pool: every pointer from LookupString must be fetched again.
    class StringDependency {
    public:
        virtual ~StringDependency() = default;
        virtual void OnStringLookupsChanged() = 0;
    };

    struct Language {
        const char* code;
        const char* name;  // English name
    };

    RegionManager();
    virtual ~RegionManager();
    // Reloads the string tables registered since the last load.
    virtual void InitPostWorldLoad() { LoadStringTables(false); }

    // Null stands for "en"; at most 10 characters are kept, and the platform's
    // "ja" is the tables' "jp". Strings already stored stay as they are.
    virtual void SetLanguage(const char* code) { SetLanguage(code, false); }
    void SetLanguage(const char* code, bool markTablesDirty);
    const char* GetLanguage() const { return m_language; }
    uint32_t GetLanguageCrc() const { return m_languageCrc; }
    bool IsDefaultLanguage() const;
    static bool IsRegionJP() { return false; }
    static const Language* GetLanguageTable();
    static int GetLanguageCount();
    static const char* LanguageName(const char* code);  // compared without case; null when unknown

    // Copies a text, at most size - 1 characters and a terminator; a token
    // from "$(" to the next ")" becomes its inner characters with each 'L'
    // replaced by the language code for fr, de, it, es, ru and pl (unless
    // noLanguage), and disappears for any other language. The length written.
    int ExpandLanguageTokens(char* out, size_t size, const char* text, bool noLanguage) const;
    // The same into a path buffer of kPathSize bytes.
    static constexpr size_t kPathSize = 260;
    int LocalizePath(char* out, const char* path, bool plain) const { return ExpandLanguageTokens(out, kPathSize, path, plain); }

    // Stores a string under the id's name CRC: false (and the first text
    // kept) when the id is present already.
    bool AddString(const char* id, const wchar_t* text);
    const wchar_t* LookupString(uint32_t idCrc, const wchar_t* fallback) const;
    const wchar_t* GetString(uint32_t idCrc) const { return LookupString(idCrc, nullptr); }
    static uint32_t StringId(const char* id);
    size_t PoolSize() const { return m_pool.size(); }

    // The string-table files LoadStringTables reads. kind 1: a global table
    // (the game's own texts); 0: a level's or an offer's, which wins over
    // every global one.
    struct StringTable {
        std::string assetName;
        int kind = 0;
    };
    void AddStringTable(const char* assetName, int kind);
    const std::vector<StringTable>& GetStringTables() const { return m_tables; }
    // Reads the registered tables (non-global first, then global, each in
    // the order added), forgets them and tells the dependencies. Without
    // force nothing happens unless a table or the language asks for it.
    // False when a table could not be read (the others are still read).
    bool LoadStringTables(bool force = true);
    bool LoadStringTable(const char* assetName);
    // Reads one table from its characters (a byte-order mark first).
    bool ReadStringTable(const uint32_t* text, size_t count);
    bool TablesDirty() const { return m_tablesDirty; }

    void AddStringDependency(StringDependency* listener);
    void RemoveStringDependency(StringDependency* listener);

    // Button and key tokens: "$(" name ")" becomes the name's glyph text; a
    // name without a glyph is removed; "$(" without ")" stays with the rest.
    void ReplaceGlyphTokens(std::wstring& text) const;
    void SetGlyph(uint32_t nameCrc, const std::wstring& glyph) { m_glyphs[nameCrc] = glyph; }
    const std::wstring* FindGlyph(uint32_t nameCrc) const;

    static wchar_t WideToUpper(wchar_t c);
    static void WideStringToUpper(wchar_t* text);
    static void WideStringToUpper(std::wstring& text);
    // At most n - 1 characters, uppercased, and a terminator; the terminator's address.
    static wchar_t* WideCopyUpper(wchar_t* destination, size_t n, const wchar_t* source);

private:
    void InitGlyphTable();
    void TellDependencies();

    uint32_t m_languageCrc = 0;
    char m_language[11] = "en";
    bool m_tablesDirty = true;
    bool m_loading = false;
    std::map<uint32_t, uint32_t> m_ids;  // id CRC -> index of the first character in the pool
    std::vector<wchar_t> m_pool;
    std::vector<StringTable> m_tables;
    std::vector<StringDependency*> m_dependencies;
    std::map<uint32_t, std::wstring> m_glyphs;
};

extern RegionManager* gpRegionManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
