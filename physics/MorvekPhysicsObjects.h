// Physics entities and constraints as the rest of the game holds them, and
// the listeners the physics manager tells when they are made and destroyed.
#pragma once

#include "JovTech/Core/LibJOV/math/FiniteGuard.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class MorvekPhysicsManager_Havok;
class MorvekPhysicsEntity_Base;
class MorvekPhysicsConstraint_Base;
class MorvekPhysicsWorld_Havok;
class MorvekPhysicsWorld_Base;
class MorvekCollisionListener;
class MorvekPhysicsCollisionFilter_Havok;
class MorvekPhysicsCollisionVolume_Base;

// Every live physics object of the process, one list per class in the order
// made: each constructor appends its object and each destructor removes it.
// The manager's shut-down destroys what is left; a world's destructor finds
// what is still in it.
struct MorvekPhysicsRegistry {
    std::vector<MorvekPhysicsEntity_Base*> entities;
    std::vector<MorvekPhysicsConstraint_Base*> constraints;
    std::vector<MorvekPhysicsCollisionFilter_Havok*> collisionFilters;
    std::vector<MorvekCollisionListener*> contactListeners;
    std::vector<MorvekPhysicsCollisionVolume_Base*> volumes;
    std::vector<MorvekPhysicsWorld_Havok*> worlds;

    static MorvekPhysicsRegistry& Get();

    template <class T>
    static void Remove(std::vector<T*>& list, const T* object)
    {
        const auto it = std::find(list.begin(), list.end(), object);
        if (it != list.end())
            list.erase(it);
    }
    template <class T>
    static bool Contains(const std::vector<T*>& list, const T* object)
    {
        return object && std::find(list.begin(), list.end(), object) != list.end();
    }
};

// A body of the physics world. Destroying it tells its manager's entity
// listeners first.
class MorvekPhysicsEntity_Base {
public:
    explicit MorvekPhysicsEntity_Base(MorvekPhysicsManager_Havok* manager = nullptr);
    virtual ~MorvekPhysicsEntity_Base();
    MorvekPhysicsEntity_Base(const MorvekPhysicsEntity_Base&) = delete;
    MorvekPhysicsEntity_Base& operator=(const MorvekPhysicsEntity_Base&) = delete;

    virtual void GetTransform(VintraMath::Mat44& out) const;  // the body's world transform
    // Places the body; a body of no kit keeps the transform as given.
    virtual bool SetTransform(const VintraMath::Mat44& transform)
    {
        m_transform = transform;
        return true;
    }
    // Binds the body to its owner component's per-type body counters.
    virtual void SetCollisionTypeCountData(int* counters) { m_typeCounts = counters; }
    void ResetCollisionTypeCountData() { m_typeCounts = nullptr; }
    int* GetCollisionTypeCountData() const { return m_typeCounts; }

    // Lets the listener hear this body's contacts (a listener hears one body
    // or one world); removing answers false for a listener of another body.
    virtual bool AddEntityListenerEntry(MorvekCollisionListener*) { return false; }
    virtual bool RemoveEntityListenerEntry(MorvekCollisionListener*) { return false; }

    // How characters treat the body: whether they may step up onto it, are
    // held up by it when stepping down, and may stand on it at all.
    enum SupportBits : uint32_t { kNoStepUp = 0x1, kStepDownAlwaysSupported = 0x2, kNoCharacterSupport = 0x4 };
    void EnableStepUp(bool enable) { SetSupportBit(kNoStepUp, !enable); }
    void EnableStepDownAlwaysSupported(bool enable) { SetSupportBit(kStepDownAlwaysSupported, enable); }
    void EnableCharacterSupport(bool enable) { SetSupportBit(kNoCharacterSupport, !enable); }
    uint32_t GetSupportBits() const { return m_supportBits; }

    uint32_t owner = 0;  // handle of the owning entity, set by whoever creates the body

private:
    void SetSupportBit(uint32_t bit, bool on) { m_supportBits = on ? (m_supportBits | bit) : (m_supportBits & ~bit); }

    MorvekPhysicsManager_Havok* m_manager;
    uint32_t m_supportBits = 0;
    VintraMath::Mat44 m_transform;
    int* m_typeCounts = nullptr;
};

class hkpRigidBody;
class hkpShape;
class MorvekPhysicsEntity_Havok;
class hkReferencedObject;
namespace MorvekPhysics {
struct SphereShapeDesc;
struct BoxShapeDesc;
struct CapsuleShapeDesc;
struct CylinderShapeDesc;
struct PlaneShapeDesc;
struct ConvexMeshShapeDesc;
struct MeshShapeDesc;

// One body's update in a batch: each part given is applied in this order
// (leaving the world, velocities to zero, a new hull, a new placement, the
// collision word, the quality kind while out of a world, joining the world,
// a keyframe target reached over the step).
struct ShapeRebuild {
    const VintraMath::Mat44* keyframeTarget = nullptr;
    const float* teleport = nullptr;  // 16 floats
    MorvekPhysicsEntity_Havok* entity = nullptr;  // none: the record is passed over
    const ConvexMeshShapeDesc* geometry = nullptr;
    uint32_t collisionFlags = 0;
    bool removeFromWorld = false;
    bool addToWorld = false;
    bool zeroVelocities = false;
    int32_t qualityKind = 0;
};
// The names the destruction code writes its batches under: one record, one batch.
using RigidBodyUpdate = ShapeRebuild;
using ConvexMeshInfo = ConvexMeshShapeDesc;
} // namespace MorvekPhysics

// A body of the kit's world: the kit's rigid body it holds (one reference),
// the world it is in, and whether it was awake when added and has changed
// since the game last looked.
class MorvekPhysicsEntity_Havok : public MorvekPhysicsEntity_Base {
public:
    explicit MorvekPhysicsEntity_Havok(MorvekPhysicsManager_Havok* manager = nullptr, hkpRigidBody* body = nullptr);
    ~MorvekPhysicsEntity_Havok() override;

    void SetCollisionMaterial(uint32_t material) { m_collisionMaterial = material; }
    uint32_t GetCollisionMaterial() const { return m_collisionMaterial; }

    hkpRigidBody* GetRigidBody() const { return m_body; }
    const char* GetName() const;  // the kit body's name; none without one
    void SetRigidBody(hkpRigidBody* body);  // takes the caller's reference; the body's user data names this entity
    static MorvekPhysicsEntity_Havok* FromRigidBody(const hkpRigidBody* body);
    static hkpRigidBody* BodyOf(MorvekPhysicsEntity_Base* entity);  // null for none or an entity of another kind
    // The type word says what the body is, the collision word what it may
    // touch (the bits of MorvekCollisionFlags).
    bool IsDynamic() const;
    bool IsFixed() const;
    bool IsKeyframed() const;
    // Where the kit body is and how it moves now (the stored transform and
    // zero velocities for an entity without a kit body).
    void GetTransform(VintraMath::Mat44& out) const override;
    VintraMath::Vec4 GetLinearVelocity() const;
    VintraMath::Vec4 GetAngularVelocity() const;
    VintraMath::Vec4 GetCenterOfMassWorld() const;  // the transform's translation without a kit body
    uint32_t GetTypeFlags() const { return m_typeFlags; }
    void SetTypeFlags(uint32_t flags);  // moves the body between its bound counters
    // Binds the owner's counters (dynamic, keyframed, fixed bodies) and counts
    // this body in them; a body bound before leaves its old counters.
    void SetCollisionTypeCountData(int* counters) override;

    // Motion types: a body made fixed or keyframed never becomes dynamic.
    bool MakeFixed();
    bool MakeKeyframed();
    bool MakeDynamic();
    // Sets the velocities that carry a keyframed body onto the target over
    // the time (one 60th of a second when it is not above 0); false without a body.
    bool MoveToKeyframe(const VintraMath::Mat44& target, float time);
    // Places the kit body at the transform (orthonormalised) and marks it
    // changed; a fixed body in a world leaves it for the move and comes back,
    // so the kit files it where it now stands. A placement with a NaN or
    // infinite value keeps the body's. Without a kit body the transform is
    // kept as given.
    bool SetTransform(const VintraMath::Mat44& transform) override;
    // Still at the transform (orthonormalised): no velocity, the kit body
    // set there at once; false without a body.
    bool PlaceAt(const VintraMath::Mat44& transform);
    // A placement with a NaN or infinite value becomes where the body is now (logged once).
    void KeepFinitePlacement(VintraMath::Mat44& transform);
    bool SetMass(float mass);  // the inertia grows with the mass; refused for 0 or less and for fixed bodies
    float GetMass() const;     // 0 without a body
    // The centre of mass in the body's own frame; its change rebuilds the
    // body's contacts as a material change does.
    VintraMath::Vec4 GetCenterOfMassLocal() const;
    bool SetCenterOfMassLocal(const VintraMath::Vec4& centre);

    // Where the body stands: a fixed body in a world leaves it for a move and
    // comes back; a placement with a NaN or infinite value keeps the body's.
    VintraMath::Vec4 GetPosition() const;
    bool SetPosition(const VintraMath::Vec4& position);
    VintraMath::Quat GetRotation() const;        // (x, y, z, w)
    bool SetRotation(const VintraMath::Quat& rotation);

    // Velocities of a body that moves: a fixed one refuses them.
    bool SetLinearVelocity(const VintraMath::Vec4& velocity);
    bool SetAngularVelocity(const VintraMath::Vec4& velocity);
    VintraMath::Vec4 GetPointVelocity(const VintraMath::Vec4& worldPoint) const;

    // Forces over the world's current step, at a world point or (null) the
    // centre of mass; refused for fixed bodies and, but for the force over a
    // step given, for bodies in no world. An impulse acts at once.
    bool ApplyVuror(const VintraMath::Vec4& force, const VintraMath::Vec4* point);
    bool ApplyVurorForTimeStep(const VintraMath::Vec4& force, float step, const VintraMath::Vec4* point);
    bool ApplyImpulse(const VintraMath::Vec4& impulse, const VintraMath::Vec4* point);
    bool ApplyTorque(const VintraMath::Vec4& torque);

    float GetLinearDamping() const;
    bool SetLinearDamping(float damping);
    float GetAngularDamping() const;
    bool SetAngularDamping(float damping);

    // Inertia tensors in the body's frame, in the upper 3x3 of the matrix
    // (the rest of what is read is the identity's).
    void GetInertiaLocal(VintraMath::Mat44& out) const;
    void SetInertiaLocal(const VintraMath::Mat44& inertia);
    void GetInertiaInvLocal(VintraMath::Mat44& out) const;
    void SetInertiaInvLocal(const VintraMath::Mat44& inverse);
    void ScaleInertia(float factor);

    // Wakes the body, or sends it to sleep: false in no world, and a fixed or
    // keyframed body does not sleep.
    bool Activate();
    bool Deactivate();
    float GetFriction() const;
    bool SetFriction(float friction);
    float GetRestitution() const;
    bool SetRestitution(float restitution);
    // Whether a constraint other than a contact holds the body.
    virtual bool HasConstraints() const;
    // The entity at the other end of each constraint of the world that holds
    // the body, in the order the constraints joined the world: the first body
    // unless that is this one, else the second; null for the world's side or
    // a body no entity wraps.
    std::vector<MorvekPhysicsEntity_Havok*> GetConstrainedEntities() const;
    // The engine constraint of the index-th (from 0) of the body's joints in
    // the kit's order, counting only those an engine constraint made; none
    // past the last or outside a world.
    MorvekPhysicsConstraint_Base* GetConstraint(int index) const;
    float GetMaxLinearVelocity() const;
    bool SetMaxLinearVelocity(float speed);  // kept as the kit's 8-bit speed step at or above it
    float GetMaxAngularVelocity() const;
    bool SetMaxAngularVelocity(float speed);
    // Velocities of bone-driven bodies at once; fixed bodies keep theirs.
    static void SetVelocities(MorvekPhysicsEntity_Havok* const* entities, const float (*angular)[3],
                              const float (*linear)[3], int count);
    // Where each bone-driven body is (position and rotation) and its centre of
    // mass in its own frame; an entry without a kit body is left as it was.
    static void GetKeyframeStates(MorvekPhysicsEntity_Havok* const* entities, VintraMath::TQPair* pairs,
                                  VintraMath::Vec4* centres, int count);
    uint32_t GetCollisionFlags() const { return m_collisionFlags; }
    bool SetCollisionFlags(uint32_t flags, bool refresh);
    bool AddCollisionFlags(uint32_t flags) { return SetCollisionFlags(m_collisionFlags | flags, true); }
    bool RemoveCollisionFlags(uint32_t flags) { return SetCollisionFlags(m_collisionFlags & ~flags, true); }
    // The world asks the filters about the body again: about its pairs with
    // other bodies only, or (false) a full check of every pair it has.
    void RefreshCollisionFilter(bool entityPairsOnly = false);
    void ClearCollisionFilterInfo();            // the kit collidable's filter information becomes 0
    bool SetShapeUserData(uint32_t value);      // the body's root shape carries the value; false without one

    // The body's shape read back into its record: the kind becomes the root
    // shape's type code and the transform the placement of a translate or
    // transform wrapper (else the identity); true with the dimensions copied
    // when the shape under the wrapper is of the record's kind.
    bool GetSphereInfo(MorvekPhysics::SphereShapeDesc& out) const;
    bool GetBoxInfo(MorvekPhysics::BoxShapeDesc& out) const;
    bool GetCylinderInfo(MorvekPhysics::CylinderShapeDesc& out) const;
    bool GetCapsuleInfo(MorvekPhysics::CapsuleShapeDesc& out) const;
    // The box of the body's shape where the body stands now; false without a body or shape.
    bool GetWorldAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const;
    bool GetWorldAabbCenter(VintraMath::Vec4& centre) const;
    bool GetLocalAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const;  // in the body's own frame
    // Change the shape under any translate or transform wrapper in place when
    // it is of their kind; nothing else of the body is recomputed.
    bool SetSphereRadius(float radius);
    bool SetBoxHalfExtents(const VintraMath::Vec4& halfExtents);
    bool SetCapsuleShape(const VintraMath::Vec4& end1, const VintraMath::Vec4& end2, float radius);
    bool GetPlaneInfo(MorvekPhysics::PlaneShapeDesc& out) const;
    // A hull's points and (with surface) its faces as a mesh, into new[]
    // arrays the caller frees; false for a shape that is not a hull.
    bool GetConvexMeshInfo(MorvekPhysics::ConvexMeshShapeDesc* out, MorvekPhysics::MeshShapeDesc* surface) const;
    bool GetMeshInfo(MorvekPhysics::MeshShapeDesc& out) const;  // new[] arrays the caller frees
    // One record per leaf shape appended to the lists given, each with its
    // placement in the body; hulls also as meshes of their faces.
    bool GetShapeInfoLists(std::vector<MorvekPhysics::SphereShapeDesc>* spheres,
                           std::vector<MorvekPhysics::BoxShapeDesc>* boxes,
                           std::vector<MorvekPhysics::CapsuleShapeDesc>* capsules,
                           std::vector<MorvekPhysics::PlaneShapeDesc>* planes,
                           std::vector<MorvekPhysics::ConvexMeshShapeDesc>* convexes,
                           std::vector<MorvekPhysics::MeshShapeDesc>* meshes,
                           std::vector<MorvekPhysics::CylinderShapeDesc>* cylinders,
                           std::vector<MorvekPhysics::MeshShapeDesc>* hullMeshes) const;
    bool HasDegenerateTriangles() const;  // any mesh triangle of the shape too thin to have a normal
    // A hull of the record (its transform not applied) becomes the body's shape.
    bool SetShapeFromConvexHull(const MorvekPhysics::ConvexMeshShapeDesc& record);
    // Kinds 0 to 3 choose the moving, critical, debris and bullet qualities,
    // any other the fixed one; a body in a world leaves it for the change.
    bool SetQualityType(int32_t kind);
    // A copy of the body in no world and no counters, scaled per axis (null
    // or a scale within 0.001 of 1 on every axis copies it as it is; so does
    // a shape the copier cannot scale).
    MorvekPhysicsEntity_Havok* CloneScaled(const float* scale) const;
    static void RebuildShapeFromGeometry(int count, const MorvekPhysics::ShapeRebuild* records,
                                         MorvekPhysicsWorld_Havok* world, float step);
    // The same batch for a world held through its base; nothing for a world of another kind.
    static void ApplyBodyUpdates(uint32_t count, const MorvekPhysics::RigidBodyUpdate* records,
                                 MorvekPhysicsWorld_Base* world, float step);

    bool AddEntityListenerEntry(MorvekCollisionListener* entry) override;
    bool RemoveEntityListenerEntry(MorvekCollisionListener* entry) override;
    const std::vector<MorvekCollisionListener*>& GetListenerEntries() const { return m_listenerEntries; }
    // Set when an animated body part touched this body during the step.
    bool IsTouchedByAnimation() const { return m_touchedByAnimation; }
    void SetTouchedByAnimation(bool touched) { m_touchedByAnimation = touched; }

    MorvekPhysicsWorld_Havok* GetWorld() const { return m_world; }
    void SetWorld(MorvekPhysicsWorld_Havok* world) { m_world = world; }
    // Loaded physics data the body came from, one reference held; none for made ones.
    void SetLoadedData(hkReferencedObject* data);
    hkReferencedObject* GetLoadedData() const { return m_loadedData; }
    int GetCreationMotionType() const { return m_creationMotionType; }
    // Awake for its owner: the kit body is awake, or the body joined a world
    // or was changed since its owner last copied where it is.
    bool IsActive() const { return m_active || m_changed; }
    bool HasActiveFlag() const { return m_active; }  // the kit body is awake, as its wake and sleep say
    void SetActive(bool active) { m_active = active; }
    bool HasChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

private:
    // Changes the body's material: in place when it is in no world or a
    // constraint holds it, else out of its world and back in, so the kit
    // rebuilds its contacts.
    template <class Change>
    void ChangeMaterial(Change change);
    const hkpShape* LockedRootShape() const;  // the body's shape, fetched under its world's lock

    uint32_t m_collisionMaterial = 0;
    hkpRigidBody* m_body = nullptr;
    hkReferencedObject* m_loadedData = nullptr;
    MorvekPhysicsWorld_Havok* m_world = nullptr;
    bool m_active = false;
    bool m_changed = false;
    bool m_touchedByAnimation = false;
    // Placements, keyframes and velocities with a NaN or infinite value keep
    // the body's own instead: once in the kit, one would stay for good.
    VintraMath::FiniteGuard m_finiteGuard;
    std::vector<MorvekCollisionListener*> m_listenerEntries;
    int m_creationMotionType = 0;        // the kit motion type the body was made with
    uint32_t m_typeFlags = 0x2;          // dynamic
    uint32_t m_collisionFlags = 0x13ff;  // everything physical and volumes
};

class MorvekPhysicsWorld_Base;

// A joint between two bodies, or between one body and the world. Making one
// tells its manager's constraint listeners, destroying it tells them first.
// The operations here are those of a bare record that holds no joint (what a
// world without its kit world makes): it names no bodies and refuses every
// change; the kit's constraints answer them for real.
class MorvekPhysicsConstraint_Base {
public:
    explicit MorvekPhysicsConstraint_Base(MorvekPhysicsManager_Havok* manager = nullptr);
    virtual ~MorvekPhysicsConstraint_Base();
    MorvekPhysicsConstraint_Base(const MorvekPhysicsConstraint_Base&) = delete;
    MorvekPhysicsConstraint_Base& operator=(const MorvekPhysicsConstraint_Base&) = delete;

    virtual bool IsConstraintValid() const { return false; }
    virtual const char* GetName() const { return nullptr; }
    virtual MorvekPhysicsEntity_Base* GetEntityA() const { return nullptr; }  // none for the world's side
    virtual MorvekPhysicsEntity_Base* GetEntityB() const { return nullptr; }
    virtual bool IsBroken() const { return false; }
    virtual bool SetMotorTargetRotation(const VintraMath::Quat&) { return false; }
    virtual bool SetHingeMotor(bool, float, float) { return false; }         // enable, velocity target, tau
    virtual bool SetSolverPriority(int) { return false; }                     // 0 ordinary, 1 continuous
    virtual MorvekPhysicsConstraint_Base* CloneForEntities(MorvekPhysicsEntity_Base*, MorvekPhysicsEntity_Base*)
    {
        return nullptr;
    }
    virtual MorvekPhysicsWorld_Base* GetWorld() const { return nullptr; }

private:
    MorvekPhysicsManager_Havok* m_manager;
};

class MorvekPhysicsEntityListener {
public:
    virtual ~MorvekPhysicsEntityListener();
    virtual void EntityCreated(MorvekPhysicsEntity_Base*) {}
    virtual void EntityDestroyed(MorvekPhysicsEntity_Base*) {}
};

class MorvekPhysicsConstraintListener {
public:
    virtual ~MorvekPhysicsConstraintListener();
    virtual void ConstraintCreated(MorvekPhysicsConstraint_Base*) {}
    virtual void ConstraintDestroyed(MorvekPhysicsConstraint_Base*) {}
};

class MorvekPhysicsCollisionListenerListener {
public:
    virtual ~MorvekPhysicsCollisionListenerListener();
    virtual void CollisionListenerCreated(MorvekCollisionListener*) {}
    virtual void CollisionListenerDestroyed(MorvekCollisionListener*) {}
};
