// Reading fields of the effect definition blocks through field handles:
// each helper answers its fallback (or the empty text, 0 elements) for a
// field of another kind or without data, so absent fields read safely.
#pragma once

#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>
#include <cstring>

namespace Morvek::fx::defn {

inline int32_t DefnIntOf(const Def::FieldHandle& f, int32_t fallback)
{
    return f.mKind == Def::DT_INT && f.mData ? *static_cast<const int32_t*>(f.mData) : fallback;
}

inline float DefnFloatOf(const Def::FieldHandle& f, float fallback)
{
    return f.mKind == Def::DT_FLOAT && f.mData ? *static_cast<const float*>(f.mData) : fallback;
}

inline const char* DefnTextOf(const Def::FieldHandle& f)
{
    const char* text = f.mKind == Def::DT_STRING && f.mData ? *static_cast<char* const*>(f.mData) : nullptr;
    return text ? text : "";
}

inline bool DefnBoolOf(const Def::FieldHandle& f)
{
    return f.mKind == Def::DT_BOOL && f.mData && *static_cast<const uint8_t*>(f.mData) != 0;
}

// The element count of an array field; 0 for anything that is not one.
inline int32_t DefnCountOf(const Def::FieldHandle& f)
{
    return f.mKind == Def::DT_VARIABLE_ARRAY && f.mData ? int32_t(f.mCount) : 0;
}

// The four stored words of a Vec3 or RGBA field.
inline bool DefnVectorOf(const Def::FieldHandle& e, float out[4])
{
    if ((e.mKind != Def::DT_VEC3 && e.mKind != Def::DT_RGBA) || !e.mData)
        return false;
    std::memcpy(out, e.mData, 16);
    return true;
}

// The four words of element i of a Vec3 or RGBA array.
inline bool DefnVectorAt(const Def::FieldHandle& array, int32_t i, float out[4]) { return DefnVectorOf(array.at(i), out); }

} // namespace Morvek::fx::defn
