// What the reactions of a gripped character share: the gripper and its grip
// component, the copy of the slot that holds the character and the values
// read from it, the body check every call makes, the start gate of a
// physical reaction, and small readers of the body's parts.
#pragma once

#include "game/reactions/ReactionTable.h"

#include "game/behaviours/BehaviorData.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class AnimationComp;
class EventComp;
class VurorGripComp;
struct VurorGripParams;

// The voice lines of a gripped character.
enum GripVoiceEvent : int {
    kVoiceGripTranslated = 13,
    kVoiceGripHold = 14,
    kVoiceGripThrown = 16,
    kVoiceGripWhileHanging = 17,
};

const ReactionTypeEntry& GripEntry(const char* name);  // the table's record of the type
AnimationComp* GripAnimOf(RenID owner);
EventComp* GripEventsOf(RenID owner);
// The owner's recent attacker while its handle is live, else 0.
RenID GripperOf(RenID owner);
VurorGripComp* GripCompOf(RenID gripper);  // null for 0 or a gripper without one
// The parameters of the slot that holds the owner; false when no slot does.
bool GripCopySlot(const VurorGripComp* grip, RenID owner, VurorGripParams& out);

// The slot's values the reactions read: where the grip steers the held
// character and the offset from there, whether the grip is moving it (the
// translate behaviour then follows it), and the lift's float.
VintraMath::Vec4 GripTargetPoint(const VurorGripParams& params);
VintraMath::Vec4 GripTargetOffset(const VurorGripParams& params);
bool GripIsTranslating(const VurorGripParams& params);
float GripLiftFloat(const VurorGripParams& params);

// The check before every phase: false without an animation component or a
// physical character; with no body active or free, the fallback signal
// (when the owner has an event component) and false.
bool GripBodyReady(RenID owner, AnimationComp*& anim);
// The start gate on a stage word: true when the reaction starts in this
// call (stage 1). Enter starts a driven body at once, else takes this
// frame's free start; refused, the stage is 0 and every later call asks
// again, a body that became driven starting then.
bool GripStartGate(ReactionExecutionState phase, const AnimationComp& anim, int32_t& stage);

// Parts of the owner's physical body by bone; false when the body has no such part.
bool GripPartPosition(const AnimationComp& anim, uint32_t bone, VintraMath::Vec4& out);
// The part's axis (0 first row, 1 second, 2 third) in the world, and its position.
bool GripPartAxis(const AnimationComp& anim, uint32_t bone, int axis, VintraMath::Vec4& out,
                  VintraMath::Vec4* position = nullptr);
VintraMath::Vec4 GripAimPoint(RenID ren);  // zero for a Ren that is gone

void GripPlayVoice(RenID owner, int event);
void GripStopMobility(RenID owner);  // nothing without a mobility component
bool GripSignal(const EventComp* events, int signal);  // false without a component
// A behaviour start as every grip reaction makes it: driving, taking the body over.
void GripStart(AnimationComp& anim, uint32_t behavior, const BehaviorData::ParameterOverrideData* block = nullptr);
inline void GripSetVector(BehaviorData::ParameterOverrideData& block, int i, const VintraMath::Vec4& v)
{
    block.SetVector(i, v.x, v.y, v.z);
}

// The held objects of a gripped body: each distinct Ren its four hold
// handles name goes once into the six entries, but a hand lets go of what
// the gripper grips too; the count of entries filled.
int GripCountHeldObjects(AnimationComp& anim, const VurorGripComp* grip, int32_t entries[6]);
bool GripAnyHoldHandle(const AnimationComp& anim);

// The grip reactions' functions, put into the table at start-up.
bool ReactionVurorGripLift(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                           const ReactionDefData* definition);
bool ReactionVurorGripChoke(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                            const ReactionDefData* definition);
bool ReactionVurorGripThrow(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                            const ReactionDefData* definition);
bool ReactionVurorGripImpale(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                             const ReactionDefData* definition);
bool ReactionGroundImpale(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                          const ReactionDefData* definition);
bool ReactionVurorGripTranslate(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                                const ReactionDefData* definition);
bool ReactionVurorGripHold(ReactionExecutionState phase, RenID owner, ReactionStateData* state,
                           const ReactionDefData* definition);
void InstallGripReactionFunctions();

} // namespace Morvek
