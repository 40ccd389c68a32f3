// Attachments: an entity (the owner) carries others on named attach points
// that follow its bones, its model's locators or the tetrahedra of its
// destructible mesh. Owners whose world matrix changed, or that animated,
// are queued; the react pass re-places the entities on their points, and
// each placed child queues its own attachments in the same pass, so a whole
// hierarchy follows its root in one frame.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/Vector.h"
#include "JovTech/Core/LibJOV/vectorAligned.h"

#include <cstdint>
#include <vector>

namespace Morvek {

// What attachments ask of the subsystems that own the other parts of an
// entity. The engine binds them as it creates those managers; a service left
// null answers "none" (no locator, no destructible object, no weapon) or does
// nothing.
struct AttachmentServices {
    const float* frameTime = nullptr;  // the engine frame's step in seconds; null reads 0
    // The owner's model locator of that name: its matrix and bone index.
    bool (*findLocator)(RenID owner, uint32_t nameCrc, VintraMath::Mat44& locator, int& bone) = nullptr;

    // The owner's destructible object (one whose flag 0x20 is clear).
    bool (*hasDestructible)(RenID owner) = nullptr;
    int (*dmmFindContainingNode)(RenID owner, const VintraMath::Vec4& point) = nullptr;  // -1 none
    int (*dmmFindNearestNode)(RenID owner, const VintraMath::Vec4& point) = nullptr;     // -1 none
    // Barycentric weights of three world points in a tetrahedron.
    void (*dmmComputeNodeWeights)(RenID owner, int node, const VintraMath::Vec4 points[3], VintraMath::Vec4 weights[3]) = nullptr;
    // A point of a tetrahedron from its weights, at the corners' current places; false when gone.
    bool (*dmmEvaluateNodePoint)(RenID owner, int node, const VintraMath::Vec4& weights, VintraMath::Vec4& out) = nullptr;

    // The physics component of an entity that has one (ren->physics set).
    bool (*physicsHasCharacter)(Ren* ren) = nullptr;
    void (*physicsMakeAllKeyframed)(Ren* ren) = nullptr;
    void (*physicsMakeAllDynamic)(Ren* ren) = nullptr;
    void (*physicsAddIgnoredRen)(Ren* ren, RenID other, uint8_t categories) = nullptr;
    void (*physicsRemoveIgnoredRen)(Ren* ren, RenID other) = nullptr;  // one reference, not forced
    void (*physicsMoveAllToKeyframe)(Ren* ren, const VintraMath::Mat44& target, float dt) = nullptr;

    bool (*hasWeapon)(RenID ren) = nullptr;                       // a melee or ranged weapon component
    bool (*setMeleeWeaponVisible)(RenID ren, bool visible) = nullptr;  // false: no melee weapon
    void (*stopAudioOnRen)(RenID ren) = nullptr;
    void (*resetEffectHooksOnRen)(RenID ren) = nullptr;
    void (*softStopEffectsOnRen)(RenID ren) = nullptr;            // effects finish their particles
    void (*killEffectsOnRen)(RenID ren) = nullptr;                // effects end at once

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
AttachmentServices& GetAttachmentServices();
void ResetAttachmentServices();

// One attach point. Points are stored by value and copied bytewise; the
// destructible binding data moves with a copy and only Clear frees it.
struct alignas(16) AttachPoint {
    // Barycentric weights of the point's origin and the tips of its unit x
    // and y axes in the bound tetrahedron.
    struct alignas(16) DMMData {
        VintraMath::Vec4 weights[3];
    };

    static constexpr uint32_t kReleased = 0x1;              // the Ren was detached; placement skips the point
    static constexpr uint32_t kPersistent = 0x2;            // stays without a live, unreleased Ren
    static constexpr uint32_t kDMMBindingPending = 0x4;     // bind to the destructible mesh at the next update
    static constexpr uint32_t kDriveByPhysics = 0x01000000; // the update keyframes the Ren's bodies to the point
    static constexpr uint32_t kMadeKeyframed = 0x02000000;  // the bind made the bodies keyframed

    VintraMath::Mat44 offset;      // relative to the bone, or to the owner's model frame without one
    uint32_t nameCrc;
    RenID attached;                // kept after a detach, with kReleased, until pruned
    DMMData* dmmData;
    int32_t dmmNode;               // bound tetrahedron, -1 none
    int32_t boneIndex;             // -1 none
    uint32_t boneCrc;              // bone or locator followed, 0 none
    uint32_t flags;

    void Init(RenID owner, uint32_t bone, const VintraMath::Mat44& offsetMatrix, uint32_t name, bool persistent);
    void Clear();  // everything but the name; frees the binding data
    RenID GetAttachedRen() const { return attached; }
    void SetOffsetTranslation(const VintraMath::Vec4& position);
    void CopyMatrix(const VintraMath::Mat44& m) { offset = m; }
    bool HoldsRen(RenID ren) const;  // unreleased and holding that live Ren
    VintraMath::Mat44 ComputeWorldMatrix(RenID owner) const;  // the point's frame in the owner's model space
    VintraMath::Vec4 ComputeWorldPosition(const VintraMath::Mat44& ownerWorld, RenID owner) const;
    void PlaceAttached(const VintraMath::Mat44& ownerWorld, RenID owner);  // at once
    bool Update(const VintraMath::Mat44& ownerWorld, RenID owner);         // the react pass's placement; true when it keyframed
    bool BindAttachee(RenID child, RenID owner);
    bool UnbindAttachee();
    bool Detach();
    void DestroyAttached();
    void BindToDMM(RenID owner, const VintraMath::Vec4& position, const VintraMath::Quat& rotation);
    VintraMath::Mat44 ComputeDMMMatrix(RenID owner) const;

private:
    VintraMath::Mat44 PlacementMatrix(const VintraMath::Mat44& ownerWorld, RenID owner) const;
};

class AttachmentComp {
public:
    AttachmentComp(Ren* ownerRecord, RenID owner) : ownerRecord(ownerRecord), renID(owner) {}
    ~AttachmentComp() { ClearAttachPoints(); }
    AttachmentComp(const AttachmentComp&) = delete;
    AttachmentComp& operator=(const AttachmentComp&) = delete;

    // A returned point lives in the component's vector: valid until the next
    // point is created or removed.
    AttachPoint* CreateAttachPoint(uint32_t nameCrc, uint32_t boneCrc, const VintraMath::Mat44* offset, bool persistent);
    AttachPoint* AddAttachPoint(uint32_t nameCrc, uint32_t boneCrc, const float* position, const float* eulerDegrees,
                                bool persistent);  // position and Euler angles (yaw, pitch, roll) optional
    bool AttachToPoint(AttachPoint* point, RenID child);
    bool AttachToPointByName(uint32_t nameCrc, RenID child);
    bool AttachRenToNamedPoint(uint32_t locatorCrc, RenID child);  // an attached Ren's name, a bone or a locator
    bool AttachRen(RenID child);                                   // in place, on a persistent "root" point
    bool DetachRen(RenID child);                                   // true for 0 and dead Rens
    AttachPoint* FindAttachPoint(uint32_t nameCrc);
    AttachPoint* FindAttachPointByName(const char* name);
    AttachPoint* FindAttachPointOfRen(RenID ren);                  // released and dead ones included
    RenID FindAttachedRenByName(uint32_t nameCrc) const;           // the first live one with that entity name
    RenID FindAttachedWeapon(uint32_t pointCrc) const;
    RenID FindAttachedRen(uint32_t pointCrc) const;                // the live Ren held at the point, 0 for none
    AttachPoint* SetAttachPointTranslation(uint32_t nameCrc, const VintraMath::Vec4& position);
    void UpdateAttachPoints();      // the react pass: places the held Rens, prunes the rest
    void PlaceAttachedRecursive();  // at once, down the whole hierarchy
    void ReleaseAll();              // owner destruction
    void ClearAttachPoints();       // no unbinding

    // Operations passed on to every point's Ren, released ones included.
    void PropagateSectorToAttached(RenID source);
    void AddAttachedToWorld();
    void RemoveAttachedFromWorld();
    void SetVisibleOnAttached(bool visible, bool recursive);
    void SetAlphaFadeOnAttached(float alpha, bool recursive);
    void StopAudioOnAttached();
    void ResetEffectHooksOnAttached();
    void SoftStopEffectsOnAttached();
    void StopEffectsOnAttached();

    uint32_t updateCount = 0;  // 0 while queued and not yet placed this pass
    Ren* ownerRecord;
    RenID renID;               // the owner
    jov::vectorAligned<AttachPoint> points;

private:
    void RemovePoint(size_t index);
};

class AttachmentManager {
public:
    AttachmentManager();
    virtual ~AttachmentManager();
    AttachmentManager(const AttachmentManager&) = delete;
    AttachmentManager& operator=(const AttachmentManager&) = delete;

    AttachmentComp* GetOrCreateComp(RenID ren);     // null only for a dead Ren
    AttachmentComp* FindComp(RenID ren) const;
    AttachmentComp* FindAndRefreshComp(RenID ren) const { return FindComp(ren); }
    void MarkDirty(Ren* owner);                     // queues the owner's component for the next pending pass
    void UpdatePending();                           // the attachment step of the react pass
    size_t PendingCount() const;
    void QueueKeyframed(RenID owner);               // the owner keyframed bodies: it is placed again next pass

    virtual void ReactAll() { UpdatePending(); }
    virtual void DestroyComp(RenID ren);  // clears the points (no unbinding) and deletes the component
    virtual void DestroyAllComps();       // world unload

    // World population's attachments: at the child's current relative
    // transform, at a point on one of the parent's bones (local position and
    // Euler degrees), or at a world-space point that keeps the child where it is.
    virtual void AttachRen(RenID parent, RenID child);
    virtual void AttachToBonePoint(RenID parent, uint32_t pointCrc, uint32_t boneCrc, const VintraMath::Vec4& position,
                                   const VintraMath::Vec4& eulerDegrees, RenID child);
    virtual void AttachToWorldPoint(RenID parent, uint32_t pointCrc, uint32_t boneCrc, const VintraMath::Mat44& world,
                                    RenID child);
    virtual void PropagateSectorToAttached(RenID root);  // the root's attached entities take its sectors
    RenID GetParent(RenID child) const;                   // 0 when not attached
    uint32_t GetAttachPoint(RenID child) const;           // the name CRC of the point that holds it, 0 none
    std::vector<RenID> AttachmentRoots() const;           // owners holding Rens that hang on no one
    int AttachedRens(RenID owner, RenID* out, int capacity) const;  // live held Rens in point order; how many

    // The attachment component of an actor, and its refresh once the actor is complete.
    virtual void CreateComp(RenID ren) { GetOrCreateComp(ren); }
    virtual void RefreshComp(RenID ren) { FindAndRefreshComp(ren); }

private:
    SortedCompPtrList<AttachmentComp> mComps;
    std::vector<RenID> mPending;  // owners marked since the last pass; duplicates allowed
    std::vector<RenID> mKeyframed;  // owners whose bodies were keyframed since the last pass
};

extern AttachmentManager* gpAttachmentManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
