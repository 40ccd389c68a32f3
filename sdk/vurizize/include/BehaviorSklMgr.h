// Behaviour kit (stand-in, plain C++ records): the physical-behaviour
// character of one entity. It keeps the body's parts (the game's physics
// bodies stand for them, one per bone name CRC), which macro behaviours run
// with which parameters, collision group and filter, the pool instance the
// body takes while active, the deformation state, and the receivers its
// events go to. Nothing is simulated: events come from whoever drives the
// kit (DeliverEvent).
#pragma once

#include "BehaviorData.h"

#include <cstdint>
#include <vector>

class MorvekPhysicsEntity_Base;

// What a collision report carries beside its parameters.
struct BehaviorContact {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float strength = 0.0f;
    float value = 0.0f;
    MorvekPhysicsEntity_Base* entity = nullptr;  // what the body hit
};

class BehaviorFeedback {
public:
    virtual ~BehaviorFeedback() = default;
    // contact is given for collision reports only.
    virtual void OnBehaviorEvent(int index, BehaviorData::ParameterOverrideData const& params,
                                 BehaviorContact const* contact) = 0;
};

class BehaviorSklMgr {
public:
    static constexpr int kEventCount = 23;

    struct Part {
        uint32_t descriptor = 0;  // the bone's name CRC
        MorvekPhysicsEntity_Base* body = nullptr;
        bool enabled = true;
    };
    struct Running {
        uint32_t nameCrc = 0;
        BehaviorData::ParameterOverrideData params;
        uint32_t owner = 0, group = 0, filter = 0;
    };

    BehaviorSklMgr();  // joins the list of every character
    ~BehaviorSklMgr();
    BehaviorSklMgr(BehaviorSklMgr const&) = delete;
    BehaviorSklMgr& operator=(BehaviorSklMgr const&) = delete;
    static std::vector<BehaviorSklMgr*> const& GetAll();

    // The body of the type (name CRC); false for type 0.
    bool InitBody(uint32_t bodyTypeCrc, const char* jointExpressions, void* controller, const void* modelAsset,
                  bool flag);
    uint32_t GetBodyType() const { return mBodyType; }

    // Body instances of each type that are free to take.
    static void SetFreeInstances(uint32_t bodyTypeCrc, int32_t count);
    static int32_t GetFreeInstances(uint32_t bodyTypeCrc);
    static void ClearPools();

    // Parts, in the order added.
    void AddPart(uint32_t descriptor, MorvekPhysicsEntity_Base* body);
    int GetPartCount() const { return int(mParts.size()); }
    MorvekPhysicsEntity_Base* GetPartBody(int i) const;
    uint32_t GetPartDescriptor(int i) const;
    MorvekPhysicsEntity_Base* FindPartBody(uint32_t descriptor) const;            // null for none
    uint32_t GetPartDescriptorOfBody(MorvekPhysicsEntity_Base const* body) const; // 0 for none
    bool IsPartEnabled(int i) const;
    void SetPartEnabled(int i, bool on);

    void AddFeedback(BehaviorFeedback* receiver);
    void RemoveFeedback(BehaviorFeedback* receiver);
    void DeliverEvent(int index, BehaviorData::ParameterOverrideData const& params,
                      BehaviorContact const* contact = nullptr);

    bool IsBodyActive() const { return mActive; }
    bool IsBodyAvailable() const;  // active, or a free instance of its type
    // Takes a free instance when the body is not active; false without one
    // or for a name the kit refuses.
    bool StartBehavior(uint32_t nameCrc, BehaviorData::ParameterOverrideData const* params, uint32_t owner,
                       uint32_t group, uint32_t filter);
    bool StopBehavior(uint32_t nameCrc);  // false when it is not running
    void StopAllBehaviors();
    bool Deactivate();  // stops everything and returns the instance; whether the body was active
    bool IsRunning(uint32_t nameCrc) const { return FindRunning(nameCrc) != nullptr; }
    Running const* FindRunning(uint32_t nameCrc) const;
    int GetRunningCount() const { return int(mRunning.size()); }
    static void RefuseBehavior(uint32_t nameCrc, bool refuse);  // the kit has no such behaviour
    static void SetDrives(uint32_t nameCrc, bool position, bool rotation);  // unset: both
    int CountNotDrivingPosition() const;
    int CountNotDrivingRotation() const;

    // The pose exchange: the incoming transforms were handed to the kit, and
    // the kit's step has output a pose for them since.
    bool transformsSet = false;
    bool outputReady = false;

    void EnableDeformation(bool on) { mDeformationEnabled = on; }
    bool IsDeformationEnabled() const { return mDeformationEnabled; }
    float GetDeformationTime() const { return mDeformationTime; }  // seconds deformed ≥ 0.25
    void SetDeformationTime(float seconds) { mDeformationTime = seconds; }

private:
    uint32_t mBodyType = 0;
    bool mActive = false;
    bool mDeformationEnabled = true;
    float mDeformationTime = 0.0f;
    std::vector<Part> mParts;
    std::vector<BehaviorFeedback*> mReceivers;
    std::vector<Running> mRunning;
};
