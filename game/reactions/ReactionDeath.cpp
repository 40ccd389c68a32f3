// The death reaction: the body is handed to a death behaviour chosen from
// where and from which side the hit came, pushed along the hit when it stands
// heavy and still enough, and after two seconds left to lie limp. It never
// ends by itself; the move set leaves it. Also the hand-back to locomotion
// that the reactions share.
#include "game/reactions/ReactionPredicates.h"
#include "game/reactions/ReactionTable.h"

#include "game/behaviours/BehaviorData.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/LocomotionStates.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

// Runs a death through a step kept in state.mInts[0]: 0 waits for a free start, 1 starts the fall,
// 2 is the running death. Enter or Update moves the step on, and DeathStep passes control to
// DeathStart or DeathDying, whose result becomes the reaction's own. Two latches make later steps
// happen once: mBools[0], cleared by DeathStart, for the limp behaviour, and mBools[1], cleared on
// Enter, for the return to locomotion. ReactionReturnToLocomotion sits outside the unnamed
// namespace so that other reactions can call it.
constexpr float kDeathLimpAfter = 2.0f;
constexpr float kDeathPushMassOver = 20.0f;
constexpr float kDeathPushMassScale = 40.44f;
constexpr float kDeathPushStillSquared = 0.25f;  // "Spine[3]" slower than 0.5

const ReactionTypeEntry& DeathEntry()
{
    static const int index = FindReactionType(NameCrc("Death"));
    return GetReactionTypeTable()[index];
}

AnimationComp* DeathAnim(RenID owner) { return gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr; }

// Null when no physical part matches the bone or when the part is of another entity class, so
// callers must test the result.
MorvekPhysicsEntity_Havok* DeathPart(const AnimationComp& anim, const char* bone)
{
    return dynamic_cast<MorvekPhysicsEntity_Havok*>(anim.FindPhysicalPartByBone(NameCrc(bone)));
}

void StopMobility(RenID owner)
{
    if (MobilityComp* mobility = gpMobilityManager ? gpMobilityManager->GetMobilityComp(owner) : nullptr)
        mobility->RequestStop();
}

// The order of the tests decides: a push along the owner's forward wins whichever bone was hit,
// then spine bones, then the rest of the upper body, and whatever is left draws one of three
// frontal falls at random.
uint32_t ChooseDeathBehavior(RenID owner, uint32_t bone, const float push[3])
{
    if (ReactionAlongForward(owner, push) > 0.0f) {  // pushed from behind
        static const uint32_t kFromBehind[3] = {0x0BCC7A31u, 0x92C52B8Bu, 0xE5C21B1Du};
        return kFromBehind[ReactionRandomIndex(3)];
    }
    if (ReactionIsSpineBone(bone))
        return NameCrc("Death_Front_Stomach");
    if (ReactionIsUpperBodyBone(bone))
        return 0x7D68CABAu;
    static const uint32_t kFromFront[3] = {0x0B39246Du, 0x923075D7u, 0xE5374541u};
    return kFromFront[ReactionRandomIndex(3)];
}

bool OwnerInWorld(RenID owner)
{
    const Ren* ren = RenGetRecord(owner);
    return ren && (ren->flags & kRenFlagInWorld);
}

// Leaves the step at 2 on success, so the next update goes to DeathDying. The out signals are
// applied before the world check and therefore go out even when the start is refused.
bool DeathStart(RenID owner, AnimationComp& anim, ReactionStateData& state, const ReactionDefData* definition)
{
    const ReactionTypeEntry& entry = DeathEntry();
    state.mBools[0] = false;
    ApplyReactionOutSignals(entry.mOutSignals, ReactionOwnerMoveSet(owner));
    if (!OwnerInWorld(owner))
        return false;
    // The dying character is nobody's friend or foe from now on.
    if (SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(owner) : nullptr)
        social->socialFlags |= eSocialFlagsCorpse;
    anim.ReleaseLeftHandGrab();
    anim.ReleaseRightHandGrab();

    int32_t bone = 0;
    float direction[3] = {0, 0, 0};
    ReactionParamGetInt(owner, NameCrc("BodyPart"), entry.mParamDescs, definition, bone);
    ReactionParamGetVec(owner, NameCrc("Vazid Direction"), entry.mParamDescs, definition, direction);
    BehaviorData::ParameterOverrideData fall;
    fall.Clear();
    fall.SetScale(ReactionGetPlayerSpeedScale(owner));
    anim.StartBehavior(ChooseDeathBehavior(owner, static_cast<uint32_t>(bone), direction), &fall, true, true);

    const float mass = ReactionGetBodyMassPlusOne(owner);
    // The extra push is layered on the fall just started, so it needs a behaviour that is driving
    // the body as well as enough mass and an upright stance.
    if (mass > kDeathPushMassOver && anim.IsBehaviorActiveAndDriving() && ReactionDeathIsUpright(owner))
        if (MorvekPhysicsEntity_Havok* chest = DeathPart(anim, "Spine[3]")) {
            const VintraMath::Vec4 v = chest->GetLinearVelocity();
            // Compares squares to spare the root: a velocity of (0.3, 0.3, 0.2) gives 0.22 and is
            // pushed, while (0.5, 0, 0) gives exactly 0.25 and is not.
            if (v.x * v.x + v.y * v.y + v.z * v.z < kDeathPushStillSquared) {
                // The push grows with mass: 60.66 gives a scale of 1.5, and the 20.0 threshold
                // keeps it above about 0.49. The vertical part of the hit is dropped below, so the
                // push stays horizontal.
                const float scale = mass / kDeathPushMassScale;
                BehaviorData::ParameterOverrideData push;
                push.Clear();
                push.SetVector(0, direction[0] * scale, 0.0f, direction[2] * scale);
                push.SetParamA(0, 0.15f);
                push.SetParamB(0, NameCrc("Spine[3]"));
                anim.StartBehavior(NameCrc("ApplyVuror_Plenk"), &push, true, true);
            }
        }
    if (ReactionDeathFeetDiverging(owner))
        ReactionDeathStopLegs(owner);
    state.mBools[0] = false;
    state.mInts[0] = 2;
    return true;
}

bool DeathDying(RenID owner, AnimationComp& anim, ReactionStateData& state)
{
    if (!OwnerInWorld(owner))
        return false;
    // If no behaviour is driving the body when the time passes, the latch stays open and the test
    // is repeated on later updates.
    if (state.mElapsed > kDeathLimpAfter && !state.mBools[0] && anim.IsBehaviorActiveAndDriving()) {
        anim.StopAllBehaviors();
        BehaviorData::ParameterOverrideData limp;
        limp.Clear();
        limp.SetFlagParam(0, false);
        anim.StartBehavior(NameCrc("PlayDead_Plenk"), &limp, true, true);
        state.mBools[0] = true;
    }
    return true;
}

bool DeathStep(RenID owner, AnimationComp& anim, ReactionStateData& state, const ReactionDefData* definition)
{
    if (state.mInts[0] == 1)
        return DeathStart(owner, anim, state, definition);
    if (state.mInts[0] == 2)
        return DeathDying(owner, anim, state);
    return true;
}

} // namespace

void ReactionReturnToLocomotion(RenID owner)
{
    StopMobility(owner);
    // AI locomotion is looked up first, and the player's only when there is none. Both are forced
    // to idle and then told not to sleep.
    if (ActionDirectLocomotionAI* ai = GetAILocomotion(owner)) {
        ai->ForceState(LocomotionStates::kNormalNavIdle);
        ai->RequestSleep(false);
    } else if (ActionDirectLocomotion* player = GetPlayerLocomotion(owner)) {
        player->ForceState(LocomotionStates::kNormalNavIdle);
        player->RequestSleep(false);
    }
}

bool ReactionDeath(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                   const ReactionDefData* definition)
{
    // Runs in every phase and ahead of the checks, so movement is asked to stop even when the
    // reaction is then refused.
    StopMobility(owner);
    AnimationComp* anim = DeathAnim(owner);
    if (!anim || !anim->HasPhysicalCharacter() || !anim->IsBehaviorBodyAvailable() || !state)
        return false;
    switch (phase) {
    case ReactionExecutionState::Enter:
        state->mBools[1] = false;
        if (anim->IsBehaviorActiveAndDriving()) {
            // A body already driven by a behaviour starts dying at once, without asking for or
            // counting a free start.
            state->mInts[0] = 1;
            return DeathStep(owner, *anim, *state, definition);
        }
        state->mInts[0] = 0;  // waits for a free start
        return true;
    case ReactionExecutionState::Update:
        // Done in the first update that finds the body driven. After a delayed start that is a
        // later update than the one that started the fall, because this test comes before the
        // step.
        if (!state->mBools[1] && anim->IsBehaviorActiveAndDriving()) {
            ReactionReturnToLocomotion(owner);
            state->mBools[1] = true;
        }
        // The start is counted before it is made, and DeathStep below then runs DeathStart in this
        // same update.
        if (state->mInts[0] == 0 && ReactionCanStartBehavior()) {
            ReactionCountBehaviorStart();
            state->mInts[0] = 1;
        }
        return DeathStep(owner, *anim, *state, definition);
    case ReactionExecutionState::Exit:
        anim->StopBehavior(NameCrc("PlayDead_Plenk"));
        return false;
    }
    return false;
}

} // namespace Morvek
