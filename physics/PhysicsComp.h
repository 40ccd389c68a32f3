// The physics component of an entity: its bodies (the first one counts as the
// entity's body), the capsule or physics file it was set up from, its
// rigid-body settings, the two entities it may be told to pass through, the
// cleanup timer of broken pieces and the per-type body counters its bodies
// report to. Components live in the physics manager's pool and in one list of
// live components the frame passes walk.
#pragma once

#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"

class MorvekPhysicsCharacter_Base;
class MorvekPhysicsCharacter_Havok;
class MorvekPhysicsCollisionVolume_Base;

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Morvek {

struct Ren;
class PhysicsManager;
struct PhysicsCompHooks;
class RenCollisionListener;
class RenScriptCollisionListener;

// A body entry: the body, its name's key (the key its contact listener
// reports), the animation bone it stands for (-1 for none) and whether it
// drives the entity (0 no, 1 yes, 2 while it recovers from keyframing).
struct RenRigidBodyStruct {
    MorvekPhysicsEntity_Base* body = nullptr;
    uint32_t nameKey = 0;
    int32_t boneIndex = -1;
    int32_t state = 1;
};

// How hard a body's impacts hurt: the largest damage, then the speeds from
// which the high, medium and low multipliers apply.
struct CollisionDamageParams {
    float maxDamage = 100.0f;
    float highSpeed = 8.0f, highMultiplier = 1.0f;
    float mediumSpeed = 7.0f, mediumMultiplier = 0.5f;
    float lowSpeed = 6.0f, lowMultiplier = 0.25f;
};
// The entity's own record (new, the caller's) when it has the collision
// damage group, overriding the defaults above by its own attributes; false
// and null without the group.
bool ReadCollisionDamageParams(CollisionDamageParams*& out, uint32_t ren);
// For entities without a record: the global defaults of the "cd_default…"
// tags (0 for an unregistered tag), read once.
const CollisionDamageParams& GetStaticCollisionDamageDefaults();
const CollisionDamageParams& GetDynamicCollisionDamageDefaults();
void ReloadCollisionDamageDefaults();  // the next use reads the tags again (their schemas changed)

constexpr int kCollisionTypeCount = 8;  // dynamic, keyframed and fixed bodies, then room to spare

// The component's flag word.
namespace PhysicsCompFlags {
constexpr uint32_t kGravityDisabled = 0x1;
constexpr uint32_t kImpedesNavigation = 0x2;
constexpr uint32_t kPushes = 0x4;
constexpr uint32_t kLocationSyncPending = 0x100;
constexpr uint32_t kCleanupEnabled = 0x200;
constexpr uint32_t kTogglesNavigationCollision = 0x400;
constexpr uint32_t kNavigationCollisionShift = 11;  // two bits: 1 while the bodies collide with navigation
constexpr uint32_t kNavigationCollisionMask = 0x1800;
constexpr uint32_t kMotionStateShift = 13;  // four bits: the character's motion state
constexpr uint32_t kMotionStateMask = 0x1E000;
constexpr uint32_t kDebugDraw = 0x20000;
constexpr uint32_t kTypesAndFlagsDraw = 0x40000;
constexpr uint32_t kAttributesDraw = 0x80000;
constexpr uint32_t kComponentFieldMask = 0x7FF;  // what SetCollisionFlags and TestCollisionFlags reach
} // namespace PhysicsCompFlags

// The character's motion states.
enum PhysicsMotionState : uint32_t {
    kMotionProxyOnly = 0,
    kMotionMayGoDynamic = 1,
    kMotionDynamic = 2,
    kMotionKeyframedRecovery = 3,
};

// Categories of an ignored entity: the component's bodies, its character.
constexpr uint8_t kMyEntities = 1;
constexpr uint8_t kMyCharacters = 2;

class PhysicsComp {
public:
    // Links the component at the head of the live list; record may be null
    // for a component no entity holds.
    explicit PhysicsComp(uint32_t ren, Ren* record = nullptr);
    ~PhysicsComp();  // leaves the list and its entity; the component's bodies go with it
    PhysicsComp(const PhysicsComp&) = delete;
    PhysicsComp& operator=(const PhysicsComp&) = delete;

    static PhysicsComp* ListHead();  // the newest live component; walk on with next
    static int LiveCount();

    MorvekPhysicsEntity_Base* FirstBody() const { return bodies.empty() ? nullptr : bodies.front().body; }
    void SetCapsule(float height, float radius) { capsuleHeight = height, capsuleRadius = radius; }
    void SetPhysicsFile(uint32_t key) { physicsFile = key; }
    void SetFloorOffset(float offset) { floorOffset = offset; }
    void SetScale(const VintraMath::Vec4& s) { scale = s; }
    // Asks the world's filters about every body again with the ignored
    // entities as they are now.
    void RefreshIgnoredRens();
    // Every body's collision word; 0: no collision.
    void SetAllCollisionFlags(uint32_t flags);
    void ModifyCollisionFlags(bool add, uint32_t flags);
    uint32_t GetCombinedTypeFlags() const;
    uint32_t GetCombinedCollisionFlags() const;
    bool HasTypeFlags(uint32_t mask) const;
    bool IsCollisionEnabled(uint32_t flags) const;  // some body has all of them
    void SetBodyTypeFlags(uint32_t flags);
    // The character's body settings: "character_bodyNavigationCollision"
    // makes the bodies navigation surfaces (no stepping up onto them) and
    // keeps the proxy off characters; the projectile and line-of-sight
    // settings make the bodies visible to those queries.
    void ApplyBodyCollisionAttributes();

    // The component's own flag bits 0 to 10; other bits are out of reach.
    void SetCollisionFlags(uint32_t mask, bool on);
    bool TestCollisionFlags(uint32_t mask) const { return (flags & mask & PhysicsCompFlags::kComponentFieldMask) != 0; }
    bool TogglesNavigationCollision() const { return (flags & PhysicsCompFlags::kTogglesNavigationCollision) != 0; }
    uint32_t GetMotionState() const { return (flags & PhysicsCompFlags::kMotionStateMask) >> PhysicsCompFlags::kMotionStateShift; }
    void SetMotionState(uint32_t state);
    uint32_t GetNavigationCollisionState() const
    {
        return (flags & PhysicsCompFlags::kNavigationCollisionMask) >> PhysicsCompFlags::kNavigationCollisionShift;
    }

    // What kinds of bodies the component has.
    bool HasCharacter() const { return character != nullptr; }
    bool HasPhysics() const { return HasCharacter() || typeCounts[0] != 0; }
    bool IsCharacterOrHasFixedBody() const { return HasCharacter() || typeCounts[2] != 0; }
    bool IsCharacterOrHasKeyframedBody() const { return HasCharacter() || typeCounts[1] != 0; }
    bool IsCharacterOrAllFixed() const { return HasCharacter() || size_t(typeCounts[2]) == bodies.size(); }
    bool IsCharacterOrAllDynamic() const { return HasCharacter() || size_t(typeCounts[0]) == bodies.size(); }

    // A character hands its motion to its first body (thrown, knocked over):
    // only in the world, unsuspended, with a body, in motion state 1 or 3.
    bool GoDynamic();
    // The first body goes back under animation over the time; only while dynamic.
    bool BeginKeyframedRecovery(float time);

    // Motion types of every body: false for characters, else true when every
    // switch succeeded (the walk stops at the first refusal).
    bool MakeAllKeyframed();
    bool MakeAllFixed();
    bool MakeAllDynamic();

    // The first body's velocity: a zero velocity gives direction and speed
    // 0, no body the direction (0, 0, 1) at speed 0.
    void GetVelocityDirectionAndSpeed(VintraMath::Vec4& direction, float& speed) const;
    VintraMath::Vec4 GetVelocity() const;
    void GetAngularVelocityAxisAndSpeed(VintraMath::Vec4& axis, float& speed) const;
    void SetVelocity(const VintraMath::Vec4& velocity, float scale);  // a proxy character's, else every body's
    void SetAngularVelocityAll(const VintraMath::Vec4& velocity, float scale);
    void StopAllBodies();
    int GetTotalMass(float& mass) const;  // the number of bodies
    // The merged box of every body (the character's while it walks); false
    // (the box untouched) without bodies. The local box merges each body's
    // box in its own frame.
    bool GetAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const;
    bool GetLocalAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const;
    float GetBoundingRadius() const;  // half the world box's diagonal, 0 without one
    // The centre of the walking character, else of the world box; false
    // (out untouched) without either.
    bool GetBoundsCenter(VintraMath::Vec4& out) const;
    bool IsPrimaryBodyActive() const;
    void Activate();
    void Deactivate();
    // Forces and impulses on every body while the entity is in the world; a
    // direction with a NaN component is dropped.
    void ApplyVuror(const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4& point);
    void ApplyVuror(const VintraMath::Vec4& direction, float magnitude);   // at each body's centre of mass
    void ApplyImpulse(const VintraMath::Vec4& direction, float magnitude, const VintraMath::Vec4& point);
    void ApplyImpulse(const VintraMath::Vec4& direction, float magnitude);  // at each body's centre of mass
    // The force acting for the duration, at the point (the centre of mass without one).
    void ApplyTimedVuror(const VintraMath::Vec4& direction, float magnitude, float duration,
                         const VintraMath::Vec4* point = nullptr);
    void ApplyTorque(const VintraMath::Vec4& axis, float magnitude);  // over one 60th of a second
    // Drives every body toward the transform over the time; false for
    // characters and without bodies.
    bool MoveAllToKeyframe(const VintraMath::Mat44& transform, float time);
    // The first body: its kit object (null for characters and without
    // bodies), its centre of mass and the velocity of a world point on it
    // (false, out untouched, without a body), and its inertia in its own
    // frame (setters do nothing without a body; getters answer 0, and the
    // inverse the identity).
    hkpRigidBody* GetPrimaryBodyHavokObject() const;
    bool GetPrimaryBodyCenterOfMass(VintraMath::Vec4& out) const;
    bool GetPointVelocity(const VintraMath::Vec4& point, VintraMath::Vec4& out) const;
    VintraMath::Mat44 GetPrimaryBodyInertiaLocal() const;
    void SetPrimaryBodyInertiaLocal(const VintraMath::Mat44& inertia);
    VintraMath::Mat44 GetPrimaryBodyInertiaInvLocal() const;
    void SetPrimaryBodyInertiaInvLocal(const VintraMath::Mat44& inertiaInv);
    void SetPrimaryBodyMass(float m);
    float GetFriction() const;
    void SetFriction(float f);
    float GetRestitution() const;
    void SetRestitution(float r);
    void SetMaxLinearVelocityAll(float v);
    void SetMaxAngularVelocityAll(float v);
    void SetLinearDampingAll(float d);
    void SetAngularDampingAll(float d);

    // Two entities the component passes through: adding takes the first slot
    // that is empty or holds the entity (false for 0 and when both hold
    // others); each add needs a removal unless the removal is forced.
    bool AddIgnoredRen(uint32_t ren, uint8_t categories);
    bool RemoveIgnoredRen(uint32_t ren, bool force);
    void ClearIgnoredRens();
    bool IsCollisionWithRenAllowed(uint32_t ren, uint8_t categories) const;

    // Bodies that toggle navigation collision leave it at speed 3 and above
    // and take it again below; a NaN speed changes nothing.
    void UpdateNavigationCollision(float speed);
    void SetNavigationCollisionToggle(bool on, int mode);

    // Cleanup of broken pieces: the timer runs only while the cleanup time is
    // above 0; starting it arms the end time, stopping it notes when the
    // piece began to move again.
    void SetCleanupTime(float t);
    void SetCleanupMaxVelocity(float v) { cleanupMaxVelocity = v; }
    void SetCleanupFadeOutTime(float t) { fadeOutTime = t; }
    void StartCleanupTimer(bool on);

    // Debug switches; each switch on or off moves the manager's count.
    void SetDebugDraw(bool on);
    void SetTypesAndFlagsDraw(bool on);
    void SetAttributesDraw(bool on);
    void ToggleDebugDraw() { SetDebugDraw((flags & PhysicsCompFlags::kDebugDraw) == 0); }
    void ToggleTypesAndFlagsDraw() { SetTypesAndFlagsDraw((flags & PhysicsCompFlags::kTypesAndFlagsDraw) == 0); }
    void ToggleAttributesDraw() { SetAttributesDraw((flags & PhysicsCompFlags::kAttributesDraw) == 0); }
    void SetShape() {}  // shapes come from the physics asset; kept for scripts that still call it

    // Characters. The proxy is made once: from the shapes the entity's
    // "character_shapeData" names when they load, else a capsule of the
    // component's radius and height standing at the transform's position
    // (raised by the vertical offset). It collides with everything, the
    // entity's playback goes under physics control, and a box volume twice
    // the proxy's size on every side follows it.
    void CreateCharacter(const VintraMath::Mat44& transform);
    // The shapes a "CharacterShapes" XML asset lists, each "Shape" naming a
    // packfile asset in "data"; false when the asset is missing or malformed
    // (no shape is worn then). Shapes that do not load keep key 0.
    bool LoadCharacterShapes(const char* assetName, const VintraMath::Mat44& transform);
    bool SetCharacterShape(uint32_t nameKey, bool force);  // false without a character or for an unknown key
    // 0 or more: the character pushes bodies with the strength; below: it does not.
    void SetPushStrength(float strength);
    float GetMaxStepUpHeight() const;    // -1 without a character
    float GetMaxStepDownHeight() const;
    void SetMaxStepUpHeight(float height);
    void SetMaxStepDownHeight(float height);
    // The proxy's capsule only; the component's stored sizes stay.
    void SetCapsuleRadius(float radius);
    void SetCapsuleHeight(float height);
    void SetAlignToSupportNormal(bool align);
    void SetAdditionalMoveOffset(const VintraMath::Vec4& offset) { moveOffset = offset; }
    void SetPushedMaxSpeed(float speed) { pushedMaxSpeed = speed; }
    float GetPushedMaxSpeed() const { return pushedMaxSpeed; }
    float GetPushedDamping() const { return pushedDamping; }
    MorvekPhysicsCharacter_Havok* KitCharacter() const;
    // The animation layer's hooks of the component's manager (else the
    // process-wide one); null without a manager.
    const PhysicsCompHooks* Hooks() const;
    bool Asks(bool (*PhysicsCompHooks::*hook)(uint32_t)) const;  // the hook's answer for the entity; false when unbound

    // The character's share of the move pass: animation moves it
    // kinematically, the proxy walks it under physics control, a thrown body
    // carries it, a recovering body is steered back to the bone, and a
    // ragdoll a behaviour poses is followed.
    void UpdateCharacter(float dt);
    // The first driving body's transform moved so that the body's bone lands
    // on it; false without such a body or bone.
    bool ComputeTransformFromBody(VintraMath::Mat44& out) const;
    void UpdateKeyframedRecovery(float dt);
    // The entity stands under its ragdoll's spine (on its lowest part), turned
    // with the spine when orient is set.
    void FollowBehaviorBody(bool orient);

    // The first body that drives the entity takes the location's matrix.
    void SetTransformFromLocation();
    // The entity enters the world (at the position when given): its bodies
    // join the current world and collide with everything again; leaving, they
    // stop colliding and leave their world.
    void OnAddedToWorld(const VintraMath::Vec4* position);
    void OnRemovedFromWorld();

    // Set-up. Reads the rigid-body attributes of the entity onto every body
    // (each only when the entity's own attributes hold it).
    void ReadRigidBodyAttributes();
    // Deletes the bodies and makes them again from the physics asset, scaled
    // by the component's scale (a scale within 1e-5 of 1 counts as none);
    // scaled bodies are shared through the scaled-body cache.
    void RecreateBodies();
    // Deletes every rigid body and the character; the component stays with
    // no bodies (a destructible object built from its mesh keeps none).
    void ReleaseBodies();
    void CreateBodiesFromAsset();
    bool CreateBodiesFromPackfile(uint32_t assetKey);
    bool UseCachedScaledBodies();
    // An animated entity's hit bodies: each body of the packfile named after
    // a bone (boneIndexOf gives the bone's index, -1 for none) becomes a
    // keyframed body part that projectiles strike, following that bone; it
    // replaces (and deletes) a body already bound to the bone. Bodies without
    // a name or a bone are deleted. The bound bodies wait out of the world
    // until the animation places them. The number bound; -1 when the packfile
    // does not load.
    int BindBoneBodiesFromPackfile(uint32_t assetKey, const std::function<int32_t(uint32_t boneCrc)>& boneIndexOf);
    void AddScaledBodyCache();
    bool IsScaled() const;
    static void ClearScaledBodyCache();
    static size_t ScaledBodyCacheSize();

    // The level's scaled physics assets. The list file
    // ("LevelPacks/ScaledPhysics_<level>.csv") names each asset and scale the
    // cache held when it was written; loading it writes the scaled packfiles
    // that are missing. The level's ".spbcache" beside its world file holds
    // the same entries in binary.
    struct ConversionScaleInfo {
        uint32_t assetKey = 0;
        float scale[3] = {1, 1, 1};
    };
    struct ScaledCacheRecord {
        uint32_t assetKey = 0;
        float scale[3] = {1, 1, 1};
        float tolerance[3] = {1, 1, 1};
        uint32_t scaledKey = 0;
    };
    // The entries of a list's text; lines that are too long or do not parse
    // are skipped.
    static std::vector<ConversionScaleInfo> ParseScaledPhysicsList(const char* text, size_t size);
    static int LoadScaledPhysicsList(const char* level);  // the scaled packfiles written
    static bool WriteScaledPhysicsList(const char* level, const char* worldFile);
    // False (nothing read) when the file is missing or its count does not
    // match its size.
    static bool ReadScaledBodyCacheFile(const char* path, std::vector<ScaledCacheRecord>& out);
    static std::string ScaledPackfileName(const char* assetName, const float scale[3]);
    static std::vector<ScaledCacheRecord> ScaledBodyCacheRecords();  // the cache's entries, scaled keys 0

    // What holds the entity up. While a physical behaviour drives it, a ray
    // from its ragdoll's spine down by the spine height finds its support;
    // otherwise a ray from its position down by 1. Destroying the supporting
    // body forgets it at once.
    struct VurizizeSupportInfo : MorvekPhysicsEntityListener {
        ~VurizizeSupportInfo() override;
        void EntityDestroyed(MorvekPhysicsEntity_Base* entity) override;
        void Register();    // hears of destroyed bodies
        void Unregister();  // and forgets the support
        void Forget();      // no support known

        uint32_t supportingRen = 0;
        MorvekPhysicsEntity_Base* supportingEntity = nullptr;
        MorvekPhysicsPhantomObject* supportingCharacter = nullptr;
        VintraMath::Vec4 point{0, 0, 0, 0};
        bool supported = false;
        bool registered = false;
    };
    void RefreshVurizizeSupportInfo();
    bool GetVurizizeSupportInfo(VintraMath::Vec4* point, MorvekPhysicsEntity_Base** entity,
                                MorvekPhysicsPhantomObject** character) const;
    // What stands under the owner: the supporting point, Ren, body and
    // character, the support's normal (left alone when none is known),
    // whether it is too steep to stand on, and its surface identifier.
    bool IsSupported(VintraMath::Vec4* point, uint32_t* supportingRen, MorvekPhysicsEntity_Base** entity,
                     MorvekPhysicsPhantomObject** character, VintraMath::Vec4* normal = nullptr, bool* steep = nullptr,
                     uint32_t* surface = nullptr) const;
    uint32_t GetBodyIdForEntity(const MorvekPhysicsEntity_Base* entity) const;  // 0 unless the body stands for a bone
    MorvekPhysicsEntity_Base* GetEntityForBodyId(uint32_t key) const;

    // The frame passes (run by the manager over the live list). The move
    // pass runs the cleanup timer, puts resting bodies to sleep while the
    // manager settles, caches the velocity and switches navigation
    // collision; the update pass copies the first body's place to the
    // location and slows bodies that animated parts touched.
    void MoveComp(float dt, bool settling);
    void UpdateComp(float dt);
    void UpdateCleanup(float dt);
    void SettleBodies();
    void SyncLocation();
    void ClampTouchedBodies();

    // Contact listeners of the component's bodies. Adding binds the listener
    // (false when it is here already or bound to another component);
    // removing unbinds it (false when it is not here). The script listener
    // is the component's own: setting another deletes the one before.
    bool AddCollisionListener(RenCollisionListener* listener);
    bool RemoveCollisionListener(RenCollisionListener* listener);
    void SetScriptCollisionListener(RenScriptCollisionListener* listener);
    RenScriptCollisionListener* GetScriptCollisionListener() const { return scriptListener; }
    bool RemoveAllCollisionListeners();  // unbinds and deletes every listener

    struct IgnoredRen {
        uint32_t ren = 0;
        uint16_t count = 0;
        uint8_t categories = 0;
    };

    Ren* record;
    uint32_t renID;
    const PhysicsManager* manager = nullptr;  // whose pool the component came from; null for none
    uint32_t flags = 0;
    VintraMath::Vec4 moveOffset{0, 0, 0, 0};
    VintraMath::Vec4 cachedVelocity{0, 0, 0, 0};
    VintraMath::Vec4 scale{1, 1, 1, 0};
    PhysicsComp* previous = nullptr;
    PhysicsComp* next = nullptr;
    int typeCounts[kCollisionTypeCount] = {};  // dynamic, keyframed, fixed
    uint32_t physicsFile = 0;                  // key of the physics packfile asset, 0 none
    float mass = -1.0f, friction = -1.0f, restitution = -1.0f, angularDamping = -1.0f;
    float capsuleHeight = 1.8f, capsuleRadius = 0.48f, floorOffset = 0.0f;
    float spineHeight = -1.0f;
    float recoveryTime = 5.0f, recoveryTimeLeft = 0.0f;
    float pushedDamping = 0.0f, pushedMaxSpeed = 0.0f;
    float cleanupTime = -1.0f, cleanupMaxVelocity = 0.1f;
    float endTime = 0.0f, startTime = 0.0f, movingSince = 0.0f;  // game times; movingSince -1: resting, armed
    float fadeElapsed = 0.0f, fadeOutTime = 0.0f;
    bool locationMobile = false;  // the location was made to follow its sectors for the bodies' sake
    MorvekPhysicsCharacter_Base* character = nullptr;  // owned; null unless the entity walks
    MorvekPhysicsCollisionVolume_Base* phantom = nullptr;  // owned box around the character
    float phantomHalfSize = 0.0f;
    std::vector<uint32_t> characterShapeKeys;
    std::unique_ptr<CollisionDamageParams> collisionDamage;  // null: the global defaults apply  // per proxy shape, 0 for one that did not load
    std::vector<RenRigidBodyStruct> bodies;
    std::vector<RenCollisionListener*> collisionListeners;  // in the order added
    // The lightning charge's listener among them, kept by the charging
    // gripper's component (not owned here); null when not charged.
    RenCollisionListener* gripLightningListener = nullptr;
    RenScriptCollisionListener* scriptListener = nullptr;
    IgnoredRen ignored[2];
    VurizizeSupportInfo support;
    int ignoredRefreshCount = 0;  // how often the bodies were refiltered for the ignored entities

private:
    void Refilter();
    void SwitchDebugBit(uint32_t bit, bool on);
    void SetBodiesVelocity(const VintraMath::Vec4& velocity);
    template <class Fn>
    void ForEachKitBody(Fn fn) const;
    MorvekPhysicsEntity_Havok* FirstKitBody() const;
    bool InWorld() const;
    bool Suspended() const;
    bool MergeBodyBoxes(bool local, VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const;
    Ren* LiveRecord() const;
};

template <class Fn>
void PhysicsComp::ForEachKitBody(Fn fn) const
{
    for (const RenRigidBodyStruct& entry : bodies)
        if (auto* body = dynamic_cast<MorvekPhysicsEntity_Havok*>(entry.body))
            fn(*body);
}

} // namespace Morvek
