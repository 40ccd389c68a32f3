// The per-frame submit of display components: the fog step, the layer
// requests, then one of three paths that bring the visible components'
// model instances and render-item headers up to date.
#include "JovTech/System/MorvekRenderer/Display/DisplaySubmit.h"

#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayInternal.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Model/Model.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Scene/WindSettings.h"
#include "engine/entity/LocationComp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek {

namespace {

// Brings the visible display components up to date once per frame. SubmitAll steps the fog, drains
// the layer queues and then picks a path: the component list when there are no usable sectors, a
// main-thread sector walk while position distortion is on, and otherwise two task runs. All three
// paths end in UpdateDisplayState, which writes the model instance header first and then copies
// from it into the render-item headers. The task runs share one handle array and claim chunks of
// it through an atomic counter. They only report pending placements, which the main thread applies
// after RunSubmitTasks returns.
constexpr uint32_t kRequiredRenFlags = kRenFlagVisible | kRenFlagCreated | kRenFlagInWorld;
constexpr uint32_t kExcludedRenFlags = kRenFlagSuspended;
constexpr uint32_t kNotResidentFlag = 0x8000;
constexpr uint32_t kLoadingFlags = 0xC00;
// Items with either bit keep their old per-frame state, but still receive the sector tag and words
// when the transform was rebuilt.
constexpr uint32_t kItemSkipsState = kItemHidden | 0x8;
constexpr uint8_t kLightingReflective = 0x2;
constexpr uint32_t kResultPlace = 2;
// One palette entry is eight floats: the position starts at float 0 and the quaternion at float 4.
constexpr uint32_t kBoneBytes = 32;
constexpr uint32_t kMaxPaletteBones = 150;
constexpr uint32_t kTaskCount = 2;
constexpr uint32_t kTaskListEntries = 2;
constexpr uint32_t kTaskBuilderWords = 60;

// The declared sizes of the task's local buffers 1 to 18.
constexpr uint32_t kLocalBufferSizes[] = {640, 64, 48, 16, 96, 48, 224, 208, 144, 128, 4800, 64, 2048, 10240,
                                          320, 320, 320, 320};

// The task parameters point into this store, so it has to outlive the task runs and cannot be a
// local of the submit.
struct SubmitStore {
    RenID handles[DisplayManager::kMaxGatheredHandles];
    uint32_t handleCount = 0;
    DisplayCompSubmitParams params[kTaskCount];
    std::atomic<uint32_t> workCounter{0};
    // Counts claimed slots, not written ones. A slot is claimed before the limit is checked, so
    // the value can pass kMaxSubmitResults and readers must clamp it.
    std::atomic<uint32_t> resultCount{0};
    DisplayCompSubmitResult results[DisplayManager::kMaxSubmitResults];
    jov::TaskList* taskList = nullptr;
    jov::TaskBuilder* builder = nullptr;
};

// Allocated on first use and kept until the process ends, so the addresses handed to the tasks
// stay the same from frame to frame.
SubmitStore& Store()
{
    static SubmitStore* store = new SubmitStore();
    return *store;
}

uint32_t CurrentFrameId()
{
    return GetGfxState() ? GetGfxState()->GetFrameId() : 0;
}

// All required bits must be set and the excluded one clear. With the required mask 0xE, flags 0x6
// fail for the missing 0x8, and 0x4E fails because 0x40 is set. DisplayCompSubmitTask::Run repeats
// this test with the masks from its parameters.
bool RenPasses(const Ren* ren)
{
    return (ren->flags & kRequiredRenFlags) == kRequiredRenFlags && (ren->flags & kExcludedRenFlags) == 0;
}

void SnapshotHeaderCounts()
{
    DisplayFrameState& state = GetDisplayFrameState();
    state.headerCounts[0] = SingleLodHeaderCount();
    state.headerCounts[1] = MultiLodHeaderCount();
}

// Truncates rather than rounds: alpha 0.5 gives 127.5 and is stored as 127, while 1.0 and above
// give 255.
uint8_t AlphaByte(float alpha)
{
    const float scaled = 255.0f * alpha;
    if (!(scaled > 0.0f))
        return 0;   // negative and NaN
    // The upper limit is tested before the cast, because converting a float beyond the range of
    // int is undefined.
    return scaled >= 255.0f ? 255 : uint8_t(int(scaled));
}

// The steps both paths share. Returns whether the transform was rebuilt.
struct UpdateInputs {
    uint32_t frameId;
    bool positionDistortion;
    uint32_t paletteBufferIndex;
    // Set by the tasks only. It turns on the skinned bounds and the compare before the sector
    // words are written.
    bool taskPath;
};

// The caller must have checked that comp.modelInstance is not null. The order matters: transform
// and sector membership come first, then the items that copy their results, then the skinned
// bounds, and last the switch of the palette pointer.
void UpdateDisplayState(DisplayComp& comp, Ren* ren, const UpdateInputs& in)
{
    ModelInstance* instance = comp.modelInstance;
    ModelInstanceHeader* header = instance->header;
    // Returning here leaves firstUpdate set, so the transform is still rebuilt once a header
    // exists.
    if (!header)
        return;
    const bool hadPalette = header->bonePalette != nullptr;
    const bool excluded = (header->flags & kNoPositionDistortion) != 0;
    // With distortion on, a component that is not excluded is rebuilt at every update. An excluded
    // one, or any component with distortion off, is rebuilt only while firstUpdate is set.
    const bool update = comp.firstUpdate != 0 || (in.positionDistortion && !excluded);
    bool paletted = false;
    bool dirty = false;
    if (update) {
        comp.firstUpdate = 0;
        VintraMath::Mat44 world = DisplayWorldMatrix(ren);
        // Instances in this state take their bounds from the box, get no wind offset, and later
        // pass the header bounds on to their level 0 items.
        if (header->state & kLodZeroFixed) {
            ModelInstance::UpdateBoundsFromBox(instance);
            header->SetTransform(&world);
            paletted = true;
        } else {
            const DisplayHooks& hooks = GetDisplayHooks();
            if (in.positionDistortion && !excluded) {
                const VintraMath::Vec4 at(world.m[3][0], world.m[3][1], world.m[3][2], 1.0f);
                VintraMath::Vec4 offset;
                if (hooks.evaluateWind)
                    hooks.evaluateWind(offset, at);
                else
                    offset = fx::EvaluateWind(fx::GetWindSettings(), at);
                // The offset goes into the local matrix only, so it does not add up from one frame
                // to the next.
                world.m[3][0] += offset.x;
                world.m[3][1] += offset.y;
                world.m[3][2] += offset.z;
                world.m[3][3] = 1.0f;
            }
            header->SetTransform(&world);
            ModelInstance::InitSizeDistance(instance);
        }
        // Has to come before the item loop, which copies the sector tag and mask of the instance
        // and the sector words of the header.
        ModelInstance::UpdateSectorMembership(instance, false);
        dirty = true;
    }

    const bool noDynamicLighting = (header->flags & kReceiveDynLighting) == 0;
    const bool reflective = (header->flags & kHasReflectiveMesh) != 0;
    header->alpha = AlphaByte(comp.alpha);
    // Read after SetTransform, so it uses the new world matrix. In the fixed state the bounds
    // centre is taken as it is, without a transform.
    const VintraMath::Vec4 worldPosition =
        (header->state & kLodZeroFixed) ? header->boundsCentre : TransformDisplayPoint(header->world, header->boundsCentre);

    if (instance->lodModels[0]) {
        for (uint32_t i = 0; i < header->itemCount; ++i) {
            RenderItemHeader* h = header->itemHeaders[i];
            // Done before the skip below, so that a hidden item already has the right sector data
            // when it is shown again.
            if (dirty) {
                h->changed = 1;
                // Only the low byte is kept: a tag of -1 is stored as 255.
                h->sectorTag = uint8_t(instance->sectorTag & 0xFF);
                // The tasks write the words only when they differ, which leaves unchanged memory
                // untouched. The stored result is the same on every path.
                if (!in.taskPath || std::memcmp(h->sectorWords, header->sectorWords, sizeof h->sectorWords) != 0)
                    std::memcpy(h->sectorWords, header->sectorWords, sizeof h->sectorWords);
            }
            if (h->itemFlags & kItemSkipsState)
                continue;
            h->frameId = in.frameId;
            // Items before lodStart[1] belong to level 0.
            if (paletted && i < header->lodStart[1]) {
                h->boundCentre = header->boundsCentre;
                h->halfExtents = header->boundsHalfExtent;
            }
            h->sectorMask = instance->sectorMask;
            h->lightGroupMask[0] = uint32_t(instance->sectorMask);          // lit only by lights of its groups
            // The 64-bit mask is split into two words: bit 40 ends up as 0x100 in this upper word,
            // with the lower word 0.
            h->lightGroupMask[1] = uint32_t(instance->sectorMask >> 32);
            h->bakedLighting = instance->bakedLightingFlags;
            // The bit is written in both cases, so an item follows the header flag when it is
            // switched back as well. The reflective bit below works the same way.
            h->itemFlags = noDynamicLighting ? (h->itemFlags | kItemNoDynamicLighting)
                                             : (h->itemFlags & ~uint32_t(kItemNoDynamicLighting));
            h->lighting = reflective ? uint8_t(h->lighting | kLightingReflective)
                                     : uint8_t(h->lighting & ~kLightingReflective);
            h->worldPosition = worldPosition;
            std::memset(h->displayBytes, header->display, sizeof h->displayBytes);
            h->alpha = header->alpha;
            // The skinned-bounds hook of the main-thread paths does nothing in this build.
        }
    }

    // Reads the palette that the header points at on entry to this step. The pointer is moved to
    // the current buffer only further down.
    if (in.taskPath && hadPalette && header->bonePalette && instance->lodModels[0]) {
        // Skinned bounds: each visible item's mesh bone bounds moved by the bones its palette selects.
        const Skeleton* skeleton = instance->lodModels[0]->skeleton;
        // Without a skeleton this is 0, and the item loop below does not run. The cap matches the
        // size of boneMatrices.
        const uint32_t bones = skeleton ? std::min<uint32_t>(uint32_t(skeleton->boneCount), kMaxPaletteBones) : 0;
        const float* palette = static_cast<const float*>(header->bonePalette);
        // One array per thread, so two tasks running at once do not overwrite each other's
        // matrices and the stack does not have to hold 150 of them.
        static thread_local VintraMath::Mat44 boneMatrices[kMaxPaletteBones];
        for (uint32_t b = 0; b < bones; ++b) {
            // Bone 3 starts at float 24, with its position in floats 24 to 26 and its quaternion
            // from float 28.
            const float* entry = palette + b * (kBoneBytes / sizeof(float));
            VintraMath::QuatToMat44_UA(boneMatrices[b], entry + 4);
            boneMatrices[b].m[3][0] = entry[0];
            boneMatrices[b].m[3][1] = entry[1];
            boneMatrices[b].m[3][2] = entry[2];
            boneMatrices[b].m[3][3] = 1.0f;
        }
        // The box starts inside out, so the first bone replaces both ends. The any flags keep such
        // an empty box from being stored.
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        bool any = false;
        for (uint32_t i = 0; bones && i < header->itemCount; ++i) {
            RenderItemHeader* h = header->itemHeaders[i];
            const ModelMesh* mesh = h->mesh;
            if ((h->itemFlags & (kItemSkipsState | kItemCloth)) || !mesh || !mesh->boneBounds || !mesh->bonePalette)
                continue;
            float itemLo[3] = {1e9f, 1e9f, 1e9f}, itemHi[3] = {-1e9f, -1e9f, -1e9f};
            bool itemAny = false;
            for (int p = 0; p < mesh->boneCount; ++p) {
                const uint32_t bone = mesh->bonePalette[p];
                // Bones at or beyond the cap have no matrix, so they add nothing to the box.
                if (bone >= bones)
                    continue;
                const VintraMath::Mat44& m = boneMatrices[bone];
                const VintraMath::Vec4& c = mesh->boneBounds[2 * p];
                const VintraMath::Vec4& e = mesh->boneBounds[2 * p + 1];
                for (int k = 0; k < 3; ++k) {
                    const float centre = c.x * m.m[0][k] + c.y * m.m[1][k] + c.z * m.m[2][k] + m.m[3][k];
                    // Absolute values keep the box extent positive under rotation. For half
                    // extents (1, 2, 0) and a quarter turn about z, x gets 2 and y gets 1; without
                    // them one of the two would be negative.
                    const float extent = e.x * std::fabs(m.m[0][k]) + e.y * std::fabs(m.m[1][k]) +
                                         e.z * std::fabs(m.m[2][k]);
                    itemLo[k] = std::min(itemLo[k], centre - extent);
                    itemHi[k] = std::max(itemHi[k], centre + extent);
                }
                itemAny = true;
            }
            // An item with no usable bone keeps the bounds it had.
            if (!itemAny)
                continue;
            // Converts the two corners to centre and half size: -1 and 3 on one axis give centre 1
            // and half extent 2.
            h->boundCentre = VintraMath::Vec4((itemLo[0] + itemHi[0]) * 0.5f, (itemLo[1] + itemHi[1]) * 0.5f,
                                              (itemLo[2] + itemHi[2]) * 0.5f, 1.0f);
            h->halfExtents = VintraMath::Vec4((itemHi[0] - itemLo[0]) * 0.5f, (itemHi[1] - itemLo[1]) * 0.5f,
                                              (itemHi[2] - itemLo[2]) * 0.5f, 0.0f);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], itemLo[k]);
                hi[k] = std::max(hi[k], itemHi[k]);
            }
            any = true;
        }
        // The header gets the union of the item boxes, and keeps its own bounds when no item
        // contributed.
        if (any) {
            header->boundsCentre = VintraMath::Vec4((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 1.0f);
            header->boundsHalfExtent = VintraMath::Vec4((hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f, 0.0f);
        }
    }

    if (header->bonePalette && instance->bonePalette && instance->skeleton) {
        // The palette copies lie one after the other, each boneCount entries long. With 40 bones,
        // buffer 1 starts 1280 bytes in. The product is formed in size_t so that it cannot wrap at
        // 32 bits.
        header->bonePalette = static_cast<uint8_t*>(instance->bonePalette) +
                              size_t(in.paletteBufferIndex) * size_t(instance->skeleton->boneCount) * kBoneBytes;
        header->state |= kPaletteInCurrentBuffer;
    }
}

// Calls fn(member handle) for each entity of each sector the visibility pass
// reached this frame, holding the sector-data lock while a sector's list is read.
template <class Fn>
void ForEachVisibleSectorMember(Fn&& fn)
{
    // An entity listed in several visible sectors is passed to fn once for each, and fn runs while
    // the sector lock is held.
    SectorSystem& system = GetSectorSystem();
    for (uint32_t s = 0; s < system.sectors.size(); ++s) {
        const Sector& sector = system.sectors[s];
        if (sector.visibleStamp != system.visitStamp)
            continue;
        SectorDataGuard guard;
        const std::vector<RenID>* members = nullptr;
        LockSectorData(guard, &sector, members);
        for (size_t m = 0; members && m < members->size(); ++m)
            fn((*members)[m]);
        UnlockSectorData(guard);
    }
}

} // namespace

void DisplayComp::UpdateRenderState(Ren* owner)
{
    if (!modelInstance)
        return;
    const DisplayFrameState& state = GetDisplayFrameState();
    UpdateDisplayState(*this, owner, {CurrentFrameId(), state.positionDistortion, state.paletteBufferIndex, false});
}

void DisplayManager::SubmitAll()
{
    StepFogTransition();
    DrainLayerQueues(*this);
    SectorSystem& sectors = GetSectorSystem();
    // Position distortion keeps the work on the main thread; the task parameters are filled with
    // distortion off.
    if (sectors.enabled && sectors.sectors.size() != 0) {
        if (!GetDisplayFrameState().positionDistortion)
            SubmitWithTasks();
        else
            SubmitSectorPath();
        return;
    }
    SubmitListPath();
}

void DisplayManager::SubmitSectorPath()
{
    const uint32_t frameId = CurrentFrameId();
    ForEachVisibleSectorMember([frameId](RenID h) {
        Ren* ren = RenGetRecord(h);
        if (!ren || !RenPasses(ren))
            return;
        DisplayComp* comp = ren->display;
        // lastFrame stops a second update when the entity is met again in another visible sector
        // this frame.
        if (!comp || !comp->modelInstance || comp->lastFrame == frameId)
            return;
        // Applied before the update, so that the header and items are written from the placed
        // instance.
        if (comp->pendingPlacement == 1 || comp->pendingPlacement == 2)
            comp->ApplyPendingPlacement();
        SnapshotHeaderCounts();
        comp->UpdateRenderState(ren);
        comp->lastFrame = frameId;
    });
}

void DisplayManager::SubmitListPath()
{
    const uint64_t visible = GetSectorSystem().visibleMask[0];
    for (DisplayComp* comp = m_head; comp;) {
        // Read before any work on the component, so the walk does not depend on its links
        // afterwards.
        DisplayComp* next = comp->next;
        if (comp->modelInstance) {
            if (comp->pendingPlacement == 1 || comp->pendingPlacement == 2)
                comp->ApplyPendingPlacement();
            Ren* ren = comp->ren;
            const LocationComp* location = RenGetLocationComp(ren);
            const uint64_t mask = location ? location->sectors.sectors : 0;
            // An entity with no location or no sectors counts as visible. Otherwise one shared bit
            // is enough: mask 0x6 passes against visible 0x4, and mask 0x2 does not.
            if (ren && RenPasses(ren) && (mask == 0 || (mask & visible) != 0)) {
                SnapshotHeaderCounts();
                comp->UpdateRenderState(ren);
            }
        }
        comp = next;
    }
}

void DisplayManager::SubmitWithTasks()
{
    SubmitStore& s = Store();
    s.handleCount = 0;
    SnapshotHeaderCounts();
    ForEachVisibleSectorMember([&s](RenID h) {
        if (s.handleCount < kMaxGatheredHandles)   // the rest wait for a later frame
            s.handles[s.handleCount++] = h;
    });
    if (s.handleCount == 0)
        return;

    // Both counters must be back at 0 before the tasks start, since chunks and result slots are
    // claimed from them.
    s.workCounter.store(0);
    s.resultCount.store(0);
    const DisplayFrameState& state = GetDisplayFrameState();
    // Both records get the same pointers. The tasks divide the work only through the shared
    // counter.
    for (DisplayCompSubmitParams& p : s.params) {
        p.workCounter = &s.workCounter;
        p.handles = s.handles;
        p.renTable = GetRenTable().records;
        p.results = s.results;
        p.resultCount = &s.resultCount;
        p.handleCount = s.handleCount;
        p.requiredRenFlags = kRequiredRenFlags;
        p.excludedRenFlags = kExcludedRenFlags;
        p.notResidentFlag = kNotResidentFlag;
        p.loadingFlags = kLoadingFlags;
        p.frameId = CurrentFrameId();
        p.paletteBufferIndex = state.paletteBufferIndex;
        p.positionDistortion = 0;
    }
    RunSubmitTasks(s.params, kTaskCount);

    // Results past the limit were counted but not stored, hence the clamp. Those components keep
    // their pending placement.
    const uint32_t results = std::min(s.resultCount.load(), kMaxSubmitResults);
    for (uint32_t i = 0; i < results; ++i)
        if (s.results[i].flags & kResultPlace)
            s.results[i].comp->ApplyPendingPlacement();
}

void DisplayManager::RunSubmitTasks(DisplayCompSubmitParams* params, uint32_t count)
{
    SubmitStore& s = Store();
    if (!s.taskList) {
        s.taskList = new jov::TaskList(kTaskListEntries);
        // Room for two tasks of 60 words each, 120 in all, so count must not exceed kTaskCount.
        s.builder = new jov::TaskBuilder(kTaskBuilderWords * kTaskCount);
    }
    s.taskList->Reset();
    s.builder->Rewind();
    bool pushed = true;
    for (uint32_t t = 0; t < count; ++t) {
        s.builder->BeginTask();
        s.builder->InsertLoadProg<DisplayCompSubmitTask>();
        s.builder->AddLocalBuffer(0, sizeof(DisplayCompSubmitParams));
        s.builder->AddInput(0, &params[t]);
        s.builder->AddOutput(0, &params[t]);
        // Buffer 0 holds the parameter record, so the table starts at buffer 1. Its first size,
        // 640 bytes, holds one chunk of 160 handles at four bytes each.
        for (uint32_t b = 0; b < sizeof kLocalBufferSizes / sizeof kLocalBufferSizes[0]; ++b)
            s.builder->AddLocalBuffer(b + 1, kLocalBufferSizes[b]);
        s.builder->AddParameter(0, reinterpret_cast<uintptr_t>(&params[t]));
        s.builder->AddRun();
        // PushTask stands on the left of the test, so it is still called after an earlier push has
        // failed.
        pushed = s.builder->PushTask(*s.taskList) && pushed;
    }
    // The list runs only if every push worked. Otherwise the records are run here one after the
    // other, and the first run normally drains the shared counter.
    if (pushed) {
        s.taskList->ExecuteNow();
        return;
    }
    // Not expected: the builder and the list are sized for these tasks.
    for (uint32_t t = 0; t < count; ++t)
        DisplayCompSubmitTask::Run(params[t]);
}

void DisplayCompSubmitTask::Main(uintptr_t* parameters)
{
    const auto* params = reinterpret_cast<const DisplayCompSubmitParams*>(parameters[0]);
    if (params)
        Run(*params);
}

void DisplayCompSubmitTask::Run(const DisplayCompSubmitParams& p)
{
    jov::Task::Context* context = jov::Task::CurrentContext();
    auto bind = [context](uint32_t slot, void* address) { return jov::Task::LoadBufferAsync(context, slot, address); };
    // fetch_add returns the old value, so the claims come out as 0, 160, 320 and so on. With 400
    // handles the third chunk has 80, and the next claim, 480, ends the loop.
    uint32_t start = p.workCounter->fetch_add(DisplayManager::kSubmitChunk);
    while (start < p.handleCount) {
        const RenID* handles = reinterpret_cast<const RenID*>(bind(1, const_cast<RenID*>(p.handles + start)));
        const uint32_t n = std::min(DisplayManager::kSubmitChunk, p.handleCount - start);
        for (uint32_t i = 0; i < n; ++i) {
            const RenID h = handles[i];
            // The low 16 bits of the handle select the record. Comparing the full id then rejects
            // a handle whose slot now belongs to another entity.
            Ren* ren = reinterpret_cast<Ren*>(bind(2, &p.renTable[h & 0xFFFF]));
            if (ren->id != h || (ren->flags & p.requiredRenFlags) != p.requiredRenFlags ||
                (ren->flags & p.excludedRenFlags) != 0)
                continue;
            DisplayComp* comp = ren->display ? reinterpret_cast<DisplayComp*>(bind(3, ren->display)) : nullptr;
            if (!comp || !comp->modelInstance)
                continue;
            const AssetCatalogItem* asset = comp->modelAsset
                ? reinterpret_cast<const AssetCatalogItem*>(bind(6, comp->modelAsset))
                : nullptr;
            // An asset with the flag set still counts as resident when it has data and no loading
            // bit is set.
            const bool notResident =
                asset && (asset->mFlags & p.notResidentFlag) && (!asset->mData || (asset->mFlags & p.loadingFlags));
            bind(7, comp->modelInstance);
            // Must be read before UpdateComp, which sets lastFrame. Read afterwards, it would
            // suppress every placement.
            const bool seen = comp->lastFrame == p.frameId;
            uint32_t result = (comp->pendingPlacement == 1 || comp->pendingPlacement == 2) && !seen ? kResultPlace : 0;
            if (notResident)
                continue;   // its placement waits for a later frame
            result |= UpdateComp(p, ren, comp);
            jov::Task::StoreBufferAsync(context, 4, bind(4, &comp->lastFrame), 16);
            if (result != 0) {
                // Slots count from 1 here, so the first claim fills results[0] and the last valid
                // slot equals the limit.
                const uint32_t slot = p.resultCount->fetch_add(1) + 1;
                if (slot <= DisplayManager::kMaxSubmitResults) {
                    std::atomic_ref<DisplayComp*> entry(p.results[slot - 1].comp);
                    p.results[slot - 1].flags = result;
                    p.results[slot - 1].spare = 0;
                    // The component pointer is stored after the flags, so whoever sees the pointer
                    // sees the flags that belong to it.
                    entry.store(comp);
                }
            }
        }
        start = p.workCounter->fetch_add(DisplayManager::kSubmitChunk);
    }
}

uint32_t DisplayCompSubmitTask::UpdateComp(const DisplayCompSubmitParams& p, Ren* ren, DisplayComp* comp)
{
    comp->lastFrame = p.frameId;
    UpdateDisplayState(*comp, ren, {p.frameId, p.positionDistortion != 0, p.paletteBufferIndex, true});
    return 0;
}

// Can be larger than kMaxSubmitResults. A submit that gathered no handles returns before the reset
// and leaves the previous count here.
uint32_t GetLastSubmitResultCount()
{
    return Store().resultCount.load();
}

} // namespace Morvek
