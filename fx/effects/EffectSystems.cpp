#include "fx/effects/EffectSystems.h"

#include "fx/effects/TrailEffect.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/MorvekRenderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Morvek::fx {

Manager::Manager() = default;
Manager::~Manager() = default;

void Manager::Init(bool sound)
{
    m_initialised = true;
    m_sound = sound;
}

void Manager::PrepareEffect(uint32_t assetId)
{
    AssetCatalogItem* item = AssetCatalog::FindAsset(assetId, ASSET_TYPE_VISUALFX, true);
    if (!item)
        return;
    AssetCatalog::PreloadItem(item, false);
    prepared[assetId] = true;
}

namespace {

// The records of started effects and placed decals keep the latest ones.
constexpr size_t kRecordedLimit = 256;

template <class T>
void KeepRoomForOne(std::vector<T>& records)
{
    if (records.size() >= kRecordedLimit)
        records.erase(records.begin());
}

} // namespace

void Manager::DestroyAll()
{
    prepared.clear();
    placedEffects.clear();
    started.clear();
}

EffectSharedData* Manager::Trigger(uint32_t key, const VintraMath::Mat44& world, void*, float)
{
    if (key == 0)
        return nullptr;
    KeepRoomForOne(started);
    started.push_back(std::make_unique<EffectSharedData>(key, world));
    return started.back().get();
}

uint32_t StringToVfxName(const char* name)
{
    if (!name)
        return 0;
    const size_t length = std::strlen(name);
    const char* tail = name + (length > 4 ? length - 4 : 0);
    if (strncasecmp(tail, ".vfx", 4) == 0)
        return NameCrc(name);
    char withExtension[1024];
    std::snprintf(withExtension, sizeof withExtension, "%s.vfx", name);
    return NameCrc(withExtension);
}

void Manager::ExecuteCommand(const char* text) const
{
    if (m_commandDelegate && text)
        m_commandDelegate(text);
}

void Manager::Update(float) {}
void Manager::Submit() {}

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
    static Morvek::fx::Manager manager;
    return &manager;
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
