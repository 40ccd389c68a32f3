/*
 * Keeps heap copies of texts in one list, so that equal texts passed through Filter share a
 * pointer.
 */
#include "fx/particles/StringCache.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <cstring>
#include <list>

namespace Morvek::fx {

namespace {

std::list<char*>& CachedTexts()
{
    static std::list<char*> texts;
    return texts;
}

} // namespace

char* StringCache::Find(const char* text)
{
    if (!text)
        return nullptr;
    for (char* cached : CachedTexts())
        if (std::strcmp(cached, text) == 0)
            return cached;
    return nullptr;
}

// Does not look for an equal text first; Filter does that.
char* StringCache::Add(const char* text)
{
    if (!text)
        return nullptr;
    char* copy = jov_strdup(text, 12);
    if (!copy)
        return nullptr;
    CachedTexts().push_back(copy);
    return copy;
}

// Null text gives null, since both steps refuse it.
char* StringCache::Filter(const char* text)
{
    char* found = Find(text);
    return found ? found : Add(text);
}

void StringCache::Release()
{
    // The list holds raw pointers, so clearing it alone would free none of the copies.
    for (char* cached : CachedTexts())
        jov_free(cached);
    CachedTexts().clear();
}

int StringCache::Count() { return int(CachedTexts().size()); }

} // namespace Morvek::fx
