// The area push damage (also the first half of the electric push), the
// push that ends the three-hit combo, and the dash push that sweeps the
// dasher's path each frame and hits each Ren it meets once per dash.
#include "game/powers/PushPowers.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "fx/effects/VfxManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/powers/VurorPowerStarts.h"
#include "physics/CollisionSystem.h"
#include "simulation/destruction/DMMManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <bit>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;
using VurorPower::Int;
using VurorPower::Bool;

// Runs three attacks that gather victims and hand them to PushAbilityTarget, which works out the
// force. The area attack and the combo push ask AbilityGetEffectTargets for victims and push them
// within one call, each with a copy of the running record. The dash instead starts a timer whose
// update sweeps a sphere every frame, keeping the last position and the Rens already hit in the
// timer's record. Damage comes before the push in the area attack and the dash, because its result
// decides whether a victim is pushed at all.
constexpr int kPowerPush = 3;
constexpr int kPowerRepulse = 6;
constexpr int kDashPushHits = 10;
constexpr uint32_t kDashPushTypeMask = 4543;
constexpr uint32_t kDashPushFilter = 182;
constexpr float kDashDegToRad = 0.017453292f;

// Without a character the rank falls back to 1, which keeps the rank gates below (push rank 5,
// repulse rank 3) closed.
int DamagePushRank(const CharacterComp* character) { return character ? character->GetVurorPushRank() : 1; }
int DamageRepulseRank(const CharacterComp* character) { return character ? character->GetVurorRepulseRank() : 1; }

void DamageSendPush(RenID victim, RenID from, const char* kind)
{
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(MsgNotifyVurorPush(NameCrc(kind)), victim, from);
}

// A push of the target record's Ren: the running data with that Ren as target.
bool DamagePushRecord(RenID owner, AbilityAssetKey ability, const AbilityData* data, RenID victim)
{
    // Working on a copy keeps the caller's target intact while a loop goes through many victims.
    // The other values travel along, and PushAbilityTarget reads its falloff inputs from values[1]
    // and values[2] of this copy.
    AbilityData copy = data ? *data : AbilityData();
    copy.target = victim;
    return PushAbilityTarget(owner, ability, &copy);
}

} // namespace

// Goes through the targets one by one: fills the record for the victim, applies damage, then
// decides from the damage result and the health left whether to push, play the kill effect and
// start the follow-up. Returns true if at least one victim took damage, whether or not anything
// was pushed.
bool AbilityVurorPushDamageStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!data)
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const int kind = Int(def, PushAttrib::kKind);
    const CharacterComp* character = FindCharacterComp(owner);
    // The character's push damage multiplier counts for kind 3 alone; a repulse or any other kind
    // deals its computed damage unscaled.
    const float m = character && kind == kPowerPush ? character->powerMultipliers[kPushDamage] : 1.0f;
    // The upper force doubles as a switch: at 0 or below, the loop still deals damage and sends
    // messages, but does no push, kill effect or follow-up.
    const float strength = Float(def, PushAttrib::kForceMax);
    const AbilityAssetKey followUp = AbilityDefGetLinkedAbilityA(def);
    AbilityEffectTarget targets[kAbilityEffectTargetsMax];
    const int count = AbilityGetEffectTargets(owner, data->target, targets, kAbilityEffectTargetsMax, ability);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const RenID victim = targets[i].ren;
        // The id's bits are stored unchanged in a float slot, so a reader has to bit_cast them
        // back; a numeric conversion would give a different id. The same goes for the user word in
        // the next slot.
        data->impulse[0] = std::bit_cast<float>(victim);
        data->impulse[1] = std::bit_cast<float>(targets[i].userWord);
        data->impulse[2] = targets[i].distance;
        // This has to be set afresh for each victim before AbilityApplyDamage gets the record, or
        // the previous victim's distance and damage would carry over.
        data->damageScale = ComputeAbilityDamage(owner, victim, targets[i].distance, ability) * m;
        VurorPower::WriteIn(victim, kPushVictimEvent, true);
        const bool damaged = AbilityApplyDamage(owner, ability, data);
        any = any || damaged;
        const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(victim) : nullptr;
        const GameComp* game = gpGameManager && VurorPower::Live(victim) ? gpGameManager->FindGameComp(victim) : nullptr;
        // Health is read after the damage, so a victim killed by this very hit already counts as
        // dead. A Ren without a GameComp never does.
        const bool dead = game && !(game->GetHealth() > 0.0f);
        // A living, animated victim that took no damage is left alone. An undamaged Ren without an
        // AnimationComp, or one already dead, is still pushed as long as the ability has force.
        const bool pass = (!damaged && animation && !dead) || !(strength > 0.0f);
        if (!pass) {
            if (dead && damaged) {
                // From repulse rank 3 a kill gets the effect in place of the shove. At ranks 1 and
                // 2 the body may be shoved but gets no effect, while for kinds other than repulse
                // both can happen.
                const bool repulseKill = kind == kPowerRepulse && DamageRepulseRank(character) > 2;
                if (Bool(def, PushAttrib::kPushBodies) && !repulseKill)
                    DamagePushRecord(owner, ability, data, victim);
                // The kill effect plays over the body, at each of its limbs'
                // bones. The body is not sent back to its pool here: it falls
                // and lies as any other killed body does, and its corpse's own
                // stay and fade end it (a body gone the frame after the push
                // cut its death's fall and cry short).
                if ((kind != kPowerRepulse || repulseKill) && gpVfxManager)
                    if (const int effect = Int(def, PushAttrib::kKillEffect); effect != 0)
                        gpVfxManager->TriggerDisintegrate(victim, uint32_t(effect));
            } else {
                // Reached by damaged victims still alive, and by undamaged ones that are dead or
                // have no AnimationComp.
                DamagePushRecord(owner, ability, data, victim);
            }
            // A plain push needs rank 5 for its linked ability; other kinds run it whenever one is
            // set. It runs once per victim that was not passed over, with the record still holding
            // that victim's impulse values and damage.
            if (!followUp.IsEmpty() && (kind != kPowerPush || DamagePushRank(character) >= 5))
                ExecuteAbilityWithEffect(owner, followUp, data);
        }
        // Victims that were passed over get the message too. Live is asked again here because the
        // damage and the follow-up have run since the last check.
        if (VurorPower::Live(victim))
            DamageSendPush(victim, owner, kind == kPowerPush ? "Push" : kind == kPowerRepulse ? "Repulse" : "None");
    }
    return any;
}

// Pushes every target found and deals no damage itself. The result is that of the last push in the
// list, and false when the list is empty.
bool AbilityPushAtkAAABStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // As the push attack after two strikes does, the push after three
    // remembers its target, whom the hold of the chain's next steps grips.
    if (CharacterComp* character = FindCharacterComp(owner))
        character->comboTarget = data ? data->target : 0;
    AbilityEffectTarget targets[kAbilityEffectTargetsMax];
    const int count = AbilityGetEffectTargets(owner, 0, targets, kAbilityEffectTargetsMax, ability);
    bool last = false;
    for (int i = 0; i < count; ++i)
        last = DamagePushRecord(owner, ability, data, targets[i].ren);
    // The timers end only after the pushes, since PushAbilityTarget reads this ability's elapsed
    // time to work out the charge bonus.
    if (AbilityManager* manager = AbilityManager::Get())
        manager->EndTimers(owner, ability);
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (const int cue = Int(def, PushAttrib::kCue); cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueOnRen(uint32_t(cue), owner, 1.0f, 0);
    if (PlayerDravn* player = GetPlayerDravn(owner))
        player->TryStartPayoffCamera(data ? data->target : 0, 0);
    return last;
}

// Prepares the record that AbilityDashPushUpdate works on and starts its timer. The return value
// tells whether the timer started, not whether anything was hit.
bool AbilityDashPushStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityData dash = data ? *data : AbilityData();
    // The incoming record may carry Rens from earlier use; left in the list, they would be skipped
    // by this dash.
    dash.ClearHitRens();
    // The first sweep starts from this position, so it must be set before the timer runs.
    dash.position = VurorPower::Position(owner);
    if (PlayerDravn* player = GetPlayerDravn(owner)) {
        const Ability* def = nullptr;
        const AutoLockAbilityKeyDef lock(ability, &def);
        player->mDashPushDuration = Float(def, PushAttrib::kDuration);
        player->mDashPushDistance = Float(def, PushAttrib::kDashDistance);
    }
    AbilityManager* manager = AbilityManager::Get();
    return manager && manager->StartTimer(owner, ability, kNoFlagAttribute, AbilityDashPushUpdate, AbilityAssetKey(),
                                          -1.0f, &dash, nullptr) != 0;
}

// One frame of the dash: checks whether it is over, sweeps from the stored position to the current
// one, then damages and pushes each new Ren. The timer is ended by its serial, so the call names
// this one dash and not every timer of the ability.
void AbilityDashPushUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!data)
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    // In this phase nothing is swept or hit; the hit list is emptied and the update returns.
    if (data->phase == 2) {
        data->ClearHitRens();
        return;
    }
    AbilityManager* manager = AbilityManager::Get();
    if (!manager)
        return;
    const uint32_t serial = uint32_t(data->timerSerial);
    // An owner without an event target ends the dash quietly, before anything is written to it.
    if (!EventsOf(owner)) {
        manager->EndTimerBySerial(serial);
        return;
    }
    // The end event is written before the timer ends, and only on this path. A frame whose elapsed
    // time equals the duration exactly still sweeps.
    if (manager->GetTimerElapsedBySerial(serial) > Float(def, PushAttrib::kDuration)) {
        VurorPower::WriteIn(owner, kDashPushEndEvent, true);
        manager->EndTimerBySerial(serial);
        return;
    }
    // The sweep runs from where the dasher stood last frame to where it stands now.
    const float radius = Float(def, PushAttrib::kDashRadius);
    const float local[3] = {Float(def, PushAttrib::kDashOffset[0]), Float(def, PushAttrib::kDashOffset[1]),
                            Float(def, PushAttrib::kDashOffset[2])};
    Vec4 offset(0, 0, 0, 0);
    for (int row = 0; row < 3; ++row) {
        // Turns the offset from the dasher's own axes into world axes. With offset (0, 1, 2), an
        // up row of (0, 1, 0) and a forward row of (1, 0, 0), the result is (2, 1, 0).
        const Vec4 axis = VurorPower::MatrixRow(owner, row, Vec4(row == 0, row == 1, row == 2, 0));
        offset.x += axis.x * local[row];
        offset.y += axis.y * local[row];
        offset.z += axis.z * local[row];
    }
    const Vec4 now = VurorPower::Position(owner);
    // Both ends use the current frame's offset, so turning on the spot does not lengthen the
    // sweep.
    const Vec4 start(data->position.x + offset.x, data->position.y + offset.y, data->position.z + offset.z, 1.0f);
    const Vec4 end(now.x + offset.x, now.y + offset.y, now.z + offset.z, 1.0f);
    // Stored only after the start point was taken from the old value; done earlier, every sweep
    // would have zero length.
    data->position = now;
    const Vec4 forward = VurorPower::MatrixRow(owner, 2, Vec4(0, 0, 1, 0));
    // The destruction impact is applied each frame at the sweep's end, whether or not the cast
    // below finds anything.
    if (gpDMMManager)
        gpDMMManager->DMMApplyConeImpact(Float(def, PushAttrib::kDashImpact), &forward.x, &end.x,
                                         Float(def, PushAttrib::kDashConeAngle) * kDashDegToRad, radius, 0.0f, -1, false,
                                         false, false, false, true, 0);
    MorvekPhysics::CastInput input;
    input.SetupInput(&start.x, &end.x, nullptr, kDashPushTypeMask, kDashPushFilter, false, "AbilityDashPushUpdate");
    // Without this the sphere, which starts at the dasher, could report the dasher as a hit.
    MorvekPhysics::CastInput::IgnoreRen(owner, input, false);
    CollisionSystem::CollisionResult hits[kDashPushHits];
    const unsigned found = CollisionSystem::SphereCastAll(input, radius, hits, kDashPushHits);
    // The hit direction follows the actual movement. A dasher that has not moved since the last
    // frame gives no direction, so the facing is used.
    Vec4 along = VurorPower::Minus(end, start);
    if (!VurorPower::NormalizeSafe(along))
        along = forward;
    const AbilityAssetKey characterPush = AbilityDefGetLinkedAbilityA(def);
    for (unsigned i = 0; i < found; ++i) {
        const CollisionSystem::CollisionResult& hit = hits[i];
        const RenID ren = hit.ren ? hit.ren->renID : RenID(0);
        // Skips results with neither entity nor character, results without an id, and Rens already
        // struck. Two results for one Ren in the same sweep also count once, as the list grows
        // inside this loop.
        if ((!hit.entity && !hit.character) || ren == 0 || data->HasHitRen(ren))
            continue;
        AbilityData struck;
        struck.target = ren;
        struck.hitLocation.position = hit.contactPoint;
        struck.hitLocation.direction = along;
        struck.hitLocation.normal = hit.normal;
        struck.hitLocation.entity = ren;
        struck.hitLocation.set = true;
        // Recorded before the damage is known, so a Ren that takes none is not tried again on the
        // next frame.
        data->AddHitRen(ren);
        if (const int effect = Int(def, PushAttrib::kHitEffect); effect != 0 && gpVfxManager)
            gpVfxManager->TriggerAtPosition(uint32_t(effect), hit.contactPoint);
        DamageSendPush(ren, owner, "None");
        GameDamage damage;
        damage.InitFromAbility(owner, def);
        // Without damage the push still goes ahead for a Ren whose health fraction is exactly 0,
        // so dead bodies are swept aside. Anything else undamaged, or without a GameComp, is not
        // pushed.
        if (!(SetupAbilityDamage(ren, ability, &damage) > 0.0f)) {
            const GameComp* game = gpGameManager && VurorPower::Live(ren) ? gpGameManager->FindGameComp(ren) : nullptr;
            if (!game || game->health.GetFraction() != 0.0f)
                continue;
        }
        // Characters are pushed with the linked ability's force and falloff settings, other
        // objects with those of the dash itself.
        const AbilityAssetKey pushKey = FindCharacterComp(ren) ? characterPush : ability;
        PushAbilityTarget(owner, pushKey, &struck);
    }
}

} // namespace Morvek
