#include "JovTech/System/UI/RegionManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstddef>
#include <cstring>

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

bool RegionManager::AddString(const char* id, const wchar_t* text)
{
    if (!id || !text)
        return false;
    return m_strings.emplace(NameCrc(id), text).second;
}

const wchar_t* RegionManager::GetString(uint32_t idCrc) const
{
    const auto found = m_strings.find(idCrc);
    return found == m_strings.end() ? nullptr : found->second.c_str();
}

void RegionManager::AddStringTable(const char* assetName, int kind)
{
    if (assetName)
        m_tables.push_back({assetName, kind});
}

int RegionManager::ExpandLanguageTokens(char* out, size_t size, const char* text, bool noLanguage) const
{
    if (!out || size == 0)
        return 0;
    static const char* const kSpelled[] = {"fr", "de", "it", "es", "ru", "pl"};
    bool spelled = false;
    for (const char* code : kSpelled)
        spelled = spelled || std::strcmp(m_language, code) == 0;
    spelled = spelled && !noLanguage;
    size_t length = 0;
    const auto put = [&](char c) {
        if (length + 1 < size)
            out[length++] = c;
    };
    for (const char* p = text ? text : ""; *p;) {
        const char* close = p[0] == '$' && p[1] == '(' ? std::strchr(p + 2, ')') : nullptr;
        if (!close) {
            put(*p++);
            continue;
        }
        if (spelled)
            for (const char* q = p + 2; q < close; ++q) {
                if (*q == 'L')
                    for (const char* c = m_language; *c; ++c)
                        put(*c);
                else
                    put(*q);
            }
        p = close + 1;
    }
    out[length] = '\0';
    return int(length);
}

} // namespace Morvek
