/*
 * Builds and searches chains of materials, and hands out the pooled objects they are made of. A
 * derived material points at its base through a catalog item, so lookups go from the material
 * towards its root and the nearest match wins. Passes belong to one material, but their routines
 * are found by the root's name and shared by the materials derived from it. Adding a property
 * therefore touches three places: the material, the name map of a shared routine and the root.
 */
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"

#include <algorithm>

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/MorvekRenderer/MatSys/MsMaterialRegistry.h"
#include "JovTech/System/MorvekRenderer/MatSys/ShaderVariation.h"

namespace Morvek {

namespace {

constexpr const char* kRoutineSource = "JovTech/System/MorvekRenderer/MatSys/MsRoutines";

} // namespace

ItemLock::ItemLock(AssetCatalogItem* item) : mItem(item), mData(AssetCatalog::LockAsset(item))
{
    // A failed lock also drops the item, so the destructor does not unlock something that was not
    // locked.
    if (mData == nullptr)
        mItem = nullptr;
}

ItemLock::~ItemLock()
{
    if (mItem != nullptr)
        AssetCatalog::UnlockAsset(mItem);
}

// --- pools -----------------------------------------------------------------

MaterialPools::MaterialPools()
    : mMaterials(700, 4, kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, ""),
      mPasses(700, 4, kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, "")
{
}

MaterialPools& MaterialPools::Instance()
{
    // Created on first use and not deleted, so materials freed during static destruction still
    // find their pools.
    static MaterialPools* pools = new MaterialPools();
    return *pools;
}

Material* MaterialPools::AllocMaterial(bool overrideCopy)
{
    Material* material = mMaterials.Alloc();
    if (material == nullptr)
        throw jov::kAllocFailureText;
    // The flag is set at allocation because FreeMaterial has only the material to tell which
    // counter to lower.
    if (overrideCopy) {
        ++overrides;
        material->flags |= kMaterialOverrideCopy;
    } else {
        ++materials;
    }
    return material;
}

void MaterialPools::FreeMaterial(Material* material)
{
    if (material == nullptr)
        return;
    // Read before Free, which runs the destructor and takes the memory back.
    const bool overrideCopy = (material->flags & kMaterialOverrideCopy) != 0;
    mMaterials.Free(material);
    --(overrideCopy ? overrides : materials);
}

Pass* MaterialPools::AllocPass()
{
    Pass* pass = mPasses.Alloc();
    if (pass == nullptr)
        throw jov::kAllocFailureText;
    ++passes;
    return pass;
}

void MaterialPools::FreePass(Pass* pass)
{
    if (pass == nullptr)
        return;
    mPasses.Free(pass);
    --passes;
}

RoutinePools::RoutinePools()
    : mVertex(500, 4, kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kRoutineSource),
      mPixel(2500, 4, kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kRoutineSource),
      mDraw(300, 4, kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kRoutineSource),
      mState(300, 4, kMaterialHeap, JOVPoolAllocator::kAllocFromHeap, kRoutineSource)
{
}

RoutinePools& RoutinePools::Instance()
{
    static RoutinePools* pools = new RoutinePools();
    return *pools;
}

namespace {

// Takes an object from a pool and counts it. The throw comes before the increment, so a failed
// allocation leaves the counter as it was.
template <class T>
T* TakeCounted(JOVMemPool<T>& pool, std::atomic<uint32_t>& counter)
{
    T* p = pool.Alloc();
    if (p == nullptr)
        throw jov::kAllocFailureText;
    ++counter;
    return p;
}

template <class T>
void ReturnCounted(JOVMemPool<T>& pool, std::atomic<uint32_t>& counter, T* p)
{
    if (p == nullptr)
        return;
    pool.Free(p);
    --counter;
}

} // namespace

VertexShaderVariation* RoutinePools::AllocVertexVariation() { return TakeCounted(mVertex, vertexVariations); }
void RoutinePools::FreeVertexVariation(VertexShaderVariation* v) { ReturnCounted(mVertex, vertexVariations, v); }
PixelShaderVariation* RoutinePools::AllocPixelVariation() { return TakeCounted(mPixel, pixelVariations); }
void RoutinePools::FreePixelVariation(PixelShaderVariation* v) { ReturnCounted(mPixel, pixelVariations, v); }
DrawRoutine* RoutinePools::AllocDrawRoutine() { return TakeCounted(mDraw, drawRoutines); }
void RoutinePools::FreeDrawRoutine(DrawRoutine* r) { ReturnCounted(mDraw, drawRoutines, r); }
StateRoutine* RoutinePools::AllocStateRoutine() { return TakeCounted(mState, stateRoutines); }
void RoutinePools::FreeStateRoutine(StateRoutine* r) { ReturnCounted(mState, stateRoutines, r); }

// --- routines ---------------------------------------------------------------

const NameMap::NameMapping& NameMap::insert(const char* inputName, const char* propertyName)
{
    // Names are compared by checksum alone. The returned reference points into the vector and
    // holds only until a later insert makes it grow.
    const uint32_t inputCrc = NameCrc(inputName);
    for (const NameMapping& m : mappings)
        if (m.inputCrc == inputCrc)
            return m;
    mappings.push_back({inputCrc, NameCrc(propertyName)});
    return mappings.back();
}

Routine::~Routine()
{
    // The routine owns its constants, but they come from the attribute pool and so must go back
    // there rather than through delete.
    for (Mattrib* a : constants)
        Mattrib::MattribPool::Instance().FreeMattrib(a);
}

AssetCatalogItem* DrawRoutine::SetShaderFile(const char* file)
{
    // The full name is kept for GetVariations, which passes it on with pixel requests. The asset
    // lookup uses the name without its extension: "water.fx" is looked up by the checksum of
    // "water".
    shaderFile.safeset(file);
    FixedSizeString<256> stem;
    stem.safeset(file);
    char* text = const_cast<char*>(stem.c_str());
    if (char* dot = std::strrchr(text, '.'))
        *dot = '\0';
    AssetCatalog::SetLoadContext(text);
    shaderNameCrc = NameCrc(text);
    AssetCatalogItem* item = AssetCatalog::FindAsset(shaderNameCrc, ShaderVariationAssetType(), true);
    // On a miss the previous shaderItem stays, while shaderFile and shaderNameCrc already hold the
    // new name.
    if (item != nullptr) {
        shaderItem = item;
        MaterialRegistry::Instance().SetShaderItemRoutine(item, this);
    }
    return item;
}

void DrawRoutine::GetVariations(VertexShaderVariation** vertexOut, PixelShaderVariation** pixelOut, ShaderFlags flags)
{
    *vertexOut = nullptr;
    *pixelOut = nullptr;
    // The pack stays pinned while both requests run. If it cannot be locked, or lacks one of the
    // two sets, the matching outputs stay null.
    ItemLock lock(shaderItem);
    const ShaderVariationPack* pack = lock.as<ShaderVariationPack>();
    if (pack == nullptr)
        return;
    if (pack->vertices != nullptr)
        *vertexOut = pack->vertices->RequestVertexVariation(flags.vsmask(), flags.uvsmask(), "NotSet");
    if (pack->pixels != nullptr)
        *pixelOut = pack->pixels->RequestPixelVariation(flags.psmask(), flags.upsmask(), shaderFile.c_str(), false);
}

// --- materials ----------------------------------------------------------------

Material::~Material()
{
    for (Mattrib* a : properties)
        Mattrib::MattribPool::Instance().FreeMattrib(a);
    properties.clear();
    Pass* pass = passes;
    passes = nullptr;
    while (pass != nullptr) {
        // Read first, because FreePass destroys the pass that holds the link.
        Pass* next = pass->next;
        MaterialPools::Instance().FreePass(pass);
        pass = next;
    }
}

// Searches this material alone and ignores case. FindMattribByName repeats it along the base
// chain, whereas FindMattrib compares checksums.
Mattrib* Material::GetProperty(const char* name_) const
{
    for (Mattrib* a : properties)
        if (SameNameNoCase(a->name, name_))
            return a;
    return nullptr;
}

Material* Material::parent() const
{
    if (base == nullptr)
        return nullptr;
    ItemLock lock(base);
    return lock.as<Material>();
}

// Checks the material before its bases, so a derived attribute hides one of the same name further
// down. At most 64 materials are visited, and a base that cannot be locked ends the walk with
// null.
Mattrib* Material::FindMattrib(const Material* material, uint32_t nameCrc)
{
    // Bounded so that a base chain that loops back cannot hang the walk.
    for (int depth = 0; material != nullptr && depth < 64; ++depth) {
        for (Mattrib* a : material->properties)
            if (a->nameCrc == nameCrc)
                return a;
        material = material->parent();
    }
    return nullptr;
}

Mattrib* Material::FindMattribByName(const Material* material, const char* name_)
{
    for (int depth = 0; material != nullptr && depth < 64; ++depth) {
        if (Mattrib* a = material->GetProperty(name_))
            return a;
        material = material->parent();
    }
    return nullptr;
}

// Unlike the attribute lookups, this does not let a derived property hide its base's: if both set
// the same texture slot, both textures are collected.
void Material::CollectTextures(const Material* material, std::vector<AssetCatalogItem*>* out)
{
    const auto add = [out](AssetCatalogItem* texture) {
        if (texture && std::find(out->begin(), out->end(), texture) == out->end())
            out->push_back(texture);
    };
    // Bounded like the other base-chain walks, so a chain that loops back ends.
    for (int depth = 0; material != nullptr && depth < 64; ++depth, material = material->parent()) {
        for (const Mattrib* a : material->properties) {
            if (!MattribIsSampler(a->type) || a->value == nullptr)
                continue;
            if (a->type == MATTRIB_TEXTURE_LIST) {
                const auto* list = a->Value<MattribList<AssetCatalogItem*>>();
                for (AssetCatalogItem* const* t = list->begin; t != list->end; ++t)
                    add(*t);
            } else {
                AssetCatalogItem* const* textures = a->Value<AssetCatalogItem*>();
                // A plain texture attribute counts as one whatever its count field says; other
                // sampler types that are not lists are read as an array of count items.
                const unsigned count = a->type == MATTRIB_TEXTURE ? 1u : a->count;
                for (unsigned i = 0; i < count; ++i)
                    add(textures[i]);
            }
        }
    }
}

// Returns the first material without a base, which may be the given one. A chain with no such
// material among its first 64 gives null.
Material* Material::Root(Material* material)
{
    for (int depth = 0; material != nullptr && depth < 64; ++depth) {
        if (material->base == nullptr)
            return material;
        material = material->parent();
    }
    return nullptr;
}

// Completes AddProperty. A replaced attribute is already in the list and in the maps, so for it
// only the bound mark of the first pass is cleared.
Mattrib* Material::FinishAddProperty(Mattrib* attribute, bool added, bool stateMap)
{
    if (added) {
        if (passes != nullptr) {
            Routine* routine = stateMap ? static_cast<Routine*>(passes->stateRoutine)
                                        : static_cast<Routine*>(passes->drawRoutine);
            if (routine != nullptr)
                routine->nameMap.insert(attribute->name, attribute->name);
        }
        // Must come before the root lookup. When this material is itself the root, the lookup then
        // finds this very attribute; otherwise the root would receive a needless clone.
        properties.push_back(attribute);
        // Every name a derived material adds also exists on its root.
        if (Material* root = Root(this)) {
            Mattrib* found = FindMattribByName(root, attribute->name);
            if (found == nullptr) {
                root->properties.push_back(attribute->clone());
            } else if (found != attribute && attribute->type == MATTRIB_TEXTURE && found->samplerOverride != nullptr) {
                // The new texture attribute takes over the root's sampler settings as a copy of
                // its own, so the two do not share one object.
                attribute->SetExtraData(new SamplerOverride(*found->samplerOverride));
            }
        }
    }
    if (passes != nullptr)
        passes->bound = false;
    return attribute;
}

Pass* Material::AddPass(Material* material)
{
    if (material == nullptr)
        return nullptr;
    Pass* pass = MaterialPools::Instance().AllocPass();
    pass->owner = material;
    // Walks the links themselves, so an empty list and a longer one are handled alike and the new
    // pass goes last. The first pass, which most code here consults, stays the same.
    Pass** link = &material->passes;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = pass;
    // A root without a registered routine set leaves both routines null, which users of the pass
    // must check for.
    if (Material* root = Root(material)) {
        if (const RoutineSet* set = MaterialRegistry::Instance().FindRoutineSet(NameCrc(root->name.c_str()))) {
            pass->stateRoutine = set->state;
            pass->drawRoutine = set->draw;
        }
    }
    return pass;
}

void Material::EnsurePass(Material* material)
{
    if (material == nullptr || material->passes != nullptr)
        return;
    // Gives the material a pass only if some base has one. With A having passes, B based on A and
    // C based on B, a call for C adds a pass to C and leaves B without one.
    const Material* m = material;
    for (int depth = 0; m != nullptr && depth < 64; ++depth) {
        if (m->passes != nullptr) {
            AddPass(material);
            return;
        }
        m = m->parent();
    }
}

void Material::RequireShaderFeatures(Material* material, uint32_t flags_)
{
    // The bits land in the shared draw routine, so they apply to every material using it, and this
    // call only ever adds bits.
    if (material != nullptr && material->passes != nullptr && material->passes->drawRoutine != nullptr)
        material->passes->drawRoutine->required.bits |= flags_;
}

bool Material::UsesSpotLights(const Material* material)
{
    if (material == nullptr || material->passes == nullptr || material->passes->drawRoutine == nullptr)
        return false;
    ItemLock lock(material->passes->drawRoutine->shaderItem);
    const ShaderVariationPack* pack = lock.as<ShaderVariationPack>();
    if (pack == nullptr || pack->pixels == nullptr)
        return false;
    // A register of -1 means the variation does not use the constant. One variation that does is
    // enough, and only those now in the pack are looked at.
    for (const PixelShaderVariation* v : pack->pixels->variations)
        if (v->registers[PEC_gSpotLightColor] != -1)
            return true;
    return false;
}

AssetCatalogItem* CreateDerivedMaterial(AssetCatalogItem* baseItem, const char* name, bool overrideCopy)
{
    if (baseItem == nullptr || name == nullptr)
        return nullptr;
    const uint32_t crc = NameCrc(name);
    // A name already in the catalog wins: its item is returned unchanged, and the base and
    // override arguments have no effect.
    if (AssetCatalogItem* existing = AssetCatalog::FindItem(crc, kMaterialAssetType))
        return existing;
    Material* material = MaterialPools::Instance().AllocMaterial(overrideCopy);
    material->name.safeset(name);
    material->base = baseItem;
    material->registry = &MaterialRegistry::Instance();
    if (const Material* baseMaterial = static_cast<const Material*>(baseItem->mData)) {
        // Merged rather than assigned, to keep the mark AllocMaterial may have set: an override
        // copy (0x8000) of an alpha material (0x2) ends with 0x8002.
        material->flags |= baseMaterial->flags;
        material->alphaSortBias = baseMaterial->alphaSortBias;
    }
    // Needs base to be set, since it searches the base chain. It runs before the item is added, so
    // the catalog receives the material with its pass in place.
    Material::EnsurePass(material);
    return AssetCatalog::GetOrAddItem(crc, kMaterialAssetType, 0, material, uint32_t(sizeof(Material)));
}

} // namespace Morvek
