// Morvek::DMMComp: the destructible component of an entity, bound to one kit
// object of the destruction manager's scene whose user data points back to
// it. The entity record holds it in its destructible slot. The manager
// creates it (breakable, object proxy, character proxy or static proxy, by
// the bits of mFlags) and builds and sets up its kit object; the destructor
// gives everything back.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "simulation/destruction/DMMSpatialIndex.h"
#include "simulation/destruction/DMMTetProxy.h"

#include "JovTech/Core/LibJOV/math/BoundingBox.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>

struct AssetCatalogItem;
struct EdgeListDef;
class MorvekPhysicsEntity_Base;

namespace Pixelux {
class Object;
struct Vector;
}

namespace Morvek {

struct CollisionDamageParams;
struct ModelDMMData;
class DisplayComp;
class PhysicsComp;
class AnimationComp;
class EdgeSystemComp;
class ModelInstance;
struct DMMTetUserData;
class VolumeComp;
struct RenderItemHeader;
struct TextureResource;

// mFlags bits.
constexpr uint32_t kDMMActivated = 0x1;
constexpr uint32_t kDMMDisabled = 0x2;
constexpr uint32_t kDMMHandedOver = 0x4;            // its kit object went to a newer component
constexpr uint32_t kDMMNaN = 0x8;
constexpr uint32_t kDMMGroup2 = 0x10;
constexpr uint32_t kDMMReactsToGrip = 0x20;         // proxy kind (object, character, static or group 1)
constexpr uint32_t kDMMCharacterProxy = 0x40;
constexpr uint32_t kDMMStaticProxy = 0x80;
constexpr uint32_t kDMMProxyAwake = 0x100;
constexpr uint32_t kDMMSectorBound = 0x200;
constexpr uint32_t kDMMFullRefresh = 0x400;
constexpr uint32_t kDMMInView = 0x800;
constexpr uint32_t kDMMWokenAtSetUp = 0x1000;
constexpr uint32_t kDMMNewlyActive = 0x2000;        // the manager's passes still owe it a refresh
constexpr uint32_t kDMMListedDirty = 0x4000;        // in the manager's dirty list
constexpr uint32_t kDMMHeld = 0x8000;               // thawed by a grip
constexpr uint32_t kDMMFullStrain = 0x20000;
constexpr uint32_t kDMMMovedFromOutside = 0x40000;  // its entity's matrix was set by someone else
constexpr uint32_t kDMMClearedOnDeactivation = 0x80000;  // also: its tet proxies follow a moving object
constexpr uint32_t kDMMHeldWhenGripped = 0x100000;  // enters and leaves the held mode with a grip
constexpr uint32_t kDMMFirstPuppetDrive = 0x400000;
constexpr uint32_t kDMMRemovedFromWorld = 0x800000;
constexpr uint32_t kDMMBodyAsleep = 0x1000000;      // an object proxy's nodes anchored while its body sleeps
constexpr uint32_t kDMMPostSetUp = 0x2000000;
constexpr uint32_t kDMMGrippablePieces = 0x4000000;
constexpr uint32_t kDMMRestBlend = 0x10000000;
constexpr uint32_t kDMMOwnsCollisionDamage = 0x20000000;
constexpr uint32_t kDMMScriptKeyframed = 0x40000000;   // a script made its physics keyframed
constexpr uint32_t kDMMDisabledUntilCharged = 0x80000000;
// mFlags2 bits.
constexpr uint32_t kDMM2DisabledUntilImpact = 0x1;
constexpr uint32_t kDMM2PhysicalBones = 0x2;
constexpr uint32_t kDMM2TakeoverRequested = 0x4;
constexpr uint32_t kDMM2ScriptActivated = 0x20;
constexpr uint32_t kDMM2FreshGroupOnPush = 0x40;
constexpr uint32_t kDMM2NoTakeover = 0x80;
constexpr uint32_t kDMM2DestroyAfterRefresh = 0x100;   // destroy the entity once its render data is refreshed
constexpr uint32_t kDMM2DebrisTetProxies = 0x200;
constexpr uint32_t kDMMInSpatialIndex = kDMMActivated;  // an activated object's nodes are in the spatial index
constexpr uint32_t kDMMNodeAnchored = 0x20;             // kit node state
constexpr uint32_t kDMMNodeFrozen = 0x40;               // kit node state
constexpr uint32_t kDMMNodeGripHeld = 0x400000;         // kit node state, cleared while a grip holds the object
constexpr uint32_t kDMMObjectFrozen = 0x40000;          // kit object state
constexpr float kDMMTetLinkStrength = 4905.0f;
constexpr float kDMMTetLinkDamping = 2452.5f;
constexpr int kDMMPuppetBoneCount = 7;                 // bone list A
constexpr int kDMMBoxBoneCount = 16;                   // bone list B
constexpr uint32_t kDMMInstanceHideFlag = 0x8;          // sector model-instance flag: drawn by a destructible

// What a model instance header's bounds pointer points at for a
// destructible object: its bounds, then the way back to the component.
struct DMMRenderBlock {
    VintraMath::BoundingBox mInitialBox;
    DMMComp* mSelf = nullptr;
};

class DMMComp {
public:
    explicit DMMComp(RenID owner);  // reads its switches from the entity; binds itself to the entity record
    virtual ~DMMComp();
    DMMComp(const DMMComp&) = delete;
    DMMComp& operator=(const DMMComp&) = delete;

    void ReleaseResources();        // everything the component holds, in the destructor's order

    // The set-up once the kit object exists.
    void SetUp(bool loading);
    int Configure(bool loading);
    bool ReadObjectData();          // true when the kit object has tets and nodes
    void ComputeMassScale();
    void LinkOverlappingComps();
    void SetCollisionGroup(int group);
    void SetDisabled(bool disabled);
    void BindSiblingComps();        // its entity's components, collision damage and own switches
    void ApplyTetGroups();          // the mesh's per-tet groups; the group material on groups above 0
    void AnchorByRegion();          // anchors the nodes the entity's region mode selects (rest positions)
    void ApplyVolumes();            // carving and anchoring volumes; anchors and materials inside overlapping ones
    void ResetSortNodes();
    void RefreshSortKeys();
    void RemoveFromSpatialIndex();  // nothing unless it is in; the caller clears the in-index flag

    // Activation (in the simulation or out of it).
    bool EnableObject();            // true when activated on return
    bool DisableObject();           // true when it deactivated
    void OnRemovedFromWorld();      // its entity left the world: deactivated for good
    virtual void SetActiveTime(float seconds);  // a proxy stays awake that long from now
    void UpdateActiveCharacterProxy(float dt, void* scratch, uint32_t size);  // awake or asleep this frame
    void UpdateActiveObjectProxy(float dt, void* scratch, uint32_t size);
    void NoteProxyContact(const void* contact, int side, float dt, RenID other, DMMComp* otherComp);

    // Operations of scripts and gameplay.
    void ApplyAnchors();            // the kit's anchors from the disabled bit and the recorded nodes
    void ClearAnchoredNode(uint32_t node);
    void SetCharacterProxyAwake(bool awake);
    void SetObjectProxyAwake(bool awake);
    void Freeze();                  // refused while a grip holds it
    void Unfreeze();
    void ThawOnImpact();            // a frozen object's first impact frees it and its nodes
    void ThawForGrip();
    void RefreezeAfterGrip();
    virtual void EnterHeld();       // a grip begins: thawed and held
    virtual void LeaveHeld();       // the grip ends: refrozen
    int GetProgressPercent() const; // share of the spare node allowance fracturing used, 0 to 100
    void DragHitTets(const VintraMath::Vec4& direction, float magnitude);
    void DestroyOwner();

    // The frame passes' part of one object.
    void Think();
    void ApplyCarveVolumes();
    bool React();                   // true: the entity must leave the world
    void LinkTets();
    void ReactProxy();
    void Submit();
    void OnMatrixChanged(const VintraMath::Mat44& oldMatrix, const VintraMath::Mat44& newMatrix);
    void UpdateSubMeshVisibility();

    // The tet texture: one 64-byte record per tet (x, y and z of its four
    // nodes, then its peak and current display strain), refreshed from the
    // kit and uploaded into two float textures in turn.
    AssetCatalogItem* CreateTetTexture(const char* name);  // null for a proxy, no tets or no texture
    void PrimeTetTexture();         // one upload into texture 0; no more until activation
    bool ActivateTetTexture();      // false when a texture cannot get its device texture
    void UpdateTetTexture();
    void UploadTetTexture();
    void NumberTets();
    void ReleaseTetTextures(bool keepDrawn);  // the device textures; the drawn one stays when asked
    void DestroyTetTexture();
    float DisplayStrain(float squared) const;  // 0 at or below the display minimum, 1 at or above its maximum
    uint8_t GetModelTetTextureFlag() const;
    static void PublishTetTexture(DMMRenderBlock* block);  // the published item shows the drawn texture
    bool BindModelInstance(ModelInstance* instance);        // false when the header was bound already
    void RefreshRenderModel();      // binds the instance and, once per model load, the vertices to the tets
    bool HasDrawableTetTexture() const;                     // a drawn texture with its device texture

    // Points bound to tets: barycentric weights against the world tets.
    // Indices are not range-checked; callers pass 0 <= tet < mTetCount.
    void GetTetVertices(VintraMath::Vec4 out[4], int tet) const;   // x, y, z of the four corners
    void GetTetBarycentric(VintraMath::Vec4* weights, int tet, const VintraMath::Vec4& point) const;
    int FindTetContaining(const VintraMath::Vec4& point) const;    // first tet holding it (faces count); -1 none
    int FindNearestTet(const VintraMath::Vec4& point) const;       // first of the nearest; -1 without tets
    void GetPointInTet(int tet, const VintraMath::Vec4& weights, VintraMath::Vec4* out) const;  // x, y, z written
    void GetTetCentroid(int tet, VintraMath::Vec4* out) const;

    // Calls into the proxies, the fracture response and the rebuild; they
    // come with those systems and do nothing until then.
    virtual void Reset();           // rebuilt from the rest mesh at its scale, frozen, back in the world
    // The kit added nodes: the entity is told how many, and one fracture effect starts.
    virtual void OnFractured(uint32_t nodes, uint32_t previousNodes);
    // A blow struck the tets listed in mHitTets: they are pushed along the
    // direction and broken by the fracture vector, as the entity's
    // attributes allow, and the entity is told where.
    void HitFracture(const VintraMath::Vec4* hitPoint, const Pixelux::Vector* fracture,
                     const VintraMath::Vec4* pushDirection);
    // Proxy nodes follow what moves them: the body's new world matrix for an
    // object proxy (its rest positions are in the entity's frame), the bodies
    // of its bones for a character proxy. The work buffer is the manager's
    // scratchpad (null while someone holds it: node by node then). Both end
    // with the boxes taken from the kit object.
    virtual void DriveProxyNodes(const VintraMath::Mat44& world, void* scratch, uint32_t size, float dt);
    virtual void DriveRigidProxyNodes(const VintraMath::Mat44& world, void* scratch, uint32_t size);
    int GetProxyBones(const uint32_t** bones) const;  // the bone list of mProxyKind and its length
    MorvekPhysicsEntity_Base* BoneBody(uint32_t bone, bool* physical) const;  // null when the bone has none
    // The seven-bone puppet: 21 nodes in the frames of their bones, 10 tets.
    void BuildPuppet(PhysicsComp* physics, int count, const uint32_t* bones);
    void DrivePuppet(int count, MorvekPhysicsEntity_Base* const* bodies, float dt);  // placed the first time
    void ResetPuppet(int count, MorvekPhysicsEntity_Base* const* bodies);            // placed, at rest
    void RefreshBoxFromObject();
    virtual void UpdateProxyShape(float dt, void* scratch, uint32_t size) { (void)dt, (void)scratch, (void)size; }
    // The box the spatial index files a proxy under: its body's box, 0.01
    // wider, swept ahead by twice its move over the frame.
    virtual void UpdateProxyBounds();
    // A fast body's ray from its old to its new place: a hit on destructible
    // material hands the body to the destruction simulation for five frames.
    virtual void DoHavokVsDmmRaycastCheck(const VintraMath::Vec4& from, const VintraMath::Vec4& to);
    // A faster body's shape swept along its move drags the tets it passes through.
    virtual void DoHavokSweptShapeDragger(const VintraMath::Vec4& from, const VintraMath::Vec4& to);
    virtual bool IsPieceHeldByPlayer() const;   // the player's grip holds a handle attached to it
    // Handles on the loose islands of more than three nodes ("DMMGrip000", ...),
    // attached to the object, each with an affector on its island; the
    // handles of the last fracture go first, but not the one held.
    void MakeGripHandles();
    // The tet proxies: made with the kit object when the collision mask asks
    // for them (bit 1), borrowed on activation, returned on deactivation,
    // and keyed onto their tets each frame while the object is in view.
    void CreateTetProxySet();
    virtual void BuildTetProxies() { mTetProxySet.Build(); }
    virtual void ReleaseTetProxies() { mTetProxySet.Release(); }
    virtual void SyncTetProxies();
    // The climbable edges laid on the object: the pending edge marker cut
    // into pieces that each lie in one tet, each added to the edge system as
    // an edge bound to its tet (at most 500); the marker is consumed.
    void SetEdgeMarker(const EdgeListDef* marker, const VintraMath::Vec4& a, const VintraMath::Vec4& b,
                       const VintraMath::Vec4& c);  // translation a, rotation b, scale c
    void BuildTetBoundEdges();
    // Re-keys the bound edges under their tets' current points and keeps
    // their grab bodies at the tets' centroids.
    virtual void UpdateBoundEdges();
    // A tiny keyframed body at the edge's tet centroid for a hand to hold;
    // made on first use and owned by the edge's record.
    MorvekPhysicsEntity_Base* GetEdgeGrabBody(DMMTetUserData* data);
    // While a takeover runs the body is keyed to follow the proxy's simulated
    // pose (and grips let go of it); it ends after its frames, on a bad pose
    // or when the body strays.
    virtual void UpdateProxyTakeover();
    virtual void EnableTargeting() {}
    virtual void DisableTargeting() {}
    // The material of every tet; false (nothing changed) for an unknown name.
    bool ApplyMaterial(const char* name);
    const char* GetMaterialName() const;   // of the first tet's material only; "" for none
    void GetScale(float out[3]) const;     // x, y and z of mScale
    // Its entity is back in the world: no longer removed, and a moving proxy
    // makes the streaming pass rebuild the active proxy list.
    void OnAddedToWorld();
    void AddRenID(RenID ren);              // an affector driving its nodes; kept once
    void RemoveRenID(RenID ren);           // the first equal entry; nothing when absent
    void SetScale(float x, float y, float z);
    void SetHandedOff(bool handedOff);     // its kit object went to a newer component
    void WakeOnSetUp();                    // awake from its set-up on
    // A proxy's body weighs what its kit nodes do (when they weigh anything).
    void UseNodeMass();

private:
    void SetProxyAwake(bool awake, bool owesRefresh);
    void WriteTetRecord(uint32_t tet, const Pixelux::Vector* const corners[4], bool withStrain);
    void BlendToRestShape();

public:
    // The grip's lift and push of an awake object proxy's body, mirrored onto
    // its nodes (nothing for character proxies and sleeping ones).
    virtual void ApplyProxyAcceleration(const VintraMath::Vec4& acceleration);
    virtual void ApplyProxyVuror(const VintraMath::Vec4& force);

    bool IsHeld() const { return (mFlags & kDMMHeld) != 0; }
    bool HasFlags(uint32_t mask) const { return (mFlags & mask) != 0; }
    bool IsProxyKind() const { return HasFlags(kDMMReactsToGrip); }
    bool InSpatialIndex() const { return HasFlags(kDMMInSpatialIndex); }

    Ren* mRen = nullptr;
    RenID mRenID = kNoRen;
    ModelDMMData* mMeshData = nullptr;   // shared by the objects built from one display asset
    uint32_t mCollisionMask = 0;
    VintraMath::Vec4 mScale{1.0f, 1.0f, 1.0f, 1.0f};
    VintraMath::Mat44 mProxyBodyFrame;
    VintraMath::BoundingBox mStaticBox;
    VintraMath::BoundingBox mWorldBox;
    uint32_t mFlags = 0;
    uint32_t mFlags2 = 0;
    DMMAxisSortNode mSortNodes[2];       // minimum, maximum
    PhysicsComp* mPhysicsComp = nullptr;
    DisplayComp* mDisplayComp = nullptr;
    AnimationComp* mAnimationComp = nullptr;
    float mMassScale = 1.0f;
    Pixelux::Object* mObject = nullptr;
    uint32_t mActivationSize = 0;
    uint32_t mTetCount = 0;
    uint32_t mMovingTetCount = 0;
    uint32_t mNodeCountSeen = 0;
    uint32_t mNodeCount = 0;
    uint32_t mMaxNodes = 0;
    uint8_t* mAnchoredNodes = nullptr;   // one bit per node up to mMaxNodes
    float* mRestPositions = nullptr;     // 3 floats per node, in the entity's frame
    // The render block: the model instance header's bounds pointer points
    // at it, and the draw callback finds the component through it.
    DMMRenderBlock mRenderBlock{{}, this};
    VintraMath::BoundingBox& mInitialBox = mRenderBlock.mInitialBox;
    DMMComp*& mSelf = mRenderBlock.mSelf;
    std::vector<DMMComp*> mLinkedComps;
    std::vector<RenID> mRenIDs;          // affectors driving its nodes
    void** mTetUserDataList = nullptr;
    uint32_t mTetUserDataCount = 0;
    void* mRenderMaterial = nullptr;     // catalog item of the render material attribute
    void* mRenderMaterialWired = nullptr;
    int32_t mLastCollisionFrame = 0;
    // How hard the object's impacts hurt; null for the defaults of its kind.
    const CollisionDamageParams* mCollisionDamage = nullptr;
    float mActiveTime = 0.0f;
    int32_t mAudioMaterial = 0;
    int32_t mSubMeshMode = 0;
    int32_t mSubMeshA = 1;
    int32_t mSubMeshB = -1;
    int32_t mFilterRefreshFrames = 0;
    int32_t mTakeoverFrames = 0;
    float mRestBlendTime = 0.0f;
    float mRestBlendFactor = 0.0f;
    float mKitMass = 0.0f;
    std::vector<int> mHitTets;
    uint32_t mQueryStamp = 0;            // the last spatial-index query that visited it
    int32_t mLastPushId = -1;
    float mFadeTime = 1.0f;
    float mBreakThreshold = -1.0f;
    float mTargetTime = -1.0f;
    float mFadeTimer = -1.0f;
    float mStrainDisplayMin = 0.0f;
    float mStrainDisplayMax = 1.0f;
    int32_t mPeakStrainTet = -1;
    float mPeakStrain = 0.0f;
    int32_t mProxyKind = 0;
    int32_t mSoundNodeCount = 0;
    float mSoundPeakStrain = 0.0f;
    int32_t mCollisionGroup = 0;
    float mGroupRestoreTime = 0.0f;      // a fresh collision group is kept this long
    ModelInstance* mModelInstance = nullptr;   // the sector model instance it stands in
    std::vector<VolumeComp*> mVolumes;   // volumes that carve or anchor it
    void* mFirstSubMeshMaterial = nullptr;
    RenderItemHeader* mSubMeshItemA = nullptr;
    RenderItemHeader* mSubMeshItemB = nullptr;
    // The tet texture set.
    TextureResource* mTetTextures[2] = {nullptr, nullptr};
    void* mTetTextureData[2] = {nullptr, nullptr};
    int32_t mTetTextureDrawIndex = -1;   // texture holding the latest data; -1 none
    int32_t mTetTextureWriteIndex = -1;  // texture the next upload writes; -1 uploads off
    float* mWorldTets = nullptr;         // 16 floats a tet
    AssetCatalogItem* mTetTextureItem[2] = {nullptr, nullptr};  // owner and published copy
    bool mKeepDrawnTetTexture = false;   // the model's flag: a deactivated object keeps drawing its last shape
    DMMTetProxySet mTetProxySet;
    // The edge marker laid on the object and its placement (scale,
    // translation, rotation), until the edges are built from it.
    const EdgeListDef* mEdgeRecord = nullptr;
    VintraMath::Vec4 mEdgePlacement[3];
    EdgeSystemComp* mEdgeComp = nullptr;   // its climbable edges; null without any
};

template <>
struct SortedCompOwner<DMMComp> {
    static RenID Get(const DMMComp* comp) { return comp->mRenID; }
};

// The entity's destructible object; null for a stale handle or an entity without one.
DMMComp* GetDMMComp(RenID ren);
// Puts the object in the entity's destructible slot (null empties it); false for a stale handle.
bool SetDMMComp(RenID ren, DMMComp* object);
// The collision group of the entity's destructible object: set when it has
// one; read as 0 for a stale handle, no object or no kit object yet.
void DMMSetCollisionGroupOfRen(RenID ren, int group);
int DMMGetCollisionGroupOfRen(RenID ren);
// The kit's group number and group and collide bits of a collision group, on
// any kit object (the per-sector static objects have no component).
void DMMApplyCollisionGroup(Pixelux::Object* object, int group);

} // namespace Morvek
