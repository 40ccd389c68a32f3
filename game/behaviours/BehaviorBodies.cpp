// The pools of behaviour-driven bodies: per body type, kit agents made ahead
// of time, each part wrapped in a physics entity with a contact listener.
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include "game/behaviours/BehaviorKit.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/VurizizeCollision.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include "hkpRigidBody.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kPooledTypeFlags = 0x10010u;
constexpr uint32_t kPooledCollisionBit = 0x80000u;

// The kit file of the asset, handed to the kit from a block of our own; a
// file the catalog lacks gives the kit an empty block.
void LoadKitFile(ART::Context& kit, const BehaviorData::AssetInfo& asset)
{
    AssetCatalogItem* item = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    const uint32_t crc = AssetCatalog::AssetNameCrc(asset.vurizizeAssetPC, false);
    void* block = nullptr;
    size_t length = 0;
    if (crc != 0 && AssetCatalog::LockAssetData(crc, ASSET_TYPE_VURIZIZE_BIN_PC, &item, &data, &size)) {
        if (data && size) {
            block = jov_alloc(4, size, 9, "NaturalMotion:LoadARTAssetFile", __FILE__, __LINE__);
            if (block) {
                std::memcpy(block, data, size);
                length = size;
            }
        }
        AssetCatalog::UnlockAsset(item);
    }
    static const char kEmpty = 0;
    kit.loadAsset(block ? block : &kEmpty, length);
    jov_free(block);
}

} // namespace

void BehaviorData::AssetInfo::DestroyBodyPool()
{
    ART::Context* kit = BehaviorKit::GetContext();
    for (std::unique_ptr<BodyInstance>& body : bodies) {
        for (int k = 0; k < body->partCount; ++k) {
            auto* entity = static_cast<MorvekPhysicsEntity_Havok*>(body->parts[size_t(k)]);
            VurizizeCollisionListener* listener = body->listeners[size_t(k)];
            if (entity) {
                if (listener)
                    entity->RemoveEntityListenerEntry(listener);
                entity->SetRigidBody(nullptr);  // the kit's body stays the kit's
                delete entity;
            }
            delete listener;
        }
        body->parts.clear();
        body->listeners.clear();
        body->partDeformed.clear();
        if (kit && body->agentID >= 0)
            kit->destroyAgent(kit->agentFromIdentifier(body->agentID));
        body->agentID = -1;
    }
    bodies.clear();
    poolCount = 0;
    bodiesInUse = 0;
}

void BehaviorData::AssetInfo::CreateBodyPool(int32_t count)
{
    if (count == poolCount)
        return;
    if (!bodies.empty())
        DestroyBodyPool();
    ART::Context* kit = BehaviorKit::GetContext();
    if (count <= 0 || kit == nullptr)
        return;
    LoadKitFile(*kit, *this);
    for (int32_t n = 0; n < count; ++n) {
        bodies.push_back(std::make_unique<BodyInstance>());
        BodyInstance& body = *bodies.back();
        ++poolCount;
        body.asset = this;
        ART::Agent* agent = kit->createAgent(vurizizeAssetID);
        body.agentID = kit->agentIdentifier(agent);
        if (agent == nullptr)
            continue;  // never handed out: it has no parts
        kit->setFeedbackReceiver(agent, &body.feedback);
        body.partCount = numVolumes;
        body.parts.assign(size_t(numVolumes), nullptr);
        body.partDeformed.assign(size_t(numVolumes), 0);
        body.listeners.assign(size_t(numVolumes), nullptr);
        for (int k = 0; k < numVolumes; ++k) {
            hkpRigidBody* rigid = kit->getPartBody(body.agentID, volumeNames[size_t(k)].c_str());
            if (rigid == nullptr)
                continue;
            rigid->addReference();  // the entity lets go of one on destruction
            auto* entity = new MorvekPhysicsEntity_Havok(nullptr, rigid);
            entity->SetTypeFlags(kPooledTypeFlags);
            entity->SetCollisionFlags(entity->GetCollisionFlags() | kPooledCollisionBit, true);
            auto* listener = new BehaviorPartListener;
            listener->boneCrc = volumeBoneCrcs[size_t(k)];
            entity->AddEntityListenerEntry(listener);
            body.parts[size_t(k)] = entity;
            body.listeners[size_t(k)] = listener;
        }
    }
    kit->finishLoading();
}

void BehaviorData::ApplyPoolSizes(const AssetPoolSizes& sizes)
{
    const auto wanted = [&](const AssetInfo& asset) {
        const AssetPoolSizes::PoolSize* entry = sizes.Find(asset.nameCrc);
        return entry ? std::max(entry->count, 0) : 0;
    };
    // Shrink first, so that the bodies given up make room for the ones asked
    // for. A pool whose bodies are in use waits for the next application.
    for (AssetInfo* asset : GetAssets())
        if (wanted(*asset) < asset->poolCount && asset->bodiesInUse == 0)
            asset->CreateBodyPool(wanted(*asset));
    for (AssetInfo* asset : GetAssets()) {
        const AssetPoolSizes::PoolSize* entry = sizes.Find(asset->nameCrc);
        if (entry && entry->count > asset->poolCount && asset->bodiesInUse == 0)
            asset->CreateBodyPool(entry->count);
    }
}

void BehaviorData::DestroyAllBodyPools()
{
    for (AssetInfo* asset : GetAssets())
        asset->DestroyBodyPool();
}
