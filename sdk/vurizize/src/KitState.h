// Behaviour kit: the records behind the context and its agents.
#pragma once

#include "ARTContext.h"
#include "ARTTestView.h"
#include "KitMemory.h"
#include "RigAsset.h"

#include "hkpJointConstraints.h"
#include "hkpRigidBody.h"

namespace ART {

namespace detail {

enum class DynamicKind { Bool, Int, Float, Vector, Body };

struct DynamicObject {
    uint32_t handle;
    DynamicKind kind;
    const void* pointer;
};

// What a running behaviour keeps between frames; its primitive says what
// the fields mean.
struct BehaviourState {
    int stage;         // the primitive's own progress, 0 at the start
    uint32_t raised;   // the events raised in this episode, a bit each
    int count;         // corrections made, holds taken
    float timer;       // seconds in the stage
    float phase;
    float memo[3];
};

struct RunningBehaviour {
    const RigBehaviour* def;
    KitVector<RigParam> values;  // the rig's defaults, then what messages set
    float time;                  // seconds run
    BehaviourState state;
};

struct PendingCall {
    FeedbackCall call;
    char name[ARTFeedbackInterface::kMaxName];
    FeedbackValue values[ARTFeedbackInterface::kMaxValues];
    int count;
};

struct AgentPart {
    hkpRigidBody* body;
    hkpConstraintInstance* joint;        // to the parent; null for a root
    hkpRagdollConstraintData* ragdoll;   // ball and cone-twist joints
    hkpLimitedHingeConstraintData* hinge;
    hkpPositionConstraintMotor* motors[3];
    hkRotation frameInParent, frameInChild;  // the joint's frame (twist, plane, their cross) in each body's space
    float baseAngularDamping;
};

} // namespace detail

class Agent {
public:
    static constexpr int kMaxLog = 32;  // the newest messages the test view keeps

    int32_t id = -1;
    const detail::RigAsset* rig = nullptr;
    detail::KitVector<detail::AgentPart> parts;
    bool inserted = false;
    hkpWorld* world = nullptr;
    ARTFeedbackInterface* receiver = nullptr;
    detail::KitVector<Matrix44> slots[2];  // current, previous; empty until set
    detail::KitVector<Matrix44> output;
    detail::KitVector<detail::RunningBehaviour> running;  // in start order
    detail::KitVector<detail::PendingCall> pending;
    detail::KitVector<LoggedMessage> log;
    float holdStrength = 0.0f;  // NaN when nothing held at the last pre-step
    detail::KitVector<uint8_t> driven;          // parts whose joints a behaviour turns by torques this pre-step
    detail::KitVector<hkTransform> blendStart;  // where the parts stood when the running blend began
    float restTime = 0.0f;                      // seconds every part has been slower than 0.3
    hkpConstraintInstance* holds[2] = {};       // the left and right hands' grips, null when free
    float holdLimits[2] = {};                   // the impulse in one step that breaks each grip
    bool hanging = false;                       // a grip carries the body
};

struct ContextState {
    MemoryCallbacks memory;
    int capacity = 50;
    NMutils::BasicLogger* logger = nullptr;
    NMRandom* random = nullptr;
    NMHavokDebugDrawOutputter* debugDraw = nullptr;
    hkpWorld* world = nullptr;
    bool pluginRegistered = false;
    bool initialised = false;
    bool pluginsInitialised = false;
    HavokPlugin plugin;
    float velocityMultiplier = 1.0f;
    detail::KitVector<detail::RigAsset*> assets;
    detail::KitVector<Agent*> agents;  // by identifier; null slots are free
    detail::KitVector<detail::DynamicObject> dynamics;

    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const detail::RigAsset* findAsset(int32_t id) const;
    bool live(const Agent* agent) const;
};

namespace detail {

// A feedback call for the agent's next step, with at most 32 of the values (Context.cpp).
void queueCall(Agent& agent, FeedbackCall call, const char* name, const FeedbackValue* values, int count);

// Agents (Agent.cpp).
Agent* buildAgent(const RigAsset& rig, int32_t id);  // bodies and joints out of any world
void destroyAgentRecord(Agent* agent);
void insertParts(Agent& agent, hkpWorld* world, float frameTime, float multiplier);
void removeParts(Agent& agent);
void refreshOutput(Agent& agent);
hkTransform fromMatrix(const Matrix44& m);
Matrix44 toMatrix(const hkTransform& t);
JointReading readJoint(const Agent& agent, int part);
// The turn of frame b's y axis from frame a's about their mean x axis (the
// twist of a ragdoll joint, the angle of a hinge).
float twistBetween(const hkRotation& fa, const hkRotation& fb);
hkVector4 rotationVector(const hkRotation& r);  // axis × angle, the angle in [0, pi]

// Behaviours (Behaviours.cpp).
void applyDrives(ContextState& state, Agent& agent, float dt);  // motors, forces and damping for the coming physics step
void observeBehaviours(ContextState& state, Agent& agent, float dt);  // after the physics step: events, ends
void restartBehaviour(RunningBehaviour& b);  // a message that starts a blend or an impulse again
void releaseHolds(Agent& agent, bool report);  // lets every grip go
bool rolesPresent(const RigAsset& rig, Primitive primitive);  // the parts the primitive needs have their roles
const RigParam* findValue(const RunningBehaviour& b, const char* name);

} // namespace detail

} // namespace ART
