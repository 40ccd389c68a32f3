// Destructible objects and affectors for the grip tests: they keep what the
// grip asked of them, in place of the destruction simulation.
#pragma once

#include "simulation/destruction/DMMAffectorManager.h"
#include "simulation/destruction/DMMComp.h"

#include <string>
#include <vector>

namespace GripTestSupport {

class RecordingObject : public Morvek::DMMComp {
public:
    using DMMComp::DMMComp;
    void EnterHeld() override
    {
        DMMComp::EnterHeld();
        calls.push_back("enter held");
    }
    void LeaveHeld() override
    {
        DMMComp::LeaveHeld();
        calls.push_back("leave held");
    }
    void SetActiveTime(float seconds) override
    {
        DMMComp::SetActiveTime(seconds);
        ++activeTimes;
    }
    void ApplyProxyAcceleration(const VintraMath::Vec4& gravity) override { antiGravity.push_back(gravity); }
    void ApplyProxyVuror(const VintraMath::Vec4& force) override { gripForces.push_back(force); }
    void Reset() override { calls.push_back("reset"); }

    std::vector<std::string> calls;
    int activeTimes = 0;
    std::vector<VintraMath::Vec4> antiGravity, gripForces;
};

// An affector that keeps the forces and velocities given to its nodes.
class RecordingAffector : public Morvek::DMMAffectorComp {
public:
    using DMMAffectorComp::DMMAffectorComp;
    void ApplyVurorAtOwner(float force) override { forces.push_back(force); }
    void SetLinearVelocity(const VintraMath::Vec4& velocity) override { velocities.push_back(velocity); }
    void ApplyImpulseToNodes(const VintraMath::Mat44& frame, const VintraMath::Vec4&) override { frames.push_back(frame); }
    std::vector<float> forces;
    std::vector<VintraMath::Vec4> velocities;
    std::vector<VintraMath::Mat44> frames;   // of the impulses on the nodes
};

} // namespace GripTestSupport
