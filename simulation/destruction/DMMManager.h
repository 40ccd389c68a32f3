// Morvek::DMMManager: the engine's owner of the breaking-material kit. One
// per process, made with the engine's managers; it starts the kit on the
// first destructible object of a world (memory and worker hooks, one scene
// with its gravity, bounds and the materials of the materials file), keeps
// the destructible components in six lists sorted by entity, builds their
// kit objects, and shuts the scene down with the world. The kit object
// itself stays for the life of the process.
//
// The per-frame passes and the entry points of world population stay
// virtual as seams for the engine's and the powers' own tests.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "simulation/destruction/DMMComp.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class JOVHeap;

namespace Pixelux {
class DMM;
class Material;
class Node;
class Object;
class Scene;
class SoundTable;
class Tet;
struct CONTACT;
struct ContactSummary;
}

namespace MorvekPhysics {
struct SphereShapeDesc;
struct BoxShapeDesc;
struct CapsuleShapeDesc;
struct CylinderShapeDesc;
struct MeshShapeDesc;
}

namespace Morvek {

class DMMMaterialMap;
class PhysicsComp;
struct DMMTetProxy;

using DMMCompList = SortedCompPtrList<DMMComp>;

// The world box of the kit scene.
inline constexpr float kDMMWorldHalfX = 3500.0f;
inline constexpr float kDMMWorldHalfY = 500.0f;
inline constexpr float kDMMWorldHalfZ = 3500.0f;
inline constexpr uint32_t kDMMKitHeap = 3;                     // every kit block but the activation heap's
inline constexpr size_t kDMMActivationHeapSize = 0x600000;     // 6 MiB for waking large objects
inline constexpr size_t kDMMSetAsideSize = 0x300000;           // held from start-up to the end of population
inline constexpr size_t kDMMScratchpadSize = 8196;
inline constexpr uint32_t kDMMFirstOwnGroup = 100001;          // collision groups of breakables without one
inline constexpr int kDMMPropertyCount = 25;                   // material properties scripts name
inline constexpr float kDMMNoPropertyValue = -100000000.0f;    // what an unknown property index reads
inline constexpr int kDMMMenuPages = 8;
inline constexpr int kDMMMenuMaterialPage = 2;                 // the page whose selection the buttons move

// A property's label in the editor and its step.
struct DMMPropertyStep {
    const char* label;   // null for the unnamed ones
    float add;
    float factor;        // 0: not stepped
};
extern const DMMPropertyStep kDMMPropertySteps[kDMMPropertyCount];

// The two materials files: the downloadable one replaces the base one whole.
inline constexpr const char* kDMMMaterialsDlcFile = "Plenk/DlcContent/Assets/Pixelux/dmm_materials2.xml";
inline constexpr const char* kDMMMaterialsFile = "Plenk/Assets/Pixelux/dmm_materials.xml";

class DMMManager {
public:
    // The engine publishes the one it makes in gpDMMManager; the kit's hooks
    // and the components reach the manager there.
    explicit DMMManager(bool enabled = true, unsigned kitMode = 0, bool activationHeapMode = true);
    virtual ~DMMManager();  // the process keeps its manager; tests make their own
    DMMManager(const DMMManager&) = delete;
    DMMManager& operator=(const DMMManager&) = delete;
    static void* operator new(size_t size);  // 16-byte aligned, category 7, "DMMManager create"
    static void operator delete(void* block);

    // Module switches, set by the engine right after construction.
    void SetProxySwitches(bool characterProxies, bool objectProxies, bool sectorObjects);
    void SetTetProxiesEnabled(bool enabled);

    // Kit start-up and shut-down.
    void StartUp();              // the scene, its settings and materials; the kit object and its hooks the first time
    void LoadMaterials();        // the materials map over the scene, from the downloadable file, else the base file
    void ShutDownScene();        // every kit object, the materials map and the scene; nothing without a scene
    void DeleteMaterialMap();
    virtual void DestroyAllComps();  // every component, the spatial index, the scene (world unload, empty worlds)
    void UseActivationHeap();    // the kit allocates large wakes from the activation heap
    void UsePlainHeap();

    // Components.
    virtual bool SetUpCompHeader(RenID ren, const float* scale);  // true when the entity has or now gets a component
    DMMComp* CreateComp(RenID ren, bool objectProxy, bool characterProxy, bool staticProxy);  // get or create
    virtual bool EnsureCompReady(DMMComp* comp, bool loading);    // true when the component has a kit object
    bool SetUpComp(DMMComp* comp);
    void ConstructBreakable(DMMComp* comp, const char* material, const char* renderMaterial, uint32_t mask, uint32_t share);
    Pixelux::Tet* AddTet(int i0, int i1, int i2, int i3, Pixelux::Object* object);  // null for a flat tet
    void PostWorldLoad();        // once, after a world's actors are loaded
    // Keeps an edge marker placed on a breakable entity (translation a,
    // rotation b, scale c) for the edges the load builds on it; false for an
    // entity without one or of a proxy kind: the marker is then an ordinary one.
    bool AttachEdgeMarker(Ren* ren, const EdgeListDef* marker, const VintraMath::Vec4& a, const VintraMath::Vec4& b,
                          const VintraMath::Vec4& c);
    // A destruction volume: a volume that serves only the set-up of
    // destructible objects (an attribute of the destruction-volume class on
    // the entity or its actors, neither carving nor anchoring, and not
    // switched off by the entity's own switch). Its volume component comes
    // from the destruction's pool and it goes at the end of the world load.
    static bool IsDMMVolumeRen(RenID ren);
    virtual void DestroyComp(RenID ren);
    DMMComp* FindComp(RenID ren) const;

    // Proxies of physics bodies and characters in the scene; built with the
    // proxy systems, until then they make no kit object.
    bool ConstructCharacterProxy(DMMComp* comp, const char* material);
    void ConstructStaticProxy(DMMComp* comp, bool meshFallback);
    // The pieces of the entity's breakable first, then its own bodies.
    void ConstructObjectProxy(DMMComp* comp, const char* material, bool meshFallback);

    // Proxy boxes from physics shapes: every shape one box of eight nodes and
    // five tets under the shape's transform times the body's; round shapes
    // shrink to 0.8 of their radius, and a box thinner than 0.001 is skipped.
    // The converters answer how many shapes they added.
    void AddBoxToObject(DMMComp* comp, Pixelux::Object* object, const VintraMath::BoundingBox& box,
                        const VintraMath::Mat44* matrix);
    int AddSphereShapes(DMMComp* comp, Pixelux::Object* object, const VintraMath::Mat44& body,
                        const std::vector<MorvekPhysics::SphereShapeDesc>& list, bool isStatic);
    int AddBoxShapes(DMMComp* comp, Pixelux::Object* object, const VintraMath::Mat44& body,
                     const std::vector<MorvekPhysics::BoxShapeDesc>& list, bool isStatic);
    int AddCapsuleShapes(DMMComp* comp, Pixelux::Object* object, const VintraMath::Mat44& body,
                         const std::vector<MorvekPhysics::CapsuleShapeDesc>& list, bool isStatic);  // along x
    int AddCylinderShapes(DMMComp* comp, Pixelux::Object* object, const VintraMath::Mat44& body,
                          const std::vector<MorvekPhysics::CylinderShapeDesc>& list, bool isStatic);  // along x
    int AddMeshShapes(DMMComp* comp, const VintraMath::Mat44& body, const std::vector<MorvekPhysics::MeshShapeDesc>& list);
    // The kit object of the first body that has geometry; a body of several
    // shapes becomes one box half the size of the physics component's box.
    int BuildProxyFromPhysics(DMMComp* comp, PhysicsComp* physics, bool isStatic, const char* material,
                              bool meshFallback);
    void FinishObjectProxy(DMMComp* comp, int count, bool isStatic);
    // The fixed scenery of every visibility sector as one anchored, sleeping
    // kit object of boxes (null for a sector without shapes); gone at unload.
    void BuildSectorStaticObjects();
    void DeleteSectorStaticObjects();
    bool IsStaticProxySource(Ren* ren) const;

    // The frame passes, in the engine's order: Think in its think pass,
    // PrePhysics before the rigid-body step, Step after it (inside the
    // engine's load buffer), React in its react pass and Submit with the
    // render submission.
    virtual void PrePhysics();
    virtual void Step(float dt, void* scratch, uint32_t size);
    virtual void Think();
    virtual void React();
    virtual void Submit();

    // The 8196-byte scratchpad, taken without waiting: null when someone
    // holds it. Only the last acquisition's ticket gives it back.
    void* AcquireScratchpad(int32_t* ticket);
    void ReleaseScratchpad(int32_t ticket);
    void TriggerEffect(uint32_t effect, const VintraMath::Mat44& world);
    // Starts an effect unless a contact effect lies closer than the distance
    // (squared) or all 50 contact-effect slots are taken; false when refused.
    bool TriggerSpacedEffect(uint32_t effect, float minDistanceSquared, const VintraMath::Mat44& world);
    // The pre-step box test: which active proxies overlap an active breakable.
    void UpdateProxyOverlaps(void* buffer, uint32_t size);
    // The step's proxy work; the proxy systems fill them.
    virtual void UpdateActiveProxies(float dt, void* scratchpad, uint32_t size);
    // Contacts of the kit's full report between an object proxy and an
    // ordinary destructible object: a break attempt on the proxy's entity
    // when they approach, a collision message to it from the object, and the
    // proxy's own note of the contact.
    virtual void ProcessProxyContacts(float dt);
    // The activation streaming of the think pass: within the budget of 50
    // active breakables and the activation heap by the player's sectors and
    // distance in activation-heap mode, else by the visible load groups.
    virtual void UpdateStreaming();
    void StreamWithBudget();
    void StreamByLoadGroup();
    int EnableLoadGroups(int first, int last);                   // the number activated
    int ShiftLoadGroups(int enableFirst, int enableLast, int disableFirst, int disableLast);  // activated minus deactivated
    // The step's contact summaries (mContacts) as collision messages,
    // breakable hits and contact effects.
    void ProcessContactMessages();
    void TriggerContactEffects();
    virtual bool IsActive() const;              // the simulation runs while the manager is enabled

    // The tet proxy pool: one keyframed tetrahedron body a record, lent to
    // the surface tets of awake objects (nothing while the switch is off).
    virtual void CreateTetProxies(int count);  // the engine's 512, then each world's own count
    virtual void ReleaseTetProxies();          // the bodies and the records
    virtual void ResetTetProxyLists();         // every record free, in array order
    // One proxy for each tet whose interior bit is clear, or none at all
    // (and the shortage flag set) when fewer than count records are free.
    void AcquireTetProxies(DMMTetProxy** proxies, const uint8_t* interior, uint32_t count);
    void ReleaseTetProxyArray(DMMTetProxy** proxies, uint32_t count);  // nulls the entries
    DMMTetProxy* mTetProxies = nullptr;
    int32_t mTetProxyCount = 0;
    DMMTetProxy* mFreeTetProxies = nullptr;
    DMMTetProxy* mUsedTetProxies = nullptr;
    int32_t mUsedTetProxyCount = 0;
    int32_t mFreeTetProxyCount = 0;
    bool mTetProxyShortage = false;            // an object went without proxies since the last return

    virtual bool HasAffectorRecord(RenID) const { return false; }

    // Materials and the property editor as scripts reach them. A property
    // index 0 to 24 names one kit material parameter (kDMMPropertyCount).
    Pixelux::Material* FindMaterial(const char* name) const;       // null for an empty or unknown name
    Pixelux::Material* CacheMaterialVFX(const char* name) const;   // the material; its effects are found when started
    float GetMaterialValue(const Pixelux::Material* material, int property) const;  // kDMMNoPropertyValue outside 0 to 24
    void SetMaterialValue(Pixelux::Material* material, int property, float value);  // integer parameters round half up
    // The property editor on page 2: 'U' and 'D' move within a level (or
    // step the value), 'R' goes a level in, 'L' a level out; other codes
    // and other pages do nothing.
    void MenuButton(int button);
    void ToggleMenu();              // the next debug-menu page, 0 to 7

    // Impacts from powers, attacks, explosions, affectors and scripts. The
    // sphere impact pushes the even-indexed nodes of a shell outward (a
    // dragger, or with a negative intensity a new velocity); the explosion
    // adds a plain force; the directional and cone pushes add a repulsor and
    // a force. The entities of hit objects are told (collision notices for
    // at most ten objects a call, and push notices).
    float DMMApplySphereImpact(float strength, const float centre[3], float outerRadius, float innerRadius,
                               bool falloff, RenID instigator, float intensity);
    float DMMApplyExplosionVuror(float force, const float centre[3], float outerRadius, float innerRadius, bool falloff);
    void DMMApplyDirectionalPush(float strength, const float direction[3], const float centre[3], float outerRadius,
                                 float innerRadius, int32_t pushId, bool falloff, bool useMultipliers,
                                 RenID instigator);
    virtual float DMMApplyConeImpact(float strength, const float axis[3], const float apex[3], float halfAngle,
                                     float outerRadius, float innerRadius, int32_t pushId, bool falloff,
                                     bool angularFalloff, bool useMultipliers, bool charged, bool alternateSet,
                                     RenID instigator);   // the strength used up; a seam for the waves' tests
    void SetNodeVelocity(Pixelux::Node* node, const float velocity[3]);

    // The level's sound table by file name; false when there is none of
    // that name (or audio is off). The tables go again when the world unloads.
    virtual bool LoadSoundTable(const char* name);
    virtual void ClearLevelSoundTables();
    Pixelux::SoundTable* GetSoundTable() const;  // the sound system's table

    // What navigation and cover points ask of the destructible objects.
    virtual bool HasDestructible(RenID ren) const;        // the entity has a destructible object
    virtual float GetProgressPercent(RenID ren) const;    // its destruction progress, 0 to 100
    // The closest destructible object the segment hits (its Ren in hitRen);
    // filter and castFlags are the cast input's words, passed on unchanged.
    virtual bool CastRay(const VintraMath::Vec4& from, const VintraMath::Vec4& to, uint32_t filter, uint32_t castFlags,
                         RenID* hitRen);
    // True when the segment crosses a tet face of that one destructible object.
    virtual bool CastRayAgainstObject(RenID object, const VintraMath::Vec4& from, const VintraMath::Vec4& to);

    // The record.
    uint32_t mSectorObjectCount = 0;
    Pixelux::Object** mSectorObjects = nullptr;
    uint32_t mFrameStat = 0;
    uint32_t mFrameStatMax = 0;
    bool mEnabled = false;
    bool mWorldReady = false;        // set at the end of population; a later component is made ready at once
    bool mReportStepTimes = false;
    bool mReportMemory = false;
    bool mStreamDirty = true;
    DMMCompList mBreakableComps;     // breakables that are neither proxy nor static
    DMMCompList mActiveBreakables;
    DMMCompList mDirtyBreakables;
    DMMCompList mProxyComps;         // object and character proxies
    DMMCompList mActiveProxies;
    DMMCompList mStaticComps;        // static proxies and objects of group 1
    int32_t mMenuMode = 0, mMenuLevel = 0, mMenuMaterial = 0, mMenuProperty = 0, mMenuMaterialCount = 0;
    std::vector<Pixelux::Material*> mMaterials;  // the property editor's pages; nothing fills it
    uint32_t mKitMode = 0;           // 0, 1 or 2; 0 while destruction is off
    uint32_t mFrameTotal = 0;
    const char* mAllocName = "DMM:DMMManager";  // the phase the kit's allocations are named after
    int32_t mStreamGroup = -1;
    uint64_t mPlayerSectors = 0;
    Pixelux::DMM* mKit = nullptr;
    Pixelux::Scene* mScene = nullptr;
    DMMMaterialMap* mMaterialMap = nullptr;
    VintraMath::Vec4 mWorldBoxMin;
    VintraMath::Vec4 mWorldBoxMax;
    int mContactCount = 0;
    Pixelux::ContactSummary* mContacts = nullptr;
    int mFullReportCount = 0;
    Pixelux::CONTACT* mFullReport = nullptr;
    void* mScratchpad = nullptr;     // kDMMScratchpadSize bytes on the kit heap
    int32_t mScratchpadTicket = 1;
    int32_t mScratchpadLock = 0;
    bool mStreamingPaused = false;
    bool mActivationHeapMode = false;
    float mGripHoldTime = 0.0f;
    // Worlds of at most two sectors stream as if everything were in the
    // player's sectors until the first complete budgeted pass.
    bool mFewSectorsKnown = false;
    bool mFewSectors = false;
    static constexpr int kMaxContactEffects = 50;
    void* mContactEffects[kMaxContactEffects] = {};
    int mContactEffectCount = 0;
    VintraMath::Vec4 mContactEffectPlaces[kMaxContactEffects];  // where each was started
    VintraMath::Vec4 mGripPoint;

    // Module switches.
    bool mCharacterProxiesOn = true;
    bool mObjectProxiesOn = true;
    bool mSectorObjectsOn = true;
    bool mTetProxiesOn = true;

    bool mCompCreationRefused = false;  // the heap-room query said no once
    uint32_t mNextOwnGroup = kDMMFirstOwnGroup;

private:
    void PreStep(float dt, void* scratch, uint32_t size);
    void PostStep(float dt);
    void FetchContacts();
    void FetchFullReport();
    void ReleaseReports();
};

DMMManager* GetDMMMgr();
// True when every extent of the box is at least 0.001.
bool DMMIsBoxUsable(const VintraMath::BoundingBox& box);
extern DMMManager* gpDMMManager; // the process-wide manager; null until the engine creates it

// The activation heap while the manager is in activation-heap mode (else
// null), and the 3 MiB set-aside while it is held.
JOVHeap* DMMActivationHeap();
void* DMMSetAsideBuffer();
void DMMFreeSetAsideBuffer();

// The kit's hooks, with its signatures.
void* DMMKitMalloc(size_t size, size_t alignment, const char* tag);
bool DMMKitMallocTest(size_t size, size_t alignment, const char* tag);
void* DMMKitActivationMalloc(size_t size, size_t alignment, const char* tag);
bool DMMKitActivationMallocTest(size_t size, size_t alignment, const char* tag);
void* DMMKitRealloc(void* block, size_t newSize);
void DMMKitFree(void* block);
uint32_t DMMKitMultiProcCall(void (*job)(void* user, uintptr_t data), void* user, uintptr_t data);
uint32_t DMMKitMultiProcNewGroup();
void DMMKitMultiProcWaitUntilGroupFinished(uint32_t group);

} // namespace Morvek
