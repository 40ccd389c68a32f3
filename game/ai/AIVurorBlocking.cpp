/*
 * Makes an AI answer the attacks of player 0. Update detects an attack from the player's signals
 * and the projectiles nearby, counts it in the entry of its type, and rolls whether to start a
 * block ability or arm a counter; later updates end that block once the attack is over. OnMeleeHit
 * and OnCounterHit take the hits that land and read the same entries, so a count raised by
 * detection can turn a hit into a spam response. Init has to run first, since Update does nothing
 * until the AI component is found.
 */
#include "game/ai/AIVurorBlocking.h"

#include "game/ai/AIBossBrain.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/CharacterComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/Vec3Ops.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/ProjectileManager.h"
#include "game/schemas/VurorBlockingSchema.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMeter.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"

namespace Morvek {

using VintraMath::Vec4;

namespace {

// Either bit alone is enough: Update tests the health flags against the pair with a bitwise and.
constexpr uint32_t kUntouchableMeterFlags = 0x2 | 0x20;   // decreases locked, invulnerable window

bool IsCounterType(int type) { return type >= COUNTER_GLAIVE && type <= COUNTER_DASH_LIGHTNING; }

// A percentage passes when it is at least a draw in [0, 100).
bool Roll(float percentage) { return percentage >= RandomDraw() * 100.0f; }

// An entry of the group by name; no name (null or empty) is no ability.
AbilityAssetKey InGroup(uint32_t group, const char* name)
{
    AbilityAssetKey key;
    if (name && *name)
        AbilityRef::SetInGroup(key, group, name);
    return key;
}

bool ArmsCounter(const AbilityAssetKey& key) { return !key.IsEmpty() && AIAbilityView(key).Bool(kAbilityArmsCounterAttrib); }

RenID PlayerZero()
{
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    // A non-zero player implies the manager exists, so the second test may use it unchecked. A
    // player without a player component counts as no player.
    return player != 0 && gpPlayerManager->GetPlayerComp(player) ? player : 0;
}

// The player's weapon is away from its hand: a weapon Ren that hangs on nothing.
bool WeaponThrown(RenID player)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    const RenID weapon = services.playerHeldWeapon ? services.playerHeldWeapon(player) : 0;
    if (weapon == 0 || !RenIsValid(weapon))
        return false;
    const AttacheeComp* attachee = gpAttacheeManager ? gpAttacheeManager->FindComp(weapon) : nullptr;
    // A weapon with no attachee component counts as thrown too, because nothing can be holding it.
    return !attachee || !attachee->HasParent();
}

bool Aimed(RenID player, RenID ai)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    return services.playerAimTarget && services.playerAimTarget(player) == ai;
}

} // namespace

// With previous (1, 0, -5), velocity (0, 0, 10) and the point at the origin, along is -5 and off
// is (1, 0, 0). The squared distance 1 passes for a reach of 2 (4) and fails for a reach of 1,
// since the test is strict.
bool PushComesAt(const Vec4& previous, const Vec4& velocity, const Vec4& point, float reach)
{
    const Vec4 v = Normalised(Vec4(velocity.x, velocity.y, velocity.z, 0.0f));
    const Vec4 d = Sub3(previous, point);
    const float along = Dot3(v, d);
    if (along > 0.0f)
        return false;   // it moves away
    const Vec4 off = AddScaled3(d, v, -along);
    return Dot3(off, off) < reach * reach;
}

AIVurorBlocking::AIVurorBlocking(RenID ren) : owner(ren) {}

// Builds one base entry from the definition's defaults, copies it over every type, then lays the
// listed entries on top. Without a definition only the AI component is set and the entries stay as
// constructed.
void AIVurorBlocking::Init()
{
    aiComp = FindAIComp(owner);
    const auto* def =
        reinterpret_cast<const VurorBlockingParamsDef*>(RenAttribGet(owner, kAIVurorBlockingAttrib, VurorBlockingParamsDefType()));
    if (!def)
        return;
    spamDetectionWindow = def->mSpamDetectionWindow;
    const uint32_t group = def->mVurorBlockingAbilityGroup;
    const VurorBlockingEntryDef& d = def->mVurorBlockingDefaults;
    Entry base;
    // In the defaults -1 means not set and there is nothing to inherit from, so it becomes 0 here
    // and the constant threshold below.
    base.blockPercentage = d.mBlockPercentage == -1.0f ? 0.0f : d.mBlockPercentage;
    base.counterPercentage = d.mCounterPercentage == -1.0f ? 0.0f : d.mCounterPercentage;
    base.spamDetectionThreshold = d.mSpamDetectionThreshold == -1 ? kAIVurorDefaultSpamThreshold : d.mSpamDetectionThreshold;
    base.blockAbility = InGroup(group, d.mBlockAbility);
    base.counterAbility = InGroup(group, d.mCounterAbility);
    base.spamResponseAbility = InGroup(d.mSpamResponseAbilityGroup, d.mSpamResponseAbility);
    base.counterMode = ArmsCounter(base.blockAbility);
    // This must come before the list is read, or it would wipe the overrides. It also clears the
    // hit counts and times.
    for (Entry& entry : entries)
        entry = base;
    for (uint32_t i = 0; i < def->mVurorBlockingListCount && def->mVurorBlockingList; ++i) {
        const VurorBlockingEntryDef& e = def->mVurorBlockingList[i];
        // Guards the array index below: only types 1 to 8 may be overridden.
        if (!IsCounterType(e.mAttackType))
            continue;
        Entry& entry = entries[e.mAttackType];
        // A listed value of -1 keeps the default, while 0 is a real override: a block percentage
        // of 0 replaces a default of 50.
        if (e.mBlockPercentage > -1.0f)
            entry.blockPercentage = e.mBlockPercentage;
        if (e.mCounterPercentage > -1.0f)
            entry.counterPercentage = e.mCounterPercentage;
        if (e.mSpamDetectionThreshold >= 0)
            entry.spamDetectionThreshold = e.mSpamDetectionThreshold;
        // A name written empty reads as none and clears; one left out is the empty text and keeps.
        if (!e.mBlockAbility) {
            entry.blockAbility = AbilityAssetKey();
        } else if (*e.mBlockAbility) {
            entry.blockAbility = InGroup(group, e.mBlockAbility);
            // An override that yields no ability leaves counterMode as the defaults set it.
            if (!entry.blockAbility.IsEmpty())
                entry.counterMode = ArmsCounter(entry.blockAbility);
        }
        if (!e.mCounterAbility)
            entry.counterAbility = AbilityAssetKey();
        else if (*e.mCounterAbility)
            entry.counterAbility = InGroup(group, e.mCounterAbility);
        // The spam response is looked up in the entry's own group, unlike the block and counter
        // abilities, which share the definition's group.
        if (!e.mSpamResponseAbility)
            entry.spamResponseAbility = AbilityAssetKey();
        else if (*e.mSpamResponseAbility)
            entry.spamResponseAbility = InGroup(e.mSpamResponseAbilityGroup, e.mSpamResponseAbility);
    }
}

// The window is measured from the previous attack, not from the first of the series. With a window
// of 5, attacks at 10, 14 and 18 count to 3; one at 24 comes 6 later and starts again at 1.
void AIVurorBlocking::CountAttack(Entry& entry, float now, float window)
{
    if (now - entry.lastHitTime > window)
        entry.hitCount = 0;
    ++entry.hitCount;
    entry.lastHitTime = now;
}

void AIVurorBlocking::EndBlock()
{
    if (aiComp && aiComp->brain)
        aiComp->brain->HandleEvent(kBrainEventEndBlock, nullptr);
    activeCounter = 0;
    startedAbility = AbilityAssetKey();
    state = kIdle;
}

// Runs in a fixed order: gates first, then the end of the running block, then detection and the
// rolls. A block that ends in this call therefore leaves room for a new one in the same call.
void AIVurorBlocking::Update()
{
    if (!enabled || !aiComp)
        return;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr;
    const CharacterComp* character = FindCharacterComp(owner);
    const bool untouchable = (game && (game->health.flags & kUntouchableMeterFlags)) || (character && character->IsShieldActive());
    // An untouchable AI starts nothing new, but one with a block running goes on so that the block
    // can still end. lastDetected is not touched here, so an attack begun meanwhile and still
    // going afterwards is seen as new.
    if (untouchable && activeCounter == 0)
        return;
    // Losing control ends a running block at once, and nothing is detected or counted while it
    // lasts.
    if (IsOutSignalRaised(owner, kOut_OutOfControl) || IsOutSignalRaised(owner, kOut_DamageType_Electric)) {
        if (activeCounter != 0)
            EndBlock();
        return;
    }
    // Forgetting a finished attack lets the next one of the same type count as new.
    if (lastDetected != 0 && IsAttackOver(lastDetected))
        lastDetected = 0;
    if (activeCounter != 0) {
        // The AI already runs another ability, so the brain is sent no end event; it could hit the
        // wrong ability.
        if (!(aiComp->currentAbility == startedAbility)) {
            activeCounter = 0;   // the block ended by itself
            startedAbility = AbilityAssetKey();
        } else if (IsAttackOver(activeCounter)) {
            EndBlock();
        }
    }
    const int type = DetectPlayerAttack(owner);
    // An attack that goes on is counted and rolled once, not at each update.
    if (type == lastDetected)
        return;
    // A change to no attack is stored as well. If the player looks away during a grip and aims
    // back, the grip is detected and counted a second time.
    lastDetected = type;
    // Every new detection counts one attack start of its type.
    if (spamCounterEnabled)
        CountAttack(entries[type], gEngineGameTime, spamDetectionWindow);
    // The brain must stand at a priority number above 40000; at 40000 or below its current
    // behaviour is left alone.
    if (activeCounter != 0 || !aiComp->brain || aiComp->brain->priority <= kAIVurorBlockPriority || !IsCounterType(type))
        return;
    Entry& entry = entries[type];
    // Spam waits for the next hit to answer it.
    if (entry.counterMode && spamCounterEnabled && entry.hitCount >= entry.spamDetectionThreshold)
        return;
    if (!Roll(entry.blockPercentage))
        return;
    // With a block percentage of 80 and a counter percentage of 25, about 20 in 100 attacks arm a
    // counter, 60 start the block and 20 go unanswered. Outside counter mode all 80 start the
    // block.
    if (entry.counterMode && Roll(entry.counterPercentage)) {
        // Arming starts no ability and leaves activeCounter at 0, so later detections are still
        // rolled.
        state = kCounterArmed;
        return;
    }
    StartBlock(type);
}

// Nothing is recorded when the key is empty or the brain refuses, and the attack is not tried
// again, because Update has already stored it as detected.
void AIVurorBlocking::StartBlock(int type)
{
    const AbilityAssetKey key = entries[type].blockAbility;
    AIBrain* brain = aiComp ? aiComp->brain : nullptr;
    if (key.IsEmpty() || !brain)
        return;
    if (aiComp->HasBossBrain() && aiComp->GetBrainType() == eBrainBossOverwrite) {
        // The cast relies on the brain type checked just above. This brain decides for itself
        // whether to change, so CanInterruptBehavior is not asked.
        if (!static_cast<AIBossBrain*>(brain)->RequestAbilityChange(key, false, kAIVurorBlockPriority, nullptr, -1))
            return;
    } else {
        if (!brain->CanInterruptBehavior(kAIVurorBlockPriority))
            return;
        brain->ApplyAbility(key, false, kAIVurorBlockPriority, nullptr);
    }
    activeCounter = type;
    // Update and SetEnabled compare this key with the AI's current ability to tell whether the
    // block still runs.
    startedAbility = key;
}

// An ability with a brain behaviour replaces what the brain is doing; one without is executed
// directly on the owner and leaves a running block tracked. An empty key changes nothing, not even
// an armed counter.
void AIVurorBlocking::StartResponseAbility(const AbilityAssetKey& key, RenID target)
{
    if (key.IsEmpty())
        return;
    const AIAbilityView view(key);
    AIBrain* brain = aiComp ? aiComp->brain : nullptr;
    if (view.def && view.def->mBrain.behavior != 0) {
        if (aiComp)
            aiComp->perception.SetTarget(*aiComp, target);
        if (brain) {
            brain->HandleEvent(kBrainEventResponse, nullptr);
            brain->ApplyAbility(key, false, kAIVurorResponsePriority, nullptr);
        }
        // The response is not tracked as a block, so Update will not cut it short when the
        // player's attack ends.
        activeCounter = 0;
        startedAbility = AbilityAssetKey();
    } else {
        AbilityData data;
        data.target = target;
        ExecuteAbilityWithEffect(owner, key, &data);
    }
    state = kIdle;
}

bool AIVurorBlocking::OnMeleeHit(GameDamage& hit)
{
    const int type = DamageCounterType(hit);
    // Detection never reports a plain glaive hit, so those are counted here, as are melee hits of
    // no known type. The other types get their counts from Update.
    if (type == COUNTER_GLAIVE || (type == COUNTER_NONE && (hit.typeWord & kDamageMelee)))
        CountAttack(entries[COUNTER_GLAIVE], gEngineGameTime, spamDetectionWindow);
    if (!spamCounterEnabled || !IsCounterType(type))
        return false;
    Entry& entry = entries[type];
    // With a threshold of 3, the third glaive hit inside the window is the one answered.
    if (entry.hitCount < entry.spamDetectionThreshold)
        return false;
    if (!entry.spamResponseAbility.IsEmpty()) {
        // The block is ended first, so the brain hears of its end before the response begins.
        if (activeCounter != 0)
            EndBlock();
        StartResponseAbility(entry.spamResponseAbility, hit.attacker);
    } else if (type == COUNTER_GLAIVE) {
        // Set before the hit is passed on, so that both event components see it as blocked.
        hit.typeWord |= kDamageBlocked;
        if (EventComp* events = EventsOf(owner))
            events->BlockMelee(hit);
        if (EventComp* attacker = EventsOf(hit.attacker))
            attacker->FlagMeleeCountered(hit);
    }
    // Starting from zero, the next answer again takes a full threshold of attacks.
    entry.hitCount = 0;
    entry.lastHitTime = 0.0f;
    return true;
}

void AIVurorBlocking::OnCounterHit(const GameDamage& hit)
{
    GameDamage copy(hit);
    const int type = DamageCounterType(copy);
    // An unknown type disarms the counter. A known type without a counter ability leaves the state
    // as it is.
    if (!IsCounterType(type))
        state = kIdle;
    else if (!entries[type].counterAbility.IsEmpty())
        StartResponseAbility(entries[type].counterAbility, hit.attacker);
}

bool AIVurorBlocking::RollCounterChance(int type) const { return IsCounterType(type) && Roll(entries[type].counterPercentage); }

void AIVurorBlocking::SetEnabled(bool on)
{
    // The block has to end here, because Update returns at once while disabled and would not end
    // it.
    if (enabled && !on && activeCounter != 0 && aiComp && aiComp->currentAbility == startedAbility)
        EndBlock();
    enabled = on;
}

void AIVurorBlocking::SetBlockPercentage(int type, float percentage)
{
    if (IsCounterType(type))
        entries[type].blockPercentage = percentage;
}

void AIVurorBlocking::SetCounterPercentage(int type, float percentage)
{
    if (IsCounterType(type))
        entries[type].counterPercentage = percentage;
}

void AIVurorBlocking::SetBlockAbility(int type, const AbilityAssetKey& key)
{
    // A block already running is judged by startedAbility, so changing the key does not disturb
    // it.
    if (IsCounterType(type))
        entries[type].blockAbility = key;
}

void AIVurorBlocking::SetCounterAbility(int type, const AbilityAssetKey& key)
{
    if (IsCounterType(type))
        entries[type].counterAbility = key;
}

// The order of the tests decides when several hold: a grip wins over lightning, and projectiles
// come last. Dash pushes and projectiles count without the player aiming at this AI.
int AIVurorBlocking::DetectPlayerAttack(RenID ai)
{
    const RenID player = PlayerZero();
    if (player == 0)
        return COUNTER_NONE;
    const auto out = [player](int signal) { return IsOutSignalRaised(player, signal); };
    const bool aimed = Aimed(player, ai);
    if (out(kOut_GrippingObject) && !IsInSignalRaised(player, kIn_AbilityFailed) && aimed)
        return COUNTER_GRIP;
    if (out(kOut_UsingLightning) && aimed)
        return COUNTER_LIGHTNING;
    if (out(kOut_StartDashVurorPush) || out(kOut_DashVurorPush))
        return COUNTER_DASH_PUSH;
    if (out(kOut_DoingGlaivePush) && aimed)
        return COUNTER_PUSH;
    if (!out(kOut_DoingGlaivePush) && aimed && WeaponThrown(player))
        return COUNTER_GLAIVE_THROW;
    return DetectIncomingProjectile(ai, COUNTER_NONE);
}

// The first match is returned, so a caller asking about one type passes it as wanted; otherwise
// another projectile found earlier would hide it.
int AIVurorBlocking::DetectIncomingProjectile(RenID ai, int wanted)
{
    const Vec4* at = RenGetPosition(ai);
    if (!gpProjectileManager || !at)
        return COUNTER_NONE;
    static CompsInRadius<ProjectileComp> found;   // main thread only; too large for the stack
    const int n = gpProjectileManager->GetProjectilesInRadius(*at, kAIVurorWatchRadius, found, kAIVurorWatchMax);
    for (int i = 0; i < n; ++i) {
        const ProjectileComp* comp = found.comps[i];
        if (!comp || comp->mOwner == ai || (comp->mFlags & 0x8))
            continue;
        switch (comp->mType) {
        case PROJECTILE_TYPE_EXPANDINGSPHERE:
            if (wanted == COUNTER_NONE || wanted == COUNTER_REPULSE)
                return COUNTER_REPULSE;
            break;
        case PROJECTILE_TYPE_DASH_LIGHTNING:
            if (wanted == COUNTER_NONE || wanted == COUNTER_DASH_LIGHTNING)
                return COUNTER_DASH_LIGHTNING;
            break;
        case PROJECTILE_TYPE_VURORPUSH: {
            if (wanted != COUNTER_NONE && wanted != COUNTER_PUSH)
                break;
            const Ren* record = RenGetRecord(comp->mRenID);
            const Vec4* previous = record ? RenRecordGetPreviousPosition(record) : nullptr;
            // Falls back to the current position when no previous one is known.
            if (!previous)
                previous = RenGetPosition(comp->mRenID);
            const Ren* self = RenGetRecord(ai);
            const PhysicsComp* physics = self ? self->physics : nullptr;
            // The body's radius widens the reach: 1.5 from the ability and a capsule of 0.5 give
            // 2.
            const float reach = AIAbilityView(comp->mAbility).Float(kAbilityPushReachAttrib) +
                                (physics ? physics->capsuleRadius : 0.0f);
            if (previous && PushComesAt(*previous, comp->mVelocity, *at, reach))
                return COUNTER_PUSH;
            break;
        }
        default: break;
        }
    }
    return COUNTER_NONE;
}

// Mirrors the detection but ignores the aim, so a player who merely looks away does not end the
// block.
bool AIVurorBlocking::IsAttackOver(int type) const
{
    const RenID player = PlayerZero();
    if (player == 0)
        return true;
    const auto out = [player](int signal) { return IsOutSignalRaised(player, signal); };
    switch (type) {
    case COUNTER_GLAIVE_THROW: return !WeaponThrown(player);
    // A push outlives its signal: it is over only when no push projectile is still coming.
    case COUNTER_PUSH: return !out(kOut_DoingGlaivePush) && DetectIncomingProjectile(owner, COUNTER_PUSH) == COUNTER_NONE;
    case COUNTER_LIGHTNING: return !out(kOut_UsingLightning);
    case COUNTER_GRIP: return !out(kOut_GrippingObject) || IsInSignalRaised(player, kIn_AbilityFailed);
    case COUNTER_REPULSE: return DetectIncomingProjectile(owner, COUNTER_REPULSE) == COUNTER_NONE;
    // Both signals must be down, so passing from the start to the dash itself does not count as
    // the end.
    case COUNTER_DASH_PUSH: return !out(kOut_StartDashVurorPush) && !out(kOut_DashVurorPush);
    case COUNTER_DASH_LIGHTNING: return DetectIncomingProjectile(owner, COUNTER_DASH_LIGHTNING) == COUNTER_NONE;
    default: return true;
    }
}

} // namespace Morvek
