/*
 * Adapts the engine's audio, effect, decal, animation and attachment managers to the function
 * table that the collision tagger calls. ConnectCollisionTagger fills that table and hands it
 * over, and it also gives the trail effects a ray cast and a way to move a contact. The adapters
 * look their manager up at the time of the call, so the table can be connected before a manager is
 * ready. A trail contact starts in TrailRayCast, which keeps it in a static result, may be moved
 * by TrailPlaceContact, and ends at the callback held in gTrailHit.
 */
#include "engine/root/CollisionResponseServices.h"

#include "engine/root/MorvekEngine.h"

#include "animation/core/Skeleton.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "game/components/AudioManager.h"
#include "game/player/PlayerManager.h"
#include "physics/CollisionTagger.h"

#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/Tonvel/ContentFilter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>

using VintraMath::Mat44;
using VintraMath::Vec4;

namespace {

using Morvek::fx::DecalMgr;

// With no engine the answer is true, so a cue lookup during startup or after shutdown ends here
// and never reads noAudio through a null pointer.
bool TaggerAudioDisabled() { return gpMorvekEngine == nullptr || gpMorvekEngine->noAudio; }

void TaggerLookupCue(uint32_t cue)
{
    if (Morvek::gpAudioManager && !TaggerAudioDisabled())
        Morvek::gpAudioManager->LookupAudioCue(cue);
}

void TaggerPlayCue(int category, uint32_t cue, const Vec4& position, float weight)
{
    if (Morvek::gpAudioManager)
        Morvek::gpAudioManager->PlayOneShotAtPosition(category, cue, position, weight);
}

void TaggerPrepareEffect(uint32_t effect) { GetVisualEffectMgr()->PrepareEffect(effect); }

void* TaggerTriggerEffect(uint32_t effect, const Mat44& world)
{
    return GetVisualEffectMgr()->Trigger(effect, world, nullptr, -1.0f);
}

void TaggerSetEffectOffset(void* effect, const Mat44& offset)
{
    static_cast<Morvek::fx::EffectSharedData*>(effect)->SetOffset(offset);
}

void TaggerStartEffectOnRen(uint32_t ren, uint32_t effect)
{
    // Starting an effect makes the entity's component on demand. TaggerStopEffectsOnRen only looks
    // for an existing one, so a stop on an entity that never had effects creates nothing.
    if (Morvek::gpVfxManager)
        if (Morvek::VfxComp* comp = Morvek::gpVfxManager->GetOrCreateComp(ren))
            comp->StartHook(effect);
}

void TaggerStopEffectsOnRen(uint32_t ren)
{
    if (Morvek::gpVfxManager)
        if (Morvek::VfxComp* comp = Morvek::gpVfxManager->FindComp(ren))
            comp->StopAll();
}

void TaggerDecalMaterialsHint(int count) { DecalMgr::Get()->SetNumberOfDecalMaterialsHint(count); }

void TaggerRegisterDecal(const Decal& decal)
{
    const uint32_t textures[3] = {decal.mTextureAsset, decal.mTextureAsset2, decal.mTextureAssetParallaxMap};
    DecalMgr* decals = DecalMgr::Get();
    decals->RegisterMaterial(DecalMgr::kQuadDecal, decal.mMaterialAsset, 0, textures);
    // Both the count and the pointer must be set. With a count of zero, the count - 1 in the loop
    // below would wrap to the largest unsigned value and the index would run past the list.
    if (decal.mMaterialProjectedAssetListCount != 0 && decal.mMaterialProjectedAssetList) {
        decals->RegisterMaterial(DecalMgr::kProjectedDecal, decal.mMaterialProjectedAssetList[0], 4, textures);
        // One material per decal count, the last listed standing in for any not listed.
        uint32_t projected[DecalMgr::kDecalsPerSet];
        // With two materials listed, k = 0 takes entry 0 and every later k takes entry 1, because
        // min(k, 2 - 1) stays at 1. The group therefore gets kDecalsPerSet valid materials however
        // short the list is.
        for (uint32_t k = 0; k < uint32_t(DecalMgr::kDecalsPerSet); ++k)
            projected[k] = decal.mMaterialProjectedAssetList[std::min(k, decal.mMaterialProjectedAssetListCount - 1)];
        decals->CreateProjGroup(projected, textures[0], textures[1], textures[2], DecalMgr::kDecalsPerSet);
    }
    decals->RegisterMaterial(DecalMgr::kVolumeDecal, decal.mMaterialVolumeAsset, 0, textures);
}

void TaggerQuadDecal(uint32_t key, float halfSize, float halfLength, const Vec4& p, const Vec4& v, const Vec4& n,
                     bool flag)
{
    DecalMgr::Get()->AddQuadDecal(key, halfSize, halfLength, p, v, n, flag);
}

void TaggerVolumeDecal(uint32_t key, float size, float length, const Vec4& p, const Vec4& v, const Vec4& n, bool flag)
{
    DecalMgr::Get()->AddVolumeDecal(key, size, length, p, v, n, flag);
}

void TaggerProjectedDecal(uint32_t ren, uint32_t key, float size, float length, const Vec4& p, const Vec4& v,
                          const Vec4& n, bool flag)
{
    DecalMgr::Get()->AddProjectedDecal(ren, key, size, length, p, v, n, flag);
    // The decal has already been added under the entity's handle. It is added a second time to the
    // model instance, if the entity has a display component with one; otherwise the first call is
    // all that happens.
    const Morvek::Ren* record = Morvek::RenGetRecord(ren);
    if (Morvek::ModelInstance* instance = record && record->display ? record->display->GetModelInstance() : nullptr)
        DecalMgr::Get()->AddProjected(instance, key, size, length, &p, &v, &n, flag ? 1 : 0);
}

bool TaggerTakesProjectedDecals(uint32_t ren)
{
    const Morvek::Ren* record = Morvek::RenGetRecord(ren);
    return record != nullptr && record->display != nullptr;
}

bool TaggerBehaviourDriving(uint32_t ren)
{
    const Morvek::ChoreManager* chores = Morvek::AnimationManager::GetChoreManager(ren);
    return chores != nullptr && chores->IsBehaviorDriving();
}

// The bone a body of the entity stands for while its physical behaviour holds it.
uint32_t TaggerPhysicalPart(uint32_t ren, const MorvekPhysicsEntity_Base* body)
{
    const Morvek::AnimationComp* comp =
        Morvek::gpAnimationManager ? Morvek::gpAnimationManager->GetAnimationComp(ren) : nullptr;
    // Zero stands for no bone: it is the answer when there is no animation manager or the entity
    // has no animation component.
    return comp ? comp->GetPhysicalPartForEntity(body) : 0u;
}

Mat44 TaggerLocation(uint32_t ren)
{
    const Morvek::Ren* record = Morvek::RenGetRecord(ren);
    return record && record->location ? record->location->matrix : Mat44::Identity();
}

// A bone's pose in the entity's model space composed with its location.
int TaggerBoneWorldMatrix(uint32_t ren, uint32_t bone, Mat44& out)
{
    Morvek::ChoreManager* chores = Morvek::AnimationManager::GetChoreManager(ren);
    const Morvek::Animation::Skeleton* skeleton = chores ? chores->GetSkeleton() : nullptr;
    const VintraMath::TQPair* model = chores ? chores->GetController().GetModel() : nullptr;
    // The result has three values. Here -1 means that no usable skeleton or pose exists, a single
    // bone counting as none, and out is the entity's own location. Further down, 0 means the bone
    // was not found and out is left unwritten, and 1 means out holds the bone's world matrix.
    if (skeleton == nullptr || model == nullptr || skeleton->GetBoneCount() <= 1) {
        out = TaggerLocation(ren);
        return -1;
    }
    const int index = skeleton->FindBoneIndex(bone, true);
    if (index < 0 || index >= chores->GetController().GetBoneCount())
        return 0;
    Mat44 local;
    VintraMath::QuatToMat44(&local.m[0][0], &model[index].q.x);
    // The translation goes into the fourth row, so points are row vectors and the product below
    // reads left to right: first the bone's pose in the model, then the entity's location.
    // Swapping the factors would turn the bone's offset wrongly for a rotated entity.
    local.m[3][0] = model[index].t.x;
    local.m[3][1] = model[index].t.y;
    local.m[3][2] = model[index].t.z;
    local.m[3][3] = 1.0f;
    VintraMath::Mat44Mul(out, local, TaggerLocation(ren));
    return 1;
}

bool TaggerHasAttachments(uint32_t ren)
{
    return Morvek::gpAttachmentManager && Morvek::gpAttachmentManager->FindComp(ren) != nullptr;
}

void TaggerAttach(uint32_t ren, uint32_t carrier, uint32_t bone, const Vec4& offset)
{
    Morvek::gpAttachmentManager->AttachToBonePoint(ren, NameCrc("vfx_attach"), bone, offset, Vec4(0, 0, 0), carrier);
}

void TaggerDetach(uint32_t ren, uint32_t carrier)
{
    if (Morvek::AttachmentComp* comp = Morvek::gpAttachmentManager ? Morvek::gpAttachmentManager->FindComp(ren) : nullptr)
        comp->DetachRen(carrier);
}

// The trail manager hands on the collision system's results it found.
void (*gTrailHit)(const CollisionSystem::CollisionResult&, const Vec4&) = nullptr;

void TaggerInstallTrailHit(void (*onHit)(const CollisionSystem::CollisionResult&, const Vec4&))
{
    // The callback captures nothing and reads this pointer at each hit. A second install therefore
    // replaces the receiver, and a null one silently drops the hits.
    gTrailHit = onHit;
    TrailEffectManager::Instance().hitCallback = [](const void* contact, const Vec4& velocity) {
        if (gTrailHit && contact)
            gTrailHit(*static_cast<const CollisionSystem::CollisionResult*>(contact), velocity);
    };
}

// The trail probe's cast across its ribbon: the owner, what it hangs on up
// its attachment chain and the first player are not hit. The result is kept
// here until the next cast, for the hit callback to be handed.
bool TrailRayCast(uint32_t owner, const Vec4& from, const Vec4& to, TrailProbeHit& hit)
{
    static CollisionSystem::CollisionResult result;
    MorvekPhysics::CastInput input;
    input.SetupInput(&from.x, &to.x, nullptr, 0x11FF, 0x11FF, false, "React");
    int links = 0;
    // The first pass ignores the owner itself and the later ones its parents. A parent of 0 ends
    // the walk, and the limit also ends it if the attachment chain should loop back on itself.
    for (uint32_t ren = owner; ren != 0 && links < MorvekPhysics::CastInput::kMaxIgnored; ++links) {
        MorvekPhysics::CastInput::IgnoreRen(ren, input, false);
        ren = Morvek::gpAttachmentManager ? Morvek::gpAttachmentManager->GetParent(ren) : 0;
    }
    if (Morvek::gpPlayerManager)
        if (const uint32_t player = Morvek::gpPlayerManager->GetPlayerRen(0))
            MorvekPhysics::CastInput::IgnoreRen(player, input, false);
    result.Reset();
    // On a miss hit is left untouched, so the caller must go by the return value. On a hit
    // hit.contact points at the static result, which stays good only until the next cast resets
    // it.
    if (!CollisionSystem::RayCastClosest(input, result))
        return false;
    hit.position = result.position;
    hit.normal = result.normal;
    hit.contact = &result;
    return true;
}

void TrailPlaceContact(void* contact, const Vec4& position, const Vec4& normal)
{
    // The pointer must be one that TrailRayCast put into hit.contact, as the cast back from void
    // relies on that type. Writing here changes the same result the hit callback receives, so the
    // callback sees the moved position and normal.
    auto* result = static_cast<CollisionSystem::CollisionResult*>(contact);
    result->position = position;
    result->normal = normal;
}

} // namespace

void ConnectCollisionTagger()
{
    GetTrailServices().rayCast = TrailRayCast;
    GetTrailServices().placeContact = TrailPlaceContact;
    // The table is filled completely before SetServices gets it. No manager is called here, which
    // lets ConnectCollisionSystem run this while the physics is still being created.
    CollisionTagger::Services services;
    services.audioDisabled = TaggerAudioDisabled;
    services.contentPasses = Morvek::ContentFilterPasses;
    services.lookupCue = TaggerLookupCue;
    services.playCue = TaggerPlayCue;
    services.prepareEffect = TaggerPrepareEffect;
    services.triggerEffect = TaggerTriggerEffect;
    services.setEffectOffset = TaggerSetEffectOffset;
    services.startEffectOnRen = TaggerStartEffectOnRen;
    services.stopEffectsOnRen = TaggerStopEffectsOnRen;
    services.decalMaterialsHint = TaggerDecalMaterialsHint;
    services.registerDecal = TaggerRegisterDecal;
    services.quadDecal = TaggerQuadDecal;
    services.volumeDecal = TaggerVolumeDecal;
    services.projectedDecal = TaggerProjectedDecal;
    services.takesProjectedDecals = TaggerTakesProjectedDecals;
    services.behaviourDriving = TaggerBehaviourDriving;
    services.physicalPart = TaggerPhysicalPart;
    services.boneWorldMatrix = TaggerBoneWorldMatrix;
    services.hasAttachments = TaggerHasAttachments;
    services.attach = TaggerAttach;
    services.detach = TaggerDetach;
    services.installTrailHit = TaggerInstallTrailHit;
    CollisionTagger::SetServices(services);
}
