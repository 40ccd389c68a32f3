// Steering behaviours: each turns one kind of mobility request into
// per-frame steering for one Ren. Movement behaviours keep the mobility
// component's steering path pointed at their goal, ask the path finder where
// they need a path and run local avoidance on the point they head for;
// facing behaviours produce a direction to face. Every mobility component
// owns one of each, in fixed slots, and calls their virtual operations.
#pragma once

#include "engine/entity/Ren.h"
#include "game/camera/GameTimer.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class MobilityComp;
class SteeringCursor;
struct MobilityRequest;

// Movement slots and facing slots of the mobility component.
enum SteeringMoveSlot : int {
    kSlotFollowPath = 0, kSlotChase = 1, kSlotArrive = 2, kSlotMoveToPosition = 3, kSlotEvade = 4,
    kSlotFleePosition = 5, kSlotWander = 6, kSlotOrbitRen = 7, kSlotMoveToCover = 8,
};
enum SteeringFaceSlot : int {
    kSlotFaceRen = 0, kSlotFacePosition = 1, kSlotFaceDirectionOfTravel = 2, kSlotFaceDirection = 3,
};

class SteeringBehaviorBase {
public:
    // The owner and its mobility component (which makes its behaviours in its own Init).
    SteeringBehaviorBase(RenID owner, MobilityComp* mobility, const char* name);
    SteeringBehaviorBase(const SteeringBehaviorBase&) = delete;
    SteeringBehaviorBase& operator=(const SteeringBehaviorBase&) = delete;
    virtual ~SteeringBehaviorBase();

    // Restarts the timer and zeroes the output; when a request selects the behaviour.
    virtual void Reset(const MobilityRequest& request, SteeringCursor& cursor, bool wasMoving);
    virtual void Rearm() {}   // every slot, when a request begins and when the component stops
    virtual void OnStop() {}  // once, when HasWork turns false
    virtual bool HasWork() { return true; }
    virtual void Steer(SteeringCursor& cursor, float dt) = 0;
    virtual void DebugDraw(const VintraMath::Vec4& position, const VintraMath::Vec4& colour);
    virtual void Translate(const VintraMath::Vec4& displacement) { (void)displacement; }
    virtual void Transform(const float* matrix) { (void)matrix; }
    virtual float GetMinSpeed() { return 0.0f; }
    virtual float GetMaxSpeed();  // the request's speed; halved while avoiding, 0 while blocked

    MobilityRequest& GetRequest() const;
    // From the owner to the avoidance point while avoiding, else to the path's current point, else zero.
    VintraMath::Vec4 GetSteeringOffset() const;

    VintraMath::Vec4 output{0.0f, 0.0f, 0.0f, 0.0f};  // facing behaviours: the direction to face
    const char* name;
    MobilityComp* mobility;
    RenID owner;
    GameTimer timer;     // repath or update timer; expired at construction
    float value = 0.0f;  // the component's per-slot value, copied in before each Steer

protected:
    bool TimerExpired() const;
    void RestartTimer(float seconds);  // to expire that long from now
};

class SteeringBehaviorFollowPath : public SteeringBehaviorBase {
public:
    SteeringBehaviorFollowPath(RenID owner, MobilityComp* mobility, const char* name = "Follow Path");
    void Reset(const MobilityRequest& request, SteeringCursor& cursor, bool wasMoving) override;
    bool HasWork() override;
    void Steer(SteeringCursor& cursor, float dt) override;
    void Translate(const VintraMath::Vec4& displacement) override;
    float GetMaxSpeed() override;

    void SetPosition(const VintraMath::Vec4& position);  // sets the goal and marks it present
    void SetGoalTolerance(float tolerance) { goalTolerance = tolerance, metWithinTolerance = false; }

    VintraMath::Vec4 goalPosition{0.0f, 0.0f, 0.0f, 0.0f};
    float goalTolerance = 0.0f;
    int idleFrames = 0;
    bool hasGoal = false;  // SetPosition was called: a goal at the origin is a goal like any other
    bool metWithinTolerance = false;  // the mover stood within the goal tolerance when it planned: arrived

private:
    bool Repath(SteeringCursor& cursor);
};

class SteeringBehaviorChase : public SteeringBehaviorBase {
public:
    SteeringBehaviorChase(RenID owner, MobilityComp* mobility);
    bool HasWork() override;
    void Steer(SteeringCursor& cursor, float dt) override;
    RenID target = 0;
};

class SteeringBehaviorArrive : public SteeringBehaviorBase {
public:
    SteeringBehaviorArrive(RenID owner, MobilityComp* mobility);
    void Steer(SteeringCursor& cursor, float dt) override;
    RenID target = 0;
};

class SteeringBehaviorMoveToPosition : public SteeringBehaviorBase {
public:
    SteeringBehaviorMoveToPosition(RenID owner, MobilityComp* mobility);
    bool HasWork() override;
    void Steer(SteeringCursor& cursor, float dt) override;
    float GetMaxSpeed() override;  // slows down inside the request's slow-down distance
    void SetPosition(const VintraMath::Vec4& p) { position = VintraMath::Vec4(p.x, p.y, p.z, 0.0f); }
    VintraMath::Vec4 position{0.0f, 0.0f, 0.0f, 0.0f};
};

class SteeringBehaviorEvade : public SteeringBehaviorBase {
public:
    SteeringBehaviorEvade(RenID owner, MobilityComp* mobility);
    void Reset(const MobilityRequest& request, SteeringCursor& cursor, bool wasMoving) override;
    void Rearm() override { active = true; }
    bool HasWork() override { return active; }
    void Steer(SteeringCursor& cursor, float dt) override;
    float GetMaxSpeed() override;

    void SetTarget(RenID threat);  // a new threat: its current position becomes the threat position

    VintraMath::Vec4 threatPosition{0.0f, 0.0f, 0.0f, 0.0f};
    RenID threatRen = 0;
    bool active = true;

private:
    bool NeedsRepath() const;
    void Repath(SteeringCursor& cursor);
};

class SteeringBehaviorFleePosition : public SteeringBehaviorBase {
public:
    SteeringBehaviorFleePosition(RenID owner, MobilityComp* mobility);
    void Steer(SteeringCursor& cursor, float dt) override;
    void SetPosition(const VintraMath::Vec4& p) { position = VintraMath::Vec4(p.x, p.y, p.z, 0.0f); }
    VintraMath::Vec4 position{0.0f, 0.0f, 0.0f, 0.0f};
};

class SteeringBehaviorWander : public SteeringBehaviorBase {
public:
    SteeringBehaviorWander(RenID owner, MobilityComp* mobility);
    void Steer(SteeringCursor& cursor, float dt) override;

    RenID centreRen = 0;
    float wanderRadius = 20.0f;
    float radiusRange = 5.0f;
    bool flag = false;  // stored by requests, not read here

    // The wander target for a cursor at p: around the centre Ren when it is alive, else on a circle of 15 about p.
    VintraMath::Vec4 ChooseTarget(const VintraMath::Vec4& p) const;

private:
    bool Replan(SteeringCursor& cursor);  // false: no steering this frame
};

class SteeringBehaviorOrbitRen : public SteeringBehaviorBase {
public:
    SteeringBehaviorOrbitRen(RenID owner, MobilityComp* mobility);
    void Reset(const MobilityRequest& request, SteeringCursor& cursor, bool wasMoving) override;
    void Rearm() override { active = true; }
    bool HasWork() override { return active; }
    void Steer(SteeringCursor& cursor, float dt) override;
    float GetMaxSpeed() override;

    RenID target = 0;
    bool reverse = true;
    bool active = false;

    // The direction the orbit walks for a cursor at c: the tangent about the target, turned by reverse.
    VintraMath::Vec4 Tangent(const VintraMath::Vec4& c) const;

private:
    void Repath(SteeringCursor& cursor);
};

class SteeringBehaviorMoveToCover : public SteeringBehaviorFollowPath {
public:
    SteeringBehaviorMoveToCover(RenID owner, MobilityComp* mobility);
    void OnStop() override;  // tells the AI that its cover move ended
};

class SteeringBehaviorFaceRen : public SteeringBehaviorBase {
public:
    SteeringBehaviorFaceRen(RenID owner, MobilityComp* mobility);
    void Steer(SteeringCursor& cursor, float dt) override;
    RenID target = 0;
};

class SteeringBehaviorFacePosition : public SteeringBehaviorBase {
public:
    SteeringBehaviorFacePosition(RenID owner, MobilityComp* mobility);
    void Steer(SteeringCursor& cursor, float dt) override;
    void SetPosition(const VintraMath::Vec4& p) { position = VintraMath::Vec4(p.x, p.y, p.z, 0.0f); }
    VintraMath::Vec4 position{0.0f, 0.0f, 0.0f, 0.0f};
};

class SteeringBehaviorFaceDirectionOfTravel : public SteeringBehaviorBase {
public:
    SteeringBehaviorFaceDirectionOfTravel(RenID owner, MobilityComp* mobility);
    void Steer(SteeringCursor& cursor, float dt) override;
    float GetMaxSpeed() override;  // 0 while turning in place
    float facingCosine = 0.0f;
    bool turnInPlace = false;
};

class SteeringBehaviorFaceDirection : public SteeringBehaviorBase {
public:
    SteeringBehaviorFaceDirection(RenID owner, MobilityComp* mobility);
    void Reset(const MobilityRequest& request, SteeringCursor& cursor, bool wasMoving) override;  // keeps the output
    void Steer(SteeringCursor&, float) override {}
    void SetDirection(const VintraMath::Vec4& d) { output = VintraMath::Vec4(d.x, d.y, d.z, 0.0f); }
};

// The horizontal unit direction from one point to another; false (and out
// untouched) when they share x and z.
bool HorizontalDirection(const VintraMath::Vec4& from, const VintraMath::Vec4& to, VintraMath::Vec4& out);

} // namespace Morvek
