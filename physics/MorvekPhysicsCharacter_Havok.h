// The character over the physics kit: a character proxy driving a shape
// phantom through the kit world, the point collectors that remember what it
// touched, the proxy step that uses them, and the kit-side listener that turns
// the proxy's events into contact reports.
#pragma once

#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsCharacter.h"
#include "physics/MorvekPhysicsObjects.h"

#include "hkpCharacterProxy.h"

class hkpShape;
class hkpSimpleShapePhantom;
class MorvekPhysicsCharacter_Havok;

// The world lock around a character's phantom for a scope, skipped inside
// the collision filter, where the kit holds the world already, and without a world.
class MorvekPhysicsCharacterLock {
public:
    explicit MorvekPhysicsCharacterLock(MorvekPhysicsWorld_Havok* world);
    ~MorvekPhysicsCharacterLock();
    MorvekPhysicsCharacterLock(const MorvekPhysicsCharacterLock&) = delete;
    MorvekPhysicsCharacterLock& operator=(const MorvekPhysicsCharacterLock&) = delete;

private:
    MorvekPhysicsWorld_Havok* m_world;
};

// Collects the points of a cast and keeps one record per rigid body met
// since the last reset; volumes never block a character, so their points are dropped.
class Morvek_hkCharacterPointCollector : public hkpAllCdPointCollector {
public:
    struct HitInfo {
        hkpRigidBody* body = nullptr;
        hkVector4 contactPosition;
        hkVector4 contactNormal;  // w: the distance
        hkVector4 impulse;        // from the body's first interaction
        hkVector4 impulsePoint;
        bool fresh = true;  // its first interaction is still to come
    };

    void addCdPoint(const hkpCdPoint& point) override;
    void Reset();         // the hits and the body records
    void ClearHits();     // the hits only
    HitInfo* FindHitInfo(const hkpRigidBody* body);
    const std::vector<HitInfo>& GetHitInfos() const { return m_hitInfos; }

private:
    std::vector<HitInfo> m_hitInfos;
};

// The support check's collector: with each hit, the surface's user data.
class Morvek_hkCharacterSupportPointCollector : public hkpAllCdPointCollector {
public:
    explicit Morvek_hkCharacterSupportPointCollector(const hkpSimpleShapePhantom* phantom) : m_phantom(phantom) {}

    void addCdPoint(const hkpCdPoint& point) override;
    void reset() override;
    void sortHits();         // the hits and their user data by distance
    void determineClosest(); // the nearest hit facing up more than 0.05

    const hkpSimpleShapePhantom* m_phantom;
    std::vector<std::pair<uint32_t, float>> m_userDataInfos;  // user data, distance
    hkpRigidBody* m_closestBody = nullptr;
    uint32_t m_closestUserData = 0;
    const hkpPhantom* m_closestPhantom = nullptr;
    hkVector4 m_closestNormal;
    bool m_found = false;
};

class Morvek_hkpCharacterProxy : public hkpCharacterProxy {
public:
    using hkpCharacterProxy::hkpCharacterProxy;

    // One step of the proxy over the character's collectors. With
    // reuseFirstCast the first pass uses the hits already in them. Contacts
    // too steep to walk become vertical planes; true when any was added.
    bool integrateWithCollectors(const hkStepInfo& step, const hkVector4& gravity,
                                 Morvek_hkCharacterPointCollector& castCollector,
                                 Morvek_hkCharacterPointCollector& startPointCollector, bool reuseFirstCast);
    int GetLastPassCount() const { return m_lastPassCount; }
    int GetValidatingCastCount() const { return m_validatingCasts; }

private:
    template <class Call>
    void NotifyNewestFirst(Call&& call);
    void notifyContactPointAdded(const hkpRootCdPoint& hit) override;  // newest listener first, as the engine's step tells them

    int m_lastPassCount = 0;
    int m_validatingCasts = 0;
};

// The kit-side half of a character contact listener.
class Morvek_hkCharacterListener : public hkReferencedObject, public hkpCharacterProxyListener {
public:
    explicit Morvek_hkCharacterListener(MorvekPhysicsCharacterCollisionListener_Havok* owner);

    void processConstraintsCallback(const hkArray<hkpRootCdPoint>& manifold, hkpSimplexSolverInput& input) override;
    void characterInteractionCallback(hkpCharacterProxy* proxy, hkpCharacterProxy* otherProxy,
                                      const hkContactPoint& contact) override;
    void objectInteractionCallback(hkpCharacterProxy* proxy, const hkpCharacterObjectInteractionEvent& event,
                                   hkpCharacterObjectInteractionResult& result) override;

    MorvekPhysicsCharacterCollisionListener_Havok* owner;
    int32_t sequence;
};

class MorvekPhysicsCharacterCollisionListener_Havok : public MorvekPhysicsCharacterCollisionListener_Base {
public:
    MorvekPhysicsCharacterCollisionListener_Havok();
    ~MorvekPhysicsCharacterCollisionListener_Havok() override;

    bool Init() override;
    static void DestroyAllListeners();
    static size_t Count();  // live listeners

    Morvek_hkCharacterListener* kitListener = nullptr;
    MorvekPhysicsCharacter_Havok* character = nullptr;
    bool receiveStaticAndKeyframedEvents = false;
    bool receiveFlaggedEntityEvents = false;  // only for entities whose type word has 0x80
};

class MorvekPhysicsCharacter_Havok : public MorvekPhysicsCharacter_Base, public MorvekPhysicsEntityListener {
public:
    static constexpr float kKeepDistance = 0.01f;
    static constexpr float kDefaultRadius = 0.48f;
    static constexpr float kDefaultHeight = 1.6f;
    static constexpr float kQuarterTurn = 1.5707964f;

    MorvekPhysicsCharacter_Havok();
    // Leaves its world and lets go of its kit objects; a character that
    // carries or rides another is detached from it first.
    ~MorvekPhysicsCharacter_Havok() override;

    bool CreateCapsule(const MorvekPhysics::CapsuleShapeDesc* capsule, const VintraMath::Vec4& position,
                       MorvekPhysicsWorld_Havok* world) override;
    bool CreateFromShape(const std::vector<MorvekPhysicsEntity_Base*>& entities, const VintraMath::Vec4& position,
                         MorvekPhysicsWorld_Havok* world) override;
    bool Update(float dt, MorvekPhysicsCollisionVolume_Base* volume) override;
    bool GetTransform(VintraMath::Mat44& out) const override;
    bool SetTransform(const VintraMath::Mat44& transform) override;
    bool GetPosition(VintraMath::Vec4& out) const override;
    bool Teleport(const VintraMath::Vec4& point) override;
    bool GetLinearVelocity(VintraMath::Vec4& out) const override;
    bool SetLinearVelocity(const VintraMath::Vec4& velocity) override;
    bool GetCenter(VintraMath::Vec4& out) const override;
    bool GetWorldAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const override;
    bool GetSupportInfo(VintraMath::Vec4* normal, MorvekPhysicsEntity_Base** entity, MorvekPhysicsCharacter_Base** character,
                        bool* sliding, uint32_t* userData) const override;
    bool SetAlignToSupportNormal(bool align) override;
    bool AddCollisionFlags(uint32_t flags) override { return SetCollisionFlags(collisionWord | flags); }
    bool RemoveCollisionFlags(uint32_t flags) override { return SetCollisionFlags(collisionWord & ~flags); }
    bool HasCollisionFlags(uint32_t flags) const override { return (collisionWord & flags) == flags; }
    uint32_t GetCollisionFlags() const override { return collisionWord; }
    bool SetCollisionFlags(uint32_t flags) override;  // the same word again neither re-filters nor refreshes support
    uint32_t GetTypeFlags() const override { return typeWord; }
    bool AddCharacterListener(MorvekPhysicsCharacterCollisionListener_Havok* listener) override;
    bool RemoveCharacterListener(MorvekPhysicsCharacterCollisionListener_Havok* listener) override;
    bool AttachCharacter(MorvekPhysicsCharacter_Base* carrier, const VintraMath::Vec4* offset) override;
    bool DetachCharacter() override;
    MorvekPhysicsEntity_Base* GetAssociatedEntity() const override { return m_associatedEntity; }

    bool GetLocalAabb(VintraMath::Vec4& minimum, VintraMath::Vec4& maximum) const;
    void UpdateCollisionFilter();  // the world asks its filters about the phantom again
    void EntityDestroyed(MorvekPhysicsEntity_Base* entity) override;

    void SetMaxStepUpHeight(float height) { m_maxStepUpHeight = height; }    // off while not above 0
    void SetMaxStepDownHeight(float height) { m_maxStepDownHeight = height; }
    float GetMaxStepUpHeight() const { return m_maxStepUpHeight; }
    float GetMaxStepDownHeight() const { return m_maxStepDownHeight; }
    void SetMaxSlope(float radians);
    void SetCharacterMass(float mass);
    void SetCharacterStrength(float strength);
    // A capsule first shape is rebuilt: the height keeps the radius; the
    // radius makes a capsule 1.6 high.
    void SetCapsuleHeight(float height);
    void SetCapsuleRadius(float radius);
    // Wears shape index; a shape that would sink into the surroundings is
    // taken off again unless forced. False only for an index out of range.
    bool SelectShape(uint32_t index, bool force);
    // Sweeps the worn shape; true when it hits, with the hit filled (the
    // caller clears its entity and character first).
    bool CastCharacterShape(const hkVector4& from, const hkVector4& to, MorvekPhysics::CastHit& out,
                            bool useCharacterCollectors);
    void RefreshSupportInfo();  // support straight down

    // The world's side: set by its AddCharacter and cleared by RemoveCharacter.
    void SetWorld(MorvekPhysicsWorld_Havok* world) { m_world = world; }
    MorvekPhysicsWorld_Havok* GetWorld() const { return m_world; }
    void WorldAdded();

    static MorvekPhysicsCharacter_Havok* FindCharacterOfProxy(const hkpCharacterProxy* proxy);
    // The character owning a phantom; none for a volume's phantom (filter word
    // 0xF000 or any upper bit).
    static MorvekPhysicsCharacter_Havok* CharacterOfPhantom(const hkpPhantom* phantom);
    static void DestroyAllCharacters();
    static const std::vector<MorvekPhysicsCharacter_Havok*>& Registry();

    Morvek_hkpCharacterProxy* GetProxy() const { return m_proxy; }
    hkpSimpleShapePhantom* GetPhantom() const { return m_phantom; }
    const hkpShape* GetCurrentShape() const { return m_currentShape; }
    uint32_t GetShapeCount() const { return uint32_t(m_shapes.size()); }
    MorvekPhysicsCharacter_Havok* GetCarrier() const { return m_carrier; }
    MorvekPhysicsCharacter_Havok* GetRider() const { return m_rider; }
    float GetHorizontalExtent() const { return m_horizontalExtent; }
    float GetMaxSlope() const { return m_maxSlope; }
    int32_t GetSupportState() const { return m_supportState; }
    Morvek_hkCharacterPointCollector* GetCastCollector() const { return m_castCollector; }
    Morvek_hkCharacterPointCollector* GetStartPointCollector() const { return m_startPointCollector; }
    int GetSupportRefreshCount() const { return m_supportRefreshes; }
    int GetFilterUpdateCount() const { return m_filterUpdates; }
    bool WasIntegrated() const { return m_integrated; }  // by the last Update

private:
    bool Create(std::vector<const hkpShape*> shapes, const VintraMath::Vec4& position, MorvekPhysicsWorld_Havok* world);
    void UpdateHorizontalExtent();
    void ReplaceFirstCapsule(float radius, float height);
    void WearShape(const hkpShape* shape);  // out of the world and back with the new shape
    bool ForcedSlide(hkVector4& v);
    bool HandleSupportingStickyNav(float dt);
    bool HandleStepUp(const hkVector4& moveVelocity, float dt, MorvekPhysicsCollisionVolume_Base* volume, float savedMaxSlope);
    // The last cast's start points: a contact the character already touches
    // that faces the walk along dir and is too steep to walk; true with it
    // filled as a hit at the start.
    bool SteepContactAhead(const hkVector4& from, const hkVector4& dir, float maxSlope, MorvekPhysics::CastHit& out) const;
    // The height a character at p would stand at on the walkable ground
    // under it, looked for down to a step-up below p; p's own without any.
    float GroundUnder(const hkVector4& p, float maxSlope, MorvekPhysicsCollisionVolume_Base* volume);
    // Whether what the walk met (the step's first hit) has a walkable top
    // above the ground and within the step-up: a riser, not a wall.
    bool RiserTopWithinStepUp(const MorvekPhysics::CastHit& met, float groundY, float maxSlope,
                              MorvekPhysicsCollisionVolume_Base* volume);
    bool HandleStepDown(const hkVector4& v, MorvekPhysicsCollisionVolume_Base* volume, float dt, float maxSlope, bool force);
    bool SupportInFront(const hkVector4& position, const hkVector4& direction, float upHeight, float downDepth,
                        float maxSlope, MorvekPhysicsCollisionVolume_Base* volume, bool stepTest);
    void HandleAlignToSupportNormal(MorvekPhysicsCollisionVolume_Base* volume);
    void GenerateStaticAndKeyframedCollisionEvents(const Morvek_hkCharacterPointCollector& collector);
    bool RestsOnFixedGround(bool moving, const hkVector4& v);
    // True when a value is NaN or infinite: the input is refused, and the
    // first refusal of this character says so on standard error.
    bool RefusesNonFinite(const char* operation, const float* values, int count);
    friend class Morvek_hkCharacterListener;

    Morvek_hkpCharacterProxy* m_proxy = nullptr;
    Morvek_hkCharacterPointCollector* m_startPointCollector = nullptr;
    Morvek_hkCharacterPointCollector* m_castCollector = nullptr;
    hkpSimpleShapePhantom* m_phantom = nullptr;
    int32_t m_lastManifoldSize = -1;
    std::vector<const hkpShape*> m_shapes;  // one reference each
    float m_horizontalExtent = 0.0f;
    hkpSurfaceInfo* m_supportSurface = nullptr;
    hkVector4 m_supportNormal{0.0f, 1.0f, 0.0f};
    MorvekPhysicsEntity_Base* m_supportEntity = nullptr;
    uint32_t m_supportUserData = 0;
    MorvekPhysicsCharacter_Base* m_supportCharacter = nullptr;
    bool m_supportOnlyCharacters = false;  // every surface holding it up is another character's
    int32_t m_supportState = kSupported;
    MorvekPhysicsEntity_Havok* m_associatedEntity = nullptr;
    MorvekPhysicsCharacter_Havok* m_carrier = nullptr;
    MorvekPhysicsCharacter_Havok* m_rider = nullptr;
    MorvekPhysicsWorld_Havok* m_world = nullptr;
    std::vector<MorvekPhysicsCharacterCollisionListener_Havok*> m_listeners;
    bool m_alignToSupportNormal = false;
    float m_maxStepUpHeight = -1.0f;
    float m_maxStepDownHeight = -1.0f;
    float m_maxSlope = kQuarterTurn;
    const hkpShape* m_currentShape = nullptr;
    int m_supportRefreshes = 0;
    int m_filterUpdates = 0;
    bool m_integrated = false;
    bool m_reportedNonFinite = false;
};
