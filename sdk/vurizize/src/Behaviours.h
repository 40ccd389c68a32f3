// Behaviour kit: what the behaviour primitives share. Each primitive
// prepares the coming physics step (forces, torques, the parts it turns
// itself) and may ask for a posture of the joints' motors; the one started
// last among those asking decides it, and with none the body is limp. After
// the step each primitive looks at what happened and raises its events.
//
//   relax        limp; "damping" is every part's angular damping.
//   holdpose     each joint's motors turn the child, relative to its parent,
//                towards the incoming pose (slot 0 of the component
//                transforms, else the rig's own pose) with at most the
//                part's strength × "strength" ("dynamicStrength": a float
//                object read at each pre-step instead).
//   blend        the parts go from where they stood to the incoming pose over
//                "blendTime", keyframed towards it over its last 40 %, then
//                follow it; "BlendFrameDone" once when the time is up.
//   force        "force" on part "partIndex" ("dynamicForce": a vector
//                object) while it runs, in newtons times "gain" (1 when
//                not given: the unit a caller's numbers are in is its
//                data's); a background force survives
//                "Stop_Background_Behaviours" with "StopAddVurorToBodyPart" false.
//   impulse      "impulse" on part "partIndex" once; the body limp, or held
//                with strength "stiffness" when above 0.
//   electrocute  (BodyForces.cpp) random kicks at every joint, "rate" a
//                second, each of "strength" (a dynamic float by
//                "dynamicStrength") in proportion to the joint's strength;
//                "Standing Electrocute" 3 once the kicks have stopped
//                (strength 0) and the body rests.
//   writhe       (BodyForces.cpp) sine torques of "amplitude" (or
//                "dynamicAmplitude") at "frequency" on every joint; "Writhe"
//                3 once the amplitude is 0 and the body rests.
//   balance      (Balance.cpp) standing over the feet: the ground's turn
//                through them, corrective steps, arms; "Stagger" events.
//   seek, lookat, armreach  (Reach.cpp) carried to a point, turned towards
//                one; the hands' reach and grips.
//   breakfall, tumble  (Fall.cpp) arms out, forward or to the head while
//                falling; a tucked roll.
// Any behaviour may be timed by a float "duration" above 0, and may name a
// part it needs by the string "part". "At rest" means every part slower than
// 0.3 for 0.5 s. No primitive raises "Motion Transfer In" or "… Out".
#pragma once

#include "KitState.h"

namespace ART::detail {

struct Posture {
    enum Kind { None, Limp, Hold } kind = None;
    float value = 0.0f;  // a limp body's angular damping, a held one's strength
};

// ---- parameters and dynamic objects ----
float paramFloat(const RunningBehaviour& b, const char* name, float fallback);
int32_t paramInt(const RunningBehaviour& b, const char* name, int32_t fallback);
bool paramBool(const RunningBehaviour& b, const char* name, bool fallback);
// prefix "target": the floats targetX, targetY, targetZ.
hkVector4 paramVector(const RunningBehaviour& b, const char* prefix);
// What a handle names now; false (the parameter's own value stands) for a
// handle never registered, unregistered since, or naming another kind.
bool dynamicFloat(const ContextState& state, int32_t handle, float& out);
bool dynamicVector(const ContextState& state, int32_t handle, hkVector4& out);
hkpRigidBody* dynamicBody(const ContextState& state, int32_t handle);
// The float (or vector) parameter, or the dynamic object its handle parameter names.
float floatOrDynamic(const ContextState& state, const RunningBehaviour& b, const char* name, const char* handle, float fallback);
hkVector4 vectorOrDynamic(const ContextState& state, const RunningBehaviour& b, const char* prefix, const char* handle);
float drawRandom(ContextState& state);  // the host's source, in [0, 1)

// ---- events ----
void raiseEvent(Agent& agent, const char* name, float value);
// Raises the event unless the behaviour raised it (bit) in this episode.
bool raiseOnce(Agent& agent, RunningBehaviour& b, int bit, const char* name, float value);
bool atRest(const Agent& agent);

// ---- the body ----
float totalMass(const Agent& agent);
hkVector4 centreOfMass(const Agent& agent, hkVector4* velocity = nullptr);
hkVector4 partCentre(const Agent& agent, int part);
// Torques that turn the part towards a world rotation, the parent taking
// the reaction (none when external: a hand from outside, as a seek's); the
// part's joint is left to them this step. The gains are per unit of
// inertia: the part's own unless given.
void turnPart(Agent& agent, int part, const hkRotation& target, float stiffness, float damping, float dt, float inertia = 0.0f,
              bool external = false);
// The part's inertia with the parts it carries, about its centre (each carried part as a point).
float carriedInertia(const Agent& agent, int part);
// A damped pull of the part's centre towards a point.
void pullPart(Agent& agent, int part, const hkVector4& point, float stiffness, float damping, float dt);
// A torque on the part about its joint, the parent taking the reaction.
void twistJoint(Agent& agent, int part, const hkVector4& torque, float dt);
// The distance along the ray to the first thing that is not the body, or a negative one for none within length.
float clearance(const Agent& agent, const hkVector4& from, const hkVector4& direction, float length);
hkVector4 worldGravity(const Agent& agent);  // (0, −9.8, 0) out of a world
hkVector4 upAxis(const Agent& agent);        // against gravity

// ---- the primitives of the other files ----
Posture prepareForce(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
Posture prepareImpulse(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
Posture prepareElectrocute(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
void observeElectrocute(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
Posture prepareWrithe(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
void observeWrithe(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
Posture prepareBalance(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
Posture prepareSeek(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
Posture prepareLookAt(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
Posture prepareReach(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
void observeReach(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
void releaseStoppedHolds(Agent& agent);  // the grips whose reach stopped let go
Posture prepareBreakFall(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);
Posture prepareTumble(ContextState& state, Agent& agent, RunningBehaviour& b, float dt);

} // namespace ART::detail
