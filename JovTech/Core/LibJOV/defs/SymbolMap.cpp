/*
 * Translates between enumeration or flag names and their numbers using tables that end at an entry
 * with a null name, and keeps a process-wide registry of those tables. The registry holds two
 * views that must change together: one finds a table by the CRC of its enum name, the other finds
 * a name by table address. Tables are kept by pointer, so each must outlive its registration.
 */
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include "JovTech/Core/LibJOV/Hashtable.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>

namespace Def {

const char kUnknownSymbolName[] = "(unknown symbol)";

namespace {

struct SymbolMapRegistration {
    std::string mName;
    const SymbolMap* mMap;
};

// std::less gives a total order even for pointers into unrelated arrays, which a plain < does not
// promise; the binary searches below depend on it.
bool SymbolMapSort(const SymbolMapRegistration& a, const SymbolMapRegistration& b)
{
    return std::less<const SymbolMap*>()(a.mMap, b.mMap);
}

struct Registry {
    Hashtable<const SymbolMap*, 64> byName;
    std::deque<SymbolMapRegistration> byMap;  // sorted by map address
};

// Built on first call, so registrations made during static initialization find it ready.
Registry& Maps()
{
    static Registry registry;
    return registry;
}

} // namespace

const char* SymbolMapNameOfValue(const SymbolMap* map, int32_t value)
{
    for (const SymbolMap* e = map; e && e->mName; ++e)
        if (e->mValue == value)
            return e->mName;
    return kUnknownSymbolName;
}

bool ParseEnumText(const SymbolMap* map, const char* text, int32_t* value)
{
    *value = 0;
    if (!text)
        return false;
    // A leading digit means a decimal number, which bypasses the map; a minus sign does not, so
    // "-1" is looked up as a name.
    if (text[0] >= '0' && text[0] <= '9') {
        *value = int32_t(std::strtoul(text, nullptr, 10));
        return true;
    }
    int32_t bits = 0;
    for (const char* name = text;;) {
        const char* bar = std::strchr(name, '|');
        const std::string part = bar ? std::string(name, bar) : std::string(name);
        int32_t one = 0;
        if (!SymbolMapValueOfName(map, part.c_str(), &one))
            return false;
        // With A=1 and B=4, "A|B" yields 5. One unknown part fails the whole text and leaves
        // *value at 0.
        bits |= one;
        if (!bar)
            break;
        name = bar + 1;
    }
    *value = bits;
    return true;
}

bool SymbolMapValueOfName(const SymbolMap* map, const char* name, int32_t* value)
{
    for (const SymbolMap* e = map; e && e->mName && name; ++e) {
        if (std::strcmp(e->mName, name) == 0) {
            *value = e->mValue;
            return true;
        }
    }
    *value = 0;
    return false;
}

bool SymbolMapHasValue(const SymbolMap* map, int32_t value)
{
    // The first entry with the value decides; one named like the unknown text counts as absent.
    for (const SymbolMap* e = map; e && e->mName; ++e)
        if (e->mValue == value)
            return std::strcmp(e->mName, kUnknownSymbolName) != 0;
    return false;
}

bool RegisterSymbolMap(const char* enumName, const SymbolMap* map)
{
    Registry& r = Maps();
    const uint32_t crc = NameCrc(enumName);
    const SymbolMap* existing = nullptr;
    if (crc == 0 || r.byName.findKey(crc, existing))
        return false;
    r.byMap.push_back({enumName, map});
    // Stability keeps names sharing one map in registration order, so SymbolMapRegisteredName
    // returns the earliest one left.
    std::stable_sort(r.byMap.begin(), r.byMap.end(), SymbolMapSort);
    r.byName.insertKey(crc, map);
    return true;
}

const SymbolMap* FindSymbolMap(const char* enumName)
{
    const SymbolMap* map = nullptr;
    return Maps().byName.findKey(NameCrc(enumName), map) ? map : nullptr;
}

bool UnregisterSymbolMap(const char* enumName)
{
    Registry& r = Maps();
    const uint32_t crc = NameCrc(enumName);
    const SymbolMap* map = nullptr;
    if (crc == 0 || !r.byName.findKey(crc, map))
        return false;
    // The name can stay empty because the sort compares only addresses.
    SymbolMapRegistration probe{std::string(), map};
    auto it = std::lower_bound(r.byMap.begin(), r.byMap.end(), probe, SymbolMapSort);
    // Several names may share one map: erase the registration of this name.
    for (auto scan = it; scan != r.byMap.end() && scan->mMap == map; ++scan) {
        if (NameCrc(scan->mName.c_str()) == crc) {
            it = scan;
            break;
        }
    }
    if (it != r.byMap.end() && it->mMap == map)
        r.byMap.erase(it);
    r.byName.removeKey(crc);
    return true;
}

void ClearSymbolMaps()
{
    Registry& r = Maps();
    r.byMap.clear();
    r.byName.clear();
}

const char* SymbolMapRegisteredName(const SymbolMap* map)
{
    Registry& r = Maps();
    SymbolMapRegistration probe{std::string(), map};
    auto it = std::lower_bound(r.byMap.begin(), r.byMap.end(), probe, SymbolMapSort);
    // The text belongs to the registry entry; copy it before registering, unregistering or
    // clearing maps.
    return it != r.byMap.end() && it->mMap == map ? it->mName.c_str() : nullptr;
}

} // namespace Def
