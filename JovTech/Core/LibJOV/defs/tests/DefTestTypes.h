/*
 * Supplies structs and builders for describing definition types by hand: Field describes one
 * member, EndField closes the array, and MakeType wraps it, keeping only the array's pointer, so
 * the array must outlive the returned DEF_MAP.
 */
#pragma once
// Small compiled-in types for the definition tests, laid out the way
// generated registration code lays them out (natural C++ structs).

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstddef>
#include <cstdint>

namespace deftest {

using namespace Def;

struct Item {
    char* mName;
    int32_t mValue;
};

struct Holder {
    int32_t mCount;
    float mScale;
    char* mLabel;
    uint8_t mFlag;
    uint8_t mSmall;
    int16_t mShort;
    uint32_t mNameCount;
    char** mNames;
    uint32_t mItemCount;
    DefBlockArrayItem* mItems;
    uint32_t mInlineCount;
    Item* mInline;
    float mPosition[4];
};

inline DEF_MAP_FIELD Field(const char* name, DefTypeHandle type, int32_t offset, DefValue def = 0, int32_t aux = 0, DefTypeHandle sub = 0)
{
    return DEF_MAP_FIELD{offset, name, type, aux, sub, 0, kDefNoAssetType, def, 0, 0, nullptr, nullptr};
}

inline DEF_MAP_FIELD EndField() { return DEF_MAP_FIELD{-1, nullptr, 0, 0, 0, 0, kDefNoAssetType, 0, 0, 0, nullptr, nullptr}; }

inline DEF_MAP MakeType(const char* typeName, const char* name, uint32_t size, DEF_MAP_FIELD* fields)
{
    // Members not set below, such as the base type, start out empty.
    DEF_MAP m{};
    m.mTypeName = typeName;
    m.mDefinitionName = name;
    m.mFields = fields;
    m.mDefinitionSize = size;
    // Zero is the id of ASSET_TYPE_ANY, so having no asset type must be stated.
    m.mAssetType = kDefNoAssetType;
    return m;
}

} // namespace deftest
