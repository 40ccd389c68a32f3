/*
 * Keeps the registries of attribute tags, groups and classes, and implements the attribute map, an
 * array of tag, flags and value entries. A tag's registered spec gives its kind and default:
 * setters ignore unregistered tags, getters fall back to the default when the map has no entry,
 * and releasing a value uses the kind to choose how to free it. Setters pass through EntryFor,
 * which finds or appends the entry, and StoreEntry, which replaces its value. The owned flag
 * records whether the map must free a value. Tags therefore have to be registered before maps are
 * filled and stay registered until their values are released.
 */
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include "JovTech/Core/LibJOV/Hashtable.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Def {

namespace {

// The tables hold pointers, not copies, so registered objects must live as long as they can be
// looked up.
struct Registries {
    Hashtable<const AttribTagSpec*, 256> specs;
    Hashtable<AttribTagGroup*, 256> groups;
    Hashtable<AttribTagClass*, 256> classes;
};

// Constructed on the first call, so registration also works from static initialisers that run
// before this file's own.
Registries& Tags()
{
    static Registries registries;
    return registries;
}

// Tells EntryFor whether an unforced set can be skipped. A false answer costs just an extra entry,
// so kinds not handled here count as different.
bool EqualsDefault(const AttribTagSpec* tagSpec, DefValue value)
{
    const DefValue def = tagSpec->mDefaultValue;
    const DefTypeHandle kind = tagSpec->mhDefinitionType;
    switch (kind) {
    case DT_INT:
    case DT_ASSET:
    case DT_CRC:
    case DT_SHORT:
    // Only the low 32 bits count, so -1 matches whether or not its upper bits were sign-extended.
    case DT_BYTE: return uint32_t(value) == uint32_t(def);
    // Compared as floats: -0.0 equals 0.0, and a NaN equals nothing, so it is stored.
    case DT_FLOAT: return DefValueFloat(value) == DefValueFloat(def);
    case DT_STRING:
        return value && def && std::strcmp(reinterpret_cast<const char*>(value), reinterpret_cast<const char*>(def)) == 0;
    case DT_BOOL: return (value != 0) == (def != 0);
    default: break;
    }
    // A plain byte comparison: pointers inside the structure compare by address, so equal text
    // held at two addresses counts as different.
    if (DefIsStructure(kind))
        return value && def && std::memcmp(reinterpret_cast<const void*>(value), reinterpret_cast<const void*>(def), DefTypeSize(kind)) == 0;
    return false;
}

// Finds the entry of the tag or appends a new one (nothing when the value
// is the default and force is off). Null when nothing is to be stored.
AttribTagValuePair* EntryFor(AttribMap& map, const AttribTagSpec* tagSpec, uint32_t tag, DefValue value, bool force, const char* name)
{
    // An existing entry is returned even when the new value is the default, so setting a tag back
    // to its default overwrites the entry and does not remove it.
    if (AttribTagValuePair* e = AttribMapFind(map, tag))
        return e;
    if (!force && EqualsDefault(tagSpec, value))
        return nullptr;
    const int32_t count = map.mCount;
    // The array has no spare room: going from 3 entries to 4 allocates 4 and copies 3. Each append
    // therefore moves the array, and entry pointers obtained earlier must not be used afterwards.
    auto* fresh = static_cast<AttribTagValuePair*>(DefAlloc(sizeof(AttribTagValuePair) * size_t(count + 1), 16, name, nullptr));
    // An empty map may have a null array, which memcpy must not be given even for zero bytes.
    if (count > 0)
        std::memcpy(fresh, map.mTagValues, sizeof(AttribTagValuePair) * size_t(count));
    DefFreeUnlessFolded(map.mTagValues);
    map.mTagValues = fresh;
    map.mCount = count + 1;
    // Flags of 0 tell StoreEntry that there is no old value to release.
    fresh[count] = AttribTagValuePair{tag, 0, 0};
    return &fresh[count];
}

// Gives a null structure value a real block to stand on. A kind of size 0 still gets one byte, and
// the block is zeroed before its fields are initialised so that no field starts with leftover
// memory.
DefValue NewInitialisedBlock(DefTypeHandle kind, const char* name)
{
    void* block = DefAlloc(DefTypeSize(kind) ? DefTypeSize(kind) : 1, DefTypeAlignment(kind), name, nullptr);
    std::memset(block, 0, DefTypeSize(kind) ? DefTypeSize(kind) : 1);
    DefinitionInitFields(block, kind, true);
    return DefPtrValue(block);
}

void StoreEntry(AttribTagValuePair* e, uint32_t tag, DefValue value, uint32_t flags)
{
    const AttribTagValuePair old = *e;
    // Storing the value the entry already owns (a shallow set of what the map
    // holds, a map merged into itself) keeps it owned instead of freeing it.
    if ((old.mFlags & kAttribValueOwned) && old.mValue == value && old.mTag == tag)
        return;
    *e = AttribTagValuePair{tag, flags, value};
    // The old value is released after the entry has been overwritten, so the map does not point at
    // freed memory during the release.
    if (old.mFlags & kAttribValueOwned)
        AttribTagValueRelease(tag, old.mValue);
}

} // namespace

void RegisterAttribTagClass(AttribTagClass* tagClass) { Tags().classes.insertKey(tagClass->mTagClass, tagClass); }

// The spec array ends at the first tag of 0. The group is entered in its table whatever happens to
// its specs, and each accepted spec is written to, to link it back to the group.
void RegisterAttribTagGroup(AttribTagGroup* group)
{
    Registries& r = Tags();
    r.groups.insertKey(group->mTagGroup, group);
    for (AttribTagSpec* tagSpec = group->mTagSpecs; tagSpec && tagSpec->mTag != 0; ++tagSpec) {
        // A tag without a name is known only by its CRC: data keyed by the
        // CRC, or an element whose name has that CRC, reaches it.
        const bool named = tagSpec->mTagName != nullptr;
        // Skips a spec whose tag is not the CRC of its name, and a tag that is already registered:
        // the first registration wins and keeps its group.
        if ((named && tagSpec->mTag != NameCrc(tagSpec->mTagName)) || AttribTagExists(tagSpec->mTag))
            continue;
        r.specs.insertKey(tagSpec->mTag, tagSpec);
        tagSpec->mGroup = group;
    }
}

// 0 ends spec arrays and kNoAttribTag means no tag, so neither is looked up. The result of
// GetAttribTagId or AttribMapTagAt can thus be passed in without a check.
const AttribTagSpec* FindAttribTagSpec(uint32_t tag)
{
    const AttribTagSpec* tagSpec = nullptr;
    if (tag == 0 || tag == kNoAttribTag || !Tags().specs.findKey(tag, tagSpec))
        return nullptr;
    return tagSpec;
}

bool AttribTagExists(uint32_t tag) { return FindAttribTagSpec(tag) != nullptr; }

// Hashes the name and returns the CRC only if it is registered, so an unknown name gives
// kNoAttribTag and not an unused CRC.
uint32_t GetAttribTagId(const char* name)
{
    const AttribTagSpec* tagSpec = FindAttribTagSpec(NameCrc(name));
    return tagSpec ? tagSpec->mTag : kNoAttribTag;
}

DefTypeHandle GetAttribTagDefType(uint32_t tag)
{
    const AttribTagSpec* tagSpec = FindAttribTagSpec(tag);
    return tagSpec ? tagSpec->mhDefinitionType : 0;
}

DefValue GetAttribTagDefault(uint32_t tag)
{
    const AttribTagSpec* tagSpec = FindAttribTagSpec(tag);
    return tagSpec ? tagSpec->mDefaultValue : 0;
}

uint32_t GetAttribTagFlags(uint32_t tag)
{
    const AttribTagSpec* tagSpec = FindAttribTagSpec(tag);
    return tagSpec ? tagSpec->mFieldFlags : 0;
}

AttribTagGroup* FindAttribTagGroup(uint32_t groupCrc)
{
    AttribTagGroup* group = nullptr;
    return Tags().groups.findKey(groupCrc, group) ? group : nullptr;
}

AttribTagClass* FindAttribTagClass(uint32_t classCrc)
{
    AttribTagClass* tagClass = nullptr;
    return Tags().classes.findKey(classCrc, tagClass) ? tagClass : nullptr;
}

// Frees a value by its tag's registered kind; for an unregistered tag the kind is unknown and
// nothing is freed. The registered default and the shared empty string are left alone because
// other maps may point at them. Kinds other than strings and structures have no memory to free.
void AttribTagValueRelease(uint32_t tag, DefValue value)
{
    const AttribTagSpec* tagSpec = FindAttribTagSpec(tag);
    if (!tagSpec || !value || value == tagSpec->mDefaultValue || value == DefPtrValue(kDefEmptyString))
        return;
    if (tagSpec->mhDefinitionType == DT_STRING)
        DefFreeUnlessFolded(reinterpret_cast<void*>(value));
    else if (DefIsStructure(tagSpec->mhDefinitionType))
        DefinitionFreeBlock(reinterpret_cast<void*>(value), tagSpec->mhDefinitionType, true);
}

// Afterwards no tag has a spec: sets are ignored, missing entries read as 0 and
// AttribTagValueRelease frees nothing, so maps that own values should be released first.
void ClearAttribTagRegistries()
{
    Registries& r = Tags();
    r.specs.clear();
    r.groups.clear();
    r.classes.clear();
}

// Slots travel as void pointers to keep the table type out of the callers' view. The casts check
// nothing, so a slot from the group walk must go only to the group functions, and likewise for
// classes.
void* AttribGroupRegistryFirst() { return Tags().groups.first(); }
void* AttribGroupRegistryNext(void* slot) { return Tags().groups.next(static_cast<Hashtable<AttribTagGroup*, 256>::Slot*>(slot)); }
AttribTagGroup* AttribGroupRegistryValue(void* slot) { return static_cast<Hashtable<AttribTagGroup*, 256>::Slot*>(slot)->value; }
void* AttribClassRegistryFirst() { return Tags().classes.first(); }
void* AttribClassRegistryNext(void* slot) { return Tags().classes.next(static_cast<Hashtable<AttribTagClass*, 256>::Slot*>(slot)); }
AttribTagClass* AttribClassRegistryValue(void* slot) { return static_cast<Hashtable<AttribTagClass*, 256>::Slot*>(slot)->value; }

// An attribute map is itself a definition kind, DT_ATTRIB_MAP, so the generic field routines set
// it up and release it.
void DefInitAttribMap(AttribMap& map) { DefinitionInitFields(&map, DT_ATTRIB_MAP, false); }
void DefAttribMapClear(AttribMap& map) { DefinitionReleaseFields(&map, DT_ATTRIB_MAP, true); }

// Returns the first entry with the tag, or null. Both loops share i: with 7 entries the first 4
// are compared together and the last 3 one by one. An empty map enters neither loop, so its array
// is not read.
AttribTagValuePair* AttribMapFind(AttribMap& map, uint32_t tag)
{
    AttribTagValuePair* const entries = map.mTagValues;
    const int32_t count = map.mCount;
    int32_t i = 0;
#if defined(__SSE2__)
    // Four entries a step: their tags (the first word of each 16-byte entry)
    // gathered into one register and compared at once; the lowest match is
    // the first entry of the tag, as a walk one by one finds it.
    const __m128i wanted = _mm_set1_epi32(int32_t(tag));
    // If the entry layout ever changes, this turns false and the plain loop below does all the
    // work.
    constexpr bool kSixteenBytesTagFirst = sizeof(AttribTagValuePair) == 16 && offsetof(AttribTagValuePair, mTag) == 0;
    for (; kSixteenBytesTagFirst && i + 4 <= count; i += 4) {
        const __m128i* e = reinterpret_cast<const __m128i*>(entries + i);
        // Interleaving the low words of two entries gives tag 0, tag 1, flags 0, flags 1. Joining
        // the low halves of both such pairs leaves the four tags in entry order.
        const __m128i ab = _mm_unpacklo_epi32(_mm_loadu_si128(e), _mm_loadu_si128(e + 1));
        const __m128i cd = _mm_unpacklo_epi32(_mm_loadu_si128(e + 2), _mm_loadu_si128(e + 3));
        const int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_unpacklo_epi64(ab, cd), wanted)));
        // Bit n of hits stands for entry i + n. A match at entry 6 is found with i = 4 and hits =
        // 4, whose lowest set bit is 2, giving 4 + 2.
        if (hits != 0)
            return &entries[i + __builtin_ctz(unsigned(hits))];
    }
#endif
    for (; i < count; ++i)
        if (entries[i].mTag == tag)
            return &entries[i];
    return nullptr;
}

bool AttribMapContains(const AttribMap& map, uint32_t tag) { return AttribMapFind(const_cast<AttribMap&>(map), tag) != nullptr; }

uint32_t AttribMapTagAt(const AttribMap& map, int index)
{
    return index >= 0 && index < map.mCount ? map.mTagValues[index].mTag : kNoAttribTag;
}

// An entry in the map is returned even if its tag is not registered; without an entry the
// registered default is used, or 0 for an unknown tag.
DefValue AttribMapGetValue(const AttribMap& map, uint32_t tag)
{
    if (const AttribTagValuePair* e = AttribMapFind(const_cast<AttribMap&>(map), tag))
        return e->mValue;
    return GetAttribTagDefault(tag);
}

int32_t AttribMapGetInt(const AttribMap& map, uint32_t tag) { return int32_t(uint32_t(AttribMapGetValue(map, tag))); }
// The pointer is borrowed from the map or from the tag's default. Setting or removing the tag can
// free it, so callers must not keep it past that.
const char* AttribMapGetString(const AttribMap& map, uint32_t tag) { return reinterpret_cast<const char*>(AttribMapGetValue(map, tag)); }
void* AttribMapGetDef(const AttribMap& map, DefTypeHandle, uint32_t tag) { return reinterpret_cast<void*>(AttribMapGetValue(map, tag)); }
float AttribMapGetFloat(const AttribMap& map, uint32_t tag) { return DefValueFloat(AttribMapGetValue(map, tag)); }
bool AttribMapGetBool(const AttribMap& map, uint32_t tag) { return AttribMapGetValue(map, tag) != 0; }

// Returns null when the tag is unregistered or registered with another kind, whereas
// AttribMapGetDef ignores its type argument.
void* AttribMapGetDefTypeChecked(const AttribMap& map, DefTypeHandle type, uint32_t tag)
{
    const AttribTagSpec* tagSpec = FindAttribTagSpec(tag);
    return tagSpec && tagSpec->mhDefinitionType == type ? AttribMapGetDef(map, type, tag) : nullptr;
}

// Stores a private copy of strings and deep kinds, so the caller keeps its own value. kind should
// be the tag's registered kind: it selects the copy made here, while AttribTagValueRelease frees
// by the spec.
void AttribMapSetValue(AttribMap& map, DefTypeHandle kind, uint32_t tag, DefValue value, bool force)
{
    const AttribTagSpec* tagSpec = FindAttribTagSpec(tag);
    if (!tagSpec)
        return;
    AttribTagValuePair* e = EntryFor(map, tagSpec, tag, value, force, "AttribMapSetValue");
    if (!e)
        return;
    DefValue stored = value;
    uint32_t flags = 0;
    if (kind == DT_STRING) {
        const char* text = reinterpret_cast<const char*>(value);
        // Null and empty text both become the shared empty string, which the map does not own.
        if (!text || !*text) {
            stored = DefPtrValue(kDefEmptyString);
        } else {
            const size_t n = std::strlen(text) + 1;
            char* copy = static_cast<char*>(DefAlloc(n, 1, "AttribMapSetValue", nullptr));
            std::memcpy(copy, text, n);
            stored = DefPtrValue(copy);
            flags = kAttribValueOwned;
        }
    } else if (DefIsDeep(kind)) {
        // A null value of a deep kind becomes a new initialised block, so readers get a structure
        // and not a null pointer.
        stored = value ? DefPtrValue(DefinitionNewDeepCopyBlock(reinterpret_cast<const void*>(value), kind, true))
                       : NewInitialisedBlock(kind, "AttribMapSetValue");
        flags = kAttribValueOwned;
    }
    // The copy is made before the old value is released, so setting a string to the pointer
    // AttribMapGetString returned for the same tag works.
    StoreEntry(e, tag, stored, flags);
}

// Stores the value as given and not owned, so what it points to must outlive the entry. The
// exception is a null value of a deep kind other than string, which gets a new block that the map
// owns; a null string stays null.
void AttribMapSetValueShallow(AttribMap& map, DefTypeHandle kind, uint32_t tag, DefValue value, bool force)
{
    const AttribTagSpec* tagSpec = FindAttribTagSpec(tag);
    if (!tagSpec)
        return;
    AttribTagValuePair* e = EntryFor(map, tagSpec, tag, value, force, "AttribMapSetValueShallow");
    if (!e)
        return;
    if (kind != DT_STRING && DefIsDeep(kind) && !value)
        StoreEntry(e, tag, NewInitialisedBlock(kind, "AttribMapSetValueShallow"), kAttribValueOwned);
    else
        StoreEntry(e, tag, value, 0);
}

// These setters force the entry, so a value equal to the default is still recorded and
// AttribMapContains then finds it.
void AttribMapSetInt(AttribMap& map, uint32_t tag, int32_t value) { AttribMapSetValue(map, DT_INT, tag, DefIntValue(value), true); }
void AttribMapSetFloat(AttribMap& map, uint32_t tag, float value) { AttribMapSetValue(map, DT_FLOAT, tag, DefFloatValue(value), true); }
void AttribMapSetAsset(AttribMap& map, uint32_t tag, uint32_t assetCrc) { AttribMapSetValue(map, DT_ASSET, tag, assetCrc, true); }
void AttribMapSetString(AttribMap& map, uint32_t tag, const char* value) { AttribMapSetValue(map, DT_STRING, tag, DefPtrValue(value), true); }
void AttribMapSetBool(AttribMap& map, uint32_t tag, int value) { AttribMapSetValue(map, DT_BOOL, tag, DefValue(uint8_t(value)), true); }
void AttribMapSetShallow(AttribMap& map, uint32_t tag, DefTypeHandle kind, DefValue value) { AttribMapSetValueShallow(map, kind, tag, value, true); }

// Makes an explicit entry that borrows the spec's default instead of copying it.
void AttribMapSetDefault(AttribMap& map, uint32_t tag)
{
    if (const AttribTagSpec* tagSpec = FindAttribTagSpec(tag))
        AttribMapSetShallow(map, tag, tagSpec->mhDefinitionType, tagSpec->mDefaultValue);
}

void AttribMapSetDefaultByName(AttribMap& map, const char* name) { AttribMapSetDefault(map, NameCrc(name)); }

bool AttribMapRemove(AttribMap& map, uint32_t tag)
{
    AttribTagValuePair* e = AttribMapFind(map, tag);
    if (!e)
        return false;
    // Copied first, because the move below overwrites this slot.
    const AttribTagValuePair old = *e;
    const auto index = size_t(e - map.mTagValues);
    // Closes the gap and keeps the order: removing index 1 of 5 moves 3 entries down. Later
    // entries change index, so a walk by index must not advance after a removal.
    std::memmove(e, e + 1, sizeof(AttribTagValuePair) * (size_t(map.mCount) - index - 1));
    --map.mCount;
    if (old.mFlags & kAttribValueOwned)
        AttribTagValueRelease(old.mTag, old.mValue);
    return true;
}

bool AttribMapHasTagInGroup(const AttribMap& map, uint32_t groupCrc)
{
    for (int32_t i = 0; i < map.mCount; ++i) {
        const AttribTagSpec* tagSpec = FindAttribTagSpec(map.mTagValues[i].mTag);
        if (tagSpec && tagSpec->mGroup && tagSpec->mGroup->mTagGroup == groupCrc)
            return true;
    }
    return false;
}

// A group CRC of 0 copies every registered tag. Values are stored shallow, so the destination
// borrows what the source owns and the source must outlive those entries.
void AttribMapCopyGroup(AttribMap& destination, const AttribMap& source, uint32_t groupCrc)
{
    for (int32_t i = 0; i < source.mCount; ++i) {
        const AttribTagValuePair e = source.mTagValues[i];
        const AttribTagSpec* tagSpec = FindAttribTagSpec(e.mTag);
        if (!tagSpec || (groupCrc != 0 && (!tagSpec->mGroup || tagSpec->mGroup->mTagGroup != groupCrc)))
            continue;
        AttribMapSetValueShallow(destination, tagSpec->mhDefinitionType, e.mTag, e.mValue, true);
    }
}

// Source values replace those of the same tag, and the destination's other entries stay. Values
// are borrowed as in AttribMapCopyGroup. A skipTag of 0 leaves nothing extra out, since 0 has no
// spec.
void AttribMapMergeFrom(AttribMap& destination, const AttribMap& source, uint32_t skipTag)
{
    for (int32_t i = 0; i < source.mCount; ++i) {
        const AttribTagValuePair e = source.mTagValues[i];
        const AttribTagSpec* tagSpec = FindAttribTagSpec(e.mTag);
        if (tagSpec && e.mTag != skipTag)
            AttribMapSetValueShallow(destination, tagSpec->mhDefinitionType, e.mTag, e.mValue, true);
    }
}

} // namespace Def
