// The push power: a push projectile from the owner's shoulder toward the
// target (aimed within a cone when the ability asks), the push steps of the
// blade-and-push combos, the area damage start and the damage step other
// abilities share, and the boss's crossing push.
#include "game/powers/VurorPowerStarts.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerHelpers.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <bit>
#include <cmath>

namespace Morvek {

namespace {

constexpr uint32_t kPushSpeedTag = 0x43583478;
// Degrees to either side of the owner's forward; scaled by kPushDegToRad before it is compared.
constexpr uint32_t kPushConeYawTag = 0x826EDA36;
constexpr uint32_t kPushConeTestTag = 0x5ADDF216;
constexpr uint32_t kPushCurveTag = 0x00102CAD;
// The x and y of the grip's hold vector, then the low and high ends between which its z is drawn.
constexpr uint32_t kHoldVectorTags[4] = {0x553E2AFA, 0x6C9E1054, 0x4121D7A1, 0x7D2CE8F8};
constexpr uint32_t kFollowUpTimeTag = 0x0EEE3B36;
constexpr uint32_t kCrossCentreTag = 0x384093F6;
constexpr uint32_t kCrossSideTag = 0xD782F8C8;
constexpr uint32_t kCrossLifetimeTag = 0xEAA0ED2C;
constexpr uint32_t kPushOriginHeightTag = 0x341782B0;   // Ren float on the owner
constexpr float kPushDegToRad = 0.017453292f;

using VurorPower::Float;
using VurorPower::Minus;

bool PushLive(RenID ren) { return ren != 0 && RenIsValid(ren); }

VintraMath::Vec4 Unit(const VintraMath::Vec4& v)
{
    float out[3];
    VintraMath::Vec3NormalizeSafe(out, &v.x);
    return VintraMath::Vec4(out[0], out[1], out[2], 0.0f);
}

// A push flies for its range at its speed; a speed of 0 or less would fly for ever, so nothing flies.
bool LaunchPush(int kind, const VintraMath::Vec4& from, const VintraMath::Vec4& direction, float speed, float lifetime,
                RenID owner, RenID target, const AbilityAssetKey& ability)
{
    // Written as a negated test so that NaN is refused too. Callers that pass range / speed have
    // already divided by then, and leaving here keeps the lifetime of a zero speed away from the
    // projectile manager.
    if (!(speed > 0.0f))
        return false;
    if (gpProjectileManager)
        gpProjectileManager->Launch(kind, from, direction, speed, lifetime, owner, target, ability, 0);
    // True means the speed was usable; it is also the answer when there is no projectile manager
    // to launch with.
    return true;
}

VintraMath::Vec4 BonePoint(RenID ren, const char* bone)
{
    // The Ren's own position goes in first, so the point is defined before the bone lookup is
    // handed it.
    VintraMath::Vec4 at = VurorPower::Position(ren);
    GetBoneWorldPosition(at, ren, NameCrc(bone), nullptr);
    return at;
}

} // namespace

// Yaw is measured flat in the XZ plane against forward, pitch on the full line from shoulder to
// target. With a yaw limit of 30 the bound is about 0.524 radians, so a target 40 degrees to the
// side (0.698) misses and one exactly on the bound does not. Without a definition the yaw limit is
// 0 and pitch is not tested.
bool PushConeMissed(const VintraMath::Vec4& shoulder, const VintraMath::Vec4& target, const VintraMath::Vec4& forward,
                    const Ability* definition)
{
    const VintraMath::Vec4 v = Minus(target, shoulder);
    float flat[3] = {v.x, 0.0f, v.z};
    // A target straight above or below the shoulder has no flat direction. Forward stands in for
    // it, which makes the yaw 0 and leaves the decision to the pitch.
    if (!VintraMath::Vec3NormalizeSafe(flat, flat)) {
        flat[0] = forward.x;
        flat[1] = forward.y;
        flat[2] = forward.z;
    }
    const float yaw = VintraMath::Vec3SignedAngleXZ(flat, &forward.x);
    const float pitch = VintraMath::Vec3PitchDeg(&v.x);
    if (std::fabs(yaw) > Float(definition, kPushConeYawTag) * kPushDegToRad)
        return true;
    // Unlike the yaw above, both sides are in degrees here, so no conversion is applied.
    return definition && std::fabs(pitch) > definition->mInitiateCheck.fMaxPitchDiff;
}

// Also the last step of the AB and ABBA combo starts, which prepare the data and then call this.
// It returns false only when the speed lets nothing fly, and in that case no sound plays either.
bool AbilityVurorPushStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    // The definition is filled in through this lock and read until the end of the function, so the
    // lock has to stay a named local with the same lifetime.
    const AutoLockAbilityKeyDef lock(ability, &def);
    const RenID target = data && PushLive(data->target) ? data->target : 0;
    // Without a live target, the data's direction is used as a world point: the origin is
    // subtracted from it below to get the flight direction.
    VintraMath::Vec4 aim = target ? VurorPower::Aim(target, owner) : (data ? data->direction : VintraMath::Vec4());
    static const uint32_t kLeft = NameCrc("lShoulder[0]"), kRight = NameCrc("rShoulder[0]");
    VintraMath::Vec4 origin = VurorPower::Position(owner);
    // A linked Ren in the data selects the right shoulder; without one, or without data, the push
    // leaves from the left.
    GetBoneWorldPosition(origin, owner, data && data->linkedRen != 0 ? kRight : kLeft, nullptr);
    // Only the shoulder's x and z are kept. The height is the owner's position plus its own
    // attribute, so the animated pose does not raise or lower the push: an owner at y 2 with an
    // attribute of 1.5 pushes from 3.5.
    origin.y = VurorPower::Position(owner).y + RenAttribGetFloat(owner, kPushOriginHeightTag);
    const VintraMath::Vec4 forward = VurorPower::MatrixRow(owner, 2, VintraMath::Vec4(0, 0, 1, 0));
    // Missing the cone does not refuse the push. The aim moves to a point 10 units ahead of the
    // origin, so the projectile flies along the owner's forward, while the target is still passed
    // to the launch.
    if (target && def && Def::AttribMapGetBool(def->mAbilityAttribs, kPushConeTestTag) &&
        PushConeMissed(origin, aim, forward, def))
        aim = VintraMath::Vec4(origin.x + 10.0f * forward.x, origin.y + 10.0f * forward.y, origin.z + 10.0f * forward.z, 1.0f);
    const float speed = Float(def, kPushSpeedTag);
    const float range = def ? def->mInitiateCheck.fMaxRange : 0.0f;
    // The lifetime is what the range takes at this speed: range 20 at speed 40 gives 0.5.
    if (!LaunchPush(kProjectileVurorPush, origin, Unit(Minus(aim, origin)), speed, range / speed, owner, target, ability))
        return false;
    if (const CharacterComp* character = FindCharacterComp(owner)) {
        // The cue depends on the character's push rank; 0 means there is none to play for it.
        const int cue = AbilityGetRankTag(def, "ability_sfx_rank_", character->GetVurorPushRank());
        if (cue != 0 && gpAudioManager)
            gpAudioManager->PlayCueAtPosition(uint32_t(cue), VurorPower::Position(owner), 1.0f);
    }
    return true;
}

bool AbilityPushAtkABStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // The camera is an extra for a player owner. Its outcome is not looked at, and other owners go
    // straight to the push.
    if (PlayerDravn* player = GetPlayerDravn(owner); player && data)
        player->TryStartPayoffCamera(data->target, 0);
    return AbilityVurorPushStart(owner, ability, data);
}

// Launches from the hand in use instead of the shoulder and turns the direction sideways by the
// curve angle, with opposite signs for the two hands. It reports success whether or not a push
// flew.
bool AbilityPushAtkBBStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    float angle = Float(def, kPushCurveTag);
    // Left needs its signal up and the right one down; both or neither count as the right hand.
    const bool left = VurorPower::OutSet(owner, kOut_UsingLeftHand) && !VurorPower::OutSet(owner, kOut_UsingRightHand);
    if (!left)
        angle = -angle;
    const VintraMath::Vec4 hand = BonePoint(owner, left ? "lhand[0]" : "rhand[0]");
    const RenID target = data && PushLive(data->target) ? data->target : 0;
    const VintraMath::Vec4 aim = target ? VurorPower::Aim(target, owner) : (data ? data->direction : VintraMath::Vec4());
    VintraMath::Vec4 direction = Unit(Minus(aim, hand));
    // The tangent has no finite value at 90 degrees, so angles from there on leave the direction
    // straight, and 0 needs no turn. Adding tan(angle) of the side axis turns a perpendicular
    // direction by that angle: at 45 the tangent is 1, and (0, 0, 1) with side (1, 0, 0) becomes
    // about (0.707, 0, 0.707).
    if (angle > -90.0f && angle < 90.0f && angle != 0.0f) {
        const VintraMath::Vec4 side = VurorPower::MatrixRow(owner, 0, VintraMath::Vec4(1, 0, 0, 0));
        const float t = std::tan(angle * kPushDegToRad);
        direction = Unit(VintraMath::Vec4(direction.x + t * side.x, direction.y + t * side.y, direction.z + t * side.z, 0.0f));
    }
    const float speed = Float(def, kPushSpeedTag);
    const float range = def ? def->mInitiateCheck.fMaxRange : 0.0f;
    // The projectile carries the definition's linked ability A, not the ability this start was
    // called with.
    LaunchPush(kProjectileVurorPushBB, hand, direction, speed, range / speed, owner, target, AbilityDefGetLinkedAbilityA(def));
    return true;
}

// Holds the combo's victim in the owner's grip and sets a timer for the follow-up ability. The
// victim comes from the character's comboTarget, not from the data. On success the slot stays
// held; the cleanup and ABBA starts below are what release it.
bool AbilityPushAtkABBStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    CharacterComp* character = FindCharacterComp(owner);
    const RenID victim = character ? character->comboTarget : 0;
    VurorPower::NotifyGripTarget(victim);
    const GameComp* game = PushLive(victim) && gpGameManager ? gpGameManager->FindGameComp(victim) : nullptr;
    // The order matters: the stat is read only once the victim is known to be live and to have a
    // game component. Any failure here cancels the combo through the owner's signal and silences
    // the looping grip sound.
    if (!game || game->GetHealth() <= 0.0f || RenGetStat(victim, 0) != 0.0f) {
        VurorPower::WriteIn(owner, kIn_ComboCancelled, true);
        static const uint32_t kGripLoop = NameCrc("frc_grip_lp_01");
        if (gpAudioManager)
            gpAudioManager->StopCueOnRen(kGripLoop, owner);
        return false;
    }
    VurorGripComp* grip = FindVurorGripComp(owner);
    if (!grip)
        return false;
    const int slot = grip->FindOrAllocateSlot(victim, true);
    if (slot < 0)
        return false;
    // The victim's slot becomes the current one before the hold is applied, so grip code that
    // works on currentSlot acts on this victim.
    grip->currentSlot = slot;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float low = Float(def, kHoldVectorTags[2]), high = Float(def, kHoldVectorTags[3]);
    // The z is a random blend of the two ends: low 1, high 3 and a draw of 0.5 give 2.
    const float vector[3] = {Float(def, kHoldVectorTags[0]), Float(def, kHoldVectorTags[1]),
                             low + (high - low) * VintraMath::RandomFloat()};
    grip->HoldSlotWithVector(slot, vector);
    if (AbilityManager* manager = AbilityManager::Get()) {
        // Linked ability H is what the timer runs, after the time in this ability's own attribute.
        // Without an ability manager the hold still stands, but no follow-up is scheduled.
        const AbilityAssetKey followUp = AbilityDefGetLinkedAbilityH(def);
        manager->StartTimer(owner, followUp, kNoFlagAttribute, nullptr, followUp, Float(def, kFollowUpTimeTag), data,
                            nullptr);
    }
    return true;
}

bool AbilityPushAtkABBCleanupStart(RenID owner, AbilityAssetKey, AbilityData*)
{
    CharacterComp* character = FindCharacterComp(owner);
    // Copied before the field is cleared, because the grip slot is looked up by this Ren further
    // down.
    const RenID old = character ? character->comboTarget : 0;
    if (character)
        character->comboTarget = 0;
    // Raised before the grip is looked up, so the signal goes out even for an owner without a grip
    // component, for which the start then returns false.
    VurorPower::WriteIn(owner, kIn_TargetSyncedToStrikeFinish, true);
    VurorGripComp* grip = FindVurorGripComp(owner);
    if (!grip)
        return false;
    // Only looks for an existing slot, where the ABB start may allocate one; a victim that is no
    // longer gripped is simply left alone.
    if (const int slot = old ? grip->FindGrippedSlot(old) : -1; slot >= 0)
        grip->ReleaseSlot(slot);
    return true;
}

bool AbilityPushAtkABBAStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // Lowered before the checks, so the signal drops even when there is no victim and the start
    // fails.
    VurorPower::WriteIn(owner, kIn_TargetSyncedToStrike, false);
    CharacterComp* character = FindCharacterComp(owner);
    const RenID victim = character ? character->comboTarget : 0;
    if (victim == 0 || !data || !EventsOf(victim))
        return false;
    // The push start reads its target from the data, so the combo's victim is written there; the
    // caller sees the change.
    data->target = victim;
    VurorPower::WriteIn(victim, kIn_VurorGripImpale, false);
    // The grip lets go before the push is launched, so the victim is no longer held when the
    // projectile is on its way. comboTarget is kept; the cleanup start clears it.
    if (VurorGripComp* grip = FindVurorGripComp(owner))
        if (const int slot = grip->FindGrippedSlot(victim); slot >= 0)
            grip->ReleaseSlot(slot);
    AbilityVurorPushStart(owner, ability, data);
    return true;
}

bool AbilityPushInDirStart(RenID, AbilityAssetKey, AbilityData*) { return false; }

// Finds the Rens the ability affects and runs the shared damage step once for each, passing the
// victim and its distance through the impulse words. True when at least one of them took damage.
bool AbilityDoDamageStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityEffectTarget targets[kAbilityEffectTargetsMax];
    const int count = AbilityGetEffectTargets(owner, data ? data->target : 0, targets, kAbilityEffectTargetsMax, ability);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        // A fresh copy per target keeps one victim's words and damage out of the next one's and
        // leaves the caller's data unchanged.
        AbilityData copy = data ? *data : AbilityData();
        // The id's bits are stored, not its value, and AbilityApplyDamage casts them back the same
        // way. A numeric conversion would round large ids: 16777217 would come back as 16777216.
        copy.impulse[0] = std::bit_cast<float>(targets[i].ren);
        copy.impulse[1] = std::bit_cast<float>(targets[i].userWord);
        copy.impulse[2] = targets[i].distance;
        copy.damageScale = ComputeAbilityDamage(owner, targets[i].ren, targets[i].distance, ability);
        // The call stands left of the || so that it runs for every target; the other way round,
        // the first success would skip the rest.
        any = AbilityApplyDamage(owner, ability, &copy) || any;
    }
    return any;
}

// The hit information comes from the first source that applies: a hit location in the data, the
// line from a non-projectile owner to the victim, or the line from a projectile's shooter. A
// projectile whose shooter is gone or out of the world adds none here.
bool AbilityApplyDamage(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!data)
        return false;
    const RenID victim = std::bit_cast<RenID>(data->impulse[0]);
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    GameDamage damage;
    damage.InitFromAbility(owner, def);
    // Despite its name, damageScale is the amount itself, as AbilityDoDamageStart computes it. It
    // is set after the initialisation from the ability so that this value stands.
    damage.amount = data->damageScale;
    // The bit is both set and cleared explicitly, so the data's flag decides it whatever the
    // initialisation left there.
    if (data->applyDamageFlag)
        damage.typeWord |= 0x10000;
    else
        damage.typeWord &= ~0x10000u;
    const RenID shooter = gpProjectileManager && gpProjectileManager->IsProjectile(owner)
                              ? gpProjectileManager->GetShooter(owner)
                              : RenID(0);
    if (data->hitLocation.set) {
        damage.SetHitInfo(data->hitLocation.position, data->hitLocation.direction, data->hitLocation.entity,
                          VintraMath::Vec4(-data->hitLocation.direction.x, -data->hitLocation.direction.y,
                                           -data->hitLocation.direction.z, 0.0f));
    } else if (!gpProjectileManager || !gpProjectileManager->IsProjectile(owner)) {
        VintraMath::Vec4 direction = Minus(VurorPower::Position(victim), VurorPower::Position(owner));
        float d[3];
        // Owner and victim at the same spot give no direction, so the owner's forward is used
        // instead.
        if (!VintraMath::Vec3NormalizeSafe(d, &direction.x))
            direction = VurorPower::MatrixRow(owner, 2, VintraMath::Vec4(0, 0, 1, 0));
        else
            direction = VintraMath::Vec4(d[0], d[1], d[2], 0.0f);
        damage.SetHitInfoFromDirection(VurorPower::Position(victim), direction, victim);
    } else if (const Ren* record = PushLive(shooter) ? RenGetRecord(shooter) : nullptr;
               record && (record->flags & kRenFlagInWorld)) {
        // The direction runs from the shooter, while the hit position below is the projectile's
        // own, since the owner is the projectile in this branch.
        const VintraMath::Vec4 direction = Unit(Minus(VurorPower::Position(victim), VurorPower::Position(shooter)));
        // The hit lands on the victim's "spine[0]": the physical part of that bone when its body is physical.
        static const uint32_t kSpine = NameCrc("spine[0]");
        const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(victim) : nullptr;
        MorvekPhysicsEntity_Base* spine =
            animation && animation->HasPhysicalCharacter() ? animation->FindPhysicalPartByBone(kSpine) : nullptr;
        damage.InitHitInfo(VurorPower::Position(owner), direction, victim,
                           VintraMath::Vec4(-direction.x, -direction.y, -direction.z, 0.0f), spine);
    }
    return SetupAbilityDamage(victim, ability, &damage) > 0.0f;
}

// Outside phase 2 this only watches the caster's wind-up signal; in phase 2 it launches two pushes
// from either side that cross at the target.
void TendrilSpikeCrossUpdate(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const int windUp = def ? def->mStartEvent.strMoveSetSignal : 0;
    if (data->phase != 2) {
        const MoveSetStateMachine* main = VurorPower::MainLayer(caster);
        // A dropped wind-up signal cancels the attack. The flag is set before the timers are
        // ended, so a phase 2 call that follows finds it and launches nothing. A caster without a
        // main layer is not treated as cancelled.
        if (main && !TestSignal(main->inSignals, windUp)) {
            data->flags[1] = true;
            if (AbilityManager* manager = AbilityManager::Get())
                manager->EndTimers(caster, ability);
        }
        return;
    }
    if (data->flags[1] || !PushLive(data->target))
        return;
    const VintraMath::Vec4 at = VurorPower::Position(data->target);
    const VintraMath::Vec4 d = Unit(Minus(VurorPower::Position(caster), at));
    const float reach = Float(def, kCrossCentreTag), sideways = Float(def, kCrossSideTag);
    const VintraMath::Vec4 centre(at.x + d.x * reach, at.y + d.y * reach, at.z + d.z * reach, 1.0f);
    // Level and at right angles to the line to the caster. With the target at the origin, the
    // caster at (0, 0, 10), a reach of 4 and a side distance of 3, the centre is (0, 0, 4) and the
    // pushes start at (-3, 0, 4) and (3, 0, 4).
    const VintraMath::Vec4 side(-d.z, 0.0f, d.x, 0.0f);
    for (const float sign : {1.0f, -1.0f}) {
        const VintraMath::Vec4 from(centre.x + sign * side.x * sideways, centre.y, centre.z + sign * side.z * sideways, 1.0f);
        // Each push is aimed at the target's position at this moment but launched with target 0,
        // and its lifetime is an attribute of its own, not range over speed.
        LaunchPush(kProjectileVurorPush, from, Unit(Minus(at, from)), Float(def, kPushSpeedTag),
                   Float(def, kCrossLifetimeTag), caster, 0, ability);
    }
}

void RegisterVurorPowerStarts()
{
    // The focus plays the player's stick mini game.
    VurorGripPlayerHooks& hooks = GetVurorGripPlayerHooks();
    hooks.startFocusMiniGame = [](RenID user, float focusTime) {
        if (PlayerDravn* player = GetPlayerDravn(user)) {
            player->mMiniGames.mStickRock.mState = MiniGameBase::kFailed;
            player->mMiniGames.mStickRock.Init(1, 1, focusTime, 0.5f, 0.1f, 0.0f, 80.0f, 0.0f, 1.0f, false, true);
        }
    };
    // A user that is not a player reads as failed, so waiting for a success does not succeed by
    // accident.
    hooks.miniGameState = [](RenID user) {
        const PlayerDravn* player = GetPlayerDravn(user);
        return player ? int(player->mMiniGames.mStickRock.GetState()) : int(MiniGameBase::kFailed);
    };
    hooks.endFocusMiniGame = [](RenID user) {
        if (PlayerDravn* player = GetPlayerDravn(user))
            player->mMiniGames.mStickRock.RequestEnd();
    };
    RegisterAbilityStart(ABILITYFUNC_VURORGRIP_FOCUS, AbilityGripFocusStart);
    // The table's functions take three arguments, so the lift and the throw are wrapped to fix
    // their extra ones: here no added distance, with groups allowed.
    RegisterAbilityStart(ABILITYFUNC_VURORGRIP_LIFT, [](RenID user, AbilityAssetKey ability, AbilityData* data) {
        return AbilityGripLiftStart(user, ability, data, 0.0f, true);
    });
    RegisterAbilityStart(ABILITYFUNC_VURORGRIP_THROW, [](RenID user, AbilityAssetKey ability, AbilityData* data) {
        // The null direction leaves the choice to the grip's aimed direction or the user's facing.
        return AbilityGripThrowStart(user, ability, data, nullptr);
    });
    RegisterAbilityStart(ABILITYFUNC_VURORGRIP_IMPALE, AbilityGripImpaleStart);
    RegisterAbilityStart(ABILITYFUNC_VURORGRIP_DROP, AbilityGripDropStart);
    // The table's name for this entry differs from the routine's: the object smash runs the grip
    // slam.
    RegisterAbilityStart(ABILITYFUNC_VURORGRIP_OBJECT_SMASH_TARGET, AbilityGripSlamStart);
    RegisterAbilityStart(ABILITYFUNC_VURORGRIP_PUSH, AbilityGripPushStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_GRIP_CHOKE, AbilityGripChokeStart);
    RegisterAbilityStart(ABILITYFUNC_AI_VURORGRIP_THROW_OBJECTS, AbilityAIGripThrowObjectsStart);
    RegisterAbilityStart(ABILITYFUNC_AI_VURORGRIP_THROW_OPPONENT, AbilityAIGripThrowOpponentStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_PUSH, AbilityVurorPushStart);
    RegisterAbilityStart(ABILITYFUNC_PUSH_ATK_AB, AbilityPushAtkABStart);
    RegisterAbilityStart(ABILITYFUNC_PUSH_ATK_BB, AbilityPushAtkBBStart);
    RegisterAbilityStart(ABILITYFUNC_PUSH_ATK_ABB, AbilityPushAtkABBStart);
    RegisterAbilityStart(ABILITYFUNC_PUSH_ATK_ABB_CLEANUP, AbilityPushAtkABBCleanupStart);
    RegisterAbilityStart(ABILITYFUNC_PUSH_ATK_ABBA, AbilityPushAtkABBAStart);
    RegisterAbilityStart(ABILITYFUNC_PUSH_IN_DIR, AbilityPushInDirStart);
    RegisterAbilityStart(ABILITYFUNC_DO_DAMAGE, AbilityDoDamageStart);
    RegisterAbilityStart(ABILITYFUNC_GLAIVE_THROW_IMPALE, AbilityStartGlaiveThrowImpale);
    RegisterAbilityStart(ABILITYFUNC_AI_GLAIVE_THROW_IMPALE, AbilityStartAIGlaiveThrowImpale);
}

} // namespace Morvek
