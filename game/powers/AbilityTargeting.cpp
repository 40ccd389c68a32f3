#include "game/powers/AbilityTargeting.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/CompsInRadius.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/camera/GameCamera.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/locomotion/NavComp.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/ProjectileManager.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Morvek {

namespace {

constexpr char kNeededRenTag[] = "AbilityHasNeededRenID";
constexpr char kEffectTargetsTag[] = "AbilityGetEffectTargets";
constexpr uint32_t kCastFilter = 0x11BF;
constexpr uint32_t kLineOfSightCollision = 0x1003;

// Attributes of the needed-Ren tests (by name CRC). The throwable-object
// search's weight classes, ranges and cone are read by the AI's search.
constexpr uint32_t kRoomHeightAttrib = 0x89626C75;
constexpr uint32_t kRoomDistanceAttrib = 0xB2155AC3;
constexpr uint32_t kUnsupportedTimeAttrib = 0xAAB248EF;
constexpr uint32_t kSupportedLowAttrib = 0x0A84BEE0;
constexpr uint32_t kSupportedHighAttrib = 0x2D3FD9D1;
constexpr uint32_t kNoFriendliesRadiusAttrib = 0x4E18000B;
constexpr uint32_t kFriendliesRadiusAttrib = 0xEE79AE1C;
// The search for a throwable object: weight classes, ranges and the cone's half angles in degrees.
constexpr uint32_t kThrowSearchLightestAttrib = 0xB46E40C1, kThrowSearchHeaviestAttrib = 0xB562DA75;
constexpr uint32_t kThrowSearchMinRangeAttrib = 0x310AD400, kThrowSearchMaxRangeAttrib = 0xD76A7BE1;
constexpr uint32_t kThrowSearchHorizontalAttrib = 0xC5EE6D44, kThrowSearchVerticalAttrib = 0x2C59B3FA;

// The hit attributes of SetupAbilityDamage by the attacker's character class:
// class 2, class 3, any other.
struct AbilityClassAttribs {
    uint32_t hitPause, rumble1, rumble2, rumble3, shake, slowMotion;
};
constexpr AbilityClassAttribs kAbilityClassAttribs[3] = {
    {0x6EDA4FCF, 0xAF4AA399, 0x3B37671A, 0x3CF7BF9C, 0xF7CCC2BF, 0x6738D4C4},
    {0xD7219427, 0x324542EF, 0xA0448DCE, 0x599084DA, 0x202E42E7, 0x88FABFFA},
    {0xA5BACE4F, 0xAE78AF29, 0xD05CD516, 0xB82D1BF5, 0x932975AC, 0x421A8BF6},
};

EventComp* TargetEvents(RenID ren) { return gpEventManager ? gpEventManager->GetEventComp(ren) : nullptr; }

const MoveSetStateMachine* TargetMainLayer(RenID ren)
{
    const EventComp* events = TargetEvents(ren);
    return events ? events->Layer(0) : nullptr;
}

bool TargetHasIn(RenID ren, int signal)
{
    const MoveSetStateMachine* main = TargetMainLayer(ren);
    return main && TestSignal(main->inSignals, signal);
}

bool TargetHasOut(RenID ren, int signal)
{
    const MoveSetStateMachine* main = TargetMainLayer(ren);
    return main && TestSignal(main->outSignals, signal);
}

AIComp* TargetAI(RenID ren) { return gpAIManager && ren != 0 ? gpAIManager->GetAIComp(ren) : nullptr; }

float AbilityFloat(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetFloat(def->mAbilityAttribs, tag) : 0.0f; }
bool AbilityBool(const Ability* def, uint32_t tag) { return def && Def::AttribMapGetBool(def->mAbilityAttribs, tag); }
int32_t AbilityInt(const Ability* def, uint32_t tag) { return def ? Def::AttribMapGetInt(def->mAbilityAttribs, tag) : 0; }

// The object an AI finds to throw for the ability, by the ability's search;
// the AI keeps it as the answer its throw reads.
RenID FindThrowable(AIComp& ai, const Ability& def)
{
    const float horizontal = AbilityFloat(&def, kThrowSearchHorizontalAttrib) * VintraMath::kDegToRad;
    const float vertical = AbilityFloat(&def, kThrowSearchVerticalAttrib) * VintraMath::kDegToRad;
    ai.abilityAnswers.objectToThrow =
        ai.FindObjectToThrow(AbilityInt(&def, kThrowSearchLightestAttrib), AbilityInt(&def, kThrowSearchHeaviestAttrib),
                             AbilityFloat(&def, kThrowSearchMinRangeAttrib), AbilityFloat(&def, kThrowSearchMaxRangeAttrib),
                             horizontal, vertical);
    return ai.abilityAnswers.objectToThrow;
}
bool AbilityHas(const Ability* def, uint32_t tag) { return def && Def::AttribMapContains(def->mAbilityAttribs, tag); }

float AbilityDistanceSq(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Normalised b − a; false when the two points (nearly) coincide.
bool AbilityDirection(const VintraMath::Vec4& a, const VintraMath::Vec4& b, float* out)
{
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    return VintraMath::Vec3NormalizeSafe(out, d);
}

bool AbilityRayHits(const VintraMath::Vec4& from, const VintraMath::Vec4& to, uint32_t type, uint32_t collision, RenID ignored,
             bool ignoreAttachments, const char* tag)
{
    MorvekPhysics::CastInput input;
    const float a[4] = {from.x, from.y, from.z, 1.0f};
    const float b[4] = {to.x, to.y, to.z, 1.0f};
    if (type != 0)
        input.SetupInput(a, b, nullptr, type, collision, false, tag);
    else
        input.SetFromTo(a, b, tag);
    if (ignored != 0)
        MorvekPhysics::CastInput::IgnoreRen(ignored, input, ignoreAttachments);
    CollisionSystem::CollisionResult hit;
    return CollisionSystem::GetWorld() && CollisionSystem::RayCastClosest(input, hit);
}

bool AbilityRoomForMove(RenID user, const Ability* def)
{
    const LocationComp* location = RenGetMatrix(user);
    if (!location)
        return false;
    const float h = AbilityFloat(def, kRoomHeightAttrib);
    const float d = AbilityFloat(def, kRoomDistanceAttrib);
    const VintraMath::Vec4& p = location->Position();
    const float* f = location->matrix.m[2];
    const VintraMath::Vec4 end(p.x + d * f[0], p.y + d * f[1], p.z + d * f[2], 1.0f);
    if (!AbilityRayHits(VintraMath::Vec4(end.x, end.y + 0.2f, end.z, 1.0f), VintraMath::Vec4(end.x, end.y - 1.0f, end.z, 1.0f),
                 kCastFilter, kCastFilter, user, false, kNeededRenTag))
        return false;   // no floor at the end point
    const VintraMath::Vec4 middle((p.x + end.x) * 0.5f, p.y + h, (p.z + end.z) * 0.5f, 1.0f);
    return !AbilityRayHits(p, middle, 0, 0, 0, false, kNeededRenTag) && !AbilityRayHits(end, middle, 0, 0, 0, false, kNeededRenTag);
}

bool AbilitySupportedTarget(RenID user, RenID target, const Ability* def)
{
    const CharacterComp* character = FindCharacterComp(target);
    const VintraMath::Vec4* userAt = RenGetPosition(user);
    if (!character || !userAt)
        return false;
    const float limit = AbilityFloat(def, kUnsupportedTimeAttrib);
    if (limit > 0.0f && !(character->stateTimer.elapsed < limit))
        return false;
    const float h = character->stateTimer.position.y - userAt->y;
    return AbilityFloat(def, kSupportedLowAttrib) < h && h < AbilityFloat(def, kSupportedHighAttrib);
}

bool AbilityAllyWithin(RenID user, const VintraMath::Vec4& centre, float radius)
{
    if (!gpCharacterManager)
        return false;
    CompsInRadius<CharacterComp> found;
    return gpCharacterManager->GetCharactersOfRelationInRadius(centre, user, radius, kRelationAllies, found, 1) > 0;
}

bool AbilityHoldsNoShield(RenID user, AbilityAssetKey ability)
{
    const GameQuorvaneComp* game = GetGameQuorvaneComp(user);
    return game == nullptr || game->HasNoShield(ability);
}

bool AbilityUserIsPlayer(RenID ren) { return ren != 0 && GetPlayerDravn(ren) != nullptr; }

// The player character stands while supported and not within its step-down
// height; another character by its last support; anything else always.
bool AbilityTargetStanding(RenID ren)
{
    if (AbilityUserIsPlayer(ren))
        return TargetHasIn(ren, kIn_Supported) && !TargetHasIn(ren, kIn_WithinAutomaticStepDownHeight);
    if (const CharacterComp* character = FindCharacterComp(ren))
        return character->stateTimer.restart != 0;
    return true;
}

RenID AbilityEngagedRen(RenID user)
{
    const PlayerDravn* player = GetPlayerDravn(user);
    return player ? player->GetEngagedRen() : 0;
}

// A clear line from the member's aim point to the user's raised position.
bool AbilityLineOfSightClear(RenID user, RenID member, const Ability* def)
{
    const Ren* memberRecord = RenGetRecord(member);
    const VintraMath::Vec4* userAt = RenGetPosition(user);
    if (!memberRecord || !userAt)
        return true;
    VintraMath::Vec4 aim;
    RenGetAimPosition(memberRecord, aim, nullptr, nullptr);
    const VintraMath::Vec4 eye(userAt->x, userAt->y + AbilityFloat(def, kAbilityLineOfSightHeightAttrib), userAt->z, 1.0f);
    MorvekPhysics::CastInput input;
    const float a[4] = {aim.x, aim.y, aim.z, 1.0f};
    const float b[4] = {eye.x, eye.y, eye.z, 1.0f};
    input.SetupInput(a, b, nullptr, kCastFilter, kLineOfSightCollision, false, kEffectTargetsTag);
    MorvekPhysics::CastInput::IgnoreRen(member, input, true);
    if (gpProjectileManager && gpProjectileManager->IsProjectile(user) &&
        (gpProjectileManager->GetFlags(user) & kProjectileIgnoresLauncherForSight)) {
        MorvekPhysics::CastInput::IgnoreRen(user, input, false);
        MorvekPhysics::CastInput::IgnoreRen(gpProjectileManager->GetShooter(user), input, false);
    }
    CollisionSystem::CollisionResult hit;
    return !CollisionSystem::GetWorld() || !CollisionSystem::RayCastClosest(input, hit);
}

} // namespace

int AbilityGetRankTag(const Ability* definition, const char* prefix, int rank)
{
    if (!definition || !prefix || prefix[0] == '\0')
        return 0;
    char name[128];
    std::snprintf(name, sizeof(name), "%s%d", prefix, rank);
    return Def::AttribMapGetInt(definition->mAbilityAttribs, NameCrc(name));
}

bool AbilityPassesSocialFilter(RenID user, RenID target, uint32_t socialFlags)
{
    return SocialPassesFilter(user, target, socialFlags);
}

bool AbilityHasNeededRenID(RenID user, RenID target, AbilityAssetKey ability, RenID* out)
{
    RenID scratch = 0;
    RenID& needed = out ? *out : scratch;
    needed = target;
    if (ability == AbilityAssetKey())
        return true;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return true;   // read as the failure asset: it needs nothing
    AIComp* ai = TargetAI(user);
    switch (def->mInitiateCheck.funcTarget) {
    case ABILITYTARGETFUNC_NEED_THROWABLE_OBJECTS:
        if (!ai)
            return true;
        needed = FindThrowable(*ai, *def);
        return RenIsValid(needed);
    case ABILITYTARGETFUNC_NEED_ZEROG_OBJECTS:
        if (!ai)
            return true;
        needed = ai->perception.FindVisibleZeroGObject(*ai);
        return RenIsValid(needed);
    case ABILITYTARGETFUNC_NEED_AOE_OBJECTS:
        if (!ai)
            return true;
        needed = ai->perception.IsAOEObjectVisible() ? ai->perception.GetAOEObject() : 0;
        return needed != 0 && RenIsValid(needed);
    case ABILITYTARGETFUNC_HAS_ROOM_FOR_MOVE:
        return AbilityRoomForMove(user, def);
    case ABILITYTARGETFUNC_NEED_SUPPORTED_TARGET:
        return AbilitySupportedTarget(user, target, def);
    case ABILITYTARGETFUNC_NO_FRIENDLIES_NEAR_TARGET: {
        const float r = AbilityFloat(def, kNoFriendliesRadiusAttrib);
        const VintraMath::Vec4* targetAt = RenGetPosition(target);
        const VintraMath::Vec4* userAt = RenGetPosition(user);
        if (!targetAt || !userAt || AbilityDistanceSq(*targetAt, *userAt) < r * r)
            return false;
        return !AbilityAllyWithin(user, *targetAt, r);
    }
    case ABILITYTARGETFUNC_NEED_FRIENDLIES_NEAR_BY: {
        const VintraMath::Vec4* userAt = RenGetPosition(user);
        return userAt && AbilityAllyWithin(user, *userAt, AbilityFloat(def, kFriendliesRadiusAttrib)) && AbilityHoldsNoShield(user, ability);
    }
    case ABILITYTARGETFUNC_NEED_TARGET_ON_NAV_GRAPH: {
        if (target == 0 || !RenIsValid(target) || !gpNavManager)
            return false;
        VintraMath::Vec4 point;
        const NavComp* node = gpNavManager->GetNavCompOfRen(&point, target, 5.0f, 2, 1.0f, nullptr);
        return node && (node->flags & 0x2) == 0;
    }
    case ABILITYTARGETFUNC_NEED_RESISTANCE_SHIELD_TIMER:
        return AbilityHoldsNoShield(user, ability);
    case ABILITYTARGETFUNC_NEED_STUNNED_TARGET:
        return TargetEvents(target) && TargetHasOut(target, kOut_Immobilised);
    case ABILITYTARGETFUNC_TARGET_CURRENTLY_SUPPORTED:
        return TargetEvents(target) && TargetHasIn(target, kIn_Supported);
    default:
        return true;   // none, reinforcement, and values the table does not know
    }
}

bool AbilityTargetAllowed(RenID user, RenID target, AbilityAssetKey ability, int32_t socialFlags)
{
    if (!AbilityPassesSocialFilter(user, target, uint32_t(socialFlags)))
        return false;
    RenID needed = 0;
    return AbilityHasNeededRenID(user, target, ability, &needed);
}

bool AbilityInEffectShape(RenID user, RenID target, const Ability* definition)
{
    const LocationComp* userLocation = RenGetMatrix(user);
    const VintraMath::Vec4* targetAt = RenGetPosition(target);
    if (!userLocation || !targetAt)
        return false;
    const VintraMath::Vec4& userAt = userLocation->Position();
    const float radius = AbilityFloat(definition, kAbilityAreaRadiusAttrib);
    if (std::sqrt(AbilityDistanceSq(userAt, *targetAt)) > radius)
        return false;
    const int32_t mode = AbilityInt(definition, kAbilityAreaModeAttrib);
    const float cosLimit = std::cos(AbilityFloat(definition, kAbilityAreaHalfAngleAttrib));
    float dir[3];
    if (mode == 2) {
        if (target == user)
            return false;
        float ahead[3];
        if (!AbilityDirection(userAt, *targetAt, dir) || !VintraMath::Vec3NormalizeSafe(ahead, userLocation->matrix.m[2]))
            return false;
        return VintraMath::Vec3Dot(dir, ahead) > cosLimit;
    }
    if (mode == 4) {
        const RenID engaged = AbilityEngagedRen(user);
        const VintraMath::Vec4* engagedAt = engaged != 0 ? RenGetPosition(engaged) : nullptr;
        if (!engagedAt)
            return false;
        float toward[3];
        if (!AbilityDirection(userAt, *targetAt, dir) || !AbilityDirection(userAt, *engagedAt, toward))
            return false;
        return VintraMath::Vec3Dot(dir, toward) > cosLimit;
    }
    return true;
}

bool AbilityCanAffect(RenID user, RenID target, AbilityAssetKey ability, uint32_t* reasons, bool lineOfSightConfirmed)
{
    uint32_t scratch = 0;
    uint32_t& mask = reasons ? *reasons : scratch;
    if (ability == AbilityAssetKey()) {
        mask |= kAffectNoAbility;
        return false;
    }
    if (target == 0 || !RenIsValid(target))
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const uint32_t wanted = mask;
    mask = 0;
    const int32_t socialFlags = def ? def->mAffectCheck.socialEffectFlags : 0;
    if (!AbilityTargetAllowed(user, target, ability, socialFlags))
        mask |= kAffectRefused;
    if (!RenGetMatrix(target) || !AbilityInEffectShape(user, target, def))
        mask |= kAffectOutsideShape;
    if (AbilityBool(def, kAbilityMustStandAttrib) && !AbilityTargetStanding(target))
        mask |= kAffectRefused;
    if (!lineOfSightConfirmed && def && (def->mAffectCheck.usageFlags & ABILITYFLAG_REQUIRES_LOS))
        mask |= kAffectNeedsLineOfSight;
    return (mask & wanted) == 0;
}

int AbilityGetEffectTargets(RenID user, RenID target, AbilityEffectTarget* out, int capacity, AbilityAssetKey ability)
{
    const int room = std::min(capacity, kAbilityEffectTargetsMax);
    if (!out || room <= 0 || user == 0 || !RenIsValid(user))
        return 0;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const bool hasTarget = target != 0 && RenIsValid(target);
    const VintraMath::Vec4* centreAt = RenGetPosition(hasTarget ? target : user);
    const int32_t mode = AbilityInt(def, kAbilityAreaModeAttrib);
    if (hasTarget && mode == 0) {
        uint32_t mask = kAffectRefused;
        if (!AbilityCanAffect(user, target, ability, &mask, true))
            return 0;
        out[0] = {target, 0, 0.0f};
        return 1;
    }
    if (hasTarget && mode == 3) {
        const VintraMath::Vec4* userAt = RenGetPosition(user);
        if (!AbilityUserIsPlayer(user) || AbilityEngagedRen(user) != target || !userAt || !centreAt)
            return 0;
        out[0] = {target, 0, std::sqrt(AbilityDistanceSq(*userAt, *centreAt))};
        return 1;
    }
    if (mode == 5) {
        out[0] = {user, 0, 0.0f};
        return 1;
    }
    const float radius = AbilityFloat(def, kAbilityAreaRadiusAttrib);
    if (!(radius > 0.0f) || !centreAt || !gpGameManager)
        return 0;
    CompsInRadius<GameComp> found;   // on the stack: a start routine's gathering may run inside another's
    const int gathered = gpGameManager->GetAllInRadius(*centreAt, radius, found, kAbilityEffectTargetsMax);
    const bool userIsPlayer = AbilityUserIsPlayer(user);
    const RenID engaged = AbilityEngagedRen(user);
    const bool mustStand = AbilityBool(def, kAbilityMustStandAttrib);
    int count = 0;
    float best = 99998008.0f;
    for (int i = 0; i < gathered; ++i) {
        const RenID m = found.comps[i]->Owner();
        const float d2 = found.distSq[i].x;
        if (mode == 0) {
            uint32_t mask = kAffectRefused;
            if (AbilityCanAffect(user, m, ability, &mask, true) && d2 < best) {
                out[0] = {m, 0, std::sqrt(d2)};
                best = d2;
                count = 1;
            }
        } else if (mode == 1 || mode == 2) {
            if (count >= room)
                break;
            uint32_t mask = kAffectRefused | kAffectOutsideShape;
            if (!AbilityCanAffect(user, m, ability, &mask, true))
                continue;
            if (AbilityUserIsPlayer(m) && !mustStand && !AbilityLineOfSightClear(user, m, def))
                continue;
            out[count++] = {m, 0, std::sqrt(d2)};
        } else if (mode == 3) {
            if (userIsPlayer && m == engaged) {
                out[0] = {m, 0, std::sqrt(d2)};
                count = 1;
            }
        } else if (mode == 4) {
            if (!userIsPlayer || m == target || count >= room)
                continue;
            uint32_t mask = kAffectRefused | kAffectOutsideShape;
            if (!AbilityCanAffect(user, m, ability, &mask, true))
                continue;
            const VintraMath::Vec4* memberAt = RenGetPosition(m);
            out[count++] = {m, 0, memberAt ? std::sqrt(AbilityDistanceSq(*centreAt, *memberAt)) : 0.0f};
        }
    }
    return count;
}

int AbilityAreaPulse(RenID owner, RenID source, AbilityAssetKey ability, const AbilityData& data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float radius = AbilityFloat(def, kAbilityAreaRadiusAttrib);
    if (def == nullptr || !(radius > 0.0f) || owner == 0 || !RenIsValid(owner) || !gpGameManager)
        return 0;
    CompsInRadius<GameComp> found;
    const int gathered = gpGameManager->GetAllInRadius(data.position, radius, found, kAbilityEffectTargetsMax);
    // Gathered first: an execution may take Rens out of the world.
    RenID reached[kAbilityEffectTargetsMax];
    int count = 0;
    for (int i = 0; i < gathered; ++i) {
        const RenID m = found.comps[i]->Owner();
        // The pulse's own radius is its shape: only a refusal counts.
        uint32_t mask = kAffectRefused;
        if (m != source && AbilityCanAffect(owner, m, ability, &mask, true))
            reached[count++] = m;
    }
    for (int i = 0; i < count; ++i) {
        AbilityData pulse = data;
        pulse.target = reached[i];
        ExecuteAbilityWithEffect(owner, ability, &pulse);
    }
    return count;
}

float ComputeAbilityDamage(RenID attacker, RenID victim, float distance, AbilityAssetKey ability)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    float damage = AbilityFloat(def, kAbilityBaseDamageAttrib);
    const float nearDistance = AbilityFloat(def, kAbilityFalloffNearAttrib);
    if (distance > nearDistance) {
        const float farDistance = AbilityFloat(def, kAbilityAreaRadiusAttrib);
        const float f = AbilityFloat(def, kAbilityFalloffFarFactorAttrib);
        // A far distance at or inside the near one has no span to fall off
        // across: beyond the near distance the far factor holds as it is.
        const float t = farDistance > nearDistance ? (distance - nearDistance) / (farDistance - nearDistance) : 0.0f;
        damage *= f + (1.0f - f) * t;
    }
    const CharacterComp* character = FindCharacterComp(attacker);
    if (!character)
        return damage;
    switch (AbilityInt(def, kAbilityPowerTypeAttrib)) {
    case EVURORPOWERTYPE_GLAIVE_THROW:
        damage = character->ApplyPowerMultiplier(kGlaiveThrowDamage, damage) * RenGetStat(victim, 9) / 100.0f;
        break;
    case EVURORPOWERTYPE_PUSH: damage *= RenGetStat(victim, 3) / 100.0f; break;
    case EVURORPOWERTYPE_LIGHTNING: damage *= RenGetStat(victim, 5) / 100.0f; break;
    case EVURORPOWERTYPE_REPULSE:
        damage = character->ApplyPowerMultiplier(kRepulseDamage, damage) * RenGetStat(victim, 13) / 100.0f;
        break;
    case EVURORPOWERTYPE_MAELSTROM: damage = character->ApplyPowerMultiplier(kMaelstromDamage, damage); break;
    default: break;
    }
    return damage;
}

bool AbilityTryBlock(RenID target, AbilityAssetKey ability, GameDamage& damage)
{
    (void)ability;
    CharacterComp* character = FindCharacterComp(target);
    if (!damage.HasHitInfo()) {
        const VintraMath::Vec4* targetAt = RenGetPosition(target);
        const VintraMath::Vec4* attackerAt = RenGetPosition(damage.attacker);
        float dir[3] = {0.0f, 0.0f, 1.0f};
        if (targetAt && attackerAt)
            AbilityDirection(*attackerAt, *targetAt, dir);
        damage.SetHitInfoFromDirection(targetAt ? *targetAt : VintraMath::Vec4(0, 0, 0, 1),
                                       VintraMath::Vec4(dir[0], dir[1], dir[2], 0.0f), target);
    }
    return character && character->TryBlock(damage);
}

float SetupAbilityDamage(RenID victim, AbilityAssetKey ability, GameDamage* damage)
{
    if (!damage)
        return 0.0f;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const RenID attacker = damage->attacker;
    if (!damage->HasHitInfo()) {
        const VintraMath::Vec4 victimAt = RenGetPositionOrOrigin(victim);
        float dir[3] = {0.0f, 0.0f, 1.0f};
        if (const VintraMath::Vec4* attackerAt = RenGetPosition(attacker); !attackerAt || !AbilityDirection(*attackerAt, victimAt, dir))
            if (const LocationComp* location = RenGetMatrix(attacker))
                VintraMath::Vec3NormalizeSafe(dir, location->matrix.m[2]);
        damage->SetHitInfoFromDirection(victimAt, VintraMath::Vec4(dir[0], dir[1], dir[2], 0.0f), victim);
    }
    if (def) {
        const CharacterComp* attackerCharacter = FindCharacterComp(attacker);
        const int characterClass = attackerCharacter ? attackerCharacter->GetAttackClass() : 0;
        const AbilityClassAttribs& attribs = kAbilityClassAttribs[characterClass == 2 ? 0 : characterClass == 3 ? 1 : 2];
        // Rumble and shake use the last column only for classes 0 and 1.
        const bool feedback = !attackerCharacter || (characterClass >= 0 && characterClass <= 3);
        if (AbilityHas(def, attribs.hitPause))
            Engine().StartHitPause(1, AbilityFloat(def, attribs.hitPause));
        if (feedback && AbilityHas(def, attribs.rumble1) && AbilityHas(def, attribs.rumble2) && AbilityHas(def, attribs.rumble3))
            Engine().RumbleForPlayerOf(attacker, AbilityInt(def, attribs.rumble1), AbilityFloat(def, attribs.rumble2),
                                       AbilityFloat(def, attribs.rumble3));
        damage->extraFloat[4] = AbilityFloat(def, kAbilityDamageValueAttrib);
        if (const int32_t shake = AbilityInt(def, attribs.shake); feedback && shake != 0 && gpPlayerManager) {
            VintraMath::Vec4 point = RenGetPositionOrOrigin(attacker);
            if (const Ren* record = RenGetRecord(attacker))
                RenGetAimPosition(record, point, nullptr, nullptr);
            for (int i = 0; i < 4; ++i) {
                const RenID player = gpPlayerManager->GetPlayerRen(i);
                if (player == 0 || !gpPlayerManager->GetPlayerComp(player))
                    continue;
                if (GameCamera* camera = GetActiveGameCamera())
                    camera->TriggerShake(point, uint32_t(shake));
            }
        }
        if (AbilityHas(def, attribs.slowMotion))
            Engine().StartSlowMotion(RenAttribGetFloat(attacker, kSlowMotionFactorAttrib), AbilityFloat(def, attribs.slowMotion));
        const float strength = AbilityFloat(def, kAbilityReactionStrengthAttrib);
        if (strength > 1.1920929e-7f) {
            const VintraMath::Vec4 direction = damage->GetHitDirection();
            ApplyVurorReaction(victim, &direction, strength, 1.0f, 2.0f, 0.01f, damage->GetHitRen());
        }
        damage->extraValue[3] = uint16_t(uint32_t(AbilityInt(def, kAbilityDamageWordAttrib)) & 0xFFFF);
    }
    GameComp* game = gpGameManager ? gpGameManager->FindGameComp(victim) : nullptr;
    if (!game)
        return 0.0f;
    const float result = game->TakeDamage(*damage, true);
    if (result > 0.0f && def && AbilityBool(def, kAbilityShieldShockAttrib) && RenGetStat(victim, 27) != 0.0f &&
        RenGetStat(victim, 28) != 0.0f && RenGetStat(victim, 29) != 0.0f && AbilityUserIsPlayer(attacker) &&
        TargetHasIn(attacker, kIn_LightningShieldActivated)) {
        AbilityData data;
        data.target = victim;
        RenAttribSetFloat(victim, kShieldShockDamageAttrib, result);
        if (const AbilityStartRoutine shock = GetAbilityStart(ABILITYFUNC_ELECTRIC_SHOCK))
            shock(attacker, AbilityDefGetLinkedAbilityJ(def), &data);
    }
    return result;
}

void ApplyVurorReaction(RenID ren, const VintraMath::Vec4* direction, float strength, float valueA, float valueB,
                        float factor, uint32_t boneCrc)
{
    if (const AIComp* ai = TargetAI(ren); ai && ai->abilityAnswers.vurorReactionImmune)
        return;
    if (!RenIsValid(ren))
        return;
    if (EventComp* events = TargetEvents(ren))
        events->FlagDamageSeverity(strength);
    const VintraMath::Vec4 dir = direction ? *direction : VintraMath::Vec4(0, 1, 0, 0);
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    if (anim && anim->HasPhysicalCharacter()) {
        if (CharacterComp* character = FindCharacterComp(ren)) {
            if (character->IsShieldActive())
                return;
            character->bodyVuror[0] = strength;
            character->bodyVuror[1] = valueB;
            character->bodyVuror[2] = factor;
            character->bodyVurorBone = boneCrc;
            character->SetVurorApplyDirection(dir);
        }
        return;
    }
    PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr;
    if (!physics || !RenIsInWorld(ren))
        return;
    if ((physics->flags & 0x1E000) != 0) {
        physics->GoDynamic();
        if (EventComp* events = TargetEvents(ren)) {
            events->SetEvent(kIn_OutOfControl, true, EventComp::kHeld);
            events->SetEvent(kIn_DynamicSimulation, true, EventComp::kHeld);
        }
    }
    physics->ApplyImpulse(dir, strength * valueA, RenGetPositionOrOrigin(ren));
}

} // namespace Morvek
