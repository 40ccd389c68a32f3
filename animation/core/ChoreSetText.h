// Text rules the chore-set readers share: element and attribute names compare
// without regard to case, and an empty name stands for no name (CRC 0).
#pragma once

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstdint>
#include <string>
#include <strings.h>

namespace Morvek::Animation::ChoreSetText {

inline bool Is(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }  // false when either is null
inline uint32_t CrcOrZero(std::string const& name) { return name.empty() ? 0u : NameCrc(name.c_str()); }

} // namespace Morvek::Animation::ChoreSetText
