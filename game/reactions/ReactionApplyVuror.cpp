// The apply-vazid reaction: a push another system recorded on the character
// becomes a push behaviour, a tenth of it at once and the other nine tenths
// on the next update, and the character goes out of control with its weapon
// suppressed while the push lasts.
#include "game/reactions/ReactionPredicates.h"
#include "game/reactions/ReactionTable.h"

#include "game/behaviours/BehaviorData.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetSignals.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

constexpr uint32_t kPushScaleAttr = 0x8A7BBEA8u;
constexpr uint32_t kSecondPushTuningAttr = 0x1BAAB36Cu;
// Together with kSecondShare this adds up to one, so the two pushes deliver the whole scaled
// strength between them. Changing one share means changing the other.
constexpr float kFirstShare = 0.1f;
constexpr float kSecondShare = 0.9f;
constexpr float kFirstPushStrength = 0.8f;
// Kept in state.mInts[0]. The stages run in this order, and PushStep handles one stage per call.
enum PushStage : int32_t { kPushWaiting = 0, kPushFirst = 1, kPushSecond = 2, kPushDone = 3 };

// The push's block: the recorded direction times the share of the scaled
// strength, the first tuning value or the flag that there is none, the bone.
void FillPush(BehaviorData::ParameterOverrideData& block, RenID owner, const CharacterComp& character, float share)
{
    // With an attribute of 2, a bodyVuror[0] of 50 and the first share of 0.1 the strength is 10;
    // the second share of 0.9 makes it 90.
    const float strength = RenAttribGetFloat(owner, kPushScaleAttr) * character.bodyVuror[0] * share;
    const VintraMath::Vec4& d = character.vurorApplyDirection;
    block.Clear();
    block.SetVector(0, d.x * strength, d.y * strength, d.z * strength);
    const float firstTuning = character.bodyVuror[1];
    if (firstTuning > 0.0f)
        block.SetParamA(1, firstTuning);
    block.SetFlagParam(0, firstTuning <= 0.0f);
    if (character.bodyVurorBone != 0)
        block.SetParamB(0, character.bodyVurorBone);
}

bool PushStep(RenID owner, AnimationComp& anim, ReactionStateData& state)
{
    const CharacterComp* character = gpCharacterManager ? gpCharacterManager->GetCharacterComp(owner) : nullptr;
    EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr;
    BehaviorData::ParameterOverrideData block;
    switch (state.mInts[0]) {
    // Nothing has been touched yet, so true keeps the reaction alive until an update gets a free
    // start.
    case kPushWaiting:
        return true;
    case kPushFirst:
        // Running behaviours are stopped before the push starts, because stopping them afterwards
        // would end the push as well. The second stage has no such call, so the first push is not
        // cut off by it.
        anim.StopAllBehaviors();
        if (!character)
            return false;
        FillPush(block, owner, *character, kFirstShare);
        block.SetParamA(0, kFirstPushStrength);
        block.SetScale(ReactionGetPlayerSpeedScale(owner));
        anim.StartBehavior(NameCrc("ApplyVuror_Plenk"), &block, true, true);
        ReactionReturnToLocomotion(owner);
        if (events) {
            events->SetEvent(kIn_OutOfControl, true, EventComp::kHeld);
            events->SetWeaponSuppressed(true);
        }
        // Moving the stage on here is what leaves the larger share for the next call.
        state.mInts[0] = kPushSecond;
        return true;
    case kPushSecond: {
        if (!character)
            return false;
        FillPush(block, owner, *character, kSecondShare);
        // An attribute of 0.5 and a bodyVuror[2] of 3 give 1.5. A product of zero or less sets no
        // value here, and the first push's fixed strength is not used in its place.
        if (const float f = RenAttribGetFloat(owner, kSecondPushTuningAttr) * character->bodyVuror[2]; f > 0.0f)
            block.SetParamA(0, f);
        anim.StartBehavior(NameCrc("ApplyVuror_Plenk"), &block, true, true);
        // Stored together with the false result, so a further call would end at kPushDone instead
        // of pushing again.
        state.mInts[0] = kPushDone;
        return false;
    }
    case kPushDone:
        return false;
    default:
        return true;
    }
}

void TakeFreeStart(ReactionStateData& state)
{
    // A start is counted only when it is really taken. If none is free the stage stays at
    // kPushWaiting, and the next update asks again.
    if (ReactionCanStartBehavior()) {
        ReactionCountBehaviorStart();
        state.mInts[0] = kPushFirst;
    }
}

} // namespace

bool ReactionApplyVuror(ReactionExecutionState phase, RenID owner, ReactionStateData* state, const ReactionDefData*)
{
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    if (!anim || !anim->HasPhysicalCharacter() || !state)
        return false;
    EventComp* events = gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr;
    if (!anim->IsBehaviorBodyAvailable() && events) {
        events->SetEvent(kIn_NoAgentsLeft, true, EventComp::kHeld);
        return false;
    }
    switch (phase) {
    case ReactionExecutionState::Enter:
        // A body that a behaviour already drives goes straight to the first push, without asking
        // for a free start or counting one.
        if (anim->IsBehaviorActiveAndDriving())
            state->mInts[0] = kPushFirst;
        else
            state->mInts[0] = kPushWaiting, TakeFreeStart(*state);
        // Runs in the same call, so a push that may start does so on entering, and its second part
        // follows on the first update.
        return PushStep(owner, *anim, *state);
    case ReactionExecutionState::Update:
        if (state->mInts[0] == kPushWaiting)
            TakeFreeStart(*state);
        return PushStep(owner, *anim, *state);
    case ReactionExecutionState::Exit:
        if (events)
            events->SetWeaponSuppressed(false);
        return false;
    }
    return false;
}

} // namespace Morvek
