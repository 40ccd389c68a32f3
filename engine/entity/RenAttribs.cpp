/*
 * Resolves entity attributes by walking from the entity's own map to its actor definition, then
 * through that definition's base actors, and for value reads finally to the tag's default. Value
 * getters funnel into one look-up, which shares its chain walker with the class and group tests;
 * those tests have no default and answer false when the walk finds nothing. Setters and the copy
 * touch only the entity's own map, so an override on one entity leaves its actor definition as it
 * was. By-handle forms resolve the handle first and pass the record, possibly null, to the shared
 * code.
 */
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek {

namespace {

// Base actors deeper than this are taken as a loop between definitions.
constexpr int kDeepestActorChain = 64;

// Leaves *value untouched on a miss. With requireValue, an entry holding 0 counts as a miss, which
// lets the caller's search go on to the next map.
bool TakeEntry(Def::AttribMap& map, uint32_t tag, bool requireValue, Def::DefValue* value)
{
    const Def::AttribTagValuePair* entry = Def::AttribMapFind(map, tag);
    if (entry == nullptr || (requireValue && entry->mValue == 0))
        return false;
    *value = entry->mValue;
    return true;
}

// Calls visit(actor attribute map) for the actor definition and its base
// actors, each pinned while visited, until visit returns true.
template <class Visit>
bool VisitActorChain(uint32_t nameCrc, uint32_t assetType, Visit&& visit, int depth)
{
    // A key of 0 ends the chain. Depth starts at 0, so at most 64 definitions are visited, even
    // when base actors form a loop.
    if (nameCrc == 0 || depth >= kDeepestActorChain)
        return false;
    const Actor* actor = nullptr;
    // The hold lives until this call returns, and the recursion happens inside it, so each
    // definition already passed stays pinned while its bases are visited.
    AutoLockDefAsset hold(nameCrc, int(assetType), &actor, kAutoLockNone);
    if (actor == nullptr)
        return false;
    // The map belongs to the definition, not to the entity, so a visitor must only read it: a
    // write here would not be an entity override.
    if (visit(const_cast<Def::AttribMap&>(actor->mAttribs)))
        return true;
    // Only the first step uses the catalog item's own asset type; every base is looked up as an
    // actor.
    return VisitActorChain(actor->mKeyBaseActor, ASSET_TYPE_ACTOR, visit, depth + 1);
}

template <class Visit>
bool VisitActorChain(const Ren* ren, Visit&& visit)
{
    if (ren->actorItem == nullptr)
        return false;
    return VisitActorChain(ren->actorItem->mNameCrc, ren->actorItem->mAssetType, visit, 0);
}

bool MapHasTagOfClass(const Def::AttribMap& map, uint32_t tagClass)
{
    for (int i = 0; i < map.mCount; ++i) {
        const Def::AttribTagSpec* tagInfo = Def::FindAttribTagSpec(map.mTagValues[i].mTag);
        if (tagInfo == nullptr || tagInfo->mGroup == nullptr)
            continue;
        // Zero entries in the class list are passed over, so asking for class 0 never matches.
        for (uint32_t c : tagInfo->mGroup->mTagClasses) {
            if (c != 0 && c == tagClass)
                return true;
        }
    }
    return false;
}

} // namespace

bool AttribTagIsInstanceTag(uint32_t tag)
{
    const Def::AttribTagSpec* tagInfo = Def::FindAttribTagSpec(tag);
    return tagInfo != nullptr && (tagInfo->mFieldFlags & 0x1) != 0;
}

Def::DefValue RenAttribLookup(Ren* ren, uint32_t tag, Def::DefTypeHandle, bool requireValue)
{
    // A null record reads 0, not the tag's default.
    if (ren == nullptr)
        return 0;
    Def::DefValue value = 0;
    if (TakeEntry(ren->attribs, tag, requireValue, &value))
        return value;
    // The nearest definition wins. If the entity holds 0, its actor 0 and the base actor 7, a read
    // with requireValue gives 7, while one without it stops at the entity's 0.
    if (VisitActorChain(ren, [&](Def::AttribMap& map) { return TakeEntry(map, tag, requireValue, &value); }))
        return value;
    const Def::AttribTagSpec* tagInfo = Def::FindAttribTagSpec(tag);
    return tagInfo != nullptr ? tagInfo->mDefaultValue : 0;
}

int32_t RenRecordAttribGetInt(Ren* ren, uint32_t tag) { return int32_t(RenAttribLookup(ren, tag, Def::DT_INT, false)); }
float RenRecordAttribGetFloat(Ren* ren, uint32_t tag) { return Def::DefValueFloat(RenAttribLookup(ren, tag, Def::DT_FLOAT, false)); }
bool RenRecordAttribGetBoolean(Ren* ren, uint32_t tag) { return RenAttribLookup(ren, tag, Def::DT_BOOL, false) != 0; }

const char* RenRecordAttribGetString(Ren* ren, uint32_t tag)
{
    // The stored value is itself the text pointer, so a value of 0, as a null record gives, comes
    // back as a null pointer. Callers must check for it.
    return reinterpret_cast<const char*>(RenAttribLookup(ren, tag, Def::DT_STRING, false));
}

int32_t RenAttribGetInt(RenID h, uint32_t tag) { return RenRecordAttribGetInt(RenGetRecord(h), tag); }
float RenAttribGetFloat(RenID h, uint32_t tag) { return RenRecordAttribGetFloat(RenGetRecord(h), tag); }
bool RenAttribGetBoolean(RenID h, uint32_t tag) { return RenRecordAttribGetBoolean(RenGetRecord(h), tag); }
const char* RenAttribGetString(RenID h, uint32_t tag) { return RenRecordAttribGetString(RenGetRecord(h), tag); }

uint32_t RenAttribGetAssetKey(RenID h, uint32_t tag) { return uint32_t(RenAttribLookup(RenGetRecord(h), tag, Def::DT_ASSET, false)); }
// An actor's 0 is skipped as well, on to its base actors and at last the tag's default.
uint32_t RenAttribGetAsset(RenID h, uint32_t tag) { return uint32_t(RenAttribLookup(RenGetRecord(h), tag, Def::DT_ASSET, true)); }

Def::DefValue RenAttribGet(RenID h, uint32_t tag, Def::DefTypeHandle kind) { return RenAttribLookup(RenGetRecord(h), tag, kind, false); }

bool RenRecordAttribGetOwnBoolean(Ren* ren, uint32_t tag)
{
    // Tests presence, not the stored value: an entry set to false still gives true. The actor
    // chain is not consulted.
    return ren != nullptr && AttribTagIsInstanceTag(tag) && Def::AttribMapContains(ren->attribs, tag);
}

bool RenAttribGetOwnBoolean(RenID h, uint32_t tag) { return RenRecordAttribGetOwnBoolean(RenGetRecord(h), tag); }

bool RenRecordHasAttribOfClass(Ren* ren, uint32_t tagClass)
{
    if (ren == nullptr)
        return false;
    if (MapHasTagOfClass(ren->attribs, tagClass))
        return true;
    return VisitActorChain(ren, [tagClass](Def::AttribMap& map) { return MapHasTagOfClass(map, tagClass); });
}

bool RenHasAttribOfClass(RenID h, uint32_t tagClass) { return RenRecordHasAttribOfClass(RenGetRecord(h), tagClass); }

bool RenRecordHasAttribGroup(Ren* ren, uint32_t groupCrc)
{
    if (ren == nullptr)
        return false;
    if (Def::AttribMapHasTagInGroup(ren->attribs, groupCrc))
        return true;
    return VisitActorChain(ren, [groupCrc](Def::AttribMap& map) { return Def::AttribMapHasTagInGroup(map, groupCrc); });
}

bool RenHasAttribGroup(RenID h, uint32_t groupCrc) { return RenRecordHasAttribGroup(RenGetRecord(h), groupCrc); }

void RenAttribSetInt(RenID h, uint32_t tag, int32_t value)
{
    // Writes without checking for an instance tag. A 0 written here still hides the actor's value
    // from reads that do not require a value.
    if (Ren* ren = RenGetRecord(h))
        Def::AttribMapSetInt(ren->attribs, tag, value);
}

void RenAttribSetFloat(RenID h, uint32_t tag, float value)
{
    if (Ren* ren = RenGetRecord(h))
        Def::AttribMapSetFloat(ren->attribs, tag, value);
}

void RenAttribSetString(RenID h, uint32_t tag, const char* value)
{
    if (Ren* ren = RenGetRecord(h))
        Def::AttribMapSetString(ren->attribs, tag, value);
}

void RenAttribSetBoolean(RenID h, uint32_t tag, bool value) { RenRecordAttribSetBoolean(RenGetRecord(h), tag, value); }

void RenAttribSetValue(RenID h, uint32_t tag, Def::DefTypeHandle kind, Def::DefValue value)
{
    if (Ren* ren = RenGetRecord(h))
        Def::AttribMapSetValue(ren->attribs, kind, tag, value, true);
}

void RenRecordAttribSetBoolean(Ren* ren, uint32_t tag, bool value)
{
    if (ren != nullptr)
        Def::AttribMapSetBool(ren->attribs, tag, value ? 1 : 0);
}

void RenCopyAttribs(Ren* ren, const Def::AttribMap* source)
{
    if (ren == nullptr || source == nullptr)
        return;
    // Entries are set one by one, so tags the entity holds but the source lacks stay in place.
    for (int i = 0; i < source->mCount; ++i) {
        const uint32_t tag = source->mTagValues[i].mTag;
        const Def::AttribTagSpec* tagInfo = Def::FindAttribTagSpec(tag);
        // Tags with no known spec are skipped too, since neither their flags nor their type can be
        // read.
        if (tagInfo == nullptr || (tagInfo->mFieldFlags & 0x1) == 0)
            continue;
        // The tag's spec picks the typed getter and setter; types without a case of their own are
        // carried over as a raw value.
        switch (tagInfo->mhDefinitionType) {
        case Def::DT_STRING: Def::AttribMapSetString(ren->attribs, tag, Def::AttribMapGetString(*source, tag)); break;
        case Def::DT_FLOAT:  Def::AttribMapSetFloat(ren->attribs, tag, Def::AttribMapGetFloat(*source, tag)); break;
        case Def::DT_INT:    Def::AttribMapSetInt(ren->attribs, tag, Def::AttribMapGetInt(*source, tag)); break;
        case Def::DT_BOOL:   Def::AttribMapSetBool(ren->attribs, tag, Def::AttribMapGetBool(*source, tag) ? 1 : 0); break;
        default:
            Def::AttribMapSetValue(ren->attribs, tagInfo->mhDefinitionType, tag, Def::AttribMapGetValue(*source, tag), true);
            break;
        }
    }
}

void RenCopyAttribsById(RenID h, const Def::AttribMap* source) { RenCopyAttribs(RenGetRecord(h), source); }

} // namespace Morvek
