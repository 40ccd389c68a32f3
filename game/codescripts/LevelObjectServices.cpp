/*
 * Forwards what the level-object scripts ask for to the game's managers, the QuorvaneServices
 * hooks, the collision system and Lua. Scripts come in through GetLevelObjectServices, which hands
 * out an installed replacement or, without one, the object kept here. The class holds no data of
 * its own, so the state behind an answer lives in the systems it calls. Where a method depends on
 * a global manager, the active camera or a hook, it tests for it first and otherwise does nothing
 * or answers false, 0 or kNoRen, so scripts need not test those themselves.
 */
#include "game/codescripts/LevelObjectServices.h"

#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/EntityPhysics.h"
#include "game/camera/GameCamera.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "fx/effects/VfxManager.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

namespace Morvek {

namespace {

constexpr uint32_t kVisualEffectAssetType = 0xB83DC71C;   // "ASSET_TYPE_VISUALFX"
constexpr uint32_t kCameraShakeAssetType = 0x6BF2C947;    // "ASSET_TYPE_CAMERASHAKE"

// Gives the attachment methods below one null result to test, whether the manager is absent, the
// id is invalid or the entity has no attachment component. The validity test runs before FindComp,
// so the manager is not asked about an invalid id.
AttachmentComp* Attachments(RenID ren)
{
    return gpAttachmentManager && RenIsValid(ren) ? gpAttachmentManager->FindComp(ren) : nullptr;
}

LevelObjectServices gGameServices;
// Null selects gGameServices. The pointer is borrowed: nothing here deletes it.
LevelObjectServices* gServices = nullptr;

} // namespace

LevelObjectServices::~LevelObjectServices() = default;

// Not virtual, unlike the other requests, so an installed replacement still draws from the same
// shared sequence.
float LevelObjectServices::Random() { return RandomDraw(); }

bool LevelObjectServices::EffectExists(uint32_t effect)
{
    // Key 0 stands for no effect and is turned away before the catalog is searched.
    return effect != 0 && AssetCatalog::FindItem(effect, kVisualEffectAssetType) != nullptr;
}

void LevelObjectServices::StartLightningBetween(RenID from, RenID to, uint32_t effect, float duration, float fade,
                                                bool arc, const char* tag)
{
    if (gpVfxManager)
        gpVfxManager->StartLightningBetween(from, to, effect, duration, fade, arc, tag);
}
void LevelObjectServices::StopLightningBetween(RenID from, RenID to)
{
    if (gpVfxManager)
        gpVfxManager->StopLightningBetween(from, to);
}
void LevelObjectServices::StartLightningOnProp(RenID ren, int effect)
{
    // The cast keeps the bit pattern, so a negative value arrives as a large unsigned one: -1
    // becomes 4294967295.
    if (gpVfxManager)
        gpVfxManager->StartLightningOnProp(ren, uint32_t(effect));
}
void LevelObjectServices::StartEffectOnRen(RenID ren, uint32_t effect)
{
    // The hook may be unset, so it is tested before the call; the same holds for the other
    // QuorvaneServices hooks used in this class.
    if (effect != 0 && GetQuorvaneServices().startEffect)
        GetQuorvaneServices().startEffect(ren, effect);
}
void LevelObjectServices::TriggerAtPosition(uint32_t effect, const VintraMath::Vec4& position)
{
    if (effect != 0 && GetQuorvaneServices().triggerEffect)
        GetQuorvaneServices().triggerEffect(effect, position);
}
void LevelObjectServices::KillEffectsOnRen(RenID ren)
{
    if (GetQuorvaneServices().stopAllEffects)
        GetQuorvaneServices().stopAllEffects(ren);
}
RenID LevelObjectServices::SpawnEffectRen(uint32_t) { return kNoRen; }
void LevelObjectServices::StopEffectOnRen(RenID ren, uint32_t effect)
{
    if (effect != 0 && GetQuorvaneServices().stopEffect)
        GetQuorvaneServices().stopEffect(ren, effect);
}
void LevelObjectServices::TriggerDisintegrate(RenID ren, uint32_t effect)
{
    if (gpVfxManager)
        gpVfxManager->TriggerDisintegrate(ren, effect);
}
bool LevelObjectServices::HasEffectComp(RenID ren) { return gpVfxManager && gpVfxManager->FindComp(ren); }
bool LevelObjectServices::IsHookRunning(RenID) { return false; }
void LevelObjectServices::StartHook(RenID) {}
void LevelObjectServices::StopHook(RenID ren)
{
    if (VfxComp* comp = gpVfxManager ? gpVfxManager->FindComp(ren) : nullptr)
        comp->StopAll();
}
void LevelObjectServices::SetHookScale(RenID, const VintraMath::Vec4&) {}

void LevelObjectServices::LookupCue(uint32_t cue)
{
    if (cue != 0 && gpAudioManager)
        gpAudioManager->LookupAudioCue(cue);
}
void LevelObjectServices::PlayCueAtPosition(uint32_t, const VintraMath::Vec4&, float) {}

bool LevelObjectServices::HasBreakable(RenID ren) { return gpBreakableManager && gpBreakableManager->HasBreakableComp(ren); }
void LevelObjectServices::RestoreBreakable(RenID) {}
void LevelObjectServices::BreakBreakable(RenID) {}
void LevelObjectServices::SetNotifyInsteadOfBreak(RenID, bool) {}

bool LevelObjectServices::CameraShakeExists(uint32_t shake)
{
    return shake != 0 && AssetCatalog::FindItem(shake, kCameraShakeAssetType) != nullptr;
}
void LevelObjectServices::TriggerShake(uint32_t shake, const VintraMath::Vec4& position)
{
    // The camera takes the position first and the shake second, the reverse of this method's
    // order.
    if (GameCamera* camera = GetActiveGameCamera())
        camera->TriggerShake(position, shake);
}
bool LevelObjectServices::HasPlayerComp(RenID ren) { return gpPlayerManager && gpPlayerManager->GetPlayerComp(ren); }

void LevelObjectServices::ExplodeRenVictim(const VintraMath::Vec4& centre, RenID source, float force, float radius,
                                           uint32_t taggerType, int flag, uint32_t kind)
{
    // An exploding object hurts whoever stands near it: every social flag. The
    // tagger type names the blast's collision responses, never whom it spares.
    (void)taggerType;
    // As a mask, -1 has every bit set, which is how all social flags are covered. Any nonzero flag
    // counts as true, so 2 and 1 act alike.
    MorvekLua::ExplodeRenVictim(centre, source, force, radius, -1, flag != 0, kind);
}
void LevelObjectServices::DoRadialDamage(const VintraMath::Vec4& centre, float radius, RenID attacker, float amount,
                                         int damageType, int flag)
{
    // Only the low 16 bits of damageType survive the cast: 65537 would arrive as 1. Callers must
    // keep the value within 0 to 65535.
    if (gpGameManager)
        gpGameManager->DoRadialDamage(centre, radius, attacker, amount, uint16_t(damageType), flag != 0);
}
void LevelObjectServices::ApplyVurorToRen(RenID ren, const VintraMath::Vec4& direction, float magnitude, int)
{
    // The Morvek:: prefix is needed: inside the class the plain name finds this method first and
    // hides the free function of the same name. The last parameter is not passed on.
    Morvek::ApplyVurorToRen(ren, direction, magnitude, nullptr);
}
bool LevelObjectServices::HasGameComp(RenID ren) { return gpGameManager && gpGameManager->FindGameComp(ren); }
void LevelObjectServices::TakeDamage(RenID ren, GameDamage& damage, bool notify)
{
    if (GameComp* comp = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr)
        comp->TakeDamage(damage, notify);
}
// Goes through the virtual RecentAttackerOf, so a replacement that overrides only that one changes
// both answers.
RenID LevelObjectServices::MostRecentAttackerOf(RenID ren, RenID) { return RecentAttackerOf(ren); }
RenID LevelObjectServices::RecentAttackerOf(RenID ren)
{
    return GetQuorvaneServices().lastAttacker ? GetQuorvaneServices().lastAttacker(ren) : kNoRen;
}

bool LevelObjectServices::IsAI(RenID ren) { return gpAIManager && gpAIManager->HasAIComp(ren); }
void LevelObjectServices::KillAI(RenID ai, RenID killer)
{
    // Works on whatever has a game component and does not ask IsAI, so a caller that means only AI
    // entities must test that first.
    if (GameComp* comp = gpGameManager ? gpGameManager->FindGameComp(ai) : nullptr)
        comp->Kill(killer);
}
void LevelObjectServices::RecycleAI(RenID) {}

bool LevelObjectServices::HasAttachments(RenID ren) { return Attachments(ren) != nullptr; }
RenID LevelObjectServices::FindAttachedRenByName(RenID ren, uint32_t nameCrc)
{
    const AttachmentComp* comp = Attachments(ren);
    return comp ? comp->FindAttachedRenByName(nameCrc) : kNoRen;
}
bool LevelObjectServices::AttachRenToNamedPoint(RenID ren, uint32_t pointCrc, RenID child)
{
    AttachmentComp* comp = Attachments(ren);
    // False covers both an entity without attachments and an attach that the component refused;
    // the caller can't tell them apart. AttachRen and DetachRen answer in the same way.
    return comp && comp->AttachRenToNamedPoint(pointCrc, child);
}
bool LevelObjectServices::AttachRen(RenID ren, RenID child)
{
    AttachmentComp* comp = Attachments(ren);
    return comp && comp->AttachRen(child);
}
bool LevelObjectServices::DetachRen(RenID ren, RenID child)
{
    AttachmentComp* comp = Attachments(ren);
    return comp && comp->DetachRen(child);
}
int LevelObjectServices::AttachPointCount(RenID ren)
{
    const AttachmentComp* comp = Attachments(ren);
    // This count is the upper bound for AttachedRenAt. It counts attach points, not attached
    // entities, so a loop over it must still check each id it gets back.
    return comp ? int(comp->points.size()) : 0;
}
RenID LevelObjectServices::AttachedRenAt(RenID ren, int index)
{
    const AttachmentComp* comp = Attachments(ren);
    // With three points, indices 0 to 2 reach the list, while -1 and 3 answer kNoRen instead of
    // reading outside it.
    return comp && index >= 0 && size_t(index) < comp->points.size() ? comp->points[index].GetAttachedRen() : kNoRen;
}

bool LevelObjectServices::HasDMMAffector(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    // Reads a flag on the entity's record, so an id without a record answers false.
    return record && (record->flags2 & kRenHasDMMAffector) != 0;
}
void LevelObjectServices::SetLinearVelocity(RenID, const VintraMath::Vec4&) {}

CollisionSystem::QueryHandle LevelObjectServices::QueueRayCast(const MorvekPhysics::CastInput& input, const char* name)
{
    // The ray's result is not available from this call. The returned handle is what the caller
    // keeps and passes to the query methods below, which hand its address on to CollisionSystem.
    return CollisionSystem::QueueRayCast(input, name);
}
bool LevelObjectServices::IsQueryValid(const QueryHandle& handle) { return CollisionSystem::IsQueryValid(&handle); }
bool LevelObjectServices::IsQueryDone(const QueryHandle& handle) { return CollisionSystem::IsQueryDone(&handle); }
bool LevelObjectServices::FetchQueryResult(const QueryHandle& handle, int kind, CollisionSystem::DeferredResult& out)
{
    return CollisionSystem::FetchQueryResult(&handle, kind, &out);
}
void LevelObjectServices::CancelQuery(const QueryHandle& handle) { CollisionSystem::CancelQuery(&handle); }

RenID LevelObjectServices::FindRenByName(const char* name)
{
    // The null test must come before *name is read. Null and empty names are both answered here,
    // without a call into Lua.
    return name && *name ? MorvekLua::FindRenByName(name) : kNoRen;
}
void LevelObjectServices::SendScriptMessage(const char* name, RenID owner, RenID target, float time)
{
    MorvekLua::SendMsg(name, owner, target, time);
}

// The choice is made anew on each call, so a reference kept across SetLevelObjectServices would
// still point at the earlier object. Fetch it again in each method, as QuorrlCilia does.
LevelObjectServices& GetLevelObjectServices() { return gServices ? *gServices : gGameServices; }
// The caller keeps ownership and must pass null or another object before destroying the one
// installed.
void SetLevelObjectServices(LevelObjectServices* services) { gServices = services; }

} // namespace Morvek
