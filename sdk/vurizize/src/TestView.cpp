// Behaviour kit: the test view's readings of the kit's records.
#include "KitState.h"

#include "hkpConvexShapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ART::TestView {

using namespace detail;

namespace {

// Names are matched by content and case, and the first match in the order of running wins. The
// pointer returned leads into agent->running, so it must not be kept across a change to that list.
// Callers here ask live() first, since this function rules out a null agent but not one that has
// been destroyed.
const RunningBehaviour* findRunning(const Agent* agent, const char* behaviour)
{
    if (!agent || !behaviour)
        return nullptr;
    for (const RunningBehaviour& b : agent->running)
        if (std::strcmp(b.def->name, behaviour) == 0)
            return &b;
    return nullptr;
}

} // namespace

// A result of 0 means either an empty log or an agent that is not live; the two can't be told
// apart here.
int messageCount(const Context& context, const Agent* agent)
{
    return context.state().live(agent) ? static_cast<int>(agent->log.size()) : 0;
}

const LoggedMessage* message(const Context& context, const Agent* agent, int i)
{
    if (!context.state().live(agent) || i < 0 || static_cast<size_t>(i) >= agent->log.size())
        return nullptr;
    return &agent->log[static_cast<size_t>(i)];
}

bool isRunning(const Context& context, const Agent* agent, const char* behaviour)
{
    return context.state().live(agent) && findRunning(agent, behaviour);
}

// NaN stands for every kind of miss: the agent isn't live, the behaviour isn't running, the
// parameter isn't found, or it isn't a float. NaN compares unequal even to itself, so a test
// expecting a number fails instead of passing on a default.
float behaviourFloat(const Context& context, const Agent* agent, const char* behaviour, const char* param)
{
    const RunningBehaviour* b = context.state().live(agent) ? findRunning(agent, behaviour) : nullptr;
    const RigParam* p = b ? findValue(*b, param) : nullptr;
    return p && p->type == kParamFloat ? p->f : std::nanf("");
}

float holdStrength(const Context& context, const Agent* agent)
{
    return context.state().live(agent) ? agent->holdStrength : std::nanf("");
}

int handleCount(const Context& context) { return static_cast<int>(context.state().dynamics.size()); }

bool isHandleRegistered(const Context& context, uint32_t handle)
{
    const auto& d = context.state().dynamics;
    return std::any_of(d.begin(), d.end(), [&](const DynamicObject& o) { return o.handle == handle; });
}

int partCount(const Context& context, const Agent* agent)
{
    return context.state().live(agent) ? static_cast<int>(agent->parts.size()) : 0;
}

// The index is checked against the agent's parts but used on the rig's, so both lists must keep
// the same order and length.
const char* partName(const Context& context, const Agent* agent, int part)
{
    if (!context.state().live(agent) || part < 0 || part >= static_cast<int>(agent->parts.size()))
        return nullptr;
    return agent->rig->parts[static_cast<size_t>(part)].name;
}

// Gives the world heights of the shape's core, without its rounding: a capsule's surface reaches
// down to lowest - radius. On false the three outputs are left as they were.
bool partCoreHeights(const Context& context, const Agent* agent, int part, float& lowest, float& highest, float& radius)
{
    if (!context.state().live(agent) || part < 0 || part >= static_cast<int>(agent->parts.size()))
        return false;
    const RigPart& def = agent->rig->parts[static_cast<size_t>(part)];
    const hkTransform& body = agent->parts[static_cast<size_t>(part)].body->getTransform();
    hkTransform shape;
    // The shape's local placement is applied first and the body's second, which takes points from
    // shape space to world space.
    shape.setMul(body, def.shapeLocal);
    hkVector4 points[8];
    int n = 0;
    switch (def.shape) {
    case ShapeKind::Capsule:
        // A capsule runs along its own x axis, so a length of 0.6 puts the core's ends at -0.3 and
        // +0.3.
        shape.transformPosition(hkVector4(-0.5f * def.length, 0, 0), points[n++]);
        shape.transformPosition(hkVector4(0.5f * def.length, 0, 0), points[n++]);
        radius = def.radius;
        break;
    case ShapeKind::Sphere:
        shape.transformPosition(hkVector4(0, 0, 0), points[n++]);
        radius = def.radius;
        break;
    case ShapeKind::Box:
        // The three low bits of c pick the signs of x, y and z, so c = 5 (binary 101) is the
        // corner (+x, -y, +z) and eight rounds visit all corners.
        for (int c = 0; c < 8; ++c) {
            const hkVector4& h = def.halfExtents;
            shape.transformPosition(hkVector4(c & 1 ? h(0) : -h(0), c & 2 ? h(1) : -h(1), c & 4 ? h(2) : -h(2)), points[n++]);
        }
        radius = 0.0f;
        break;
    }
    // Component 1 is the height, y. The search starts from the first point, so a sphere with its
    // single point gives lowest == highest.
    lowest = highest = points[0](1);
    for (int i = 1; i < n; ++i) {
        lowest = std::min(lowest, points[i](1));
        highest = std::max(highest, points[i](1));
    }
    return true;
}

JointReading joint(const Context& context, const Agent* agent, int part)
{
    return context.state().live(agent) ? readJoint(*agent, part) : JointReading{};
}

void queueFeedback(Context& context, Agent* agent, FeedbackCall call, const char* name, const FeedbackValue* values, int count)
{
    // For an agent that is not live the call is dropped silently, with nothing returned to say so.
    if (context.state().live(agent))
        queueCall(*agent, call, name, values, count);
}

} // namespace ART::TestView
