#pragma once
// Attribute maps: the open-ended attribute set of an entity or a block, a
// list of (tag, value) entries in insertion order, one per tag. A tag is the
// NameCrc of the attribute's name; its description (registered in groups)
// fixes the value's kind and default. A tag the map lacks reads as its
// default. Values are pointer-width words (see DefTypes.h).

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <cstdint>

namespace Def {

constexpr uint32_t kAttribValueOwned = 0x1;  // the entry's value is released with it
constexpr uint32_t kNoAttribTag = 0xFFFFFFFFu; // no tag: unregistered names, fields without one

struct AttribTagValuePair {
    uint32_t mTag;
    uint32_t mFlags;
    DefValue mValue;  // number, string pointer or block pointer, by the tag's kind
};

struct AttribMap {
    int32_t mCount;
    AttribTagValuePair* mTagValues;  // exactly mCount entries
};

struct AttribTagGroup;

struct AttribTagSpec {
    uint32_t mTag;                   // NameCrc(mTagName); 0 ends a group's list
    const char* mTagName;            // null for a tag known only by its CRC
    DefTypeHandle mhDefinitionType;
    DefValue mDefaultValue;          // number, string, or default block (null: none)
    uint32_t mAssetType;             // ASSET tags: kDefNoAssetType none, 0 any
    uint32_t mFieldFlags;
    const SymbolMap* mSymbols;
    const char* mDoc;
    const char* mExtra;
    AttribTagGroup* mGroup;          // set when registered
};

struct AttribTagGroup {
    uint32_t mTagGroup;              // NameCrc(mTagGroupId)
    const char* mTagGroupId;
    const char* mGroupName;
    uint32_t mKeyTag;
    uint32_t mTagClasses[4];         // 0 where none
    AttribTagSpec* mTagSpecs;        // ended by an entry whose mTag is 0
    uint32_t mFlags;                 // type flags
    const char* mGameClass;
    const char* mAccessor;
    Manip* mManips;
};

struct AttribTagClass {
    uint32_t mTagClass;              // NameCrc(mTagClassId)
    const char* mTagClassId;
    const char* mClassName;
};

// Registry.
void RegisterAttribTagClass(AttribTagClass* tagClass);
void RegisterAttribTagGroup(AttribTagGroup* group);          // a tag's first registration stays
const AttribTagSpec* FindAttribTagSpec(uint32_t tag);        // tags 0 and -1 are never found
bool AttribTagExists(uint32_t tag);
uint32_t GetAttribTagId(const char* name);                   // -1 when not registered
DefTypeHandle GetAttribTagDefType(uint32_t tag);             // 0 when not registered
DefValue GetAttribTagDefault(uint32_t tag);
uint32_t GetAttribTagFlags(uint32_t tag);
AttribTagGroup* FindAttribTagGroup(uint32_t groupCrc);
AttribTagClass* FindAttribTagClass(uint32_t classCrc);
void AttribTagValueRelease(uint32_t tag, DefValue value);    // frees an owned string or block unless it is the default
void ClearAttribTagRegistries();                             // forgets every class, group and tag (frees nothing)
template <class Fn>
void ForEachAttribTagGroup(Fn fn);                           // fn(AttribTagGroup*), registry slot order
template <class Fn>
void ForEachAttribTagClass(Fn fn);

// Maps.
void DefInitAttribMap(AttribMap& map);
void DefAttribMapClear(AttribMap& map);                      // releases owned values and the entries
AttribTagValuePair* AttribMapFind(AttribMap& map, uint32_t tag);
bool AttribMapContains(const AttribMap& map, uint32_t tag);
uint32_t AttribMapTagAt(const AttribMap& map, int index);    // -1 outside the entries

DefValue AttribMapGetValue(const AttribMap& map, uint32_t tag);  // entry, else default, else 0
int32_t AttribMapGetInt(const AttribMap& map, uint32_t tag);
const char* AttribMapGetString(const AttribMap& map, uint32_t tag);
void* AttribMapGetDef(const AttribMap& map, DefTypeHandle type, uint32_t tag);  // type not used
float AttribMapGetFloat(const AttribMap& map, uint32_t tag);
bool AttribMapGetBool(const AttribMap& map, uint32_t tag);
void* AttribMapGetDefTypeChecked(const AttribMap& map, DefTypeHandle type, uint32_t tag);  // null unless the tag's type is type
template <class D>
D* AttribMapGetDefType(const AttribMap& map, DefTypeHandle type, uint32_t tag)
{
    return static_cast<D*>(AttribMapGetDefTypeChecked(map, type, tag));
}

void AttribMapSetValue(AttribMap& map, DefTypeHandle kind, uint32_t tag, DefValue value, bool force);         // deep: the map owns a copy
void AttribMapSetValueShallow(AttribMap& map, DefTypeHandle kind, uint32_t tag, DefValue value, bool force);  // shares the value
void AttribMapSetInt(AttribMap& map, uint32_t tag, int32_t value);
void AttribMapSetFloat(AttribMap& map, uint32_t tag, float value);
void AttribMapSetAsset(AttribMap& map, uint32_t tag, uint32_t assetCrc);
void AttribMapSetString(AttribMap& map, uint32_t tag, const char* value);
void AttribMapSetBool(AttribMap& map, uint32_t tag, int value);  // low byte
void AttribMapSetShallow(AttribMap& map, uint32_t tag, DefTypeHandle kind, DefValue value);
void AttribMapSetDefault(AttribMap& map, uint32_t tag);
void AttribMapSetDefaultByName(AttribMap& map, const char* name);
bool AttribMapRemove(AttribMap& map, uint32_t tag);
bool AttribMapHasTagInGroup(const AttribMap& map, uint32_t groupCrc);
void AttribMapCopyGroup(AttribMap& destination, const AttribMap& source, uint32_t groupCrc);  // 0: every registered tag; shallow
void AttribMapMergeFrom(AttribMap& destination, const AttribMap& source, uint32_t skipTag);   // shallow

// Registry walks.
void* AttribGroupRegistryFirst();
void* AttribGroupRegistryNext(void* slot);
AttribTagGroup* AttribGroupRegistryValue(void* slot);
void* AttribClassRegistryFirst();
void* AttribClassRegistryNext(void* slot);
AttribTagClass* AttribClassRegistryValue(void* slot);

template <class Fn>
void ForEachAttribTagGroup(Fn fn)
{
    for (void* slot = AttribGroupRegistryFirst(); slot; slot = AttribGroupRegistryNext(slot))
        fn(AttribGroupRegistryValue(slot));
}

template <class Fn>
void ForEachAttribTagClass(Fn fn)
{
    for (void* slot = AttribClassRegistryFirst(); slot; slot = AttribClassRegistryNext(slot))
        fn(AttribClassRegistryValue(slot));
}

} // namespace Def
