#pragma once
// Field records of the game's generated schema tables, one builder per kind
// of field: texts default to the empty text, numbers and flags to the value
// given, tables name their element type and the offset of their count.

#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>
#include <cstdint>

namespace Morvek::SchemaFields {

inline Def::DEF_MAP_FIELD Text(const char* name, size_t offset)
{
    return Def::DefGenField(name, Def::DT_STRING, offset, Def::DefPtrValue(Def::kDefEmptyString));
}
inline Def::DEF_MAP_FIELD Int(const char* name, size_t offset, int value)
{
    return Def::DefGenField(name, Def::DT_INT, offset, Def::DefIntValue(value));
}
inline Def::DEF_MAP_FIELD Real(const char* name, size_t offset, float value)
{
    return Def::DefGenField(name, Def::DT_FLOAT, offset, Def::DefFloatValue(value));
}
inline Def::DEF_MAP_FIELD Flag(const char* name, size_t offset, int value) { return Def::DefGenField(name, Def::DT_BOOL, offset, value); }
inline Def::DEF_MAP_FIELD Crc(const char* name, size_t offset) { return Def::DefGenField(name, Def::DT_CRC, offset); }
inline Def::DEF_MAP_FIELD Choice(const char* name, size_t offset, const Def::SymbolMap* map, int value = 0)
{
    return Def::DefGenField(name, Def::DT_INT, offset, Def::DefIntValue(value), Def::DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(map));
}
inline Def::DEF_MAP_FIELD Flags(const char* name, size_t offset, const Def::SymbolMap* map)
{
    return Def::DefGenField(name, Def::DT_INT, offset, 0, Def::DEF_FIELD_FLAGS, reinterpret_cast<uintptr_t>(map));
}
inline Def::DEF_MAP_FIELD AssetLink(const char* name, size_t offset, uint32_t assetType)
{
    Def::DEF_MAP_FIELD f = Def::DefGenField(name, Def::DT_ASSET, offset);
    f.mAssetType = assetType;
    return f;
}
inline Def::DEF_MAP_FIELD Table(const char* name, size_t offset, size_t countOffset, Def::DefTypeHandle element)
{
    return Def::DefGenField(name, Def::DT_VARIABLE_ARRAY, offset, 0, 0, 0, countOffset, element);
}

} // namespace Morvek::SchemaFields
