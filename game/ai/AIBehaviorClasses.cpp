// The game's own behaviour classes as the factory makes them, by type. A
// type without an entry here gets the base class, whose operations do nothing.

#include "game/ai/AIBehavior.h"
#include "game/ai/AIBehaviorAttack.h"
#include "game/ai/AIBehaviorBoss.h"
#include "game/ai/AIBehaviorCover.h"
#include "game/ai/AIBehaviorEvasion.h"
#include "game/ai/AIBehaviorMovement.h"
#include "game/ai/AIBehaviorOrders.h"
#include "game/ai/AIBehaviorSetPiece.h"
#include "game/ai/AIBehaviorStorm.h"
#include "game/ai/AIBehaviorThrow.h"

namespace Morvek {

namespace {

// Makes one function per behaviour class, all with the same signature, so that a pointer to any of
// them fits AIBehaviorMaker. T has to derive from AIBehaviorBase and be constructible from the
// component and the name; a class without extra constructor work gets that by inheriting the base
// constructors, as AIBehaviorVurorReaction does.
template <class T>
std::unique_ptr<AIBehaviorBase> MakeBehaviorOf(AIComp& ai, const char* name)
{
    // The pointer to T turns into a pointer to the base on return, so from here on the object is
    // reached, and destroyed, through AIBehaviorBase.
    return std::make_unique<T>(ai, name);
}

} // namespace

// Hands back a function and builds nothing itself: the caller runs the maker when it wants the
// object, and each run gives a new one that the caller owns.
AIBehaviorMaker BuiltInAIBehaviorMaker(int type)
{
    // The type is a plain int, so any number may come in, and a compiler will not warn about a
    // behaviour type that has no case. A new class therefore has to be added here by hand.
    switch (type) {
    case eBehaviorIdle: return &MakeBehaviorOf<AIBehaviorIdle>;
    case eBehaviorIdleAndSignalMoveset: return &MakeBehaviorOf<AIBehaviorIdleAndSignalMoveset>;
    case eBehaviorAttack: return &MakeBehaviorOf<AIBehaviorAttack>;
    case eBehaviorChase: return &MakeBehaviorOf<AIBehaviorChase>;
    case eBehaviorFaceTarget: return &MakeBehaviorOf<AIBehaviorFaceTarget>;
    case eBehaviorFaceDirection: return &MakeBehaviorOf<AIBehaviorFaceDirection>;
    case eBehaviorFleeTarget: return &MakeBehaviorOf<AIBehaviorFleeTarget>;
    case eBehaviorFleePosition: return &MakeBehaviorOf<AIBehaviorFleePosition>;
    case eBehaviorMovePosition: return &MakeBehaviorOf<AIBehaviorMovePosition>;
    case eBehaviorMoveToSite: return &MakeBehaviorOf<AIBehaviorMoveToSite>;
    case eBehaviorPatrol: return &MakeBehaviorOf<AIBehaviorPatrol>;
    case eBehaviorInvestigate: return &MakeBehaviorOf<AIBehaviorInvestigate>;
    case eBehaviorPerformActionAtLocation: return &MakeBehaviorOf<AIBehaviorActionAtLocation>;
    case eBehaviorAttackNoMove: return &MakeBehaviorOf<AIBehaviorAttackNoMove>;
    case eBehaviorVurorReaction: return &MakeBehaviorOf<AIBehaviorVurorReaction>;
    case eBehaviorJumpAway: return &MakeBehaviorOf<AIBehaviorJumpAway>;
    // AIComp's cover functions cast the object of this type, and that of eBehaviorAmbush, to
    // AIBehaviorUseCover. The classes named in both cases must stay that class or derive from it.
    case eBehaviorUseCover: return &MakeBehaviorOf<AIBehaviorUseCover>;
    case eBehaviorSidestep: return &MakeBehaviorOf<AIBehaviorSidestep>;
    case eBehaviorWander: return &MakeBehaviorOf<AIBehaviorWander>;
    case eBehaviorWanderCritter: return &MakeBehaviorOf<AIBehaviorWanderCritter>;
    case eBehaviorMovePositionFiring: return &MakeBehaviorOf<AIBehaviorMovePositionFiring>;
    // AIComp::OnTurretStartPosition casts the object of this type to AIBehaviorUseTurret without a
    // check.
    case eBehaviorUseTurret: return &MakeBehaviorOf<AIBehaviorUseTurret>;
    case eBehaviorMovePositionUntilTargetAcquired: return &MakeBehaviorOf<AIBehaviorMovePositionUntilTargetAcquired>;
    case eBehaviorAmbush: return &MakeBehaviorOf<AIBehaviorAmbush>;
    case eBehaviorPlayAnim: return &MakeBehaviorOf<AIBehaviorPlayAnim>;
    case eBehaviorMoveToEscortee: return &MakeBehaviorOf<AIBehaviorMoveToEscortee>;
    case eBehaviorMoveToRange: return &MakeBehaviorOf<AIBehaviorMoveToRange>;
    case eBehaviorCombatMovement: return &MakeBehaviorOf<AIBehaviorCombatMovement>;
    case eBehaviorDebrisStorm: return &MakeBehaviorOf<AIBehaviorDebrisStorm>;
    case eBehaviorDodge: return &MakeBehaviorOf<AIBehaviorDodge>;
    case eBehaviorVurorDash: return &MakeBehaviorOf<AIBehaviorVurorDash>;
    case eBehaviorMiniGame: return &MakeBehaviorOf<AIBehaviorMiniGame>;
    case eBehaviorOvvraNurrim: return &MakeBehaviorOf<AIBehaviorOvvraNurrim>;
    case eBehaviorAttackChanneling: return &MakeBehaviorOf<AIBehaviorAttackChanneling>;
    case eBehaviorOverlordBombardment: return &MakeBehaviorOf<AIBehaviorOverlordBombardment>;
    case eBehaviorOverlordDashLightning: return &MakeBehaviorOf<AIBehaviorOverlordDashLightning>;
    case eBehaviorMeleeDodge: return &MakeBehaviorOf<AIBehaviorMeleeDodge>;
    case eBehaviorGetOutOfZizAra: return &MakeBehaviorOf<AIBehaviorGetOutOfZizAra>;
    case eBehaviorTaunt: return &MakeBehaviorOf<AIBehaviorTaunt>;
    case eBehaviorTurtle: return &MakeBehaviorOf<AIBehaviorTurtle>;
    case eBehaviorJumpCloser: return &MakeBehaviorOf<AIBehaviorJumpCloser>;
    case eBehaviorZeroG: return &MakeBehaviorOf<AIBehaviorZeroG>;
    case eBehaviorHoldAndAttack: return &MakeBehaviorOf<AIBehaviorHoldAndAttack>;
    case eBehaviorThrowObject: return &MakeBehaviorOf<AIBehaviorThrowObject>;
    // Null is a normal answer, so callers have to test the maker before they run it.
    default: return nullptr;
    }
}

} // namespace Morvek
