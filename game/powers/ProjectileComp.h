// One pooled projectile: a Ren that lives for the whole level and is handed
// out by the projectile manager for one flight at a time. A launch fills it
// from the launching ability's definition; the move pass flies it (braking,
// homing, straight or swept), the think pass counts its time down and runs
// the hit test of its kind; its end runs the ending of its kind and returns
// it to idle.
#pragma once

#include "engine/entity/AbilityData.h"
#include "engine/entity/Ren.h"
#include "physics/CollisionSystem.h"
#include "physics/RenCollisionListener.h"

#include "JovTech/Core/LibJOV/math/V4.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

struct Ability;

namespace Morvek::fx::Lightning {
class SparkEffect;
}

namespace Morvek {

class AttachmentComp;
struct AutoBlockerBolt;
struct GameDamage;
class VfxComp;
struct ProjectileGroup;

// eProjectileType.
enum eProjectileType : int32_t {
    PROJECTILE_TYPE_NONE = -1,
    PROJECTILE_TYPE_PULSE = 0,
    PROJECTILE_TYPE_GRENADE = 1,
    PROJECTILE_TYPE_VURORPUSH = 2,
    PROJECTILE_TYPE_VURORGRIPPUSH = 3,
    PROJECTILE_TYPE_EXPANDINGSPHERE = 4,
    PROJECTILE_TYPE_VURORPUSH_BB = 5,
    PROJECTILE_TYPE_LIGHTNING_ARC = 6,
    PROJECTILE_TYPE_VURORSTORM_PUSH = 7,
    PROJECTILE_TYPE_VURORCORRUPTION = 8,
    PROJECTILE_TYPE_PROJECTILE_DROP = 9,
    PROJECTILE_TYPE_DASH_LIGHTNING = 10,
    PROJECTILE_TYPE_MAELSTROM = 11,
    PROJECTILE_TYPE_QUORRLSPIKE = 12,
    PROJECTILE_TYPE_CONTINUOUS_BEAM = 13,
    PROJECTILE_TYPE_LURKER = 14,
    PROJECTILE_TYPE_COUNTER_LIGHTNING = 15,
    PROJECTILE_TYPE_LEACH = 16,
    PROJECTILE_TYPE_INSTANT_HIT = 17,
    PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC = 18,
    PROJECTILE_TYPE_COUNT = 19,
};

// mFlags.
constexpr uint32_t kProjectileHitApplied = 0x1;      // a bolt hit was applied; later hits apply nothing
constexpr uint32_t kProjectileFlyByPlayed = 0x2;
constexpr uint32_t kProjectileFlightEnded = 0x4;
constexpr uint32_t kProjectileStretchSettled = 0x8;
constexpr uint32_t kProjectileLateEffectOn = 0x10;
constexpr uint32_t kProjectileBlockable = 0x20;
constexpr uint32_t kProjectileSecondaryPool = 0x40;  // grenade or lightning pool
constexpr uint32_t kProjectileLaunched = 0x80;
constexpr uint32_t kProjectileActive = 0x100;
constexpr uint32_t kProjectileFlatHoming = 0x200;
constexpr uint32_t kProjectileRicochets = 0x400;
constexpr uint32_t kProjectileTestsSuspended = 0x800;
constexpr uint32_t kProjectileContactEffectOn = 0x1000;
constexpr uint32_t kProjectileReflectable = 0x2000;  // a lightning counter's block sends it back once

// Ability attributes the projectiles read (by name CRC).
namespace ProjectileAttrib {
constexpr uint32_t kModelActor = 0x5513CC31;          // int asset key
constexpr uint32_t kModelRecordsAttacker = 0x0A8BAE96;
constexpr uint32_t kDestructionBudget = 0xA58E2E9D;   // float, of the linked ability
constexpr uint32_t kHomingRate = 0xA78FCD66;
constexpr uint32_t kHomingSnapDistSq = 0xB95D928B;
constexpr uint32_t kFlatHoming = 0x3C44ACDD;
constexpr uint32_t kBrakeDistance = 0x71E45E5E;
constexpr uint32_t kHitTestRadius = 0xD42B121F;
constexpr uint32_t kRicochets = 0xD667B363;
constexpr uint32_t kRicochetCount = 0x96EFA5C7;
constexpr uint32_t kTravelDistance = 0x4BC9AF6C;
constexpr uint32_t kBlockable = 0x5FECFDAD;
constexpr uint32_t kReflectable = 0xE712CB4B;        // "projectile_reflectable"
constexpr uint32_t kSweepRadius = 0x0CE430D2;
constexpr uint32_t kMuzzleEffect = 0x8CA87D59;
constexpr uint32_t kFlyByCue = 0x90F478C3;
constexpr uint32_t kFlyByRadius = 0x4294AAA8;
constexpr uint32_t kEffectByRank = 0xB41C3DD4;
constexpr uint32_t kFlightEffect = 0x0452537B;
constexpr uint32_t kEffectStretch = 0x60AB4652;
constexpr uint32_t kLateEffect = 0xB76F6CFC;
constexpr uint32_t kLateEffectFraction = 0x80A5F41E;
constexpr uint32_t kLeachSparks = 0xF108BE5C;
constexpr uint32_t kGrenadeModel = 0x40033914;       // bool: the linked ability A names a grenade model
// Hit tests and endings.
constexpr uint32_t kGrenadeEndOnBodyContact = 0x098F3239;
constexpr uint32_t kGrenadeEndOnAnyContact = 0x06CDF2E8;
constexpr uint32_t kGrenadeFuseAfterContact = 0x0C83648B;
constexpr uint32_t kImpactMaterial = 0xD994FA19;
constexpr uint32_t kImpactAtWeapon = 0x2F1C52A9;
constexpr uint32_t kImpactCue = 0x4BA260A2;
constexpr uint32_t kHitEffect = 0x4D1162EB;
constexpr uint32_t kLightningMessageValue = 0xD7189DB8;
constexpr uint32_t kSocialAttackKind = 0x85695ACA;
constexpr uint32_t kBeamLength = 0x004B50D9;
constexpr uint32_t kBeamGrowTime = 0x108F5C20;
constexpr uint32_t kBeamScaleWidth = 0x698DC6A4;
constexpr uint32_t kBeamScaleToHit = 0x96750007;
constexpr uint32_t kFlightEndCue = 0x0DC4EE00;
constexpr uint32_t kDashHandAttachA = 0xB9FD4CD6;
constexpr uint32_t kDashHandAttachB = 0x9CB0FBE5;
constexpr uint32_t kDropPushDirX = 0xA2D9D5B7;
constexpr uint32_t kDropPushDirY = 0xD5DEE521;
constexpr uint32_t kDropPushDirZ = 0x4CD7B49B;
constexpr uint32_t kDropPushStrengthMin = 0x4121D7A1;
constexpr uint32_t kDropPushStrengthMax = 0x7D2CE8F8;
constexpr uint32_t kDropPushBodyPart = 0xBB7EB102;
constexpr uint32_t kRenImpactCue = 0x43AFDFB8;        // a Ren attribute of the hit Ren
// The grenade's arc and the drop's dive.
constexpr uint32_t kGrenadeTurned = 0xC8C45587;       // bool: the model a quarter turned about its side axis
constexpr uint32_t kGrenadeMaxLinearSpeed = 0x32DC3C9C;
constexpr uint32_t kGrenadeMaxAngularSpeed = 0xB9B0A9E9;
constexpr uint32_t kGrenadeLongestThrow = 0x3507D4B5;
constexpr uint32_t kGrenadeLaunchSpeed = 0xF8944291;
constexpr uint32_t kGrenadeSpin = 0xE2AF84A2;         // 0 the kinematic arc, above 0 a spinning free body
constexpr uint32_t kDropClimbLimit = 0x6442FE59;
constexpr uint32_t kDropTurnDownDistance = 0xBC7439E5;
constexpr uint32_t kDropHomingDistance = 0x3C689380;
constexpr uint32_t kDropTurnDownTime = 0xBFF10D2E;    // without a target
// Beams and leaches of an AI.
constexpr uint32_t kBeamKeepsFireMatrix = 0xB3E2ABA3;  // bool: the weapon's own frame, not aimed
constexpr uint32_t kMaelstromPulseInterval = 0x22EA6256;   // float of the linked ability D: seconds between pulses
} // namespace ProjectileAttrib

// The body type mask every projectile cast asks for.
constexpr uint32_t kProjectileCastBodyTypes = 0x11BF;

// A hit as the projectiles hand it on: the hit location of a damage record.
struct ProjectileHit {
    VintraMath::Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    VintraMath::Vec4 direction{0.0f, 1.0f, 0.0f, 0.0f};
    VintraMath::Vec4 normal{0.0f, -1.0f, 0.0f, 0.0f};
    RenID part = 0;     // the hit body part or body id; 0 none
    RenID ren = 0;
    bool set = false;

    void Clear() { *this = ProjectileHit(); }
};

// The grenade model's contact listener: who it ignores, whether the model
// touched a solid body or a character's part, and the speeds it allows
// after contact.
class ProjectileCollisionListener : public RenCollisionListener {
public:
    static constexpr float kNoSpeedLimit = 3.4028235e38f;

    void ContactCallback(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result,
                         unsigned bodyKey) override;
    // The projectile owns the listener: a model whose physics goes only unbinds it.
    void OnComponentDestroyed() override {}
    void Clear();   // nothing ignored, no contact, no limits

    RenID owner = 0;
    RenID weapon = 0;
    RenID projectile = 0;
    uint8_t contact = 0;       // touched a solid body
    uint8_t bodyContact = 0;   // touched a character's part
    float maxLinearSpeed = kNoSpeedLimit;
    float maxAngularSpeed = kNoSpeedLimit;
};

// The grenade's ballistic arc under a gravity of 9.8: the lower of the two
// solutions that reach the aim point at the launch speed.
struct ProjectileArc {
    static constexpr float kGravity = 9.8f;

    // The start and the start time (now), the launch velocity toward the
    // aim at speed v, and the spin about the aim frame's side axis.
    void Init(const VintraMath::Vec4& start, const VintraMath::Vec4& aim, float v, float spin);
    // The position t seconds after the start and the unit direction of
    // flight there ((0, 1, 0) where the arc does not move).
    void Evaluate(float t, VintraMath::Vec4& position, VintraMath::Vec4& direction) const;

    VintraMath::Vec4 start{0.0f, 0.0f, 0.0f, 1.0f};
    VintraMath::Vec4 angularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    VintraMath::Vec4 launchVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float startTime = 0.0f;   // the game time of the launch (or of the last reset)
};

class alignas(16) ProjectileComp {
public:
    static constexpr int kMaxIgnoreRens = 8;
    static constexpr int kOcclusionNodes = 9;
    static constexpr float kBeamLifetime = 9999.0f;

    // One end of a lightning projectile's sparks: a Ren's bone, or a point
    // in space (target 0, bone 0).
    struct LightningEffectTargetInfo {
        VintraMath::Vec4 position{0.0f, 0.0f, 0.0f, 0.0f};   // world; w 0
        RenID target = 0;
        uint32_t bone = 0;     // name CRC; 0 for a point
        int32_t marker = -1;   // the spark's marker that follows it; -1 none
    };

    // The lightning pool's per-slot record: the spark drawn from the source
    // point to every target, the targets added while the projectile lasts.
    struct alignas(16) LightningEffectInfo {
        static constexpr int kMaxTargets = 40;
        static constexpr int kMaxMarkers = 24;   // what one spark follows, its source included

        LightningEffectInfo() { Reset(); }
        ~LightningEffectInfo();   // the spark stops: nothing is left reading the record
        LightningEffectInfo(const LightningEffectInfo&) = delete;
        LightningEffectInfo& operator=(const LightningEffectInfo&) = delete;
        static void* operator new(size_t size);
        static void operator delete(void* block);

        // The spark stopped, no targets, the source point 0, the left-hand bone.
        void Reset();
        bool HasTarget(RenID ren) const;

        // Appends a Ren's bone (a random body bone for 0) and, with a key
        // other than none, hits the Ren with the ability; true when hit.
        static bool AddTarget(LightningEffectInfo* info, RenID owner, RenID projectile, RenID target, uint32_t bone,
                              const AbilityAssetKey* key);
        // The Ren hit with the projectile's ability, then its extra targets
        // on the bones of its bone list; the hit's result.
        static bool AddTargetsFromRen(ProjectileComp* comp, RenID ren);
        // A point in space; null at 40 targets or without room for a marker.
        static LightningEffectTargetInfo* AddPointTarget(LightningEffectInfo* info, const VintraMath::Vec4& point);
        // Every target dropped, the Ren's bone the only one; no hit.
        static LightningEffectTargetInfo* ResetTargets(LightningEffectInfo* info, RenID owner, RenID target,
                                                       uint32_t bone);

        // Starts the spark of the definition with the source's marker; false without one.
        bool SpawnSpark(uint32_t definition, const char* tag);
        void StopSpark();
        // Where the markers are drawn: the source point and each marked target's position.
        void PublishMarkers();

        LightningEffectTargetInfo targets[kMaxTargets];
        uint32_t count = 0;
        VintraMath::Vec4 sourcePoint{0.0f, 0.0f, 0.0f, 0.0f};
        uint32_t sourceBone = 0;   // name CRC of the caster's bone the sparks leave from
        fx::Lightning::SparkEffect* spark = nullptr;
        int32_t sparkId = 0;                          // the spark's own id, to know it is still ours
        VintraMath::V4 markerPoints[kMaxMarkers];     // what the markers read; 0 the source

    private:
        LightningEffectTargetInfo* Append(const VintraMath::Vec4& position, RenID target, uint32_t bone);
    };

    explicit ProjectileComp(RenID ren);
    ~ProjectileComp();
    ProjectileComp(const ProjectileComp&) = delete;
    ProjectileComp& operator=(const ProjectileComp&) = delete;

    void Reset();
    RenID Launch(int type, const VintraMath::Vec4& origin, const VintraMath::Vec4& direction, float speed,
                 float lifetime, RenID owner, RenID target, AbilityAssetKey ability, RenID weapon);
    void Move();
    void Think();
    bool Redirect(const VintraMath::Vec4& position, const VintraMath::Vec4& direction, RenID newOwner);
    // A reflectable projectile sent back by the Ren that blocked it: its
    // lightning records start over, it flies from where it is toward its
    // shooter's aim position (straight back along its way when the shooter
    // is gone) with the blocker as its owner and an empty hit list, and it
    // is no longer reflectable. False for one that is not.
    bool Reflect(RenID from);
    void Deactivate();
    bool IsBusy() const;

    // Flight.
    void SetDirection(const VintraMath::Vec4& direction);
    void SetLifetime(float lifetime);
    void UpdateHoming();
    void StepBack(float overshoot);
    void UpdateEffect();

    // Hit tests and the end of flight.
    bool CheckForHit();
    bool PulseCollisionCheck(ProjectileHit& hit);
    bool ApplyAbilityToHit(const ProjectileHit& hit);
    bool TryPlayerBlock();
    void UpdateFlyBySound();
    void UpdateEndOfFlight();
    void EndFlight();
    void StopFlightEffects();
    bool IsInHitList(RenID ren) const;
    void AddToHitList(RenID ren);

    // The waves. The push wave sweeps its box, pushes what its node rays
    // still see and ends when walls block all nine; the sphere gathers,
    // applies and then breaks destructible objects. Both answer their test.
    bool CheckForHitVurorPushWave();
    bool CheckForHitExpandingsphere_v2();
    bool ApplyPushToRen(const GameDamage& hit, const Ability* definition);   // false: the wave stops
    void FetchOcclusionResults();
    void DeferVurorOcclusionNodeRayCasts(const VintraMath::Vec4& start, const VintraMath::Vec4& end, float startRadius,
                                         float endRadius);
    float GetNodeCoverage(const VintraMath::Vec4& point) const;   // 0, 1/3, 2/3 or 1
    AbilityAssetKey GetWaveAbility();
    bool HasContact() const { return mCollisionListener.contact != 0; }
    void CreateContactPointVfxRen();
    bool AddIgnoredRen(RenID ren);   // false when the eight entries are full
    VintraMath::Vec4 Position() const;   // of the projectile Ren; the origin without one
    AutoBlockerBolt AsBlockerBolt() const;   // what the player's blocker reads of this flight

    // What the manager sets at creation.
    void SetPoolIndex(int index) { mPoolIndex = index; }
    void SetSecondaryPool(bool secondary);
    void SetLightningInfo(LightningEffectInfo* info) { mLightning = info; }

    // Lightning: the target gets a marker of the spark but no hit.
    bool AddLightningTarget(RenID target, uint32_t bone);
    void SpawnLaunchSpark();
    void SetupLightning(const VintraMath::Vec4& origin, const VintraMath::Vec4& direction, float speed, RenID owner);
    void MoveLightning();
    void StartHandLightning();
    void StartGlaiveLightning();

    RenID renID = 0;   // the owner Ren of the component (the sorted list's key)

    VintraMath::Vec4 mStartPos;
    VintraMath::Vec4 mDirection;
    VintraMath::Vec4 mSweepEnd;
    VintraMath::Vec4 mSweepStart;
    VintraMath::Vec4 mVelocity;
    VintraMath::Vec4 mOcclusionNodes[kOcclusionNodes];
    std::list<RenID> mHitRens;
    Ren* mRen = nullptr;
    RenID mRenID = 0;
    uint32_t mFlyByCue = 0;
    float mFlyByRadiusSq = 0.0f;
    float mEffectStretchDistance = -1.0f;
    float mBrakeDistance = 0.0f;
    float mBrakeTime = 0.0f;
    float mBrakeDecel = 0.0f;
    float mTimeLeft = 0.0f;
    float mLifetime = 0.0f;
    RenID mOwner = 0;
    RenID mWeapon = 0;
    RenID mTarget = 0;
    ProjectileCollisionListener mCollisionListener;
    uint32_t mEffectAsset = 0;
    float mSpeed = 0.0f;
    int32_t mType = PROJECTILE_TYPE_NONE;
    ProjectileGroup* mGroup = nullptr;
    AbilityAssetKey mAbility;
    float mDestructionBudget = 0.0f;
    RenID mModelRen = 0;
    ProjectileArc mArc;
    int32_t mPoolIndex = -1;
    float mSweepRadius = 0.0f;
    float mHomingRate = 0.0f;
    float mHomingSnapDistSq = 0.0f;
    float mHitTestRadius = 0.0f;
    int32_t mRicochetsLeft = 0;
    float mPulseTimer = 0.0f;
    CollisionSystem::QueryHandle mSweepQuery;
    float mTravelDistance = 0.0f;
    float mTravelTime = 0.0f;
    AttachmentComp* mOwnerAttachments = nullptr;
    RenID mIgnoreRens[kMaxIgnoreRens] = {};
    VfxComp* mVfxComp = nullptr;
    RenID mContactPointVFXRenID = 0;
    LightningEffectInfo* mLightning = nullptr;
    int32_t mLaunchCount = 0;
    uint16_t mHitStep = 0;
    uint16_t mSpherePhase = 0;
    uint8_t mNodePending[kOcclusionNodes] = {};
    CollisionSystem::QueryHandle mNodeQueries[kOcclusionNodes];
    std::vector<VintraMath::Vec4> mDMMHitNodes;
    uint32_t mFlags = 0;

private:
    bool BindOwner(RenID owner, RenID weapon);
    void ReadAbilityAttributes();
    void Place(const VintraMath::Vec4& origin, const VintraMath::Vec4& direction, float speed, RenID owner);
    void SetupGrenade(const VintraMath::Vec4& origin, const VintraMath::Vec4& direction, float speed, RenID owner);
    void MoveGrenade(float dt);
    void MoveDrop(float dt);
    void SetupBeam(const VintraMath::Vec4& origin, const VintraMath::Vec4& direction, float speed, RenID owner);
    void MoveBeam();
    void MoveMaelstrom(float dt);
    void SetupLurker(const VintraMath::Vec4& origin, const VintraMath::Vec4& direction, float speed, RenID owner);
    void SetupBrake();
    void StartLaunchEffects();
    uint32_t GetEffectAsset();
    float GetEffectStretchDistance();
    void Brake();
    void StraightMotion(float dt);
    void SetPosition(const VintraMath::Vec4& position);
    void CancelSweep();

    bool CheckForHitPulse();
    bool CheckForHitGrenade();
    bool CheckForHitWithPhysicalObjectFromPreviousLocation();
    bool CheckForHitArea(const char* tag);   // corruption and maelstrom
    bool CheckForHitDashLightning();
    bool CheckForHitContinuousBeam();
    bool CheckForHitLeach();
    bool FillHitFromCastResult(ProjectileHit& hit, const CollisionSystem::CollisionResult& result) const;

    void ExplodeGrenade();
    void EndGripPush();
    void EndCorruption();
    void EndProjectileDrop();
    void EndMaelstrom();
    void EndLurker();
    void EndCounterLightning();
    void EndInstantHit();
};

// The projectile whose model is the Ren; null without one.
ProjectileComp* GetAttachedProjectile(RenID ren);

} // namespace Morvek
