// Behaviour kit (stand-in over the physics kit stand-in): what tests and the
// layers above read of the kit, and feedback they may queue for an agent.
// Always built; nothing here changes how the kit behaves.
#pragma once

#include "ARTContext.h"

namespace ART {

enum FeedbackCall : int { kCallRequest = 0, kCallSuccess = 1, kCallFailure = 2, kCallFinish = 3, kCallEvent = 4, kCallStart = 5 };

struct LoggedMessage {
    char name[ARTFeedbackInterface::kMaxName];
    bool accepted;
    MessageParams params;  // as the message carried them, in order
};

// A joint as it stands now: for a cone-twist joint the swing (the child's
// twist axis from the parent's) and the twist, for a hinge its angle.
struct JointReading {
    int kind;  // 0 none (a root), 1 ball, 2 cone-twist, 3 hinge
    float swing, twist, hingeAngle;
    float coneLimit, twistMin, twistMax, hingeMin, hingeMax;
};

namespace TestView {

// The newest 32 messages an agent was sent, accepted or not, oldest first.
int messageCount(const Context& context, const Agent* agent);
const LoggedMessage* message(const Context& context, const Agent* agent, int i);  // null out of range
bool isRunning(const Context& context, const Agent* agent, const char* behaviour);
float behaviourFloat(const Context& context, const Agent* agent, const char* behaviour, const char* param);  // NaN when not running
float holdStrength(const Context& context, const Agent* agent);  // the strength of the last pre-step, NaN when nothing holds
int handleCount(const Context& context);
bool isHandleRegistered(const Context& context, uint32_t handle);
int partCount(const Context& context, const Agent* agent);
const char* partName(const Context& context, const Agent* agent, int part);
// The lowest and highest height of the part's core (a capsule's segment, a
// sphere's centre, a box's corners with radius 0) and the radius around it.
bool partCoreHeights(const Context& context, const Agent* agent, int part, float& lowest, float& highest, float& radius);
JointReading joint(const Context& context, const Agent* agent, int part);
// A call for the agent's next step; at most 32 values arrive.
void queueFeedback(Context& context, Agent* agent, FeedbackCall call, const char* name, const FeedbackValue* values, int count);

} // namespace TestView

} // namespace ART
