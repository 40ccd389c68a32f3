// The glaive throw: the thrower's melee weapon flies spinning along a bent
// path to its target or an aimed point, sweeps through whoever it passes,
// stops at walls, homes on the way back and is caught at the thrower's hand.
// The throw's timer slot belongs to the weapon.
#include "game/powers/VurorPowerStarts.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorPowerHelpers.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"
#include "simulation/destruction/DMMAffectorManager.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/behaviours/BehaviorData.h"
#include "JovTech/Core/LibJOV/math/Angles.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/DerivedRotations.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;

// These tags are keys into the ability definition's attribute map, so the throw is tuned in data.
// The numbers here are the keys, not the tuning values.
constexpr uint32_t kGlaivePowerTypeTag = 0x85695ACA;
constexpr uint32_t kGlaiveSpeedTag = 0x43583478;
constexpr uint32_t kGlaiveSpinTag = 0x654D5246;
constexpr uint32_t kGlaiveCatchTimeTag = 0x71172EF7;
constexpr uint32_t kGlaiveArmDistanceTag = 0x0E75DAAA;
constexpr uint32_t kGlaiveCatchDistanceTag = 0xA64B644F;
constexpr uint32_t kGlaiveArrivalTag = 0x84E0CBF9;
constexpr uint32_t kGlaiveVerticalLimitTag = 0x038C28CE;
constexpr uint32_t kGlaiveSearchRadiusTag = 0x86D9D7D6;
constexpr uint32_t kGlaiveCatchOffsetTag = 0xBA2AD578;   // a vector attribute
constexpr uint32_t kGlaiveArcHeightTag = 0x74A50495;
constexpr uint32_t kGlaiveArcFractionTag = 0xE0C89491;
constexpr uint32_t kGlaiveSideOffsetTag = 0x49FE8DBF;
constexpr uint32_t kGlaiveSideFractionTag = 0xF1E9D36A;
constexpr uint32_t kGlaiveRollPeakTag = 0x0FB6BE59;
constexpr uint32_t kGlaiveRollTag = 0xFE243858;
constexpr uint32_t kGlaiveStraightTag = 0x5ADDF216;
constexpr uint32_t kGlaiveHitCueTag = 0xF7F0DE4A;
constexpr uint32_t kGlaiveCatchCueTag = 0xA3FD1947;
// The turn, longest-throw and homing times are measured from the start of the timer slot, not from
// the moment the blade turns. The impale adds its hold time to the turn and homing limits, but not
// to the 10 s limit.
constexpr float kGlaiveTurnHomeTime = 3.0f;
constexpr float kGlaiveLongestThrow = 10.0f;
constexpr float kGlaiveHomingTime = 1.5f;
constexpr uint32_t kGlaiveFilter = 0x11BF;
constexpr uint32_t kGlaiveBoxFlags = 0x4020B6;
constexpr int kGlaiveSweepHits = 256;
constexpr int kSocialEnemy = 4;

using VurorPower::Float;
using VurorPower::Int;

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

MeleeWeaponComp* WeaponOf(RenID weapon) { return gpMeleeWeaponManager ? gpMeleeWeaponManager->GetMeleeWeaponComp(weapon) : nullptr; }

// A negative pausedAt marks the timer as running, which EndTest checks before the catch timer may
// end a throw. Restarting timer B with an end equal to now gives a leg of zero length, which
// FlyHome then stretches by writing a new endTime while startTime stays at the turn.
void Restart(AbilityGameTimer& timer, float end)
{
    timer.endTime = end;
    timer.startTime = gEngineGameTime;
    timer.pausedAt = -1.0f;
}

// Timer A has no armed flag of its own; it counts as armed when its length equals the catch time.
// Restarted at 12.0 with a catch time of 0.4 it ends at 12.4, and the difference matches within
// the tolerance left for float rounding. Giving timer A another length would disarm it.
bool CatchArmed(const AbilityGameTimer& timer, float catchTime)
{
    return std::fabs(timer.endTime - timer.startTime - catchTime) < 0.001f;
}

void PlayGlaiveCue(int cue, const Vec4& at)
{
    if (cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(uint32_t(cue), at, 1.0f);
}

// A throw copy for a damage ability: its own timers and phase start afresh.
AbilityData HitCopy(const AbilityData& data)
{
    // Callers overwrite the target and hit location of the copy for each victim, so the running
    // throw keeps its own target and phase.
    AbilityData copy = data;
    copy.chargeTime = 0.0f;
    copy.values[1] = 0.0f;
    copy.phase = 0;
    return copy;
}

// The offset is given in the thrower's own axes, so the point turns and moves with the thrower. An
// offset of (0.3, 1.2, 0) is 0.3 along matrix row 0 plus 1.2 along row 1. Without a definition or
// the attribute it is the thrower's position.
Vec4 CatchPoint(RenID thrower, const Ability* def)
{
    Vec4 at = VurorPower::Position(thrower);
    const float* given =
        def ? static_cast<const float*>(Def::AttribMapGetDef(def->mAbilityAttribs, Def::DT_VEC3, kGlaiveCatchOffsetTag)) : nullptr;
    const float offset[3] = {given ? given[0] : 0.0f, given ? given[1] : 0.0f, given ? given[2] : 0.0f};
    for (int row = 0; row < 3; ++row) {
        const Vec4 axis = VurorPower::MatrixRow(thrower, row, Vec4(row == 0, row == 1, row == 2, 0));
        at.x += offset[row] * axis.x;
        at.y += offset[row] * axis.y;
        at.z += offset[row] * axis.z;
    }
    return at;
}

} // namespace

GlaiveThrowHooks& GetGlaiveThrowHooks()
{
    // One shared instance, created on the first call. Its members may be null: the start refuses
    // to throw without a release hook, while GlaiveThrowEnd skips the hooks that are not set.
    static GlaiveThrowHooks hooks;
    return hooks;
}

std::span<const jov::ServiceSlot> GlaiveThrowHooks::Slots()
{
    // The array is static because the returned span only points at it and has to stay valid after
    // the return.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(GlaiveThrowHooks, release),
        JOV_SERVICE_SLOT(GlaiveThrowHooks, giveBack),
        JOV_SERVICE_SLOT(GlaiveThrowHooks, killAccomplishment),
    };
    return kSlots;
}

// Places the blade for one frame: it builds the orientation first, then bends the direction and
// writes the new position into row 3. Progress along the leg comes from timer B, so the caller has
// to set that timer's endTime before the call.
void GlaiveThrowMoveBlade(Vec4* direction, RenID weapon, AbilityData* data, const Ability* def, float spinRate,
                          float speed, float distance, float arcHeight, float arcFraction, float sideOffset,
                          float sideFraction, bool returning)
{
    LocationComp* location = RenGetMatrix(weapon);
    if (!location)
        return;
    float unit[3];
    // The caller's vector is normalised in place, so its length is lost here; callers take the
    // distance beforehand and pass it separately.
    VintraMath::Vec3NormalizeSafe(unit, &direction->x);
    *direction = Vec4(unit[0], unit[1], unit[2], 0.0f);
    const Vec4 at = VurorPower::Position(weapon);
    const float now = gEngineGameTime;
    const float leg = data->timerB.endTime - data->timerB.startTime;
    // Progress runs from 0 to 1. With the leg started at 5.0 and its end now put at 7.0, a call at
    // 6.0 gives 0.5. A leg of no length counts as finished, which switches off the bends below.
    const float f = leg > 0.0f ? (now - data->timerB.startTime) / leg : 1.0f;
    AbilityManager* manager = AbilityManager::Get();
    const float q = manager ? std::max(0.0f, manager->GetTimerElapsedBySerial(uint32_t(data->timerSerial))) : 0.0f;

    VintraMath::Mat44 m;
    static const float kXAxis[3] = {1.0f, 0.0f, 0.0f};
    if (spinRate < 1.1920929e-07f) {
        // No spin: the blade lies along its path, turned a quarter out and back.
        VintraMath::Mat44 turn, along;
        VintraMath::Mat44SetRotation_UA(&turn.m[0][0], (returning ? -VintraMath::kPi : VintraMath::kPi) * 0.5f + 0.1f, kXAxis);
        VintraMath::Mat44FromDirection(&along, direction);
        VintraMath::Mat44Mul(&m.m[0][0], &turn.m[0][0], &along.m[0][0]);
    } else {
        VintraMath::Mat44 r1, spin, roll;
        VintraMath::Mat44SetRotation_UA(&r1.m[0][0], -VintraMath::kPi * 0.5f, kXAxis);
        // The spin angle is the slot's elapsed time times the rate, in radians, so it carries on
        // smoothly when the blade turns home. The axis is row 2 of the first rotation, the blade's
        // own z axis after its quarter turn.
        VintraMath::Mat44SetRotation_UA(&spin.m[0][0], q * spinRate, r1.m[2]);
        VintraMath::Mat44Mul(&m.m[0][0], &r1.m[0][0], &spin.m[0][0]);
        const float peak = Float(def, kGlaiveRollPeakTag), amplitude = Float(def, kGlaiveRollTag);
        // The roll grows with progress up to the peak and then shrinks to zero at the end of the
        // leg. With a peak of 0.5 and an amplitude of 30, progress 0.25 and 0.75 both give 7.5
        // degrees.
        const float rollDegrees = f < peak ? amplitude * f : amplitude * (1.0f - f);
        VintraMath::Mat44SetRotation_UA(&roll.m[0][0], rollDegrees * VintraMath::kPi / 180.0f, &direction->x);
        VintraMath::Mat44Mul(&m.m[0][0], &m.m[0][0], &roll.m[0][0]);
    }

    // The path bends: up (down on the way back) early in a leg, and sideways along the thrower's side axis.
    Vec4 bent = *direction;
    // The bend is added to a unit direction, so it acts as a slope and not as a height in world
    // units. It fades in a straight line: a height of 0.4 and a fraction of 0.5 give 0.4 at the
    // start, 0.2 at progress 0.25 and nothing from 0.5 on. The test for a positive fraction also
    // guards the division.
    if (f < arcFraction && arcFraction > 0.0f) {
        const float k = (arcFraction - f) * arcHeight / arcFraction;
        bent.y += returning ? -k : k;
    }
    if (f < sideFraction && sideFraction > 0.0f) {
        const float s = (sideFraction - f) * sideOffset / sideFraction;
        bent.x += s * data->direction.x;
        bent.y += s * data->direction.y;
        bent.z += s * data->direction.z;
    }
    // The step is capped at the distance left, so a fast blade or a long frame does not carry it
    // past its goal. At speed 20 a frame of 0.033 s allows 0.66, but with 0.4 left it moves 0.4.
    const float step = std::min(speed * gEngineFrameTime, distance);
    m.m[3][0] = at.x + step * bent.x;
    m.m[3][1] = at.y + step * bent.y;
    m.m[3][2] = at.z + step * bent.z;
    m.m[3][3] = 1.0f;
    location->SetMatrix(m);
}

// Takes the first accepted enemy in the order of the manager's list, without comparing distances.
// The output is written only on success, so the caller has to preset it.
void GlaiveThrowFindTarget(RenID* out, RenID weapon, const Vec4* direction, float radius, int maxCount)
{
    if (!gpCharacterManager)
        return;
    CompsInRadius<CharacterComp> found;
    const Vec4 from = VurorPower::Aim(weapon, 0);
    const int n = gpCharacterManager->GetCharactersOfRelationInRadius(from, weapon, radius, kSocialEnemy, found, maxCount);
    for (int i = 0; i < n; ++i) {
        const RenID ren = found.comps[i]->owner;
        Vec4 to = Sub(VurorPower::Aim(ren, weapon), from);
        float unit[3];
        VintraMath::Vec3NormalizeSafe(unit, &to.x);
        // The direction is used at the length it was given, and that sets how much is cut off. A
        // unit vector rejects only an enemy directly opposite, while a vector of length 10, as
        // FlyHome may pass, rejects cosines of -0.1 and below, roughly the half space behind.
        if (unit[0] * direction->x + unit[1] * direction->y + unit[2] * direction->z > -1.0f) {
            *out = ren;
            return;
        }
    }
}

// Casts the blade's box from its place at the previous call to its present one, so a fast blade
// does not skip anyone between two frames. The box is kept on the weapon's component, which is why
// the old size and matrix are saved before the new ones are written.
void GlaiveThrowSweepHits(RenID thrower, RenID weapon, AbilityAssetKey sweep, AbilityData* data)
{
    MeleeWeaponComp* blade = WeaponOf(weapon);
    const LocationComp* location = RenGetMatrix(weapon);
    if (!blade || !location || !gpGameManager)
        return;
    MeleeWeaponComp::ThrowSweep& box = blade->throwSweep;
    box.previousSize = box.size;
    box.previousMatrix = box.matrix;
    Vec4 h;
    MeleeWeaponComp::GetThrownBladeExtents(h);
    box.size = Vec4(2.0f * h.y, 2.0f * h.y, 2.0f * h.z, 0.0f);   // the spinning blade sweeps a square its length wide
    box.matrix = location->matrix;
    if (box.previousSize.x == 0.0f && box.previousSize.y == 0.0f && box.previousSize.z == 0.0f)
        return;   // the throw's first frame: no box to sweep from
    MorvekPhysics::CastInput input;
    input.collisionWord = kGlaiveFilter;
    MorvekPhysics::CastInput::IgnoreRen(weapon, input, false);
    MorvekPhysics::CastInput::IgnoreRen(thrower, input, false);
    // The target is left out because the arrival code in the updates strikes it with a different
    // ability. Rens already in the hit list are left out too, so one pass does not strike them
    // twice.
    if (data->target)
        MorvekPhysics::CastInput::IgnoreRen(data->target, input, false);
    for (uint32_t i = 0; i < blade->hitCount; ++i)
        MorvekPhysics::CastInput::IgnoreRen(blade->hitList[i], input, false);
    // The buffer is shared by all calls, so its entries hold only until the next sweep.
    static GameDamage hits[kGlaiveSweepHits];
    const Vec4 half(box.size.x * 0.5f, box.size.y * 0.5f, box.size.z * 0.5f, 0.0f);
    const int found = gpGameManager->GetListOfRensIntersectingBox(input, box.previousMatrix, half, box.matrix, nullptr,
                                                                 hits, kGlaiveSweepHits, kGlaiveBoxFlags, true);
    AbilityData copy = HitCopy(*data);
    for (int i = 0; i < found; ++i) {
        const RenID ren = hits[i].GetHitRen();
        // One cast can report the same Ren more than once. The ignore list was filled before the
        // cast, so repeats within this result are caught here, after the first hit has added the
        // Ren to the list.
        if (ren == 0 || blade->IsInHitList(ren))
            continue;
        copy.position = hits[i].GetHitPosition();
        copy.target = ren;
        copy.hitLocation.position = hits[i].GetHitPosition();
        copy.hitLocation.direction = hits[i].GetHitDirection();
        copy.hitLocation.entity = ren;
        copy.hitLocation.normal = hits[i].GetHitNormal();
        copy.hitLocation.part = HitBodyPart(ren, hits[i]);
        copy.hitLocation.set = true;
        ExecuteAbilityWithEffect(thrower, sweep, &copy);
        blade->AddToHitList(ren);
    }
}

// Undoes what the start did to the weapon and hands it back to the thrower. It copes with a null
// definition as far as the update needs, since the update calls it before testing for one.
bool GlaiveThrowEnd(RenID weapon, AbilityAssetKey ability, AbilityData*)
{
    MeleeWeaponComp* blade = WeaponOf(weapon);
    if (!blade)
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    blade->SetThrown(false);
    // The start made the bodies keyframed so the updates could place them by hand; here they go
    // back to the simulation before the weapon is handed over.
    if (PhysicsComp* physics = RenIsValid(weapon) ? PhysicsOf(weapon) : nullptr)
        physics->MakeAllDynamic();
    blade->StopColorTrail();
    const RenID thrower = blade->wielder;
    const bool player = GetPlayerDravn(thrower) != nullptr;
    const GlaiveThrowHooks& hooks = GetGlaiveThrowHooks();
    static const uint32_t kHand = NameCrc("rHand");
    if (hooks.giveBack)
        hooks.giveBack(thrower, weapon, player ? kHand : 0);
    PlayGlaiveCue(Int(def, kGlaiveCatchCueTag), VurorPower::Position(weapon));
    // The count is taken from the hit list, so this has to come before the list is cleared.
    if (player && hooks.killAccomplishment)
        hooks.killAccomplishment(thrower, 0x9A60C6C4, blade->CountHitCharacters());
    blade->ClearHitList();
    return true;
}

namespace {

// What one frame of a throw works with.
struct GlaiveFrame {
    MeleeWeaponComp* blade = nullptr;
    RenID weapon = 0, thrower = 0;
    CharacterComp* character = nullptr;
    const Ability* def = nullptr;
    AbilityData* data = nullptr;
    AbilityManager* manager = nullptr;
    // The frame is rebuilt on every update. What must last between frames lives in the ability
    // data (phase, timers, target) or on the weapon's component (hit list, sweep box). Here q is
    // the time since the slot started, and speed may still be scaled after BeginGlaiveFrame.
    float now = 0.0f, q = 0.0f, speed = 0.0f, spin = 0.0f, catchTime = 0.0f;
    int powerType = 0;
    AbilityAssetKey hitAbility;
    int hitCue = 0;

    void End() const
    {
        if (manager)
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
    }
    float Arc() const { return Float(def, kGlaiveArcHeightTag); }
    float ArcShare() const { return Float(def, kGlaiveArcFractionTag); }
    float Side() const { return Float(def, kGlaiveSideOffsetTag); }
    float SideShare() const { return Float(def, kGlaiveSideFractionTag); }
};

// Steps 1 to 3 of both updates; false without a melee weapon component.
bool BeginGlaiveFrame(GlaiveFrame& f, RenID weapon, AbilityData* data, const Ability* def)
{
    f.blade = WeaponOf(weapon);
    if (!f.blade)
        return false;
    f.weapon = weapon;
    // The timer slot runs on the weapon, so the thrower is found through the weapon's wielder.
    f.thrower = f.blade->wielder;
    f.character = FindCharacterComp(f.thrower);
    f.def = def;
    f.data = data;
    f.manager = AbilityManager::Get();
    f.now = gEngineGameTime;
    f.q = f.manager ? f.manager->GetTimerElapsedBySerial(uint32_t(data->timerSerial)) : 0.0f;
    f.powerType = Int(def, kGlaivePowerTypeTag);
    f.speed = Float(def, kGlaiveSpeedTag);
    f.spin = Float(def, kGlaiveSpinTag);
    f.catchTime = Float(def, kGlaiveCatchTimeTag);
    f.hitAbility = AbilityDefGetLinkedAbilityA(def);
    f.hitCue = Int(def, kGlaiveHitCueTag);
    return true;
}

// The target can be deleted while the blade is in the air, so a stored id has to be checked anew
// each frame.
bool TargetValid(const AbilityData* data) { return data->target != 0 && RenIsValid(data->target); }

// The first call's aim: the target's aim point (the given point without one) and the thrower's side axis.
void AimGlaive(GlaiveFrame& f)
{
    AbilityData* data = f.data;
    const Vec4 b = VurorPower::Aim(f.weapon, 0);
    if (TargetValid(data))
        data->position = VurorPower::Aim(data->target, f.weapon);
    // A first estimate of the flight time: 20 units at speed 10 give a leg of 2 s. FlyOut rewrites
    // the end each frame but keeps this start.
    Restart(data->timerB, f.now + (f.speed > 0.0f ? Length(Sub(data->position, b)) / f.speed : 0.0f));
    // The data's direction field holds the thrower's side axis from here on, not the flight
    // direction. It is taken once, so the curve does not swing round when the thrower turns during
    // the throw.
    data->direction = VurorPower::MatrixRow(f.thrower, 0, Vec4(1, 0, 0, 0));
}

void SweepGlaive(GlaiveFrame& f, bool playerRanks)
{
    AbilityAssetKey sweep;
    // CanUseWeaponThrow yields a number that picks which linked ability the sweep uses. With
    // playerRanks set, a player gets that ranked ability and others get linked ability D; without
    // it, the ranked one applies to players and AI alike. An empty key means no sweep, and then
    // the stored box is not updated either.
    const bool byRank = f.powerType == EVURORPOWERTYPE_GLAIVE_THROW && f.character;
    if (playerRanks && GetPlayerDravn(f.thrower))
        sweep = byRank ? AbilityDefGetLinkedAbilityByKind(f.def, f.character->CanUseWeaponThrow()) : AbilityAssetKey{};
    else if (playerRanks)
        sweep = AbilityDefGetLinkedAbilityD(f.def);
    else if (byRank)
        sweep = AbilityDefGetLinkedAbilityByKind(f.def, f.character->CanUseWeaponThrow());
    if (!sweep.IsEmpty())
        GlaiveThrowSweepHits(f.thrower, f.weapon, sweep, f.data);
}

// One frame of the way out; true on arrival, with the point aimed at and the blade's new place.
bool FlyOut(GlaiveFrame& f, bool limitHeight, Vec4& t, Vec4& p0, Vec4& p1)
{
    AbilityData* data = f.data;
    const Vec4 b = VurorPower::Aim(f.weapon, 0);
    // A live target is aimed at afresh each frame, so the blade follows it; without one the stored
    // point stays the goal.
    t = TargetValid(data) ? VurorPower::Aim(data->target, f.weapon) : data->position;
    if (limitHeight) {
        // The height is held near that of the point stored at the first call. With a limit of 2
        // and a stored height of 1, a target that rises to 5 is aimed at as if it were at 3.
        const float limit = Float(f.def, kGlaiveVerticalLimitTag);
        const float dy = t.y - data->position.y;
        if (std::fabs(dy) > limit)
            t.y = data->position.y + std::clamp(dy, -limit, limit);
    }
    Vec4 d = Sub(t, b);
    const float distance = Length(d);
    // The end moves with the distance still to go while the start stays fixed, which lets progress
    // reach 1 at the goal even if the target moves.
    data->timerB.endTime = f.now + (f.speed > 0.0f ? distance / f.speed : 0.0f);
    data->timerB.pausedAt = -1.0f;
    p0 = VurorPower::Position(f.weapon);
    GlaiveThrowMoveBlade(&d, f.weapon, data, f.def, f.spin, f.speed, distance, f.Arc(), f.ArcShare(), f.Side(),
                         f.SideShare(), false);
    p1 = VurorPower::Position(f.weapon);
    // Arrival is measured after the move. Since the callers test for a wall only when this is
    // false, a blade that arrives in this frame is not turned back by one.
    return Float(f.def, kGlaiveArrivalTag) > Length(Sub(t, p1));
}

// A wall between the frame's two places.
bool WallBetween(const GlaiveFrame& f, const Vec4& p0, const Vec4& p1, const char* tag)
{
    if (!CollisionSystem::GetWorld())
        return false;
    MorvekPhysics::CastInput ray;
    const float from[4] = {p0.x, p0.y, p0.z, 1.0f}, to[4] = {p1.x, p1.y, p1.z, 1.0f};
    ray.SetupInput(from, to, nullptr, MorvekCollisionFlags::kAllPhysical, kGlaiveFilter, false, tag);
    ray.flags |= 0x10000;
    MorvekPhysics::CastInput::IgnoreRen(f.weapon, ray, false);
    MorvekPhysics::CastInput::IgnoreRen(f.thrower, ray, false);
    // The target's own body would otherwise count as a wall just before the blade reaches it.
    if (f.data->target)
        MorvekPhysics::CastInput::IgnoreRen(f.data->target, ray, false);
    CollisionSystem::CollisionResult wall;
    wall.Reset();
    return CollisionSystem::RayCastClosest(ray, wall);
}

// How the way home differs between the plain throw and the impale.
struct HomeRules {
    // The defaults describe the plain throw; the impale overrides them before it calls FlyHome.
    bool pickCandidates = true;     // a new enemy near the path may be homed on
    float homingWindow = kGlaiveHomingTime;
    bool unitDirection = true;      // the direction is normalised before the blade moves
    bool catchTimerSpeed = true;    // the speed brings the blade home as the catch timer runs out
};

// One frame of the way home; true when the blade is within the catch distance.
bool FlyHome(GlaiveFrame& f, const HomeRules& rules)
{
    AbilityData* data = f.data;
    const Vec4 b = VurorPower::Aim(f.weapon, 0);
    // The catch point is worked out every frame, so the blade follows a thrower who moves.
    Vec4 d = Sub(CatchPoint(f.thrower, f.def), b);
    RenID candidate = 0;
    if (rules.pickCandidates) {
        GlaiveThrowFindTarget(&candidate, f.weapon, &d, Float(f.def, kGlaiveSearchRadiusTag), 10);
        if (candidate == 0)
            candidate = data->target;
        // An enemy already struck gives no pull this frame. Otherwise the choice is stored as the
        // target, so it is still pursued when a later search finds nobody.
        if (candidate != 0 && f.blade->IsInHitList(candidate))
            candidate = 0;
        else
            data->target = candidate;
    }
    // The pull fades with the time since the throw began. With a window of 1.5 s it is 0.5 at 0.75
    // s and zero from 1.5 s on, so a blade that turns home later flies straight back.
    const float w = 1.0f - std::clamp(f.q / rules.homingWindow, 0.0f, 1.0f);
    const float distance = Length(d);
    bool caught = true;
    if (distance > Float(f.def, kGlaiveCatchDistanceTag)) {
        caught = false;
        if (candidate != 0 && RenIsValid(candidate)) {
            const Vec4 e = Sub(VurorPower::Aim(candidate, f.weapon), b);
            // The whole vector to the enemy is added, not a unit one, so a distant enemy bends the
            // path more. The distance was taken before this and still means the straight way home.
            d.x += w * e.x, d.y += w * e.y, d.z += w * e.z;
            // The blade strikes within 1.5 units, or within the capsule radius where that is
            // smaller. The test compares squares, so no root is needed.
            float reach = 1.5f;
            if (const PhysicsComp* physics = PhysicsOf(candidate); physics && physics->HasCharacter())
                reach = std::min(reach, physics->capsuleRadius);
            if (e.x * e.x + e.y * e.y + e.z * e.z <= reach * reach) {
                AbilityData copy = HitCopy(*data);
                copy.target = candidate;
                const bool ok = ExecuteAbilityWithEffect(f.thrower, f.hitAbility, &copy);
                // The enemy is listed even when the ability fails, so it is not tried again; the
                // cue plays only on success. Clearing the stored target lets the next frame look
                // for another.
                f.blade->AddToHitList(candidate);
                data->target = 0;
                if (ok)
                    PlayGlaiveCue(f.hitCue, VurorPower::Position(f.weapon));
            }
        }
        data->timerB.endTime = f.now + (f.speed > 0.0f ? distance / f.speed : 0.0f);
        data->timerB.pausedAt = -1.0f;
        if (rules.unitDirection) {
            float unit[3];
            // GlaiveThrowMoveBlade normalises again, so what this step adds is the fallback: a
            // vector too short to normalise sends the blade straight up.
            if (!VintraMath::Vec3NormalizeSafe(unit, &d.x))
                unit[0] = 0.0f, unit[1] = 1.0f, unit[2] = 0.0f;
            d = Vec4(unit[0], unit[1], unit[2], 0.0f);
        }
        float speed = f.speed;
        // With 6 units to go and 0.3 s left on timer A the speed becomes 20, so the blade reaches
        // the hand as the timer runs out. Once the time is used up, the normal speed applies.
        if (rules.catchTimerSpeed && data->timerA.endTime - f.now > 0.0f)
            speed = distance / (data->timerA.endTime - f.now);
        // The side offset is negated, so the way home bows to the other side of the line and the
        // blade flies a loop instead of retracing its path.
        GlaiveThrowMoveBlade(&d, f.weapon, data, f.def, f.spin, speed, distance, f.Arc(), f.ArcShare(), -f.Side(),
                             f.SideShare(), true);
    }
    // Arms the catch once: after the restart CatchArmed is true, so the signal for the thrower's
    // catch is not written again. This comes after the move, so the catch timer sets the speed
    // from the next frame on.
    if (!CatchArmed(data->timerA, f.catchTime) && Float(f.def, kGlaiveArmDistanceTag) > distance) {
        Restart(data->timerA, f.now + f.catchTime);
        VurorPower::WriteIn(f.thrower, kIn_GlaiveThrowAtkReturn, true);
    }
    return caught;
}

// The slot ends once the armed catch timer ran out, after 10 s, or when caught.
void EndTest(const GlaiveFrame& f, bool caught)
{
    const AbilityData* data = f.data;
    const bool ranOut = CatchArmed(data->timerA, f.catchTime) && f.now >= data->timerA.endTime && data->timerA.pausedAt < 0.0f;
    if (ranOut || f.q >= kGlaiveLongestThrow || caught)
        f.End();
}

} // namespace

// The phase in the data steers the throw: 0 on the first call, 4 on the way home, and 2 on the
// final call, which gives the weapon back. Each frame sweeps for hits, moves the blade one step
// out or home, and then tests whether the slot should end.
bool AbilityGlaiveThrowUpdate(RenID weapon, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    GlaiveFrame f;
    if (!BeginGlaiveFrame(f, weapon, data, def))
        return false;
    // The final call is handled before the test for a definition, because the weapon must be given
    // back even when the definition is gone.
    if (data->phase == 2)
        return GlaiveThrowEnd(weapon, ability, data);
    if (!def) {
        // The definition is gone (a purged asset): the throw ends, and its final call gives the weapon back.
        f.End();
        return true;
    }
    if (f.powerType == EVURORPOWERTYPE_GLAIVE_THROW && f.character)
        f.speed = f.character->ScaleWeaponThrowSpeed(f.speed);
    if (data->phase == 0) {
        AimGlaive(f);
        const Vec4 forward = VurorPower::MatrixRow(f.thrower, 2, Vec4(0, 0, 1, 0));
        if (TargetValid(data) && Def::AttribMapGetBool(def->mAbilityAttribs, kGlaiveStraightTag) &&
            PushConeMissed(VurorPower::Aim(f.thrower, 0), data->position, forward, def)) {
            // Outside the aim cone: straight ahead, and the target dropped.
            const Vec4 b = VurorPower::Aim(weapon, 0);
            data->target = 0;
            // The new goal lies 10 units ahead of the blade, not of the thrower, so the leg is
            // timed for 10 units: 0.5 s at speed 20.
            data->position = Vec4(b.x + 10.0f * forward.x, b.y + 10.0f * forward.y, b.z + 10.0f * forward.z, 1.0f);
            Restart(data->timerB, f.now + (f.speed > 0.0f ? 10.0f / f.speed : 0.0f));
        }
    }
    // The sweep runs before the move, so it covers the stretch flown in the previous frame. The
    // box of the first frame only records where the sweep begins.
    SweepGlaive(f, true);
    bool caught = false;
    if (f.q < kGlaiveTurnHomeTime && data->phase != 4) {
        Vec4 t, p0, p1;
        if (FlyOut(f, true, t, p0, p1)) {
            if (TargetValid(data)) {
                Vec4 hit = Sub(t, VurorPower::Position(f.thrower));
                float unit[3];
                // A target at the thrower's own position gives no direction; the blade's z axis
                // stands in for it.
                if (!VintraMath::Vec3NormalizeSafe(unit, &hit.x)) {
                    const Vec4 row = VurorPower::MatrixRow(weapon, 2, Vec4(0, 0, 1, 0));
                    unit[0] = row.x, unit[1] = row.y, unit[2] = row.z;
                }
                data->hitLocation.position = t;
                data->hitLocation.direction = Vec4(unit[0], unit[1], unit[2], 0.0f);
                data->hitLocation.entity = data->target;
                data->hitLocation.set = true;
                const bool ok = ExecuteAbilityWithEffect(f.thrower, f.hitAbility, data);
                if (!f.blade->IsInHitList(data->target))
                    f.blade->AddToHitList(data->target);
                if (ok)
                    PlayGlaiveCue(f.hitCue, p1);
            }
            // Reaching a bare point turns the blade home as well. The restart sets progress back
            // to zero so that the bends begin anew, and clearing the target stops FlyHome from
            // pursuing the one just struck.
            data->phase = 4;
            Restart(data->timerB, f.now);
            data->target = 0;
        } else if (WallBetween(f, p0, p1, "AbilityGlaiveThrowUpdate")) {
            // A wall turns the blade home.
            Restart(data->timerB, f.now);
            data->phase = 4;
            data->target = 0;
        }
    } else {
        caught = FlyHome(f, HomeRules{});
    }
    EndTest(f, caught);
    return true;
}

// --- the impale ------------------------------------------------------------------

namespace {

constexpr uint32_t kImpaleHoldTag = 0x779D331E;
constexpr uint32_t kImpaleForceTag = 0x40987213;
constexpr uint32_t kImpaleReleaseForceTag = 0xA13A5CF8;
constexpr uint32_t kImpaleHookTag = 0x249CBBF6;
constexpr uint32_t kImpaleBoneNameTag = 0xC9290629;
constexpr uint32_t kThrownCueTag = 0xF6BB4CE3;
constexpr uint32_t kVictimBonesAttrib = 0x7D7452E7;      // definition: the victim's candidate bones
constexpr uint32_t kVictimImpaledBoneAttrib = 0xEF1262DA;   // int: the bone the blade sticks in, 0 none
constexpr uint32_t kVictimEndsGripAttrib = 0x46090249;      // bool: its death at impact ends the thrower's grip hold

uint32_t ApplyVurorBehavior()
{
    static const uint32_t crc = NameCrc("ApplyVuror_Plenk");
    return crc;
}

bool PhysicalAndDriving(const AnimationComp* animation)
{
    return animation && animation->HasPhysicalCharacter() && animation->IsBehaviorActiveAndDriving();
}

// A Ren without a game component yields 0, so the health tests in the impale treat it like a dead
// one.
float HealthOf(RenID ren)
{
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
    return game ? game->GetHealth() : 0.0f;
}

VfxComp* EffectsOf(RenID ren) { return FindVfxComp(ren); }

} // namespace

// The victim's own bone list comes first, and the definition's bone name serves a victim without
// one. An empty list falls back on its single name; otherwise the bone nearest the blade wins, and
// on a tie the earlier entry stays.
void ImpaleChooseBone(uint32_t* out, RenID victim, RenID weapon, const Ability* definition)
{
    const auto* bones = reinterpret_cast<const GlaiveThrowImpalePartListDef*>(RenAttribGet(victim, kVictimBonesAttrib, 0));
    if (!bones) {
        const char* name = definition ? Def::AttribMapGetString(definition->mAbilityAttribs, kImpaleBoneNameTag) : nullptr;
        *out = name ? NameCrc(name) : 0;
        return;
    }
    if (bones->mBoneNamesCount == 0) {
        *out = NameCrc(bones->mBoneName);
        return;
    }
    const Vec4 blade = VurorPower::Aim(weapon, 0);
    float nearest = 3.4028235e38f;
    for (uint32_t i = 0; i < bones->mBoneNamesCount; ++i) {
        const uint32_t crc = NameCrc(bones->mBoneNames[i].mBoneName);
        Vec4 at = VurorPower::Position(victim);
        GetBoneWorldPosition(at, victim, crc, nullptr);
        const float d = VintraMath::Vec3DistSqr(&at.x, &blade.x);
        if (d < nearest) {
            nearest = d;
            *out = crc;
        }
    }
}

// Uses the physical part of the bone if there is one and the Ren's own matrix otherwise. A false
// result leaves the output unwritten, so callers must test it before they read the matrix.
bool ImpaleGetBoneMatrix(RenID ren, VintraMath::Mat44* out, uint32_t bone)
{
    const Ren* record = RenIsValid(ren) ? RenGetRecord(ren) : nullptr;
    if (!record || !(record->flags & kRenFlagInWorld))
        return false;
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    if (!animation || !animation->HasPhysicalCharacter()) {
        const LocationComp* location = RenGetMatrix(ren);
        if (!location || (!PhysicsOf(ren) && !(gpDMMAffectorManager && gpDMMAffectorManager->GetDMMAffectorComp(ren))))
            return false;
        *out = location->matrix;
        // Without a physical character there is no part to ask, so the aim point replaces the
        // matrix's origin and the blade sits where it was aimed.
        const Vec4 aim = VurorPower::Aim(ren, 0);
        out->m[3][0] = aim.x, out->m[3][1] = aim.y, out->m[3][2] = aim.z;
        return true;
    }
    if (const MorvekPhysicsEntity_Base* part = animation->FindPhysicalPartByBone(bone)) {
        part->GetTransform(*out);
        return true;
    }
    const LocationComp* location = RenGetMatrix(ren);
    if (!location)
        return false;
    *out = location->matrix;   // the skeleton's bone pose is not kept on this side: the Ren's own matrix
    return true;
}

// Moves the matrix ahead by one frame of the body's motion, so the blade does not trail behind a
// moving victim. Only the position changes; for a body at rest the matrix stays as it was.
bool ImpaleLeadByVelocity(RenID ren, uint32_t bone, const float* base, VintraMath::Mat44* inout)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    Vec4 v(0, 0, 0, 0);
    bool body = false;
    if (animation && animation->HasPhysicalCharacter()) {
        if (const auto* part = dynamic_cast<const MorvekPhysicsEntity_Havok*>(animation->FindPhysicalPartByBone(bone))) {
            v = part->GetLinearVelocity();
            body = true;
        }
    } else if (const PhysicsComp* physics = PhysicsOf(ren); physics && physics->FirstBody()) {
        v = physics->GetVelocity();
        body = true;
    }
    if (!body)
        return gpDMMAffectorManager && gpDMMAffectorManager->GetDMMAffectorComp(ren);
    const float speedSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (speedSq > 1.1920929e-07f) {
        // The step comes to the frame time, so a velocity of 6 at 0.033 s moves the matrix by
        // about 0.2. The speed test above keeps the division away from zero.
        const float step = std::sqrt(speedSq) * gEngineFrameTime / std::sqrt(speedSq);
        inout->m[3][0] = base[0] + v.x * step;
        inout->m[3][1] = base[1] + v.y * step;
        inout->m[3][2] = base[2] + v.z * step;
    }
    return true;
}

// The direction should be a unit vector, since it is multiplied by the force. True means the Ren
// is in the world and a push was issued, not that the body moved.
bool ImpalePushRen(RenID ren, const Vec4* direction, uint32_t bone, float force)
{
    const Ren* record = RenIsValid(ren) ? RenGetRecord(ren) : nullptr;
    if (!record || !(record->flags & kRenFlagInWorld))
        return false;
    AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    const bool physical = animation && animation->HasPhysicalCharacter();
    if (physical && PhysicalAndDriving(animation)) {
        BehaviorData::ParameterOverrideData push;
        push.Clear();
        push.SetVector(0, direction->x * force, direction->y * force, direction->z * force);
        push.SetParamA(0, 1.0f);
        push.SetParamA(1, 0.0f);
        // The behaviour path names this bone itself and ignores the bone argument; only the
        // reaction below uses that, and only for a physical character.
        push.SetParamB(0, NameCrc("Spine2"));
        animation->StartBehavior(ApplyVurorBehavior(), &push, true, false);
        return true;
    }
    ApplyVurorReaction(ren, direction, force, 1.0f, 1.0f, physical ? 1.0f : -1.0f, physical ? bone : 0);
    return true;
}

bool StartGlaiveThrowImpale(RenID thrower, RenID weapon, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    MeleeWeaponComp* blade = WeaponOf(weapon);
    // A plain glaive throw may be aimed at a point, so it can start without a target; the other
    // power types need a live one.
    if (!blade || !data || (!RenIsValid(data->target) && Int(def, kGlaivePowerTypeTag) != EVURORPOWERTYPE_GLAIVE_THROW))
        return false;
    const GlaiveThrowHooks& hooks = GetGlaiveThrowHooks();
    // Releasing the weapon is the last thing that can refuse the throw before the weapon's state
    // is changed.
    if (!hooks.release || !hooks.release(thrower, weapon))
        return false;
    blade->SetOwnerRen(thrower);
    blade->StartColorTrail(100.0f);
    const int cue = Int(def, kThrownCueTag);
    if (cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueOnRen(uint32_t(cue), weapon, 0.0f, 0);
    if (PhysicsComp* physics = PhysicsOf(weapon)) {
        // The updates write the weapon's matrix themselves, so the simulation must not move it as
        // well. Setting the velocity to zero drops the motion it had in the hand.
        physics->MakeAllKeyframed();
        physics->SetVelocity(Vec4(0, 0, 0, 0), 0.0f);
    }
    blade->SetThrownCue(uint32_t(cue));
    blade->SetThrown(true);
    // Entries left from earlier use would make the sweeps and the homing pass over those Rens.
    blade->ClearHitList();
    data->phase = 3;
    AbilityManager* manager = AbilityManager::Get();
    // The slot is started on the weapon, so both callbacks receive the weapon as their Ren. A
    // serial of 0 means that no slot was started.
    return manager && manager->StartTimer(
                          weapon, ability, kNoFlagAttribute,
                          [](RenID w, AbilityAssetKey k, AbilityData* d) { AbilityGlaiveThrowImpaleUpdate(w, k, d); }, {},
                          -1.0f, data, [](RenID w, AbilityAssetKey k, AbilityData* d) { GlaiveThrowEnd(w, k, d); }) != 0;
}

bool AbilityStartGlaiveThrowImpale(RenID thrower, AbilityAssetKey ability, AbilityData* data)
{
    const PlayerDravn* player = GetPlayerDravn(thrower);
    const MeleeWeaponComp* blade = player ? player->mMeleeWeapon : nullptr;
    return blade && StartGlaiveThrowImpale(thrower, blade->weapon, ability, data);
}

// Differs from the player's start only in where the weapon comes from: the melee weapon in the
// AI's current slot, with 0 meaning none.
bool AbilityStartAIGlaiveThrowImpale(RenID thrower, AbilityAssetKey ability, AbilityData* data)
{
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(thrower) : nullptr;
    const RenID weapon = ai ? ai->weapons.GetMeleeWeapon(ai->weapons.currentSlot) : 0;
    return weapon != 0 && StartGlaiveThrowImpale(thrower, weapon, ability, data);
}

// Works like the plain throw's update with one more state. Phase 4 here means the blade is stuck
// in a victim and phase 5 that it flies home, whereas the plain throw uses 4 for the way home.
bool AbilityGlaiveThrowImpaleUpdate(RenID weapon, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    GlaiveFrame f;
    if (!BeginGlaiveFrame(f, weapon, data, def))
        return false;
    if (data->phase == 2) {
        if (AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(data->target) : nullptr)
            animation->StartBehavior(ApplyVurorBehavior(), nullptr, true, false);
        return GlaiveThrowEnd(weapon, ability, data);
    }
    if (!def) {
        f.End();
        return true;
    }
    const float hold = Float(def, kImpaleHoldTag);
    if (data->phase == 0) {
        AimGlaive(f);
        // Clears the bone recorded by an earlier impale, since 0 stands for none.
        if (TargetValid(data))
            RenAttribSetInt(data->target, kVictimImpaledBoneAttrib, 0);
    }
    uint32_t bone = 0;
    if (TargetValid(data))
        ImpaleChooseBone(&bone, data->target, weapon, def);
    // Phase 4 counts as returning although the blade may still be carried; the branch below sorts
    // that out. With a hold of 2 s, a blade that reaches nothing turns home at 5 s.
    const bool returning = f.q >= hold + kGlaiveTurnHomeTime || data->phase == 4 || data->phase == 5;
    SweepGlaive(f, false);
    bool caught = false;
    if (!returning) {
        const bool limit = f.powerType == EVURORPOWERTYPE_GLAIVE_THROW && f.character && f.character->CanUseWeaponThrow() > 2;
        Vec4 t, p0, p1;
        if (!FlyOut(f, limit, t, p0, p1)) {
            if (WallBetween(f, p0, p1, "AbilityGlaiveThrowImpaleUpdate")) {
                Restart(data->timerB, f.now);
                data->phase = 5;
                data->target = 0;
            }
        } else {
            // Phase 5 is set in advance, so an arrival that sticks in nobody sends the blade home:
            // no target, a raised shield, no bone matrix or a refused ability. Only a successful
            // impale changes it to 4.
            data->phase = 5;
            const RenID victim = data->target;
            const CharacterComp* victimCharacter = FindCharacterComp(victim);
            VintraMath::Mat44 m;
            if (TargetValid(data) && !(victimCharacter && victimCharacter->IsShieldActive()) &&
                ImpaleGetBoneMatrix(victim, &m, bone)) {
                // The side the blade enters by picks how it sits on the bone.
                Vec4 e = Sub(t, VurorPower::Position(f.thrower));
                float unit[3];
                if (!VintraMath::Vec3NormalizeSafe(unit, &e.x)) {
                    const Vec4 row = VurorPower::MatrixRow(weapon, 2, Vec4(0, 0, 1, 0));
                    unit[0] = row.x, unit[1] = row.y, unit[2] = row.z;
                }
                // Row 1 is the bone's long axis. Removing the part of the direction along it
                // leaves the side the blade comes from, which is then compared with the bone's
                // other two axes.
                float y[3] = {m.m[1][0], m.m[1][1], m.m[1][2]};
                VintraMath::Vec3NormalizeSafe(y, y);
                const float along = unit[0] * y[0] + unit[1] * y[1] + unit[2] * y[2];
                const float across[3] = {unit[0] - along * y[0], unit[1] - along * y[1], unit[2] - along * y[2]};
                const float a1 = std::fabs(VintraMath::Vec3SignedAngleXZ(across, m.m[0])) * 180.0f / VintraMath::kPi;
                const float a2 = std::fabs(VintraMath::Vec3SignedAngleXZ(across, m.m[2])) * 180.0f / VintraMath::kPi;
                // For a bone aligned with the world, flying along its x axis gives a1 = 0 and a2 =
                // 90 and so stores -90; against x stores 90, along z zero and against z 180. The
                // carrying code reads only whether the value is above zero.
                data->values[0] = a2 <= 45.0f ? -0.0f : a2 >= 135.0f ? 180.0f : a1 <= 45.0f ? -90.0f : a1 < 135.0f ? 0.0f : 90.0f;
                Vec4 push(unit[0], unit[1], unit[2], 0.0f);
                if (!VintraMath::Vec3NormalizeSafe(&push.x, &push.x))
                    push = Vec4(0, 1, 0, 0);
                // The bone is recorded on the victim, so the blade stays on it although the choice
                // above is made anew each frame and could name another.
                RenAttribSetInt(victim, kVictimImpaledBoneAttrib, int(bone));
                const bool ok = ExecuteAbilityWithEffect(f.thrower, f.hitAbility, data);
                // The blade also sticks when the ability fails, if the victim has no character
                // component or has no health left. Health is read after the ability has run, so a
                // kill by this impact counts.
                if (ok || !victimCharacter || HealthOf(victim) <= 0.0f) {
                    ImpalePushRen(victim, &push, bone, Float(def, kImpaleForceTag));
                    VurorPower::WriteIn(victim, kIn_Impaled, true);
                    if (VfxComp* effects = EffectsOf(weapon))
                        effects->StartHook(uint32_t(Int(def, kImpaleHookTag)));
                    if (f.hitCue != 0 && gpAudioManager)
                        gpAudioManager->PlayCueOnRen(uint32_t(f.hitCue), weapon, 0.0f, 0);
                    data->phase = 4;
                    if (HealthOf(victim) <= 0.0f && RenAttribGetBoolean(victim, kVictimEndsGripAttrib))
                        AbilityGripDropStart(f.thrower, AbilityAssetKey{}, nullptr);
                }
                if (!f.blade->IsInHitList(victim))
                    f.blade->AddToHitList(victim);
                f.blade->Refresh(true);
            }
            Restart(data->timerB, f.now);
        }
    } else {
        const Ren* victimRecord = data->target ? RenGetRecord(data->target) : nullptr;
        // A victim that has left the world is forgotten here, before its record, animation or bone
        // is used again.
        if (!victimRecord || !(victimRecord->flags & kRenFlagInWorld))
            data->target = 0;
        const AnimationComp* animation =
            data->target && gpAnimationManager ? gpAnimationManager->GetAnimationComp(data->target) : nullptr;
        // The blade stays in only while a behaviour drives the victim's physical body. With no
        // target the animation is null, so this also ends the carrying for a victim that is gone.
        if (data->phase == 4 && !PhysicalAndDriving(animation)) {
            data->phase = 5;
            f.blade->Refresh(false);
        }
        const uint32_t stuck = data->target ? uint32_t(RenAttribGetInt(data->target, kVictimImpaledBoneAttrib)) : 0u;
        VintraMath::Mat44 m;
        // The hold is counted from the throw, not from the impact: with a hold of 2 s and an
        // impact at 0.8 s the blade is carried for 1.2 s.
        if (f.q <= hold && data->target && data->phase != 5) {
            // Carried: the blade rides on the bone, on the side it went in by.
            Vec4 h;
            MeleeWeaponComp::GetThrownBladeExtents(h);
            const bool positive = data->values[0] > 0.0f;
            VintraMath::Mat44 place;
            static const float kXAxis[3] = {1.0f, 0.0f, 0.0f};
            VintraMath::Mat44SetRotation_UA(&place.m[0][0], positive ? VintraMath::kPi * 0.5f : -VintraMath::kPi * 0.5f, kXAxis);
            // The shift runs along the bone's z axis by half of h.y, away from the side of entry.
            // With h.y at 0.6 it is -0.3 for a positive stored side and 0.3 otherwise.
            place.m[3][0] = 0.0f, place.m[3][1] = 0.0f, place.m[3][2] = (positive ? -0.5f : 0.5f) * h.y, place.m[3][3] = 1.0f;
            if (ImpaleGetBoneMatrix(data->target, &m, stuck)) {
                VintraMath::Mat44 on;
                // The local placement comes first and the bone's matrix second, so the offset
                // turns with the bone.
                VintraMath::Mat44Mul(&on.m[0][0], &place.m[0][0], &m.m[0][0]);
                const float base[3] = {on.m[3][0], on.m[3][1], on.m[3][2]};
                ImpaleLeadByVelocity(data->target, stuck, base, &on);
                if (LocationComp* location = RenGetMatrix(weapon))
                    location->SetMatrix(on);
            }
            // Restarting each carried frame keeps the way home at zero progress until the blade is
            // free. The end test still runs, so the 10 s limit holds while the blade is carried.
            Restart(data->timerB, f.now);
            EndTest(f, false);
            return true;
        }
        if (data->target && (f.q > hold || data->phase == 5)) {
            // The blade tears free and pulls the body towards the thrower.
            if (VurorPower::InSet(data->target, kIn_Impaled))
                VurorPower::WriteIn(data->target, kIn_Impaled, false);
            if (VfxComp* effects = EffectsOf(weapon))
                effects->StopHook(uint32_t(Int(def, kImpaleHookTag)));
            // The pull happens once, because it moves the phase on to 5. If the bone matrix can't
            // be had, the phase stays 4 and the next frame tries again.
            if (data->phase == 4 && ImpaleGetBoneMatrix(data->target, &m, stuck)) {
                Vec4 pull = Sub(VurorPower::Aim(f.thrower, 0), Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f));
                VintraMath::Vec3NormalizeSafe(&pull.x, &pull.x);
                ImpalePushRen(data->target, &pull, stuck, Float(def, kImpaleReleaseForceTag));
                data->phase = 5;
                f.blade->Refresh(false);
            }
        }
        HomeRules rules;
        rules.pickCandidates = f.powerType == EVURORPOWERTYPE_GLAIVE_THROW;
        // Homing time is counted from the throw as well, so the hold is added to leave some pull
        // after the release. With a hold of 2 s and 2.5 s elapsed the weight is 1 - 2.5 / 3.5,
        // about 0.29.
        rules.homingWindow = hold + kGlaiveHomingTime;
        rules.unitDirection = false;
        rules.catchTimerSpeed = false;
        caught = FlyHome(f, rules);
    }
    EndTest(f, caught);
    return true;
}

} // namespace Morvek
