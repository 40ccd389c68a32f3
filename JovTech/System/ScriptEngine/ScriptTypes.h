#pragma once
// Engine types the script host passes through without knowing more of them.

#include <cstdint>

namespace Morvek {
// The 32-bit handle of an entity: slot index in the low 16 bits, generation
// in the high 16 bits; 0 means no entity. The entity table owns its meaning.
using RenID = uint32_t;
} // namespace Morvek
