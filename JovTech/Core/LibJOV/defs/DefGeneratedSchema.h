#pragma once
// Compiled-in schema registration: every definition schema a module is
// built against comes with a table of its static records (asset types,
// symbol maps, attribute classes and groups, parts, definition types), and
// one registration routine per schema hands them to the definition system
// at start-up, before any schema file is read. Registration is idempotent:
// a symbol map name, a part id or a type name registered before keeps its
// first record.

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefSchemaTools.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <cstddef>
#include <cstdint>

namespace Def {

struct DefSchemaSymbols {
    const char* mEnumName;   // null ends a list
    const SymbolMap* mMap;
};

// The tables of one schema; every list is ended by a null entry, and a null
// list is an empty one. Registration runs in the order of the members:
// asset types (stamped with mHash), symbol maps, tag classes, tag groups
// with their tags, relationships, parts, definition types.
struct DefGeneratedSchema {
    uint32_t mHash = 0;                           // written into each asset type's mSchemaStamp
    DEF_ASSET* const* mAssets = nullptr;
    const DefSchemaSymbols* mSymbols = nullptr;
    AttribTagClass* const* mClasses = nullptr;
    AttribTagGroup* const* mGroups = nullptr;
    DEF_Relationship* const* mRelationships = nullptr;
    DEF_Part* const* mParts = nullptr;            // a part registered before keeps its first record
    const char* mPartTypeName = nullptr;          // the type of the parts whose record names none ("DT_MARKER_SPEC")
    DEF_MAP* const* mTypes = nullptr;             // element types before the types that contain them
    const char* const* mSharedTypes = nullptr;    // types of other modules the schema refers to, by name
};

void RegisterGeneratedSchema(const DefGeneratedSchema& schema);

// Builders of the static records of generated tables.
inline DEF_MAP_FIELD DefGenField(const char* name, DefTypeHandle type, size_t offset, DefValue def = 0, uint32_t flags = 0,
                                 uintptr_t itemInfo = 0, size_t auxOffset = 0, DefTypeHandle subType = 0)
{
    return DEF_MAP_FIELD{int32_t(offset), name, type, int32_t(auxOffset), subType, itemInfo, kDefNoAssetType, def, flags, 0, nullptr, nullptr};
}

inline DEF_MAP_FIELD DefGenEndField() { return DEF_MAP_FIELD{-1, nullptr, 0, 0, 0, 0, kDefNoAssetType, 0, 0, 0, nullptr, nullptr}; }

inline DEF_MAP DefGenType(const char* typeName, const char* name, size_t size, DEF_MAP_FIELD* fields, uint32_t assetType = kDefNoAssetType)
{
    DEF_MAP m{};
    m.mTypeName = typeName;
    m.mDefinitionName = name;
    m.mFields = fields;
    m.mDefinitionSize = uint32_t(size);
    m.mAssetType = assetType;
    return m;
}

} // namespace Def
