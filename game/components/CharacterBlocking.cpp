// How a character meets melee and vazid attacks before damage reaches its
// health: the block decision, the counters of a timed block, the attacker
// slots around it and the grapple test.
#include "game/components/CharacterComp.h"

#include "engine/entity/RenPresence.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameDamage.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace Morvek {

namespace {

constexpr uint32_t kGrappleBlockAttrib = 0xa8c1a5ea;
constexpr uint32_t kSlotReleaseDelayAttrib = 0x24aad900;
constexpr uint32_t kFrontAngleAttrib = 0xbf62d706;
constexpr uint32_t kFrontReachEnabledAttrib = 0xcf6a811a;
constexpr uint32_t kFrontReachDistanceAttrib = 0xc26461ad;
// The front test compares this product with cosines, as the data is tuned to it.
using VintraMath::kDegToRad;


// A character with a main layer gets the signal through its own SetIn. Otherwise it is written
// straight into layer 0 of the entity's event component, and an entity with neither is left alone.
void SetInOf(RenID ren, int signal)
{
    if (CharacterComp* comp = FindCharacterComp(ren); comp && comp->MainLayer()) {
        comp->SetIn(signal, true);
        return;
    }
    if (EventComp* events = EventsOf(ren))
        if (MoveSetStateMachine* main = events->Layer(0))
            WriteSignal(main->inSignals, signal, true);
}

// Every field but the flag word (damage type and flag bits), which keeps its value.
void CopyIntoLastDamage(GameComp& game, const GameDamage& damage)
{
    // The kept word means that the blocked flags TryBlock sets on the incoming damage do not reach
    // the stored copy.
    const uint32_t kept = game.lastDamage.typeWord;
    game.lastDamage = damage;
    game.lastDamage.typeWord = kept;
}

} // namespace

// The order of this table is shared: ReserveAttackSlot picks indices from it and AddAttacker's
// mirror table is written against it, so the three must change together. Index 0 is the tag for no
// side, while an index outside the table gives 0.
uint32_t AttackSideTag(int index)
{
    static const uint32_t tags[5] = {NameCrc("None"), NameCrc("LeftUp"), NameCrc("LeftDown"), NameCrc("RightUp"),
                                     NameCrc("RightDown")};
    return index >= 0 && index < 5 ? tags[index] : 0u;
}

// A service that is not installed counts as not blocking, and so does an entity that is neither
// player nor AI.
bool CharacterComp::IsBlocking(const GameDamage& damage) const
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(owner))
        return services.playerIsBlocking && services.playerIsBlocking(owner);
    if (IsAIRen(owner))
        return services.aiIsBlocking && services.aiIsBlocking(owner, damage);
    return false;
}

bool CharacterComp::BlockWithEnergy(float factor, GameDamage& damage)
{
    if (!IsBlocking(damage) || !CanAffordEnergy(DamageEnergyCost(damage)))
        return false;
    ConsumeEnergy(factor * DamageEnergyCost(damage), true);
    return true;
}

// Returns true when the hit has been dealt with here and false when it should go on as damage. The
// order matters: full protection comes first, then the refusals special to player or AI, and the
// ordinary block last, because the earlier cases ask for neither a block nor energy.
bool CharacterComp::TryBlock(GameDamage& damage)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    EventComp* const events = EventsOf(owner);
    if (!events)
        return false;
    GameQuorvaneComp* const game = GetGameQuorvaneComp(owner);
    const bool player = IsPlayerRen(owner);
    const bool ai = IsAIRen(owner);
    const uint16_t type = damage.DamageType();
    // A full shield or an untouchable meter absorbs everything, without a hit
    // (the shield hears the blow that struck it).
    if (IsFullShieldActive() || (game && (game->health.flags & (kMeterLockDecrease | kMeterInvulnerable)))) {
        if (ai && services.aiClearCounter)
            services.aiClearCounter(owner);
        // The shield is told before the amount is zeroed, so it sees the strength of the blow.
        if (IsFullShieldActive())
            NoteShieldStruck(damage);
        damage.amount = 0.0f;
        if (game)
            CopyIntoLastDamage(*game, damage);
        return true;
    }
    if (player && game && (game->health.flags & kMeterIgnoresLightHits) && type >= 1 && type <= 5) {
        damage.amount = 0.0f;
        return true;
    }
    if (ai) {
        // An AI with this attribute refuses a grapple unless it is vulnerable, ready to be
        // grappled or already held. The refusal is flagged as a blocked hit and costs no energy.
        if ((type == kGrapple || type == kGrappleLightning) && RenAttribGetBoolean(owner, kGrappleBlockAttrib) &&
            !HasOut(kOut_IsVulnerable) && !HasOut(kOut_ReadyToBeGrapple) && !HasOut(kOut_BeingGrappled)) {
            if (services.startEffect)
                if (const uint32_t effect = RenAttribGetAssetKey(owner, NameCrc("Grapple_Block_VFX")))
                    services.startEffect(owner, effect);
            damage.amount = 0.0f;
            damage.typeWord |= kDamageBlocked;
            events->BlockMelee(damage);
            if (game)
                game->GameComp::NotifyHit(damage);
            return true;
        }
        if (services.aiCounterTakesHit && services.aiCounterTakesHit(owner, damage))
            return true;
    }
    // A block that fails drops the armed counter of an AI's vazid blocking.
    const auto fail = [&] {
        if (ai && services.aiClearCounter)
            services.aiClearCounter(owner);
        return false;
    };
    if (!IsBlocking(damage))
        return fail();
    // A player's block is timed when the damage has a counter type and its timing reaches the
    // threshold, which is 0 without the service. For an AI the service decides. A timed block
    // passes the energy test below even when the character could not pay.
    bool timed = false;
    if (player)
        timed = DamageCounterType(damage) != kCounterNone &&
                DamageTiming(damage) >= (services.playerTimedBlockThreshold ? services.playerTimedBlockThreshold(owner)
                                                                             : 0.0f);
    else if (ai)
        timed = services.aiTimedBlock && services.aiTimedBlock(owner, damage);
    if (!timed && !CanAffordEnergy(DamageEnergyCost(damage)))
        return fail();
    if (!(damage.typeWord & kDamageBlockable))
        return fail();
    const VintraMath::Vec4 hitPosition = damage.GetHitInfoOrDefault().hit.position;
    const auto trigger = [&](const char* attrib, const VintraMath::Vec4& at) {
        if (const uint32_t effect = RenAttribGetAssetKey(owner, NameCrc(attrib)); effect && services.triggerEffect)
            services.triggerEffect(effect, at);
    };
    // Melee and other damage are marked with different flags, so later code can tell which kind of
    // block took place.
    if (damage.typeWord & kDamageMelee) {
        damage.typeWord |= kDamageBlocked;
        if (services.playVoice)
            services.playVoice(damage.attacker, 26);
        trigger(timed ? "MeleeTimedBlock_VFX" : "MeleeBlock_VFX", hitPosition);
    } else {
        trigger("Vuror_Block_VFX",
                RenAttribGetBoolean(owner, NameCrc("Play_Vuror_Block_VFX_At_Root")) ? RenGetPositionOrOrigin(owner) : hitPosition);
        damage.typeWord |= kDamageVazidBlocked;
    }
    // The amount is zeroed before the copy, so the stored last damage also shows a blocked hit as
    // 0.
    damage.amount = 0.0f;
    if (game)
        CopyIntoLastDamage(*game, damage);
    if (player) {
        // A timed block by the player goes to the counter and is not charged here; an ordinary one
        // pays the full cost. For an AI no energy is taken in this method.
        if (timed) {
            BlockCounter(owner, damage.attacker, damage);
        } else {
            ConsumeEnergy(DamageEnergyCost(damage), true);
            events->BlockDone(damage);
        }
    } else if (ai && services.aiBlockReaction) {
        services.aiBlockReaction(owner, damage, timed);
    }
    if (game)
        game->NotifyHit(damage);
    return true;
}

// Answers a timed block according to the damage's counter type. The glaive, push and lightning
// cases record the attacker in counteredRen before raising their signal; a thrown glaive does not,
// and ends as a finished block with a signal to the attacker.
void CharacterComp::BlockCounter(RenID, RenID attacker, GameDamage& damage)
{
    EventComp* const attackerEvents = EventsOf(attacker);
    switch (DamageCounterType(damage)) {
    case kCounterGlaive:
        counteredRen = attacker;
        SetIn(kIn_BlockCounterGlaive, true);
        if (attackerEvents)
            attackerEvents->FlagMeleeCountered(damage);
        break;
    case kCounterGlaiveThrow:
        if (eventComp)
            eventComp->BlockDone(damage);
        if (attackerEvents)
            SetInOf(attacker, kIn_BlockType_Medium);
        break;
    case kCounterPush:
        counteredRen = attacker;
        SetIn(kIn_BlockCounterPush, true);
        break;
    case kCounterLightning:
        counteredRen = attacker;
        SetIn(kIn_BlockCounterLightning, true);
        if (attackerEvents)
            SetInOf(attacker, kIn_LightningEnemyProjectile);
        // The bolt is the damage's source, or its attacker where a
        // projectile's own hit dealt the damage (a pulse's ability runs with
        // the projectile as its owner).
        if (const RenID bolt = damage.source ? damage.source : damage.attacker;
            IsPlayerRen(owner) && bolt && GetQuorvaneServices().reflectProjectile)
            GetQuorvaneServices().reflectProjectile(owner, bolt);
        break;
    default: break;
    }
}

// Attacker slots.

void CharacterComp::ReserveAttackSlot()
{
    // A target that is turtling or already blocking melee gets no new attacker. Of several open
    // attack windows the first in the chain wins, lower before upper and left before right. With
    // none open the attacker is still added, under the tag for no side.
    const RenID target = GetTargetRen();
    CharacterComp* const attacked = FindCharacterComp(target);
    if (!attacked || attacked->HasOut(kOut_IsTurtling) || attacked->HasOut(kOut_IsMeleeBlocking))
        return;
    if (!eventComp)
        return;
    int tag = 0;
    if (HasIn(kWindow_AttackLowerNone))
        return;
    if (HasIn(kWindow_AttackLowerLeft))
        tag = 2;
    else if (HasIn(kWindow_AttackLowerRight))
        tag = 4;
    else if (HasIn(kWindow_AttackUpperLeft))
        tag = 1;
    else if (HasIn(kWindow_AttackUpperRight))
        tag = 3;
    attacked->AddAttacker(owner, RenGetPositionOrOrigin(owner), AttackSideTag(tag));
}

void CharacterComp::ReleaseAttackSlot()
{
    if (CharacterComp* attacked = FindCharacterComp(GetTargetRen()))
        attacked->RemoveAttacker(owner);
}

// An attacker that already holds a slot keeps its first position and side. When the slots are full
// the attacker is not stored, though an AI has by then been told of it. The position is a
// snapshot, and ChooseFrontAttacker measures from it.
void CharacterComp::AddAttacker(RenID attacker, const VintraMath::Vec4& position, uint32_t tag)
{
    for (int i = 0; i < attackerCount; ++i)
        if (attackers[i].attacker == attacker)
            return;
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsAIRen(owner) && services.aiAttackedBy)
        services.aiAttackedBy(owner, attacker);
    if (attackerCount < kMaxAttackers) {
        int index = 0;
        for (int i = 0; i < 5; ++i)
            if (AttackSideTag(i) == tag)
                index = i;
        // An attack from the attacker's left lands on this character's right.
        static constexpr int kMirror[5] = {0, 3, 4, 1, 2};
        // The side is stored as the defender sees it: LeftUp is index 1 and becomes 3, RightUp. An
        // unknown tag stays at 0.
        AttackerSlot& slot = attackers[attackerCount++];
        slot.position = position;
        slot.attacker = attacker;
        slot.tagIndex = kMirror[index];
    }
    UpdateAttackedSignals();
}

void CharacterComp::RemoveAttacker(RenID attacker)
{
    // The last slot fills the gap, so slots do not keep their order: removing slot 0 of three
    // moves slot 2 there, clears slot 2 and leaves a count of 2. Do not hold a slot index across
    // this call.
    for (int i = 0; i < attackerCount; ++i)
        if (attackers[i].attacker == attacker) {
            attackers[i] = attackers[attackerCount - 1];
            attackers[--attackerCount] = AttackerSlot{};
            break;
        }
    UpdateAttackedSignals();
    // The release timer restarts on each call, even when the attacker held no slot.
    const float now = gEngineGameTime;
    slotReleaseTimer = CharacterTimer{now + RenAttribGetFloat(owner, kSlotReleaseDelayAttrib), now, -1.0f};
}

void CharacterComp::ClearAttackers()
{
    // The count alone decides which slots are valid, so their contents may stay. Resetting
    // lastAttackerSlot makes GetFrontAttackerTag forget the last side.
    attackerCount = 0;
    lastAttackerSlot = -1;
    UpdateAttackedSignals();
}

void CharacterComp::UpdateAttackedSignals()
{
    // The test uses the side index, so a front attacker without a side does not raise the signals.
    // The signal for another incoming attack is raised here but not lowered.
    if (GetFrontAttackerInReach() != 0) {
        SetIn(kIn_BlockIncomingAttack, true);
        SetIn(kIn_BlockAnotherIncomingAttack, true);
    } else {
        SetIn(kIn_BlockIncomingAttack, false);
    }
}

int CharacterComp::ChooseFrontAttacker() const
{
    if (attackerCount == 0)
        return -1;
    const LocationComp* location = RenGetMatrix(owner);
    if (!location)
        return -1;
    const VintraMath::Vec4 p = location->Position();
    const float fx = location->matrix.m[2][0], fz = location->matrix.m[2][2];
    // The limit is the starting best, so an attacker must beat it to be chosen. An attribute of 45
    // gives about 0.785: a direction scoring 0.9 passes and one scoring 0.7 does not. Height is
    // ignored, and of equal scores the earlier slot wins.
    float best = RenAttribGetFloat(owner, kFrontAngleAttrib) * kDegToRad;
    int result = -1;
    for (int i = 0; i < attackerCount; ++i) {
        if (!FindCharacterComp(attackers[i].attacker))
            continue;
        float dx = attackers[i].position.x - p.x, dz = attackers[i].position.z - p.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        // An attacker on the same spot has no direction. Skipping the division avoids dividing by
        // zero and leaves it a score of 0.
        if (length > 0.0f)
            dx /= length, dz /= length;
        const float c = dx * fx + dz * fz;
        if (c > best) {
            best = c;
            result = i;
        }
    }
    return result;
}

uint32_t CharacterComp::GetFrontAttackerTag()
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(owner) && !(services.playerIsBlocking && services.playerIsBlocking(owner)))
        return 0;
    const int i = ChooseFrontAttacker();
    // With nobody in front the last known side is repeated until ClearAttackers resets it, so the
    // answer does not drop out between attackers.
    if (i < 0)
        return lastAttackerSlot < 0 ? 0u : AttackSideTag(lastAttackerSlot);
    lastAttackerSlot = attackers[i].tagIndex;
    return AttackSideTag(lastAttackerSlot);
}

bool CharacterComp::GetFrontAttackerPosition(VintraMath::Vec4& out) const
{
    const int i = ChooseFrontAttacker();
    // On false the output is left untouched, so the caller must test the result before reading it.
    if (i < 0)
        return false;
    out = attackers[i].position;
    return true;
}

int CharacterComp::GetFrontAttackerInReach() const
{
    if (!RenAttribGetBoolean(owner, kFrontReachEnabledAttrib))
        return 0;
    const int i = ChooseFrontAttacker();
    if (i < 0)
        return 0;
    // Reach uses the attacker's present position, height included, although the choice above used
    // the stored one. With a reach of 3, offsets 2, 1 and 2 give 9 against 9 and still count. If
    // the chosen attacker is too far away, no other is tried.
    const VintraMath::Vec4 a = RenGetPositionOrOrigin(attackers[i].attacker);
    const VintraMath::Vec4 p = RenGetPositionOrOrigin(owner);
    const float dx = a.x - p.x, dy = a.y - p.y, dz = a.z - p.z;
    const float reach = RenAttribGetFloat(owner, kFrontReachDistanceAttrib);
    return dx * dx + dy * dy + dz * dz <= reach * reach ? attackers[i].tagIndex : 0;
}

// Grapple.

void CharacterComp::GrappleTest()
{
    const QuorvaneServices& services = GetQuorvaneServices();
    const bool usingCollision = HasOut(kOut_CheckGrappleUsingCollision);
    // In the collision mode the owner gets no failure signal from this test.
    const auto fail = [&] {
        if (!usingCollision)
            SetIn(kIn_GrappleFailed, true);
    };
    RenID candidate = 0;
    // A partner already found by collision comes first; otherwise a player uses its aim target and
    // other characters their current target.
    if (usingCollision && grapplePartner)
        candidate = grapplePartner;
    else if (IsPlayerRen(owner))
        candidate = services.playerAimTarget ? services.playerAimTarget(owner) : 0;
    else
        candidate = GetTargetRen();
    CharacterComp* const other = FindCharacterComp(candidate);
    if (!other || !RenGetRecord(candidate))
        return fail();
    // The other character must already name this one as its grappler, unless the identity check is
    // switched off.
    if (other->grappledBy != owner && !HasOut(kOut_IgnoreGrapplerIdentityChecks))
        return fail();
    if (!other->MainLayer() || !other->HasOut(kOut_ReadyToBeGrapple) || other->HasIn(kIn_GrappleStarted))
        return fail();
    const VintraMath::Vec4 a = RenGetPositionOrOrigin(owner);
    const VintraMath::Vec4 b = RenGetPositionOrOrigin(candidate);
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float distSq = dx * dx + dy * dy + dz * dz;
    const float maxDistance = RenAttribGetFloat(owner, NameCrc("Orsek_AirGrapple_MaxDistance"));
    if (distSq > maxDistance * maxDistance) {
        // The target passed the checks above, so when it is out of range it is told of the failure
        // as well, even in the collision mode.
        other->SetIn(kIn_GrappleFailed, true);
        return fail();
    }
    const float length = std::sqrt(distSq);
    if (length > 0.0f)
        dx /= length, dy /= length, dz /= length;
    const LocationComp* location = RenGetMatrix(owner);
    const float facing =
        location ? dx * location->matrix.m[2][0] + dy * location->matrix.m[2][1] + dz * location->matrix.m[2][2] : 0.0f;
    // The limit is a cosine: for a facing axis of unit length, a limit of 0.5 accepts targets less
    // than 60 degrees off. Both characters then get the signal, and the partner is remembered so
    // that ReleaseGrapplePartner can undo the pairing.
    if (facing > grappleCosLimit) {
        SetIn(kIn_PerformGrapple, true);
        other->SetIn(kIn_PerformGrapple, true);
        grapplePartner = candidate;
        if (IsPlayerRen(owner) && services.playerSetExplicitTarget)
            services.playerSetExplicitTarget(owner, candidate);
        return;
    }
    fail();
}

void CharacterComp::ReleaseGrapplePartner()
{
    // The own link is cleared first, so it is gone even when the partner no longer exists. A
    // partner that does is freed from its grappler and told that the grapple failed.
    const RenID partner = grapplePartner;
    grapplePartner = 0;
    if (CharacterComp* other = RenGetRecord(partner) ? FindCharacterComp(partner) : nullptr) {
        other->grappledBy = 0;
        other->SetIn(kIn_GrappleFailed, true);
    }
}

} // namespace Morvek
