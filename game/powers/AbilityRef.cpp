#include "game/powers/AbilityRef.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

constexpr float kDegToRad = 0.017453292f;

struct LinkTags {
    uint32_t asset, group, name;
};

const AbilityAssetKey kEmpty{};

// The catalog's base name of an asset, or null when it does not know the asset.
const char* BaseName(uint32_t key, uint32_t type)
{
    const char* base = AssetCatalog::LookupAssetBaseName(key, int(type));
    if (!base || !*base || std::strcmp(base, AssetCatalog::UnknownAssetName()) == 0)
        return nullptr;
    return base;
}

AbilityAssetKey Linked(const Ability* ability, const LinkTags& tags)
{
    return AbilityDefGetLinkedAbility(ability, tags.asset, tags.group, tags.name);
}

} // namespace

void AbilityRef::Set(AbilityAssetKey& out, uint32_t key)
{
    out = kEmpty;
    if (key == 0)
        return;
    const AssetCatalogItem* item = AssetCatalog::FindItem(key, ASSET_TYPE_ABILITY);
    if (item)
        out.assetKey = key;
}

void AbilityRef::SetInGroup(AbilityAssetKey& out, uint32_t key, const char* name)
{
    out = kEmpty;
    if (key == 0)
        return;
    if (!name || !*name) {
        Set(out, key);
        return;
    }
    if (!AssetCatalog::FindItem(key, ASSET_TYPE_ABILITY_GROUP))
        return;
    const AbilityGroup* group = nullptr;
    AutoLockDefAsset lock(key, ASSET_TYPE_ABILITY_GROUP, &group, kAutoLockNone);
    if (!group || !group->mAbilities)
        return;
    const uint32_t wanted = NameCrc(name);
    for (uint32_t i = 0; i < group->mAbilitiesCount; ++i) {
        if (NameCrc(group->mAbilities[i].strName) == wanted) {
            out.assetKey = key;
            out.groupIndex = int32_t(i);
            return;
        }
    }
}

const char* AbilityRef::GetDebugName(const AbilityAssetKey& ref)
{
    static char buffer[512];
    if (ref.assetKey == 0)
        return "No Asset Key";
    if (ref.groupIndex == -1) {
        const char* base = BaseName(ref.assetKey, ASSET_TYPE_ABILITY);
        std::snprintf(buffer, sizeof buffer, "%s", base ? base : "(unknown.ability)");
        return buffer;
    }
    const char* groupName = BaseName(ref.assetKey, ASSET_TYPE_ABILITY_GROUP);
    const Ability* entry = nullptr;
    AutoLockAbilityKeyDef lock(ref, &entry);
    const char* entryName = entry && entry->strName ? entry->strName : "(unknown.ability)";
    std::snprintf(buffer, sizeof buffer, "%s [%s]", groupName ? groupName : "(unknown.abilityGroup)",
                  entryName);
    return buffer;
}

AbilityAssetKey AbilityRef::FromParts(uint32_t assetKey, uint32_t groupKey, const char* name)
{
    AbilityAssetKey out;
    if (assetKey != 0)
        Set(out, assetKey);
    else if (groupKey != 0 && name)
        SetInGroup(out, groupKey, name);
    return out;
}

AbilityAssetKey AbilityRef::FromOptionalAttributes(const Ability* ability, uint32_t assetTag, uint32_t groupTag,
                                                    uint32_t nameTag)
{
    if (!ability)
        return kEmpty;
    const Def::AttribMap& m = ability->mAbilityAttribs;
    const uint32_t asset = assetTag ? uint32_t(Def::AttribMapGetInt(m, assetTag)) : 0u;
    const uint32_t group = groupTag ? uint32_t(Def::AttribMapGetInt(m, groupTag)) : 0u;
    const char* name = nameTag ? Def::AttribMapGetString(m, nameTag) : nullptr;
    return FromParts(asset, group, name);
}

AbilityAssetKey AbilityDefGetLinkedAbility(const Ability* ability, uint32_t assetTag, uint32_t groupTag, uint32_t nameTag)
{
    if (!ability)
        return kEmpty;
    const Def::AttribMap& m = ability->mAbilityAttribs;
    return AbilityRef::FromParts(uint32_t(Def::AttribMapGetInt(m, assetTag)), uint32_t(Def::AttribMapGetInt(m, groupTag)),
                                 Def::AttribMapGetString(m, nameTag));
}

AbilityAssetKey AbilityDefGetLinkedAbilityA(const Ability* a) { return Linked(a, {0x8FEB0980, 0x59D92767, 0x0FE69059}); }
AbilityAssetKey AbilityDefGetLinkedAbilityB(const Ability* a) { return Linked(a, {0xF3EBB038, 0xEF7C4D2E, 0xC0A427DD}); }
AbilityAssetKey AbilityDefGetLinkedAbilityC(const Ability* a) { return Linked(a, {0xD7363DE3, 0x35895A99, 0x38F4B571}); }
AbilityAssetKey AbilityDefGetLinkedAbilityD(const Ability* a) { return Linked(a, {0xA5DE7002, 0x0C4CDBAF, 0xB8235B3D}); }
AbilityAssetKey AbilityDefGetLinkedAbilityE(const Ability* a) { return Linked(a, {0x0D066D9D, 0x4C87B1A4, 0xE953E2FE}); }
AbilityAssetKey AbilityDefGetLinkedAbilityF(const Ability* a) { return Linked(a, {0x9D06132E, 0x6B283621, 0x2492ED13}); }
AbilityAssetKey AbilityDefGetLinkedAbilityG(const Ability* a) { return Linked(a, {0x90098CEB, 0x29E08AE2, 0xE8E61FE3}); }
AbilityAssetKey AbilityDefGetLinkedAbilityH(const Ability* a) { return Linked(a, {0xBA60A098, 0xD3934C37, 0x86E4FAB9}); }
AbilityAssetKey AbilityDefGetLinkedAbilityI(const Ability* a) { return Linked(a, {0x03BDA0A2, 0x00492039, 0xA288F4DA}); }
AbilityAssetKey AbilityDefGetLinkedAbilityJ(const Ability* a) { return Linked(a, {0xEE0F15F0, 0xE7E3275D, 0x11FD4D52}); }
AbilityAssetKey AbilityDefGetLinkedAbilityK(const Ability* a) { return Linked(a, {0xEC68A930, 0x8649C728, 0xEA3818C4}); }
AbilityAssetKey AbilityDefGetLinkedAbilityL(const Ability* a) { return Linked(a, {0xD1BCF53A, 0x5FB49E89, 0x177B445D}); }

AbilityAssetKey AbilityDefGetLinkedAbilityByKind(const Ability* a, int kind)
{
    switch (kind) {
    case 1: return Linked(a, {0x88F1468D, 0x050F5A5F, 0xEDF5B482});
    case 2: return Linked(a, {0xB17C7A48, 0x14723026, 0x9B108DBF});
    default: return Linked(a, {0xA6076E0B, 0xAD89EBCE, 0x0063676B});
    }
}

float AbilityDefGetMinAngleRad(const AbilityInitiateCheckDef& c)
{
    return std::min(c.fMaxAngle, c.fMaxAngleRight) * kDegToRad;
}

float AbilityDefGetMaxNegAngleRad(const AbilityInitiateCheckDef& c)
{
    return std::max(-c.fMaxAngle, -c.fMaxAngleLeft) * kDegToRad;
}

// A negative outer limit means "none": the inner limit serves.
float AbilityDefGetRightOuterAngleRad(const AbilityInitiateCheckDef& c)
{
    if (!(c.fMaxAngleRightOuter < 0.0f))
        return c.fMaxAngleRightOuter * kDegToRad;
    return AbilityDefGetMinAngleRad(c);
}

float AbilityDefGetLeftOuterAngleRad(const AbilityInitiateCheckDef& c)
{
    if (!(c.fMaxAngleLeftOuter < 0.0f))
        return -c.fMaxAngleLeftOuter * kDegToRad;
    return AbilityDefGetMaxNegAngleRad(c);
}

} // namespace Morvek
