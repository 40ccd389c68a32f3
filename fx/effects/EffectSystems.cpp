/*
 * Runs effects, surface decals and trails from preparation to drawing. The effect manager prepares
 * definitions and what they refer to, Trigger builds an effect into the running list, Update
 * simulates it and retires it once inactive, and Submit culls the running effects in tasks and
 * draws the visible ones. Decals need their group first: adding looks it up by key, and drawing
 * ages each decal by the step Update stored. Trails live in a pool with a free list, and their
 * heads lead chains that are sampled and built together. The current camera record, the single
 * effect manager and several process-wide counters are shared throughout.
 */
#include "fx/effects/EffectSystems.h"
#include "fx/particles/EffectSubmit.h"
#include "JovTech/System/MorvekRenderer/Frame/DrawBatch.h"

#include "fx/effects/FxDraw.h"
#include "fx/effects/TrailEffect.h"
#include "fx/effects/VfxManager.h"
#include "fx/particles/EffectDefinition.h"
#include "fx/particles/EffectImport.h"
#include "fx/particles/StringCache.h"

#include "JovTech/Core/LibJOV/GetLine.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MatSys/Material.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"
#include "JovTech/System/MorvekRenderer/MatSys/Mattrib.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace Morvek::fx {

namespace {

// The load window: 0 closed, 1 from Init, 3 after the first Update, 0 after the second.
int gEffectLoadWindow = 0;

// The records of started effects and placed decals keep the latest ones.
constexpr size_t kRecordedLimit = 256;

// Called just before a push_back, so the list stays at 256 entries at most. The oldest entry is
// the first one and goes.
template <class T>
void KeepRoomForOne(std::vector<T>& records)
{
    if (records.size() >= kRecordedLimit)
        records.erase(records.begin());
}

// NameCrc of the name with the suffix appended unless its last characters
// are the suffix in any case; 0 for no name.
uint32_t SuffixedNameKey(const char* name, const char* suffix)
{
    if (!name)
        return 0;
    // For "spark.vfx" the tail is ".vfx" and the name is hashed as it stands; for "spark" the tail
    // is "park", so the suffix is appended. A name no longer than the suffix is compared whole,
    // which keeps the pointer from moving before its start.
    const size_t length = std::strlen(name), suffixLength = std::strlen(suffix);
    const char* tail = name + (length > suffixLength ? length - suffixLength : 0);
    if (strncasecmp(tail, suffix, suffixLength) == 0)
        return NameCrc(name);
    std::string withSuffix(name);
    withSuffix += suffix;
    return NameCrc(withSuffix.c_str());
}

constexpr size_t kPoolLineSize = 2048;

// The react task list and its command builder, made by the first manager
// and kept for the run; their tasks run in place on the main thread.
std::unique_ptr<jov::TaskList> gEffectReactTasks;
std::unique_ptr<jov::TaskBuilder> gEffectReactBuilder;
constexpr const char* kPoolSeparators = " \t\n\r";

} // namespace

// A null name gives key 0, which Trigger turns down.
uint32_t StringToVfxName(const char* name) { return SuffixedNameKey(name, ".vfx"); }
uint32_t StringToVfxpoolsName(const char* name) { return SuffixedNameKey(name, ".vfxpools"); }

Manager::Manager()
{
    // The task list and builder are shared, so a further manager finds them made and leaves them
    // alone.
    if (!gEffectReactTasks) {
        gEffectReactTasks = std::make_unique<jov::TaskList>(6);
        gEffectReactBuilder = std::make_unique<jov::TaskBuilder>(768);
    }
    // Trigger refuses to go past kMaxRunning, so adding an effect does not reallocate this list.
    running.reserve(kMaxRunning);
    retired.reserve(100);
    submitted.reserve(kMaxSubmitted);
    JovRefHashtable::Init(&animationTracks, 64, 64, 12);
}

Manager::~Manager() { JovRefHashtable::Destroy(&animationTracks); }

JovRefHashtable& SharedAnimationTracks() { return GetVisualEffectMgr()->animationTracks; }

void Manager::Init() { gEffectLoadWindow = 1; }

int Manager::LoadWindow() { return gEffectLoadWindow; }

// Only digits pass, so "-1" is no integer, while an empty text counts as one. The bytes are read
// as unsigned because isdigit is undefined for negative values.
bool Manager::isInteger(const char* text)
{
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        if (!std::isdigit(*c))
            return false;
    return true;
}

void Manager::PrepareEffect(uint32_t assetId)
{
    if (!AssetCatalog::State())
        return;
    if (AssetCatalogItem* item = AssetCatalog::FindAsset(assetId, ASSET_TYPE_VISUALFX, true))
        PrepareEffectItem(item);
}

// The hook is told of each request before the checks, so it also sees null names and requests made
// without a catalog.
void Manager::PrepareEffectByName(const char* name)
{
    if (preparedByName)
        preparedByName(name);
    if (!name || !AssetCatalog::State())
        return;
    AssetCatalog::SetLoadContext(name);
    if (AssetCatalogItem* item = AssetCatalog::FindAsset(NameCrc(name), ASSET_TYPE_VISUALFX, true)) {
        AssetCatalog::SetLoadContext(name);
        PrepareEffectItem(item);
    }
}

void Manager::PrepareEffectItem(AssetCatalogItem* item)
{
    if (!item || item->mAssetType != ASSET_TYPE_VISUALFX)
        return;
    // The definition is walked through a raw pointer, so the lock is held until its references are
    // prepared and released only after that.
    const void* assets = LockEffectDefinition(item);
    if (!assets)
        return;
    AssetCatalog::PreloadAsset(item->mNameCrc, ASSET_TYPE_VISUALFX);
    PrepareEffectAssets(assets, item->mNameCrc);
    AssetCatalog::UnlockAsset(item);
}

namespace {

// Yields an empty text in place of null, so that callers can compare it or look at its first
// character without a check. The field's data is the address of a string pointer, not the
// characters.
const char* EffectPrepText(const Def::FieldHandle& f)
{
    const char* text = f.mKind == Def::DT_STRING && f.mData ? *static_cast<char* const*>(f.mData) : nullptr;
    return text ? text : "";
}

// A missing field or one of another kind counts as empty, which makes the loops over it do
// nothing.
int32_t EffectPrepCount(const Def::FieldHandle& f) { return f.mKind == Def::DT_VARIABLE_ARRAY && f.mData ? int32_t(f.mCount) : 0; }

// The references of a definition in preparation order: cues of the sound
// keys, then per render pass its model, ribbon material, material and texture.
template <class Visit>
void ForEachEffectReference(const void* assets, Visit&& visit)
{
    // The handle takes a pointer to non-const data; the walk below only reads through it.
    const Def::BlockHandle root{Def::DefTypeFromName(kVisualFxRootType), const_cast<void*>(assets)};
    const Def::FieldHandle effects = root.find("effect");
    if (EffectPrepCount(effects) > 0) {
        // Sound keys are taken from the first effect entry only.
        const Def::FieldHandle keys = effects.at(0).find("sequencer");
        for (int32_t k = 0, n = EffectPrepCount(keys); k < n; ++k)
            if (std::strcmp(EffectPrepText(keys.at(k).find("functype")), "sound") == 0)
                visit(EffectPrepText(keys.at(k).find("func")), ASSET_TYPE_CUE);
    }
    const Def::FieldHandle passes = root.find("renderpasses");
    // The order matters to PrepareEffectAssets: a pass's texture is visited after its materials,
    // when it is known whether they were found.
    for (int32_t p = 0, n = EffectPrepCount(passes); p < n; ++p) {
        const Def::FieldHandle pass = passes.at(p);
        visit(EffectPrepText(pass.find("geometryname")), ASSET_TYPE_GTO_MODEL);
        visit(EffectPrepText(pass.find("ribbonMaterial")), ASSET_TYPE_MATERIAL);
        visit(EffectPrepText(pass.find("material")), ASSET_TYPE_MATERIAL);
        visit(EffectPrepText(pass.find("texture")), ASSET_TYPE_TEXTURE);
    }
}

} // namespace

void Manager::PrepareEffectAssets(const void* assets, uint32_t assetId)
{
    // Requested again on each call, while the references behind the next test are handled once per
    // asset id until DestroyAllEffects empties the set.
    AssetCatalog::PreloadAsset(assetId, ASSET_TYPE_VISUALFX);
    if (!assets || !prepared.insert(assetId).second)
        return;
    // Carries the result of the latest named material over to the texture visited after it. If the
    // ribbon material is found but the pass's main material is not, the texture is skipped.
    bool materialFound = false;
    ForEachEffectReference(assets, [&](const char* name, uint32_t type) {
        if (type == ASSET_TYPE_CUE) {
            AssetCatalog::PreloadAsset(NameCrc(name), type);
            return;
        }
        if (!*name)
            return;
        if (type == ASSET_TYPE_GTO_MODEL) {
            AssetCatalog::SetLoadContext(name);
            if (AssetCatalogItem* item = AssetCatalog::FindAsset(NameCrc(name), type, false))
                AssetCatalog::PreloadItem(item, false);
            materialFound = false;
        } else if (type == ASSET_TYPE_TEXTURE) {
            // A texture is requested only when its pass's material was found.
            if (!materialFound)
                return;
            AssetCatalog::SetLoadContext(name);
            if (AssetCatalogItem* item = AssetCatalog::FindAsset(NameCrc(name), type, false))
                AssetCatalog::PreloadItem(item, false);
        } else {
            AssetCatalog::SetLoadContext(name);
            AssetCatalogItem* item = AssetCatalog::FindAsset(NameCrc(name), type, false);
            materialFound = item != nullptr;
            if (!item)
                return;
            AssetCatalog::PreloadItem(item, false);
            if (AssetCatalogItem* material = LoadMaterial(item->mName ? item->mName : name)) {
                // A successful lock gives the Material itself to wire and must be paired with the
                // unlock. Without one, the wiring goes through the catalog item.
                if (auto* locked = static_cast<Material*>(AssetCatalog::LockAsset(material))) {
                    locked->Wire();
                    AssetCatalog::UnlockAsset(material);
                } else {
                    WireMaterial(material);
                }
            }
        }
    });
}

// Loads nothing. Pairs are added to whatever the vector holds already, empty names are left out,
// and a reference used by two passes appears twice.
void Manager::ListEffectAssets(const void* assets, std::vector<std::pair<uint32_t, uint32_t>>& nameAndType)
{
    if (!assets)
        return;
    ForEachEffectReference(assets, [&](const char* name, uint32_t type) {
        if (*name)
            nameAndType.emplace_back(NameCrc(name), type);
    });
}

void PrepareMaterial(const char* name)
{
    if (!name || !*name || !AssetCatalog::State())
        return;
    AssetCatalog::SetLoadContext(name);
    AssetCatalogItem* item = AssetCatalog::FindAsset(NameCrc(name), ASSET_TYPE_MATERIAL, false);
    // A name the catalog does not know ends here, before any attempt to load it.
    if (!item)
        return;
    AssetCatalog::PreloadItem(item, false);
    AssetCatalog::PreloadAsset(NameCrc(name), ASSET_TYPE_MATERIAL);
    if (AssetCatalogItem* material = LoadMaterial(name))
        WireMaterial(material);
}

void Manager::ScanEffectPoolFile(const char* name, int)
{
    if (!name || !*name)
        return;
    const uint32_t key = StringToVfxpoolsName(name);
    // A file already being read (itself, or one that led here) is not read again.
    if (std::find(m_poolFilesReading.begin(), m_poolFilesReading.end(), key) != m_poolFilesReading.end())
        return;
    // Works as a stack of the files now open. If a includes b and b includes a, the second request
    // for a finds its key and returns. Two separate includes of the same file are still both read,
    // because the key is popped after each.
    m_poolFilesReading.push_back(key);
    ReadPoolFile(name, key);
    m_poolFilesReading.pop_back();
    // The text is read once and the catalog never unloads this kind: its
    // bytes go after the scan, and a later scan loads them again.
    AssetCatalogItem* item = AssetCatalog::FindAsset(key, ASSET_TYPE_VISUALFX_POOL, false);
    // A lock count above 0 means the bytes are still in use, so they stay. The pointer is cleared
    // with the bytes, which makes the item count as not loaded.
    if (item && item->mData && item->mLockCount.load() == 0) {
        AssetCatalog::FreeAssetData(item->mData);
        item->mData = nullptr;
    }
}

// Returns false when the file is unknown, cannot be locked or has no bytes; the scan carries on
// regardless.
bool Manager::ReadPoolFile(const char* name, uint32_t key)
{
    AssetCatalog::SetLoadContext(name);
    AssetCatalogItem* item = AssetCatalog::FindAsset(key, ASSET_TYPE_VISUALFX_POOL, false);
    if (!item)
        return false;
    AssetCatalog::PreloadItem(item, false);
    if (!AssetCatalog::LockAsset(item))
        return false;
    AutoLockAsset lock(item, kAutoLockNone);
    if (!item->mData)
        return false;
    jov::ByteBufferReader reader(item->mData, item->mSize);
    std::vector<char> line(kPoolLineSize);
    while (jov::GetLine(line.data(), line.size(), reader)) {
        if (std::strlen(line.data()) < 3)
            continue;
        char* rest = nullptr;
        // strtok_r keeps its place in a local variable. An include calls back into this method in
        // the middle of the loop, and a shared position would be lost.
        const char* first = strtok_r(line.data(), kPoolSeparators, &rest);
        if (!first || std::strncmp(first, "//", 2) == 0)
            continue;
        if (std::strcmp(first, "include") == 0) {
            if (const char* included = strtok_r(nullptr, kPoolSeparators, &rest))
                ScanEffectPoolFile(included, 0);
            continue;
        }
        // A leading number is skipped: "12 spark" and "spark" both name the effect spark. A number
        // with nothing after it is ignored.
        const char* effect = isInteger(first) ? strtok_r(nullptr, kPoolSeparators, &rest) : first;
        if (!effect)
            continue;
        PrepareEffectByName(effect);
        // Keyed with the suffix, as Trigger by name does. An effect listed twice sets the same
        // entry again.
        pooledEffects[StringToVfxName(effect)] = 1u;
    }
    return true;
}

void Manager::DestroyAllEffects()
{
    // Has to come first, while the effects its records refer to still exist.
    if (gpVfxManager)
        gpVfxManager->ForgetAllEffects();
    for (Effect*& effect : running) {
        delete effect;
        effect = nullptr;
    }
    for (Effect*& effect : retired) {
        delete effect;
        effect = nullptr;
    }
    running.clear();
    retired.clear();
    submitted.clear();
    failedTriggers.clear();
    pooledEffects.clear();
    placedEffects.clear();
    // Forgetting the prepared ids lets the same effects request their references again when they
    // are next prepared.
    prepared.clear();
    started.clear();
    VisualFXImport::MaterialCache().clear();
    StringCache::Release();
    gEffectLoadWindow = 0;
}

Effect* Manager::Trigger(uint32_t key, const VintraMath::Mat44& world, const VintraMath::Mat44* parent,
                         float cullDistance)
{
    // Key 0 stands for no name. A full running list refuses the start before anything is recorded
    // or loaded.
    if (key == 0 || running.size() >= kMaxRunning)
        return nullptr;
    KeepRoomForOne(started);
    started.push_back(std::make_unique<EffectSharedData>(key, world));
    // The parent is set just long enough to work out the combined world matrix. The record can
    // outlive the parent's matrix, so the pointer is cleared at once.
    if (parent) {
        started.back()->parent = parent;
        started.back()->UpdateWorld();
        started.back()->parent = nullptr;
    }
    PrepareEffect(key);
    // A factory, when one is set, replaces the import altogether.
    Effect* effect = effectFactory ? effectFactory(key) : ImportEffectAsset(key);
    if (!effect) {
        // Failures are counted per key, so repeated attempts at a missing effect add up in one
        // entry.
        ++failedTriggers[key].value;
        return nullptr;
    }
    // The distance: the argument when not negative, else the definition's;
    // a definition without one culls only by a positive argument.
    float distance = -1.0f;
    // With a definition distance of 50, an argument of -1 gives 50 and an argument of 10 gives 10.
    // An argument of 0 then culls everything not exactly at the eye, but means no culling when the
    // definition has no distance.
    if (effect->cullDistance > 0.0f)
        distance = cullDistance >= 0.0f ? cullDistance : effect->cullDistance;
    else if (cullDistance > 0.0f)
        distance = cullDistance;
    if (distance >= 0.0f) {
        VintraMath::Mat44 placed = world;
        if (parent)
            VintraMath::Mat44Mul(&placed.m[0][0], &world.m[0][0], &parent->m[0][0]);
        const VintraMath::V4& eye = GetCurrentCameraRecord().eye;
        const float dx = placed.m[3][0] - eye[0], dy = placed.m[3][1] - eye[1], dz = placed.m[3][2] - eye[2];
        // Squares are compared to save the root. An effect offset by (30, 40, 0) from the eye has
        // 2500, which is not greater than 50 squared, so it still starts.
        if (dx * dx + dy * dy + dz * dz > distance * distance) {
            delete effect;
            return nullptr;
        }
    }
    effect->assetId = key;
    // Memory for particles is taken only now, once the distance test has passed. The effect is
    // placed before it is triggered and joins the running list last, fully set up.
    effect->SetOffsetAndSetParent(world, parent);
    effect->AllocateParticles();
    effect->Trigger();
    running.push_back(effect);
    return effect;
}

Effect* Manager::Trigger(const char* name, const VintraMath::Mat44& world)
{
    // A negative distance leaves the choice to the definition.
    return Trigger(StringToVfxName(name), world, nullptr, -1.0f);
}

void Manager::TerminateAllEffects()
{
    for (Effect* effect : running) {
        // The world matrix is copied before the parent is cleared and becomes the new offset, so
        // the effect stays where it stood. It leaves the running list at the next RetireFinished.
        const VintraMath::Mat44 standing = effect->world;
        effect->SetOffsetAndClearParent(standing);
        effect->Kill();
    }
}

// A null effect is accepted. The effect stays in the running list either way, until RetireFinished
// finds it inactive.
void Manager::Stop(Effect* effect, bool kill)
{
    if (!effect)
        return;
    if (kill)
        effect->Kill();
    else
        effect->Stop();
}

// The name is not looked at: every running effect is stopped.
void Manager::StopAll(const char*, bool kill)
{
    for (Effect* effect : running)
        Stop(effect, kill);
}

void Manager::Update(float dt)
{
    // A step near zero skips the simulation only. Finished effects are still retired and the load
    // window still moves on.
    if (dt > 0.00001f) {
        const VintraMath::Mat44& frustum = GetCurrentCameraRecord().viewProjection;
        // Effects started during the walk wait for the next frame.
        for (size_t i = 0, n = running.size(); i < n; ++i) {
            Effect* effect = running[i];
            if (!effect->Has(Effect::kActive))
                continue;
            if (effect->parent)
                effect->UpdateWorld();   // follows its parent's current matrix
            const VintraMath::Vec4 box[2] = {effect->boundsCentre, effect->boundsExtents};
            // An effect with an end is simulated even out of view, so that it can finish. An
            // endless one rests while out of view: a stopped one is killed, any other just has its
            // box refreshed so that it can be found in view again.
            if (!effect->Has(Effect::kEndless) || IsBoundsInView(box, nullptr, frustum, nullptr) != 0) {
                effect->Advance(dt);
                SimulateEffect(*effect);
                effect->UpdateAlive();
            } else if (effect->Has(Effect::kStopped)) {
                effect->Kill();
            } else {
                UpdateEffectBBox(*effect);
            }
        }
    }
    RetireFinished();
    // The else keeps both steps from happening in one call, so the window stays open through two
    // updates after Init.
    if (gEffectLoadWindow == 1)
        gEffectLoadWindow = 3;
    else if (gEffectLoadWindow == 3)
        gEffectLoadWindow = 0;
}

void Manager::RetireFinished()
{
    // Walks from the back because the last entry fills each gap: whatever moves into slot i has
    // been looked at already.
    for (size_t i = running.size(); i-- > 0;) {
        Effect* effect = running[i];
        if (effect->Has(Effect::kActive))
            continue;
        // A retired effect lives on for some updates while its parent's matrix may go, so the link
        // is cut here.
        if (effect->parent) {
            effect->parent = nullptr;
            effect->UpdateWorld();
        }
        effect->Kill();
        retired.push_back(effect);
        running[i] = running.back();
        running.pop_back();
    }
    for (size_t i = retired.size(); i-- > 0;) {
        Effect* effect = retired[i];
        // An effect retired in this call is counted by this loop at once. From 0, three passes
        // bring the count to 3 and the fourth deletes it, three updates after it was retired.
        if (effect->retireFrames <= 2) {
            ++effect->retireFrames;
            continue;
        }
        effect->FreeParticles();
        // The effect manager's partner is told before the delete, so that it does not keep a
        // pointer to freed memory.
        if (gpVfxManager)
            gpVfxManager->ForgetEffect(effect);
        delete effect;
        retired[i] = retired.back();
        retired.pop_back();
    }
}

void Manager::Submit()
{
    // Running effects beyond kMaxSubmitted are neither tested nor drawn in this frame.
    const size_t n = std::min(running.size(), kMaxSubmitted);
    if (n == 0)
        return;
    // The task pass works on a copy, because it later overwrites entries at the front of its input
    // with null.
    std::copy(running.begin(), running.begin() + ptrdiff_t(n), react.input);
    uint32_t shown = 0;
    int culled = 0;
    RunReactEffectTasks(shown, culled, uint32_t(n), 1);
    submitted.assign(react.visible, react.visible + shown);

    const CameraRecord& camera = GetCurrentCameraRecord();
    const VintraMath::Mat44 view = camera.view;
    const VintraMath::V4 eye = camera.eye;
    for (Effect* effect : submitted)
        SubmitEffect(nullptr, *effect, view, eye, &camera.viewProjection);
    CollectSubmitResults();

    // Ribbons: camera rows from the transposed rotation of the view.
    VintraMath::Mat44 rows = view;
    VintraMath::Mat44Transpose(rows);
    DrawSetMatrixIdentity();
    for (Effect* effect : submitted) {
        if (!effect->Has(EffectSharedData::kHasRibbons))
            continue;
        // Base colour, multiplier and level-of-detail value are multiplied per channel, alpha
        // included: 1, 0.5 and 0.5 give 0.25.
        const VintraMath::V4 colour = VintraMath::V4Mul(
            VintraMath::V4Mul(VintraMath::V4(effect->baseColor.x, effect->baseColor.y, effect->baseColor.z, effect->baseColor.w),
                              VintraMath::V4(effect->colorMultiplier.x, effect->colorMultiplier.y, effect->colorMultiplier.z,
                                             effect->colorMultiplier.w)),
            VintraMath::V4Splat(effect->lodValue));
        for (int i = 0; i < effect->renderPassCount; ++i) {
            const RenderPass* pass = effect->PassAt(i);
            if (pass && pass->bucket)
                DrawParticleRibbons(nullptr, *pass->bucket, pass->ribbonMaterial, rows.RowV4(0), rows.RowV4(1), rows.RowV4(2),
                                    colour, pass->ribbonTaper, pass->ribbonWidth, effect->sortBias);
        }
    }
}

// Splits the effects over at most two tasks, runs them at once and joins their results. The
// outputs land in the manager's react lists, and the two counts say how many entries are valid.
void RunReactEffectTasks(uint32_t& visibleCount, int& culledCount, uint32_t n, int mode)
{
    Manager::ReactLists& lists = GetVisualEffectMgr()->react;
    visibleCount = 0;
    culledCount = 0;
    if (n == 0)
        return;
    n = std::min<uint32_t>(n, uint32_t(Manager::kMaxSubmitted));
    constexpr uint32_t kArea = uint32_t(Manager::kMaxSubmitted / 2);
    // Half the effects, rounded up to a multiple of 32. For 100 effects the chunk is 64, giving
    // tasks of 64 and 36; for 40 it is 32, giving 32 and 8; 20 fit in a single task.
    const uint32_t chunk = 32 * ((n + 63) / 64);
    const uint32_t tasks = n <= chunk ? 1 : 2;
    const uint32_t bytes = chunk * uint32_t(sizeof(Effect*));
    const CameraRecord& view = GetCurrentCameraRecord();
    gEffectReactTasks->Reset();
    gEffectReactBuilder->Rewind();
    uint32_t left = n;
    for (uint32_t t = 0; t < tasks; ++t) {
        // Entry 0 tells the task how many effects it gets. Entries 1 and 2 come back as the
        // numbers of culled and visible ones, which is why the record is both an input and an
        // output.
        uint32_t* record = lists.records[t];
        record[0] = std::min(chunk, left);
        record[1] = record[2] = 0;
        jov::TaskBuilder& b = *gEffectReactBuilder;
        b.BeginTask();
        b.InsertLoadProg<ReactEffectTask>();
        for (uint32_t slot : {0u, 1u, 2u})
            b.AddLocalBuffer(slot, bytes);
        b.AddLocalBuffer(27, 128);
        for (uint32_t slot : {3u, 4u, 5u})
            b.AddLocalBuffer(slot, 512);
        b.AddLocalBuffer(18, 64);
        b.AddLocalBuffer(26, 16);
        // Inputs lie one chunk apart but outputs half an array apart, so the two tasks write to
        // separate areas.
        b.AddInput(0, lists.input + t * chunk);
        b.AddInput(27, record);
        b.AddInput(18, &view.viewProjection.m[0][0]);
        b.AddInput(26, &view.eye);
        b.AddOutput(1, lists.culled + t * kArea);
        b.AddOutput(2, lists.visible + t * kArea);
        b.AddOutput(27, record);
        b.AddParameter(0, uintptr_t(mode));
        b.AddRun();
        b.PushTask(*gEffectReactTasks);
        left -= record[0];
    }
    // The tasks finish inside this call, so the records and the camera they point to are still
    // valid, and the counts can be read straight after.
    gEffectReactTasks->ExecuteNow();
    gEffectReactTasks->Reset();
    for (uint32_t t = 0; t < tasks; ++t) {
        const uint32_t* record = lists.records[t];
        // The counts are capped at the size of one area, so the moves below stay inside the lists.
        const uint32_t hidden = std::min(record[1], kArea), shown = std::min(record[2], kArea);
        std::memmove(lists.culled + culledCount, lists.culled + t * kArea, hidden * sizeof(Effect*));
        // Closes the gap between the two areas: with 20 visible in the first and 5 in the second,
        // those five move down to index 20. memmove is used because source and target may overlap,
        // and for the first task they are the same.
        std::memmove(lists.visible + visibleCount, lists.visible + t * kArea, shown * sizeof(Effect*));
        for (uint32_t i = 0; i < shown; ++i)
            lists.input[visibleCount + i] = nullptr;
        culledCount += int(hidden);
        visibleCount += shown;
    }
}

Lightning::Camera::Camera()
{
    int x = 0, y = 0, w = 0, h = 0;
    GetScreenViewport(&x, &y, &w, &h);
    width = float(w);
    height = float(h);
    // The frame's main view when the renderer has one: the current record
    // is whichever view drew last.
    CameraRecord record = GetCurrentCameraRecord();
    if (const View* main = GetMainView()) {
        record.viewProjection = main->camera.viewProjection;
        record.cameraToWorld = main->camera.cameraToWorld;
        // Row 3 of the camera-to-world matrix is the camera's position.
        const float* at = main->camera.cameraToWorld.m[3];
        record.eye = VintraMath::V4(at[0], at[1], at[2], 1.0f);
    }
    screen = record.viewProjection;
    // A matrix that cannot be inverted is replaced by identity.
    if (!VintraMath::Mat44Invert(inverseViewProjection, record.viewProjection))
        inverseViewProjection = VintraMath::Mat44::Identity();
    // Folds the viewport into the matrix, so that a transformed point divided by its w is in
    // pixels. At a width of 1920, x = -w lands on 0, x = 0 on 960 and x = w on 1920. Column 3,
    // which holds w, is left unchanged.
    for (int row = 0; row < 4; ++row) {
        float* r = screen.m[row];
        r[0] = (r[0] + r[3]) * width * 0.5f;
        r[1] = (r[1] + r[3]) * height * 0.5f;
    }
    // The camera looks along its negative z axis, so the third row is negated.
    const float* axis = record.cameraToWorld.m[2];
    forward = VintraMath::Vec4(-axis[0], -axis[1], -axis[2], 0.0f);
    eye = VintraMath::Vec4(record.eye[0], record.eye[1], record.eye[2], 0.0f);
    nearPoint = VintraMath::Vec4(eye.x + forward.x * kNearDistance, eye.y + forward.y * kNearDistance,
                                 eye.z + forward.z * kNearDistance, 0.0f);
    const float along = forward.x * eye.x + forward.y * eye.y + forward.z * eye.z;
    // The plane's value is 0 at nearPoint and positive further ahead. With the eye at the origin
    // its last term is just -kNearDistance.
    nearPlane = VintraMath::Vec4(forward.x, forward.y, forward.z, -(along + kNearDistance));
}


DecalMgr* DecalMgr::Get()
{
    static DecalMgr decals;
    return &decals;
}

DecalMgr::DecalMgr() : sets(new ProjectedDecalSet[kProjectedSets]) {}

DecalMgr::~DecalMgr()
{
    // Clear writes to the sets and deletes the volume pools, so it must run before the array is
    // freed.
    Clear();
    delete[] sets;
}

namespace {

// Process-wide counters that never go back to 0.
uint32_t gDecalOverrideCounter = 0;
// Shared by all quad groups: a replacement in one full group also moves the next slot for the
// others.
int gQuadReplaceCounter = 0;
int gVolumeOldest = 0;

constexpr uint32_t kDecalMaterialFlag = 0x80;

AssetCatalogItem* DecalTexture(uint32_t crc)
{
    // 0 means no texture.
    return crc != 0 ? AssetCatalog::FindAsset(crc, ASSET_TYPE_TEXTURE, false) : nullptr;
}

// Serves quad groups and volume pools alike. New decals copy the two times from their group, so
// they are read from the material once, when the group is made.
template <class Group>
void TakeHoldAndFalloff(Group& group, AssetCatalogItem* material)
{
    // A material without the properties fades as one whose values are 0 or less.
    group.hold = DecalMgr::kDefaultHold;
    group.falloff = DecalMgr::kDefaultFalloff;
    const Material* m = MaterialOf(material);
    if (!m)
        return;
    if (Mattrib* hold = Material::FindMattrib(m, NameCrc("FadeOutHold2")); hold && hold->Value<float>()) {
        const float value = *hold->Value<float>();
        group.hold = value > 0.0f ? value : DecalMgr::kDefaultHold;
    }
    if (Mattrib* falloff = Material::FindMattrib(m, NameCrc("FadeOutFalloff2")); falloff && falloff->Value<float>()) {
        const float value = *falloff->Value<float>();
        group.falloff = value > 0.0f ? value : DecalMgr::kDefaultFalloff;
    }
}

// A binary search, so it depends on the sorted order InsertByKey keeps. The result points into the
// map's storage and does not hold after a later insert.
template <class Map>
auto FindByKey(Map& map, uint32_t key) -> decltype(&map.begin()->second)
{
    const auto it = std::lower_bound(map.begin(), map.end(), key, [](const auto& e, uint32_t k) { return e.first < k; });
    return it != map.end() && it->first == key ? &it->second : nullptr;
}

// Does not check for a key already present; each caller looks for the key first.
template <class Map, class Value>
void InsertByKey(Map& map, uint32_t key, Value&& value)
{
    const auto it = std::lower_bound(map.begin(), map.end(), key, [](const auto& e, uint32_t k) { return e.first < k; });
    map.insert(it, {key, std::forward<Value>(value)});
}

// Add3 keeps the w of its first argument, while Sub3 and Scale3 set w to 0. Code that subtracts
// from a position has to put w back.
VintraMath::Vec4 Sub3(const VintraMath::Vec4& a, const VintraMath::Vec4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
VintraMath::Vec4 Add3(const VintraMath::Vec4& a, const VintraMath::Vec4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
VintraMath::Vec4 Scale3(const VintraMath::Vec4& a, float s) { return {a.x * s, a.y * s, a.z * s, 0}; }
VintraMath::Vec4 Cross3(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
float Length3(const VintraMath::Vec4& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
VintraMath::Vec4 Unit3(const VintraMath::Vec4& a)
{
    const float l = Length3(a);
    // A zero vector is returned as it is, which avoids a division by zero.
    return l > 0.0f ? Scale3(a, 1.0f / l) : a;
}

// The decal's frame on the surface: R across, U up the surface.
void DecalAxes(const VintraMath::Vec4& direction, const VintraMath::Vec4& normal, VintraMath::Vec4* r, VintraMath::Vec4* u)
{
    // For a direction (0, 0, 1) and a normal (0, 1, 0), R is (-1, 0, 0) and U is (0, 0, 1). The
    // direction must not be parallel to the normal: the cross product would be zero, and so would
    // both axes.
    const VintraMath::Vec4 n = Unit3(direction);
    *r = Unit3(Cross3(n, normal));
    *u = Unit3(Cross3(normal, *r));
}

// The upper quarter of the range from -1 to 1, so true about one time in four, not one in two.
bool RandomAboveHalf() { return VintraMath::RandomRange(-1.0f, 1.0f) > 0.5f; }

uint32_t FadedColour(const VintraMath::Vec4& colour, float age, float hold, float falloff)
{
    if (age < hold)
        return FxPackColour(colour);
    // Falls evenly from 1 at the end of the hold to 0 at hold plus falloff. With a hold of 10 and
    // a falloff of 5, an age of 12.5 gives 0.5, applied to colour and alpha alike.
    const float k = 1.0f - (age - hold) / falloff;
    return FxPackColour(VintraMath::Vec4(colour.x * k, colour.y * k, colour.z * k, colour.w * k));
}

} // namespace

AssetCatalogItem* DecalMgr::CreateDecalMaterial(uint32_t material, uint32_t texture, uint32_t texture2, uint32_t heightMap)
{
    if (material == 0)
        return GetColAlphaMaterial();
    AssetCatalogItem* base = AssetCatalog::FindAsset(material, ASSET_TYPE_MATERIAL, false);
    if (base)
        AssetCatalog::PreloadItem(base, false);
    // A material that is missing, cannot be locked or holds no data is replaced by the default
    // one, so that a group still has something to draw with.
    if (!base || !AssetCatalog::LockAsset(base) || !MaterialOf(base))
        return GetColAlphaMaterial();
    AssetCatalogItem* result = base;
    AssetCatalogItem* first = DecalTexture(texture);
    AssetCatalogItem* second = DecalTexture(texture2);
    AssetCatalogItem* height = DecalTexture(heightMap);
    // The extra textures go on a copy of the group's own: a shared material
    // would take them for every group that uses it.
    if ((first || second || height) && base->mName) {
        char name[32];
        // The process-wide counter gives each copy a name of its own. The prefix and at most eight
        // hex digits take 21 characters, which fits the buffer.
        std::snprintf(name, sizeof name, "DecalOverride%x", gDecalOverrideCounter++);
        if (AssetCatalogItem* copy = GetMaterialOverride(base->mName, name)) {
            result = copy;
            if (Material* m = MaterialOf(copy))
                m->flags |= kDecalMaterialFlag;
        }
    }
    // Textures are set on a copy only. When no copy could be made, the shared material is used
    // unchanged and the textures are left out.
    if (result != base) {
        if (first)
            SetMaterialTexture(result, "BaseTexture", first);
        if (second)
            SetMaterialTexture(result, "BaseTexture2", second);
        if (height)
            SetMaterialTexture(result, "HeightMap", height);
    }
    WireMaterial(result);
    return result;
}

void DecalMgr::SetNumberOfDecalMaterialsHint(int count)
{
    if (count <= 0)
        return;
    // Only reserves room; the lists can still grow past the hint.
    materialsHint = count;
    quadGroups.reserve(size_t(count));
    volumePools.reserve(size_t(count));
    materials.reserve(size_t(count) * 3);
}

void DecalMgr::RegisterMaterial(DecalKind kind, uint32_t material, int value, const uint32_t textures[3])
{
    RegisteredMaterial record;
    record.kind = kind;
    record.material = material;
    record.value = value;
    for (int i = 0; i < 3; ++i)
        record.textures[i] = textures[i];
    // Kept for each kind, but just quad and volume decals get their group here. Projected ones
    // need a call to CreateProjGroup.
    materials.push_back(record);
    if (kind == kQuadDecal)
        CreateQuadGroup(material, textures[0], textures[1], textures[2]);
    else if (kind == kVolumeDecal)
        CreateVolumePool(material, textures[0], textures[1], textures[2]);
}

DecalMgr::QuadGroup* DecalMgr::FindQuadGroup(uint32_t key)
{
    auto* found = FindByKey(quadGroups, key);
    return found ? found->get() : nullptr;
}

DecalMgr::DecalVolumePool* DecalMgr::FindVolumePool(uint32_t key)
{
    auto* found = FindByKey(volumePools, key);
    return found ? *found : nullptr;
}

void DecalMgr::CreateQuadGroup(uint32_t material, uint32_t texture, uint32_t texture2, uint32_t heightMap)
{
    // The key is the 32-bit sum and may wrap: 0xFFFFFFF0 + 0x20 is 0x10. Decals must be added with
    // the same sum. The second texture and the height map are not part of it, so the first
    // registration of a material and texture decides them.
    const uint32_t key = material + texture;
    if (FindQuadGroup(key))
        return;
    auto group = std::make_unique<QuadGroup>();
    group->material = CreateDecalMaterial(material, texture, texture2, heightMap);
    TakeHoldAndFalloff(*group, group->material);
    InsertByKey(quadGroups, key, std::move(group));
}

void DecalMgr::CreateVolumePool(uint32_t material, uint32_t texture, uint32_t texture2, uint32_t heightMap)
{
    const uint32_t key = material + texture;
    // Unlike a quad group, a pool is not made for material 0.
    if (material == 0 || FindVolumePool(key))
        return;
    // The map holds a plain pointer and owns the pool; Clear deletes it.
    auto* pool = new DecalVolumePool;
    pool->material = CreateDecalMaterial(material, texture, texture2, heightMap);
    TakeHoldAndFalloff(*pool, pool->material);
    InsertByKey(volumePools, key, pool);
}

int DecalMgr::DecalVolumePool::FindOneToRemove()
{
    // Steps first and returns the new value, so the first slot given up is 1, and the last slot is
    // followed by 0. All pools share the counter, so the slot need not hold a pool's oldest decal.
    gVolumeOldest = (gVolumeOldest + 1) % kGroupEntries;
    return gVolumeOldest;
}

void DecalMgr::AddQuadDecal(uint32_t key, float halfWidth, float halfLength, const VintraMath::Vec4& position,
                            const VintraMath::Vec4& direction, const VintraMath::Vec4& normal, bool flag)
{
    // The request is recorded even if no group exists for the key and nothing is placed.
    KeepRoomForOne(placed);
    placed.push_back(PlacedDecal{kQuadDecal, key, halfWidth, halfLength, position, direction, normal, flag, 0});
    QuadGroup* group = FindQuadGroup(key);
    if (!group)
        return;
    int slot = group->count;
    if (group->count < kGroupEntries) {
        ++group->count;
    } else {
        // A full group overwrites the slot the shared counter points at, then moves the counter
        // on. The count stays at its limit.
        slot = gQuadReplaceCounter;
        gQuadReplaceCounter = gQuadReplaceCounter + 1 == kGroupEntries ? 0 : gQuadReplaceCounter + 1;
    }
    QuadEntry& e = group->entries[slot];
    e.centre = position;
    VintraMath::Vec4 r, u;
    DecalAxes(direction, normal, &r, &u);
    const VintraMath::Vec4 a = Scale3(r, halfWidth), b = Scale3(u, halfLength);
    // Corners run round the quad: up and right, up and left, down and left, down and right, seen
    // along the decal's axes. At the origin with halves 1 and 2 they are (1, 2), (-1, 2), (-1, -2)
    // and (1, -2). w is restored wherever a subtraction cleared it.
    e.corners[0] = Add3(Add3(position, b), a);
    e.corners[1] = Sub3(Add3(position, b), a);
    e.corners[1].w = position.w;
    e.corners[2] = Sub3(Sub3(position, b), a);
    e.corners[2].w = position.w;
    e.corners[3] = Add3(Sub3(position, b), a);
    e.corners[3].w = position.w;
    float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // This flip turns the texture over vertically and the next one horizontally. They are drawn
    // separately, so repeated decals can show in four ways.
    if (RandomAboveHalf()) {
        const float flipped[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        std::memcpy(uv, flipped, sizeof uv);
    }
    if (RandomAboveHalf()) {
        std::swap(uv[0], uv[1]);
        std::swap(uv[2], uv[3]);
    }
    std::memcpy(e.uv, uv, sizeof uv);
    e.colour = VintraMath::Vec4(1, 1, 1, 1);
    e.hold = group->hold;
    e.falloff = group->falloff;
    e.age = 0.0f;
}

void DecalMgr::AddVolumeDecal(uint32_t key, float size, float length, const VintraMath::Vec4& position,
                              const VintraMath::Vec4& direction, const VintraMath::Vec4& normal, bool flag)
{
    KeepRoomForOne(placed);
    placed.push_back(PlacedDecal{kVolumeDecal, key, size, length, position, direction, normal, flag, 0});
    DecalVolumePool* pool = FindVolumePool(key);
    if (!pool)
        return;
    const int slot = pool->count < kGroupEntries ? pool->count++ : DecalVolumePool::FindOneToRemove();
    VolumeEntry& e = pool->entries[slot];
    VintraMath::Vec4 r, u;
    DecalAxes(direction, normal, &r, &u);
    // The front face is lifted slightly off the surface along the normal, which is expected to
    // have unit length.
    VintraMath::Vec4 c = Add3(position, Scale3(normal, 0.03f));
    c.w = 1.0f;
    const VintraMath::Vec4 a = Scale3(r, size), b = Scale3(u, length);
    e.front[0] = Add3(Add3(c, b), a);
    e.front[1] = Add3(Sub3(Add3(c, b), a), VintraMath::Vec4(0, 0, 0, 1));
    e.front[2] = Add3(Sub3(Sub3(c, b), a), VintraMath::Vec4(0, 0, 0, 1));
    e.front[3] = Add3(Sub3(c, b), a);
    // The box is as deep as its longer half side: halves of 0.2 and 0.5 give 0.5. The back face
    // lies that far behind the front one.
    const float depth = std::max(Length3(a), Length3(b));
    for (int i = 0; i < 4; ++i) {
        e.back[i] = Sub3(e.front[i], Scale3(normal, depth));
        e.back[i].w = 1.0f;
        e.front[i].w = 1.0f;
    }
    const VintraMath::Vec4 row0 = RandomAboveHalf() ? a : Scale3(a, -1.0f);
    const VintraMath::Vec4 row1 = RandomAboveHalf() ? b : Scale3(b, -1.0f);
    const VintraMath::Vec4 row2 = Scale3(normal, depth);
    // Places the decal's origin so that its coordinates (0.5, 0.5, 0) fall on the centre. Negating
    // a row above therefore mirrors the texture about the centre without moving it.
    const VintraMath::Vec4 row3 = Sub3(Sub3(c, Scale3(row0, 0.5f)), Scale3(row1, 0.5f));
    VintraMath::Mat44 box;
    const VintraMath::Vec4 rows[4] = {row0, row1, row2, row3};
    for (int i = 0; i < 4; ++i) {
        box.m[i][0] = rows[i].x;
        box.m[i][1] = rows[i].y;
        box.m[i][2] = rows[i].z;
        box.m[i][3] = i == 3 ? 1.0f : 0.0f;
    }
    // A box without extent, as from a size of 0, has no inverse; identity is used then.
    if (!VintraMath::Mat44InvertAffine(&e.worldToDecal.m[0][0], &box.m[0][0]))
        e.worldToDecal = VintraMath::Mat44::Identity();
    e.hold = pool->hold;
    e.falloff = pool->falloff;
    e.age = 0.0f;
}

void DecalMgr::AddProjectedDecal(uint32_t owner, uint32_t key, float size, float length,
                                 const VintraMath::Vec4& position, const VintraMath::Vec4& direction,
                                 const VintraMath::Vec4& normal, bool flag)
{
    // Only records the request. Projected decals get their geometry through AddProjected, which
    // needs a model instance.
    KeepRoomForOne(placed);
    placed.push_back(PlacedDecal{kProjectedDecal, key, size, length, position, direction, normal, flag, owner});
}

// Drops the records and the hint; groups and the decals on show are not touched.
void DecalMgr::ForgetPlaced()
{
    placed.clear();
    materials.clear();
    materialsHint = 0;
}

// SubmitAll and DrawProjected each add this step to the decals they handle, so a second call in
// one frame ages them twice.
void DecalMgr::Update(float dt) { frameStep = dt; }

void DecalMgr::SubmitAll()
{
    FxDraw& draw = GetFxDraw();
    if (draw.setMatrixIdentity)
        draw.setMatrixIdentity();
    const float dt = frameStep;
    for (auto& [key, group] : quadGroups) {
        // i moves on only when the entry stays, because an expired one is replaced from the end.
        for (int i = 0; i < group->count;) {
            QuadEntry& e = group->entries[i];
            FxBatch batch;
            batch.name = "DecalQuad";
            batch.primitive = 8;
            batch.format = 14;
            batch.vertices = 4;
            batch.primitives = 1;
            batch.material = group->material;
            batch.flags = 0x800010;
            batch.bias = 0.002f;
            // A decal whose batch is refused, or that has no begin hook to call, is not drawn but
            // still ages and expires.
            if (const uint32_t handle = draw.begin ? draw.begin(batch) : 0) {
                const uint32_t colour = FadedColour(e.colour, e.age, e.hold, e.falloff);
                const uint32_t colours[4] = {colour, colour, colour, colour};
                FxDrawQuad(e.corners, e.uv, colours);
                draw.end(handle);
            }
            // Ageing comes after drawing, so a new decal is shown once at age 0.
            e.age += dt;
            if (e.age >= e.hold + e.falloff) {
                e = group->entries[group->count - 1];   // the last one takes the slot and is looked at again
                --group->count;
            } else {
                ++i;
            }
        }
    }
    // Decal volumes are kept, aged and retired; their box geometry with the
    // per-vertex decal matrix is not drawn yet.
    for (auto& [key, pool] : volumePools) {
        for (int i = 0; i < pool->count;) {
            VolumeEntry& e = pool->entries[i];
            e.age += dt;
            if (e.age >= e.hold + e.falloff) {
                e = pool->entries[pool->count - 1];
                --pool->count;
            } else {
                ++i;
            }
        }
    }
}

// Empties the quad groups and volume pools but keeps them with their materials, so new decals can
// be added at once. Projected sets are not affected.
void DecalMgr::ResetCounts()
{
    for (auto& entry : quadGroups)
        entry.second->count = 0;
    for (auto& entry : volumePools)
        entry.second->count = 0;
}

void DecalMgr::Clear()
{
    quadGroups.clear();
    for (auto& entry : volumePools)
        delete entry.second;
    volumePools.clear();
    // The sets point at projected groups and at the instance lists inside them, so both are wiped
    // in the same call.
    for (int i = 0; i < kProjectedSets; ++i)
        sets[i] = ProjectedDecalSet();
    projGroups.clear();
    nextSet = 0;
}

// --- projected decals ---------------------------------------------------------------

namespace {

// Joins name and digit, so "TexMatrix" with 2 looks for "TexMatrix2". The result points at the
// value inside the material, where DrawProjected writes; null means the material lacks it.
template <class T>
T* DecalParameter(AssetCatalogItem* material, const char* name, int digit)
{
    const Material* m = MaterialOf(material);
    if (!m)
        return nullptr;
    char full[32];
    std::snprintf(full, sizeof full, "%s%d", name, digit);
    Mattrib* a = Material::FindMattribByName(m, full);
    return a ? a->Value<T>() : nullptr;
}

// Points the set's decals 0 … n at material n's values and makes it current.
void BindSetMaterial(ProjectedDecalSet& set, int n)
{
    // Material n draws n + 1 decals in one go, so a set of three uses material 2 and its slots 0,
    // 1 and 2. This must run again whenever the number of decals changes.
    DecalMgr::ProjGroup& g = *set.group;
    for (int i = 0; i <= n; ++i) {
        set.decals[i].texMatrix = g.texMatrix[n][i];
        set.decals[i].direction = g.direction[n][i];
        set.decals[i].ageValue = g.age[n][i];
    }
    set.material = g.materials[n];
}

} // namespace

void ProjectedDecalSet::Unregister()
{
    if (!registeredIn)
        return;
    auto& list = *registeredIn;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->first == instance && it->second == this) {
            list.erase(it);
            break;
        }
    registeredIn = nullptr;
    count = 0;
}

void DecalMgr::CreateProjGroup(const uint32_t* materialCrcs, uint32_t texture, uint32_t texture2, uint32_t heightMap,
                               int count)
{
    if (!materialCrcs || materialCrcs[0] == 0)
        return;
    // Only the first material and the texture make the key.
    const uint32_t key = materialCrcs[0] + texture;
    if (FindProjGroup(key))
        return;
    auto group = std::make_unique<ProjGroup>();
    // Entry k of the array is the material that draws k + 1 decals at once, so no more than
    // kDecalsPerSet entries are of use. A negative count becomes 0.
    count = std::min(std::max(count, 0), int(kDecalsPerSet));
    for (int k = 0; k < count; ++k) {
        AssetCatalogItem* material = CreateDecalMaterial(materialCrcs[k], texture, texture2, heightMap);
        group->materials[k] = material;
        // The debug material has no decal values: its slots stay unbound.
        if (material == GetColAlphaMaterial())
            continue;
        // Material k needs values for decals 0 to k: material 0 binds one slot, material 2 binds
        // three.
        for (int i = 0; i <= k; ++i) {
            group->texMatrix[k][i] = DecalParameter<VintraMath::Mat44>(material, "TexMatrix", i);
            group->direction[k][i] = DecalParameter<VintraMath::Vec4>(material, "Direction", i);
            group->age[k][i] = DecalParameter<VintraMath::Vec4>(material, "Age", i);
        }
    }
    // The first material's fade times; a missing property leaves 0.
    if (const Material* m = MaterialOf(group->materials[0]); m && group->materials[0] != GetColAlphaMaterial()) {
        if (Mattrib* hold = Material::FindMattrib(m, NameCrc("FadeOutHold2")); hold && hold->Value<float>())
            group->hold = *hold->Value<float>() > 0.0f ? *hold->Value<float>() : kDefaultHold;
        if (Mattrib* falloff = Material::FindMattrib(m, NameCrc("FadeOutFalloff2")); falloff && falloff->Value<float>())
            group->falloff = *falloff->Value<float>() > 0.0f ? *falloff->Value<float>() : kDefaultFalloff;
    }
    group->instances.reserve(8);
    InsertByKey(projGroups, key, std::move(group));
}

DecalMgr::ProjGroup* DecalMgr::FindProjGroup(uint32_t key)
{
    auto* found = FindByKey(projGroups, key);
    return found ? found->get() : nullptr;
}

void DecalMgr::AddProjected(ModelInstance* instance, uint32_t key, float halfWidth, float halfHeight,
                            const VintraMath::Vec4* centre, const VintraMath::Vec4* direction,
                            const VintraMath::Vec4* axis, uint8_t)
{
    ProjGroup* group = FindProjGroup(key);
    if (!group || !instance || !centre || !direction || !axis)
        return;
    auto& list = group->instances;
    const auto byInstance = [](const std::pair<ModelInstance*, ProjectedDecalSet*>& e, ModelInstance* i) {
        // std::less gives an order for unrelated pointers, which the plain operator does not
        // promise. The list must stay sorted by it for the binary searches.
        return std::less<ModelInstance*>()(e.first, i);
    };
    ProjectedDecalSet* set = nullptr;
    // Looks through the instance's sets for one with a free place. A set that DrawProjected
    // emptied is still registered and is filled again here.
    for (auto it = std::lower_bound(list.begin(), list.end(), instance, byInstance);
         it != list.end() && it->first == instance; ++it)
        if (it->second->count <= kDecalsPerSet - 1) {
            set = it->second;
            break;
        }
    if (!set) {
        set = &sets[nextSet];
        nextSet = (nextSet + 1) % kProjectedSets;
        // Must come before the instance changes, because Unregister finds its entry by the old
        // one. Sets are handed out in turn, so once all have been used the next one loses the
        // decals it still holds.
        set->Unregister();
        set->count = 0;
        set->instance = instance;
        set->group = group;
        // Before the entries of the same instance: its newest set first.
        list.insert(std::lower_bound(list.begin(), list.end(), instance, byInstance), {instance, set});
        // The list lives in a group allocated on its own, so this pointer holds when projGroups
        // grows.
        set->registeredIn = &list;
    }
    const int n = set->count;
    // Adding decal n changes which material draws the whole set, so the earlier decals are bound
    // to the new material as well.
    BindSetMaterial(*set, n);
    ProjectedDecalSet::Decal& d = set->decals[n];
    d.towards = *direction;
    // Both vectors are perpendicular to the axis and to each other and span the decal's plane.
    const VintraMath::Vec4 a = Unit3(Cross3(*direction, *axis));
    const VintraMath::Vec4 b = Unit3(Cross3(*axis, a));
    const bool flipA = !RandomAboveHalf(), flipB = !RandomAboveHalf();
    // The rows span the full size, so a half width of 0.5 gives a row of length 1. With the origin
    // half a row back in both directions, the centre maps to (0.5, 0.5) and a flip mirrors about
    // it.
    const VintraMath::Vec4 row0 = Scale3(a, flipA ? -2.0f * halfWidth : 2.0f * halfWidth);
    const VintraMath::Vec4 row1 = Scale3(b, flipB ? -2.0f * halfHeight : 2.0f * halfHeight);
    VintraMath::Mat44 rows;
    const VintraMath::Vec4 r3 = Sub3(Sub3(*centre, Scale3(row0, 0.5f)), Scale3(row1, 0.5f));
    const VintraMath::Vec4 all[4] = {row0, row1, *axis, r3};
    for (int r = 0; r < 4; ++r) {
        rows.m[r][0] = all[r].x;
        rows.m[r][1] = all[r].y;
        rows.m[r][2] = all[r].z;
        rows.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    if (!VintraMath::Mat44InvertAffine(&d.worldToDecal.m[0][0], &rows.m[0][0]))
        d.worldToDecal = VintraMath::Mat44();
    d.hold = group->hold;
    d.falloff = group->falloff;
    d.age = 0.0f;
    set->count = n + 1;
}

void DecalMgr::RemoveProjectedDecal(ProjectedDecalSet& set, int index)
{
    if (index < 0 || index >= set.count)
        return;
    // The last decal fills the gap, so the order is not kept. A set that loses its last one leaves
    // the instance's list and can be handed out again.
    --set.count;
    if (set.count == 0) {
        set.Unregister();
        return;
    }
    if (index != set.count)
        set.decals[index] = set.decals[set.count];
    // The decal moved into the gap brought along pointers for its old slot. Binding again gives
    // each place its own and picks the material for the smaller number.
    BindSetMaterial(set, set.count - 1);
}

void DecalMgr::DrawProjected(uint32_t itemMask)
{
    for (int s = 0; s < kProjectedSets; ++s) {
        ProjectedDecalSet& set = sets[s];
        if (set.count == 0 || !set.instance)
            continue;
        const ModelInstanceHeader* header = set.instance->header;
        if (!header || header->lodCount == 0 || header->currentLod >= header->lodCount) {
            set.count = 0;   // not drawn this frame: its decals go, the set stays registered
            continue;
        }
        // Keeps the highest expired index, so one decal per set goes in a call and any others
        // follow in later calls.
        int expired = -1;
        for (int i = 0; i < set.count; ++i) {
            ProjectedDecalSet::Decal& d = set.decals[i];
            // Sets of one group share these materials, so a set's values are written right before
            // its own draw. Slots the material lacks are null and are skipped.
            if (d.texMatrix)
                *d.texMatrix = d.worldToDecal;
            if (d.direction)
                *d.direction = d.towards;
            if (d.ageValue)
                *d.ageValue = VintraMath::Vec4(d.age, d.age, d.age, d.age);
            d.age += frameStep;
            if (d.age >= d.hold + d.falloff)
                expired = i;
        }
        ModelInstance::DrawMaskedItems(set.instance, itemMask, set.material, 0x800010);
        // Removal waits until after the draw because it changes the set's material and the order
        // of its decals.
        if (expired >= 0)
            RemoveProjectedDecal(set, expired);
    }
}

// To be called before an instance goes away, since the sets keep its plain pointer and
// DrawProjected reads through it.
void DecalMgr::RemoveModelInstance(ModelInstance* instance)
{
    if (!instance)
        return;
    for (int s = 0; s < kProjectedSets; ++s)
        if (sets[s].instance == instance) {
            // Comes first because Unregister looks for its entry by the instance, which the next
            // line clears.
            sets[s].Unregister();
            sets[s].instance = nullptr;
            sets[s].count = 0;
        }
}

} // namespace Morvek::fx

Morvek::fx::Manager* GetVisualEffectMgr()
{
    // Never destroyed: effects may still be running when the process ends.
    static Morvek::fx::Manager* const manager = new Morvek::fx::Manager;
    return manager;
}


namespace Morvek {


} // namespace Morvek

TrailServices& GetTrailServices()
{
    static TrailServices services;
    return services;
}

// The react pass: active heads sample their owner once per game time, then
// every trail of their chains probes its sweep.
void TrailEffectManager::UpdateAll()
{
    const TrailServices& services = GetTrailServices();
    // Without a time source the time is taken as 0.
    const float now = services.gameTime ? *services.gameTime : 0.0f;
    for (TrailEffect* head : Instance().m_heads) {
        if (!head || !(head->flags & TrailEffect::kActive))
            continue;
        // A second call at the same game time, as in a pause, adds no sample, but the trails still
        // react.
        if (now > head->lastSampleTime) {
            head->Sample();
            head->lastSampleTime = now;
        }
        for (TrailEffect* trail = head; trail; trail = trail->next)
            trail->React();
    }
}

void TrailEffectManager::SubmitAll()
{
    for (TrailEffect* head : Instance().m_heads) {
        if (!head || !(head->flags & TrailEffect::kActive))
            continue;
        for (TrailEffect* trail = head; trail; trail = trail->next)
            trail->Build();
    }
}
// World unload: every trail goes, listed or free.
void TrailEffectManager::DestroyAll()
{
    TrailEffectManager& manager = Instance();
    for (TrailEffect* trail : manager.m_trails)
        delete trail;
    // The heads and the free list only refer to trails owned by m_trails. They are emptied along
    // with it, or AcquireTrail would hand out a deleted trail.
    manager.m_trails.clear();
    manager.m_heads.clear();
    manager.freeList = nullptr;
}

TrailEffectManager& TrailEffectManager::Instance()
{
    static TrailEffectManager manager;
    return manager;
}

TrailEffectManager::~TrailEffectManager()
{
    for (TrailEffect* trail : m_trails)
        delete trail;
}

TrailEffect* TrailEffectManager::AcquireTrail(uint32_t owner)
{
    // A used trail is preferred to a new one. Its free-list link is read before Reset, and a new
    // trail enters m_trails only once, when it is made. The trail is neither updated nor drawn
    // until it belongs to a listed head.
    TrailEffect* trail = freeList;
    if (trail) {
        freeList = trail->nextFree;
    } else {
        trail = new TrailEffect;
        m_trails.push_back(trail);
    }
    trail->Reset();
    trail->owner = owner;
    return trail;
}

void TrailEffectManager::AddHead(TrailEffect* head)
{
    // Null and heads already listed are ignored, so a chain is not updated twice in one pass.
    if (head && std::find(m_heads.begin(), m_heads.end(), head) == m_heads.end())
        m_heads.push_back(head);
}

void TrailEffectManager::ReleaseTrail(TrailEffect* trail)
{
    if (!trail)
        return;
    // The trail is kept for reuse and stays in m_trails. Its next link is cleared, so a caller
    // walking a chain must read it beforehand, and each trail may be released only once per use.
    m_heads.erase(std::remove(m_heads.begin(), m_heads.end(), trail), m_heads.end());
    trail->next = nullptr;
    trail->nextFree = freeList;
    freeList = trail;
}

// Searches heads only; trails further down a chain are not found by their key.
TrailEffect* TrailEffectManager::Find(uint32_t owner, uint32_t markerCrc, uint32_t assetKey) const
{
    for (TrailEffect* trail : m_heads)
        if (trail->owner == owner && trail->nameCrc == markerCrc && trail->trailListKey == assetKey)
            return trail;
    return nullptr;
}

TrailEffect* TrailEffectManager::FindOrCreate(uint32_t owner, uint32_t markerCrc, uint32_t assetKey)
{
    if (TrailEffect* found = Find(owner, markerCrc, assetKey))
        return found;
    TrailEffect* trail = AcquireTrail(owner);
    trail->nameCrc = markerCrc;
    trail->trailListKey = assetKey;
    // A new trail leads itself and is a chain of one until others are linked to it.
    trail->SetLeader(trail);
    AddHead(trail);
    return trail;
}

void TrailEffectManager::Destroy(uint32_t owner, uint32_t markerCrc, uint32_t assetKey)
{
    TrailEffect* trail = Find(owner, markerCrc, assetKey);
    while (trail) {
        // Read before the release, which clears it. Only the head is found by key, and the whole
        // chain behind it goes back to the free list.
        TrailEffect* const next = trail->next;
        ReleaseTrail(trail);
        trail = next;
    }
}

namespace Morvek {
} // namespace Morvek
