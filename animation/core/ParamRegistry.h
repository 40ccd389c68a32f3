#pragma once
// The parameter registry: per parameter kind, a prototype block and the
// names of its values. Controllers make their parameter blocks from it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Morvek::Animation {

class Params;

struct ParamRegistryEntry {
    Params* prototype = nullptr;   // not owned
    std::string name;
    std::vector<std::string> valueNames;
};

using ParamRegistry = std::vector<std::pair<uint32_t, ParamRegistryEntry>>;

ParamRegistry& GetParamRegistry();
ParamRegistryEntry* FindParamRegistryEntry(ParamRegistry& registry, uint32_t kind);   // null when absent
ParamRegistryEntry* FindParamRegistryEntryByName(ParamRegistry& registry, const char* name);
// valueNames: names separated by commas, blanks after a comma skipped; null
// gives none. The first registration of a kind wins.
void RegisterParams(ParamRegistry& registry, const char* name, const char* valueNames, Params* prototype);

} // namespace Morvek::Animation
