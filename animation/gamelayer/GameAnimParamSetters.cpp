/*
 * Supplies the concrete answers the setter bases ask for: where an owner aims or reaches, which
 * angle it should turn by and how fast it moves. ReadAttributes turns keywords from the chore set
 * into enum values in the definition block, and the hooks later switch on them while reading live
 * state from the GameAnimWorld singleton, mostly through the owner's player state. A hook without
 * data returns false or 0. Two hooks also change state: one player aim mode stores an offset for
 * another mode to use, and the hit reaction can rotate the character. The registration functions
 * at the end connect names and definition types to these classes.
 */
#include "animation/gamelayer/GameAnimParamSetters.h"

#include "animation/core/VecOps.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameAnimWorld.h"

#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/math/Angles.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

namespace Morvek {

namespace GameAnimTypes {
// The name text is made from the same token as the variable, so the two cannot drift apart. BASE
// is the parent type and has to match the C++ base class, since type tests guard static casts.
#define MORVEK_SETTER_TYPE(NAME, BASE) constinit const Animation::AnimTypeInfo NAME{#NAME, &BASE};
MORVEK_SETTER_TYPE(GameAnimParamSetter_AimAI, GameAnimParamSetter_AimBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_LookAtAI, GameAnimParamSetter_AimBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_AimPlenkGrip, GameAnimParamSetter_AimBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_AimPlenkPlayer, GameAnimParamSetter_AimBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_AimPlenkTarget, GameAnimParamSetter_AimBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_ReachPlenkPlayer, GameAnimParamSetter_ReachBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_AnglePlenkPlayer, GameAnimParamSetter_AngleBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_AnglePlenkVurorLock, GameAnimParamSetter_AngleBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_AnglePlenkHitReact, GameAnimParamSetter_AngleBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_AnglePlenkTeleport, GameAnimParamSetter_AngleBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_SpeedDirectionPlenkPlayer, GameAnimParamSetter_SpeedDirectionBase)
MORVEK_SETTER_TYPE(GameAnimParamSetter_SpeedDirectionPlenkScripted, GameAnimParamSetter_SpeedDirectionBase)
#undef MORVEK_SETTER_TYPE
} // namespace GameAnimTypes

using namespace Animation::VecOps;

namespace {

// Compared with squared lengths: a direction shorter than about 0.000345 counts as having no
// direction and is not normalised.
constexpr float kTinyLengthSq = 1.1920929e-7f;
using VintraMath::kHalfPi;

struct TextValue {
    const char* text;
    int32_t value;
};

// The value of a chore-set keyword; fallback for a text not in the table.
template <size_t N>
int32_t Keyword(const char* text, TextValue const (&table)[N], int32_t fallback)
{
    // Returns the first entry that matches, ignoring case. The text must not be null, which
    // ForEachSetterAttribute ensures by stopping at a null value.
    for (TextValue const& entry : table)
        if (strcasecmp(text, entry.text) == 0)
            return entry.value;
    return fallback;
}

bool Is(const char* name, const char* wanted) { return strcasecmp(name, wanted) == 0; }

// The point to aim at on a live target seen from the owner.
bool AimGameAnimPositionOf(RenID target, RenID owner, VintraMath::Vec4& out)
{
    // The live test comes first, so the world is not asked about an entity that fails it. Use out
    // only when the result is true.
    return GameAnimIsLiveEntity(target) && GetGameAnimWorld().GetAimPosition(target, owner, nullptr, out);
}

bool AimBoneOf(RenID target, VintraMath::Vec4& out)
{
    // Unlike the function above, this takes no account of who is aiming: the point is the target's
    // aim bone.
    return GameAnimIsLiveEntity(target) && GetGameAnimWorld().GetAimBonePosition(target, out);
}

float AngleFrom(VintraMath::Vec4 const& from, VintraMath::Vec4 const& to)
{
    // Only x and z take part, so height differences do not affect the angle. The order of the
    // arguments sets its sign.
    return VintraMath::SignedAngle2D(from.x, from.z, to.x, to.z);
}

} // namespace

// --- aim setters -----------------------------------------------------------------------------

void GameAnimParamSetter_AimAI::UpdateTargetPos(RenID owner) { GetGameAnimWorld().RefreshAIAim(owner); }

// Reads the aim that UpdateTargetPos has the world refresh for the same owner, so the refresh has
// to come first for the result to be current.
bool GameAnimParamSetter_AimAI::GetTargetPos(RenID owner, VintraMath::Vec4& target)
{
    return GetGameAnimWorld().GetAIAimTarget(owner, target);
}

bool GameAnimParamSetter_LookAtAI::GetTargetPos(RenID owner, VintraMath::Vec4& target)
{
    return GetGameAnimWorld().GetAILookAtPos(owner, target);
}

bool GameAnimParamSetter_AimPlenkGrip::GetTargetPos(RenID owner, VintraMath::Vec4& target)
{
    // The held entity must still pass the live test; otherwise there is no target.
    return AimBoneOf(GetGameAnimWorld().GetGripHeldRen(owner), target);
}

void GameAnimParamSetter_AimPlenkPlayer::ReadAttributes(const char* const* attributes, Animation::Block const* block)
{
    // The base class goes over the same list for the attributes common to aim setters; the walk
    // below picks out only the one added here.
    GameAnimParamSetter_AimBase::ReadAttributes(attributes, block);
    DefRAnimPlenkAimPlayer* d = PlayerBlock();
    // Set before the walk, so that a list without TargetType ends up with "none" and not with a
    // value from an earlier read.
    d->mTargetType = kDefPlayerNone;
    static constexpr TextValue kTypes[] = {{"Ranged", kDefPlayerRanged},
                                           {"Melee", kDefPlayerMelee},
                                           {"Projectile", kDefPlayerProjectile},
                                           {"QuadrantBlocking", kDefPlayerQuadrantBlocking},
                                           {"RangedAndStore", kDefPlayerRangedAndStore},
                                           {"StoredAimPos", kDefPlayerStoredAimPos},
                                           {"LerpRanged", kDefLerpRanged}};
    ForEachSetterAttribute(attributes, [d](const char* name, const char* value) {
        if (Is(name, "TargetType"))
            d->mTargetType = Keyword(value, kTypes, kDefPlayerNone);
    });
}

// Returns false for an owner without player state. The stored aim lives in that state and not in
// the setter, so one block can record it and another block of the same player can use it later.
bool GameAnimParamSetter_AimPlenkPlayer::GetTargetPos(RenID owner, VintraMath::Vec4& target)
{
    GameAnimWorld& world = GetGameAnimWorld();
    GameAnimPlayerState* player = world.GetPlayer(owner);
    if (!player)
        return false;
    switch (PlayerBlock()->mTargetType) {
    case kDefPlayerRanged: return AimGameAnimPositionOf(player->rangedTarget, owner, target);
    case kDefPlayerMelee: return AimGameAnimPositionOf(player->meleeTarget, owner, target);
    case kDefPlayerQuadrantBlocking: return world.GetQuadrantAimPos(owner, target);
    case kDefPlayerRangedAndStore:
        // Cleared before the lookup, so that a failed lookup does not leave an older offset in use
        // by StoredAimPos.
        player->hasStoredAim = false;
        if (!AimGameAnimPositionOf(player->rangedTarget, owner, target))
            return false;
        // Kept relative to the player, so that it moves along with it.
        player->storedAimOffset = Sub(target, GameAnimPositionOf(owner));
        player->hasStoredAim = true;
        return true;
    case kDefPlayerStoredAimPos:
        // Valid only after RangedAndStore last succeeded. The offset is in world axes: with the
        // player at (10, 0, 0) and the target at (14, 1, 3) it is (4, 1, 3), and once the player
        // is at (12, 0, 0) the aim point is (16, 1, 3). It moves with the player but does not turn
        // with it.
        if (!player->hasStoredAim)
            return false;
        target = Add(player->storedAimOffset, GameAnimPositionOf(owner));
        return true;
    case kDefLerpRanged: target = player->lerpRangedAimPos; return true;
    default: return false;   // none, and the projectile, which is caught elsewhere
    }
}

void GameAnimParamSetter_AimPlenkTarget::ReadAttributes(const char* const* attributes, Animation::Block const* block)
{
    GameAnimParamSetter_AimBase::ReadAttributes(attributes, block);
    DefRAnimPlenkAimTarget* d = TargetBlock();
    d->mTargetType = kDefTargetNone;
    // Any value not above 0 switches prediction off in GetTargetPos. Text without a number reads
    // as 0 through atof and so has the same effect.
    d->mPredictiveTargetingFrame = -1.0f;
    d->mBlendOrientAnglePerFrame = 360.0f;
    static constexpr TextValue kTypes[] = {{"Ranged", kDefTargetRanged}, {"Melee", kDefTargetMelee}, {"Grip", kDefTargetGrip}};
    ForEachSetterAttribute(attributes, [d](const char* name, const char* value) {
        if (Is(name, "TargetType"))
            d->mTargetType = Keyword(value, kTypes, kDefTargetNone);
        else if (Is(name, "PredictiveTargetingFrame"))
            d->mPredictiveTargetingFrame = float(std::atof(value));
        else if (Is(name, "BlendOrientAnglePerFrame"))
            d->mBlendOrientAnglePerFrame = float(std::atof(value));
    });
}

bool GameAnimParamSetter_AimPlenkTarget::GetTargetPos(RenID owner, VintraMath::Vec4& target)
{
    GameAnimWorld& world = GetGameAnimWorld();
    GameAnimPlayerState const* player = world.GetPlayer(owner);
    // The owner must be a player or have an AI component. Where both could apply, the player state
    // is preferred below.
    if (!player && !GameAnimHasAIComp(owner))
        return false;
    DefRAnimPlenkAimTarget const* d = TargetBlock();
    RenID aimed = 0;
    switch (d->mTargetType) {
    // An AI owner uses its one current target for both Ranged and Melee; a player keeps a separate
    // target for each. The grip case does not depend on which of the two the owner is.
    case kDefTargetRanged: aimed = player ? player->rangedTarget : world.GetAICurrentTarget(owner); break;
    case kDefTargetMelee: aimed = player ? player->GetAimTargetRen() : world.GetAICurrentTarget(owner); break;
    case kDefTargetGrip: aimed = world.GetGripHeldRen(owner); break;
    default: return false;
    }
    if (!AimBoneOf(aimed, target))
        return false;
    VintraMath::Vec4 velocity;
    // Leads a moving target by its velocity times frames / 30. With 15 frames and a velocity of
    // (4, 0, 0) the point moves by (2, 0, 0). When no velocity is available the unshifted bone
    // position still counts as a target.
    if (d->mPredictiveTargetingFrame > 0.0f && world.GetVelocity(aimed, velocity))
        target = Add(target, Scale(velocity, d->mPredictiveTargetingFrame / 30.0f));
    return true;
}

// --- reach setter ----------------------------------------------------------------------------

void GameAnimParamSetter_ReachPlenkPlayer::ReadAttributes(const char* const* attributes, Animation::Block const* block)
{
    // This call resets the shared reach fields and reads them; the target type is handled
    // separately afterwards.
    GameAnimParamSetter_ReachBase::ReadAttributes(attributes, block);
    DefRAnimPlenkReachPlayer* d = PlayerBlock();
    d->mTargetType = kDefReachNone;
    static constexpr TextValue kTypes[] = {{"Projectile", kDefReachProjectile}};
    ForEachSetterAttribute(attributes, [d](const char* name, const char* value) {
        if (Is(name, "TargetType"))
            d->mTargetType = Keyword(value, kTypes, kDefReachNone);
    });
}

bool GameAnimParamSetter_ReachPlenkPlayer::GetReachTarget(RenID owner, VintraMath::Vec4& target)
{
    GameAnimPlayerState const* player = GetGameAnimWorld().GetPlayer(owner);
    // On false the reach base substitutes a point one unit ahead of the reach centre, so the block
    // still gets defined values.
    if (!player || PlayerBlock()->mTargetType != kDefReachProjectile)
        return false;
    target = player->projectileReachPos;
    return true;
}

// --- angle setters ---------------------------------------------------------------------------

void GameAnimParamSetter_AnglePlenkPlayer::ReadAttributes(const char* const* attributes, Animation::Block const*)
{
    // The angle base reads no attributes, so there is no base call to make here.
    DefRAnimPlenkAnglePlayer* d = PlayerBlock();
    d->mRuleType = kDefRuleNone;
    static constexpr TextValue kRules[] = {{"MeleeTargetThenStick", kDefRuleMeleeTargetThenStick},
                                           {"LeftStickDir", kDefRuleLeftStickDir},
                                           {"FacingToGroundNormal", kDefRuleFacingToGroundNormal},
                                           {"LeftStickHorizontal", kDefRuleLeftStickHorizontal},
                                           {"RightStickVertical", kDefRuleRightStickVertical}};
    ForEachSetterAttribute(attributes, [d](const char* name, const char* value) {
        if (Is(name, "RuleType"))
            d->mRuleType = Keyword(value, kRules, kDefRuleNone);
    });
}

// Gives the turn from the player's desired facing to a direction chosen by the rule; the two
// single-axis stick rules do not use the facing at all.
float GameAnimParamSetter_AnglePlenkPlayer::ComputeAngle(RenID owner)
{
    GameAnimPlayerState const* player = GetGameAnimWorld().GetPlayer(owner);
    const int32_t rule = PlayerBlock()->mRuleType;
    if (!player || rule == kDefRuleNone)
        return 0.0f;
    VintraMath::Vec4 const& facing = player->desiredFacingDir;
    switch (rule) {
    case kDefRuleMeleeTargetThenStick:
        if (GameAnimIsLiveEntity(player->meleeTarget)) {
            VintraMath::Vec4 toTarget = Sub(GameAnimPositionOf(player->meleeTarget), GameAnimPositionOf(owner));
            // Flattened before measuring, so that the length is the horizontal distance. An offset
            // of (3, 2, 4) becomes (3, 0, 4), has a squared length of 25 and is scaled to (0.6, 0,
            // 0.8).
            toTarget.y = 0.0f;
            const float lengthSq = LengthSq(toTarget);
            if (lengthSq < kTinyLengthSq)
                return 0.0f;   // the target stands where the player does: no direction to turn to
            return AngleFrom(facing, Scale(toTarget, 1.0f / std::sqrt(lengthSq)));
        }
        // Without a live melee target the stick decides. This relies on default standing directly
        // below: a case placed between them would take over the fallthrough.
        [[fallthrough]];
    default:   // the left stick's direction, also for rules above the last one
        // A deflection under 0.1 counts as a released stick and gives no turn, so a small residual
        // deflection does not swing the angle about.
        return player->leftStickDeflection < 0.1f ? 0.0f : AngleFrom(facing, player->leftStickDir2D);
    case kDefRuleFacingToGroundNormal: return AngleFrom(facing, player->groundNormal);
    // Measures the angle between (0, 1) and (deflection, 1), so its size is the arctangent of the
    // deflection: 0 for a centred stick, 45 degrees for a deflection of 1. The next rule does the
    // same with the other stick.
    case kDefRuleLeftStickHorizontal: return VintraMath::SignedAngle2D(0.0f, 1.0f, player->leftStickHorizontal, 1.0f);
    case kDefRuleRightStickVertical: return VintraMath::SignedAngle2D(0.0f, 1.0f, player->rightStickVertical, 1.0f);
    }
}

float GameAnimParamSetter_AnglePlenkVurorLock::ComputeAngle(RenID owner)
{
    float balance = 0.0f;
    // The balance is passed on unchanged as the block's angle; an owner without one gets 0.
    return GetGameAnimWorld().GetVurorLockBalance(owner, balance) ? balance : 0.0f;
}

void GameAnimParamSetter_AnglePlenkHitReact::ReadAttributes(const char* const* attributes, Animation::Block const*)
{
    DefRAnimPlenkHitReact* d = HitBlock();
    d->mSnapType = kDefSnapNone;
    static constexpr TextValue kSnaps[] = {
        {"None", kDefSnapNone}, {"SnapToFace", kDefSnapToFace}, {"SnapToFaceOrBack", kDefSnapToFaceOrBack}};
    ForEachSetterAttribute(attributes, [d](const char* name, const char* value) {
        if (Is(name, "SnapType"))
            d->mSnapType = Keyword(value, kSnaps, kDefSnapNone);
    });
}

// Returns the angle from the character's forward direction to where the last hit came from. With a
// snap type set, each call also turns the character, and AngleBase makes one call for the starting
// values and one in each Update that gets as far as writing.
float GameAnimParamSetter_AnglePlenkHitReact::ComputeAngle(RenID owner)
{
    GameAnimWorld& world = GetGameAnimWorld();
    RenID subject = owner;
    // For an AI with a linked entity, the link replaces the owner throughout: its damage is read,
    // its forward direction is used and it is the one rotated.
    if (GameAnimHasAIComp(owner))
        if (const RenID linked = world.GetAILinkedRen(owner))
            subject = linked;
    const VintraMath::Vec4 forward = GameAnimForwardOf(subject);
    // Starting from forward makes the angle 0 when there is no damage, or when the damage has
    // neither a direction nor a live source.
    VintraMath::Vec4 dir = forward;
    GameAnimDamageInfo damage;
    if (world.GetLastDamage(subject, damage)) {
        // A recorded hit direction takes precedence and is negated to point back at its origin;
        // the source's position is used only without one.
        if (damage.hasHitDirection)
            dir = Scale(damage.hitDirection, -1.0f);
        else if (GameAnimIsLiveEntity(damage.source))
            dir = Sub(GameAnimPositionOf(damage.source), GameAnimPositionOf(subject));
    }
    dir.y = 0.0f;
    const float lengthSq = LengthSq(dir);
    // A hit from straight above leaves nothing after flattening: (0, -1, 0) is negated to (0, 1,
    // 0) and then becomes zero. Falling back to forward gives angle 0 and avoids dividing by a
    // length near zero.
    dir = lengthSq < kTinyLengthSq ? forward : Scale(dir, 1.0f / std::sqrt(lengthSq));
    const float angle = AngleFrom(forward, dir);
    switch (HitBlock()->mSnapType) {
    case kDefSnapToFace: world.RotateOwner(subject, angle); break;
    // A hit 30 degrees off the front turns the character by those 30 degrees to face it. A hit 150
    // degrees off turns it 30 degrees the other way, which leaves its back to the hit.
    case kDefSnapToFaceOrBack:
        // Past a quarter turn the character turns its back to the hit instead.
        world.RotateOwner(subject, std::fabs(angle) < kHalfPi ? angle : AngleFrom(forward, Scale(dir, -1.0f)));
        break;
    default: break;
    }
    // The angle was measured before any rotation, so it describes the hit relative to the old
    // forward direction, even after a snap.
    return angle;
}

float GameAnimParamSetter_AnglePlenkTeleport::ComputeAngle(RenID owner)
{
    VintraMath::Vec4 destination;
    // The destination is set only if the world reports one, so both tests must pass before it is
    // read.
    if (!GameAnimHasAIComp(owner) || !GetGameAnimWorld().GetShadowTeleportDestination(owner, destination))
        return 0.0f;
    const VintraMath::Vec4 forward = GameAnimForwardOf(owner);
    const VintraMath::Vec4 toDestination = Sub(destination, GameAnimPositionOf(owner));
    return VintraMath::Vec3SignedAngleXZ(forward, toDestination);
}

// --- speed/direction setters -----------------------------------------------------------------

float GameAnimParamSetter_SpeedDirectionPlenkPlayer::ComputeDirection(RenID owner)
{
    GameAnimPlayerState const* player = GetGameAnimWorld().GetPlayer(owner);
    // Uses the same 0.1 threshold and the same angle as the LeftStickDir rule of AnglePlenkPlayer,
    // so the two agree for one player.
    if (!player || player->leftStickDeflection < 0.1f)
        return 0.0f;
    return AngleFrom(player->desiredFacingDir, player->leftStickDir2D);
}

float GameAnimParamSetter_SpeedDirectionPlenkPlayer::ComputeSpeed(RenID owner)
{
    GameAnimPlayerState const* player = GetGameAnimWorld().GetPlayer(owner);
    // The speed does not depend on the stick threshold: with the stick released the direction is
    // 0, but the desired speed is still reported.
    return player ? player->desiredSpeed : 0.0f;
}

float GameAnimParamSetter_SpeedDirectionPlenkScripted::ComputeSpeed(RenID owner)
{
    float speed = 0.0f;
    // An owner without a scripted speed gets 0.
    return GetGameAnimWorld().GetScriptedSpeed(owner, speed) ? speed : 0.0f;
}

// --- registration ----------------------------------------------------------------------------

void RegisterGameAnimParamSetterCreators()
{
    using Animation::RegisterParamSetterCreator;
    // The key is the crc of the class name without its GameAnimParamSetter_ prefix. Each creator
    // is allocated here and handed to the registry, and nothing in this function frees it, so
    // every further call would allocate another set.
    RegisterParamSetterCreator(NameCrc("AimAI"), new GameAnimParamSetterCreator_AimAI);
    RegisterParamSetterCreator(NameCrc("LookAtAI"), new GameAnimParamSetterCreator_LookAtAI);
    RegisterParamSetterCreator(NameCrc("AimPlenkGrip"), new GameAnimParamSetterCreator_AimPlenkGrip);
    RegisterParamSetterCreator(NameCrc("AimPlenkPlayer"), new GameAnimParamSetterCreator_AimPlenkPlayer);
    RegisterParamSetterCreator(NameCrc("AimPlenkTarget"), new GameAnimParamSetterCreator_AimPlenkTarget);
    RegisterParamSetterCreator(NameCrc("ReachPlenkPlayer"), new GameAnimParamSetterCreator_ReachPlenkPlayer);
    RegisterParamSetterCreator(NameCrc("AnglePlenkPlayer"), new GameAnimParamSetterCreator_AnglePlenkPlayer);
    RegisterParamSetterCreator(NameCrc("AnglePlenkVurorLock"), new GameAnimParamSetterCreator_AnglePlenkVurorLock);
    RegisterParamSetterCreator(NameCrc("AnglePlenkHitReact"), new GameAnimParamSetterCreator_AnglePlenkHitReact);
    RegisterParamSetterCreator(NameCrc("AnglePlenkTeleport"), new GameAnimParamSetterCreator_AnglePlenkTeleport);
    RegisterParamSetterCreator(NameCrc("SpeedDirectionPlenkPlayer"), new GameAnimParamSetterCreator_SpeedDirectionPlenkPlayer);
    RegisterParamSetterCreator(NameCrc("SpeedDirectionPlenkScripted"),
                               new GameAnimParamSetterCreator_SpeedDirectionPlenkScripted);
}

namespace {

template <class D, class T>
void RegisterIfPresent()
{
    // A name the definition system does not know gives type 0, and then there is nothing to attach
    // callbacks to; the setter is skipped without an error.
    if (Def::DefTypeFromName(T::kTypeName) != 0)
        Def::RegisterDefCallbacks<D, T>(T::kTypeName);
}

} // namespace

void RegisterGameAnimParamSetterCallbacks()
{
    // Each pair ties a definition type to the class that works on it. The two must match, because
    // the class casts its definition block to that type without a check.
    RegisterIfPresent<DefRAnimPlenkAimGrip, GameAnimParamSetter_AimPlenkGrip>();
    RegisterIfPresent<DefRAnimPlenkAimPlayer, GameAnimParamSetter_AimPlenkPlayer>();
    RegisterIfPresent<DefRAnimPlenkAimTarget, GameAnimParamSetter_AimPlenkTarget>();
    RegisterIfPresent<DefRAnimPlenkVurorLock, GameAnimParamSetter_AnglePlenkVurorLock>();
    RegisterIfPresent<DefRAnimPlenkHitReact, GameAnimParamSetter_AnglePlenkHitReact>();
    RegisterIfPresent<DefRAnimPlenkTeleport, GameAnimParamSetter_AnglePlenkTeleport>();
    RegisterIfPresent<DefRAnimPlenkAnglePlayer, GameAnimParamSetter_AnglePlenkPlayer>();
    RegisterIfPresent<DefRAnimPlenkReachPlayer, GameAnimParamSetter_ReachPlenkPlayer>();
    RegisterIfPresent<DefRAnimPlenkSpeedDirectionPlayer, GameAnimParamSetter_SpeedDirectionPlenkPlayer>();
    RegisterIfPresent<DefRAnimPlenkSpeedDirectionScripted, GameAnimParamSetter_SpeedDirectionPlenkScripted>();
}

} // namespace Morvek
