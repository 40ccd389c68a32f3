/*
 * Works out, once per frame, which render items the views see, which levels of detail they use and
 * which lights reach them. Callers clear the records with ResetViews, register each view with
 * AddView and then call Update, which runs the item, light ranking, level of detail, sorting and
 * lighting steps in that order. The item, detail and light steps each go through the task system
 * as a pair of jobs. Results stay in one shared state object and are read through the getters.
 * Removing instances and destroying lights is deferred to ProcessQueues.
 */
#include "JovTech/System/MorvekRenderer/Visibility/GameVisibilitySystem.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/System/MorvekRenderer/Scene/DrawLists.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/Visibility/LightSubmit.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Scene/ActiveView.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVisibility.h"
#include "JovTech/System/MorvekRenderer/Scene/View.h"
#include "JovTech/System/MorvekRenderer/Visibility/VisibilitySystemTask.h"
#include "platform/shell/GameInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace Morvek {

namespace {

constexpr uint32_t kTaskListEntries = 16;

constexpr uint32_t kTaskBuilderWords = 1024;

// The working memory of the whole system, in fixed arrays so that a frame needs no allocation for
// its lists. Each item or detail job has its own output row, and the rows are merged after both
// have run.
struct VisibilityState {
    uint8_t resetRequested = 1;   // a byte: game code outside the renderer sets it through a pointer
    std::vector<ModelInstance*> registered;
    std::vector<ModelInstance*> removals;
    std::vector<ModelInstance*> lodFades;
    std::vector<Light*> deferredLights;

    VisibilityView views[kMaxVisibilityViews];
    uint32_t viewCount = 0;
    // All bits set means every sector, which holds until a view is added as the main mask.
    // ResetViews does not touch it.
    uint64_t mainViewMask[2] = {~0ull, ~0ull};

    RenderItemHeader* visible[kMaxVisibleItems];
    uint32_t visibleCount = 0;
    bool visibleBuilt = false;
    uint64_t unionMask[2] = {0, 0};

    Light* ranked[kMaxRankedLights];
    uint32_t rankedCount = 0;
    Light* changed[kMaxRankedLights];
    uint32_t changedCount = 0;
    Light* candidatesA[kMaxCandidateLights];
    Light* candidatesB[kMaxCandidateLights];
    RenderItemHeader* relight[kMaxVisibleItems];
    RenderItemHeader* keep[kMaxVisibleItems];

    ItemVisibilityJob itemJobs[kVisibilityJobs];
    RenderItemHeader* itemOutput[kVisibilityJobs][kVisibleListRoom];
    LodJob lodJobs[kVisibilityJobs];
    LodChangeEntry lodOutput[kVisibilityJobs][kMaxLodChanges];
    // Room for both jobs' outputs when each is full, so merging them needs no check.
    LodChangeEntry lodChanges[kVisibilityJobs * kMaxLodChanges];
    uint32_t lodChangeCount = 0;
    LightJob lightJobs[kVisibilityJobs];

    jov::TaskList* taskList = nullptr;
    jov::TaskBuilder* builder = nullptr;

    // The lights to rank: the frame light list unless a caller set its own.
    Light* const* lights = nullptr;
    // Used only while ownLights is true.
    uint32_t lightCount = 0;
    bool ownLights = false;
    uint32_t maxShaderLights = 8;
    bool shadowLowDetail = true;
    bool skipFrames = false;

    bool configRead = false;
    VisibilityConfig config;
};

// Made on first use and never deleted, so it remains valid for code that runs during program exit.
VisibilityState& State()
{
    static VisibilityState* state = new VisibilityState();
    return *state;
}

// Reads the settings on first use and keeps them; later changes of the configuration are not seen.
// SetConfig marks them as read, so values it gives are not overwritten here.
const VisibilityConfig& Config()
{
    VisibilityState& s = State();
    if (!s.configRead) {
        s.configRead = true;
        s.config.lowDetail = Tessary::Win::ConfigNumberToInt(Tessary::Win::GetConfigNumber("LowDetail", 0.0, false), 0);
        s.config.drawDistance = Tessary::Win::ConfigNumberToFloat(Tessary::Win::GetConfigNumber("DrawDistance", 1.0, false), 1.0f);
        // The long default is 0.9f written as a double.
        s.config.drawDistanceLowDetail =
            Tessary::Win::ConfigNumberToFloat(Tessary::Win::GetConfigNumber("DrawDistanceLowDetail", 0.8999999761581421, false), 0.9f);
    }
    return s.config;
}

// The fade slot of the view's record this frame; 0 for a view without one.
uint32_t FadeSlotOfView(const View* view)
{
    const VisibilityView* record = GameVisibilitySystem::FindView(view);
    return record ? record->fadeSlot & 3 : 0;
}

uint32_t CurrentFrame()
{
    const GfxState* const gfx = GetGfxState();
    return gfx ? gfx->GetFrameId() : 0;
}

// Runs the two jobs of one kind on the calling thread, through the task system.
void RunJobs(void* first, void* second, uint32_t kind)
{
    VisibilityState& s = State();
    if (!s.taskList) {
        s.taskList = new jov::TaskList(kTaskListEntries);
        s.builder = new jov::TaskBuilder(kTaskBuilderWords);
    }
    // The list and the builder are used again for each kind of job, so both are emptied before new
    // tasks are written.
    s.taskList->Reset();
    s.builder->Rewind();
    for (void* job : {first, second}) {
        s.builder->BeginTask();
        bool ok = s.builder->InsertLoadProg<VisibilitySystemTask>();
        // The task receives the job's address and not a copy, so the job must stay alive until
        // ExecuteNow; the callers keep theirs in the shared state.
        ok &= s.builder->AddParameter(0, reinterpret_cast<uintptr_t>(job));
        ok &= s.builder->AddParameter(1, kind);
        ok &= s.builder->AddRun();
        if (!ok || !s.builder->PushTask(*s.taskList))
            VisibilitySystemTask::Run(job, kind);   // not expected: the list and builder fit the two jobs
    }
    s.taskList->ExecuteNow();
}

// Fills the visible list and the union of sectors that light selection uses. Results are appended,
// so visibleCount must be 0 beforehand, which Update sees to.
void RunItemVisibility()
{
    VisibilityState& s = State();
    const RenderItemPoolStats stats = GetRenderItemPoolStats();
    for (uint32_t j = 0; j < kVisibilityJobs; ++j) {
        ItemVisibilityJob& job = s.itemJobs[j];
        job.frame = CurrentFrame();
        job.headers = GetRenderItemHeader(0);
        job.output = s.itemOutput[j];
        job.highWater = stats.highWater;
        job.outputCount = 0;
        job.viewCount = s.viewCount;
        job.jobIndex = j;
        job.jobCount = kVisibilityJobs;
        job.onlyForced = 0;
        // Each job gets its own copy of the views, since it sets reflector flags in them; these
        // are combined after the run.
        std::memcpy(static_cast<void*>(job.views), s.views, sizeof s.views);
    }
    if (!s.itemJobs[0].headers)
        return;
    RunJobs(&s.itemJobs[0], &s.itemJobs[1], kVisibilityItems);

    // A job that would overfill the visible list keeps what fits.
    for (const ItemVisibilityJob& job : s.itemJobs) {
        // visibleCount never exceeds kMaxVisibleItems, so the subtraction cannot wrap. With 10
        // places left and 25 results, the first 10 are kept.
        const uint32_t take = std::min(job.outputCount, kMaxVisibleItems - s.visibleCount);
        std::copy(job.output, job.output + take, s.visible + s.visibleCount);
        s.visibleCount += take;
        for (uint32_t v = 0; v < s.viewCount; ++v)
            s.views[v].reflectorFlags |= job.views[v].reflectorFlags;
    }

    s.unionMask[0] = s.unionMask[1] = 0;
    // The union counts only items seen by the first view. Without views the bit is 0 and every
    // item is passed over.
    const uint32_t view0 = s.viewCount > 0 ? s.views[0].viewBit : 0;
    for (uint32_t i = 0; i < s.visibleCount; ++i) {
        const RenderItemHeader& h = *s.visible[i];
        // An item that belongs to all sectors would set the whole mask and make the light test
        // below useless, so it is left out.
        if ((h.viewId & view0) == 0 || h.SectorSet() == ~0ull)
            continue;
        s.unionMask[0] |= h.SectorSet();
        s.unionMask[1] |= uint64_t(h.sectorWords[2]) | (uint64_t(h.sectorWords[3]) << 32);
    }
    const SectorSystem& sectors = GetSectorSystem();
    // These two sectors count even when no visible item lies in them; an index below 0 is ignored.
    for (const Sector* sector : {sectors.globalSector, sectors.referenceSector})
        if (sector && sector->index >= 0)
            s.unionMask[0] |= uint64_t(1) << (uint32_t(sector->index) & 63u);
    // No sector found means no restriction, so that lights are not all rejected.
    if (s.unionMask[0] == 0)
        s.unionMask[0] = s.unionMask[1] = ~0ull;
    s.visibleBuilt = true;
}

// Weights the channels 0.299, 0.587 and 0.114, which sum to 1: white at intensity 2 gives 2. The
// absolute values let negative lights count by their strength.
float Luminance(const Light& light)
{
    const float i = light.data.intensity;
    return 0.299f * std::fabs(light.data.colour.x * i) + 0.587f * std::fabs(light.data.colour.y * i) +
           0.114f * std::fabs(light.data.colour.z * i);
}

// Orders the lights from most to least important and stores each one's place in its rank. Lights
// past kMaxRankedLights are cut off by their place in the source list, before importance is known.
void RankLights()
{
    VisibilityState& s = State();
    Light* const* lights = s.ownLights ? s.lights : GetFrameLights();
    const uint32_t count = std::min(s.ownLights ? s.lightCount : GetFrameLightCount(), kMaxRankedLights);
    struct Keyed {
        uint32_t key;
        Light* light;
    };
    // Static scratch space, so this must not run on two threads at once.
    static Keyed keyed[kMaxRankedLights];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Light* light = lights[i];
        if (!light)
            continue;
        const float importance = std::fabs((light->range + light->data.innerRadius) * Luminance(*light));
        light->render.importance = importance;
        uint32_t bits;
        std::memcpy(&bits, &importance, sizeof bits);
        // The bits of non-negative floats sort like the numbers themselves. Shifted by 5 they stay
        // below 0x04000000, which leaves the top bits for the classes added below: 1.0f gives
        // 0x01FC0000.
        uint32_t key = bits >> 5;
        // The steps double, so a higher class outweighs all lower ones together: a textured light
        // at 0x40000000 comes before a directional shadow caster at 0x30000000 plus its
        // importance. All three with the largest importance still fit in 32 bits.
        if (light->type == kLightDirectional)
            key += 0x10000000u;
        if (light->flags & kLightCastsShadows)
            key += 0x20000000u;
        if (light->projTex && light->projTex->currentTexture)
            key += 0x40000000u;
        keyed[n++] = Keyed{key, light};
    }
    // Lights with equal keys may come out in either order, as std::sort is not stable.
    std::sort(keyed, keyed + n, [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    s.changedCount = 0;
    for (uint32_t i = 0; i < n; ++i) {
        s.ranked[i] = keyed[i].light;
        keyed[i].light->render.rank = i;
        // Collected in rank order, so the changed list is sorted by importance too.
        if (keyed[i].light->flags & kLightChanged)
            s.changed[s.changedCount++] = keyed[i].light;
    }
    s.rankedCount = n;
}

// Hands the instance headers to both jobs and joins their lists of level changes, the first job's
// before the second's.
void RunLod()
{
    VisibilityState& s = State();
    const uint32_t multi = MultiLodHeaderCount();
    const uint32_t single = SingleLodHeaderCount();
    for (uint32_t j = 0; j < kVisibilityJobs; ++j) {
        LodJob& job = s.lodJobs[j];
        job.headers = GetModelInstanceHeaders();
        // The two groups share one array, with the multi-level headers at the front and the
        // single-level ones filled in from the back, as BeginFrame shows.
        job.headerCount = std::min(multi + single, kModelInstanceHeaderCount);
        job.multiLodCount = multi;
        job.output = s.lodOutput[j];
        job.outputCount = 0;
        job.viewCount = s.viewCount;
        job.frame = CurrentFrame();
        job.jobIndex = j;
        job.jobCount = kVisibilityJobs;
        std::memcpy(static_cast<void*>(job.views), s.views, sizeof s.views);
    }
    RunJobs(&s.lodJobs[0], &s.lodJobs[1], kVisibilityLod);
    s.lodChangeCount = 0;
    for (const LodJob& job : s.lodJobs) {
        std::copy(job.output, job.output + job.outputCount, s.lodChanges + s.lodChangeCount);
        s.lodChangeCount += job.outputCount;
    }
}

// Submits the visible items afresh and sorts them relative to the first view's camera.
void RunSort()
{
    VisibilityState& s = State();
    ClearSubmittedList();
    for (uint32_t i = 0; i < s.visibleCount; ++i)
        SubmitRenderItemHeader(s.visible[i]);
    float camera[4] = {0, 0, 0, 1};
    // The fourth row of the camera-to-world matrix holds the camera's position. Without a view the
    // origin is used.
    if (s.viewCount > 0)
        std::memcpy(camera, s.views[0].viewToWorld.m[3], sizeof camera);
    RunSortTask(camera);
}

// Tells whether one of the lights stored on an item has changed, so that its lighting must be
// worked out again.
bool OnChangedList(const RenderItemHeader& h)
{
    const VisibilityState& s = State();
    const auto listed = [&](const Light* light) {
        // The flag is a cheap first test that spares most searches. The search is still needed,
        // because a flagged light cut off before ranking is not on the list.
        return light && (light->flags & kLightChanged) && std::find(s.changed, s.changed + s.changedCount, light) != s.changed + s.changedCount;
    };
    // The stored counts are held to the array sizes, so a count that is too large cannot read past
    // the end.
    for (uint32_t i = 0; i < h.shaderLightCount && i < kMaxShaderLights; ++i)
        if (listed(h.shaderLights[i]))
            return true;
    for (uint32_t i = 0; i < h.summedLightCount && i < kMaxSummedLights; ++i)
        if (listed(h.summedLights[i]))
            return true;
    return false;
}

// Picks the candidate lights and splits the visible items into those to light again and those that
// keep their lights. Needs the results of RunItemVisibility and RankLights from the same frame.
void PrepareLightLists()
{
    VisibilityState& s = State();
    LightJob& job = s.lightJobs[0];
    job = LightJob{};
    job.unionMask[0] = s.unionMask[0];
    job.unionMask[1] = s.unionMask[1];
    // The bit of the first view, the same that AddView gives to record 0; items seen only by other
    // views are skipped below.
    job.viewBits = 1;
    job.ranked = s.ranked;
    job.changed = s.changed;
    job.candidatesA = s.candidatesA;
    job.candidatesB = s.candidatesB;
    job.relight = s.relight;
    job.keep = s.keep;
    job.visible = s.visible;
    job.rankedCount = s.rankedCount;
    job.changedCount = s.changedCount;
    job.visibleCount = s.visibleCount;
    job.jobCount = kVisibilityJobs;
    job.maxShaderLights = s.maxShaderLights;
    // Candidates are taken in rank order, so when the list is full it is the least important
    // lights that are left out.
    for (uint32_t i = 0; i < s.rankedCount && job.countA < kMaxCandidateLights; ++i)
        if (s.ranked[i]->SectorSet() & s.unionMask[0])
            s.candidatesA[job.countA++] = s.ranked[i];
    for (uint32_t i = 0; i < s.changedCount && job.countB < kMaxCandidateLights; ++i)
        if (s.changed[i]->SectorSet() & s.unionMask[0])
            s.candidatesB[job.countB++] = s.changed[i];
    for (uint32_t i = 0; i < s.visibleCount; ++i) {
        RenderItemHeader* h = s.visible[i];
        if ((h->viewId & job.viewBits) == 0 || (h->itemFlags & kItemNoDynamicLighting) || h->flags == 0)
            continue;
        // The mark is cleared only when the item goes onto the relight list. An item skipped above
        // keeps it until a frame in which it qualifies.
        if (h->changed) {
            h->changed = 0;
            s.relight[job.relightCount++] = h;
        } else if (OnChangedList(*h)) {
            s.relight[job.relightCount++] = h;
        } else {
            s.keep[job.keepCount++] = h;
        }
    }
    // Copied only after all the lists and counts are complete. Both jobs see the same lists and
    // differ in jobIndex alone.
    s.lightJobs[1] = job;
    s.lightJobs[1].jobIndex = 1;
}

void RunLights()
{
    VisibilityState& s = State();
    PrepareLightLists();
    RunJobs(&s.lightJobs[0], &s.lightJobs[1], kVisibilityLights);
}

} // namespace

// Clears the view bits of the instance headers in use, from both ends of the array: multi-level
// headers from index 0 upwards and single-level ones from the last index downwards.
void GameVisibilitySystem::BeginFrame()
{
    ModelInstanceHeader* headers = GetModelInstanceHeaders();
    const uint32_t multi = std::min(MultiLodHeaderCount(), kModelInstanceHeaderCount);
    // Limited to what the front group leaves free, so that the two ranges never overlap.
    const uint32_t single = std::min(SingleLodHeaderCount(), kModelInstanceHeaderCount - multi);
    for (uint32_t i = 0; i < multi; ++i)
        headers[i].viewBits = 0;
    for (uint32_t i = 0; i < single; ++i)
        headers[kModelInstanceHeaderCount - 1 - i].viewBits = 0;
}

void GameVisibilitySystem::ResetViews()
{
    VisibilityState& s = State();
    std::memset(static_cast<void*>(s.views), 0, sizeof s.views);
    s.viewCount = 0;
}

// Adds a view to this frame's records and returns false when the view is null or the table is
// full. Matrices and sector masks are copied, so a camera moved after this call is not noticed
// until the view is added again.
bool GameVisibilitySystem::AddView(const View* view, bool keepAsMainMask, bool fadeView, bool lowestLod, uint32_t passMask,
                                   bool secondTest, float drawDistanceScale, uint32_t fadeSlot, uint32_t fadeClearBits,
                                   uint32_t fadeSetBits)
{
    VisibilityState& s = State();
    if (!view || s.viewCount >= kMaxVisibilityViews)
        return false;
    SetViewFadeSlotLookup(FadeSlotOfView);
    VisibilityView& r = s.views[s.viewCount];
    r = VisibilityView{};
    r.view = view;
    const VisibilityConfig& config = Config();
    // A scale of 1 with low detail on and the default settings gives 0.9.
    r.drawDistanceScale = float(double(drawDistanceScale) * (config.lowDetail != 0 ? config.drawDistanceLowDetail : config.drawDistance));
    if (view->currentSector) {
        SectorSystem& sectors = GetSectorSystem();
        // The visible mask belongs to the shared sector system, so it is copied into the record at
        // once, before the next view's update replaces it.
        ++sectors.visitStamp;
        UpdateVisibleSectors(view->camera, view->currentSector);
        r.sectors[0] = sectors.visibleMask[0];
        r.sectors[1] = sectors.visibleMask[1];
    } else {
        // A view that is in no known sector sees all of them instead of none.
        r.sectors[0] = r.sectors[1] = ~0ull;
    }
    if (keepAsMainMask) {
        s.mainViewMask[0] = r.sectors[0];
        s.mainViewMask[1] = r.sectors[1];
    }
    r.secondTest = secondTest;
    r.mainMask = keepAsMainMask;
    r.fade = fadeView;
    // A view with a shadow slot is drawn at its lowest detail while shadowLowDetail is on, and is
    // then not marked as the main view.
    const bool shadowView = s.shadowLowDetail && view->shadowSlot >= 0;
    if (lowestLod || shadowView)
        r.lowestLod = 1;
    else
        r.mainView = view == GetMainView();
    r.fadeSlot = fadeSlot & 3;
    r.fadeClearBits = fadeClearBits;
    r.fadeSetBits = fadeSetBits;
    // A mask of 0 asks for the draw-list bits of the view's passes.
    r.passMask = passMask ? passMask : view->passManager.DrawListBits();
    // Two bits are set aside for each view: the first three get 1, 4 and 16. A 32-bit mask
    // therefore has room for 16 views at most.
    r.viewBit = 1u << (2 * s.viewCount);
    r.worldToView = view->camera.view;
    r.viewToWorld = view->camera.cameraToWorld;
    r.worldToProjection = view->camera.viewProjection;
    r.lod = view->visibilityFlag;
    r.reflectorFlags = 0;
    // Raised last, so FindView does not return a record that is still being filled.
    ++s.viewCount;
    return true;
}

// The order matters: RunSort and RunLights read the visible list that RunItemVisibility builds,
// and RunLights also needs the ranking.
void GameVisibilitySystem::Update()
{
    VisibilityState& s = State();
    s.visibleCount = 0;
    s.lodChangeCount = 0;
    // Skipping still empties the visible list and the level changes, while the ranked lights and
    // the sector union keep their last values.
    if (s.skipFrames)
        return;
    RunItemVisibility();
    RankLights();
    RunLod();
    RunSort();
    RunLights();
}

// Applies the frame's level-of-detail results for a view about to be drawn. A view without a
// record changes nothing.
void GameVisibilitySystem::ActivateView(const View* view, uint8_t applyLod, uint8_t, int mode)
{
    if (!applyLod)
        return;
    if (const VisibilityView* record = FindView(view))
        ApplyLodResults(*record, mode);
}

// Unlike a removal, this takes effect at once; the instance is in the registered list on return.
void GameVisibilitySystem::QueueAddModelInstance(ModelInstance* instance)
{
    if (instance)
        State().registered.push_back(instance);
}

// An instance is queued at most once, because ProcessQueues frees every entry and a second one
// would free the same memory again.
void GameVisibilitySystem::QueueRemoveModelInstance(ModelInstance* instance)
{
    VisibilityState& s = State();
    if (instance && std::find(s.removals.begin(), s.removals.end(), instance) == s.removals.end())
        s.removals.push_back(instance);
}

// The light stays alive until ProcessQueues destroys and frees it, so the caller gives up
// ownership here.
void GameVisibilitySystem::QueueDestroyLight(Light* light)
{
    if (light)
        State().deferredLights.push_back(light);
}

// Carries out the deferred removals. Call it when nothing uses the queued instances and lights any
// more, as their memory is gone afterwards.
void GameVisibilitySystem::ProcessQueues()
{
    VisibilityState& s = State();
    const bool removed = !s.removals.empty() || !s.deferredLights.empty();
    for (ModelInstance* instance : s.removals) {
        // Both lists hold plain pointers, so the instance is taken out of them before it is freed.
        // All its entries go, even if it was registered more than once.
        s.registered.erase(std::remove(s.registered.begin(), s.registered.end(), instance), s.registered.end());
        s.lodFades.erase(std::remove(s.lodFades.begin(), s.lodFades.end(), instance), s.lodFades.end());
        FreeModelInstance(instance);
    }
    s.removals.clear();
    for (Light* light : s.deferredLights) {
        // The link is cut before Destroy, so that Destroy does not find the twin through it.
        light->twin = nullptr;
        light->Destroy();
        jov_free(light);
    }
    s.deferredLights.clear();
    // Render item headers point directly at lights. Clearing their light counts drops those
    // pointers, and the mark set with them has the items lit again.
    if (removed)
        ResetRenderItemFrameFlags();
}

uint8_t* GameVisibilitySystem::ResetRequestedFlag() { return &State().resetRequested; }

// Works out the sector membership of every registered instance anew, for use after the sectors
// themselves have changed.
void GameVisibilitySystem::RelocateModelInstances()
{
    for (ModelInstance* instance : State().registered)
        ModelInstance::UpdateSectorMembership(instance, true);
}

uint32_t GameVisibilitySystem::GetViewCount() { return State().viewCount; }

VisibilityView* GameVisibilitySystem::GetView(uint32_t index)
{
    VisibilityState& s = State();
    return index < s.viewCount ? &s.views[index] : nullptr;
}

// A null view gives null, as does one not added since the last ResetViews. When a view was added
// twice, the first record is returned.
VisibilityView* GameVisibilitySystem::FindView(const View* view)
{
    VisibilityState& s = State();
    for (uint32_t i = 0; view && i < s.viewCount; ++i)
        if (s.views[i].view == view)
            return &s.views[i];
    return nullptr;
}

uint32_t GameVisibilitySystem::GetVisibleCount() { return State().visibleCount; }
RenderItemHeader* const* GameVisibilitySystem::GetVisibleList() { return State().visible; }
const uint64_t* GameVisibilitySystem::GetUnionMask() { return State().unionMask; }
const uint64_t* GameVisibilitySystem::GetMainViewMask() { return State().mainViewMask; }
uint32_t GameVisibilitySystem::GetRankedLightCount() { return State().rankedCount; }
Light* const* GameVisibilitySystem::GetRankedLights() { return State().ranked; }
uint32_t GameVisibilitySystem::GetLodChangeCount() { return State().lodChangeCount; }
const LodChangeEntry* GameVisibilitySystem::GetLodChanges() { return State().lodChanges; }
const std::vector<ModelInstance*>& GameVisibilitySystem::GetLodFadeList() { return State().lodFades; }
bool GameVisibilitySystem::IsVisibleListBuilt() { return State().visibleBuilt; }
void GameVisibilitySystem::ClearVisibleListBuilt() { State().visibleBuilt = false; }

// Keeps the pointer and copies nothing, so the array must stay valid for each later Update.
// Passing null goes back to the frame's own light list.
void GameVisibilitySystem::SetLights(Light* const* lights, uint32_t count)
{
    VisibilityState& s = State();
    s.lights = lights;
    s.lightCount = count;
    s.ownLights = lights != nullptr;
}

// Held to the size of an item's light array; asking for more gives kMaxShaderLights.
void GameVisibilitySystem::SetMaxShaderLights(uint32_t count) { State().maxShaderLights = std::min(count, kMaxShaderLights); }
uint32_t GameVisibilitySystem::GetMaxShaderLights() { return State().maxShaderLights; }
void GameVisibilitySystem::SetShadowLowDetail(bool on) { State().shadowLowDetail = on; }

void GameVisibilitySystem::SetConfig(const VisibilityConfig& config)
{
    VisibilityState& s = State();
    s.config = config;
    // Stops Config from reading the stored settings over these values later.
    s.configRead = true;
}

void GameVisibilitySystem::SetSkipFrames(bool skip) { State().skipFrames = skip; }

// Gives write access to the list itself, whereas GetLodFadeList offers it for reading only.
std::vector<ModelInstance*>& LodFadeList()
{
    return State().lodFades;
}

const LodChangeEntry* LodChanges(uint32_t* count)
{
    *count = State().lodChangeCount;
    return State().lodChanges;
}

// Makes every item ever used, up to the pool's high-water mark, forget its lights and count as
// changed, so PrepareLightLists puts it on the relight list the next time it qualifies.
void ResetRenderItemFrameFlags()
{
    const uint32_t highWater = GetRenderItemPoolStats().highWater;
    for (uint32_t i = 0; i < highWater; ++i) {
        RenderItemHeader* h = GetRenderItemHeader(i);
        h->shaderLightCount = 0;
        h->summedLightCount = 0;
        h->changed = 1;
    }
}

// Gives the visible items back the flags saved for them. It must run before the next Update, which
// empties the list and so loses track of which items to restore.
void RestoreInstanceVisibilityFlags()
{
    VisibilityState& s = State();
    if (!s.visibleBuilt)
        return;
    // Cleared so that a second call in the same frame does nothing and cannot undo flags set in
    // between.
    s.visibleBuilt = false;
    for (uint32_t i = 0; i < s.visibleCount; ++i)
        s.visible[i]->flags = s.visible[i]->savedFlags;
}

uint32_t GetFreeRenderItemCount()
{
    return GetRenderItemPoolStats().freeCount;
}

} // namespace Morvek
