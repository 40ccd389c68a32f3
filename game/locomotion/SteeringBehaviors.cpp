#include "game/locomotion/SteeringBehaviors.h"

#include "engine/root/EngineTime.h"
#include "game/components/Vec3Ops.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

bool HorizontalDirection(const Vec4& from, const Vec4& to, Vec4& out)
{
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float lengthSq = dx * dx + dz * dz;
    if (!(lengthSq > 0.0f))
        return false;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    out = Vec4(dx * inverse, 0.0f, dz * inverse, 0.0f);
    return true;
}

SteeringBehaviorBase::SteeringBehaviorBase(RenID ownerRen, MobilityComp* owner, const char* displayName)
    : name(displayName), mobility(owner), owner(ownerRen)
{
    timer.Start(0.0f, gEngineGameTime);
}

SteeringBehaviorBase::~SteeringBehaviorBase() = default;

bool SteeringBehaviorBase::TimerExpired() const { return timer.IsDone(gEngineGameTime); }
void SteeringBehaviorBase::RestartTimer(float seconds) { timer.Start(seconds, gEngineGameTime); }

void SteeringBehaviorBase::Reset(const MobilityRequest&, SteeringCursor&, bool)
{
    RestartTimer(0.0f);
    output = Vec4(0.0f, 0.0f, 0.0f, 0.0f);
}

void SteeringBehaviorBase::DebugDraw(const Vec4&, const Vec4&) {}
float SteeringBehaviorBase::GetMaxSpeed() { return 0.0f; }
Vec4 SteeringBehaviorBase::GetSteeringOffset() const { return Vec4(0.0f, 0.0f, 0.0f, 0.0f); }

SteeringBehaviorFollowPath::SteeringBehaviorFollowPath(RenID o, MobilityComp* m, const char* n) : SteeringBehaviorBase(o, m, n) {}
void SteeringBehaviorFollowPath::Reset(const MobilityRequest& r, SteeringCursor& c, bool w) { SteeringBehaviorBase::Reset(r, c, w); idleFrames = 0; }
bool SteeringBehaviorFollowPath::HasWork() { return true; }
void SteeringBehaviorFollowPath::Steer(SteeringCursor&, float) {}
void SteeringBehaviorFollowPath::Translate(const Vec4& d) { goalPosition = AddScaled3(goalPosition, d, 1.0f); }
float SteeringBehaviorFollowPath::GetMaxSpeed() { return SteeringBehaviorBase::GetMaxSpeed(); }
void SteeringBehaviorFollowPath::SetPosition(const Vec4& p) { goalPosition = Vec4(p.x, p.y, p.z, 0.0f), hasGoal = true; }
bool SteeringBehaviorFollowPath::Repath(SteeringCursor&) { return false; }

SteeringBehaviorChase::SteeringBehaviorChase(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Chase") {}
bool SteeringBehaviorChase::HasWork() { return false; }
void SteeringBehaviorChase::Steer(SteeringCursor&, float) {}

SteeringBehaviorArrive::SteeringBehaviorArrive(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Arrive") {}
void SteeringBehaviorArrive::Steer(SteeringCursor&, float) {}

SteeringBehaviorMoveToPosition::SteeringBehaviorMoveToPosition(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Move To Position") {}
bool SteeringBehaviorMoveToPosition::HasWork() { return false; }
void SteeringBehaviorMoveToPosition::Steer(SteeringCursor&, float) {}
float SteeringBehaviorMoveToPosition::GetMaxSpeed() { return SteeringBehaviorBase::GetMaxSpeed(); }

SteeringBehaviorEvade::SteeringBehaviorEvade(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Evade") {}
void SteeringBehaviorEvade::Reset(const MobilityRequest& r, SteeringCursor& c, bool w) { SteeringBehaviorBase::Reset(r, c, w); active = true; }
void SteeringBehaviorEvade::Steer(SteeringCursor&, float) {}
float SteeringBehaviorEvade::GetMaxSpeed() { return SteeringBehaviorBase::GetMaxSpeed(); }
void SteeringBehaviorEvade::SetTarget(RenID threat) { threatRen = threat; }
bool SteeringBehaviorEvade::NeedsRepath() const { return false; }
void SteeringBehaviorEvade::Repath(SteeringCursor&) {}

SteeringBehaviorFleePosition::SteeringBehaviorFleePosition(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Flee Position") {}
void SteeringBehaviorFleePosition::Steer(SteeringCursor&, float) {}

SteeringBehaviorWander::SteeringBehaviorWander(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Wander") {}
void SteeringBehaviorWander::Steer(SteeringCursor&, float) {}
Vec4 SteeringBehaviorWander::ChooseTarget(const Vec4& p) const { return p; }
bool SteeringBehaviorWander::Replan(SteeringCursor&) { return false; }

SteeringBehaviorOrbitRen::SteeringBehaviorOrbitRen(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Orbit Ren") {}
void SteeringBehaviorOrbitRen::Reset(const MobilityRequest& r, SteeringCursor& c, bool w) { SteeringBehaviorBase::Reset(r, c, w); active = true; }
void SteeringBehaviorOrbitRen::Steer(SteeringCursor&, float) {}
float SteeringBehaviorOrbitRen::GetMaxSpeed() { return SteeringBehaviorBase::GetMaxSpeed(); }
Vec4 SteeringBehaviorOrbitRen::Tangent(const Vec4&) const { return Vec4(0.0f, 0.0f, 0.0f, 0.0f); }
void SteeringBehaviorOrbitRen::Repath(SteeringCursor&) {}

SteeringBehaviorMoveToCover::SteeringBehaviorMoveToCover(RenID o, MobilityComp* m) : SteeringBehaviorFollowPath(o, m, "Move To Cover") {}
void SteeringBehaviorMoveToCover::OnStop() {}

SteeringBehaviorFaceRen::SteeringBehaviorFaceRen(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Face Ren") {}
void SteeringBehaviorFaceRen::Steer(SteeringCursor&, float) {}

SteeringBehaviorFacePosition::SteeringBehaviorFacePosition(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Face Position") {}
void SteeringBehaviorFacePosition::Steer(SteeringCursor&, float) {}

SteeringBehaviorFaceDirectionOfTravel::SteeringBehaviorFaceDirectionOfTravel(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Face DOT") {}
void SteeringBehaviorFaceDirectionOfTravel::Steer(SteeringCursor&, float) {}
float SteeringBehaviorFaceDirectionOfTravel::GetMaxSpeed() { return turnInPlace ? 0.0f : SteeringBehaviorBase::GetMaxSpeed(); }

SteeringBehaviorFaceDirection::SteeringBehaviorFaceDirection(RenID o, MobilityComp* m) : SteeringBehaviorBase(o, m, "Face Direction") {}
void SteeringBehaviorFaceDirection::Reset(const MobilityRequest&, SteeringCursor&, bool) { RestartTimer(0.0f); }

} // namespace Morvek
