#include "fx/effects/EffectSystems.h"

#include "fx/effects/TrailEffect.h"
#include "fx/effects/VfxManager.h"
#include "fx/particles/StringCache.h"

#include "JovTech/Core/LibJOV/GetLine.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"

#include <algorithm>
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

uint32_t StringToVfxName(const char* name) { return SuffixedNameKey(name, ".vfx"); }
uint32_t StringToVfxpoolsName(const char* name) { return SuffixedNameKey(name, ".vfxpools"); }

Manager::Manager()
{
    if (!gEffectReactTasks) {
        gEffectReactTasks = std::make_unique<jov::TaskList>(6);
        gEffectReactBuilder = std::make_unique<jov::TaskBuilder>(768);
    }
    running.reserve(kMaxRunning);
    retired.reserve(100);
    m_submitInput.reserve(kMaxSubmitted);
    submitted.reserve(kMaxSubmitted);
}

Manager::~Manager() = default;

void Manager::Init() { gEffectLoadWindow = 1; }

void Manager::ExecuteCommand(const char* text) const
{
    if (m_commandDelegate && text)
        m_commandDelegate(text);
}

int Manager::LoadWindow() { return gEffectLoadWindow; }

bool Manager::isInteger(const char* text)
{
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        if (!std::isdigit(*c))
            return false;
    return true;
}

void Manager::PrepareEffect(uint32_t assetId)
{
    AssetCatalogItem* item = AssetCatalog::FindAsset(assetId, ASSET_TYPE_VISUALFX, true);
    if (!item)
        return;
    AssetCatalog::PreloadItem(item, false);
    prepared.insert(assetId);
}

void Manager::PrepareEffectByName(const char* name)
{
    if (preparedByName)
        preparedByName(name);
    PrepareEffect(NameCrc(name));
}

void Manager::ScanEffectPoolFile(const char* name, int)
{
    if (!name || !*name)
        return;
    const uint32_t key = StringToVfxpoolsName(name);
    // A file already being read (itself, or one that led here) is not read again.
    if (std::find(m_poolFilesReading.begin(), m_poolFilesReading.end(), key) != m_poolFilesReading.end())
        return;
    m_poolFilesReading.push_back(key);
    ReadPoolFile(name, key);
    m_poolFilesReading.pop_back();
    // The text is read once and the catalog never unloads this kind: its
    // bytes go after the scan, and a later scan loads them again.
    AssetCatalogItem* item = AssetCatalog::FindAsset(key, ASSET_TYPE_VISUALFX_POOL, false);
    if (item && item->mData && item->mLockCount.load() == 0) {
        AssetCatalog::FreeAssetData(item->mData);
        item->mData = nullptr;
    }
}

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
        const char* first = strtok_r(line.data(), kPoolSeparators, &rest);
        if (!first || std::strncmp(first, "//", 2) == 0)
            continue;
        if (std::strcmp(first, "include") == 0) {
            if (const char* included = strtok_r(nullptr, kPoolSeparators, &rest))
                ScanEffectPoolFile(included, 0);
            continue;
        }
        const char* effect = isInteger(first) ? strtok_r(nullptr, kPoolSeparators, &rest) : first;
        if (!effect)
            continue;
        PrepareEffectByName(effect);
        pooledEffects[StringToVfxName(effect)] = 1u;
    }
    return true;
}

void Manager::DestroyAllEffects()
{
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
    prepared.clear();
    started.clear();
    StringCache::Release();
    gEffectLoadWindow = 0;
}

Effect* Manager::Trigger(uint32_t key, const VintraMath::Mat44& world, const VintraMath::Mat44* parent,
                         float cullDistance)
{
    if (key == 0 || running.size() >= kMaxRunning)
        return nullptr;
    KeepRoomForOne(started);
    started.push_back(std::make_unique<EffectSharedData>(key, world));
    if (parent) {
        started.back()->parent = parent;
        started.back()->UpdateWorld();
        started.back()->parent = nullptr;
    }
    if (!effectFactory)
        return nullptr;
    PrepareEffect(key);
    Effect* effect = effectFactory(key);
    if (!effect) {
        ++failedTriggers[key].value;
        return nullptr;
    }
    // The distance: the argument when not negative, else the definition's;
    // a definition without one culls only by a positive argument.
    float distance = -1.0f;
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
        if (dx * dx + dy * dy + dz * dz > distance * distance) {
            delete effect;
            return nullptr;
        }
    }
    effect->assetId = key;
    effect->SetOffsetAndSetParent(world, parent);
    effect->AllocateParticles();
    effect->Trigger();
    running.push_back(effect);
    return effect;
}

Effect* Manager::Trigger(const char* name, const VintraMath::Mat44& world)
{
    return Trigger(StringToVfxName(name), world, nullptr, -1.0f);
}

void Manager::TerminateAllEffects()
{
    for (Effect* effect : running) {
        const VintraMath::Mat44 standing = effect->world;
        effect->SetOffsetAndClearParent(standing);
        effect->Kill();
    }
}

void Manager::Stop(Effect* effect, bool kill)
{
    if (!effect)
        return;
    if (kill)
        effect->Kill();
    else
        effect->Stop();
}

void Manager::StopAll(const char*, bool kill)
{
    for (Effect* effect : running)
        Stop(effect, kill);
}

void Manager::Update(float dt)
{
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
            if (!effect->Has(Effect::kEndless) || IsBoundsInView(box, nullptr, frustum, nullptr) != 0) {
                effect->Advance(dt);
                SimulateEffect(effect);
                effect->UpdateAlive();
            } else if (effect->Has(Effect::kStopped)) {
                effect->Kill();
            } else {
                UpdateEffectBBox(effect);
            }
        }
    }
    RetireFinished();
    if (gEffectLoadWindow == 1)
        gEffectLoadWindow = 3;
    else if (gEffectLoadWindow == 3)
        gEffectLoadWindow = 0;
}

void Manager::RetireFinished()
{
    for (size_t i = running.size(); i-- > 0;) {
        Effect* effect = running[i];
        if (effect->Has(Effect::kActive))
            continue;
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
        if (effect->retireFrames <= 2) {
            ++effect->retireFrames;
            continue;
        }
        effect->FreeParticles();
        if (gpVfxManager)
            gpVfxManager->ForgetEffect(effect);
        delete effect;
        retired[i] = retired.back();
        retired.pop_back();
    }
}

void Manager::Submit()
{
    const size_t n = std::min(running.size(), kMaxSubmitted);
    if (n == 0)
        return;
    m_submitInput.assign(running.begin(), running.begin() + ptrdiff_t(n));
    submitted.resize(n);
    ReactEffectChunk chunk;
    chunk.effects = m_submitInput.data();
    chunk.frustum = &GetCurrentCameraRecord().viewProjection;
    chunk.visible = submitted.data();
    chunk.record[0] = uint32_t(n);
    // The view test over the input as one chunk, run in place.
    gEffectReactTasks->Reset();
    gEffectReactBuilder->Rewind();
    gEffectReactBuilder->BeginTask();
    gEffectReactBuilder->InsertLoadProg<ReactEffectTask>();
    gEffectReactBuilder->AddParameter(0, 1);
    gEffectReactBuilder->AddParameter(1, reinterpret_cast<uintptr_t>(&chunk));
    gEffectReactBuilder->AddRun();
    if (gEffectReactBuilder->PushTask(*gEffectReactTasks)) {
        gEffectReactTasks->ExecuteNow();
    } else {
        uintptr_t parameters[jov::Task::kParameterCount] = {1, reinterpret_cast<uintptr_t>(&chunk)};
        ReactEffectTask::Main(parameters);
    }
    gEffectReactTasks->Reset();
    submitted.resize(chunk.record[2]);
}

Lightning::Camera::Camera()
{
    int x = 0, y = 0, w = 0, h = 0;
    GetScreenViewport(&x, &y, &w, &h);
    width = float(w);
    height = float(h);
    const CameraRecord& record = GetCurrentCameraRecord();
    screen = record.viewProjection;
    if (!VintraMath::Mat44Invert(inverseViewProjection, record.viewProjection))
        inverseViewProjection = VintraMath::Mat44::Identity();
    for (int row = 0; row < 4; ++row) {
        float* r = screen.m[row];
        r[0] = (r[0] + r[3]) * width * 0.5f;
        r[1] = (r[1] + r[3]) * height * 0.5f;
    }
    const float* axis = record.cameraToWorld.m[2];
    forward = VintraMath::Vec4(-axis[0], -axis[1], -axis[2], 0.0f);
    eye = VintraMath::Vec4(record.eye[0], record.eye[1], record.eye[2], 0.0f);
    nearPoint = VintraMath::Vec4(eye.x + forward.x * kNearDistance, eye.y + forward.y * kNearDistance,
                                 eye.z + forward.z * kNearDistance, 0.0f);
    const float along = forward.x * eye.x + forward.y * eye.y + forward.z * eye.z;
    nearPlane = VintraMath::Vec4(forward.x, forward.y, forward.z, -(along + kNearDistance));
}

void Lightning::UpdateAll(float) {}
void Lightning::SubmitAll(const Camera&, int, int, float) {}
void Lightning::Shutdown() {}

DecalMgr* DecalMgr::Get()
{
    static DecalMgr decals;
    return &decals;
}

void DecalMgr::SetNumberOfDecalMaterialsHint(int count)
{
    if (count <= 0)
        return;
    materialsHint = count;
    groups.reserve(size_t(count));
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
    materials.push_back(record);
}

void DecalMgr::AddQuadDecal(uint32_t key, float halfWidth, float halfLength, const VintraMath::Vec4& position,
                            const VintraMath::Vec4& direction, const VintraMath::Vec4& normal, bool flag)
{
    KeepRoomForOne(placed);
    placed.push_back(PlacedDecal{kQuadDecal, key, halfWidth, halfLength, position, direction, normal, flag, 0});
    ++quadCount;
}

void DecalMgr::AddVolumeDecal(uint32_t key, float size, float length, const VintraMath::Vec4& position,
                              const VintraMath::Vec4& direction, const VintraMath::Vec4& normal, bool flag)
{
    KeepRoomForOne(placed);
    placed.push_back(PlacedDecal{kVolumeDecal, key, size, length, position, direction, normal, flag, 0});
}

void DecalMgr::AddProjectedDecal(uint32_t owner, uint32_t key, float size, float length,
                                 const VintraMath::Vec4& position, const VintraMath::Vec4& direction,
                                 const VintraMath::Vec4& normal, bool flag)
{
    KeepRoomForOne(placed);
    placed.push_back(PlacedDecal{kProjectedDecal, key, size, length, position, direction, normal, flag, owner});
}

void DecalMgr::ForgetPlaced()
{
    placed.clear();
    materials.clear();
    materialsHint = 0;
}

void DecalMgr::Update(float) {}
void DecalMgr::SubmitAll() {}

void DecalMgr::ResetCounts()
{
    for (DecalGroup& group : groups)
        group.decalCount = 0;
    quadCount = 0;
    for (ProjectedGroup& group : projected)
        group.decalCount = group.volumeCount = 0;
    for (auto& entry : volumePools)
        if (entry.second)
            entry.second->entryCount = 0;
}

void DecalMgr::Clear()
{
    ResetCounts();
    for (auto& entry : volumePools)
        delete entry.second;
    volumePools.clear();
}

} // namespace Morvek::fx

Morvek::fx::Manager* GetVisualEffectMgr()
{
    // Never destroyed: effects may still be running when the process ends.
    static Morvek::fx::Manager* const manager = new Morvek::fx::Manager;
    return manager;
}

void LightningSystemInitialize() {}

namespace Morvek {

void BoneBlurComp::UpdateAll(float) {}
void BoneBlurComp::SubmitAll() {}
void BoneBlurComp::DestroyAll() {}

} // namespace Morvek

void TrailEffectManager::UpdateAll() {}
void TrailEffectManager::SubmitAll() {}
// World unload: every trail goes, listed or free.
void TrailEffectManager::DestroyAll()
{
    TrailEffectManager& manager = Instance();
    for (TrailEffect* trail : manager.m_trails)
        delete trail;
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
    if (head && std::find(m_heads.begin(), m_heads.end(), head) == m_heads.end())
        m_heads.push_back(head);
}

void TrailEffectManager::ReleaseTrail(TrailEffect* trail)
{
    if (!trail)
        return;
    m_heads.erase(std::remove(m_heads.begin(), m_heads.end(), trail), m_heads.end());
    trail->next = nullptr;
    trail->nextFree = freeList;
    freeList = trail;
}

namespace Morvek {
BoneBlurManager* gpBoneBlurManager = nullptr;
} // namespace Morvek
