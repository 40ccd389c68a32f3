#pragma once
// Handles for walking and editing definition fields by name: a BlockHandle
// names a block of a type; a FieldHandle says where one value, array,
// block array or attribute map is and what kind it has. Handles of the wrong
// kind come back empty rather than failing. Lookups by name and path are
// those of DefPath.h.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstdint>

namespace Def {

struct AttribMap;

struct FieldHandle {
    bool mCreateMissing = false;           // set before resolving: a missing attribute is not read as its default
    void* mBlock = nullptr;                // the block that holds the field
    const DEF_MAP_FIELD* mField = nullptr;
    void* mData = nullptr;                 // the value, the array's elements, or the attribute map
    DefTypeHandle mKind = 0;               // 3, 4, 10 and 105 can be walked further
    AttribMap* mMap = nullptr;             // for attribute values
    int32_t mTag = -1;                     // for attribute values
    int32_t mIndex = -1;                   // element index (attribute entries: position)
    uint32_t mCount = 0;                   // element count, for arrays and their elements

    bool IsEmpty() const { return mKind == 0; }
    FieldHandle find(const char* name) const;       // a field, element or tag inside this one
    FieldHandle find(int number) const;             // the number written in decimal as the name
    FieldHandle at(int index) const;                // element i; attribute maps: entry i
    FieldHandle operator[](int i) const;            // attribute maps: tag id i; else at(i)
    FieldHandle add();                               // a new last element with defaults
    template <class V>
    FieldHandle add(const V& value);                 // a new last element holding value (int: byte, short, int, asset, CRC kinds)
    FieldHandle addItem(DefTypeHandle type, void* block);  // block arrays: appends {type, block}; else add()
    FieldHandle insert(const char* tagName);         // attribute maps: an entry for the tag
    void remove(int index, bool freeContents);
    void setArray(const void* source, int count);
};

struct BlockHandle {
    DefTypeHandle mType = 0;
    void* mBlock = nullptr;

    static BlockHandle newDef(const char* typeName);  // a new block with its defaults; its Create callback runs
    FieldHandle find(const char* name) const;       // keeps its block only for kinds 3, 4, 10, 105
    FieldHandle operator[](const char* name) const { return find(name); }
};

template <>
FieldHandle FieldHandle::add<int>(const int& value);

} // namespace Def
