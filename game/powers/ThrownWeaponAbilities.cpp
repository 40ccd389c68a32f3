/*
 * Flies a thrown melee weapon out to its target and back to the thrower's hand. A throw releases
 * the weapon, makes its physics keyframed and starts an ability timer on the weapon, with
 * ThrownWeaponUpdate to steer it and ThrownWeaponCatch to undo the throw. The flight's state lives
 * in the timer's AbilityData: timerB times the current leg, timerA the final catch, and position
 * and direction define the plane the weapon weaves about. An AI can throw two weapons at once,
 * each knowing the other's timer serial, so that a hit by one turns both back.
 */
#include "game/powers/ThrownWeaponAbilities.h"

#include "fx/effects/TrailEffect.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/EventComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/powers/VurorPowerStarts.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;
using VurorPower::Int;

constexpr float kThrowPi = 3.14159265f;

// Looks up the ability's definition for as long as this object lives. def must stay declared
// before lock: members initialise in that order, and the other way round def's null initialiser
// would wipe what the lock had stored.
struct ThrowDef {
    explicit ThrowDef(const AbilityAssetKey& key) : lock(key, &def) {}
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

MeleeWeaponComp* ThrownBlade(RenID weapon)
{
    return gpMeleeWeaponManager && weapon != 0 ? gpMeleeWeaponManager->GetMeleeWeaponComp(weapon) : nullptr;
}

// Null for a weapon that no longer exists, so callers test the result before touching the bodies.
PhysicsComp* ThrownPhysics(RenID weapon)
{
    return gpPhysicsManager && RenIsValid(weapon) ? gpPhysicsManager->FindPhysicsComp(weapon) : nullptr;
}

AIComp* ThrowerAI(RenID thrower) { return gpAIManager ? gpAIManager->GetAIComp(thrower) : nullptr; }

float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const Vec4& v) { return std::sqrt(Dot(v, v)); }

// The leg from `from` to `to`: the data's point is its end, its direction
// the unit vector across it (the other side for an AI's second weapon).
void FlightPlane(RenID weapon, RenID thrower, AbilityData& data, const Vec4& from, const Vec4& to)
{
    data.position = to;
    const Vec4 d = VurorPower::Minus(to, from);
    // The leg turned a quarter about the up axis, with height ignored: a leg of (0, 0, 5) gives
    // (-5, 0, 0), then (-1, 0, 0). A vertical or zero leg has no such direction and falls back to
    // the x axis.
    Vec4 across(-d.z, 0.0f, d.x, 0.0f);
    if (!VurorPower::NormalizeSafe(across))
        across = Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    // Slot 1 gets the opposite side, so a pair thrown together weaves and curves as mirror images.
    if (const AIComp* ai = ThrowerAI(thrower); ai && ai->weapons.GetMeleeWeapon(1) == weapon)
        across = Vec4(-across.x, -across.y, -across.z, 0.0f);
    data.direction = across;
}

// The wielder's catch point in the world.
Vec4 CatchPoint(RenID thrower, const Ability* def)
{
    const float* local =
        def ? static_cast<const float*>(Def::AttribMapGetDef(def->mAbilityAttribs, Def::DT_VEC3, kThrowCatchPointAttrib))
            : nullptr;
    const LocationComp* location = RenIsValid(thrower) ? RenGetMatrix(thrower) : nullptr;
    if (!location)
        return VurorPower::Position(thrower);
    const float p[3] = {local ? local[0] : 0.0f, local ? local[1] : 0.0f, local ? local[2] : 0.0f};
    const VintraMath::Mat44& m = location->matrix;
    Vec4 out(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
    // Rows 0 to 2 of the matrix are the thrower's axes and row 3 its position, so the local offset
    // is carried along them. Without the attribute the offset is zero and the catch point is the
    // thrower's own position.
    for (int r = 0; r < 3; ++r) {
        out.x += p[r] * m.m[r][0];
        out.y += p[r] * m.m[r][1];
        out.z += p[r] * m.m[r][2];
    }
    return out;
}

// Shape of one leg as MoveWeapon needs it. length is the distance still to go, not the whole leg;
// liftFade and curveFade are fractions of the leg's time, compared with t.
struct Leg {
    float speed, length, lift, liftFade, curve, curveFade;
};

// One frame of flight: spun about the world up axis by the flight's time,
// tilted about the path, lifted and curved early in the leg, weaving across it.
void MoveWeapon(Vec4 dir, RenID weapon, AbilityData& data, const Ability* def, float elapsed, const Leg& leg)
{
    if (!VurorPower::NormalizeSafe(dir))
        dir = Vec4(0, 1, 0, 0);
    const LocationComp* location = RenGetMatrix(weapon);
    Ren* record = RenGetRecord(weapon);
    if (!location || !record)
        return;
    const Vec4 p(location->matrix.m[3][0], location->matrix.m[3][1], location->matrix.m[3][2], 1.0f);
    const float now = gEngineGameTime;
    const AbilityGameTimer& legTimer = data.timerB;
    const float span = legTimer.endTime - legTimer.startTime;
    // Share of the leg's time that has passed. A leg with no duration counts as finished, which
    // also avoids dividing by zero.
    const float t = span > 0.0f ? (now - legTimer.startTime) / span : 1.0f;
    const float up[3] = {0.0f, 1.0f, 0.0f};
    VintraMath::Mat44 m;
    // The spin attribute is in radians per second, since it goes in unconverted, while the tilt
    // below is in degrees.
    VintraMath::Mat44SetRotation_UA(&m.m[0][0], elapsed * Float(def, kThrowSpinAttrib), up);
    const float tilt = Float(def, kThrowTiltAttrib);
    const float degrees = t >= Float(def, kThrowTiltSwitchAttrib) ? tilt - t : tilt * t;
    VintraMath::Mat44 r;
    VintraMath::Mat44SetRotation_UA(&r.m[0][0], degrees * kThrowPi / 180.0f, &dir.x);
    VintraMath::Mat44Mul(&m.m[0][0], &m.m[0][0], &r.m[0][0]);
    // The lift fades linearly: with lift 2 and liftFade 0.25 it adds 2 at t = 0, 1 at t = 0.125
    // and nothing from 0.25 on. dir is not normalised again, so lift and curve add to the speed
    // instead of only bending the path.
    if (t < leg.liftFade && leg.liftFade > 0.0f)
        dir.y += (leg.liftFade - t) * leg.lift / leg.liftFade;
    if (t < leg.curveFade && leg.curveFade > 0.0f) {
        const float k = (leg.curveFade - t) * leg.curve / leg.curveFade;
        dir = Vec4(dir.x + data.direction.x * k, dir.y + data.direction.y * k, dir.z + data.direction.z * k, 0.0f);
    }
    // Signed distance of the weapon from the flight plane. Subtracting it in w cancels the present
    // offset, so the sine sets the sideways position outright rather than adding up from frame to
    // frame. The sine repeats every half second.
    const float across = Dot(VurorPower::Minus(p, data.position), data.direction);
    const float w = kThrowWeaveAmplitude * std::sin(4.0f * kThrowPi * (now - legTimer.startTime + data.values[0])) - across;
    // Capped by the distance left so that a long frame can't overshoot: speed 20 over 0.05 s would
    // move 1, but with 0.4 to go it moves 0.4.
    const float step = std::min(leg.speed * gEngineFrameTime, leg.length);
    m.m[3][0] = p.x + data.direction.x * w + dir.x * step;
    m.m[3][1] = p.y + data.direction.y * w + dir.y * step;
    m.m[3][2] = p.z + data.direction.z * w + dir.z * step;
    m.m[3][3] = 1.0f;
    RenRecordSetMatrix(record, m);
}

bool Live(RenID ren) { return VurorPower::Live(ren); }

} // namespace

// Returns the serial of the flight's timer, 0 when there is no weapon or no timer started, or -1
// when the release hook is absent or refuses. Nothing on the weapon has been changed here when it
// returns -1.
int ThrowMeleeWeapon(RenID thrower, RenID weapon, AbilityAssetKey ability, AbilityData* data)
{
    if (weapon == 0)
        return 0;
    const ThrowDef d(ability);
    const GlaiveThrowHooks& hooks = GetGlaiveThrowHooks();
    if (!hooks.release || !hooks.release(thrower, weapon))
        return -1;
    MeleeWeaponComp* blade = ThrownBlade(weapon);
    if (blade)
        blade->StartColorTrail(100.0f);
    const uint32_t cue = uint32_t(Int(d.def, kThrowLoopCueAttrib));
    if (cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueOnRen(cue, weapon, 1.0f, 0);
    // The flight sets the weapon's matrix directly, so its bodies are keyframed and stopped first;
    // ThrownWeaponCatch makes them dynamic again.
    if (PhysicsComp* physics = ThrownPhysics(weapon)) {
        physics->MakeAllKeyframed();
        physics->StopAllBodies();
    }
    AbilityData local;
    AbilityData& record = data ? *data : local;
    if (blade) {
        blade->SetOwnerRen(thrower);
        blade->SetThrownCue(cue);
        blade->SetForcedOn(true);
        // Clear first, then add the target. The target's own hit comes from the linked ability
        // when the weapon arrives, not from the blade touching it.
        blade->ClearHitList();
        if (Live(record.target))
            blade->AddToHitList(record.target);
    }
    AbilityManager* abilities = AbilityManager::Get();
    const uint32_t serial = abilities ? abilities->StartTimer(weapon, ability, kNoFlagAttribute, ThrownWeaponUpdate,
                                                              AbilityAssetKey(), -1.0f, &record, ThrownWeaponCatch)
                                      : 0;
    if (serial == 0)   // nothing would ever fly it back: it is caught at once
        ThrownWeaponCatch(weapon, ability, &record);
    return int(serial);
}

bool AbilityThrowMeleeWeapon(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const PlayerDravn* player = GetPlayerDravn(owner);
    const RenID weapon = player && player->mMeleeWeapon ? player->mMeleeWeapon->weapon : 0;
    return ThrowMeleeWeapon(owner, weapon, ability, data) > 0;
}

// Throws the weapons in both slots with the same ability and data. An empty slot gives 0 and does
// not by itself fail the throw.
bool AbilityAIThrowMeleeWeapons(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const AIComp* ai = ThrowerAI(owner);
    if (!ai)
        return false;
    const RenID first = ai->weapons.GetMeleeWeapon(0), second = ai->weapons.GetMeleeWeapon(1);
    const int a = ThrowMeleeWeapon(owner, first, ability, data);
    const int b = ThrowMeleeWeapon(owner, second, ability, data);
    if (a == -1 || b == -1)
        return false;
    // Keeps the pair from colliding with each other in flight; the catch clears the ignored list.
    if (PhysicsComp* physics = ThrownPhysics(first))
        physics->AddIgnoredRen(second, 3);
    AbilityManager* abilities = AbilityManager::Get();
    AbilityTimer* one = abilities && a > 0 ? abilities->FindTimerBySerial(uint32_t(a)) : nullptr;
    AbilityTimer* two = abilities && b > 0 ? abilities->FindTimerBySerial(uint32_t(b)) : nullptr;
    // Despite its name, linkedRen holds the partner's timer serial here, with 0 for no partner. It
    // goes into each timer's own data, since the two flights need different values.
    if (one)
        one->data.linkedRen = RenID(b > 0 ? b : 0);
    if (two)
        two->data.linkedRen = RenID(a > 0 ? a : 0);
    // A weapon that was there but found no timer is back in the hand: the throw failed.
    return !(first != 0 && a == 0) && !(second != 0 && b == 0);
}

// Steers one weapon for one frame. Phase 0 sets up the outward leg, kThrowBackPhase means it is
// returning, and phase 2 catches it at once. Without a weapon component nothing is done.
void ThrownWeaponUpdate(RenID weapon, AbilityAssetKey ability, AbilityData* data)
{
    MeleeWeaponComp* blade = ThrownBlade(weapon);
    if (!blade)
        return;
    const ThrowDef d(ability);
    const RenID thrower = blade->wielder;
    float out = Float(d.def, kThrowSpeedAttrib), back = out;
    const int powerType = d.def ? int(Def::AttribMapGetValue(d.def->mAbilityAttribs, kThrowPowerTypeAttrib)) : 0;
    if (powerType == 2)
        if (const CharacterComp* character = FindCharacterComp(thrower)) {
            out = character->ScaleWeaponThrowSpeed(out);
            back = character->ScaleWeaponThrowSpeed(back);
        }
    if (data->phase == 2) {
        ThrownWeaponCatch(weapon, ability, data);
        return;
    }
    const float now = gEngineGameTime;
    AbilityManager* abilities = AbilityManager::Get();
    if (data->phase == 0) {
        // A live target replaces the point given in the data; with no live target the weapon flies
        // to that point as supplied.
        if (Live(data->target))
            data->position = VurorPower::Aim(data->target, weapon);
        const Vec4 from = VurorPower::Aim(weapon, 0);
        // Leg time is distance over speed: 12 units at speed 24 end 0.5 s from now. A speed of
        // zero or less gives an empty leg rather than a division by zero.
        data->timerB = {now + (out > 0.0f ? Length(VurorPower::Minus(data->position, from)) / out : 0.0f), now, -1.0f};
        FlightPlane(weapon, thrower, *data, from, data->position);
        const float s = Dot(VurorPower::Minus(from, data->position), data->direction);
        // Solves the weave's sine for the starting offset, so that the weapon doesn't jump
        // sideways as it sets off. An offset of half the amplitude gives asin(0.5) / 4 pi, or 1/24
        // s. The clamp keeps asin from returning NaN. It needs the plane that FlightPlane has just
        // set.
        data->values[0] = std::asin(std::clamp(s / kThrowWeaveAmplitude, -1.0f, 1.0f)) / (4.0f * kThrowPi);
    }
    const float elapsed = abilities ? abilities->GetTimerElapsedBySerial(uint32_t(data->timerSerial)) : 0.0f;
    const float catchTime = Float(d.def, kThrowCatchTimeAttrib);
    const float lift = Float(d.def, kThrowLiftAttrib), liftFade = Float(d.def, kThrowLiftFadeAttrib);
    const float curve = Float(d.def, kThrowCurveAttrib), curveFade = Float(d.def, kThrowCurveFadeAttrib);
    // The time limit brings back a weapon that has not reached its target, so a return doesn't
    // depend on a hit.
    if (elapsed >= kThrowTurnBackTime || data->phase == kThrowBackPhase) {
        // Worked out afresh each frame, so the weapon follows a thrower who moves or turns.
        const Vec4 v = VurorPower::Minus(CatchPoint(thrower, d.def), VurorPower::Aim(weapon, 0));
        const float dist = Length(v);
        const float nearA = Float(d.def, kThrowCatchNearAttrib), nearB = Float(d.def, kThrowCatchStopAttrib);
        // The smaller distance stops the movement and nearA starts the catch, so the weapon may
        // still be closing in while the catch runs.
        if (dist > std::min(nearA, nearB)) {
            data->timerB.endTime = now + (back > 0.0f ? dist / back : 0.0f);
            data->timerB.pausedAt = -1.0f;
            Vec4 dir = Dot(v, v) < 1.1920929e-7f ? Vec4(0, 1, 0, 0) : v;
            VurorPower::NormalizeSafe(dir);
            // While timerA is running, the speed is set to arrive just as it ends: 2 units with
            // 0.25 s left means 8 units per second.
            if (data->timerA.endTime - now > 0.0f)
                back = dist / (data->timerA.endTime - now);
            // After a turn at the target, FlightPlane has reversed the across vector along with
            // the leg. Negating the curve as well makes the weapon bow to the same side of the
            // world as on the way out.
            MoveWeapon(dir, weapon, *data, d.def, elapsed, {back, dist, lift, liftFade, -curve, curveFade});
        }
        // A timerA span equal to the catch time marks a catch already begun, so the timer and the
        // thrower's event are set only once. The tolerance absorbs float rounding in the
        // subtraction.
        if (std::fabs(data->timerA.endTime - data->timerA.startTime - catchTime) >= 0.001f && dist < nearA) {
            data->timerA = {now + catchTime, now, -1.0f};
            if (EventComp* events = EventsOf(thrower))
                events->SetEvent(kThrowCatchEvent, true, EventComp::kHeld);
        }
    } else {
        Vec4 aim = Live(data->target) ? VurorPower::Aim(data->target, weapon) : data->position;
        const float limit = Float(d.def, kThrowHeightLimitAttrib);
        // Homing may change height only within the limit around the stored point: with that at y 1
        // and a limit of 2, a target at y 5 is aimed at as y 3.
        if (std::fabs(aim.y - data->position.y) > limit)
            aim.y = data->position.y + (aim.y > data->position.y ? limit : -limit);
        const Vec4 v = VurorPower::Minus(aim, VurorPower::Aim(weapon, 0));
        const float dist = Length(v);
        data->timerB.endTime = now + (out > 0.0f ? dist / out : 0.0f);
        data->timerB.pausedAt = -1.0f;
        if (dist <= kThrowArrival) {
            if (Live(data->target)) {
                const bool hit = ExecuteAbilityWithEffect(thrower, AbilityDefGetLinkedAbilityA(d.def), data);
                if (!blade->IsInHitList(data->target))
                    blade->AddToHitList(data->target);
                if (const uint32_t cue = uint32_t(Int(d.def, kThrowHitCueAttrib)); hit && cue != 0 && gpAudioManager)
                    gpAudioManager->PlayCueOnRen(cue, weapon, 1.0f, 0);
                AbilityTimer* partner = abilities && data->linkedRen != 0 ? abilities->FindTimerBySerial(data->linkedRen)
                                                                           : nullptr;
                // A hit on a live target also sends the partner home, unless it is already
                // returning. Its plane, leg timer and target are reset just as this weapon's are
                // below.
                if (partner && partner->data.phase != kThrowBackPhase) {
                    FlightPlane(partner->owner, thrower, partner->data, VurorPower::Position(partner->owner),
                                VurorPower::Position(thrower));
                    partner->data.phase = kThrowBackPhase;
                    partner->data.timerB = {now, now, -1.0f};
                    partner->data.target = 0;
                }
            }
            // Reaching the point turns the weapon back even when no live target is there to
            // strike. The weapon doesn't move this frame; the next update works out the leg's end
            // time.
            data->phase = kThrowBackPhase;
            FlightPlane(weapon, thrower, *data, VurorPower::Aim(weapon, 0), VurorPower::Position(thrower));
            data->timerB = {now, now, -1.0f};
            data->target = 0;
        } else {
            MoveWeapon(v, weapon, *data, d.def, elapsed, {out, dist, lift, liftFade, curve, curveFade});
        }
    }
    const AbilityGameTimer& c = data->timerA;
    // The catch is complete once timerA carries the catch span, has run out and is not paused, a
    // negative pausedAt meaning running. The longest flight time ends the timer even if the weapon
    // never gets near the hand.
    const bool caught = std::fabs(c.endTime - c.startTime - catchTime) < 0.001f && c.endTime <= now && c.pausedAt < 0.0f;
    if ((caught || elapsed >= kThrowLongestFlight) && abilities)
        abilities->EndTimerBySerial(uint32_t(data->timerSerial));
}

// Undoes what ThrowMeleeWeapon set up and hands the weapon back. It is reached through the timer,
// from phase 2 of the update, or straight from the throw when no timer started, so it must not
// rely on any flight having happened.
void ThrownWeaponCatch(RenID weapon, AbilityAssetKey ability, AbilityData*)
{
    MeleeWeaponComp* blade = ThrownBlade(weapon);
    if (!blade)
        return;
    const ThrowDef d(ability);
    if (PhysicsComp* physics = ThrownPhysics(weapon)) {
        physics->MakeAllDynamic();
        physics->ClearIgnoredRens();
    }
    blade->StopColorTrail();
    if (blade->trail) {
        const int points = MeleeWeaponComp::TrailPointCount(40.0f, blade->trail->resolution);
        blade->trail->segmentCount = points;
        blade->trail->workingSegmentCount = points;
    }
    const RenID thrower = blade->wielder;
    static const uint32_t kHand = NameCrc("rHand");
    // Only a PlayerDravn names the hand to return to; for other throwers the hook gets 0.
    if (const GlaiveThrowHooks& hooks = GetGlaiveThrowHooks(); hooks.giveBack)
        hooks.giveBack(thrower, weapon, GetPlayerDravn(thrower) ? kHand : 0);
    blade->ClearHitList();
    // Played at a position, not attached to the weapon as the loop and hit cues are.
    if (const uint32_t cue = uint32_t(Int(d.def, kThrowCatchCueAttrib)); cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(cue, VurorPower::Position(weapon), 1.0f);
    blade->SetForcedOn(false);
}

// Ties the player's throw and the AI's two-weapon throw to their ability function ids.
void RegisterThrownWeaponAbilities()
{
    RegisterAbilityStart(ABILITYFUNC_TONFA_THROW, AbilityThrowMeleeWeapon);
    RegisterAbilityStart(ABILITYFUNC_AI_TONFA_THROW, AbilityAIThrowMeleeWeapons);
}

} // namespace Morvek
