#pragma once
// The player character's tuning values: every float the hero's controller,
// moves, powers, momentum, progression and targeting read from the actor's
// attributes, with the value each reads where the actor's data leaves it out.

#include <cstddef>

namespace Morvek {

struct PlayerTuningFloat {
    const char* name;   // the attribute's name; its NameCrc is the tag
    float fallback;
};

extern const PlayerTuningFloat kPlayerTuningFloats[];
extern const size_t kPlayerTuningFloatCount;

} // namespace Morvek
