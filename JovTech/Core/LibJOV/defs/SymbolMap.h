#pragma once
// Symbol maps: the names of the values of one enumeration, so that data
// can write enumeration and bit-flag values by name. A map is an array of
// entries ended by the first entry whose name is null. A process-wide
// registry finds a map by its enumeration name's NameCrc (so letter case
// and '\' against '/' do not matter); it does not own the maps.

#include <cstdint>

namespace Def {

struct SymbolMap {
    int32_t mValue;
    const char* mName;         // null ends the map
    const char* mIdentifier;   // the enumerator's source identifier
};

extern const char kUnknownSymbolName[];  // "(unknown symbol)"

const char* SymbolMapNameOfValue(const SymbolMap* map, int32_t value);               // first entry with the value, or "(unknown symbol)"
bool SymbolMapValueOfName(const SymbolMap* map, const char* name, int32_t* value);    // exact name; false with 0 when absent
// Definition text of an enumerated or flag value: text that starts with a
// decimal digit is a decimal number; any other text is names joined by '|',
// whose values are ORed. False with 0 when a name is not in the map.
bool ParseEnumText(const SymbolMap* map, const char* text, int32_t* value);
bool SymbolMapHasValue(const SymbolMap* map, int32_t value);
bool RegisterSymbolMap(const char* enumName, const SymbolMap* map);                   // false when the name is registered already
const SymbolMap* FindSymbolMap(const char* enumName);
bool UnregisterSymbolMap(const char* enumName);
void ClearSymbolMaps();
const char* SymbolMapRegisteredName(const SymbolMap* map);                            // the name a map was registered under, or null

} // namespace Def
