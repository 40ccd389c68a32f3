// The pieces every reaction of a gripped character uses: who grips it, the
// slot that holds it, the body check, the start gate and the part readers.
#include "game/reactions/ReactionGrip.h"

#include "animation/gamelayer/AnimPhysicsQueries.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/SocialManager.h"
#include "game/components/VoiceManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Quat.h"

namespace Morvek {

// Looks up what a grip reaction needs through the global managers and reports a missing link as
// null, 0 or false, so that a caller can test one result. A reaction calls GripBodyReady first;
// GripperOf, GripCompOf and GripCopySlot then lead from the owner to a copy of its grip slot,
// which the small readers take apart. GripStartGate keeps its progress in a stage number that
// belongs to the reaction's state, which lets a waiting reaction ask again on later updates.
// InstallGripReactionFunctions ties the seven grip reactions to their table entries.
const ReactionTypeEntry& GripEntry(const char* name)
{
    // The index goes into the table unchecked, so the name must be one of the table's types. The
    // search runs on every call.
    return GetReactionTypeTable()[FindReactionType(NameCrc(name))];
}

AnimationComp* GripAnimOf(RenID owner)
{
    return gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
}

EventComp* GripEventsOf(RenID owner) { return gpEventManager ? gpEventManager->GetEventComp(owner) : nullptr; }

// The gripper is taken to be the owner's most recent attacker. An id that is no longer valid
// becomes 0, and GripCompOf turns 0 into null, so a caller needs just the one test.
RenID GripperOf(RenID owner)
{
    const RenID gripper = SocialGetRecentAttackerOf(owner);
    return gripper != 0 && RenIsValid(gripper) ? gripper : 0;
}

VurorGripComp* GripCompOf(RenID gripper)
{
    return gripper != 0 && gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(gripper) : nullptr;
}

bool GripCopySlot(const VurorGripComp* grip, RenID owner, VurorGripParams& out)
{
    return grip && grip->CopyGripParams(owner, out);
}

VintraMath::Vec4 GripTargetPoint(const VurorGripParams& params)
{
    return VintraMath::Vec4(params.liftTarget[0], params.liftTarget[1], params.liftTarget[2], 1.0f);
}

// w is 0 here and 1 in GripTargetPoint: under a 4x4 transform an offset turns but does not shift,
// while a point does both.
VintraMath::Vec4 GripTargetOffset(const VurorGripParams& params)
{
    return VintraMath::Vec4(params.linkOffset[0], params.linkOffset[1], params.linkOffset[2], 0.0f);
}

bool GripIsTranslating(const VurorGripParams& params) { return params.state == VurorGripParams::kMoving; }

float GripLiftFloat(const VurorGripParams& params) { return params.lift[2]; }

bool GripBodyReady(RenID owner, AnimationComp*& anim)
{
    anim = GripAnimOf(owner);
    if (!anim || !anim->HasPhysicalCharacter())
        return false;
    if (!anim->IsBehaviorBodyAvailable()) {
        if (EventComp* events = GripEventsOf(owner)) {
            events->SetEvent(kIn_NoAgentsLeft, true, EventComp::kHeld);
            return false;
        }
    }
    return true;
}

// Stage 0 means waiting and 1 means start now. Enter resets the stage, so a value left by an
// earlier run cannot pass; a refused call leaves it at 0 and the reaction asks again on its next
// update. On Enter, a body that a behaviour already drives passes without asking for a new start
// or counting one.
bool GripStartGate(ReactionExecutionState phase, const AnimationComp& anim, int32_t& stage)
{
    if (phase == ReactionExecutionState::Enter) {
        stage = 0;
        if (anim.IsBehaviorActiveAndDriving()) {
            stage = 1;
            return true;
        }
    }
    if (stage != 0)
        return stage == 1;
    if (ReactionCanStartBehavior()) {
        ReactionCountBehaviorStart();
        stage = 1;
        return true;
    }
    if (anim.IsBehaviorActiveAndDriving()) {
        stage = 1;
        return true;
    }
    return false;
}

bool GripPartPosition(const AnimationComp& anim, uint32_t bone, VintraMath::Vec4& out)
{
    const MorvekPhysicsEntity_Base* part = anim.FindPhysicalPartByBone(bone);
    if (!part)
        return false;
    out = BodyPosition(part);
    out.w = 1.0f;
    return true;
}

// The part's rotation is applied to the unit vector of the chosen axis, 0, 1 or 2 for x, y or z,
// so axis 1 starts from (0, 1, 0); any other number gives a zero vector. On false neither output
// is written.
bool GripPartAxis(const AnimationComp& anim, uint32_t bone, int axis, VintraMath::Vec4& out, VintraMath::Vec4* position)
{
    const MorvekPhysicsEntity_Base* part = anim.FindPhysicalPartByBone(bone);
    if (!part)
        return false;
    const VintraMath::TQPair frame = BodyTransform(part);
    const float unit[3] = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
    float r[3];
    VintraMath::QuatMulVec3(r, &frame.q.x, unit);
    out = VintraMath::Vec4(r[0], r[1], r[2], 0.0f);
    if (position)
        *position = VintraMath::Vec4(frame.t.x, frame.t.y, frame.t.z, 1.0f);
    return true;
}

VintraMath::Vec4 GripAimPoint(RenID ren)
{
    VintraMath::Vec4 out(0, 0, 0, 1);
    if (const Ren* record = RenGetRecord(ren))
        RenGetAimPosition(record, out, nullptr, nullptr);
    return out;
}

void GripPlayVoice(RenID owner, int event)
{
    if (gpVoiceManager)
        gpVoiceManager->PlayVoiceEvent(owner, event);
}

void GripStopMobility(RenID owner)
{
    if (MobilityComp* mobility = gpMobilityManager ? gpMobilityManager->GetMobilityComp(owner) : nullptr)
        mobility->RequestStop();
}

bool GripSignal(const EventComp* events, int signal) { return events && events->TestState(signal); }

// Counts different objects, not limbs: limbs holding A, A, B and nothing give the entries A, B, 0,
// 0, 0, 0 and a count of 2. Four limbs cannot fill six entries, so no object is dropped. The
// entries are cleared first, so ids from the last update do not linger.
int GripCountHeldObjects(AnimationComp& anim, const VurorGripComp* grip, int32_t entries[6])
{
    for (int j = 0; j < 6; ++j)
        entries[j] = 0;
    for (int i = 0; i < 4; ++i) {
        const RenID held = anim.limbPartners[i];
        if (held == 0)
            continue;
        if (grip && grip->FindGrippedSlot(held) != -1) {
            // The gripper holds it too: the hand lets it go rather than weigh on the grip.
            if (i == AnimationComp::kLeftHand)
                anim.ReleaseLeftHandGrab();
            else if (i == AnimationComp::kRightHand)
                anim.ReleaseRightHandGrab();
            continue;
        }
        for (int j = 0; j < 6; ++j) {
            if (entries[j] == int32_t(held))
                break;
            if (entries[j] == 0) {
                entries[j] = int32_t(held);
                break;
            }
        }
    }
    int count = 0;
    for (int j = 0; j < 6; ++j)
        count += entries[j] != 0 ? 1 : 0;
    return count;
}

bool GripAnyHoldHandle(const AnimationComp& anim)
{
    for (RenID held : anim.limbPartners)
        if (held != 0)
            return true;
    return false;
}

void GripStart(AnimationComp& anim, uint32_t behavior, const BehaviorData::ParameterOverrideData* block)
{
    anim.StartBehavior(behavior, block, true, true);
}

} // namespace Morvek

namespace Morvek {

void InstallGripReactionFunctions()
{
    SetReactionFunction(FindReactionType(NameCrc("VurorGripLift")), ReactionVurorGripLift);
    SetReactionFunction(FindReactionType(NameCrc("VurorGripChoke")), ReactionVurorGripChoke);
    SetReactionFunction(FindReactionType(NameCrc("VurorGripThrow")), ReactionVurorGripThrow);
    SetReactionFunction(FindReactionType(NameCrc("VurorGripImpale")), ReactionVurorGripImpale);
    SetReactionFunction(FindReactionType(NameCrc("GroundImpale")), ReactionGroundImpale);
    SetReactionFunction(FindReactionType(NameCrc("VurorGripHold")), ReactionVurorGripHold);
    SetReactionFunction(FindReactionType(NameCrc("VurorGripTranslate")), ReactionVurorGripTranslate);
}

} // namespace Morvek
