// The short starts of teleport, summon, daze, damage over time, the shown
// text, ground slam, mana drain, the ranged weapon, the vazid lock, the block
// counter's deflection and the jump attack's charge, with the callbacks the
// ability manager runs for them and for the dash.

#include "game/powers/AIAbilityStarts.h"

#include "game/ai/AIBehaviorEvasion.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/camera/GameCamera.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/NavManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/LightningPowers.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "fx/effects/EffectSystems.h"
#include "fx/effects/VfxManager.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/System/UI/KivraManager.h"

#include <cfloat>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

constexpr float kHalfTurn = 3.14159265f;
constexpr float kTeleportNearSpread = 0.34906584f;   // 20°
constexpr int kTeleportTries = 8;
constexpr float kTeleportNavReach = 4.0f;
constexpr int32_t kTeleportNodeOpen = 0x2;
constexpr float kSummonSnapRadius = 13.0f;
constexpr int32_t kSummonPathFlags = 1011;
constexpr int kEffectTargetsMax = 124;
const uint32_t kDazeAvoidAttrib = NameCrc("ai_daze_avoid_percentage");
const uint32_t kPelvisBone = NameCrc("Pelvis");

Vec4 SummonPositionOf(RenID ren) { return RenGetPositionOrOrigin(ren); }

// The caller chooses what a Ren without physics counts as: AbilityTeleport takes 0 for the spacing
// but 0.1 for the caster's clearance, so that the clearance does not fall to nothing.
float SummonPhysicsRadius(RenID ren, float none)
{
    const PhysicsComp* physics = PhysicsOf(ren);
    return physics ? physics->capsuleRadius : none;
}

AbilityManager* SummonAbilities() { return AbilityManager::Get(); }

// Blends from the minimum to the maximum: 200 and 300 with a draw of 0.25 give 225. The answer is
// true in every case, so callers need not test it.
bool SummonDrawInRange(const AIAbilityView& view, uint32_t minCrc, uint32_t maxCrc, float& out)
{
    const float lo = view.Float(minCrc), hi = view.Float(maxCrc);
    out = lo + RandomDraw() * (hi - lo);
    return true;
}

// Hands the caller's data on, so the linked ability works with the same target, and uses empty
// data when there is none. An empty key means that nothing is linked and nothing runs.
void SummonRunLinkedA(RenID owner, const AIAbilityView& view, AbilityData* data)
{
    const AbilityAssetKey linked = view.def ? AbilityDefGetLinkedAbilityA(view.def) : AbilityAssetKey();
    if (!linked.IsEmpty()) {
        AbilityData empty;
        ExecuteAbilityWithEffect(owner, linked, data ? data : &empty);
    }
}

} // namespace

// ---- Teleport ----

bool AbilityTeleport(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    const RenID target = data ? data->target : 0;
    if (target == 0 || !RenIsValid(target))
        return false;
    // The two radii plus a gap of 0.1 are the least spacing, and a quarter more is kept as the
    // floor for r. With radii of 0.5 each and a distance attribute of 1, s is 1.1 and r becomes
    // 1.375, so the caster does not land inside the target.
    const float s = SummonPhysicsRadius(caster, 0.0f) + 0.1f + SummonPhysicsRadius(target, 0.0f);
    const float clearance = SummonPhysicsRadius(caster, 0.1f);
    const float d = AIAbilityView(ability).Float(kTeleportDistanceAttrib);
    const float r = std::fmax(1.25f * s, d);
    float preferred = 0.0f;
    // For a player, the camera's heading, taken as an angle from world z, becomes the preferred
    // side, so the first tries aim to land where the camera is looking. Other targets keep 0,
    // which is the world z side.
    if (IsPlayerRen(target))
        if (const GameCamera* camera = GetActiveGameCamera()) {
            Vec4 forward;
            camera->GetFwd(forward);
            const float z[3] = {0.0f, 0.0f, 1.0f}, f[3] = {forward.x, forward.y, forward.z};
            preferred = VintraMath::Vec3SignedAngleXZ(z, f);
        }
    const Vec4 targetAt = SummonPositionOf(target);
    const MobilityComp* mobility = FindMobilityComp(caster);
    const int32_t pathFlags = mobility ? mobility->GetPathFlags() : 0;
    for (int attempt = 0; attempt < kTeleportTries; ++attempt) {
        const float u = RandomDraw();
        // The first four tries stay within 20° of the preferred angle, the last four use the whole
        // circle. A draw of 0.75 gives 10° past the preferred angle in the first group and 90° in
        // the second.
        const float angle = attempt < 4 ? preferred + (2.0f * u - 1.0f) * kTeleportNearSpread : (2.0f * u - 1.0f) * kHalfTurn;
        Vec4 p(targetAt.x + r * std::sin(angle), targetAt.y, targetAt.z + r * std::cos(angle), 1.0f);
        bool accepted = false;
        // Close in, the place must have a navigation node nearby, and that node must be open or
        // ground must be found at the point. Without a navigation manager there is no node, so
        // each near try fails.
        if (r <= kTeleportNavReach) {
            const NavComp* node =
                gpNavManager ? gpNavManager->FindNavCompNearPosition(&p, p, 1.0f, pathFlags, clearance, nullptr) : nullptr;
            if (node)
                accepted = (node->flags & kTeleportNodeOpen) != 0 || FindGround(p, p);
        } else {
            Vec4 direction = Sub3(p, targetAt);
            Vec4 onPath = p;
            if (AIDashDestination(direction, caster, d, onPath))
                p = onPath;
            // The dash path may end short of the drawn point, so the place must still be at least
            // half the wanted distance from the target. The comparison uses squares: for d = 10
            // the squared distance must reach 25.
            accepted = DistanceSq3(p, targetAt) >= 0.25f * d * d;
        }
        if (!accepted)
            continue;
        p.w = 1.0f;
        VintraMath::Mat44 m;
        // The direction matrix turns the caster towards the target. Its last row is filled in
        // afterwards with the accepted place, so rotation and position reach the record together.
        const Vec4 facing = Sub3(targetAt, p);
        VintraMath::Mat44FromDirection(&m, &facing);
        m.m[3][0] = p.x, m.m[3][1] = p.y, m.m[3][2] = p.z, m.m[3][3] = 1.0f;
        Ren* record = RenGetRecord(caster);
        RenRecordSetMatrix(record, m);
        // The location is told of the jump only once the record holds the new matrix.
        if (LocationComp* location = RenGetLocationComp(record))
            location->NotifyTeleported(1);
        if (MobilityComp* mover = FindMobilityComp(caster))
            mover->RequestFaceTarget(target);
        return true;
    }
    // Every try failed, and the caster has not been moved.
    return false;
}

// ---- Summon ----

bool AbilitySummon(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    if (!gpSpawnerManager)
        return false;
    const AIAbilityView view(ability);
    // A caster keeps its spawner between summons, so the definition is read and copied only the
    // first time.
    SpawnerComp* spawner = gpSpawnerManager->FindComp(caster);
    if (!spawner) {
        const Def::DefTypeHandle spawnType = Def::DefTypeFromName("DT_SPAWN");
        const void* definition = view.def ? Def::AttribMapGetDef(view.def->mAbilityAttribs, spawnType, kSummonSpawnDefAttrib)
                                          : nullptr;
        // The spawner gets a block of its own, so the ability's definition stays apart from it.
        // Once CreateAISpawner succeeds the copy is no longer freed here.
        void* copy = definition ? Def::DefinitionNewDeepCopyBlock(definition, spawnType, true) : nullptr;
        if (!copy)
            return false;
        spawner = gpSpawnerManager->CreateAISpawner(caster, copy);
        if (!spawner) {
            // The manager took nothing: the copy is ours to free.
            Def::DefinitionFreeBlock(copy, spawnType, false);
            return false;
        }
        spawner->Reset();
    }
    // The caster may already own a spawner of another kind. The cast below holds only for the AI
    // kind.
    if (spawner->kind != kSpawnerAI)
        return false;
    auto* ai = static_cast<AISpawnerComp*>(spawner);
    if (const AIComp* own = FindAIComp(caster)) {
        // What is summoned joins the caster's group and, when the caster has a brain, takes over
        // its state of mind.
        ai->groupOverride = own->groupId;
        if (own->brain)
            ai->mindStateOverride = own->brain->mindState;
    }
    // A reused spawner may still hold the place of an earlier summon. It is cleared first, so a
    // summon that finds no new place does not appear at the old one.
    ai->ClearSpawnPosition();
    const RenID target = data ? data->target : 0;
    bool placed = false;
    Vec4 point;
    if (view.Bool(kSummonAtTargetAttrib)) {
        point = SummonPositionOf(target);
        placed = true;
    } else if (view.Bool(kSummonAheadAttrib)) {
        const Vec4 at = SummonPositionOf(caster);
        Vec4 toward = Sub3(SummonPositionOf(target), at);
        // Height is dropped so that the distance counts along the ground. A caster at the origin
        // and a target at (3, 5, 4) give length 5 and direction (0.6, 0, 0.8); a distance of 2
        // puts the point at (1.2, 0, 1.6).
        toward.y = 0.0f;
        const float length = std::sqrt(Dot3(toward, toward));
        // Straight above, below or on top of the target there is no direction left, so world x is
        // used rather than dividing by zero.
        toward = length < FLT_EPSILON ? Vec4(1, 0, 0, 0) : AddScaled3(Vec4(), toward, 1.0f / length);
        point = AddScaled3(at, toward, view.Float(kSummonAheadDistanceAttrib));
        placed = true;
    }
    if (placed && gpNavManager) {
        Vec4 snapped;
        // The wanted point is used only as the centre of a search for a navigation place. If none
        // is found the position stays cleared, but the spawner is still enabled and the summon
        // still counts as done.
        if (gpNavManager->FindClosestNavComp(&snapped, point, kSummonSnapRadius, kSummonPathFlags, 0.5f, nullptr, true)) {
            snapped.w = 1.0f;
            ai->SetSpawnPosition(snapped);
        }
    }
    ai->SetEnabled(true);
    return true;
}

// ---- Daze and damage over time ----

void DazeUpdate(RenID, AbilityAssetKey, AbilityData* data)
{
    // Works on the target in the data, since the timer's owner is the caster. A target that no
    // longer takes events ends the timer early, except in phase 2, when the timer is already
    // ending.
    EventComp* events = EventsOf(data->target);
    if (!events) {
        if (data->phase != 2)
            if (AbilityManager* abilities = SummonAbilities())
                abilities->EndTimerBySerial(uint32_t(data->timerSerial));
        return;
    }
    // The held event is set again on each update and cleared in phase 2. Without that last call
    // the target would stay dazed.
    events->SetEvent(kIn_DamageType_Daze, data->phase != 2, EventComp::kHeld);
}

bool AbilityVurorPowerDaze(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    const RenID target = data ? data->target : 0;
    const float avoid = RenAttribGetFloat(target, kDazeAvoidAttrib);
    // The attribute is a chance in percent: at 30, a draw below 0.3 avoids the daze and the start
    // answers false.
    if (avoid > 100.0f * RandomDraw())
        return false;
    const AIAbilityView view(ability);
    const float hi = view.Float(kAbilityRangeMaxAttrib), lo = view.Float(kAbilityRangeMinAttrib);
    // The target's stat 4 scales the drawn time as a percentage. A range of 2 to 4 seconds with a
    // draw of 0.5 gives 3 seconds, and a stat of 50 halves that to 1.5.
    const float duration = (lo + RandomDraw() * (hi - lo)) * RenGetStat(target, 4) * 0.01f;
    if (target == 0 || !RenIsValid(target))
        return true;
    // The timer belongs to the caster, and the victim travels in the data, where DazeUpdate looks
    // for it.
    if (AbilityManager* abilities = SummonAbilities())
        abilities->StartTimer(caster, ability, kNoFlagAttribute, DazeUpdate, AbilityAssetKey(), duration, data, nullptr);
    return true;
}

void DamageOverTimeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const AIAbilityView view(ability);
    const uint32_t effect = uint32_t(view.Int(kDamageOverTimeEffectAttrib));
    if (effect != 0 && gpVfxManager) {
        // The owner here is the victim. If a Ren is attached to it at the named point, that Ren
        // shows the effect, otherwise the victim does.
        RenID host = owner;
        const char* point = view.def ? Def::AttribMapGetString(view.def->mAbilityAttribs, kDamageOverTimePointAttrib) : nullptr;
        if (point && *point && gpAttachmentManager)
            if (const AttachmentComp* attachments = gpAttachmentManager->FindComp(owner))
                if (const RenID found = attachments->FindAttachedRenByName(NameCrc(point)))
                    host = found;
        if (VfxComp* effects = gpVfxManager->GetOrCreateComp(host)) {
            // The hook starts in phase 0 and stops in phase 2; the phases between leave it
            // running.
            if (data->phase == 0)
                effects->StartHook(effect);
            else if (data->phase == 2)
                effects->StopHook(effect);
        }
    }
    GameComp* game = gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr;
    // Tested after the effect part, so the hook is still stopped when the victim has no game
    // component or there is no damage to deal.
    if (!game || data->values[0] <= 0.0f)
        return;
    GameDamage damage;
    // The caster comes from linkedRen, because the owner of this timer is the one being hurt.
    // values[0] is dealt in full on each call, without scaling by the frame time.
    damage.InitFromAbility(data->linkedRen, view.def);
    damage.attacker = data->linkedRen;
    damage.amount = data->values[0];
    game->TakeDamage(damage, true);
}

bool AbilityDoDamageOverTime(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    const AIAbilityView view(ability);
    const float lo = view.Float(kAbilityRangeMinAttrib), hi = view.Float(kAbilityRangeMaxAttrib);
    // A negative minimum or an inverted range would start slots that never end.
    if (lo < 0.0f || lo > hi)
        return false;
    AbilityEffectTarget targets[kEffectTargetsMax];
    const int count = AbilityGetEffectTargets(caster, data ? data->target : 0, targets, kEffectTargetsMax, ability);
    AbilityManager* abilities = SummonAbilities();
    if (!abilities)
        return false;
    const float now = gEngineGameTime;
    for (int i = 0; i < count; ++i) {
        const RenID victim = targets[i].ren;
        const float duration = lo + RandomDraw() * (hi - lo);
        // A second cast on the same victim does not stack. It only sets a new end time and keeps
        // the damage of the first cast. The new end may come sooner: at time 100, a timer due at
        // 106 that draws 3 seconds now ends at 103.
        if (AbilityTimer* running = abilities->FindTimer(victim, ability, true)) {
            running->endTime = now + duration;
            continue;
        }
        // A victim that would take no damage gets no timer, and so no effect either.
        const float damage = ComputeAbilityDamage(caster, victim, targets[i].distance, ability);
        if (damage <= 0.0f)
            continue;
        // Each victim has its own copy, because the damage depends on its distance and would
        // otherwise be shared. values[0] and linkedRen are the two fields DamageOverTimeUpdate
        // reads back.
        AbilityData copy = data ? *data : AbilityData();
        copy.values[0] = damage;
        copy.linkedRen = caster;
        abilities->StartTimer(victim, ability, kNoFlagAttribute, DamageOverTimeUpdate, AbilityAssetKey(), duration, &copy,
                              nullptr);
    }
    return true;
}

// ---- The shown text, ground slam and mana drain ----

bool AbilityUIShow(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const AIAbilityView view(ability);
    if (const char* text = view.def ? Def::AttribMapGetString(view.def->mAbilityAttribs, kUIShowTextAttrib) : nullptr;
        text && *text)
        UISetContractString(text);
    // The linked ability and the cue run whether or not there was text to show.
    SummonRunLinkedA(owner, view, data);
    if (const int cue = view.Int(kUIShowCueAttrib); cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueOnRen(uint32_t(cue), owner, 1.0f, 0);
    return true;
}

bool AbilityGroundSlam(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    const AIAbilityView view(ability);
    // Runs before the social manager is checked, so the linked ability happens even when nobody
    // can be thrown.
    SummonRunLinkedA(caster, view, data);
    if (!gpSocialManager)
        return true;
    CompsInRadius<SocialComp> found;
    // At most 64 neighbours are asked for. The loop then drops those without a character
    // component.
    gpSocialManager->GetSocialCompsInRadius(SummonPositionOf(caster), view.Float(kGroundSlamRadiusAttrib), found, 64);
    const Vec4 up(0, 1, 0, 0);
    for (int i = 0; i < found.count; ++i) {
        const RenID ren = found.comps[i]->renID;
        // The slam throws those around the caster, never the caster itself.
        if (ren == caster || !gpCharacterManager || !gpCharacterManager->GetCharacterComp(ren))
            continue;
        // Drawn anew for each victim, so characters hit by one slam are thrown with different
        // strengths.
        float strength = 0.0f;
        SummonDrawInRange(view, kGroundSlamMinAttrib, kGroundSlamMaxAttrib, strength);
        ApplyVurorReaction(ren, &up, strength, view.Float(kGroundSlamValueAttrib), 400.0f, 0.2f, kPelvisBone);
    }
    return true;
}

bool AbilityDrainMana(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    const AIAbilityView view(ability);
    // The attribute is a rate per second and this start drains one frame's share: a rate of 30 at
    // 60 frames a second takes 0.5 per call. It has to be run each frame for the drain to go on.
    const float amount = view.Float(kDrainRateAttrib) * gEngineFrameTime;
    AbilityEffectTarget targets[kEffectTargetsMax];
    const int count = AbilityGetEffectTargets(caster, data ? data->target : 0, targets, kEffectTargetsMax, ability);
    const uint32_t effect = uint32_t(view.Int(kDrainEffectAttrib));
    for (int i = 0; i < count; ++i) {
        const RenID victim = targets[i].ren;
        // The manager keeps one link effect per caster (and answers as if it
        // kept one when every place is taken).
        if (effect != 0 && gpVfxManager && !gpVfxManager->RefreshTrackedEffect(caster)) {
            VintraMath::Mat44 at = VintraMath::Mat44::Identity();
            const Vec4 where = SummonPositionOf(victim);
            at.m[3][0] = where.x, at.m[3][1] = where.y, at.m[3][2] = where.z;
            fx::Effect* made = GetVisualEffectMgr()->Trigger(effect, at, nullptr, -1.0f);
            if (!made)
                break;   // the remaining targets are not drained
            gpVfxManager->AddTrackedEffect(caster, victim, made);
        }
        if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(victim) : nullptr)
            character->ConsumeEnergy(amount, true);
    }
    // False is the answer even after energy was taken, so a caller cannot read success from it.
    return false;
}

// ---- The ranged weapon ----

bool AbilityRangedWeapon(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // Both targets must still exist and the rank must be an entry in the weapon slots; otherwise
    // nothing is fired and the weapons stay as they are.
    AIComp* ai = FindAIComp(owner);
    if (!ai || !data || data->target == 0 || !RenIsValid(data->target) || data->secondaryTarget == 0 ||
        !RenIsValid(data->secondaryTarget) || !ai->weapons.IsEntryInSlots(data->rank))
        return false;
    const RenID weaponRen = ai->weapons.GetRangedWeapon(ai->weapons.currentSlot);
    RangedWeaponComp* weapon = weaponRen != 0 && gpRangedWeaponManager ? gpRangedWeaponManager->GetRangedWeaponComp(weaponRen) : nullptr;
    if (!weapon)
        return false;
    // A weapon at rest is first asked to start firing. If it is already firing, or the start is
    // refused, the steps below take over.
    if (!weapon->IsFiring() && weapon->StartFiringAbility(ability))
        return true;
    // With this flag set the call only refreshes the aim and fires no shot.
    if (data->flags[0]) {
        ai->RefreshAim(true);
        return true;
    }
    // Without an aim point of the AI's own the shot goes to the position of the secondary target.
    Vec4 aim;
    if (!ai->GetAimTarget(aim))
        aim = SummonPositionOf(data->secondaryTarget);
    // One slot fires per call and the next one is then made current, so the weapons take turns.
    // Without this setting all filled slots fire together at the same aim point.
    if (ai->weapons.fireCurrentSlotOnly) {
        weapon->FireWithAbility(ability, data->secondaryTarget, aim);
        ai->weapons.NextSlot();
        return true;
    }
    for (int slot = 0; slot < AIComp::WeaponSet::kSlots; ++slot) {
        const RenID each = ai->weapons.GetRangedWeapon(slot);
        if (RangedWeaponComp* comp = each != 0 && gpRangedWeaponManager ? gpRangedWeaponManager->GetRangedWeaponComp(each) : nullptr)
            comp->FireWithAbility(ability, data->secondaryTarget, aim);
    }
    return true;
}

// ---- The vazid lock, the block counter's deflection, the jump attack's charge ----

bool AbilityVurorLockStart(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    // Only a target without a character component gives false. A lock that was refused still
    // answers true, so true does not mean that the target is held.
    const RenID target = data ? data->target : 0;
    CharacterComp* character = target != 0 ? FindCharacterComp(target) : nullptr;
    if (!character)
        return false;
    const AIAbilityView view(ability);
    const char* kind = view.def ? Def::AttribMapGetString(view.def->mAbilityAttribs, kVurorLockKindAttrib) : nullptr;
    // A missing or empty kind is passed on as 0.
    const uint32_t kindCrc = kind && *kind ? NameCrc(kind) : 0u;
    if (character->vurorLock.TryStart(caster, kindCrc))
        return true;
    // Refused while blocking, the caster's block takes the power as a medium melee hit.
    if (EventComp* events = EventsOf(caster); events && events->TestState(kIn_Blocking)) {
        events->SetEvent(kIn_MeleeBlock, true, EventComp::kHeld);
        events->SetEvent(kIn_BlockType_Medium, true, EventComp::kHeld);
    }
    return true;
}

bool AbilityBlockCounterDeflect(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    CharacterComp* character = FindCharacterComp(caster);
    if (!character)
        return false;
    // Stands in when the caller has no data, so there is always a place to put the target for the
    // linked ability.
    AbilityData local;
    AbilityData* d = data ? data : &local;
    // The Ren that was just countered replaces the given target, in the caller's own data too. If
    // it no longer exists the given target stays.
    if (character->counteredRen != 0 && RenIsValid(character->counteredRen))
        d->target = character->counteredRen;
    SummonRunLinkedA(caster, AIAbilityView(ability), d);
    // Cleared whether or not it was used, so that a later deflection does not turn on the same Ren
    // again. The linked ability has already received it as its target.
    character->counteredRen = 0;
    return true;
}

bool AbilityJumpAtkChargeDown(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    // The charge time is left in the caller's data for whoever reads it next; the explosion below
    // is not given that data.
    if (data)
        if (const CharacterComp* character = FindCharacterComp(caster))
            data->chargeTime = character->ScaleChargeTime(1.0f);
    RenID primary = 0;   // the blast spares nobody but its caster
    Vec4 centre = SummonPositionOf(caster);
    centre.w = 1.0f;
    LightningExplode(centre, caster, ability, &primary, false, false);
    return true;
}

// ---- Callbacks of other starts ----

void VurorDashUpdate(RenID owner, AbilityAssetKey, AbilityData* data)
{
    // Phase 2 is the end of the dash and only raises the stop event, for one frame. Any other
    // phase moves the owner by data->direction as it stands, without scaling by the frame time, so
    // the vector has to hold the step for one call.
    if (data->phase == 2) {
        if (EventComp* events = EventsOf(owner))
            events->SetEvent(kIn_StopMoveDash, true, EventComp::kOneFrame);
        return;
    }
    if (CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(owner) : nullptr)
        character->motion.AddTranslation(data->direction);
}

// Only the starts go into the table. DazeUpdate and DamageOverTimeUpdate are handed to StartTimer
// by their own starts and need no entry.
void RegisterTeleportSummonStarts()
{
    RegisterAbilityStart(ABILITYFUNC_TELEPORT, AbilityTeleport);
    RegisterAbilityStart(ABILITYFUNC_SUMMON, AbilitySummon);
    RegisterAbilityStart(ABILITYFUNC_VUROR_POWER_DAZE, AbilityVurorPowerDaze);
    RegisterAbilityStart(ABILITYFUNC_DO_DAMAGE_OVER_TIME, AbilityDoDamageOverTime);
    RegisterAbilityStart(ABILITYFUNC_UI_SHOW, AbilityUIShow);
    RegisterAbilityStart(ABILITYFUNC_GROUND_SLAM, AbilityGroundSlam);
    RegisterAbilityStart(ABILITYFUNC_DRAIN_MANA, AbilityDrainMana);
    RegisterAbilityStart(ABILITYFUNC_RANGED_WEAPON, AbilityRangedWeapon);
    RegisterAbilityStart(ABILITYFUNC_VUROR_LOCK_START, AbilityVurorLockStart);
    RegisterAbilityStart(ABILITYFUNC_BLOCK_COUNTER_DEFLECT, AbilityBlockCounterDeflect);
    RegisterAbilityStart(ABILITYFUNC_JUMPATKCHARGEDOWN, AbilityJumpAtkChargeDown);
}

} // namespace Morvek
