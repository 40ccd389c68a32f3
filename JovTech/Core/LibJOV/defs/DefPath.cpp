/*
 * Walks a path one segment at a time by mutual recursion: InBlock finds the field, ThroughField
 * picks a walker for the field's kind, and the array, block array and attribute walkers hand the
 * rest of the path back to InBlock when what they reached is a structure. The FieldHandle is the
 * state shared by these steps and is filled along the way, so after a false return it can hold
 * partial results. DefSetValueByPath relies on this: a failed walk can still tell it the map, tag
 * and kind of an attribute that has no entry yet.
 */
#include "JovTech/Core/LibJOV/defs/DefPath.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefBytes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Def {

namespace {

// The first segment of a path and the rest after its '/'. A segment that
// does not fit the buffer names nothing.
struct Segment {
    char text[kDefPathSegmentBytes];
    const char* rest;
    bool ok;

    explicit Segment(const char* path)
    {
        const char* slash = std::strchr(path, '/');
        const size_t n = slash ? size_t(slash - path) : std::strlen(path);
        // Strictly less keeps one byte for the terminating zero, so a segment of up to 1035
        // characters fits.
        ok = n < sizeof text;
        if (ok) {
            std::memcpy(text, path, n);
            text[n] = 0;
        } else {
            text[0] = 0;
        }
        // Without a slash, rest points at the path's own terminating zero, so callers test *rest
        // without a null check. "a/b" leaves "b"; "a" and "a/" both leave an empty rest.
        rest = slash ? slash + 1 : path + n;
    }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Text that merely begins with a number is accepted, so "12x" gives 12. A minus sign is read too,
// which is why the callers test for a negative index.
bool ParseIndex(const char* text, int* index) { return std::sscanf(text, "%d", index) == 1; }

bool InBlock(void* block, DefTypeHandle type, const char* path, FieldHandle& h);

void Leaf(FieldHandle& h, DefTypeHandle kind, void* data)
{
    h.mKind = kind;
    h.mData = data;
}

// Serves variable and fixed arrays alike; the caller supplies the count and the address of the
// first element. With no path left the array itself is named, even when it has no elements.
bool InArray(const DEF_MAP_FIELD* f, uint32_t count, void* elements, const char* rest, FieldHandle& h)
{
    if (!*rest) {
        Leaf(h, f->mhDefinitionType, elements);
        h.mCount = count;
        return true;
    }
    const Segment seg(rest);
    if (!seg.ok)
        return false;
    // The key is tried before the index. With keys "2", "1", "0" the segment "2" therefore names
    // element 0, not element 2.
    int index = DefFindElementByKey(f, count, elements, seg.text);
    if (index < 0 && (!ParseIndex(seg.text, &index) || index < 0))
        return false;
    if (uint32_t(index) >= count || !elements)
        return false;
    const DefTypeHandle sub = f->mhSubDefinitionType;
    void* element = static_cast<char*>(elements) + size_t(index) * DefTypeSize(sub);
    // More path is only valid when the element is a structure, whose address then serves as the
    // block for the next step.
    if (*seg.rest)
        return DefIsStructure(sub) && InBlock(element, sub, seg.rest, h);
    Leaf(h, sub, element);
    h.mIndex = index;
    h.mCount = count;
    return true;
}

// Unlike InArray, the kind of an element comes from the item itself, since each item carries its
// own type and block pointer.
bool InBlockArray(void* block, const DEF_MAP_FIELD* f, const char* rest, FieldHandle& h)
{
    const uint32_t count = DefArrayCount(block, f);
    DefBlockArrayItem* items = DefBlockArrayItems(block, f);
    if (!*rest) {
        Leaf(h, DT_BLOCK_ARRAY, items);
        h.mCount = count;
        return true;
    }
    const Segment seg(rest);
    if (!seg.ok)
        return false;
    int index = DefFindBlockArrayItemByKey(f, count, items, seg.text);
    if (index < 0 && (!ParseIndex(seg.text, &index) || index < 0))
        return false;
    if (uint32_t(index) >= count)
        return false;
    const DefBlockArrayItem& item = items[index];
    // An item with a null block can still be named as the last segment, giving a handle with null
    // data, but nothing inside it can be reached.
    if (*seg.rest)
        return item.mBlock && InBlock(item.mBlock, item.mType, seg.rest, h);
    Leaf(h, item.mType, item.mBlock);
    h.mIndex = index;
    h.mCount = count;
    return true;
}

bool InAttribMap(AttribMap* map, const char* rest, FieldHandle& h)
{
    if (!*rest) {
        Leaf(h, DT_ATTRIB_MAP, map);
        return true;
    }
    const Segment seg(rest);
    if (!seg.ok)
        return false;
    uint32_t tag;
    // A leading digit makes the segment a tag number: "0x1F" and "31" both give tag 31. The whole
    // segment must be digits of its base, and the tag must be registered.
    if (IsDigit(seg.text[0])) {
        const bool hex = seg.text[0] == '0' && seg.text[1] == 'x';
        char* end = nullptr;
        tag = uint32_t(std::strtoul(seg.text + (hex ? 2 : 0), &end, hex ? 16 : 10));
        if (*end || !AttribTagExists(tag))
            return false;
    } else {
        tag = GetAttribTagId(seg.text);
        if (tag == kNoAttribTag)
            return false;
    }
    const AttribTagSpec* tagSpec = FindAttribTagSpec(tag);
    if (!tagSpec)
        return false;
    const DefTypeHandle kind = tagSpec->mhDefinitionType;
    const bool nested = DefIsStructure(kind);
    int entry = -1;
    for (int i = 0; i < map->mCount; ++i)
        if (map->mTagValues[i].mTag == tag) {
            entry = i;
            break;
        }
    // Set before the outcome is known, because DefSetValueByPath needs the map and tag even when
    // this function returns false.
    h.mMap = map;
    h.mTag = int32_t(tag);
    h.mIndex = entry;
    if (entry >= 0) {
        AttribTagValuePair& pair = map->mTagValues[entry];
        // A simple value lives in the entry, so the handle points at the slot. A structure's entry
        // holds a pointer instead, and the handle gets the block it points to.
        if (!nested) {
            if (*seg.rest)
                return false;
            Leaf(h, kind, &pair.mValue);
            return true;
        }
        void* value = reinterpret_cast<void*>(pair.mValue);
        if (!*seg.rest) {
            Leaf(h, kind, value);
            return true;
        }
        return value && InBlock(value, kind, seg.rest, h);
    }
    // For a missing attribute the result is false, yet mKind is set when the tag is the last
    // segment. That pair is how the caller learns that an entry can be added. A path going deeper
    // leaves mKind unset, since there is no block to enter.
    if (h.mCreateMissing) {
        if (!*seg.rest)
            h.mKind = kind;  // the caller adds the entry
        return false;
    }
    // The tag's default stands in, read-only.
    if (!nested) {
        if (*seg.rest)
            return false;
        Leaf(h, kind, const_cast<DefValue*>(&tagSpec->mDefaultValue));
        return true;
    }
    void* def = reinterpret_cast<void*>(tagSpec->mDefaultValue);
    if (!*seg.rest) {
        Leaf(h, kind, def);
        return true;
    }
    return def && InBlock(def, kind, seg.rest, h);
}

bool ThroughField(void* block, const DEF_MAP_FIELD* f, const char* rest, FieldHandle& h)
{
    void* at = DefFieldPtr(block, f);
    switch (f->mhDefinitionType) {
    case DT_VARIABLE_ARRAY: return InArray(f, DefArrayCount(block, f), DefArrayData(block, f), rest, h);
    // A fixed array lies inside the block itself, so its elements start at the field's address and
    // its count comes from the field record, not from a count word.
    case DT_FIXED_ARRAY: return InArray(f, uint32_t(f->mItemInfo), at, rest, h);
    case DT_BLOCK_ARRAY: return InBlockArray(block, f, rest, h);
    case DT_ATTRIB_MAP: return InAttribMap(static_cast<AttribMap*>(at), rest, h);
    default: break;
    }
    if (DefIsStructure(f->mhDefinitionType))
        return InBlock(at, f->mhDefinitionType, rest, h);
    if (*rest)
        return false;
    Leaf(h, f->mhDefinitionType, at);
    return true;
}

const DEF_MAP_FIELD* FindField(DefTypeHandle type, const char* name)
{
    // A segment starting with a digit or a minus sign is taken as a CRC and is not compared as a
    // name. The comparison is signed, so a CRC of 4294967295 is written "-1".
    const bool byCrc = name[0] == '-' || IsDigit(name[0]);
    const int32_t crc = byCrc ? int32_t(std::strtol(name, nullptr, 10)) : 0;
    for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f) {
        if (byCrc ? int32_t(NameCrc(f->mFieldName)) == crc : std::strcmp(f->mFieldName, name) == 0)
            return f;
    }
    return nullptr;
}

bool InBlock(void* block, DefTypeHandle type, const char* path, FieldHandle& h)
{
    // Tested before the null check: an empty path names the block itself and succeeds even when
    // the block is null, so callers must check mData before reading.
    if (!*path) {
        Leaf(h, type, block);
        return true;
    }
    if (!block)
        return false;
    h.mBlock = block;
    h.mMap = nullptr;  // what was passed on the way names no element or tag any more
    h.mTag = -1;
    h.mIndex = -1;
    const Segment seg(path);
    if (!seg.ok)
        return false;
    const DEF_MAP_FIELD* f = FindField(type, seg.text);
    if (!f)
        return false;
    h.mField = f;
    return ThroughField(block, f, seg.rest, h);
}

// The key field of an element type: its first stored field with KEY, when
// that is a STRING or CRC field.
const DEF_MAP_FIELD* KeyField(DefTypeHandle elementType)
{
    if (!DefIsStructure(elementType) || elementType <= kDefLastBuiltinKind)
        return nullptr;
    for (const DEF_MAP_FIELD* f = DefGetFieldList(elementType); !DefFieldIterAtEnd(f); ++f)
        if (f->mFieldFlags & DEF_FIELD_KEY)
            return f->mhDefinitionType == DT_STRING || f->mhDefinitionType == DT_CRC ? f : nullptr;
    return nullptr;
}

// A CRC key is compared with the hash of the segment, so the path holds the original text rather
// than the number. A null string key matches nothing.
bool KeyMatches(const void* element, const DEF_MAP_FIELD* key, const char* segment)
{
    const void* at = static_cast<const char*>(element) + key->mOffset;
    if (key->mhDefinitionType == DT_STRING) {
        const char* text = DefLoad<const char*>(at);
        return text && std::strcmp(text, segment) == 0;
    }
    return DefLoad<uint32_t>(at) == NameCrc(segment);
}

// Whether a value of one kind may be written into a slot of another.
bool KindsAgree(DefTypeHandle slot, DefTypeHandle value)
{
    // Numbers for short and byte slots are passed as int, asset or CRC kinds; a value labelled
    // DT_SHORT or DT_BYTE is refused.
    const bool number = value == DT_INT || value == DT_ASSET || value == DT_CRC;
    switch (slot) {
    case DT_INT:
    case DT_ASSET:
    case DT_CRC:
    case DT_SHORT:
    case DT_BYTE: return number;
    case DT_FLOAT:
    case DT_STRING:
    case DT_BOOL: return value == slot;
    default: return value == slot && DefIsStructure(slot);
    }
}

} // namespace

int DefFindElementByKey(const DEF_MAP_FIELD* arrayField, uint32_t count, const void* elements, const char* segment)
{
    const DefTypeHandle sub = arrayField->mhSubDefinitionType;
    const DEF_MAP_FIELD* key = KeyField(sub);
    if (!key || !elements)
        return -1;
    const size_t stride = DefTypeSize(sub);
    // When several elements have the same key, the lowest index wins.
    for (uint32_t i = 0; i < count; ++i)
        if (KeyMatches(static_cast<const char*>(elements) + i * stride, key, segment))
            return int(i);
    return -1;
}

int DefFindBlockArrayItemByKey(const DEF_MAP_FIELD* arrayField, uint32_t count, const DefBlockArrayItem* items, const char* segment)
{
    const DEF_MAP_FIELD* key = KeyField(arrayField->mhSubDefinitionType);
    if (!key || !items)
        return -1;
    // The key's place comes from the declared element type. A four-byte key at offset 8 gives 12,
    // so an item whose type is smaller than 12 bytes is passed over.
    const size_t keyEnd = size_t(key->mOffset) + DefTypeSize(key->mhDefinitionType);
    for (uint32_t i = 0; i < count; ++i) {
        // An item of another type is only read when the key lies inside it.
        if (items[i].mBlock && DefIsStructure(items[i].mType) && DefTypeSize(items[i].mType) >= keyEnd &&
            KeyMatches(items[i].mBlock, key, segment))
            return int(i);
    }
    return -1;
}

bool DefResolveInField(void* block, const DEF_MAP_FIELD* field, const char* path, FieldHandle& handle)
{
    if (!block || !field)
        return false;
    // Only these two are set before the walk. mMap, mTag and mIndex keep what the handle held
    // unless the walk replaces them, so start with a fresh handle.
    handle.mBlock = block;
    handle.mField = field;
    return ThroughField(block, field, path ? path : "", handle);
}

bool DefResolvePath(void* block, DefTypeHandle type, const char* path, FieldHandle& handle)
{
    if (!path)
        path = "";
    // An attribute map has no field list, so it cannot start in InBlock; mBlock and mField stay
    // unset when the path ends at one of its own tags.
    if (type == DT_ATTRIB_MAP)
        return block && InAttribMap(static_cast<AttribMap*>(block), path, handle);
    return InBlock(block, type, path, handle);
}

float DefGetFloatByPath(void* block, DefTypeHandle type, const char* path)
{
    FieldHandle h;
    if (!DefResolvePath(block, type, path, h) || !h.mData)
        return 0.0f;
    // The bytes are read as a float whatever kind the handle reports, so the path must name a
    // float.
    return DefLoad<float>(h.mData);
}

bool DefSetValueByPath(void* block, DefTypeHandle type, const char* path, DefTypeHandle kind, DefValue value)
{
    FieldHandle h;
    h.mCreateMissing = true;
    // A false result is not final here; the attribute case below is decided by the handle's
    // contents.
    const bool resolved = DefResolvePath(block, type, path, h);
    // A value of another kind never reaches a slot: a number stored where a
    // pointer belongs would later be freed.
    if (h.mKind == 0 || !KindsAgree(h.mKind, kind))
        return false;
    // InBlock clears mMap when the path goes on inside an attribute's structure, so this branch is
    // taken only when the tag itself was the last segment.
    if (h.mMap && h.mTag != -1) {  // an attribute, present or missing
        AttribMapSetValue(*h.mMap, h.mKind, uint32_t(h.mTag), value, false);
        return true;
    }
    if (!resolved || !h.mData)
        return false;
    switch (h.mKind) {
    case DT_INT:
    case DT_ASSET:
    case DT_CRC:
    case DT_FLOAT: DefStore<uint32_t>(h.mData, uint32_t(value)); return true;
    case DT_STRING:
        DefSetStringField(static_cast<char**>(h.mData), kNoAttribTag, h.mField, reinterpret_cast<const char*>(value));
        return true;
    case DT_BOOL: DefStore<uint8_t>(h.mData, value != 0 ? 1 : 0); return true;
    case DT_SHORT: DefStore<uint16_t>(h.mData, uint16_t(value)); return true;
    case DT_BYTE: DefStore<uint8_t>(h.mData, uint8_t(value)); return true;
    default: break;
    }
    // What remains are structures, for which value is the address of the source block.
    if (!value)
        return false;
    if (kind > kDefLastBuiltinKind)
        DefDeepCopyInto(h.mData, reinterpret_cast<const void*>(value), kind, true);
    else
        std::memcpy(h.mData, reinterpret_cast<const void*>(value), DefTypeSize(kind));
    return true;
}

} // namespace Def
