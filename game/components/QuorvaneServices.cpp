/*
 * Holds the process's one table of optional callbacks and preference values, and gives neutral
 * answers where a callback has not been filled in. Callers take the table by reference through
 * GetQuorvaneServices, or use the helpers below, which test the slot first. RandomDraw differs in
 * that its fallback keeps state of its own between calls. Slots describes the same table by member
 * name, so it has to follow the struct in the header.
 */
#include "game/components/QuorvaneServices.h"

#include "game/ai/AIManager.h"
#include "game/player/PlayerManager.h"

#include <random>

namespace Morvek {

namespace {

// The default initialisers are all constants, so the table is usable even by code that runs while
// other static objects are being initialised.
QuorvaneServices gServices;

} // namespace

QuorvaneServices& GetQuorvaneServices() { return gServices; }
// Assigning a fresh table empties the slots and puts both preference structs back to their
// defaults. The object stays in place, so references taken earlier remain valid and see the
// emptied slots.
void ResetQuorvaneServices() { gServices = QuorvaneServices{}; }

bool IsPlayerRen(RenID ren) { return ren != 0 && RenIsLocalPlayer(ren); }

// For ren 0, and before the AI manager exists, the answer is simply false.
bool IsAIRen(RenID ren) { return ren != 0 && gpAIManager && gpAIManager->HasAIComp(ren); }

float PlayerFactorOf(RenID ren, PlayerFactor factor)
{
    // The drain is a share given back as health, so its neutral value is 0, while the other
    // factors multiply: 40 damage times 1 stays 40, and 40 times a drain of 0 gives back nothing.
    const float neutral = factor == PlayerFactor::kLifeDrain ? 0.0f : 1.0f;
    if (!gServices.playerFactor || !IsPlayerRen(ren))
        return neutral;
    return gServices.playerFactor(ren, factor);
}

float RandomDraw()
{
    // The slot's number is passed on unchecked, so whoever fills the slot must stay within [0, 1);
    // callers turn the draw into counts and offsets.
    if (gServices.random)
        return gServices.random();
    // Constructed at the first draw made with the slot empty, then kept, so the order of the calls
    // decides who gets which number. ResetQuorvaneServices does not rewind it.
    static std::minstd_rand generator(12345u);
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator);
}

} // namespace Morvek

// The list is written out by hand: a member added to the struct is absent from it until it gets a
// line here. Function pointers go in as JOV_SERVICE_SLOT, the two preference structs as
// JOV_SERVICE_VALUE.
std::span<const jov::ServiceSlot> Morvek::QuorvaneServices::Slots()
{
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerFactor),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerRank),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, setPlayerRank),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, difficulty),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerIsBlocking),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerTimedBlockThreshold),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerAimTarget),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerSetExplicitTarget),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerStick),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerAimPoint),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerHitReaction),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerDeath),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerHeldWeapon),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerSwitch),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerReward),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerAwardPoints),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerChanceAbility),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, reflectProjectile),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, startVurorLock),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerHeldMeleeWeapon),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playerThrowSpeedScale),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, tryStartPayoffCamera),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiTarget),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiAimPoint),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiSecondaryTimerRunning),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiMobilityType),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiCanFly),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiHeldRen),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiIsBlocking),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiTimedBlock),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiBlockReaction),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiCounterTakesHit),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiClearCounter),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiInvulnerable),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiSuppressesReactions),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiClearUntouched),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiLosesHealth),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiAddThreat),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiAttackedBy),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiEvent),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, aiMeleeWeapon),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, executeAbility),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, projectileOwner),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, abilityPassesSocialFilter),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, passesSocialFilter),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, setupAbilityDamage),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, startEffect),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, stopEffect),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, triggerEffect),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, stopAllEffects),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, playVoice),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, faction),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, factionDamageFactor),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, relation),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, lastAttacker),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, setLastAttacker),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, enemyTypeTuning),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, weaponOp),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, setMeleeDamageAbility),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, showHitMarker),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, random),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, unlockActivationCount),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, unlockPackage),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, addProgressCounter),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, checkpointProgress),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, levelStat),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, addLevelStat),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, checkAwards),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, currentSaveSlot),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, commitSinglePlayerProgress),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, triggerAutoSave),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, rewardMessage),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, secondaryObjectiveMessage),
        JOV_SERVICE_SLOT(Morvek::QuorvaneServices, currentMusicTransition),
        JOV_SERVICE_VALUE(Morvek::QuorvaneServices, prefs),
        JOV_SERVICE_VALUE(Morvek::QuorvaneServices, targetPrefs),
    };
    // The span only points at the array, which is why the array is static: it must outlive the
    // call.
    return kSlots;
}
