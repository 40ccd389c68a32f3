// The physical-behaviour character of one entity: the body type it can
// take, how the type's volumes map onto the entity's skeleton, the pooled
// body it holds while a macro behaviour runs, the poses exchanged with the
// kit, the deformation watch and the receivers of its events. It is the
// animation layer's BehaviorCharacter: the animation component holds one
// and reaches the operations that drive the kit (Init, starts and stops,
// taking and giving back bodies, the pose exchange) through the service
// slots the game binds at start-up.
#pragma once

#include <ARTContext.h>

#include "animation/gamelayer/BehaviorGlue.h"
#include "game/behaviours/BehaviorData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MorvekPhysicsEntity_Base;
namespace Morvek {
class ChoreManager;
namespace Animation {
class Controller;
class IKSolver;
class Skeleton;
}
}

class BehaviorSklMgr final : public BehaviorCharacter {
public:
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
    // A named combination of kit behaviours the game starts by name (its
    // name's CRC and its place in the file are the record's).
    struct MacroBehavior : BehaviorMacroRecord {
        std::string name;
        std::vector<BehaviorInfo> behaviors;
        float initialBufferedVelocityMultiplier = 1.0f;
        bool continuousBufferedData = false;
        bool drivesPosition = true;
        bool drivesRotation = true;
    };
    // Parses a macro-behaviour file into the caller's list, merging nothing.
    static bool ParseMacroBehaviorFile(const char* fileName, std::vector<MacroBehavior*>& out, bool reload);

    // How a bone the kit does not simulate is posed from the others.
    enum ExpressionType : int32_t {
        kExprNone = 0, kExprVurizize = 1, kExprUseAnimation = 2, kExprTwistTweak = 3, kExprCopyTranslate = 4,
        kExprCopyTranslate33 = 5
    };
    struct JointExpression {
        int32_t type = kExprNone;
        int16_t boneA = -1;
        int16_t boneB = -1;
    };

    // One part of the body held: the volume's bone and the entity standing
    // for the part (bound at activation, or by a caller that builds a body
    // of its own).
    struct Part {
        uint32_t boneCrc = 0;
        MorvekPhysicsEntity_Base* entity = nullptr;
    };

    BehaviorSklMgr();  // joins the list of every character
    ~BehaviorSklMgr() override;  // gives a held body back first (through the glue), then leaves the list
    BehaviorSklMgr(BehaviorSklMgr const&) = delete;
    BehaviorSklMgr& operator=(BehaviorSklMgr const&) = delete;
    static std::vector<BehaviorSklMgr*> const& GetAll();
    // The glue's manager behind a character the animation component holds
    // (every character the game's slots make is one).
    static BehaviorSklMgr* Of(BehaviorCharacter* character) { return static_cast<BehaviorSklMgr*>(character); }
    static BehaviorSklMgr const* Of(BehaviorCharacter const* character)
    {
        return static_cast<BehaviorSklMgr const*>(character);
    }
    // Bound by the glue once the kit runs: gives back a body a manager going away still holds.
    static void (*releaseOnDestroy)(BehaviorSklMgr& manager);

    // --- defined by the glue ---
    // Prepares the manager for the body type; false (inert) for a type the registry lacks.
    bool Init(uint32_t assetNameCrc, const char* jointExpressionFile, Morvek::Animation::Controller* controller,
              const void* skeletonAsset, bool highQuality);
    bool LoadJointExpressions(const char* fileName, Morvek::Animation::Controller const& controller);
    void SetJointExpression(Morvek::Animation::Controller const& controller, const char* joint, const char* function,
                            const char* boneA, const char* boneB);
    bool CanActivate() const;  // active, or the asset has a free body
    bool InsertIntoWorld(bool setTransforms);
    bool RemoveFromWorld();
    bool Deactivate(Morvek::ChoreManager* chores);  // stops everything and gives the body back; false when not active
    bool StartMacroBehavior(uint32_t nameCrc, Morvek::ChoreManager* chores,
                            BehaviorData::ParameterOverrideData const* params, uint32_t userValue, uint32_t typeFlags,
                            uint32_t collisionWord);
    bool StartMacroBehaviorInternal(MacroBehavior const& macro, Morvek::ChoreManager* chores,
                                    BehaviorData::ParameterOverrideData const* params, uint32_t userValue,
                                    uint32_t typeFlags, uint32_t collisionWord);
    bool StopMacroBehavior(MacroBehavior const& macro);
    bool StopMacroBehaviorByName(uint32_t nameCrc);  // false for a name the asset lacks
    bool StopAllBehaviours();                        // the kit's answer; false when not active
    // A stand-alone copy of a part of the asset's first pooled body (null for an empty pool).
    MorvekPhysicsEntity_Base* ClonePartBody(int part) const;
    // The pose exchange, called by the animation component each frame.
    bool CapturePose(Morvek::ChoreManager* chores, ART::Matrix44 const& world, std::vector<ART::Matrix44>& out);
    bool CaptureIncomingTransforms(Morvek::ChoreManager* chores, ART::Matrix44 const& world);
    bool SetIncomingTransforms(float multiplier, bool firstStart);
    void ApplyAnimationConstraints(Morvek::ChoreManager* chores, std::vector<ART::Matrix44>& buffer);
    // One planted limb: its end bone and where the end must go (world space).
    struct PlantChain {
        int32_t endBone = -1;
        ART::Matrix44 goal;
    };
    // Bends each chain whose end bone, the end's parent and grandparent are
    // all volume bones under part 0's bone so that its end takes the goal,
    // and moves the parts hanging from the end part along with it. Other
    // chains leave the buffer as it was. Answers how many chains were bent.
    int PlantChains(Morvek::Animation::Skeleton const& skeleton, Morvek::Animation::IKSolver& ik,
                    PlantChain const* chains, int count, std::vector<ART::Matrix44>& buffer) const;
    bool ApplyKitPose(Morvek::ChoreManager* chores, ART::Matrix44 const& world);
    bool AfterPhysicsUpdate(float dt, Morvek::ChoreManager* chores, ART::Matrix44 const& world);
    // Watches the links of the held body for stretch; a limb caught on the
    // world loses its collisions for a second.
    void HandleBodyDeformation(float dt, Morvek::Animation::Controller const* controller, ART::Matrix44 const& world);

    // --- light operations (defined with the records) ---
    // The parts while a body is held, else none (or those a caller bound).
    void AddPart(uint32_t boneCrc, MorvekPhysicsEntity_Base* entity);
    void ClearParts() { mParts.clear(); }
    int GetPartCount() const override { return int(mParts.size()); }
    int GetAssetPartCount() const { return partCount; }
    MorvekPhysicsEntity_Base* GetPartEntity(int i) const override;                // null outside the parts
    uint32_t GetPartBoneCrc(int i) const;                                   // 0 outside the parts
    MorvekPhysicsEntity_Base* GetEntityForPart(uint32_t boneCrc) const override;  // null for none
    uint32_t GetBoneCrcForEntity(MorvekPhysicsEntity_Base const* entity) const override;  // 0 for none
    bool IsPartIntact(int i) const override;  // not marked deformed (always while no body is held)

    bool AddFeedback(BehaviorFeedback* receiver) override;     // false when registered already
    bool RemoveFeedback(BehaviorFeedback* receiver) override;  // whether it was registered
    void DeliverEvent(int index, BehaviorParams const& params, BehaviorContact const* contact = nullptr);

    bool IsActive() const override { return active; }
    bool IsDrivingPosition() const override { return notDrivingPositionCount == 0; }
    bool IsDrivingRotation() const override { return notDrivingRotationCount == 0; }
    // Counts a macro behaviour in (or out) of the three drive counters.
    void CountIn(MacroBehavior const& macro, int sign);
    void SetDeformationEnabled(bool on) override { deformationEnabled = on; }
    bool IsDeformationEnabled() const { return deformationEnabled; }
    float GetOverstretchTime() const override { return overstretchTime; }  // seconds stretched by 0.25 or more

    // The state, read and written by the glue and its tests.
    ART::Matrix44 worldMatrix;         // at the last capture
    ART::Matrix44 inverseWorldMatrix;  // taken when the incoming transforms are set
    int32_t partCount = 0;
    std::vector<int32_t> partBoneIndices;
    std::vector<ART::Matrix44> poseBufferA, poseBufferB, kitPose;
    bool captureFailed = true;
    int32_t newestBuffer = 2;  // 1: buffer A holds the newest capture
    std::vector<int32_t> parentParts;
    std::vector<JointExpression> jointExpressions;  // one per skeleton bone
    int32_t vurizizeAssetID = -1;
    BehaviorData::BodyInstance* body = nullptr;
    bool transformsSet = false;
    bool outputReady = false;
    bool active = false;
    bool highQualityCollision = false;
    int32_t continuousCount = 0, notDrivingPositionCount = 0, notDrivingRotationCount = 0;
    bool captured = false;
    bool deformationEnabled = true;
    uint32_t overstretchFrames = 0;
    float averageStretch = 0.0f, previousAverageStretch = 0.0f, maxStretch = 0.0f, previousMaxStretch = 0.0f;
    float overstretchTime = 0.0f, deformRecoveryTime = 0.0f;
    bool deformed = false;

private:
    std::vector<Part> mParts;
    std::vector<BehaviorFeedback*> mReceivers;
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
    std::vector<uint32_t> volumeAliasCrcs;   // a second name the game's pushes may give a volume by, 0 for none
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

