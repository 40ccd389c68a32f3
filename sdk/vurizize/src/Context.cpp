// Behaviour kit: the context and what the host calls on it: start-up and
// services, rigs, agents, messages, dynamic objects, stepping with feedback,
// and the collision rule between the parts of one agent.
#include "Behaviours.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ART {

using namespace detail;

namespace {

// The one severity ContextState::log passes on, so refusals and mere warnings reach the host's
// logger alike.
constexpr int kLogError = 2;
// An identifier is a slot's index, so 255 slots give 0 to 254.
constexpr int kMaxIdentifiers = 255;  // identifiers are packed into 8 bits

// Hashed once here, so sendMessage compares numbers. It looks among the rig's behaviours first:
// one whose name has the same hash takes the message, and the built-in stop doesn't run.
const uint32_t kStopAll = HashMessageName("Stop_All_Behaviours");
const uint32_t kStopBackground = HashMessageName("Stop_Background_Behaviours");

void copyText(char* out, size_t size, const char* text)
{
    // Cuts text that is too long and still ends it with a zero; a null text becomes an empty one.
    std::snprintf(out, size, "%s", text ? text : "");
}

void logMessage(Agent& agent, const char* name, bool accepted, const MessageParams& params)
{
    // Makes room before adding, so the log never grows past kMaxLog; the oldest entry goes first.
    if (agent.log.size() >= static_cast<size_t>(Agent::kMaxLog))
        agent.log.erase(agent.log.begin());
    LoggedMessage& m = agent.log.emplace_back();
    copyText(m.name, sizeof m.name, name);
    m.accepted = accepted;
    m.params = params;
}

// The rig's parameters a message sets (same name and type); others are ignored.
void takeParams(RunningBehaviour& b, const MessageParams& params)
{
    // The type must match exactly: an integer sent for a float parameter changes nothing.
    // Parameters the message leaves out keep their value, and of two entries with one name the
    // later wins.
    for (int i = 0; i < params.getCount(); ++i) {
        const MessageParams::Param& in = params.get(i);
        for (RigParam& p : b.values) {
            if (std::strcmp(p.name, in.name) != 0 || p.type != in.type)
                continue;
            p.i = in.i;
            p.f = in.f;
            p.b = in.b;
            std::memcpy(p.s, in.s, sizeof p.s);
        }
    }
}

bool partsPresent(const Agent& agent, const RunningBehaviour& b)
{
    // Only a part that is named and not in the rig counts as absent. No "part" parameter, one of
    // another type or an empty name all pass.
    const RigParam* part = findValue(b, "part");
    return !part || part->type != kParamString || !part->s[0] || agent.rig->findPart(part->s) >= 0;
}

void stopWhere(Agent& agent, bool background)
{
    // Removes the behaviours whose background flag equals the argument and leaves the other group
    // running. No success or finish call is queued for those removed.
    auto& r = agent.running;
    r.erase(std::remove_if(r.begin(), r.end(), [&](const RunningBehaviour& b) { return b.def->background == background; }), r.end());
}

void raise(Agent& agent, const PendingCall& c)
{
    // The call's data goes into the receiver's own fields before the virtual call, since the
    // callbacks take no arguments. Values past m_numValues are left from earlier calls. Without a
    // receiver the call is dropped, not kept for a later one.
    ARTFeedbackInterface* receiver = agent.receiver;
    if (!receiver)
        return;
    copyText(receiver->m_name, sizeof receiver->m_name, c.name);
    std::copy(c.values, c.values + c.count, receiver->m_values);
    receiver->m_numValues = c.count;
    switch (c.call) {
    case kCallRequest: receiver->onBehaviourRequest(); break;
    case kCallSuccess: receiver->onBehaviourSuccess(); break;
    case kCallFailure: receiver->onBehaviourFailure(); break;
    case kCallFinish: receiver->onBehaviourFinish(); break;
    case kCallEvent: receiver->onBehaviourEvent(); break;
    case kCallStart: receiver->onBehaviourStart(); break;
    }
}

} // namespace

// Calls are queued, not made on the spot, so the host is called back only from Context::step, in
// the order of queueing. The name and values are copied, so the caller's may go at once.
void detail::queueCall(Agent& agent, FeedbackCall call, const char* name, const FeedbackValue* values, int count)
{
    PendingCall c{};
    c.call = call;
    copyText(c.name, sizeof c.name, name);
    // Clamped to what the receiver's m_values holds, because raise copies count values there
    // without a further check.
    c.count = std::clamp(count, 0, ARTFeedbackInterface::kMaxValues);
    if (values)
        std::copy(values, values + c.count, c.values);
    agent.pending.push_back(c);
}

// ---- state -----------------------------------------------------------------------------

void ContextState::log(const char* format, ...)
{
    // The logger arrives with Context::init; anything logged before that is lost.
    if (!logger)
        return;
    // A longer line is cut to 255 characters and the closing zero.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    logger->log(kLogError, text);
}

const RigAsset* ContextState::findAsset(int32_t id) const
{
    for (const RigAsset* a : assets)
        if (a->id == id)
            return a;
    return nullptr;
}

bool ContextState::live(const Agent* agent) const
{
    // Live means that the slot named by the agent's id holds this very pointer. Null gives false,
    // so the host-facing methods can use this as their only test of the agent.
    return agent && agent->id >= 0 && static_cast<size_t>(agent->id) < agents.size() && agents[static_cast<size_t>(agent->id)] == agent;
}

// ---- start-up and services -----------------------------------------------------------------

void HavokPlugin::setFrameTime(float seconds)
{
    // A NaN, infinite, zero or negative time is ignored and the last good one stays; insertAgent
    // hands it to insertParts.
    if (std::isfinite(seconds) && seconds > 0.0f)
        m_frameTime = seconds;
}

Context::Context(const MemoryCallbacks& memory, int maxAgents, int, int)
{
    // The callbacks are installed before the kit's first allocation, just below, and taken away in
    // the destructor after its last release. Moving either call would split an allocation from its
    // release.
    setMemory(&memory);
    m_state = ART_NEW(ContextState);
    m_state->memory = memory;
    // The number of slots is fixed here: 300 becomes 255, and −5 becomes 0, with which no agent
    // can be created.
    m_state->capacity = std::clamp(maxAgents, 0, kMaxIdentifiers);
    m_state->agents.assign(static_cast<size_t>(m_state->capacity), nullptr);
}

Context::~Context()
{
    // Agents go before the rigs, since each refers to its rig through agent->rig, and the state
    // that lists both goes last.
    for (Agent*& agent : m_state->agents)
        if (agent) {
            destroyAgentRecord(agent);
            agent = nullptr;
        }
    for (RigAsset* asset : m_state->assets)
        kitDelete(asset);
    kitDelete(m_state);
    setMemory(nullptr);
}

void Context::registerPlugin(const HavokPluginRegistrar& registrar)
{
    // Counts only before init. A registrar that comes later is ignored, and getPlugin then keeps
    // returning null.
    if (!m_state->initialised && registrar.getIdentifier() == HavokPlugin::kIdentifier)
        m_state->pluginRegistered = true;
}

void Context::init(NMutils::BasicLogger* logger)
{
    m_state->logger = logger;
    m_state->initialised = true;
}

void Context::setRandomSource(NMRandom* random) { m_state->random = random; }
void Context::setDebugDrawOutput(NMHavokDebugDrawOutputter* output) { m_state->debugDraw = output; }
void Context::setHavokWorld(hkpWorld* world) { m_state->world = world; }

void Context::initialisePlugins()
{
    // A missing world is only logged here; it is insertAgent that refuses to work without one.
    if (!m_state->world)
        m_state->log("plugins initialised before a world was set");
    m_state->pluginsInitialised = true;
}

HavokPlugin* Context::getPlugin(int identifier)
{
    // Needs both steps, the registration and then init. As sendMessage compares its plugin with
    // this result, no message is taken before that.
    const bool made = m_state->initialised && m_state->pluginRegistered;
    return made && identifier == HavokPlugin::kIdentifier ? &m_state->plugin : nullptr;
}

// ---- rigs ------------------------------------------------------------------------------

bool Context::loadAsset(const void* block, size_t size)
{
    if (!block || size == 0) {
        m_state->log("rig: an empty block");
        return false;
    }
    char error[192];
    // On a null result the reason is in error, which goes to the log.
    RigAsset* rig = readRig(block, size, error, sizeof error);
    if (!rig) {
        m_state->log("rig refused: %s", error);
        return false;
    }
    if (m_state->findAsset(rig->id)) {
        kitDelete(rig);  // the loaded one stays: agents may use it
        return true;
    }
    m_state->assets.push_back(rig);
    return true;
}

bool Context::finishLoading()
{
    bool good = true;
    // Goes through every part instead of stopping at the first bad one, so a single call logs them
    // all. The test !(mass > 0) also catches a NaN mass. Rigs that fail stay loaded; the caller
    // has to act on the false.
    for (const RigAsset* rig : m_state->assets)
        for (const RigPart& part : rig->parts)
            if (!(part.mass > 0.0f) || (part.parent >= 0 && part.joint == JointKind::None)) {
                m_state->log("rig %d: part \"%s\" cannot be built", rig->id, part.name);
                good = false;
            }
    return good;
}

// ---- agents --------------------------------------------------------------------------------

Agent* Context::createAgent(int32_t assetIdentifier)
{
    const RigAsset* rig = m_state->findAsset(assetIdentifier);
    if (!rig)
        return nullptr;
    auto& slots = m_state->agents;
    // The lowest empty slot is taken and its index becomes the agent's identifier, so an
    // identifier is used again once its agent is destroyed.
    const auto free = std::find(slots.begin(), slots.end(), nullptr);
    if (free == slots.end())
        return nullptr;
    Agent* agent = buildAgent(*rig, static_cast<int32_t>(free - slots.begin()));
    *free = agent;
    return agent;
}

void Context::destroyAgent(Agent* agent)
{
    if (!m_state->live(agent))
        return;
    // The slot is emptied first, so the identifier no longer leads to the agent while its record
    // is being taken down.
    m_state->agents[static_cast<size_t>(agent->id)] = nullptr;
    destroyAgentRecord(agent);
}

int32_t Context::agentIdentifier(const Agent* agent) const { return m_state->live(agent) ? agent->id : -1; }

Agent* Context::agentFromIdentifier(int32_t identifier) const
{
    if (identifier < 0 || static_cast<size_t>(identifier) >= m_state->agents.size())
        return nullptr;
    return m_state->agents[static_cast<size_t>(identifier)];
}

void Context::setFeedbackReceiver(Agent* agent, ARTFeedbackInterface* receiver)
{
    if (m_state->live(agent))
        agent->receiver = receiver;
}

hkpRigidBody* Context::getPartBody(int32_t agentIdentifier, const char* partName) const
{
    const Agent* agent = agentFromIdentifier(agentIdentifier);
    if (!agent || !partName)
        return nullptr;
    const int part = agent->rig->findPart(partName);
    return part < 0 ? nullptr : agent->parts[static_cast<size_t>(part)].body;
}

bool Context::insertAgent(Agent* agent)
{
    if (!m_state->live(agent) || agent->inserted || !m_state->world)
        return false;
    insertParts(*agent, m_state->world, m_state->plugin.getFrameTime(), m_state->velocityMultiplier);
    // Gives the joints their drives before the first pre-step. With a dt of 0 the force, impulse,
    // electrocute and writhe primitives push nothing, and an impulse isn't used up.
    applyDrives(*m_state, *agent, 0.0f);
    return true;
}

bool Context::removeAgent(Agent* agent)
{
    if (!m_state->live(agent) || !agent->inserted)
        return false;
    removeParts(*agent);
    return true;
}

bool Context::setComponentTransforms(Agent* agent, const Matrix44* matrices, int count, int slot)
{
    if (!m_state->live(agent) || !matrices || count <= 0 || (slot != kTransformCurrent && slot != kTransformPrevious))
        return false;
    auto& target = agent->slots[slot];
    const size_t n = agent->parts.size();
    // This fill happens only while the slot's size differs from the rig's. With 15 parts and a
    // count of 10, the first call takes parts 10 to 14 from the bodies; a second such call leaves
    // them as they were then and doesn't read the bodies again.
    if (target.size() != n) {
        // parts the host leaves out keep where they stand now
        target.resize(n);
        for (size_t i = 0; i < n; ++i)
            target[i] = toMatrix(agent->parts[i].body->getTransform());
    }
    std::copy(matrices, matrices + std::min(static_cast<size_t>(count), n), target.begin());
    return true;
}

int Context::getComponentTransforms(const Agent* agent, Matrix44* out, int count) const
{
    if (!m_state->live(agent) || !out || count <= 0)
        return 0;
    // Gives what updateOutput last stored, not where the bodies are at this moment, and returns
    // how many matrices were written.
    const int n = std::min(count, static_cast<int>(agent->output.size()));
    std::copy(agent->output.begin(), agent->output.begin() + n, out);
    return n;
}

void Context::setVelocityMultiplier(float multiplier)
{
    // Handed to insertParts when an agent is inserted; a value that isn't finite is ignored.
    if (std::isfinite(multiplier))
        m_state->velocityMultiplier = multiplier;
}

// ---- messages and dynamic objects ----------------------------------------------------------------

bool Context::sendMessage(HavokPlugin* plugin, Agent* agent, const char* name, const MessageParams& params)
{
    if (!plugin || plugin != getPlugin(HavokPlugin::kIdentifier) || !m_state->live(agent) || !name)
        return false;
    const uint32_t hash = HashMessageName(name);
    const RigBehaviour* def = agent->rig->findBehaviour(hash);
    const bool builtIn = hash == kStopAll || hash == kStopBackground;
    const bool accepted = def || builtIn;
    // Refused names are logged too, with accepted false; only calls that fail the checks above
    // leave no entry.
    logMessage(*agent, name, accepted, params);
    if (!accepted)
        return false;
    // Stop_All_Behaviours ends in stopWhere with background false, so background behaviours run
    // on; they need Stop_Background_Behaviours. Neither queues a feedback call.
    if (!def) {
        if (hash == kStopBackground) {
            // the flag false spares the background forces on parts
            const MessageParams::Param* forces = params.find("StopAddVurorToBodyPart");
            // Only a bool that is false spares the forces; a flag left out or of another type
            // stops them as well.
            const bool stopForces = !forces || forces->type != kParamBool || forces->b;
            auto& r = agent->running;
            r.erase(std::remove_if(r.begin(), r.end(),
                                   [&](const RunningBehaviour& b) {
                                       return b.def->background && (stopForces || b.def->primitive != Primitive::Force);
                                   }),
                    r.end());
        } else
            stopWhere(*agent, false);
        return true;
    }
    auto& running = agent->running;
    // A behaviour runs at most once per agent: a second message for it restarts the running entry.
    auto found = std::find_if(running.begin(), running.end(), [&](const RunningBehaviour& b) { return b.def == def; });
    const MessageParams::Param* start = params.find("start");
    if (start && start->type == kParamBool && !start->b) {
        // A "start" of false stops the behaviour without any feedback call, and returns true even
        // if it wasn't running.
        if (found != running.end())
            running.erase(found);
        return true;
    }
    if (found == running.end()) {
        RunningBehaviour b;
        b.def = def;
        // Starts from the rig's own values, so the message need only carry what differs.
        b.values.assign(def->params.begin(), def->params.end());
        b.time = 0.0f;
        b.state = BehaviourState{};
        running.push_back(std::move(b));
        found = running.end() - 1;
    } else
        restartBehaviour(*found);
    // Must come before partsPresent, as the message itself may name the part.
    takeParams(*found, params);
    queueCall(*agent, kCallRequest, def->name, nullptr, 0);
    // A failed start still returns true, because the message was accepted; the host learns of it
    // from the failure call that follows the request in the next step.
    if (!partsPresent(*agent, *found) || !rolesPresent(*agent->rig, def->primitive)) {
        queueCall(*agent, kCallFailure, def->name, nullptr, 0);
        running.erase(found);
    }
    return true;
}

namespace {
void registerDynamic(ContextState& state, uint32_t handle, DynamicKind kind, const void* pointer)
{
    // A handle names one object at a time: registering it again replaces kind and pointer. Only
    // the pointer is kept, so the host's object must outlive its registration.
    for (DynamicObject& d : state.dynamics)
        if (d.handle == handle) {
            d.kind = kind;
            d.pointer = pointer;
            return;
        }
    state.dynamics.push_back({handle, kind, pointer});
}
} // namespace

void Context::registerDynamicBody(uint32_t handle, hkpRigidBody* body) { registerDynamic(*m_state, handle, DynamicKind::Body, body); }
void Context::registerDynamicBool(uint32_t handle, const bool* value) { registerDynamic(*m_state, handle, DynamicKind::Bool, value); }
void Context::registerDynamicInt(uint32_t handle, const int32_t* value) { registerDynamic(*m_state, handle, DynamicKind::Int, value); }
void Context::registerDynamicFloat(uint32_t handle, const float* value) { registerDynamic(*m_state, handle, DynamicKind::Float, value); }
void Context::registerDynamicVector(uint32_t handle, const float* xyz) { registerDynamic(*m_state, handle, DynamicKind::Vector, xyz); }

// ---- stepping ------------------------------------------------------------------------------

void Context::unregisterDynamic(uint32_t handle)
{
    auto& d = m_state->dynamics;
    d.erase(std::remove_if(d.begin(), d.end(), [&](const DynamicObject& o) { return o.handle == handle; }), d.end());
}

void Context::preStep(float dt)
{
    // Comes before the physics step, and step after it. Behaviour times advance only in step, so
    // the primitives here see the time at which the frame begins.
    for (Agent* agent : m_state->agents)
        if (agent)
            applyDrives(*m_state, *agent, dt);
}

void Context::step(float dt)
{
    for (Agent* agent : m_state->agents) {
        if (!agent)
            continue;
        auto& running = agent->running;
        // For a force with duration 0.1 and a dt of 0.03, prepareForce has seen times 0, 0.03,
        // 0.06 and 0.09 and pushed for 0.03, 0.03, 0.03 and 0.01. The fourth step brings the time
        // to 0.12, and the behaviour ends below.
        for (RunningBehaviour& b : running)
            b.time += dt;
        // Runs before the expiry check, so a behaviour still observes the step in which its time
        // runs out.
        observeBehaviours(*m_state, *agent, dt);
        for (size_t i = 0; i < running.size();) {
            RunningBehaviour& b = running[i];
            const RigParam* duration = findValue(b, "duration");
            // Without a float duration above 0 a behaviour goes on until a message stops it.
            if (duration && duration->type == kParamFloat && duration->f > 0.0f && b.time >= duration->f) {
                queueCall(*agent, kCallSuccess, b.def->name, nullptr, 0);
                queueCall(*agent, kCallFinish, b.def->name, nullptr, 0);
                // The next behaviour moves into index i, so i stays; advancing it would skip one.
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            } else
                ++i;
        }
        // a receiver may send messages that queue more: those wait for the next step
        KitVector<PendingCall> calls;
        // Swapping empties the queue before the first callback, so a message sent from inside one
        // can't disturb the list being walked.
        calls.swap(agent->pending);
        for (const PendingCall& c : calls)
            raise(*agent, c);
    }
}

void Context::updateOutput(float)
{
    // Agents out of the world keep their last output.
    for (Agent* agent : m_state->agents)
        if (agent && agent->inserted)
            refreshOutput(*agent);
}

bool Context::mayPartsCollide(int clump, const hkpRigidBody* a, const hkpRigidBody* b) const
{
    // The clump number is read as an agent's identifier; one that names no agent is left to
    // collide.
    const Agent* agent = agentFromIdentifier(clump);
    if (!agent)
        return true;
    int ia = -1, ib = -1;
    for (size_t i = 0; i < agent->parts.size(); ++i) {
        if (agent->parts[i].body == a)
            ia = static_cast<int>(i);
        if (agent->parts[i].body == b)
            ib = static_cast<int>(i);
    }
    // Has to precede the parent test: −1 isn't an index into the rig's parts. A body that isn't
    // the agent's own collides freely.
    if (ia < 0 || ib < 0)
        return true;
    const RigAsset& rig = *agent->rig;
    // A joint's two parts never collide, whichever is given first. Two children of one parent may,
    // unless the rig lists the pair.
    if (rig.parts[static_cast<size_t>(ia)].parent == ib || rig.parts[static_cast<size_t>(ib)].parent == ia)
        return false;
    return !rig.neverCollide(ia, ib);
}

} // namespace ART
