/*
 * Gives access by name and index to the fields of a live definition block. A lookup that fails
 * yields an empty handle, on which further lookups fail quietly too, so a chain needs no test in
 * between. Handles of arrays and maps keep their owning block and can add, remove or replace
 * elements. They also cache the element count and data pointer, so a second handle on the same
 * array is out of date once the first one changes it.
 */
#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefPath.h"

#include <cstdio>
#include <cstring>

namespace Def {

namespace {

bool Walkable(DefTypeHandle kind)
{
    return kind == DT_VARIABLE_ARRAY || kind == DT_FIXED_ARRAY || kind == DT_BLOCK_ARRAY || kind == DT_ATTRIB_MAP;
}

// Gives a lookup its final form. Clearing mBlock on anything but a container makes the editing
// calls refuse it, and makes FieldHandle::find resolve from the data and kind instead of the
// owning block and field.
FieldHandle Finish(FieldHandle h, bool resolved)
{
    if (!resolved)
        return FieldHandle();
    if (!Walkable(h.mKind))
        h.mBlock = nullptr;
    return h;
}

// Copies one element of a variable or fixed array into its slot, owning
// what it points to.
void CopyElement(void* slot, const void* source, DefTypeHandle sub)
{
    // A text is duplicated and a structure deep-copied, so the slot does not share them with the
    // source; other kinds are plain bytes.
    if (sub == DT_STRING) {
        const char* text;
        std::memcpy(&text, source, sizeof text);
        DefDeepCopyString(static_cast<char**>(slot), text);
    } else if (DefIsStructure(sub)) {
        DefDeepCopyInto(slot, source, sub, true);
    } else {
        std::memcpy(slot, source, DefTypeSize(sub));
    }
}

} // namespace

// An unknown type name gives a handle without a block, and find on it returns an empty handle.
BlockHandle BlockHandle::newDef(const char* typeName)
{
    BlockHandle h;
    h.mType = DefTypeFromName(typeName);
    if (h.mType)
        h.mBlock = DefinitionNewBlock(h.mType, true);
    return h;
}

FieldHandle BlockHandle::find(const char* name) const
{
    if (!mBlock || !mType || !name)
        return FieldHandle();
    // The resolve fills h, so it runs before h is handed on: arguments of one
    // call are evaluated in no fixed order.
    FieldHandle h;
    // A name containing a slash gives an empty handle here even if the path resolves; deeper
    // fields are reached by chaining find calls.
    const bool resolved = DefResolvePath(mBlock, mType, name, h) && h.mField && !std::strchr(name, '/');
    return Finish(h, resolved);
}

FieldHandle FieldHandle::find(const char* name) const
{
    if (mKind == 0 || !name)
        return FieldHandle();
    FieldHandle h;
    // Containers resolve the name within their field; other handles treat their own data as the
    // block to search.
    const bool resolved = mBlock && mField ? DefResolveInField(mBlock, mField, name, h) : mData && DefResolvePath(mData, mKind, name, h);
    return Finish(h, resolved);
}

FieldHandle FieldHandle::find(int number) const
{
    // Attribute tag ids are CRCs: written unsigned so that every id reads back.
    char text[16];
    // The id 0x80000001 arrives as the int -2147483647 and is written as 2147483649.
    if (mKind == DT_ATTRIB_MAP)
        std::snprintf(text, sizeof text, "%u", unsigned(number));
    else
        std::snprintf(text, sizeof text, "%d", number);
    return find(text);
}

// Positions count from 0, and one outside the container gives an empty handle. A map position is
// first turned into its tag id, then looked up like a name.
FieldHandle FieldHandle::at(int index) const
{
    if (index < 0)
        return FieldHandle();
    if (mKind == DT_ATTRIB_MAP) {
        const AttribMap* map = static_cast<const AttribMap*>(mData);
        if (!map || index >= map->mCount)
            return FieldHandle();
        char text[16];
        std::snprintf(text, sizeof text, "%u", AttribMapTagAt(*map, index));
        return find(text);
    }
    if (!Walkable(mKind) || !mField || uint32_t(index) >= mCount || !mData)
        return FieldHandle();
    FieldHandle h = *this;
    h.mIndex = index;
    if (mKind == DT_BLOCK_ARRAY) {
        // Each item carries its own type, so handles from one block array can differ in kind.
        const DefBlockArrayItem& item = static_cast<const DefBlockArrayItem*>(mData)[index];
        h.mKind = item.mType;
        h.mData = item.mBlock;
    } else {
        const DefTypeHandle sub = mField->mhSubDefinitionType;
        h.mKind = sub;
        // With elements of 12 bytes, index 2 starts at byte 24.
        h.mData = static_cast<char*>(mData) + size_t(index) * DefTypeSize(sub);
    }
    return Finish(h, true);
}

// On a map the number is a tag id, on an array a position.
FieldHandle FieldHandle::operator[](int i) const { return mKind == DT_ATTRIB_MAP ? find(i) : at(i); }

FieldHandle FieldHandle::add()
{
    if (!mBlock || !mField || (mKind != DT_VARIABLE_ARRAY && mKind != DT_BLOCK_ARRAY))
        return FieldHandle();
    if (mKind == DT_VARIABLE_ARRAY)
        DefinitionVariableArrayAddItem(mBlock, mField, -1);
    else
        DefinitionBlockArrayAddItem(mBlock, mField, -1, mField->mhSubDefinitionType, nullptr);
    // Read again so that this handle follows the field's present storage. If the array is still
    // empty, at(-1) gives an empty handle.
    mCount = DefArrayCount(mBlock, mField);
    mData = DefArrayData(mBlock, mField);
    return at(int(mCount) - 1);
}

template <>
FieldHandle FieldHandle::add<int>(const int& value)
{
    FieldHandle h = add();
    if (!h.mData)
        return h;
    switch (h.mKind) {
    // Values are cut to the element's width: 300 stored in a byte becomes 44.
    case DT_BYTE: *static_cast<uint8_t*>(h.mData) = uint8_t(value); break;
    case DT_SHORT: *static_cast<uint16_t*>(h.mData) = uint16_t(value); break;
    case DT_INT:
    case DT_ASSET:
    case DT_CRC: *static_cast<int32_t*>(h.mData) = value; break;
    default: break;  // other kinds keep the element's default
    }
    return h;
}

// On anything but a block array this falls back to add(), and the type and block given are
// ignored.
FieldHandle FieldHandle::addItem(DefTypeHandle type, void* block)
{
    if (mKind != DT_BLOCK_ARRAY)
        return add();
    if (!mBlock || !mField || !type)
        return FieldHandle();
    DefinitionBlockArrayAddItem(mBlock, mField, -1, type, block);
    mCount = DefArrayCount(mBlock, mField);
    mData = DefArrayData(mBlock, mField);
    return at(int(mCount) - 1);
}

FieldHandle FieldHandle::insert(const char* tagName)
{
    if (mKind != DT_ATTRIB_MAP || !mData || !tagName)
        return FieldHandle();
    const uint32_t tag = GetAttribTagId(tagName);
    if (tag == 0xFFFFFFFFu)
        return FieldHandle();
    AttribMap& map = *static_cast<AttribMap*>(mData);
    // A tag already in the map keeps its value, so inserting twice does no harm.
    if (!AttribMapContains(map, tag))
        AttribMapSetDefault(map, tag);
    return find(tagName);
}

void FieldHandle::remove(int index, bool freeContents)
{
    if (mKind == DT_ATTRIB_MAP && mData) {
        AttribMap& map = *static_cast<AttribMap*>(mData);
        // Maps remove by tag, so the position is translated first; one outside the map is ignored.
        if (index >= 0 && index < map.mCount)
            AttribMapRemove(map, AttribMapTagAt(map, index));
        return;
    }
    if (!mBlock || !mField)
        return;
    if (mKind == DT_VARIABLE_ARRAY)
        DefArrayRemoveElement(mBlock, mField, index);
    else if (mKind == DT_BLOCK_ARRAY)
        DefinitionBlockArrayRemoveItem(mBlock, mField, index, freeContents);
    else
        return;
    mCount = DefArrayCount(mBlock, mField);
    mData = DefArrayData(mBlock, mField);
}

// Replaces the container's whole contents. The field is reset before source is read, so source
// must not point into that field. A count of 0 leaves the field as the reset left it, and a
// negative one changes nothing.
void FieldHandle::setArray(const void* source, int count)
{
    if (!Walkable(mKind) || !mBlock || !mField || count < 0)
        return;
    const DEF_MAP_FIELD* f = mField;
    void* block = mBlock;
    DefResetField(block, f);
    switch (mKind) {
    case DT_VARIABLE_ARRAY: {
        DefinitionVariableArrayInitToSize(block, f, count);
        const DefTypeHandle sub = f->mhSubDefinitionType;
        const size_t stride = DefTypeSize(sub);
        // Without a source the new elements keep the values they were created with.
        for (int i = 0; source && i < count; ++i)
            CopyElement(static_cast<char*>(DefArrayData(block, f)) + size_t(i) * stride,
                        static_cast<const char*>(source) + size_t(i) * stride, sub);
        mCount = DefArrayCount(block, f);
        mData = DefArrayData(block, f);
        return;
    }
    case DT_FIXED_ARRAY: {
        // A fixed array keeps its size: only the elements given are copied.
        const DefTypeHandle sub = f->mhSubDefinitionType;
        const size_t stride = DefTypeSize(sub);
        // Three slots given 5 elements take the first 3; given 2, the third keeps its reset value.
        const uint32_t n = uint32_t(count) < f->mItemInfo ? uint32_t(count) : uint32_t(f->mItemInfo);
        for (uint32_t i = 0; source && i < n; ++i)
            CopyElement(static_cast<char*>(DefFieldPtr(block, f)) + i * stride, static_cast<const char*>(source) + i * stride, sub);
        mCount = uint32_t(f->mItemInfo);
        mData = DefFieldPtr(block, f);
        return;
    }
    case DT_BLOCK_ARRAY: {
        const auto* items = static_cast<const DefBlockArrayItem*>(source);
        for (int i = 0; i < count; ++i) {
            // Without a source, count items of the field's own element type are added with no
            // block passed. Otherwise each block is deep-copied, so the source keeps its own.
            const DefTypeHandle type = items ? items[i].mType : f->mhSubDefinitionType;
            void* copy = items && items[i].mBlock ? DefinitionNewDeepCopyBlock(items[i].mBlock, type, true) : nullptr;
            DefinitionBlockArrayAddItem(block, f, -1, type, copy);
        }
        mCount = DefArrayCount(block, f);
        mData = DefArrayData(block, f);
        return;
    }
    case DT_ATTRIB_MAP: {
        AttribMap& map = *static_cast<AttribMap*>(DefFieldPtr(block, f));
        const auto* pairs = static_cast<const AttribTagValuePair*>(source);
        // The value kind is looked up from each tag, as the pairs hold only a tag and its value.
        for (int i = 0; pairs && i < count; ++i)
            AttribMapSetValue(map, GetAttribTagDefType(pairs[i].mTag), pairs[i].mTag, pairs[i].mValue, true);
        mCount = uint32_t(map.mCount);
        mData = &map;
        return;
    }
    default: return;
    }
}

} // namespace Def
