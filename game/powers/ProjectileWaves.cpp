// The two projectiles that are waves of force rather than bullets. A push
// wave is a flat box swept along its path; nine deferred rays (one along its
// axis, eight around it) tell where walls stand, so it never pushes through
// one, and it stops when walls block all nine. An expanding sphere gathers
// everything a ray from its centre can see, applies its ability to each
// once, and then breaks destructible objects around it.
#include "game/powers/ProjectileComp.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/LocationComp.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/RangedWeaponManager.h"
#include "game/components/SocialManager.h"
#include "game/components/VoiceManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorPowerHelpers.h"
#include "JovTech/System/MorvekRenderer/Scene/WindSettings.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

// Attribute tags looked up in the ability definition's mAbilityAttribs through WaveFloat, WaveBool
// and WaveKey. Width and cone come as start and end pairs that the push wave interpolates over its
// lifetime.
constexpr uint32_t kWaveWidthStart = 0x84B12DEA, kWaveWidthEnd = 0x62D1820B;
constexpr uint32_t kWaveConeStart = 0x51B258DE, kWaveConeEnd = 0xB7D2F73F;
constexpr uint32_t kWaveCharged = 0xA0586404, kWaveStopAtTarget = 0x0C0A605E;
constexpr uint32_t kWaveEndEffectOnBlock = 0xA5404E47, kWaveBlockedCue = 0x4BDAA000;
constexpr uint32_t kWaveRankFlag = 0x0585CBC6, kWaveHitEffect = 0x4D1162EB, kWaveAttackKind = 0x85695ACA;
constexpr uint32_t kWaveBoxMask = 0x11B6;
// Shared by the push wave's node rays and both ray tests of the sphere; only the filter passed
// beside it differs between the three.
constexpr uint32_t kNodeRayMask = 0x11BF;
constexpr uint32_t kNodeRayFilter = 5;
constexpr uint32_t kSphereGatherFilter = 8;
constexpr uint32_t kSphereSightFilter = 1;
constexpr uint32_t kWaveReachedBrainEvent = 0x4817E371;
constexpr int kWaveBoxResults = 256;
constexpr int kSphereSocials = 100;
constexpr int kSphereAIs = 32;
constexpr float kWaveEpsilon = 1.1920929e-7f;
constexpr const char kNodeRayTag[] = "DeferVurorOcclusionNodeRayCasts";
constexpr const char kSphereTag[] = "CheckForHitExpandingsphere_v2";

// These three readers accept a null definition and then give 0, false or key 0, so the callers
// below need no null test of their own before reading an attribute.
float WaveFloat(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetFloat(def->mAbilityAttribs, tag) : 0.0f; }
bool WaveBool(const Ability* def, uint32_t tag) { return def && Def::AttribMapGetBool(def->mAbilityAttribs, tag); }
uint32_t WaveKey(const Ability* def, uint32_t tag) { return def ? uint32_t(Def::AttribMapGetInt(def->mAbilityAttribs, tag)) : 0u; }

// The result is a point (w is 1) while WaveScaled gives a direction (w is 0), so an offset is
// scaled first and then added to a position.
Vec4 WaveAdd(const Vec4& a, const Vec4& b) { return Vec4(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }
Vec4 WaveScaled(const Vec4& v, float s) { return Vec4(v.x * s, v.y * s, v.z * s, 0.0f); }
float WaveDistanceSq(const Vec4& a, const Vec4& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// v turned by the angle about the unit axis.
Vec4 WaveRotated(const Vec4& v, const Vec4& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const float d = v.x * axis.x + v.y * axis.y + v.z * axis.z;
    const float cx = axis.y * v.z - axis.z * v.y, cy = axis.z * v.x - axis.x * v.z, cz = axis.x * v.y - axis.y * v.x;
    return Vec4(v.x * c + cx * s + axis.x * d * (1.0f - c), v.y * c + cy * s + axis.y * d * (1.0f - c),
                v.z * c + cz * s + axis.z * d * (1.0f - c), 0.0f);
}

// A loose weapon, or one in the owner's hand, is never pushed by the owner's waves.
bool WavePassedOverWeapon(RenID ren, RenID owner)
{
    const bool melee = gpMeleeWeaponManager && gpMeleeWeaponManager->GetMeleeWeaponComp(ren);
    const bool ranged = gpRangedWeaponManager && gpRangedWeaponManager->GetRangedWeaponComp(ren);
    if (!melee && !ranged)
        return false;
    // Without an attachment manager the holder reads as 0, so every weapon counts as loose and is
    // passed over. A weapon held by anyone but the owner gives false here and can still be pushed.
    const RenID holder = gpAttachmentManager ? gpAttachmentManager->GetParent(ren) : 0;
    return holder == 0 || holder == owner;
}

bool WaveDisplayed(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record && record->display != nullptr;
}

bool WaveAttached(RenID ren) { return gpAttachmentManager && gpAttachmentManager->GetParent(ren) != 0; }

bool WavePhysicalCharacter(RenID ren)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return animation && animation->HasPhysicalCharacter();
}

// The kind travels as its name hash, so a receiver has to compare against the NameCrc of the same
// spelling.
void WaveSendPush(RenID to, RenID from, const char* kind)
{
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(MsgNotifyVurorPush(NameCrc(kind)), to, from);
}

// What the owner's AI brain hears of each Ren a wave reaches.
struct WaveReached {
    RenID ren;
    int32_t type;
};

// The steps every Ren a wave reaches shares after its ability: camera, hit effect, voice, hit list, the owner's brain.
void WaveAfterReached(ProjectileComp& wave, RenID ren, uint32_t hitEffect, uint16_t hitSteps)
{
    // Only a wave whose owner is the player gets a payoff camera; for other owners the lookup
    // gives null and the step is skipped.
    if (PlayerDravn* player = GetPlayerDravn(wave.mOwner))
        player->TryStartPayoffCamera(ren, 0);
    // mHitStep counts the effects already shown by this wave, so one that reaches a crowd shows at
    // most hitSteps of them. The steps below still run for the Rens past that limit.
    if (hitEffect != 0 && wave.mHitStep < hitSteps && gpVfxManager) {
        gpVfxManager->TriggerAtPosition(hitEffect, VurorPower::Position(ren));
        ++wave.mHitStep;
    }
    if (gpVoiceManager)
        gpVoiceManager->PlayVoiceEvent(ren, 2);
    // This entry is what makes ApplyPushToRen turn the same Ren away on later ticks, when the
    // moving box still overlaps it.
    wave.AddToHitList(ren);
    if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(wave.mOwner) : nullptr; ai && ai->brain) {
        // The event data lives on this stack frame, so the brain may read it only during
        // HandleEvent and must not keep the pointer.
        const WaveReached reached{ren, wave.mType};
        ai->brain->HandleEvent(kWaveReachedBrainEvent, &reached);
    }
}

void WaveRecordAttacker(RenID ren, RenID owner, const Ability* def)
{
    // Only the low 16 bits of the attack kind are passed on; without a definition the kind is 0.
    if (SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(ren) : nullptr)
        social->SetLastAttacker(owner, uint32_t(def ? Def::AttribMapGetInt(def->mAbilityAttribs, kWaveAttackKind) : 0) &
                                           0xFFFF);
}

} // namespace

// The ability a wave applies to what it reaches, as opposed to mAbility, which launched it. A push
// wave fired by the player picks the linked ability for the character's push rank; other waves,
// and a rank that yields an empty key, use linked ability A. The result can still be empty, which
// callers test before executing.
AbilityAssetKey ProjectileComp::GetWaveAbility()
{
    const Ability* def = nullptr;
    // The lock fills def, so it has to stay in scope for as long as def is read.
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    AbilityAssetKey key;
    if (mType == PROJECTILE_TYPE_VURORPUSH && GetPlayerDravn(mOwner))
        if (const CharacterComp* character = FindCharacterComp(mOwner))
            key = AbilityDefGetLinkedAbilityByKind(def, character->GetVurorPushRank());
    if (key.IsEmpty())
        key = AbilityDefGetLinkedAbilityA(def);
    return key;
}

// Collects the node rays that have finished. Despite its name, mNodePending is nonzero while a
// node is clear: a ray that hits something sets it to 0, and a finished ray without a hit leaves
// it as it was. Nothing in these wave functions sets it back, so a node once blocked stays
// blocked.
void ProjectileComp::FetchOcclusionResults()
{
    for (int i = 0; i < kOcclusionNodes; ++i) {
        CollisionSystem::QueryHandle& handle = mNodeQueries[i];
        if (!mNodePending[i] || !CollisionSystem::IsQueryValid(&handle) || !CollisionSystem::IsQueryDone(&handle))
            continue;
        CollisionSystem::DeferredResult result;
        if (CollisionSystem::FetchQueryResult(&handle, CollisionSystem::kDeferredRay, &result) && result.hit)
            mNodePending[i] = 0;
        // A finished query is read once; the empty handle keeps the next call from fetching it
        // again.
        handle = CollisionSystem::QueryHandle();
    }
}

// Queues one ray along the axis (node 0) and eight in a ring around it (nodes 1 to 8) from start
// to end. The results are not available here; FetchOcclusionResults picks them up on a later tick.
void ProjectileComp::DeferVurorOcclusionNodeRayCasts(const Vec4& start, const Vec4& end, float startRadius,
                                                     float endRadius)
{
    Vec4 d = VurorPower::Minus(end, start);
    // With no distance between the ends, as in a frame of zero length, there is no axis to build
    // the ring around, so the nodes keep their last positions.
    if (!(std::sqrt(WaveDistanceSq(end, start)) > kWaveEpsilon))
        return;
    const auto queue = [&](int node, const Vec4& from, const Vec4& to) {
        // The position is updated even for a blocked node, because GetNodeCoverage still measures
        // distances to it; only the ray is saved.
        mOcclusionNodes[node] = Vec4(from.x, from.y, from.z, 1.0f);
        if (!mNodePending[node])
            return;
        MorvekPhysics::CastInput input;
        const Vec4 a(from.x, from.y, from.z, 1.0f), b(to.x, to.y, to.z, 1.0f);
        input.SetupInput(&a.x, &b.x, nullptr, kNodeRayMask, kNodeRayFilter, false, kNodeRayTag);
        mNodeQueries[node] = CollisionSystem::QueueRayCast(input, kNodeRayTag);
    };
    queue(0, start, end);
    VurorPower::NormalizeSafe(d);
    // A vector at right angles to the flight direction, from which the ring is turned. Flying
    // along (0, 0, 1) gives (1, 0, 0). Straight up or down both components vanish, and the
    // fallback below takes over so that NormalizeSafe never gets a zero vector.
    Vec4 side(d.z, 0.0f, -d.x, 0.0f);   // d × (0, 1, 0)
    if (!(std::sqrt(side.x * side.x + side.z * side.z) > kWaveEpsilon))
        side = Vec4(0.0f, d.z, -d.y, 0.0f);   // d × (1, 0, 0)
    VurorPower::NormalizeSafe(side);
    const Vec4 o1 = WaveScaled(side, startRadius), o2 = WaveScaled(side, endRadius);
    for (int k = 1; k <= 8; ++k) {
        // Steps of 45 degrees: k = 1 is the first eighth of a turn and k = 8 completes the circle,
        // so the ring is evenly spaced.
        const float angle = float(k) * 0.78539819f;
        queue(k, WaveAdd(start, WaveRotated(o1, d, angle)), WaveAdd(end, WaveRotated(o2, d, angle)));
    }
}

// The share of clear nodes among the three picked for the point: 0, 0.333, 0.667 or 1. It reads
// the flags left by the last FetchOcclusionResults and casts nothing itself.
float ProjectileComp::GetNodeCoverage(const Vec4& point) const
{
    int nearest = 0, second = 0, third = 0;
    float best = 1e8f;
    for (int i = 0; i < kOcclusionNodes; ++i) {
        const float d = WaveDistanceSq(mOcclusionNodes[i], point);
        if (d <= best) {
            third = second;
            second = nearest;
            nearest = i;
            best = d;
        }
    }
    const int clear = int(mNodePending[nearest] != 0) + int(mNodePending[second] != 0) + int(mNodePending[third] != 0);
    return float(clear) / 3.0f;
}

// Handles one Ren from the box sweep. The result tells the caller whether the wave flies on: true
// for a Ren that was skipped as well as for one that was pushed, false only when the wave must end
// at its target.
bool ProjectileComp::ApplyPushToRen(const GameDamage& hit, const Ability* def)
{
    const RenID ren = hit.GetHitRen();
    if (ren == mOwner || ren == mRenID || !VurorPower::LiveInWorld(ren))
        return true;
    if (WavePassedOverWeapon(ren, mOwner))
        return true;
    const PhysicsComp* physics = PhysicsOf(ren);
    const bool physical = WavePhysicalCharacter(ren);
    // A Ren that is shown but has no physics component is skipped; one with neither display nor
    // physics goes on and is aimed at through VurorPower::Aim.
    if (!physics && WaveDisplayed(ren))
        return true;
    Vec4 aim;
    if (!physics || physical) {
        aim = VurorPower::Aim(ren, mRenID);
    } else {
        // A body without active physics is ignored unless it is the wave's own target, which gets
        // its message further down.
        if (!physics->HasPhysics() && ren != mTarget)
            return true;
        if (!physics->GetBoundsCenter(aim))
            aim = VurorPower::Position(ren);
    }
    if (IsInHitList(ren))
        return true;
    // Such a target is only told about the push, as "Charged" or "None". It returns before the
    // ability, the occlusion test and the hit list.
    if (ren == mTarget && physics && !physics->HasPhysics() && !physical) {
        WaveSendPush(ren, mOwner, WaveBool(def, kWaveCharged) ? "Charged" : "None");
        return true;
    }
    // The elapsed share of the flight, 0 at launch and 1 at its end: a lifetime of 2 with 0.5 left
    // gives 0.75. A zero lifetime counts as finished, which also avoids the division.
    const float t = mLifetime > 0.0f ? 1.0f - mTimeLeft / mLifetime : 1.0f;
    const float widthStart = WaveFloat(def, kWaveWidthStart), widthEnd = WaveFloat(def, kWaveWidthEnd);
    AbilityData data;
    data.target = ren;
    data.pushFlag = WaveBool(def, kWaveRankFlag);
    data.hitLocation.position = hit.GetHitPosition();
    data.hitLocation.direction = hit.GetHitDirection();
    data.hitLocation.entity = ren;
    data.hitLocation.set = true;
    data.direction = mDirection;
    // Strength falls off linearly with the distance from the launch point, not from the wave's
    // present position: with a range of 20, a Ren 5 units away gets 0.75, and one at 20 or beyond
    // gets 0.
    const float range = def ? def->mInitiateCheck.fMaxRange : 0.0f;
    const float distance = std::sqrt(WaveDistanceSq(aim, mStartPos));
    // No range: full strength at the start point and none beyond it.
    data.values[1] = range > 0.0f ? 1.0f - std::clamp(distance / range, 0.0f, 1.0f) : (distance > 0.0f ? 0.0f : 1.0f);
    data.values[2] = 0.0f;
    const float v = t >= 0.0f ? widthStart + t * (widthEnd - widthStart) : 1.0f;
    if (distance > kWaveEpsilon) {
        Vec4 toward = VurorPower::Minus(aim, mStartPos);
        VurorPower::NormalizeSafe(toward);
        // Rounding can carry the dot product of two unit vectors slightly past 1, where asin would
        // return NaN, hence the clamp. Half pi minus this arcsine is the angle off the flight
        // axis, so a Ren straight ahead ends with values[2] at 0.
        const float dot = std::clamp(toward.x * mDirection.x + toward.y * mDirection.y + toward.z * mDirection.z, -1.0f, 1.0f);
        const float a = std::asin(dot);
        const float travelled = std::sqrt(WaveDistanceSq(Position(), mStartPos));
        const float spread = travelled > kWaveEpsilon ? std::fabs(std::tan(v / travelled)) : 0.0f;
        if (travelled > kWaveEpsilon && spread > kWaveEpsilon)
            data.values[2] = std::clamp((1.5707964f - a) / spread, 0.0f, 1.0f);
    }
    // Two of the three nearest nodes must still see the Ren: a third of 0.333 would let one node do.
    if (GetNodeCoverage(aim) < 0.5f)
        return true;
    // When the centre ray has hit a wall, Rens within the wave's width of its centre are spared
    // even if the outer nodes gave enough coverage.
    if (WaveDistanceSq(aim, Position()) < v * v && !mNodePending[0])
        return true;
    AbilityAssetKey ability = GetWaveAbility();
    if (!ability.IsEmpty()) {
        // The wave's target gets linked ability C when the definition has one. This only replaces
        // an ability already found; with an empty key nothing is executed, yet the steps after the
        // ability still run.
        if (const AbilityAssetKey third = AbilityDefGetLinkedAbilityC(def); !third.IsEmpty() && ren == mTarget)
            ability = third;
        WaveRecordAttacker(ren, mOwner, def);
        ExecuteAbilityWithEffect(mOwner, ability, &data);
    }
    WaveAfterReached(*this, ren, WaveKey(def, kWaveHitEffect), 10);
    // The wave ends at its target only if the definition asks for it and the target is not
    // attached to another Ren.
    return !(ren == mTarget && WaveBool(def, kWaveStopAtTarget) && !WaveAttached(ren));
}

// One tick of the push wave: sweep the box and push what it meets, damage destructibles, then read
// and renew the wall rays. The order matters, because the pushes judge cover by rays fetched on
// earlier ticks. The result is false on every path; the end of the flight is told through
// mTimeLeft and kProjectileFlightEnded.
bool ProjectileComp::CheckForHitVurorPushWave()
{
    const Vec4 current = Position();
    // The start of this tick's movement is worked back from speed and frame time, so the
    // projectile must already have been moved when this runs.
    const Vec4 previous = WaveAdd(current, WaveScaled(mDirection, -mSpeed * gEngineFrameTime));
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    const float t = mLifetime > 0.0f ? 1.0f - mTimeLeft / mLifetime : 1.0f;
    const float widthStart = WaveFloat(def, kWaveWidthStart);
    // A straight blend over the flight: a width from 1 to 3 is 2 at half time. The owner's push
    // area multiplier is applied after the blend, to width and cone alike.
    float width = widthStart + (WaveFloat(def, kWaveWidthEnd) - widthStart) * t;
    const float coneStart = WaveFloat(def, kWaveConeStart);
    float cone = coneStart + (WaveFloat(def, kWaveConeEnd) - coneStart) * t;
    if (const CharacterComp* character = FindCharacterComp(mOwner)) {
        width = character->ApplyPowerMultiplier(kPushArea, width);
        cone = character->ApplyPowerMultiplier(kPushArea, cone);
    }
    // Half of the whole flight path. Added to the start it gives the path's midpoint, so the wind
    // gets a centre and a half extent: 20 units per second for 1 second reaches 10 units either
    // side of the midpoint.
    const Vec4 half = WaveScaled(mDirection, mSpeed * mLifetime * 0.5f);
    fx::GetWindSettings().SetPushWave(WaveAdd(mStartPos, half), half, t, 1.0f);

    bool stopped = false;
    if (gpGameManager && mRen && mRen->location) {
        // Both matrices keep the projectile's orientation; only the translation row is replaced.
        // The sweep runs from just after the previous position to just before the current one,
        // 0.05 in from each end.
        VintraMath::Mat44 from = mRen->location->matrix, to = mRen->location->matrix;
        const Vec4 a = WaveAdd(current, WaveScaled(mDirection, -0.05f)), b = WaveAdd(previous, WaveScaled(mDirection, 0.05f));
        for (int i = 0; i < 3; ++i) {
            to.m[3][i] = (&a.x)[i];
            from.m[3][i] = (&b.x)[i];
        }
        MorvekPhysics::CastInput input;
        MorvekPhysics::CastInput::IgnoreRen(mRenID, input, false);
        MorvekPhysics::CastInput::IgnoreRen(mOwner, input, true);
        // One buffer serves all waves and keeps 256 entries off the stack. Its contents last only
        // until the next sweep, so hits must not be kept by reference beyond this loop.
        static GameDamage hits[kWaveBoxResults];
        const int found = gpGameManager->GetListOfRensIntersectingBox(input, from, Vec4(width, width, 0.1f, 0.0f), to,
                                                                     nullptr, hits, kWaveBoxResults, kWaveBoxMask, true);
        // The loop ends at the first Ren that stops the wave, so hits listed after it are not
        // pushed.
        for (int i = 0; i < found && !stopped; ++i)
            stopped = !ApplyPushToRen(hits[i], def);
    }
    // This type uses only the box sweep; it neither damages destructibles nor casts wall rays.
    if (mType == PROJECTILE_TYPE_QUORRLSPIKE) {
        if (stopped) {
            mTimeLeft = 0.0f;
            mFlags |= kProjectileFlightEnded;
        }
        return false;
    }
    // The reach is the distance flown plus 8, so it is at least 8. After 10 units the call gets 18
    // as reach and 13 as the second distance. atan(cone / reach) turns the cone's width at that
    // reach into an angle: 9 at 18 is about 26.6 degrees.
    const float reach = std::sqrt(WaveDistanceSq(current, mStartPos)) + 8.0f;
    if (reach != 0.0f && mDestructionBudget > 0.0f && gpDMMManager) {
        const Vec4 apex = WaveAdd(mStartPos, WaveScaled(mDirection, -3.0f));
        const float used = gpDMMManager->DMMApplyConeImpact(
            mDestructionBudget, &mDirection.x, &apex.x, std::atan(cone / reach), reach, std::max(3.0f, reach - 5.0f),
            mLaunchCount, false, false, mGroup != nullptr, WaveBool(def, kWaveCharged), false, 0);
        // Each impact is paid from the budget the wave was launched with. Once it is used up, the
        // test above skips the call for the rest of the flight.
        mDestructionBudget = std::max(0.0f, mDestructionBudget - used);
    }
    // The ring of rays never exceeds a radius of 0.5, however wide the wave is, so the nodes tell
    // about walls near its axis.
    const float radius = std::min(widthStart, 0.5f);
    // The rays look 1.3 times this tick's travel ahead, so they cover the next tick's movement
    // even if that frame is up to 30 percent longer.
    const Vec4 end = WaveAdd(current, WaveScaled(mDirection, gEngineFrameTime * 1.3f * mSpeed));
    // Results must be fetched before new rays are queued, since queueing overwrites the handles of
    // the nodes that are still clear.
    FetchOcclusionResults();
    DeferVurorOcclusionNodeRayCasts(current, end, radius, radius);
    bool anyClear = false;
    for (const uint8_t pending : mNodePending)
        anyClear = anyClear || pending != 0;
    // One clear node is enough to keep the wave flying; only with all nine blocked does it show
    // its effect, play its cue and deactivate.
    if (!anyClear) {
        if (WaveBool(def, kWaveEndEffectOnBlock))
            if (const uint32_t effect = WaveKey(def, kWaveHitEffect); effect != 0 && gpVfxManager)
                gpVfxManager->TriggerAtPosition(effect, current);
        if (const uint32_t cue = WaveKey(def, kWaveBlockedCue); cue != 0 && gpAudioManager)
            gpAudioManager->PlayCueAtPosition(cue, current, 1.0f);
        Deactivate();
        stopped = true;
    }
    if (stopped) {
        mTimeLeft = 0.0f;
        mFlags |= kProjectileFlightEnded;
    }
    return false;
}

// Works in three steps, one per call, tracked by mSpherePhase: 0 gathers the visible Rens into the
// hit list, 1 applies the ability to them, 2 breaks destructibles.
bool ProjectileComp::CheckForHitExpandingsphere_v2()
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(mAbility, &def);
    const AbilityAssetKey ability = GetWaveAbility();
    // The full final radius, not the present one: a lifetime of 0.5 at speed 20 gathers everything
    // within 10 units at once.
    const float radius = mLifetime * mSpeed;
    const Vec4 centre = Position();
    if (mSpherePhase == 0) {
        if (radius > 0.0f && gpSocialManager) {
            CompsInRadius<SocialComp> socials;
            const int count = gpSocialManager->GetSocialCompsInRadius(centre, radius, socials, kSphereSocials);
            std::vector<RenID> candidates;
            for (int i = 0; i < count; ++i)
                candidates.push_back(socials.comps[i]->renID);
            if (gpAIManager) {
                CompsInRadius<AIComp> ais;
                // The search goes out to twice the radius to find large movers whose position lies
                // outside the sphere while their body reaches into it.
                const int found = gpAIManager->GetAIsInRadius(centre, 2.0f * radius, ais, kSphereAIs);
                for (int i = 0; i < found && int(candidates.size()) < kSphereSocials; ++i) {
                    const AIComp* ai = ais.comps[i];
                    if (!ai)
                        continue;
                    const Vec4 at = VurorPower::Position(ai->renID);
                    // Large movers inside the radius are left to the social search above; smaller
                    // AIs outside it are out of reach.
                    if (!ai->largeMover || WaveDistanceSq(at, centre) < radius * radius)
                        continue;
                    MorvekPhysics::CastInput input;
                    const Vec4 a(centre.x, centre.y, centre.z, 1.0f), b(at.x, at.y, at.z, 1.0f);
                    input.SetupInput(&a.x, &b.x, nullptr, kNodeRayMask, kSphereGatherFilter, false, kSphereTag);
                    MorvekPhysics::CastInput::IgnoreRen(mOwner, input, false);
                    CollisionSystem::CollisionResult result;
                    // The ray must strike this very AI first, and nearer than the radius. With a
                    // radius of 10, a mover standing at 14 is added if its surface is met at 9,
                    // but not at 11 or behind a wall.
                    if (CollisionSystem::RayCastClosest(input, result) && result.distance < radius && result.ren &&
                        result.ren->renID == ai->renID &&
                        std::find(candidates.begin(), candidates.end(), ai->renID) == candidates.end())
                        candidates.push_back(ai->renID);
                }
            }
            for (const RenID ren : candidates) {
                if (ren == mOwner || ren == mRenID || !VurorPower::LiveInWorld(ren) || WavePassedOverWeapon(ren, mOwner))
                    continue;
                const PhysicsComp* physics = PhysicsOf(ren);
                const bool animated = gpAnimationManager && gpAnimationManager->GetAnimationComp(ren);
                if (!physics && WaveDisplayed(ren))
                    continue;   // shown but without a body: nothing to push
                // Bodies that are characters or wholly fixed are taken only if they have an
                // animation component.
                if (physics && physics->IsCharacterOrAllFixed() && !animated)
                    continue;
                MorvekPhysics::CastInput input;
                const Vec4 aim = VurorPower::Aim(ren, mRenID);
                const Vec4 a(centre.x, centre.y, centre.z, 1.0f), b(aim.x, aim.y, aim.z, 1.0f);
                input.SetupInput(&a.x, &b.x, nullptr, kNodeRayMask, kSphereSightFilter, false, kSphereTag);
                MorvekPhysics::CastInput::IgnoreRen(mOwner, input, false);
                // The candidate itself is ignored by the ray, so any hit means something stands
                // between it and the centre. No hit therefore means visible.
                MorvekPhysics::CastInput::IgnoreRen(ren, input, false);
                CollisionSystem::CollisionResult result;
                if (!CollisionSystem::RayCastClosest(input, result))
                    AddToHitList(ren);
            }
        }
        // The phase advances even when nothing was gathered, for instance with a zero radius; the
        // next step then runs over an empty list.
        mSpherePhase = 1;
        return true;
    }
    if (mSpherePhase == 1) {
        const uint32_t hitEffect = WaveKey(def, kWaveHitEffect);
        // A copy, taken from the last entry to the first, so abilities that change mHitRens while
        // they run cannot upset the loop.
        const std::vector<RenID> reached(mHitRens.rbegin(), mHitRens.rend());
        for (const RenID ren : reached) {
            // A Ren gathered on an earlier call may be gone by now, or may fall to an ability
            // executed earlier in this loop.
            if (!VurorPower::Live(ren))
                continue;
            AbilityData data;
            data.target = ren;
            data.pushFlag = WaveBool(def, kWaveRankFlag);
            Vec4 d = VurorPower::Minus(VurorPower::Aim(ren, mRenID), centre);
            // A Ren less than 0.01 units from the centre has no usable direction and is given
            // straight down, which keeps a near zero vector away from the normalisation.
            data.direction = WaveDistanceSq(d, Vec4(0, 0, 0, 0)) < 0.0001f ? Vec4(0, -1, 0, 0) : d;
            VurorPower::NormalizeSafe(data.direction);
            data.values[2] = 1.0f;
            if (!ability.IsEmpty())
                ExecuteAbilityWithEffect(mOwner, ability, &data);
            WaveRecordAttacker(ren, mOwner, def);
            if (PlayerDravn* player = GetPlayerDravn(mOwner))
                player->TryStartPayoffCamera(ren, 0);
            // The sphere shows at most four hit effects, against ten for the push wave, and counts
            // them in the same mHitStep.
            if (hitEffect != 0 && mHitStep < 4 && gpVfxManager) {
                gpVfxManager->TriggerAtPosition(hitEffect, VurorPower::Position(ren));
                ++mHitStep;
            }
            if (gpVoiceManager)
                gpVoiceManager->PlayVoiceEvent(ren, 2);
            WaveSendPush(ren, mOwner, "Repulse");
            if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(mOwner) : nullptr; ai && ai->brain) {
                const WaveReached what{ren, mType};
                ai->brain->HandleEvent(kWaveReachedBrainEvent, &what);
            }
        }
        mSpherePhase = 2;
        return true;
    }
    // The last step spends the whole destruction budget in one impact over the full radius, after
    // the Rens have been dealt with.
    if (gpDMMManager) {
        const float at[3] = {centre.x, centre.y, centre.z};
        gpDMMManager->DMMApplySphereImpact(mDestructionBudget, at, radius, 0.0f, true, 0, -1.0f);
    }
    return true;
}

} // namespace Morvek
