/*
 * Turns an incoming hit or heal into the amount the engine's GameComp applies to health, and adds
 * the rewards, drops, voices, effects and resistance shields that go with it. A hit enters at
 * TakeDamage, directly or through KillWith, passes the shield tests and a chain of factors, and
 * ends in GameComp::TakeDamage. The rest of the game is reached through the optional callbacks of
 * QuorvaneServices, so code here tests a callback before calling it. Shields are a list of
 * entries, and RecomputeStats rebuilds the character's stats from that list and the saved
 * baseStats. Handlers called during a hit may destroy the component, so TakeDamage works from a
 * saved owner handle and asks StillOwned before it goes on.
 */
#include "game/components/GameQuorvaneComp.h"
#include "engine/entity/RenDraws.h"

#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterDamageCollisionListener.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerManager.h"

#include "animation/gamelayer/AnimationManager.h"

#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Morvek {

namespace {

using VintraMath::kEpsilon;
constexpr uint32_t kLightningShieldFactorAttrib = 0x65390e54;
constexpr uint32_t kNoHitReactionEffectAttrib = 0x5115a0fd;
constexpr uint32_t kNoHealthBarAttrib = 0x6dd28359;
constexpr uint32_t kDropScaleAttrib = 0xab03d043;
// Parallel to kDropAssetAttribs: the chance at index i decides whether the asset at index i drops.
constexpr uint32_t kDropChanceAttribs[5] = {0x56a1dd32, 0x2ac0f8e9, 0xb7cf199f, 0xd202b35f, 0x4f0d5229};
constexpr uint32_t kDropAssetAttribs[5] = {0xa354a72e, 0x10c08aed, 0x7e4c91ac, 0xac99d72a, 0xc215cc6b};
// Parallel to kWeightedAssetAttribs. DeathDrops picks at most one of these five, whereas the
// chances above are drawn separately.
constexpr uint32_t kWeightAttribs[5] = {0xc7c1deac, 0x7a0bb262, 0xa79d6be7, 0xdaee6dbf, 0x0778b43a};
constexpr uint32_t kWeightedAssetAttribs[5] = {0x8343fe03, 0xff22dbd8, 0x622d3aae, 0x07e0906e, 0x9aef7118};
constexpr float kHealthBarRange = 20.0f;
constexpr float kHealthBarFullSizeRange = 8.0f;

// Null until SetResistanceShieldLookup is called. Shields can still be added then, but they have
// no effects, change no stats and cannot reflect or break.
ResistanceShieldLookup gShieldLookup = nullptr;
bool gReflecting = false;   // a reflected hit is not reflected again


// Both ends are included, so this relies on the collision types being numbered without a gap
// between the two names.
bool IsCollisionType(uint16_t type) { return type >= kDamageCollisionStatic && type <= kDamageCollisionUnknown; }

// Which player factors scale a damage type's stat: the attacker's outgoing
// one, the victim's incoming one.
struct StatScaling {
    // Index into the character's stats, or -1 for a damage type that no stat scales.
    int stat;
    bool attacker;
    bool victim;
};

StatScaling ScalingOf(uint16_t type)
{
    switch (type) {
    case 0:
    case 1:
    case 31: return {18, true, true};
    case 28: return {19, true, true};
    case 2:
    case 19:
    case 32: return {20, true, true};
    case 3: return {21, true, true};
    case 4: return {22, true, true};
    case 5:
    case 33: return {23, true, true};
    case 29: return {24, true, true};
    case 6: return {25, false, true};
    case 7: return {26, false, true};
    case 8: return {27, true, true};
    case 9: return {28, true, true};
    case 10: return {29, true, true};
    case 11: return {30, true, true};
    case 12: return {31, false, false};
    case 13: return {32, false, false};
    case 14: return {33, false, false};
    case 21:
    case 22:
    case 23:
    case 24:
    case 25: return {34, false, true};
    case 18: return {35, false, false};
    case 15: return {36, false, false};
    case 16: return {37, false, false};
    case 26: return {38, false, false};
    case 27: return {39, false, false};
    case 30: return {40, false, false};
    default: return {-1, false, false};   // 17, falling death and beyond 33 are not scaled
    }
}

// Without a callback the difficulty counts as 0. A value outside 0 to 3 becomes -1, which callers
// take as "apply no difficulty factor"; this keeps a bad setting from indexing the factor arrays.
int Difficulty()
{
    const QuorvaneServices& services = GetQuorvaneServices();
    const int d = services.difficulty ? services.difficulty() : 0;
    return d >= 0 && d <= 3 ? d : -1;
}

// Falls back to the handle it was given, so callers can pass an attacker without knowing whether
// it is a projectile.
RenID OwnerOfProjectile(RenID ren)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    const RenID owner = services.projectileOwner ? services.projectileOwner(ren) : 0;
    return owner ? owner : ren;
}

// The stat is not checked here: callers must pass a valid index. RecomputeStats stays inside its
// loop bound and ShieldHitEffects turns back on a negative one.
int32_t ShieldStatValue(const ResistanceShield& shield, int stat)
{
    return Def::AttribMapGetInt(shield.mResistanceMap, kCharacterStatCrcs[stat]);
}

// An effect key of 0 means that none is set and is skipped, so callers can pass an attribute or
// definition field without testing it. StopEffect and TriggerEffect follow the same rule.
void StartEffect(RenID ren, uint32_t effect)
{
    if (effect && GetQuorvaneServices().startEffect)
        GetQuorvaneServices().startEffect(ren, effect);
}

void StopEffect(RenID ren, uint32_t effect)
{
    if (effect && GetQuorvaneServices().stopEffect)
        GetQuorvaneServices().stopEffect(ren, effect);
}

void TriggerEffect(uint32_t effect, const VintraMath::Vec4& position)
{
    if (effect && GetQuorvaneServices().triggerEffect)
        GetQuorvaneServices().triggerEffect(effect, position);
}

void Reward(RenID player, PlayerReward what, RenID victim, float amount, int kind, RenID object)
{
    if (GetQuorvaneServices().playerReward)
        GetQuorvaneServices().playerReward(player, what, victim, amount, kind, object);
}

// Builds the component in memory the caller owns, so it must be ended by a destructor call and not
// by delete.
GameComp* MakeGameQuorvaneComp(void* slot, RenID owner) { return new (slot) GameQuorvaneComp(owner); }

// Placement new does not check the room it gets. A member added to the class could otherwise make
// it write past its slot.
static_assert(sizeof(GameQuorvaneComp) <= kGameCompSlotSize, "the game's component must fit a pool slot");

} // namespace

int DamageTypeStatIndex(uint16_t type) { return ScalingOf(type).stat; }

void SetResistanceShieldLookup(ResistanceShieldLookup lookup) { gShieldLookup = lookup; }

GameQuorvaneComp* GetGameQuorvaneComp(RenID ren)
{
    GameComp* comp = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
    // The engine's own component has the same kind until the game installs its class.
    return comp && comp->Kind() == kGameQuorvaneCompKind ? dynamic_cast<GameQuorvaneComp*>(comp) : nullptr;
}

// The pointer loses its type here, so whoever receives it has to cast it back to GameQuorvaneComp
// and not to a base class.
void* FindGameQuorvaneCompForEvents(RenID owner) { return GetGameQuorvaneComp(owner); }

// An entity whose component was made before this call keeps the engine's class, and
// GetGameQuorvaneComp returns null for it.
void InstallGameQuorvaneComp()
{
    SetGameCompFactory(MakeGameQuorvaneComp, sizeof(GameQuorvaneComp));
    GetGameCompHooks().isPlayer = RenIsLocalPlayer;
    GetGameCompHooks().worldLoaded = GameQuorvaneComp::PreloadStatusBarTextures;
}

// The character and this component point at each other from whichever of
// the two comes second until either goes, so the character's every-frame
// steps read its health without a search.
GameQuorvaneComp::GameQuorvaneComp(RenID owner) : GameComp(owner, kGameQuorvaneCompKind)
{
    LinkCharacter(FindCharacterComp(owner));
}

void GameQuorvaneComp::LinkCharacter(CharacterComp* character)
{
    // The old character's back pointer is cleared only if it still points here. A newer component
    // of the same owner may have taken it over, and that link must survive.
    if (characterComp && characterComp != character && characterComp->gameComp == this)
        characterComp->gameComp = nullptr;
    characterComp = character;
    // Overwrites whatever link the character had, so the component linked last wins.
    if (character)
        character->gameComp = this;
}

GameQuorvaneComp::~GameQuorvaneComp()
{
    // When the character already points at another component, there is nothing to undo.
    if (characterComp && characterComp->gameComp == this) {
        // Another component of the owner, when one is left, is the one a search finds.
        GameQuorvaneComp* other = GetGameQuorvaneComp(renID);
        // The search may still find the component being destroyed, so a result equal to this
        // counts as none. Otherwise the character would keep a dangling pointer.
        characterComp->gameComp = other != this ? other : nullptr;
    }
}

EventComp* GameQuorvaneComp::Events() const { return gpEventManager ? gpEventManager->GetEventComp(renID) : nullptr; }

void GameQuorvaneComp::BindSiblingComps()
{
    GameComp::BindSiblingComps();
    // Read after the base class has bound, so that it records the maximum as that step leaves it.
    baseMaxHealth = health.GetMax();
    // The constructor has already tried this, but the character may have been created since.
    LinkCharacter(FindCharacterComp(renID));
    BindBodyDamageListener();
}

void GameQuorvaneComp::BindBodyDamageListener()
{
    // The old listener goes first, so binding again cannot leave two, and an owner that no longer
    // qualifies ends up with none. Without a physics character and an animation component the
    // pointer stays null, which is why NotifyDeath and Revive test it.
    bodyDamageListener.reset();
    const PhysicsComp* physics = RenIsValid(renID) ? PhysicsOf(renID) : nullptr;
    if (!physics || !physics->HasCharacter() || !gpAnimationManager || !gpAnimationManager->GetAnimationComp(renID))
        return;
    bodyDamageListener = std::make_unique<CharacterDamageCollisionListener>(renID);
    bodyDamageListener->LoadDamageTable(RenAttribGetAssetKey(renID, NameCrc("body_collision_damage_asset")));
    bodyDamageListener->SetDamageWhenAnimated(RenAttribGetBoolean(renID, NameCrc("character_BodyCollisionDamageWhenAnimated")));
}

void GameQuorvaneComp::Think(float step)
{
    if (HasPendingSound()) {
        // The request is spent whether or not there is an audio system to take it.
        SetPendingSound(false);
        if (gpAudioManager && pendingSoundCue)
            gpAudioManager->PlayOneShotAtPosition(0, pendingSoundCue, pendingSoundPosition, pendingSoundVolume);
    }
    GameComp::Think(step);
    ExpireShields();
}

// Damage.

float GameQuorvaneComp::TakeDamage(const GameDamage& incoming, bool credit)
{
    const RenDrawsScope ownDraws(renID);   // what the blow makes it draw is its own
    const QuorvaneServices& services = GetQuorvaneServices();
    GameDamage damage = incoming;
    const RenID owner = renID;
    // Keeps the type the hit came in with. ShieldBreakTests may rewrite the record to type 28, so
    // stat scaling and the hit effect, which read the record, see 28, while the reward switch and
    // the later type tests still see the original.
    const uint16_t type = damage.DamageType();
    EventComp* const events = Events();
    // 1. The dead only react.
    if (!(health.GetValue() > 0.0f)) {
        if (events)
            events->OnDamage(damage);
        return 0.0f;
    }
    // 2. Resistance shields. A reflected hit runs the attacker's handlers,
    // and any of them may end this victim; from each such call on, the
    // component is asked for again by its handle before it is touched.
    ShieldHitEffects(damage);
    if (!StillOwned(owner) || !ShieldBreakTests(damage))
        return 0.0f;
    // 3. Stats by damage type, then blocking. The linked character is the
    // owner's (a character's end unlinks it).
    CharacterComp* const character = characterComp;
    // An owner without an event component gets neither stat scaling nor blocking.
    if (events) {
        const StatScaling scaling = ScalingOf(damage.DamageType());
        if (scaling.stat >= 0) {
            const float a = scaling.attacker ? PlayerFactorOf(damage.attacker, PlayerFactor::kOutgoingDamage) : 1.0f;
            const float v = scaling.victim ? PlayerFactorOf(owner, PlayerFactor::kIncomingDamage) : 1.0f;
            // The stat is a percentage of the damage let through, so 100 changes nothing and a
            // lower value protects more. With a stat of 50, an attacker factor of 1.2 and a victim
            // factor of 0.5, a hit of 100 becomes 50 * 0.01 * 1.2 * 0.5 * 100 = 30.
            damage.amount = RenGetStat(owner, scaling.stat) * 0.01f * a * v * damage.amount;
        }
        // A blocked hit ends here with nothing dealt. A hit already at zero, such as one that
        // broke a shield, skips the block and goes on.
        if (damage.amount > 0.0f && character && character->TryBlock(damage))
            return 0.0f;
        if (!StillOwned(owner))
            return 0.0f;
    }
    // 4. Props that cannot be hurt.
    if (RenAttribGetBoolean(owner, NameCrc("prop_invincible"))) {
        // The hit still gets its reaction, voices and marker; just the health is left alone.
        NotifyHit(damage);
        return 0.0f;
    }
    const bool playerVictim = IsPlayerRen(owner);
    const bool playerAttacker = IsPlayerRen(damage.attacker);
    // 5. The player's hit effect.
    if (playerVictim) {
        HitEffect(damage);
        if (!StillOwned(owner))
            return 0.0f;
    }
    // 6. The player's rewards, never for hurting itself.
    if (credit && playerAttacker && damage.attacker != owner) {
        const RenID object = damage.source;
        switch (type) {
        case 5:
        case 6:
        case 8:
        case 9:
        case 10:
        case 26:
        case 27:
            // The object must still have a record, because a reward naming a thrown object that is
            // already gone would refer to nothing.
            if (object && RenGetRecord(object))
                Reward(damage.attacker, PlayerReward::kObjectHit, owner, damage.amount, type, object);
            break;
        case kDamageFallingDeath: Reward(damage.attacker, PlayerReward::kFall, owner, damage.amount, type, 0); break;
        default:
            if (IsCollisionType(type))
                Reward(damage.attacker, PlayerReward::kCollisionDamage, owner, damage.amount, type, object);
            break;
        }
        Reward(damage.attacker, PlayerReward::kDamageSource, owner, 0.0f, DamageSourceKind(damage), 0);
        // The rewarded amount has been through stat scaling but not yet through the faction,
        // shield, critical and difficulty factors below, so it can differ from the health finally
        // lost.
        Reward(damage.attacker, PlayerReward::kDamageDealt, owner,
               damage.amount * PlayerFactorOf(damage.attacker, PlayerFactor::kDamageDealt), type, 0);
        if (!StillOwned(owner))
            return 0.0f;
    }
    // 7. Factions, and the attacker remembered.
    const RenID factionAttacker = OwnerOfProjectile(damage.attacker);
    // A negative faction means none, and the factor applies when both sides have one. The
    // attacker's side is looked up for the projectile's owner and not for the projectile.
    if (services.faction && services.factionDamageFactor) {
        const int from = factionAttacker ? services.faction(factionAttacker) : -1;
        const int to = services.faction(owner);
        if (from >= 0 && to >= 0)
            damage.amount *= services.factionDamageFactor(from, to);
    }
    if (factionAttacker && factionAttacker != owner && RenGetRecord(factionAttacker) && services.setLastAttacker)
        services.setLastAttacker(owner, factionAttacker, DamageSourceKind(damage));
    if (!StillOwned(owner))
        return 0.0f;
    // 8. Invulnerable (or invincible under a power-up), or airborne against
    // damage that cannot reach it there.
    float amount = damage.amount;
    // The amount is set to zero instead of returning, so the remaining steps and the engine's
    // damage call still run for a hit that costs no health.
    if ((health.flags & (kMeterLockDecrease | kMeterInvulnerable)) || (statusBits & kGameStatusInvincible) ||
        ((damage.typeWord & kDamageNoEffectAirborne) && character && character->HasOut(kOut_Airborne)))
        amount = 0.0f;
    // 9. The character's shield, else its damage scale and talent.
    if (character) {
        // An active shield replaces the damage scale and the talent and does not add to them. With
        // an absorb of 0.75 a hit of 40 leaves 10, whatever the damage scale is.
        if (character->IsShieldActive())
            amount *= 1.0f - character->shieldAbsorb;
        else
            amount = character->ApplyTalentMultiplier(kTalentReducedDamage, amount * character->damageScale);
    }
    // 10. The attacking player's power-up, critical and electric factors.
    if (amount > 0.0f && playerAttacker) {
        amount *= PlayerFactorOf(damage.attacker, PlayerFactor::kPowerUpDamage);
        const uint16_t kind = DamageSourceKind(damage);
        if (kind == 1)
            amount *= PlayerFactorOf(damage.attacker, PlayerFactor::kCritical);
        AbilityAssetKey chanceAbility;
        float chance = 0.0f;
        // The draw comes last in the condition, so a random number is used up only when there is
        // an ability with a chance to test.
        if ((kind == 1 || kind == 2) && services.playerChanceAbility && services.executeAbility &&
            services.playerChanceAbility(damage.attacker, chanceAbility, chance) && !chanceAbility.IsEmpty() &&
            RandomDraw() <= chance) {
            AbilityData data;
            data.target = owner;
            services.executeAbility(damage.attacker, chanceAbility, data, false, false);
            if (!StillOwned(owner))
                return 0.0f;   // the ability ended the victim
        }
        if ((kind == 1 || kind == 2 || kind == 4 || kind == 9) && (type == 8 || type == 10))
            amount *= PlayerFactorOf(damage.attacker, PlayerFactor::kElectric);
    }
    // 11. Difficulty.
    if (const int d = Difficulty(); d >= 0) {
        // The attacker is tested first, so a player hurting itself gets the attacker's factor and
        // not the victim's as well.
        if (playerAttacker)
            amount *= services.prefs.attackerPlayerFactor[d];
        else if (playerVictim)
            amount *= services.prefs.victimPlayerFactor[d];
    }
    // 12. A shield that weakens with its bearer.
    if (RenAttribGetBoolean(owner, NameCrc("Dravn_Shield")))
        amount *= health.GetFraction();
    // 13. Who cannot die keeps one health, unless it falls to its death.
    if (!RenAttribGetBoolean(owner, NameCrc("Orsek_CanDie")) && type != kDamageFallingDeath) {
        // With 30 health a hit of 50 is cut to 29. At exactly 1 health nothing is left to take, so
        // the event handler is told of the hit here. Below 1 the difference turns negative, and
        // the clamp further down stops it from healing the victim.
        if (amount > health.GetValue() - 1.0f) {
            amount = health.GetValue() - 1.0f;
            if (amount < kEpsilon && events)
                events->OnDamage(damage);
        }
        if (amount < 0.0f)
            amount = 0.0f;
    }
    // A dazed victim of a finishing move stays dazed while it is hit.
    if (FinishingMoveComp* finishing = FindFinishingMoveComp(owner); finishing && finishing->state == FinishingMoveComp::kDazed)
        finishing->ResetDazeTime();
    // 14. The AI's own invulnerability.
    if (IsAIRen(owner)) {
        // An invulnerable AI keeps its untouched state. Otherwise a hit that still costs something
        // and is not a collision clears it.
        if (services.aiInvulnerable && services.aiInvulnerable(owner))
            amount = 0.0f;
        else if (amount > 0.0f && !IsCollisionType(type) && services.aiClearUntouched)
            services.aiClearUntouched(owner);
        if (!StillOwned(owner))
            return 0.0f;
    }
    // 15. The player's lightning shield, and its hold on the last health in a juggle.
    if (playerVictim) {
        // Two factors multiply here, the owner's attribute and the character's own multiplier, so
        // a zero in either removes the damage entirely.
        if (character && character->HasIn(kIn_LightningShieldActivated))
            amount *= RenAttribGetFloat(owner, kLightningShieldFactorAttrib) *
                      character->powerMultipliers[kLightningShieldDamageReduction];
        if (character && character->HasOut(kOut_JugglerGrapple) && type != kDamageFallingDeath &&
            amount >= health.GetValue())
            amount = health.GetValue() - 1.0f;
    }
    // 16. The engine's damage: health, hit and death. This component may be gone after.
    damage.amount = amount;
    // Copied before the engine's call because the component may not outlive it. The steps after
    // that call use just locals and parameters, and code added there must touch no member.
    const RenID attacker = damage.attacker;
    const bool aiVictim = IsAIRen(owner);
    const float dealt = GameComp::TakeDamage(damage, true);
    // 17. Life drain.
    if (playerAttacker) {
        const float drain = PlayerFactorOf(attacker, PlayerFactor::kLifeDrain);
        if (drain > 0.0f)
            if (GameQuorvaneComp* drinker = GetGameQuorvaneComp(attacker)) {
                // The drain is a share of the health really taken: 40 dealt with a factor of 0.25
                // heals 10. It goes through the attacker's AddHealth, so the difficulty factors
                // for healing can change it again.
                GameDamage heal;
                heal.amount = dealt * drain;
                heal.SetDamageType(17);
                drinker->AddHealth(heal);
            }
    }
    // 18. The AI feels it and remembers the threat.
    if (aiVictim) {
        if (services.aiLosesHealth)
            services.aiLosesHealth(owner);
        // Threat goes to the projectile's owner, provided it has a character, and grows with the
        // damage dealt after all the factors.
        if (FindCharacterComp(factionAttacker) && services.aiAddThreat)
            services.aiAddThreat(owner, factionAttacker, dealt * services.prefs.aiThreatFactor);
    }
    return dealt;
}

// Scales a heal by difficulty according to how the first player relates to this owner: relation 1
// takes the friend factor and 4 the enemy factor. With another relation, no player or no relation
// callback, the heal passes unchanged.
float GameQuorvaneComp::AddHealth(const GameDamage& heal)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    GameDamage record = heal;
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    const int d = Difficulty();
    if (player && d >= 0 && services.relation) {
        const int relation = services.relation(player, renID);
        if (relation == 1)
            record.amount *= services.prefs.friendHealFactor[d];
        else if (relation == 4)
            record.amount *= services.prefs.enemyHealFactor[d];
    }
    return GameComp::AddHealth(record);
}

void GameQuorvaneComp::NotifyHit(const GameDamage& damage)
{
    const RenDrawsScope ownDraws(renID);
    const QuorvaneServices& services = GetQuorvaneServices();
    const RenID owner = renID;
    // A copy of its own, because the reaction and voice callbacks run before the last uses of the
    // hit and may affect the caller's record.
    const GameDamage hit = damage;
    const bool ai = IsAIRen(owner);
    // An AI that suppresses reactions skips just the reaction; the voices, the base class and the
    // marker below still follow.
    if (EventComp* events = Events(); events && !(ai && services.aiSuppressesReactions && services.aiSuppressesReactions(owner)))
        events->ApplyHitReaction(hit);
    if (hit.amount > 0.0f && services.playVoice) {
        services.playVoice(OwnerOfProjectile(hit.attacker), 22);
        // A victim with no health left makes no hit sound here, since NotifyDeath plays a voice of
        // its own.
        if (health.GetValue() > 0.0f) {
            const uint16_t type = hit.DamageType();
            services.playVoice(owner, type == 4 ? 21 : (type >= 8 && type <= 10) ? 19 : 20);
        }
    }
    if (IsPlayerRen(owner) && services.playerHitReaction)
        services.playerHitReaction(owner, hit);
    GameComp::NotifyHit(hit);
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    // Compares the attacker as recorded and not the projectile's owner, and shows no marker when
    // the player hit itself.
    if (player && player != owner && player == hit.attacker && services.showHitMarker)
        services.showHitMarker(owner);
}

void GameQuorvaneComp::NotifyDeath(RenID killer)
{
    const RenDrawsScope ownDraws(renID);
    // Prevented death puts health back to 1 and skips everything below, including the base class,
    // so there are no drops and no kill reward. FallToDeath clears the flag first to get past
    // this.
    if (deathPrevented) {
        health.value = 1.0f;
        return;
    }
    const QuorvaneServices& services = GetQuorvaneServices();
    const RenID owner = renID;
    RemoveAllShields();
    if (EventComp* events = Events())
        events->DeathDone();
    // The killer is resolved to the projectile's owner, so that a kill by a player's projectile
    // can still drop something.
    DeathDrops(OwnerOfProjectile(killer));
    GameComp::NotifyDeath(killer);
    // Keeps a dead body from dealing collision damage as it is thrown about. Revive turns the
    // listener on again.
    if (bodyDamageListener)
        bodyDamageListener->SetEnabled(false);
    if (services.playVoice)
        services.playVoice(owner, 4);
    if (IsPlayerRen(owner) && services.playerDeath)
        services.playerDeath(owner, killer);
    if (services.weaponOp)
        services.weaponOp(owner, WeaponOp::kOwnerDeath, true);
    if (IsPlayerRen(killer) && killer != owner)
        Reward(killer, PlayerReward::kKill, owner, 0.0f, 0, 0);
    // Comes last so that effects started by the death handlers above are stopped as well.
    if (services.stopAllEffects)
        services.stopAllEffects(owner);
}

void GameQuorvaneComp::Revive()
{
    const RenDrawsScope ownDraws(renID);
    RemoveAllShields();
    GameComp::Revive();
    if (bodyDamageListener)
        bodyDamageListener->SetEnabled(true);
}

// Tells whether the body may be removed. An owner without an event component may go at once. One
// that has events but no main layer reads every signal as unset and so is kept.
bool GameQuorvaneComp::CanDeathCull() const
{
    EventComp* events = Events();
    const MoveSetStateMachine* main = events ? events->Layer(MoveSetComp::kMainLayer) : nullptr;
    if (!events)
        return true;
    const auto out = [main](int s) { return main && TestSignal(main->outSignals, s); };
    if (!out(kOut_Dead) && !out(kOut_OutOfControl))
        return false;
    if (out(kOut_DeadStillPlayingAnimation))
        return false;
    // An asset set under this attribute keeps the body in the world.
    if (RenAttribGetAssetKey(renID, 0xae1512ef) != 0)
        return false;
    if (!out(kOut_DoingVurizize))
        return true;
    // Physical behaviours are not in yet: a body they do not drive may go once supported.
    return main && TestSignal(main->inSignals, kIn_Supported);
}

// Runs two separate rounds for a player's kill: five independent chances, each of which may drop
// its own asset, then one weighted pick among five others. Up to six abilities can therefore run
// for one death.
void GameQuorvaneComp::DeathDrops(RenID killer)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (!IsPlayerRen(killer) || !services.executeAbility)
        return;
    const RenID owner = renID;
    const float scaleAttrib = RenAttribGetFloat(owner, kDropScaleAttrib);
    // A negative attribute stands for the normal scale of 1, while 0 is taken as given and
    // switches off the first round. The weighted round does not use the scale.
    const float scale = scaleAttrib >= 0.0f ? scaleAttrib : 1.0f;
    const auto drop = [&](uint32_t assetAttrib) {
        const uint32_t asset = RenAttribGetAssetKey(owner, assetAttrib);
        if (!asset)
            return;
        AbilityData data;
        data.target = owner;
        services.executeAbility(killer, AbilityAssetKey{asset, -1}, data, false, false);
    };
    for (int i = 0; i < 5; ++i) {
        const float chance = RenAttribGetFloat(owner, kDropChanceAttribs[i]) * scale;
        // A chance of 0.2 with a scale of 1.5 gives 0.3, so a draw of 0.25 drops the asset. The
        // test above zero is needed because a draw of exactly 0 would otherwise pass a chance of
        // 0.
        if (chance > 0.0f && chance >= RandomDraw())
            drop(kDropAssetAttribs[i]);
    }
    float weights[5];
    float sum = 0.0f;
    for (int i = 0; i < 5; ++i) {
        weights[i] = RenAttribGetFloat(owner, kWeightAttribs[i]);
        // One negative weight cancels the whole weighted round, not just its own entry.
        if (weights[i] < 0.0f)
            return;
        sum += weights[i];
    }
    // All weights at zero mean no pick, and returning here also avoids dividing by zero below.
    if (!(sum > 0.0f))
        return;
    const float r = RandomDraw();
    float running = 0.0f;
    for (int j = 0; j < 5; ++j) {
        running += weights[j];
        // Weights of 1, 0, 3, 0 and 0 add up to 4, and the running shares are 0.25, 0.25, 1, 1 and
        // 1. A draw of 0.6 passes the first two and picks index 2.
        if (r <= running / sum) {
            drop(kWeightedAssetAttribs[j]);
            return;
        }
    }
}

void GameQuorvaneComp::HitEffect(const GameDamage& damage)
{
    const char* attrib = nullptr;
    // The damage type selects one of three attributes on the victim that name the effect. Types
    // without a case, such as 6 to 12, show nothing. A hit that has just broken a shield arrives
    // as 28 and shows the light effect.
    switch (damage.DamageType()) {
    case 1:
    case 2:
    case 21:
    case 22:
    case 23:
    case 24:
    case 28:
    case 31:
    case 32: attrib = "Orsek_Hit_VFX_Light"; break;
    case 3:
    case 13:
    case 27: attrib = "Orsek_Hit_VFX_Medium"; break;
    case 4:
    case 5:
    case 14:
    case 19:
    case 20:
    case 26:
    case 29:
    case 33: attrib = "Orsek_Hit_VFX_Heavy"; break;
    default: return;
    }
    TriggerEffect(RenAttribGetAssetKey(renID, NameCrc(attrib)), damage.GetHitInfoOrDefault().hit.position);
}

// Kills.

void GameQuorvaneComp::KillWith(RenID volume, uint16_t type)
{
    // Someone already dead is left alone, so a volume that keeps reporting the body neither
    // changes its resurrect data nor repeats the kill.
    if (!(health.GetValue() > 0.0f))
        return;
    // Set before the damage, because the death handlers run inside TakeDamage and this component
    // may be gone when it returns.
    if (CharacterComp* character = FindCharacterComp(renID)) {
        character->resurrectMode = 2;
        character->resurrectPosition = VintraMath::Vec4(0, 0, 0, 0);
    }
    const QuorvaneServices& services = GetQuorvaneServices();
    GameDamage record;
    // The kill goes through the normal damage path, so the amount is meant to outweigh its
    // reducing factors. An invulnerable victim still takes nothing, and one that cannot die keeps
    // 1 health unless the type is the falling death.
    record.amount = 1000000.0f;
    record.SetDamageType(type);
    record.source = volume;
    const RenID last = services.lastAttacker ? services.lastAttacker(renID) : 0;
    // Credits whoever hit the victim last, so a player who knocked it into the volume gets the
    // rewards. Failing that, the victim counts as its own attacker, and TakeDamage and NotifyDeath
    // give no reward for that.
    record.attacker = last ? last : renID;
    TakeDamage(record, true);
}

void GameQuorvaneComp::FallToDeath(RenID volume)
{
    // Both protections are lifted before the kill: deathPrevented would bring health back to 1 in
    // NotifyDeath, and the decrease lock would zero the damage. The invulnerable flag and the
    // invincible status are not touched and still apply.
    deathPrevented = 0;
    health.flags &= ~kMeterLockDecrease;
    KillWith(volume, kDamageFallingDeath);
}

void GameQuorvaneComp::AwardVurorPoints(int points, const char* reason)
{
    if (!IsPlayerRen(renID))
        return;
    // Halved toward zero and doubled back: an odd negative value loses one.
    if (points < 0)
        points = (points / 2) * 2;
    // The dedicated callback is preferred because the general reward has no place for the reason,
    // which is lost on the second path.
    if (GetQuorvaneServices().playerAwardPoints)
        GetQuorvaneServices().playerAwardPoints(renID, points, reason);
    else
        Reward(renID, PlayerReward::kPoints, renID, float(points), 0, 0);
}

void GameQuorvaneComp::UpdateNoHitReactionEffect()
{
    const uint32_t effect = RenAttribGetAssetKey(renID, kNoHitReactionEffectAttrib);
    EventComp* events = Events();
    if (!effect || !events)
        return;
    bool any = false;
    // Walks the windows by number, so the flinch to heavy values must stay consecutive. One open
    // window is enough to keep the effect on.
    for (int s = kWindow_NoHitReactToFlinchDamage; s <= kWindow_NoHitReactToHeavyDamage; ++s)
        any = any || events->WindowCount(s) > 0;
    if (any)
        StartEffect(renID, effect);
    else
        StopEffect(renID, effect);
}

// The textures of the status bars over enemies and of the target brackets.
void GameQuorvaneComp::PreloadStatusBarTextures()
{
    for (const char* name : {"statusbar_overlay.dds", "statusbar_upper_green.dds", "statusbar_lower_blue.dds",
                             "statusbar_lower_grey.dds", "VFX_Misc_TargetingSmoke_02.dds", "VFX_Misc_TargetingSmoke_Back.dds"})
        AssetCatalog::PreloadAssetByName(name);
}

// Health bar.

bool GameQuorvaneComp::HealthBarLook(float distance, float* alpha, float* size)
{
    // Written as a negated comparison so that a distance that is not a number is refused too. On
    // false neither output is written. At a distance of 10, alpha is 1 - 1000 / 8000 = 0.875 and
    // size is 8 / 10 = 0.8.
    if (!(distance < kHealthBarRange))
        return false;
    *alpha = 1.0f - distance * distance * distance / (kHealthBarRange * kHealthBarRange * kHealthBarRange);
    *size = distance <= kHealthBarFullSizeRange ? 1.0f : kHealthBarFullSizeRange / distance;
    return true;
}

// The sprite drawing is the renderer's and comes with it; the bar's rules are kept here.
void GameQuorvaneComp::DebugDraw()
{
    if (!drawStatusBar || IsPlayerRen(renID) || RenAttribGetBoolean(renID, kNoHealthBarAttrib) ||
        !(health.GetValue() > 0.0f) || !FindCharacterComp(renID) || !(health.GetMax() > 0.0f))
        return;
}

// Resistance shields.

bool GameQuorvaneComp::AddShield(const AbilityAssetKey& ability, int level, bool turtle)
{
    // An ability can hold one entry at a time, and an entry that is deactivated but still
    // lingering counts. The shield therefore cannot come back before its restore time is over.
    if (!HasNoShield(ability))
        return false;
    CharacterComp* character = FindCharacterComp(renID);
    // Base stats are saved just for the first shield. With others in the list the character's
    // stats already include their strength, and saving those would make it permanent.
    if (shields.empty() && character)
        baseStats.assign(std::begin(character->stats), std::end(character->stats));
    const float now = Now();
    Shield entry;
    entry.ability = ability;
    entry.level = level;
    entry.lingerEnd = entry.lingerStart = now;
    entry.turtle = turtle ? 1 : 0;
    shields.push_back(entry);
    SetClassThinkWork(true);   // each Think sees whether its linger has run out
    if (const ResistanceShield* def = gShieldLookup ? gShieldLookup(ability, level) : nullptr) {
        StartEffect(renID, def->mShieldVfx);
        StartEffect(renID, def->mShieldCharacterVfx);
    }
    RecomputeStats();
    return true;
}

// Ends a shield's effects and starts its linger but leaves the entry in the list and the stats
// alone, so the caller must remove the entry or call RecomputeStats as needed. An inactive entry
// is skipped, so a second call does not restart the linger.
void GameQuorvaneComp::DeactivateEntry(Shield& shield)
{
    if (!shield.active)
        return;
    const ResistanceShield* def = gShieldLookup ? gShieldLookup(shield.ability, shield.level) : nullptr;
    if (def) {
        StopEffect(renID, def->mShieldVfx);
        StopEffect(renID, def->mShieldCharacterVfx);
    }
    shield.active = 0;
    const float now = Now();
    // Deactivated at time 100 with a restore time of 6, the entry can expire from 106 on. Without
    // a definition it can expire at once.
    shield.lingerEnd = now + (def ? def->mShieldRestoreTime : 0.0f);
    shield.lingerStart = now;
    // ExpireShields removes an entry only while this is negative.
    shield.lingerThird = -1.0f;
}

bool GameQuorvaneComp::RemoveShield(const AbilityAssetKey& ability)
{
    bool removed = false;
    for (size_t i = 0; i < shields.size();) {
        if (shields[i].ability == ability) {
            DeactivateEntry(shields[i]);
            // The last entry fills the gap, and the index stays put so that the moved entry is
            // tested too. The order of shields changes, which does not matter to the stats, since
            // the strongest value wins in any order.
            shields[i] = shields.back();
            shields.pop_back();
            removed = true;
        } else {
            ++i;
        }
    }
    if (removed)
        RecomputeStats();
    return removed;
}

// Unlike RemoveShield, this keeps the entry, which blocks the ability from being added again until
// ExpireShields drops it.
void GameQuorvaneComp::DeactivateShield(const AbilityAssetKey& ability)
{
    bool any = false;
    for (Shield& shield : shields)
        if (shield.ability == ability && shield.active) {
            DeactivateEntry(shield);
            any = true;
        }
    if (any)
        RecomputeStats();
}

void GameQuorvaneComp::RemoveAllShields()
{
    // Deactivating comes before clearing, because the effects can be stopped only while the
    // entries still name their abilities.
    for (Shield& shield : shields)
        DeactivateEntry(shield);
    shields.clear();
}

bool GameQuorvaneComp::HasNoShield(const AbilityAssetKey& ability) const
{
    return std::none_of(shields.begin(), shields.end(), [&](const Shield& s) { return s.ability == ability; });
}

// An ability with no entry answers 1, so a 0 means that the shield is held but has been
// deactivated.
uint8_t GameQuorvaneComp::IsResistanceShieldActive(const AbilityAssetKey& ability) const
{
    for (const Shield& shield : shields)
        if (shield.ability == ability)
            return shield.active;
    return 1;
}

void GameQuorvaneComp::ExpireShields()
{
    const float now = Now();
    bool removed = false;
    for (size_t i = 0; i < shields.size();) {
        const Shield& s = shields[i];
        if (!s.active && s.lingerThird < 0.0f && now >= s.lingerEnd) {
            shields[i] = shields.back();
            shields.pop_back();
            removed = true;
        } else {
            ++i;
        }
    }
    // Turns the per-Think work off once the list is empty; AddShield turns it on again.
    SetClassThinkWork(!shields.empty());
    if (removed)
        RecomputeStats();
}

// Stats 0 and 1 grow stronger upward, every other stat downward: each
// active shield can only make the character stronger than its base.
void GameQuorvaneComp::RecomputeStats()
{
    CharacterComp* character = FindCharacterComp(renID);
    // Until the first shield has saved the base stats there is nothing to rebuild from, and the
    // character's stats stay as they are.
    if (!character || baseStats.size() != size_t(kCharacterStatCount))
        return;
    for (int i = 0; i < kCharacterStatCount; ++i) {
        // Starts from the saved base each time, so a shield that has ended drops out without its
        // change having to be undone.
        int32_t v = baseStats[size_t(i)];
        for (const Shield& shield : shields) {
            const ResistanceShield* def = shield.active && gShieldLookup ? gShieldLookup(shield.ability, shield.level)
                                                                          : nullptr;
            if (!def)
                continue;
            const int32_t s = ShieldStatValue(*def, i);
            // For stat 20 with a base of 100 and shields of 60 and 80 the result is 60. For stat 0
            // with a base of 10 and shields of 5 and 30 it is 30. Shields do not add up.
            v = i <= 1 ? std::max(v, s) : std::min(v, s);
        }
        character->stats[i] = v;
    }
}

void GameQuorvaneComp::ShieldHitEffects(const GameDamage& damage)
{
    const int stat = DamageTypeStatIndex(damage.DamageType());
    if (stat < 0 || !gShieldLookup)
        return;
    for (const Shield& shield : shields) {
        const ResistanceShield* def = shield.active ? gShieldLookup(shield.ability, shield.level) : nullptr;
        if (!def)
            continue;
        const int32_t s = ShieldStatValue(*def, stat);
        // Plays the deflect effect just for shields that help against this type. In stats above 1
        // a value of 100 lets all damage through, so 60 shows the effect and 100 does not.
        if ((stat <= 1 && s != 0) || (stat > 1 && s < 100))
            StartEffect(renID, def->mShieldDeflectVfx);
    }
}

// Compares addresses and reads no member. The owner handle must have been saved before the call
// that may have ended the component, and not read from renID afterwards.
bool GameQuorvaneComp::StillOwned(RenID owner) const
{
    // This is the game's class: found, it needs no check of its kind.
    return gpGameManager && gpGameManager->FindGameComp(owner) == this;
}

// Returns false when a handler has ended this component, and the caller must then stop at once. A
// broken shield still returns true but changes the caller's record to zero damage of type 28.
bool GameQuorvaneComp::ShieldBreakTests(GameDamage& damage)
{
    if (!gShieldLookup)
        return true;
    const RenID owner = renID;
    bool changed = false;
    // Indexes instead of iterating, with the size read on each pass, because the reflected damage
    // and the event handler run inside the loop and may change the list.
    for (size_t i = 0; i < shields.size(); ++i) {
        if (!shields[i].active)
            continue;
        const ResistanceShield* def = gShieldLookup(shields[i].ability, shields[i].level);
        if (!def)
            continue;
        const bool turtle = shields[i].turtle != 0;
        // Reflection: a share of a melee hit goes back to the attacker.
        if ((damage.typeWord & kDamageMelee) && damage.amount > 0.0f && !gReflecting &&
            def->mShieldReflectDamageMultiplier > kEpsilon) {
            // The attacker must have this game's component and be someone else, so damage done to
            // oneself is not reflected.
            if (GameQuorvaneComp* attacker = GetGameQuorvaneComp(damage.attacker); attacker && attacker != this) {
                GameDamage reflected = damage;
                // A hit of 50 with a multiplier of 0.3 sends back 15. The copy still names the
                // original attacker, who is now also the victim, so TakeDamage gives no reward for
                // it.
                reflected.amount *= def->mShieldReflectDamageMultiplier;
                // Set around the nested call so that the attacker's own reflecting shield does not
                // send the damage back again without end.
                gReflecting = true;
                const float dealt = attacker->TakeDamage(reflected, true);
                gReflecting = false;
                if (dealt > kEpsilon)
                    TriggerEffect(def->mShieldReflectVfx, damage.GetHitInfoOrDefault().hit.position);
                if (!StillOwned(owner))
                    return false;   // the reflection ended this component
            }
        }
        // A shield breaks on a match with either list, the hit's source kind or its damage type.
        // The loops stop at the first match.
        bool breaks = false;
        for (uint32_t k = 0; k < def->mDestroyedByVurorPowerCount && !breaks; ++k)
            breaks = def->mDestroyedByVurorPower[k].mVurorPowerType == int32_t(DamageSourceKind(damage));
        for (uint32_t k = 0; k < def->mDestroyedByCount && !breaks; ++k)
            breaks = def->mDestroyedBy[k].mDamageType == int32_t(damage.DamageType());
        if (!breaks)
            continue;
        DeactivateEntry(shields[i]);
        changed = true;
        // The hit is spent on the first shield it breaks. Shields later in the list are tested
        // against type 28 with no damage, so they reflect nothing.
        damage.SetDamageType(28);
        damage.amount = 0.0f;
        // A turtle shield tells the character to drop it through an input signal; other shields
        // report the break as a damage event, whose handler may end this component.
        if (turtle) {
            if (CharacterComp* character = FindCharacterComp(owner))
                character->SetIn(kIn_TurtlingDropShield, true);
        } else if (EventComp* events = Events()) {
            events->OnDamage(damage);
            if (!StillOwned(owner))
                return false;
        }
    }
    // Done once after the loop, however many shields broke. The early returns skip it because the
    // component no longer exists there.
    if (changed)
        RecomputeStats();
    return true;
}

} // namespace Morvek
