/*
 * Owns the lifetime of the destruction kit: the constructor allocates the memory, StartUp connects
 * the kit's memory and job hooks, creates the scene and loads materials, and DestroyAllComps takes
 * the world down again. The hooks are plain functions, so the activation heap and the set-aside
 * buffer are file-level state shared between managers. UseActivationHeap and UsePlainHeap swap
 * only the allocation and its room test; freeing and reallocating look at which heap holds the
 * block, so blocks may outlive a swap.
 */
#include "simulation/destruction/DMMManager.h"

#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMSoundSystem.h"
#include "simulation/destruction/DMMSoundTable.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "DMMKit.h"
#include "DMMScene.h"

#include "JovTech/Core/LibJOV/JOVHeap.h"
#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <new>

namespace Morvek {

DMMManager* gpDMMManager = nullptr;

namespace {

constexpr jov::AllocCategory kDMMManagerCategory = 7;

// The activation heap and its 6 MiB block, and the set-aside buffer.
JOVHeap* gActivationHeap = nullptr;
void* gActivationMemory = nullptr;
void* gSetAsideBuffer = nullptr;
// The manager that created the heap. Only its destructor frees the heap, its block and the
// set-aside buffer.
const DMMManager* gActivationHeapOwner = nullptr;

const uint32_t gDMMThreadCrc = NameCrc("DMMThread");

// Labels kit allocations with the phase the manager last stored in mAllocName, and gives an empty
// string while no global manager is set.
const char* KitAllocName() { return gpDMMManager && gpDMMManager->mAllocName ? gpDMMManager->mAllocName : ""; }

// Every use of the activation heap holds its lock, which also raises its busy word.
struct ActivationHeapLock {
    explicit ActivationHeapLock(JOVHeap* heap) : heap(heap) { heap->Lock(); }
    ~ActivationHeapLock() { heap->Unlock(); }
    JOVHeap* heap;
};

// A power of two shares no bits with the number below it: 2048 & 2047 is 0, while 1500 & 1499 is
// not. Zero is excluded explicitly.
bool IsPowerOfTwo(size_t n) { return n && (n & (n - 1)) == 0; }

} // namespace

DMMManager* GetDMMMgr() { return gpDMMManager; }
JOVHeap* DMMActivationHeap() { return gActivationHeap; }
void* DMMSetAsideBuffer() { return gSetAsideBuffer; }

void DMMFreeSetAsideBuffer()
{
    jov_free(gSetAsideBuffer);
    // Cleared so that a later StartUp in activation heap mode allocates a new buffer.
    gSetAsideBuffer = nullptr;
}

void* DMMKitMalloc(size_t size, size_t alignment, const char*)
{
    // The allocator takes the alignment first, the reverse of the hook's own order.
    return jov_alloc_heap(alignment, size, kDMMKitHeap, KitAllocName(), "", __LINE__);
}

// The alignment is added as room for padding: 1000 bytes aligned to 16 asks for 1016.
bool DMMKitMallocTest(size_t size, size_t alignment, const char*) { return jov_heap_has_room(kDMMKitHeap, size + alignment); }

void* DMMKitActivationMalloc(size_t size, size_t alignment, const char* tag)
{
    // Only tagged requests above 1024 bytes that are not a power of two use the activation heap:
    // 1500 goes there, while 1024, 2048 and untagged requests go to the plain heap.
    if (gActivationHeap && size > 1024 && !IsPowerOfTwo(size) && tag) {
        ActivationHeapLock hold(gActivationHeap);
        return gActivationHeap->Alloc(size, 16, tag);
    }
    return DMMKitMalloc(size, alignment, tag);
}

bool DMMKitActivationMallocTest(size_t size, size_t alignment, const char* tag)
{
    if (!gActivationHeap)
        return DMMKitMallocTest(size, alignment, tag);
    ActivationHeapLock hold(gActivationHeap);
    // The comparison is strict, so a request that would fill the largest free block exactly is
    // refused.
    return size + alignment < gActivationHeap->LargestFreeBlock();
}

void* DMMKitRealloc(void* block, size_t newSize)
{
    // The block stays in the heap it came from, whichever allocation hook is installed now.
    if (gActivationHeap && block && gActivationHeap->Contains(block)) {
        ActivationHeapLock hold(gActivationHeap);
        bool moved = false;
        return gActivationHeap->Realloc(block, newSize, 16, &moved, nullptr);
    }
    return jov_realloc_heap(block, 16, newSize, kDMMKitHeap, KitAllocName(), "", __LINE__);
}

void DMMKitFree(void* block)
{
    if (!block)
        return;
    // Containment decides the owner, because plain and activation blocks are live at the same
    // time.
    if (gActivationHeap && gActivationHeap->Contains(block)) {
        ActivationHeapLock hold(gActivationHeap);
        gActivationHeap->Free(block);
        return;
    }
    jov_free(block);
}

uint32_t DMMKitMultiProcCall(void (*job)(void* user, uintptr_t data), void* user, uintptr_t data)
{
    return JOVMultiprocCall(job, user, data, gDMMThreadCrc);
}

uint32_t DMMKitMultiProcNewGroup() { return JOVMultiprocNewGroup(); }

void DMMKitMultiProcWaitUntilGroupFinished(uint32_t group) { JOVMultiprocWaitUntilGroupFinished(group); }

void* DMMManager::operator new(size_t size)
{
    return jov_alloc(16, size, kDMMManagerCategory, "DMMManager create", __FILE__, __LINE__);
}

void DMMManager::operator delete(void* block) { jov_free(block); }

DMMManager::DMMManager(bool enabled, unsigned kitMode, bool activationHeapMode)
{
    static JovProfileZone zoneRecord{"DMMManager::DMMManager"};
    JovProfileScope zone(3, &zoneRecord);
    mActivationHeapMode = activationHeapMode;
    // The heap is made once; a later manager in this mode shares it without becoming its owner.
    if (activationHeapMode && !gActivationHeap) {
        mAllocName = "DMM:ActivationHeap";
        gActivationMemory = jov_alloc_heap(128, kDMMActivationHeapSize, kDMMKitHeap, mAllocName, __FILE__, __LINE__);
        gActivationHeap = new JOVHeap;
        gActivationHeap->Init(gActivationMemory, kDMMActivationHeapSize);
        gActivationHeapOwner = this;
    }
    mAllocName = "DMM:InternalScratchpad";
    mScratchpad = jov_alloc_heap(128, kDMMScratchpadSize, kDMMKitHeap, mAllocName, __FILE__, __LINE__);
    mAllocName = "DMM:DMMManager";
    mEnabled = enabled;
    mWorldReady = false;
    mStreamDirty = true;
    mStreamGroup = -1;
    mWorldBoxMin = {-kDMMWorldHalfX, -kDMMWorldHalfY, -kDMMWorldHalfZ, 0.0f};
    mWorldBoxMax = {kDMMWorldHalfX, kDMMWorldHalfY, kDMMWorldHalfZ, 0.0f};
    // A disabled manager drops the requested mode to 0, so StartUp passes false as the kit's
    // second argument.
    mKitMode = enabled ? kitMode : 0;
    if (AssetCatalog::State())
        AssetCatalog::GetOrAddItem(NameCrc("[DMMExtras]"), ASSET_TYPE_TEXTURE, 0x40, nullptr, 0);
    mScratchpadTicket = 1;
    mScratchpadLock = 0;
    mAllocName = "DMM:Post_DMMManager";
    mGripHoldTime = 0.0f;
    mGripPoint = {0.0f, 0.0f, 0.0f, 0.0f};
}

bool DMMManager::LoadSoundTable(const char* name) { return DMMSoundSystem::Instance().LoadTable(name); }

void DMMManager::ClearLevelSoundTables() { DMMSoundSystem::Instance().UnloadWorldTable(); }

Pixelux::SoundTable* DMMManager::GetSoundTable() const { return DMMSoundSystem::Instance().Table(); }

DMMManager::~DMMManager()
{
    // Runs while the heap still exists, because destroying the scene can hand blocks back through
    // DMMKitFree, and the compaction at its end needs the heap too.
    DestroyAllComps();
    DMMManager::ReleaseTetProxies();
    DMMSoundSystem::Instance().UnloadWorldTable();
    jov_free(mScratchpad);
    if (gActivationHeapOwner == this) {
        DMMFreeSetAsideBuffer();
        // The heap object goes before the block it manages.
        delete gActivationHeap;
        gActivationHeap = nullptr;
        jov_free(gActivationMemory);
        gActivationMemory = nullptr;
        gActivationHeapOwner = nullptr;
    }
    if (gpDMMManager == this)
        gpDMMManager = nullptr;
}

void DMMManager::SetProxySwitches(bool characterProxies, bool objectProxies, bool sectorObjects)
{
    mCharacterProxiesOn = characterProxies;
    mObjectProxiesOn = objectProxies;
    mSectorObjectsOn = sectorObjects;
}

void DMMManager::SetTetProxiesEnabled(bool enabled) { mTetProxiesOn = enabled; }

void DMMManager::StartUp()
{
    static JovProfileZone zoneRecord{"DMMManager::StartUp"};
    JovProfileScope zone(3, &zoneRecord);
    mAllocName = "DMM:Startup";
    // The kit outlives its scenes: after DestroyAllComps another StartUp skips the hooks and
    // creates only a new scene.
    if (!mKit) {
        mKit = Pixelux::GetDMM(Pixelux::kDMMVersion, mKitMode == 1 || mKitMode == 2, 0);
        if (!mKit)
            return;
        if (mActivationHeapMode)
            mKit->SetMallocTest(DMMKitMallocTest);
        mKit->SetMalloc(DMMKitMalloc);
        mKit->SetFree(DMMKitFree);
        mKit->SetRealloc(DMMKitRealloc);
        mKit->SetSceneOption(1);
        mKit->SetMultiProcCall(DMMKitMultiProcCall);
        mKit->SetMultiProcNewGroup(DMMKitMultiProcNewGroup);
        mKit->SetMultiProcWaitUntilGroupFinished(DMMKitMultiProcWaitUntilGroupFinished);
    }
    // Overwrites mScene, so an earlier scene must have been shut down first.
    mScene = mKit->CreateScene();
    if (!mScene) {
        mAllocName = "DMM:Post_Startup";
        return;
    }
    mScene->SetGravity({0.0f, -9.8f, 0.0f, 0.0f});
    mScene->SetWorldBounds({mWorldBoxMin.x, mWorldBoxMin.y, mWorldBoxMin.z, mWorldBoxMin.w},
                           {mWorldBoxMax.x, mWorldBoxMax.y, mWorldBoxMax.z, mWorldBoxMax.w});
    // Must follow scene creation, because the material map is initialised with the scene.
    LoadMaterials();
    mScene->ReserveCapacity(1000, 2000, 20, 50);
    if (mActivationHeapMode && !gSetAsideBuffer) {
        mAllocName = "DMM:SetAsideBuffer";
        gSetAsideBuffer = jov_alloc_heap(128, kDMMSetAsideSize, kDMMKitHeap, mAllocName, __FILE__, __LINE__);
    }
    mAllocName = "DMM:Post_Startup";
}

void DMMManager::LoadMaterials()
{
    DeleteMaterialMap();
    mMaterialMap = new DMMMaterialMap;
    mMaterialMap->Init(mScene);
    // The DLC file is tried first, and the standard file is read only if that load fails.
    if (!mMaterialMap->Load(kDMMMaterialsDlcFile))
        mMaterialMap->Load(kDMMMaterialsFile);
}

void DMMManager::DeleteMaterialMap()
{
    delete mMaterialMap;
    mMaterialMap = nullptr;
}

void DMMManager::ShutDownScene()
{
    if (!mScene)
        return;
    // Objects go first, then the material map that was set up with the scene, then the scene
    // itself.
    if (mScene->GetNumObjects())
        mScene->DestroyObjects(mScene->BeginObjects(), mScene->EndObjects());
    DeleteMaterialMap();
    mKit->DestroyScene(mScene);
    mScene = nullptr;
}

void DMMManager::UseActivationHeap()
{
    if (!mKit)
        return;
    // The test and the allocator are swapped as a pair, so that the room reported is that of the
    // matching heap.
    mKit->SetMallocTest(DMMKitActivationMallocTest);
    mKit->SetMalloc(DMMKitActivationMalloc);
}

void DMMManager::UsePlainHeap()
{
    if (!mKit)
        return;
    mKit->SetMallocTest(DMMKitMallocTest);
    mKit->SetMalloc(DMMKitMalloc);
}

void DMMManager::DestroyAllComps()
{
    // Each object is unlinked before its destructor runs, then its memory is returned by hand, so
    // it must have come from the jov allocator and not from plain new.
    for (DMMCompList* list : {&mBreakableComps, &mStaticComps, &mProxyComps}) {
        while (!list->empty()) {
            DMMComp* comp = (*list)[0];
            list->erase(comp);
            comp->~DMMComp();
            jov_free(comp);
        }
        list->clear();
    }
    mActiveBreakables.clear();
    mDirtyBreakables.clear();
    mActiveProxies.clear();
    DMMClearSpatialIndex();
    mStreamGroup = -1;
    mWorldReady = false;
    DeleteSectorStaticObjects();
    // Comes after the objects' destructors, which therefore still run with the scene alive.
    ShutDownScene();
    if (mActivationHeapMode && gActivationHeap) {
        // Compacts only once the scene is gone and its blocks have been given back.
        ActivationHeapLock hold(gActivationHeap);
        gActivationHeap->Compact(false);
        mPlayerSectors = 0;
        mStreamDirty = true;
    } else {
        mPlayerSectors = 0;
        mStreamDirty = true;
    }
}

bool DMMManager::IsActive() const { return mEnabled; }

} // namespace Morvek
