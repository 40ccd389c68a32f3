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
#include <map>
#include <memory>
#include <string>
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

    // One kit behaviour message of a macro behaviour.
    struct BehaviorInfo {
        struct Value {
            enum Type : int32_t { kNone = 0, kInt = 1, kFloat = 2, kBool = 3, kChar = 4 };
            std::string name;
            int32_t type = kNone;
            int32_t overrideKind = 0;  // 0 none, else the override prefix's kind (1 floats .. 13 dynamic vectors)
            int32_t overrideIndex = -1;
            int32_t intValue = 0;
            float floatValue = 0.0f;
            bool boolValue = false;
            std::string text;  // a char value
            float rangeMin = 0.0f, rangeMax = 0.0f;  // drawn at random when they differ
        };
        std::string name;
        std::vector<Value> values;
        bool startStop = true;
    };
    // A named combination of kit behaviours the game starts by name.
    struct MacroBehavior {
        std::string name;
        uint32_t nameCrc = 0;
        int32_t index = 0;
        std::vector<BehaviorInfo> behaviors;
        float initialBufferedVelocityMultiplier = 1.0f;
        bool continuousBufferedData = false;
        bool drivesPosition = true;
        bool drivesRotation = true;
    };
    // Parses a macro-behaviour file into the caller's list, merging nothing.
    static bool ParseMacroBehaviorFile(const char* fileName, std::vector<MacroBehavior*>& out, bool reload);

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

struct BehaviorData::BodyInstance {
    AssetInfo* asset = nullptr;
    bool inUse = false;
    int32_t agentID = -1;  // -1: the kit made no agent, and the body is never handed out
    Feedback feedback;
    int32_t partCount = 0;
    std::vector<MorvekPhysicsEntity_Base*> parts;          // owned; part k wraps the kit body of volume k
    std::vector<uint8_t> partDeformed;
    std::vector<VurizizeCollisionListener*> listeners;     // owned
};

struct BehaviorData::AssetInfo {
    static constexpr int kMaxLinks = 5;
    static constexpr size_t kFileNameBytes = 256;
    struct DeformationDistanceOverride {
        int32_t bone1;
        int32_t bone2;
        float distance;
    };
    struct VolumeLink {
        int32_t depth = -1;  // -1 not computed, 0 a hierarchy root
        int32_t linkTarget[kMaxLinks] = {-1, -1, -1, -1, -1};
        float restDistance[kMaxLinks] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    };

    std::string name;
    uint32_t nameCrc = 0;
    int32_t vurizizeAssetID = 0;
    char vurizizeAssetPC[kFileNameBytes] = {};
    char vurizizeAssetX360[kFileNameBytes] = {};
    char vurizizeAssetPS3[kFileNameBytes] = {};
    int32_t numVolumes = 0;
    std::vector<std::string> volumeNames;
    std::vector<uint32_t> volumeBoneCrcs;
    std::vector<VolumeLink> volumeLinks;
    bool linksBuilt = false;
    std::vector<DeformationDistanceOverride> deformationOverrides;
    int32_t poolCount = 0;
    int32_t bodiesInUse = 0;
    std::vector<std::unique_ptr<BodyInstance>> bodies;
    std::map<uint32_t, std::unique_ptr<BehaviorSklMgr::MacroBehavior>> macroBehaviors;
    std::map<uint32_t, uint8_t> behaviorIndices;  // kit behaviour name CRC -> 1, 2, ... in first-seen order
    std::vector<std::string> macroBehaviorFiles;  // each once, in order of first load

    // Count bodies made from the kit file ahead of time; nothing when the
    // pool has that count already.
    void CreateBodyPool(int32_t count);
    void DestroyBodyPool();
};

