// What the behaviour kit's tests and benchmarks share: a counting memory
// table, a recording logger, a scripted random source, the two test rigs (a
// three-part column and an eleven-part body), a world with a floor whose
// filter asks the kit about the parts of one agent, and a started context.
#pragma once

#include "ARTContext.h"
#include "ARTTestView.h"

#include "sdk/havok/tests/KitTestWorld.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kittest {

// Every block the kit holds, by slot; frees of unknown blocks are counted as faults.
struct CountingMemory {
    // Holds the size asked for, not the rounded one, because grow() needs it to know how many
    // bytes to carry over.
    std::map<void*, size_t> live;
    // The index is the table entry used: 0 allocate, 1 allocateZeroed, 2 free, 3 reallocate, 4
    // reallocateAligned, 5 freeBuffer.
    int calls[6] = {};
    int badFrees = 0;

    // The lambdas capture nothing, so they can serve as plain function pointers, and the object
    // reaches them through user. It must therefore stay at the same address and outlive whatever
    // holds the table.
    ART::MemoryCallbacks table()
    {
        ART::MemoryCallbacks t;
        t.allocate = [](size_t size, const char*, const char*, int, void* user) { return static_cast<CountingMemory*>(user)->take(0, size, false); };
        t.allocateZeroed = [](size_t size, const char*, const char*, int, void* user) { return static_cast<CountingMemory*>(user)->take(1, size, true); };
        t.free = [](void* block, void* user) { static_cast<CountingMemory*>(user)->give(2, block); };
        t.reallocate = [](void* block, size_t size, const char*, const char*, int, void* user) {
            return static_cast<CountingMemory*>(user)->grow(3, block, size);
        };
        t.reallocateAligned = [](void* block, size_t size, const char*, const char*, int, void* user) {
            return static_cast<CountingMemory*>(user)->grow(4, block, size);
        };
        t.freeBuffer = [](void* block, void* user) { static_cast<CountingMemory*>(user)->give(5, block); };
        t.user = this;
        return t;
    }

    void* take(int slot, size_t size, bool zero)
    {
        ++calls[slot];
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to 16 and 16 more are added. A request for 20 takes 48 bytes, and one for 0 still
        // gets a real block of 16.
        void* p = std::aligned_alloc(16, (size + 15) / 16 * 16 + 16);
        if (zero)
            std::memset(p, 0, size);
        live[p] = size;
        return p;
    }
    // A null block counts as a call but is otherwise ignored, as with std::free.
    void give(int slot, void* block)
    {
        ++calls[slot];
        if (!block)
            return;
        // Erasing from the map tells whether the block is known. An unknown or already freed one
        // is counted and not passed to std::free, which would be undefined behaviour, so the test
        // can carry on and report it.
        if (live.erase(block) == 0) {
            ++badFrees;
            return;
        }
        std::free(block);
    }
    // Moves to a new block even when the size shrinks, so a caller that keeps using the old
    // pointer is caught sooner. With a null block it acts as a plain allocation.
    void* grow(int slot, void* block, size_t size)
    {
        ++calls[slot];
        void* p = std::aligned_alloc(16, (size + 15) / 16 * 16 + 16);
        if (block) {
            const auto found = live.find(block);
            if (found == live.end()) {
                // The size of an unknown block isn't known, so nothing can be copied; the caller
                // still gets a new block.
                ++badFrees;
            } else {
                // The smaller of the two sizes is copied: from 20 to 64 bytes that is 20, with the
                // rest left unset, and from 64 to 20 it is 20 again.
                std::memcpy(p, block, std::min(size, found->second));
                live.erase(found);
                std::free(block);
            }
        }
        live[p] = size;
        return p;
    }
    // Frees what the kit left behind, without reporting it. A leak shows only where a test looks
    // at live before this runs.
    ~CountingMemory()
    {
        for (auto& [p, size] : live)
            std::free(p);
    }
};

class RecordingLogger : public NMutils::BasicLogger {
public:
    // The wide text isn't kept, just a mark, so that counting lines still counts these messages.
    void log(int, const wchar_t*) override { lines.emplace_back("(wide)"); }
    void log(int, const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// All three kinds of draw take one value from the same script, so the order in which the kit draws
// decides which value goes where. The script repeats from the front once it is used up.
class ScriptedRandom : public ART::NMRandom {
public:
    float Random0to1() override { return next(); }
    // The small amount taken off keeps a draw of 1 in range: with u = 4 it gives 3.999999, cut to
    // 3, plus 1 is 4. A draw of 0 gives 1, as the cut is towards zero.
    int Random1toU(int u) override { return static_cast<int>(next() * static_cast<float>(u) - 0.000001f) + 1; }
    // Both ends can come up: for 3 to 5, a draw of 0.75 gives 2.25, cut to 2, so the result is 5.
    int RandomLtoU(int l, int u) override { return l + static_cast<int>(next() * static_cast<float>(u - l + 1) - 0.000001f); }
    float next()
    {
        const float v = script.empty() ? 0.5f : script[at % script.size()];
        ++at;
        return v;
    }
    std::vector<float> script{0.25f, 0.75f};
    // Counts draws over the object's whole life and isn't reset when a test puts in a new script.
    // After 7 draws, a new script of five values would start at its third.
    size_t at = 0;
};

struct HeardCall {
    std::string kind, name;
    std::vector<ART::FeedbackValue> values;
};

// All six callbacks end in note(), which tells them apart by kind and reads the name and values
// from the base class's members at that moment.
class RecordingReceiver : public ART::ARTFeedbackInterface {
public:
    int onBehaviourStart() override { return note("start"); }
    int onBehaviourFailure() override { return note("failure"); }
    int onBehaviourSuccess() override { return note("success"); }
    int onBehaviourFinish() override { return note("finish"); }
    int onBehaviourEvent() override { return note("event"); }
    int onBehaviourRequest() override { return note("request"); }
    int note(const char* kind)
    {
        // The values are copied into a vector, so the record doesn't depend on what m_values
        // points to after the callback returns.
        heard.push_back({kind, m_name, std::vector<ART::FeedbackValue>(m_values, m_values + m_numValues)});
        return -1;
    }
    // The first values of the events of that name, in order.
    std::vector<float> events(const char* name) const
    {
        std::vector<float> out;
        for (const HeardCall& c : heard)
            if (c.kind == "event" && c.name == name)
                out.push_back(!c.values.empty() && c.values[0].type == ART::kFeedbackFloat ? c.values[0].value.f : -1.0f);
        return out;
    }
    std::vector<HeardCall> heard;
};

// These two numbers must equal the id attributes in the rig texts below, as createAgent() is given
// them to pick the rig.
constexpr int kColumnRig = 11;
constexpr int kBodyRig = 22;

// The behaviours both rigs know.
inline const char* behaviours()
{
    // This text goes into both rigs just before the closing tag, so a change here reaches the
    // column as well as the body. Entries without a param leave all their values to the
    // primitive's defaults, which some tests read back.
    return R"(
  <behaviour name="relax" primitive="relax">
    <param name="damping" type="float" value="0.6"/>
  </behaviour>
  <behaviour name="hold pose" primitive="holdpose">
    <param name="strength" type="float" value="1"/>
    <param name="dynamicStrength" type="int" value="-1"/>
    <param name="duration" type="float" value="0"/>
    <param name="part" type="string" value=""/>
  </behaviour>
  <behaviour name="background relax" primitive="relax" background="true">
    <param name="damping" type="float" value="0.3"/>
  </behaviour>
  <behaviour name="force" primitive="force" background="true"/>
  <behaviour name="impulse" primitive="impulse"/>
  <behaviour name="electrocute" primitive="electrocute"/>
  <behaviour name="writhe" primitive="writhe"/>
  <behaviour name="balance" primitive="balance"/>
  <behaviour name="seek" primitive="seek"/>
  <behaviour name="look at" primitive="lookat"/>
  <behaviour name="reach" primitive="armreach"/>
  <behaviour name="reach right" primitive="armreach">
    <param name="hand" type="int" value="1"/>
  </behaviour>
  <behaviour name="break fall" primitive="breakfall"/>
  <behaviour name="tumble" primitive="tumble"/>)";
}

// Three capsules lying end to end along x on the ground, joined by cone-twist joints.
inline std::string columnRig()
{
    // Each capsule reaches 0.3 + 0.1 = 0.4 from its centre, so with centres 0.8 apart they just
    // touch, and the pivots at 0.4 and 1.2 sit on the touching points. A height of 0.1 equals the
    // radius and rests them on the floor. The masses add up to 12.
    std::string text = R"(<?xml version="1.0"?>
<rig id="11">
  <part name="base" mass="8" strength="0" position="0 0.1 0">
    <shape kind="capsule" radius="0.1" length="0.6"/>
  </part>
  <part name="middle" parent="base" mass="2" strength="300" position="0.8 0.1 0">
    <shape kind="capsule" radius="0.1" length="0.6"/>
    <joint kind="conetwist" pivot="0.4 0.1 0" twist="1 0 0" plane="0 0 1" cone="1.2" twistmin="-0.5" twistmax="0.5"/>
  </part>
  <part name="top" parent="middle" mass="2" strength="300" position="1.6 0.1 0">
    <shape kind="capsule" radius="0.1" length="0.6"/>
    <joint kind="conetwist" pivot="1.2 0.1 0" twist="1 0 0" plane="0 0 1" cone="1.2" twistmin="-0.5" twistmax="0.5"/>
  </part>)";
    return text + behaviours() + "\n</rig>\n";
}

// A body lying on its back along x (head at +x, arms out along z), every
// part of radius 0.07 with its core at height 0; its forearms are its hands
// and its shins its feet.
inline std::string bodyRig()
{
    // Tests address parts by their order here, so a part inserted in the middle would shift them:
    // hips 0, spine 1, head 2, lUpperArm 3, lForearm 4. The masses add up to 52, and the feet end
    // at x = -0.75 - 0.15 = -0.9; both numbers are used as constants elsewhere.
    std::string text = R"(<?xml version="1.0"?>
<rig id="22" facing="0 1 0">
  <part name="hips" role="pelvis" mass="10" strength="400">
    <shape kind="capsule" radius="0.07" length="0.2" rotation="0 0.7071068 0 0.7071068"/>
  </part>
  <part name="spine" role="spine" parent="hips" mass="12" strength="400" position="0.3 0 0">
    <shape kind="capsule" radius="0.07" length="0.26"/>
    <joint kind="conetwist" pivot="0.085 0 0" twist="1 0 0" plane="0 0 1" cone="0.5" twistmin="-0.3" twistmax="0.3"/>
  </part>
  <part name="head" role="head" parent="spine" mass="4" strength="100" position="0.6 0 0">
    <shape kind="sphere" radius="0.07"/>
    <joint kind="conetwist" pivot="0.515 0 0" twist="1 0 0" plane="0 0 1" cone="0.6" twistmin="-0.5" twistmax="0.5"/>
  </part>
  <part name="lUpperArm" parent="spine" mass="2" strength="150" position="0.45 0 0.27" rotation="0 0.7071068 0 0.7071068">
    <shape kind="capsule" radius="0.07" length="0.16"/>
    <joint kind="conetwist" pivot="0.45 0 0.12" twist="0 0 1" plane="1 0 0" cone="1.2" twistmin="-0.6" twistmax="0.6"/>
  </part>
  <part name="lForearm" role="leftHand" parent="lUpperArm" mass="1.5" strength="80" position="0.45 0 0.55" rotation="0 0.7071068 0 0.7071068">
    <shape kind="capsule" radius="0.07" length="0.16"/>
    <joint kind="hinge" pivot="0.45 0 0.41" axis="0 1 0" perp="0 0 1" min="-0.1" max="2.3"/>
  </part>
  <part name="rUpperArm" parent="spine" mass="2" strength="150" position="0.45 0 -0.27" rotation="0 0.7071068 0 0.7071068">
    <shape kind="capsule" radius="0.07" length="0.16"/>
    <joint kind="conetwist" pivot="0.45 0 -0.12" twist="0 0 -1" plane="1 0 0" cone="1.2" twistmin="-0.6" twistmax="0.6"/>
  </part>
  <part name="rForearm" role="rightHand" parent="rUpperArm" mass="1.5" strength="80" position="0.45 0 -0.55" rotation="0 0.7071068 0 0.7071068">
    <shape kind="capsule" radius="0.07" length="0.16"/>
    <joint kind="hinge" pivot="0.45 0 -0.41" axis="0 -1 0" perp="0 0 -1" min="-0.1" max="2.3"/>
  </part>
  <part name="lThigh" parent="hips" mass="6" strength="300" position="-0.3 0 0.1">
    <shape kind="capsule" radius="0.07" length="0.3"/>
    <joint kind="conetwist" pivot="-0.08 0 0.1" twist="-1 0 0" plane="0 0 1" cone="1.0" twistmin="-0.4" twistmax="0.4"/>
  </part>
  <part name="lShin" role="leftFoot" parent="lThigh" mass="3.5" strength="200" position="-0.75 0 0.1">
    <shape kind="capsule" radius="0.07" length="0.3"/>
    <joint kind="hinge" pivot="-0.525 0 0.1" axis="0 0 1" perp="-1 0 0" min="-0.05" max="2.2"/>
  </part>
  <part name="rThigh" parent="hips" mass="6" strength="300" position="-0.3 0 -0.1">
    <shape kind="capsule" radius="0.07" length="0.3"/>
    <joint kind="conetwist" pivot="-0.08 0 -0.1" twist="-1 0 0" plane="0 0 1" cone="1.0" twistmin="-0.4" twistmax="0.4"/>
  </part>
  <part name="rShin" role="rightFoot" parent="rThigh" mass="3.5" strength="200" position="-0.75 0 -0.1">
    <shape kind="capsule" radius="0.07" length="0.3"/>
    <joint kind="hinge" pivot="-0.525 0 -0.1" axis="0 0 1" perp="-1 0 0" min="-0.05" max="2.2"/>
  </part>
  <nocollide a="lThigh" b="rThigh"/>
  <nocollide a="lShin" b="rShin"/>)";
    return text + behaviours() + "\n</rig>\n";
}

// Refuses the pairs of one agent's parts that the kit refuses; every other pair passes.
class AgentPartFilter : public hkpCollisionFilter {
public:
    explicit AgentPartFilter(const ART::Context& context) : m_context(context) {}
    using hkpCollisionFilter::isCollisionEnabled;
    bool isCollisionEnabled(const hkpCollidable& a, const hkpCollidable& b) const override
    {
        const hkUint32 fa = a.getCollisionFilterInfo(), fb = b.getCollisionFilterInfo();
        // The upper 16 bits mark an agent's part and are 0 for other bodies such as the floor,
        // which collide as usual. The low byte of that half tells the agents apart, so parts of
        // different agents also pass without asking the kit.
        if ((fa >> 16) == 0 || fb <= 0xFFFF || ((fb >> 16) & 0xFF) != ((fa >> 16) & 0xFF))
            return true;
        const auto* ba = dynamic_cast<const hkpRigidBody*>(a.getOwner());
        const auto* bb = dynamic_cast<const hkpRigidBody*>(b.getOwner());
        // If either owner isn't a rigid body there is no part to ask about, and the pair is let
        // through.
        if (!ba || !bb)
            return true;
        // The stored number is one above the agent's index, because 0 already means no agent: 3 in
        // that byte asks about agent 2.
        return m_context.mayPartsCollide(static_cast<int>(((fa >> 16) & 0xFF) - 1), ba, bb);
    }
    // Rays are not filtered, so they can hit the agent's own parts too.
    bool isCollisionEnabled(const hkpWorldRayCastInput&, const hkpCollidable&) const override { return true; }

private:
    const ART::Context& m_context;
};

// A started kit over a world with a floor: the memory table counts, the
// logger records, the plugin is registered, both rigs are loaded.
struct KitScene {
    // Declared first and so destroyed last, which keeps the table's object alive while the context
    // gives its blocks back.
    CountingMemory memory;
    RecordingLogger logger;
    ScriptedRandom random;
    WorldPtr world = makeTestWorld();
    ART::HavokPluginRegistrar registrar;
    ART::Context* context = nullptr;
    AgentPartFilter* filter = nullptr;
    ART::HavokPlugin* plugin = nullptr;

    explicit KitScene(bool registerPlugin = true, bool floor = true)
    {
        if (floor)
            addGroundPlane(world.get());
        context = new ART::Context(memory.table(), 50, 255, 6);
        if (registerPlugin)
            context->registerPlugin(registrar);
        context->init(&logger);
        context->setRandomSource(&random);
        context->setHavokWorld(world.get());
        // Needs the context, so it can't be made earlier. The pointer holds the reference from
        // creation, separate from the one the world takes, and the destructor gives it up.
        filter = new AgentPartFilter(*context);
        world->setCollisionFilter(filter);
        context->initialisePlugins();
        // Stays null when no plugin was registered; send() then passes that null on and the
        // context refuses the message.
        plugin = context->getPlugin(ART::HavokPlugin::kIdentifier);
        // Both rigs have to be loaded before finishLoading(). The results aren't checked here, so
        // a broken rig text shows up later, when createAgent() is asked for it.
        load(columnRig());
        load(bodyRig());
        context->finishLoading();
    }
    ~KitScene()
    {
        delete context;  // takes its agents out of the world first
        world.reset();
        // Comes after the world is gone, so the filter stays valid for as long as the world may
        // still ask it.
        filter->removeReference();
    }
    bool load(const std::string& text)
    {
        // the kit may not keep the block: it is freed as soon as the load returns
        std::vector<char> block(text.begin(), text.end());
        const bool ok = context->loadAsset(block.data(), block.size());
        // Overwriting the text before it is freed makes a pointer kept into it read '#' at once,
        // instead of text that happens to have survived.
        std::fill(block.begin(), block.end(), '#');
        return ok;
    }
    // One frame as the host runs it.
    void frame(float dt = 1.0f / 60.0f)
    {
        // The kit works on both sides of the physics step, and the order is fixed: preStep before
        // the world moves, step after it, and updateOutput last. At the default dt, 30 frames make
        // half a second.
        context->preStep(dt);
        world->stepDeltaTime(dt);
        context->step(dt);
        context->updateOutput(dt);
    }
    bool send(ART::Agent* agent, const char* name, const ART::MessageParams& params = ART::MessageParams())
    {
        return context->sendMessage(plugin, agent, name, params);
    }
};

// The rig's own pose of every part, moved and turned about y (world space).
inline std::vector<ART::Matrix44> restPose(const ART::Context& context, const ART::Agent* agent)
{
    // Reads the agent's pose at the time of the call: the rig's own pose for a new agent, and
    // where the body is now once it has been simulated. An agent that isn't live has 0 parts and
    // gives an empty vector.
    std::vector<ART::Matrix44> out(static_cast<size_t>(ART::TestView::partCount(context, agent)));
    context.getComponentTransforms(agent, out.data(), static_cast<int>(out.size()));
    return out;
}

// The body rig's own pose stood up (head up, +x turned to +y) with its feet
// just above the floor, then moved.
inline std::vector<ART::Matrix44> standingPose(const ART::Context& context, const ART::Agent* agent, float dx = 0, float dz = 0)
{
    // Builds on the agent's present pose, so on a body that has already gone limp the result is
    // that limp pose turned upright.
    std::vector<ART::Matrix44> pose = restPose(context, agent);
    // row vectors: v' = v × Q, Q turning x to y and y to −x
    for (ART::Matrix44& m : pose)
        for (int r = 0; r < 4; ++r) {
            // Both values are read before either is written, since each result needs the other's
            // old value. The head at x = 0.6, y = 0 goes to x = 0, y = 0.6. The turn covers all
            // four rows, so the axes turn along with the position.
            const float x = m.m[r][0], y = m.m[r][1];
            m.m[r][0] = -y;
            m.m[r][1] = x;
        }
    for (ART::Matrix44& m : pose) {
        m.m[3][0] += dx;
        // The feet reach 0.9 below the hips, 0.07 is their radius, and 0.005 is a gap that keeps
        // the body from starting inside the floor.
        m.m[3][1] += 0.9f + 0.07f + 0.005f;
        m.m[3][2] += dz;
    }
    return pose;
}

// Row 3 holds the position, so adding to it shifts all parts alike and leaves their rotations
// alone.
inline void movePose(std::vector<ART::Matrix44>& pose, float dx, float dy, float dz)
{
    for (ART::Matrix44& m : pose) {
        m.m[3][0] += dx;
        m.m[3][1] += dy;
        m.m[3][2] += dz;
    }
}

} // namespace kittest
