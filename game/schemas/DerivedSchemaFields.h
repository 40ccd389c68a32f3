#pragma once
// A derived definition type repeats its base's fields at the start of its
// own field list, marked as coming from the base; the game's schemas that
// derive from engine types build that list when they register, once the
// base record is there.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>
#include <vector>

namespace Morvek {

// Appends copies of the base's stored fields, moved by offset (where the
// base record sits in the derived one) and flagged DEF_FIELD_BASE.
inline void AppendBaseFields(std::vector<Def::DEF_MAP_FIELD>& fields, const Def::DEF_MAP* base, int32_t offset)
{
    for (const Def::DEF_MAP_FIELD* f = base->mFields; f && f->mOffset != -1; ++f) {
        Def::DEF_MAP_FIELD copy = *f;
        copy.mOffset += offset;
        copy.mFieldFlags |= Def::DEF_FIELD_BASE;
        fields.push_back(copy);
    }
}

} // namespace Morvek
