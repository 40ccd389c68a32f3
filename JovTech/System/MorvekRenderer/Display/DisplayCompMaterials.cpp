// A display component's materials (the actor definition's mappings,
// assignments and overrides) and its baked lighting: the settings read from
// attribute maps, turned into shader features, per-instance textures and
// vectors on every render item.
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayInternal.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Device/VertexElement.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Morvek {

namespace {

// Gives render items their materials and their baked lighting. Material lists are text such as
// "steel:door,frame": the name is resolved to an asset, which is then bound to the matching items
// of each level that can be locked. ApplyMaterials runs overrides, assignments and mappings in
// that order, and a step ends by filling items still without a material. Baked lighting takes two
// calls: one reads the marker's and actor's attribute maps into options through a tag table, then
// ApplyBakedLighting puts the options on the items. Materials must be bound before that, because
// items without one are passed over.
constexpr size_t kMaxListText = 255;
const char* const kUnnamedActor = "UnnamedActor";

// Bits of the baked-lighting flags.
constexpr uint32_t kBakedLightMap = 0x1;
constexpr uint32_t kBakedAperture = 0x8;
constexpr uint32_t kBakedShadow = 0x10;
constexpr uint32_t kBakedBounce = 0x20;
constexpr uint32_t kBakedAO = 0x40;
constexpr uint32_t kBakedDirection = 0x80;
// The union of the six bits above; ApplyBakedLighting tests it to learn whether anything was
// bound.
constexpr uint32_t kBakedAny = kBakedLightMap | kBakedAperture | kBakedShadow | kBakedBounce | kBakedAO | kBakedDirection;

// Shader features the baked textures need.
constexpr uint32_t kFeatureAperture = 0x2000;
constexpr uint32_t kFeatureAO = 0x4000;
constexpr uint32_t kFeatureBaked = 0x8000;
// Two bits, one of which is kFeatureBaked (0x8000), so asking for direction also asks for the
// baked feature.
constexpr uint32_t kFeatureDirection = 0x18000;

constexpr uint32_t kLightMapCoordIndex = 3;

const char* const kDefaultAperture = "Shared\\ShaderNetworks\\DefaultTextures\\defaultAperture.dds";
const char* const kDefaultAO = "Shared\\ShaderNetworks\\DefaultTextures\\defaultAmbientOcclusion.dds";
const char* const kDefaultBakedShadow = "DefaultBakedShadow.dds";
const char* const kDefaultBounce = "DefaultBounceMap.dds";
const char* const kDefaultLightMap = "DefaultLightMap.dds";

// The tags of one set of baked-lighting settings.
struct BakedTags {
    // Both tables below are filled by position, so a member added or moved here has to be moved in
    // both.
    uint32_t selector;                 // the group tag, or the legacy selector
    uint32_t allLevels;
    uint32_t useAperture, apertureMap, hardness, apertureScale, ambientAlpha;
    // An aoChannels tag of 0 means the set has no such channel. The mask's presence tags are
    // separate from its value tags because the legacy set tests one tag and reads another.
    uint32_t useAO, aoSource, aoMap, aoChannels[4], aoMaskXPresent, aoMaskX, aoMaskYPresent, aoMaskY;
    uint32_t useBounce, bounceMap;     // 0: the set has no bounce map
    uint32_t useShadow, shadowMap, shadowAmbient, shadowLights[3];
    uint32_t useLightMap, lightMap, lightMapScale, directionMap;
};

// The last entry is 0: this set has no direction map, and the reader leaves that option at its
// default.
constexpr BakedTags kCurrentTags = {
    0xC037A3E6, 0x8B2A90D6,
    0x0D779D5C, 0xB25FA3F3, 0x926ED3FC, 0x42096F4A, 0x06176118,
    0xDD7E487B, 0x626CD1CF, 0x5CAF08B1, {0x5C8BD163, 0x31563588, 0x413CC107, 0xD83590BD}, 0x0C6B3C8E, 0x0C6B3C8E,
    0xCA7C0DE9, 0xCA7C0DE9,
    0x30A3B7A4, 0x0DB4ED79,
    0xA858FB94, 0xEE8E6DD3, 0x1CDB11EC, {0x87BE90B0, 0x1EB7C10A, 0x69B0F19C},
    0xA4946DE7, 0x6B5B6782, 0xED8D4250, 0,
};

// Zeros mark what this set lacks: the fourth occlusion channel, the bounce map and the shadow
// ambient. The aperture's tag appears twice, serving both as its switch and as its map.
constexpr BakedTags kLegacyTags = {
    0x691E2722, 0x8209F0A6,
    0xBA66F0C9, 0xBA66F0C9, 0xDEB709A7, 0xF4CCA396, 0xB948D355,
    0x3A12DAF1, 0x53DF8130, 0x7BD1C106, {0x3F9F49ED, 0x5242AD06, 0x22285989, 0}, 0x0C6B3C8E, 0x00F76F41,
    0xCA7C0DE9, 0x38A00D60,
    0, 0,
    0x288A8D32, 0x0D123006, 0, {0xD8CC756D, 0x41C524D7, 0x36C21441},
    0xFBA7B3F8, 0x12A99BE2, 0x8E305518, 0xB28D0621,
};

// The tag may name a single attribute or a group, so both are tried. A null map or a tag of 0 is
// never held.
bool Holds(const Def::AttribMap* map, uint32_t tag)
{
    return map && tag != 0 && (Def::AttribMapContains(*map, tag) || Def::AttribMapHasTagInGroup(*map, tag));
}

// Splits a list at ',': separators at the start and empty tokens are skipped.
std::vector<std::string> SplitList(const char* text)
{
    std::vector<std::string> tokens;
    std::string current;
    for (const char* p = text; p && *p; ++p) {
        if (*p == ',') {
            if (!current.empty())
                tokens.push_back(current);
            current.clear();
        } else {
            // Spaces are kept: "a, b" gives "a" and " b", and the second will not match a mesh
            // called "b".
            current += *p;
        }
    }
    // The last token has no comma after it, so it is added here.
    if (!current.empty())
        tokens.push_back(current);
    return tokens;
}

// "name:list" into its two parts; false (with a message) without the colon.
bool SplitAssignment(const char* text, std::string& name, std::string& list, const char* what)
{
    // The first colon divides the text; later ones stay in the list.
    const char* colon = text ? std::strchr(text, ':') : nullptr;
    if (!colon) {
        std::fprintf(stderr, "material %s \"%s\" has no ':' between the material and its meshes; skipped\n", what,
                     text ? text : "");
        return false;
    }
    name.assign(text, size_t(colon - text));
    // The name is kept whole and the list gets what is left of 255 characters. A name of 55 leaves
    // 200, and one of 255 or more leaves an empty list. The cut may fall inside a mesh name.
    const size_t room = name.size() < kMaxListText ? kMaxListText - name.size() : 0;
    list.assign(colon + 1, std::min(std::strlen(colon + 1), room));
    return true;
}

// A material by name: the one registered under the name's CRC, else the
// catalog's ".material" entry of that name when it holds a material.
AssetCatalogItem* FindNamedMaterial(const char* name)
{
    if (!name || !*name)
        return nullptr;
    if (AssetCatalogItem* item = FindMaterialById(NameCrc(name)))
        return item;
    const std::string file = std::string(name) + ".material";
    AssetCatalogItem* item = AssetCatalog::FindItem(NameCrc(file.c_str()), ASSET_TYPE_MATERIAL);
    // The lock only proves that the entry can deliver a material, and it is dropped again at once.
    // The returned item is not locked for the caller.
    if (!item || !AssetCatalog::LockAsset(item))
        return nullptr;
    AssetCatalog::UnlockAsset(item);
    return item;
}

// Only looks the texture up in the catalog; TextureLoaded goes through GetAsset instead. Key 0
// stands for no texture in both.
AssetCatalogItem* TextureOf(uint32_t key)
{
    return key ? AssetCatalog::FindItem(key, ASSET_TYPE_TEXTURE) : nullptr;
}

AssetCatalogItem* TextureLoaded(uint32_t key)
{
    return key ? AssetCatalog::GetAsset(key, ASSET_TYPE_TEXTURE, false) : nullptr;
}

} // namespace

void BindDisplayMaterial(RenderItem* item, const Model* model, AssetCatalogItem* material, const char* owner,
                         const DisplayHooks& hooks);

// Matches a mesh either by its unique submesh name or by the CRC of the material it was built
// with, and binds on each level, so one call covers the same part at different levels of detail.
void DisplayComp::BindToItems(AssetCatalogItem* material, const char* ownerName, uint32_t meshCrc, bool byUniqueSubmesh)
{
    const DisplayHooks& hooks = GetDisplayHooks();
    const char* owner = ownerName ? ownerName : kUnnamedActor;
    ForEachLockedLevel([&](uint32_t, Model* model, uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            RenderItemHeader* h = modelInstance->header->itemHeaders[i];
            const ModelMesh* mesh = h->mesh;
            if (!mesh)
                continue;
            // A submesh CRC of 0 means the mesh has no such name, so it is kept from matching even
            // when meshCrc is 0.
            const bool match = byUniqueSubmesh ? (mesh->uniqueSubmeshNameCrc != 0 && mesh->uniqueSubmeshNameCrc == meshCrc)
                                               : mesh->materialCrc == meshCrc;
            if (match)
                BindDisplayMaterial(h->renderItem, model, material, owner, hooks);
        }
    });
}

// The resolver hook has the last word on which material is used, and may be passed null to choose
// a default. Without that hook the given material is taken as it is. When nothing is chosen, the
// item keeps what it has.
void BindDisplayMaterial(RenderItem* item, const Model* model, AssetCatalogItem* material, const char* owner,
                         const DisplayHooks& hooks)
{
    const ModelMesh* mesh = item->header->mesh;
    AssetCatalogItem* chosen =
        hooks.resolveMeshMaterial ? hooks.resolveMeshMaterial(mesh, model, material, owner, true) : material;
    if (!chosen)
        return;
    if (hooks.setItemMaterial)
        hooks.setItemMaterial(item, chosen);
    else
        item->material = chosen;
}

// Fills gaps only: an item that already has a material is left alone, so running this after each
// step does not undo an earlier bind. The null material leaves the choice to the resolver hook;
// without the hook these items stay empty.
void DisplayComp::ApplyDefaultMaterials()
{
    const DisplayHooks& hooks = GetDisplayHooks();
    ForEachLockedLevel([&](uint32_t, Model* model, uint32_t first, uint32_t end) {
        for (uint32_t i = first; i < end; ++i) {
            RenderItemHeader* h = modelInstance->header->itemHeaders[i];
            if (h->mesh && !h->renderItem->material)
                BindDisplayMaterial(h->renderItem, model, nullptr, kUnnamedActor, hooks);
        }
    });
}

void DisplayComp::MarkLoadGroupAssets(uint32_t groups, const char* entityName)
{
    AssetCatalogState* catalog = AssetCatalog::State();
    if (!catalog)
        return;
    std::vector<AssetCatalogItem*> textures;
    ForEachLockedLevel([&](uint32_t level, Model*, uint32_t first, uint32_t end) {
        AssetCatalogItem* model = modelInstance->lodAssets[level];
        // The model is registered by itself first, with no texture or material, so it joins the
        // groups even if none of its items has a usable material.
        AssetCatalog::SetItemGroups(catalog, groups, model, nullptr, nullptr, entityName);
        for (uint32_t i = first; i < end; ++i) {
            AssetCatalogItem* material = modelInstance->header->itemHeaders[i]->renderItem->material;
            // The cast below reads the asset as a Material, so an item of another asset type must
            // be left out here.
            if (!material || material->mAssetType != kMaterialAssetType)
                continue;
            const ItemLock lock(material);
            // The vector is reused between items; without the clear, textures of the previous
            // material would be registered again under this one.
            textures.clear();
            Material::CollectTextures(lock.as<Material>(), &textures);
            for (AssetCatalogItem* texture : textures)
                AssetCatalog::SetItemGroups(catalog, groups, model, texture, material, entityName);
        }
    });
}

// The order matters: a later bind can replace the material an earlier one gave to the same item,
// so mappings come out ahead of assignments, and assignments ahead of overrides.
void DisplayComp::ApplyMaterials(const Actor& actor, const char* ownerName)
{
    ApplyMaterialOverrides(actor.mMaterialOverridesCount, actor.mMaterialOverrides,
                           ren && ren->actorItem ? ren->actorItem->mNameCrc : 0, ownerName);
    ApplyMaterialAssignments(actor.mMaterialAssignmentsCount, actor.mMaterialAssignments, ownerName);
    ApplyMaterialMappings(actor.mMaterialMappingsCount, actor.mMaterialMappings, ownerName);
}

// Goes by the material a mesh was built with: items whose mesh carries the CRC of mGtoMaterial get
// mDefMaterial. Entries with an unknown material or no source name are skipped, and defaults are
// filled in even for a count of 0.
void DisplayComp::ApplyMaterialMappings(uint32_t count, const ActorMaterialMapping* mappings, const char* ownerName)
{
    if (!modelInstance)
        return;
    for (uint32_t m = 0; mappings && m < count; ++m) {
        AssetCatalogItem* material = FindNamedMaterial(mappings[m].mDefMaterial);
        if (material && mappings[m].mGtoMaterial)
            BindToItems(material, ownerName, NameCrc(mappings[m].mGtoMaterial), false);
    }
    ApplyDefaultMaterials();
}

// With "steel:door,frame", the material steel is bound to the meshes whose unique submesh names
// are door and frame. An entry without a colon or with an unknown material is skipped and the rest
// still run.
void DisplayComp::ApplyMaterialAssignments(uint32_t count, const ActorMaterialAssignment* assignments,
                                           const char* ownerName)
{
    if (!modelInstance)
        return;
    for (uint32_t a = 0; assignments && a < count; ++a) {
        std::string name, list;
        if (!SplitAssignment(assignments[a].mAssignmentString, name, list, "assignment"))
            continue;
        AssetCatalogItem* material = FindNamedMaterial(name.c_str());
        if (!material)
            continue;
        for (const std::string& mesh : SplitList(list.c_str()))
            BindToItems(material, ownerName, NameCrc(mesh.c_str()), true);
    }
    ApplyDefaultMaterials();
}

// The new state takes one of two forms. Text containing "property" describes a whole material,
// which is created if needed; other text must name an existing one in a definition attribute. The
// chosen material then goes to items picked by position, not by mesh name.
void DisplayComp::ApplyMaterialOverrides(uint32_t count, const ActorMaterialOverride* overrides, uint32_t actorKey,
                                         const char* ownerName)
{
    if (!modelInstance)
        return;
    const DisplayHooks& hooks = GetDisplayHooks();
    for (uint32_t o = 0; overrides && o < count; ++o) {
        const char* target = overrides[o].mMaterialNameOverriden;
        const char* state = overrides[o].mMaterialNewState;
        if (!target || !state)
            continue;
        std::string name, list;
        if (!SplitAssignment(target, name, list, "override"))
            continue;
        AssetCatalogItem* material = nullptr;
        if (std::strstr(state, "property")) {
            char key[300];
            // The actor's key is part of the name, so two actors overriding the same material do
            // not share the result. It is printed as a signed number: key 0xFFFFFFFF with "steel"
            // gives "-1steel".
            std::snprintf(key, sizeof key, "%d%s", int32_t(actorKey), name.c_str());
            material = FindMaterialById(NameCrc(key));
            // A material already registered under this key is used again; the text is turned into
            // a new one only when there is none.
            if (!material && hooks.createMaterialFromText) {
                // The definition stores the XML with '$' and '%' for the angle brackets.
                std::string text(state);
                for (char& c : text)
                    c = c == '$' ? '<' : c == '%' ? '>' : c;
                material = hooks.createMaterialFromText(text.c_str(), uint32_t(text.size()), key);
            }
        } else {
            // The leading space makes the match start at an attribute name, so a longer name that
            // merely ends in "definition" is not taken for it.
            const char* attribute = std::strstr(state, " definition=\"");
            if (!attribute)
                continue;
            attribute += std::strlen(" definition=\"");
            const char* close = std::strchr(attribute, '"');
            // Takes the text up to the closing quote, so definition="steel" gives steel. Without
            // that quote the rest of the string is used, and either way at most 255 characters.
            const size_t length = std::min<size_t>(close ? size_t(close - attribute) : std::strlen(attribute), kMaxListText);
            material = FindNamedMaterial(std::string(attribute, length).c_str());
        }
        if (!material)
            continue;
        const std::vector<std::string> tokens = SplitList(list.c_str());
        const DisplayHooks& h = hooks;
        ForEachLockedLevel([&](uint32_t, Model* model, uint32_t first, uint32_t end) {
            for (uint32_t i = first; i < end; ++i) {
                char callName[32];
                // Names count from the start of each level: the first item is "mesh", the next
                // "mesh1", then "mesh2". A token thus picks the same position on each level, and
                // an item without a mesh still uses up its number.
                if (i == first)
                    std::snprintf(callName, sizeof callName, "mesh");
                else
                    std::snprintf(callName, sizeof callName, "mesh%u", i - first);
                RenderItemHeader* item = modelInstance->header->itemHeaders[i];
                if (!item->mesh)
                    continue;
                for (const std::string& token : tokens)
                    if (token == callName)
                        BindDisplayMaterial(item->renderItem, model, material, ownerName ? ownerName : kUnnamedActor, h);
            }
        });
    }
    ApplyDefaultMaterials();
}

namespace {

// One section's map: the marker's when it holds the set and enables the
// section there, else the actor's.
const Def::AttribMap* SectionSource(const BakedTags& t, uint32_t enable, const Def::AttribMap* m, const Def::AttribMap* a)
{
    // The choice is made for each section on its own: a marker that enables occlusion but not the
    // aperture supplies the first, while the second comes from the actor.
    return Holds(m, t.selector) && Def::AttribMapGetBool(*m, enable) ? m : a;
}

// Tool mode treats a section as on even when its map does not enable it.
bool SectionOn(const Def::AttribMap* source, uint32_t enable)
{
    return (source && Def::AttribMapGetBool(*source, enable)) || GetDisplayHooks().toolMode;
}

// Returns false, with the options untouched, when neither map holds the set. Otherwise it
// overwrites only what the enabled sections supply, so the caller's starting values serve as
// defaults.
bool ReadBaked(BakedLightingOptions& o, const BakedTags& t, const Def::AttribMap* markerMap, const Def::AttribMap* actorMap)
{
    // With just one map present, both names point to it, so the section lookups below always have
    // a map to read.
    const Def::AttribMap* m = markerMap ? markerMap : actorMap;
    const Def::AttribMap* a = actorMap ? actorMap : markerMap;
    if (!Holds(markerMap, t.selector) && !Holds(actorMap, t.selector))
        return false;

    if (const Def::AttribMap* s = SectionSource(t, t.allLevels, m, a))
        o.allLevels = Def::AttribMapGetBool(*s, t.allLevels) ? 1 : 0;

    if (const Def::AttribMap* s = SectionSource(t, t.useAperture, m, a); SectionOn(s, t.useAperture) && s) {
        o.apertureMap = uint32_t(Def::AttribMapGetInt(*s, t.apertureMap));
        // The aperture's other settings are read only when a map is named; without one they keep
        // their defaults.
        if (o.apertureMap) {
            o.apertureShadowHardness = Def::AttribMapGetFloat(*s, t.hardness);
            o.apertureScale = Def::AttribMapGetFloat(*s, t.apertureScale);
            o.apertureAmbientAlpha = Def::AttribMapGetFloat(*s, t.ambientAlpha);
        }
    }

    if (const Def::AttribMap* s = SectionSource(t, t.useAO, m, a); SectionOn(s, t.useAO) && s) {
        const bool tool = GetDisplayHooks().toolMode;
        // In tool mode this changes flags on the catalog's own texture items, not just the
        // options, so other users of those textures see it too.
        if (tool) {
            const uint32_t source = uint32_t(Def::AttribMapGetInt(*s, t.aoSource));
            if (AssetCatalogItem* item = TextureOf(source))
                item->mFlags &= ~uint32_t(0x2);
        }
        o.aoMap = uint32_t(Def::AttribMapGetInt(*s, t.aoMap));
        if (o.aoMap) {
            if (tool)
                if (AssetCatalogItem* item = TextureOf(o.aoMap))
                    item->mFlags |= 0x80000;
            // The sense is inverted: a channel gets 1.0 when its tag is absent from the map. If
            // only the first tag is present, the current set gives 0, 1, 1, 1 and the legacy set,
            // which has no fourth tag, 0, 1, 1, 0.
            for (int c = 0; c < 4; ++c)
                o.aoChannelSelector[c] = t.aoChannels[c] && !Def::AttribMapContains(*s, t.aoChannels[c]) ? 1.0f : 0.0f;
            if (Def::AttribMapContains(*s, t.aoMaskXPresent))
                o.aoMask.x = Def::AttribMapGetFloat(*s, t.aoMaskX);
            if (Def::AttribMapContains(*s, t.aoMaskYPresent))
                o.aoMask.y = Def::AttribMapGetFloat(*s, t.aoMaskY);
            // Replaces the choice made at the top with the one in the occlusion section's own map.
            // If the marker asked for all levels but occlusion comes from an actor that does not,
            // the result is 0.
            o.allLevels = Def::AttribMapGetBool(*s, t.allLevels) ? 1 : 0;
        }
    }

    if (t.useBounce)
        if (const Def::AttribMap* s = SectionSource(t, t.useBounce, m, a); SectionOn(s, t.useBounce) && s)
            o.bounceMap = uint32_t(Def::AttribMapGetInt(*s, t.bounceMap));

    if (const Def::AttribMap* s = SectionSource(t, t.useShadow, m, a); SectionOn(s, t.useShadow) && s) {
        o.bakedShadowMap = uint32_t(Def::AttribMapGetInt(*s, t.shadowMap));
        if (o.bakedShadowMap) {
            if (t.shadowAmbient && Def::AttribMapContains(*s, t.shadowAmbient))
                if (const float* rgb = static_cast<const float*>(Def::AttribMapGetDef(*s, 0, t.shadowAmbient)))
                    std::memcpy(o.bakedShadowAmbient, rgb, sizeof o.bakedShadowAmbient);
            for (int l = 0; l < 3; ++l) {
                // Three outcomes per light: an absent attribute leaves the old value, an empty
                // name gives -1, and a name gives its CRC.
                if (!Def::AttribMapContains(*s, t.shadowLights[l]))
                    continue;
                const char* light = Def::AttribMapGetString(*s, t.shadowLights[l]);
                o.bakedShadowLights[l] = light && *light ? int32_t(NameCrc(light)) : -1;
            }
        }
    }

    if (const Def::AttribMap* s = SectionSource(t, t.useLightMap, m, a); SectionOn(s, t.useLightMap) && s) {
        o.lightMap = uint32_t(Def::AttribMapGetInt(*s, t.lightMap));
        // Read whenever the section is on, even if it names no light map.
        o.lightMapScale = Def::AttribMapGetFloat(*s, t.lightMapScale);
        if (t.directionMap)
            o.directionMap = uint32_t(Def::AttribMapGetInt(*s, t.directionMap));
    }
    return true;
}

} // namespace

bool DisplayComp::ReadBakedLightingOptions(BakedLightingOptions& options, const Def::AttribMap* markerMap,
                                           const Def::AttribMap* actorMap)
{
    // One map holding the legacy selector is enough to read both maps with the legacy tags, even
    // if the other map holds the current set.
    if (Holds(markerMap, kLegacyTags.selector) || Holds(actorMap, kLegacyTags.selector))
        return ReadLegacyBakedLightingOptions(options, markerMap, actorMap);
    return ReadBaked(options, kCurrentTags, markerMap, actorMap);
}

bool DisplayComp::ReadLegacyBakedLightingOptions(BakedLightingOptions& options, const Def::AttribMap* markerMap,
                                                 const Def::AttribMap* actorMap)
{
    return ReadBaked(options, kLegacyTags, markerMap, actorMap);
}

// Needs a model instance with its header, and does nothing otherwise. A first pass binds textures
// and vectors to the items and collects flags; a second checks that the meshes can use them and
// clears the flags if not.
void DisplayComp::ApplyBakedLighting(const BakedLightingOptions& o)
{
    ModelInstance* instance = modelInstance;
    if (!instance || !instance->header)
        return;
    std::memcpy(instance->aoChannelSelector, o.aoChannelSelector, sizeof instance->aoChannelSelector);
    // The -1 of an empty light name is stored as 0xFFFFFFFF.
    for (int l = 0; l < 3; ++l)
        instance->bakedShadowLights[l] = uint32_t(o.bakedShadowLights[l]);
    instance->bakedShadowLights[3] = o.spareWord;

    const DisplayHooks& hooks = GetDisplayHooks();
    // Items are addressed by their index within a level together with the level number, not by
    // their index in the header. Without the hook nothing is passed on, though the flags and
    // instance fields below are still set.
    auto perInstance = [&](uint32_t item, uint32_t level, const void* value, const char* name, int kind) {
        if (hooks.addPerInstance)
            hooks.addPerInstance(instance, item, value, name, kind, level);
    };
    // Shadow, bounce and light map go together: naming any one turns on the baked feature, and the
    // others fall back to default textures. With only a light map, shadow and bounce get their
    // defaults.
    const bool baked = o.bakedShadowMap || o.bounceMap || o.lightMap;
    ForEachLockedLevel([&](uint32_t v, Model*, uint32_t first, uint32_t end) {
        // Level 0 always uses the named textures. With allLevels at 0, level 2 gets the default
        // aperture, occlusion, shadow and light-map textures instead.
        const bool ownLevel = o.allLevels || v == 0;
        for (uint32_t i = first; i < end; ++i) {
            RenderItem* item = instance->header->itemHeaders[i]->renderItem;
            if (!item->material)
                continue;
            const uint32_t index = i - first;
            uint32_t bits = 0;
            AssetCatalogItem* aperture = nullptr;
            AssetCatalogItem* ao = nullptr;
            if (o.apertureMap) {
                aperture = TextureOf(ownLevel ? o.apertureMap : NameCrc(kDefaultAperture));
                if (aperture)
                    bits |= kFeatureAperture;
            }
            if (o.aoMap) {
                ao = TextureOf(ownLevel ? o.aoMap : NameCrc(kDefaultAO));
                if (ao)
                    bits |= kFeatureAO;
            }
            if (baked) {
                bits |= kFeatureBaked;
                if (o.directionMap)
                    bits |= kFeatureDirection;
            }
            // The features are required of the item's material, which is why items without one
            // were skipped above.
            if (bits)
                Material::RequireShaderFeatures(MaterialOf(item->material), bits);
            if (aperture) {
                perInstance(index, v, &aperture, "gApertureMap", kPerInstanceTexture);
                const VintraMath::Vec4 hardness(o.apertureShadowHardness, o.apertureScale, 0.0f, 0.0f);
                perInstance(index, v, &hardness, "gApertureShadowHardnessScale", kPerInstanceVec4);
                const VintraMath::Vec4 ambient(o.apertureAmbientColour[0], o.apertureAmbientColour[1],
                                               o.apertureAmbientColour[2], o.apertureAmbientAlpha);
                perInstance(index, v, &ambient, "gApertureShadowAmbient", kPerInstanceVec4);
                instance->bakedLightingFlags |= kBakedAperture;
            }
            if (ao) {
                perInstance(index, v, &ao, "gAmbientOcclusionMap", kPerInstanceTexture);
                perInstance(index, v, &o.aoMask, "gAmbientOcclusionMask", kPerInstanceVec4);
                instance->occlusionMask = o.aoMask;
                instance->bakedLightingFlags |= kBakedAO;
            }
            if (!baked)
                continue;
            // An unknown or unnamed shadow map ends up at the default, the same as a level that
            // does not use its own textures.
            AssetCatalogItem* shadow = ownLevel ? TextureOf(o.bakedShadowMap) : nullptr;
            if (!shadow)
                shadow = TextureOf(NameCrc(kDefaultBakedShadow));
            if (shadow) {
                perInstance(index, v, &shadow, "gBakedShadowMap", kPerInstanceTexture);
                const VintraMath::Vec4 ambient(o.bakedShadowAmbient[0], o.bakedShadowAmbient[1], o.bakedShadowAmbient[2], 0.0f);
                perInstance(index, v, &ambient, "gBakedShadowAmbient", kPerInstanceVec4);
                instance->bakedLightingFlags |= kBakedShadow;
            }
            // Unlike the shadow and light map, the bounce map does not depend on the level: the
            // named one is tried on each, and the default is used only when it cannot be had.
            AssetCatalogItem* bounce = TextureLoaded(o.bounceMap);
            if (!bounce)
                bounce = TextureOf(NameCrc(kDefaultBounce));
            if (bounce) {
                perInstance(index, v, &bounce, "gBounceMap", kPerInstanceTexture);
                instance->bakedLightingFlags |= kBakedBounce;
            }
            AssetCatalogItem* lightMap = ownLevel ? TextureOf(o.lightMap) : nullptr;
            if (!lightMap)
                lightMap = TextureOf(NameCrc(kDefaultLightMap));
            if (lightMap) {
                perInstance(index, v, &lightMap, "gLightMap", kPerInstanceTexture);
                instance->bakedLightingFlags |= kBakedLightMap;
                if (o.directionMap) {
                    AssetCatalogItem* direction = TextureLoaded(o.directionMap);
                    perInstance(index, v, &direction, "gDirectionMap", kPerInstanceTexture);
                    instance->bakedLightingFlags |= kBakedDirection;
                }
                // The scale is taken over only when a light-map texture, named or default, was
                // found.
                instance->lightMapScale = o.lightMapScale;
            }
        }
    });
    // Nothing was bound, so the meshes need no check.
    if ((instance->bakedLightingFlags & kBakedAny) == 0)
        return;

    // Without the light-map coordinate set the baked textures cannot be sampled.
    ForEachLockedLevel([&](uint32_t v, Model*, uint32_t first, uint32_t end) {
        // Lower levels are checked only when they carry the actor's own textures; otherwise a
        // missing coordinate set there does not matter.
        if (v != 0 && !o.allLevels)
            return;
        for (uint32_t i = first; i < end; ++i) {
            const ModelMesh* mesh = instance->header->itemHeaders[i]->mesh;
            if (!mesh)
                continue;
            bool hasCoords = false;
            for (int e = 0; mesh->vertexElements && e < mesh->vertexElementCount && !hasCoords; ++e) {
                const VertexElement* element = mesh->vertexElements[e];
                // Looks for a texture-coordinate element with usage index 3; other elements of the
                // vertex do not count.
                hasCoords = element && (element->usageBits & kUsageTexCoord) && element->usageIndex == kLightMapCoordIndex;
            }
            if (!hasCoords) {
                // One mesh without the coordinates switches off baked lighting for the whole
                // instance. The return leaves only this level's call, but later levels never set a
                // bit, so the flags stay 0. Values and shader features already handed out are not
                // taken back.
                instance->bakedLightingFlags = 0;
                return;
            }
        }
    });
}

} // namespace Morvek
