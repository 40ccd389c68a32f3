// Behaviour kit (stand-in over the physics kit stand-in, rigs read with
// expat): the context, its Havok plugin, rig assets, agents, messages,
// dynamic objects, feedback and stepping. An agent is a set of jointed rigid
// bodies of the physics kit that join the host's physics world when it is
// inserted; its behaviours drive the joints' motors.
//
// The operations the host calls, by what they do:
//   construct and initialise the context    Context(table, 50, 255, 6), Context::init(logger)
//   register the Havok plugin               HavokPluginRegistrar, Context::registerPlugin
//   set random source, debug draw, world    setRandomSource, setDebugDrawOutput, setHavokWorld
//   initialise plugins                      Context::initialisePlugins
//   load asset / finish loading             Context::loadAsset, Context::finishLoading
//   create agent / destroy agent            Context::createAgent, Context::destroyAgent
//   agent identifier / agent from it        Context::agentIdentifier, Context::agentFromIdentifier
//   set feedback receiver                   Context::setFeedbackReceiver
//   rigid body of a part                    Context::getPartBody
//   insert agent / remove agent             Context::insertAgent, Context::removeAgent
//   set / get component transforms          Context::setComponentTransforms, Context::getComponentTransforms
//   set velocity multiplier, frame time     Context::setVelocityMultiplier, HavokPlugin::setFrameTime
//   send message                            Context::getPlugin(114), Context::sendMessage
//   parameter block                         MessageParams (ARTMessageParams.h)
//   register dynamic object                 Context::registerDynamic...
//   pre-step, step, output update           Context::preStep, Context::step, Context::updateOutput
//   collision test of two parts of one body Context::mayPartsCollide
// What tests and upper layers read of the kit is in ARTTestView.h.
#pragma once

#include "ARTFeedbackInterface.h"
#include "ARTHostServices.h"
#include "ARTMemory.h"
#include "ARTMessageParams.h"
#include "NMBasicLogger.h"

#include <cstddef>
#include <cstdint>

class hkpRigidBody;
class hkpWorld;

namespace ART {

class Agent;
class Context;
struct ContextState;

// A part's world matrix, row vectors: rows 0 to 2 are the part's x, y and z
// axes, row 3 its position (a point is the row vector times the matrix).
struct Matrix44 {
    float m[4][4];
};

// The plugin through which messages reach agents.
class HavokPlugin {
public:
    static constexpr int kIdentifier = 114;
    void setFrameTime(float seconds);  // the time between the two component-transform slots
    float getFrameTime() const { return m_frameTime; }

private:
    friend class Context;
    float m_frameTime = 1.0f / 30.0f;
};

// Constructed once by the host and registered before the context is
// initialised; initialisation then makes the plugin.
class HavokPluginRegistrar {
public:
    int getIdentifier() const { return HavokPlugin::kIdentifier; }
};

class Context {
public:
    static constexpr int kTransformCurrent = 0;
    static constexpr int kTransformPrevious = 1;

    // maxAgents caps the live agents (the host passes 50); the other two
    // values are taken and not used. One context lives at a time.
    Context(const MemoryCallbacks& memory, int maxAgents, int unusedA, int unusedB);
    ~Context();  // destroys every agent and asset left
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void registerPlugin(const HavokPluginRegistrar& registrar);  // before init
    void init(NMutils::BasicLogger* logger);                     // makes the registered plugin
    void setRandomSource(NMRandom* random);
    void setDebugDrawOutput(NMHavokDebugDrawOutputter* output);
    void setHavokWorld(hkpWorld* world);  // the world agents are inserted into
    void initialisePlugins();             // once, after the world is set
    HavokPlugin* getPlugin(int identifier);  // null unless registered before init

    // A rig's text (the block may be freed as soon as this returns). False,
    // with one logged message, for a damaged rig. An identifier already
    // loaded keeps the loaded rig (and answers true).
    bool loadAsset(const void* block, size_t size);
    bool finishLoading();  // checks the loaded rigs; false (logged) when one cannot build an agent

    Agent* createAgent(int32_t assetIdentifier);  // null for an unknown rig or at capacity
    void destroyAgent(Agent* agent);              // removes it from the world first
    int32_t agentIdentifier(const Agent* agent) const;  // 0 .. capacity − 1, −1 for null
    Agent* agentFromIdentifier(int32_t identifier) const;  // null when none
    void setFeedbackReceiver(Agent* agent, ARTFeedbackInterface* receiver);  // null: calls are dropped
    // The part's body, from creation on; its user pointer is the host's. Null for an unknown agent or part.
    hkpRigidBody* getPartBody(int32_t agentIdentifier, const char* partName) const;

    // Insertion adds the parts and joints to the world and tags every part's
    // collision filter info with the agent (bits 16–23: clump + 1, the clump
    // being the agent's identifier). False when there is no world or nothing to do.
    bool insertAgent(Agent* agent);
    bool removeAgent(Agent* agent);

    // One matrix per part in rig order (count at most the part count), into
    // slot 0 (current) or 1 (previous). On insertion the parts take slot 0,
    // with velocities from slot 1 to slot 0 over the plugin's frame time,
    // times the velocity multiplier; while inserted slot 0 is the incoming pose.
    bool setComponentTransforms(Agent* agent, const Matrix44* matrices, int count, int slot);
    // The parts' world matrices as of the last output update (or insertion), in rig order.
    int getComponentTransforms(const Agent* agent, Matrix44* out, int count) const;
    void setVelocityMultiplier(float multiplier);

    // True when the plugin is the registered one and the name is a behaviour
    // of the agent's rig or a built-in. A bool "start" false stops the
    // behaviour; else the message starts it or sets the parameters of the
    // running one. Parameters the behaviour does not know are ignored. The
    // built-ins: "Stop_All_Behaviours" ends every behaviour but the background
    // ones, "Stop_Background_Behaviours" the background ones (its bool
    // "StopAddVurorToBodyPart" false spares the background forces). A blend
    // or an impulse started again while it runs starts over. A behaviour whose
    // rig lacks a part it needs (its "part", the feet of a balance) fails at
    // once. Every message is logged for the test view.
    bool sendMessage(HavokPlugin* plugin, Agent* agent, const char* name, const MessageParams& params);

    // A handle names the object until registered again (or unregistered);
    // behaviours whose int parameter holds it read the object at each
    // pre-step, and a null object is as good as none.
    void registerDynamicBody(uint32_t handle, hkpRigidBody* body);
    void registerDynamicBool(uint32_t handle, const bool* value);
    void registerDynamicInt(uint32_t handle, const int32_t* value);
    void registerDynamicFloat(uint32_t handle, const float* value);
    void registerDynamicVector(uint32_t handle, const float* xyz);
    // The handle names nothing from now on: behaviours reading it take their parameter's own value.
    void unregisterDynamic(uint32_t handle);

    // Once a frame: preStep before the host steps its world, step and
    // updateOutput after. Feedback is raised inside step only.
    void preStep(float dt);
    void step(float dt);
    void updateOutput(float dt);

    // False for a part and its parent and for the rig's never-collide pairs
    // of the agent whose identifier is the clump; true otherwise.
    bool mayPartsCollide(int clump, const hkpRigidBody* a, const hkpRigidBody* b) const;

    ContextState& state() { return *m_state; }  // the kit's own use
    const ContextState& state() const { return *m_state; }

private:
    ContextState* m_state;
};

} // namespace ART
