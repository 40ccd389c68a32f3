// The destruction manager's frame passes: the kit step inside the engine's
// load buffer with the proxy work before it and the contact summaries after
// it (collision messages, breakable hits, contact effects), the think, react
// and submit passes over the component lists, and the pre-step box test of
// the proxies against the active breakables.
#include "simulation/destruction/DMMManager.h"

#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMReporting.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/DMMSoundSystem.h"
#include "simulation/destruction/DMMSpatialIndex.h"

#include "DMMScene.h"

#include "engine/entity/LocationComp.h"
#include "platform/win32/Interlocked.h"

#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace Morvek {
namespace {

constexpr float kDMMMinStep = 1.1920929e-7f;       // the float epsilon: no step at or below it
constexpr int32_t kCollisionMessageFrames = 30;    // one collision message an object per this many frames
constexpr float kContactEffectSpeed = 5.0f;
constexpr uint32_t kMinOverlapBuffer = 0x100000;   // the box test needs more than 0xFFFFF bytes
constexpr float kMinThinkStep = 1e-5f;

// Goes from the tet through its object to the component stored as that object's user data. A null
// at any link gives null, so callers test the result before use.
DMMComp* CompOfTet(const Pixelux::Tet* tet)
{
    const Pixelux::Object* object = tet ? tet->GetObjectA() : nullptr;
    return object ? static_cast<DMMComp*>(object->GetUserData()) : nullptr;
}

// Reads the record that DMMMaterialMap hangs on the material as user data. 0 stands for no effect,
// and a null material or one without a record gives 0 as well.
uint32_t ImpactEffectOf(const Pixelux::Material* material)
{
    const auto* info = material ? static_cast<const DMMMaterialInfo*>(material->GetUserData()) : nullptr;
    return info ? info->mImpactEffect : 0u;
}

// Without a hook the count stays at 0, so the message spacing in ProcessContactMessages never
// moves forward.
uint32_t FrameCounter()
{
    const auto hook = GetDMMServices().frameCounter;
    return hook ? hook() : 0u;
}

} // namespace

bool DMMManager::HasDestructible(RenID ren) const { return FindComp(ren) != nullptr; }

float DMMManager::GetProgressPercent(RenID ren) const
{
    const DMMComp* comp = FindComp(ren);
    return comp ? float(comp->GetProgressPercent()) : 0.0f;
}

// A try-lock that does not wait: the count goes up, and only the caller that takes it from 0 to 1
// gets the pad. With the lock held, a second caller reads 2, puts it back to 1 and gets null, with
// its ticket left untouched. The holder gets a new ticket number to hand back on release.
void* DMMManager::AcquireScratchpad(int32_t* ticket)
{
    if (InterlockedIncrement(reinterpret_cast<volatile LONG*>(&mScratchpadLock)) != 1) {
        InterlockedDecrement(reinterpret_cast<volatile LONG*>(&mScratchpadLock));
        return nullptr;
    }
    ++mScratchpadTicket;
    if (ticket)
        *ticket = mScratchpadTicket;
    return mScratchpad;
}

// A ticket from an earlier acquire no longer matches and leaves the lock alone. Call it once per
// successful acquire, because the ticket stays current until the next one.
void DMMManager::ReleaseScratchpad(int32_t ticket)
{
    if (ticket == mScratchpadTicket)
        InterlockedDecrement(reinterpret_cast<volatile LONG*>(&mScratchpadLock));
}

void DMMManager::TriggerEffect(uint32_t effect, const VintraMath::Mat44& world)
{
    if (const auto trigger = GetDMMServices().triggerEffect)
        trigger(effect, world);
}

// Starts an effect only if no remembered one stands too near. False means the list is full or the
// place is taken; true means the spacing test passed, even if no hook is set or nothing started.
// An effect takes a slot only when the hook returns a handle, and Think frees the slots of those
// that have ended.
bool DMMManager::TriggerSpacedEffect(uint32_t effect, float minDistanceSquared, const VintraMath::Mat44& world)
{
    if (mContactEffectCount > kMaxContactEffects - 1)
        return false;
    const auto trigger = GetDMMServices().triggerEffect;
    for (int i = 0; i < mContactEffectCount; ++i) {
        const VintraMath::Vec4& p = mContactEffectPlaces[i];
        const float dx = p.x - world.m[3][0], dy = p.y - world.m[3][1], dz = p.z - world.m[3][2];
        // Both sides are squared, so a spacing of 2 units is passed as 4. An effect 1 unit away
        // refuses the new one (4 > 1), one exactly 2 units away does not (4 > 4 is false).
        if (minDistanceSquared > dx * dx + dy * dy + dz * dz)
            return false;
    }
    void* started = trigger ? trigger(effect, world) : nullptr;
    // The count is tested again after the hook has run, so the bound holds at the moment of the
    // write.
    if (started && mContactEffectCount <= kMaxContactEffects - 1) {
        mContactEffectPlaces[mContactEffectCount] = {world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
        mContactEffects[mContactEffectCount++] = started;
    }
    return true;
}

// The plain range loop relies on SyncTetProxies leaving the active list as it is; passes that may
// change a list walk it with indexAfter.
void DMMManager::PrePhysics()
{
    for (DMMComp* comp : mActiveBreakables)
        if (comp->HasFlags(kDMMInView))
            comp->SyncTetProxies();
}

void DMMManager::Step(float dt, void* scratch, uint32_t size)
{
    static JovProfileZone zoneRecord{"DMMManager::Step"};
    JovProfileScope zone(3, &zoneRecord);
    // Written as a negated comparison so that a NaN dt, for which every comparison is false, is
    // turned away together with zero and negative steps.
    if (!mScene || !mKit || !(dt > kDMMMinStep))
        return;
    // The proxy work and the kit use the same buffer one after the other, so nothing PreStep puts
    // there may be needed once mScene->Step starts. The overlap results are copied into the sort
    // nodes for that reason.
    PreStep(dt, scratch, size);
    mAllocName = "DMM:Step";
    mScene->Step(dt, scratch, size);
    mAllocName = "DMM:PostStep";
    PostStep(dt);
}

void DMMManager::PreStep(float dt, void* scratch, uint32_t size)
{
    UpdateProxyOverlaps(scratch, size);
    int32_t ticket = 0;
    // The pad may be null when another caller holds it, while the size passed on stays the full
    // one, so the proxy updates have to go by the pointer.
    void* pad = AcquireScratchpad(&ticket);
    UpdateActiveProxies(dt, pad, uint32_t(kDMMScratchpadSize));
    // With no pad there is no lock held here, and a release would take away another holder's
    // count.
    if (pad && ticket == mScratchpadTicket)
        ReleaseScratchpad(ticket);
}

void DMMManager::UpdateActiveProxies(float dt, void* scratchpad, uint32_t size)
{
    // A proxy may fall asleep and leave nothing of the list: walk by owner.
    for (size_t i = 0; i < mActiveProxies.size();) {
        DMMComp* comp = mActiveProxies[i];
        // Read before the update, because the proxy may have left the list afterwards; indexAfter
        // then finds the next position from the id and not from the old index.
        const RenID owner = comp->mRenID;
        if (comp->HasFlags(kDMMCharacterProxy))
            comp->UpdateActiveCharacterProxy(dt, scratchpad, size);
        else
            comp->UpdateActiveObjectProxy(dt, scratchpad, size);
        i = mActiveProxies.indexAfter(owner);
    }
}

// Walks the full contact report and acts on pairs of one proxy and one breakable: it tries to
// break the proxy's object, sends the collision and notes the contact on the proxy. Pairs of two
// proxies or two breakables are skipped.
void DMMManager::ProcessProxyContacts(float dt)
{
    if (!(dt > 0.0f || std::isnan(dt)) || !mFullReport)
        return;
    const DMMServices& services = GetDMMServices();
    // A proxy of a physics body against a breakable that takes proxy contacts.
    const auto usable = [](const DMMComp* proxy, const DMMComp* other) {
        // Either of the two mask bits is enough to refuse the contact: 0x10 alone fails, 0x4
        // passes.
        return proxy->IsProxyKind() && !other->IsProxyKind() && !(other->mCollisionMask & (0x2 | 0x10)) &&
               proxy->mPhysicsComp && !proxy->HasFlags(kDMMCharacterProxy);
    };
    for (int i = 0; i < mFullReportCount; ++i) {
        const Pixelux::CONTACT& record = mFullReport[i];
        DMMComp* first = CompOfTet(record.tetA);
        DMMComp* second = CompOfTet(record.tetB);
        if (!first || !second)
            continue;
        DMMComp* proxy = nullptr;
        DMMComp* breakable = nullptr;
        // Tells NoteProxyContact which tet of the record belongs to the proxy: 0 for tetA, 1 for
        // tetB.
        int side = 0;
        // When the first side is a proxy the pair can't work the other way round, since usable
        // wants a partner that is no proxy, so a failed test ends the record here.
        if (first->IsProxyKind()) {
            if (!usable(first, second))
                continue;
            proxy = first, breakable = second, side = 0;
        } else if (usable(second, first)) {
            proxy = second, breakable = first, side = 1;
        } else {
            continue;
        }
        // A negative normal velocity counts as an impact: -3 tries to break with 3 and sends 3. A
        // value of +2 tries no break, but the collision is still sent, with -2.
        const float v = record.normalVelocity;
        if (v < 0.0f && services.tryBreak)
            services.tryBreak(proxy->mRenID, -v);
        if (services.sendCollision) {
            const VintraMath::Vec4* at = proxy->mRen ? RenRecordGetPosition(proxy->mRen) : nullptr;
            services.sendCollision(proxy->mRenID, breakable->mRenID, at ? *at : VintraMath::Vec4(0, 0, 0, 1), -v);
        }
        proxy->NoteProxyContact(&record, side, dt, breakable->mRenID, breakable);
    }
}

// Each report is fetched before the pass that reads it, and the sound update needs the summaries,
// so the release comes last. Releasing also clears the pointers and counts, without which the next
// step's fetches would return at once and keep the old contacts.
void DMMManager::PostStep(float dt)
{
    FetchContacts();
    ProcessContactMessages();
    FetchFullReport();
    ProcessProxyContacts(dt);
    DMMSoundSystem::Instance().Update(mContacts, mContactCount);
    ReleaseReports();
}

void DMMManager::FetchContacts()
{
    if (mContactCount != 0 || mContacts != nullptr || !mScene)
        return;
    // Starts at -1 and is clamped below, so a count that is left unset or comes back negative
    // reads as an empty list.
    int count = -1;
    mContacts = mScene->GetContacts(&count);
    mContactCount = std::max(count, 0);
    if (mContacts && mContactCount)
        DMMReporting::Reports::Instance().ReportContactSummaries(mContacts, uint32_t(mContactCount));
}

// Like FetchContacts, does nothing while a report is still held. A report with no entries keeps
// its pointer, so that ReleaseReports can hand it back.
void DMMManager::FetchFullReport()
{
    if (mFullReportCount != 0 || mFullReport != nullptr || !mScene)
        return;
    int count = -1;
    mFullReport = mScene->GetFullReport(&count);
    mFullReportCount = std::max(count, 0);
    if (mFullReport && mFullReportCount)
        DMMReporting::Reports::Instance().ReportFull_Contacts({mFullReport, uint32_t(mFullReportCount)});
}

void DMMManager::ReleaseReports()
{
    // Reports was handed these arrays in the fetches, so it is reset before they go back to the
    // scene.
    DMMReporting::Reports::Instance().Reset(false);
    if (mContacts) {
        if (mScene)
            mScene->ReleaseContacts(mContacts);
        mContacts = nullptr;
    }
    mContactCount = 0;
    if (mFullReport) {
        if (mScene)
            mScene->ReleaseFullReport(mFullReport);
        mFullReport = nullptr;
    }
    mFullReportCount = 0;
}

// Sends break tries and collision messages for the summaries, thinned out per component. A pair
// goes through when at least one side is due, and then both sides get their messages.
void DMMManager::ProcessContactMessages()
{
    if (!mScene || mContactCount == 0 || !mContacts)
        return;
    const DMMServices& services = GetDMMServices();
    const int32_t frame = int32_t(FrameCounter());
    for (int i = 0; i < mContactCount; ++i) {
        const Pixelux::ContactSummary& summary = mContacts[i];
        DMMComp* a = CompOfTet(summary.tetA);
        DMMComp* b = CompOfTet(summary.tetB);
        bool fresh = false;
        // A component last stamped at frame 100 is still held back at 130 (30 > 30 is false) and
        // due at 131. Only the sides that are due get a new stamp, and the loop looks at both
        // before deciding.
        for (DMMComp* side : {a, b})
            if (side && frame - side->mLastCollisionFrame > kCollisionMessageFrames) {
                side->mLastCollisionFrame = frame;
                fresh = true;
            }
        if (!fresh)
            continue;
        TriggerContactEffects();
        // Read again after the effect hook has run. A pair with a missing side, or with one
        // component on both sides, gets no message although its stamp is already set.
        a = CompOfTet(summary.tetA);
        b = CompOfTet(summary.tetB);
        if (!a || !b || a == b)
            continue;
        // The break try needs a positive mean speed; the collision messages below go out at any
        // speed.
        if (summary.meanSpeed > 0.0f && services.tryBreak) {
            services.tryBreak(a->mRenID, summary.meanSpeed);
            services.tryBreak(b->mRenID, summary.meanSpeed);
        }
        if (services.sendCollision) {
            const VintraMath::Vec4 point{summary.position.x, summary.position.y, summary.position.z, 1.0f};
            services.sendCollision(a->mRenID, b->mRenID, point, summary.meanSpeed);
            services.sendCollision(b->mRenID, a->mRenID, point, summary.meanSpeed);
        }
    }
}

// Looks for the first summary that qualifies, plays the impact effects of its two materials at the
// contact point and stops, so one call starts two effects at most.
void DMMManager::TriggerContactEffects()
{
    VintraMath::Mat44 world = VintraMath::Mat44::Identity();
    for (int i = 0; i < mContactCount; ++i) {
        const Pixelux::ContactSummary& summary = mContacts[i];
        if (!summary.materialA && !summary.materialB)
            continue;
        // A speed of exactly 5 passes, 4.9 does not. Contacts within one material are silent,
        // while one missing material is allowed and simply adds no effect.
        if (summary.maxSpeed < kContactEffectSpeed || summary.count == 0 || summary.materialA == summary.materialB)
            continue;
        const uint32_t effects[2] = {ImpactEffectOf(summary.materialA), ImpactEffectOf(summary.materialB)};
        if (effects[0] == 0 && effects[1] == 0)
            continue;
        world.m[3][0] = summary.position.x;
        world.m[3][1] = summary.position.y;
        world.m[3][2] = summary.position.z;
        for (const uint32_t effect : effects)
            if (effect)
                TriggerEffect(effect, world);
        return;
    }
}

void DMMManager::Think()
{
    // A frame time below the limit skips everything here, streaming and the clean-up of ended
    // effects included.
    if (DMMFrameTime() < kMinThinkStep)
        return;
    if (!mStreamingPaused)
        UpdateStreaming();
    // Think may change the active list, so the walk goes on from the owner's id, as in
    // UpdateActiveProxies.
    for (size_t i = 0; i < mActiveBreakables.size();) {
        DMMComp* comp = mActiveBreakables[i];
        const RenID owner = comp->mRenID;
        comp->Think();
        i = mActiveBreakables.indexAfter(owner);
    }
    for (size_t i = 0; i < mActiveProxies.size();) {
        DMMComp* comp = mActiveProxies[i];
        const RenID owner = comp->mRenID;
        if (!comp->HasFlags(kDMMCharacterProxy))
            comp->UpdateProxyTakeover();
        i = mActiveProxies.indexAfter(owner);
    }
    // Packs the effects still running to the front, place and handle together. With three effects
    // of which the second has ended, the third moves to slot 1 and slot 2 is cleared. Without the
    // hook none counts as running and the list empties.
    const auto running = GetDMMServices().effectRunning;
    int kept = 0;
    for (int i = 0; i < mContactEffectCount; ++i)
        if (running && running(mContactEffects[i])) {
            mContactEffectPlaces[kept] = mContactEffectPlaces[i];
            mContactEffects[kept++] = mContactEffects[i];
        }
    for (int i = kept; i < mContactEffectCount; ++i)
        mContactEffects[i] = nullptr;
    mContactEffectCount = kept;
    DMMResortSpatialIndex();
}

void DMMManager::React()
{
    // Leaving the world takes a component out of the active list: collect first.
    std::vector<DMMComp*> expired;
    for (DMMComp* comp : mActiveBreakables)
        if (comp->React())
            expired.push_back(comp);
    // The record is looked up by id, and a component that has none is passed over.
    for (DMMComp* comp : expired)
        if (Ren* ren = RenGetRecord(comp->mRenID))
            RenRemoveFromWorld(ren);
    for (size_t i = 0; i < mActiveProxies.size();) {
        DMMComp* comp = mActiveProxies[i];
        const RenID owner = comp->mRenID;
        comp->ReactProxy();
        i = mActiveProxies.indexAfter(owner);
    }
}

// Clears the hide flag on every listed model instance first and sets it again below only for
// intact breakables in view. An instance thus shows again by itself once its breakable is damaged
// or out of view.
void DMMManager::Submit()
{
    static JovProfileZone zoneRecord{"DMMManager::Submit"};
    JovProfileScope zone(3, &zoneRecord);
    // The sector instances a destructible stands in are drawn by it while it is intact.
    for (const DMMCompList* list : {&mBreakableComps, &mStaticComps})
        for (DMMComp* comp : *list)
            if (comp->mModelInstance)
                comp->mModelInstance->flags &= ~kDMMInstanceHideFlag;

    const size_t dirty = mDirtyBreakables.size();
    // The live size is tested as well as the starting one, so a list that shrinks during the loop
    // is not read past its end.
    for (size_t i = 0; i < dirty && i < mDirtyBreakables.size(); ++i) {
        DMMComp* comp = mDirtyBreakables[i];
        // Textures are kept for a model whose flag is set or that has taken damage, but never for
        // one removed from the world.
        const bool keep = (comp->GetModelTetTextureFlag() != 0 || comp->GetProgressPercent() > 0) &&
                          !comp->HasFlags(kDMMRemovedFromWorld);
        comp->ReleaseTetTextures(keep);
        // The flag goes together with the list entry, as the list is emptied after the loop.
        comp->mFlags &= ~kDMMListedDirty;
        if (comp->mFlags2 & kDMM2DestroyAfterRefresh)
            RenDestroyDeferred(comp->mRenID);
    }
    mDirtyBreakables.clear();

    for (size_t i = 0; i < mActiveBreakables.size();) {
        DMMComp* comp = mActiveBreakables[i];
        const RenID owner = comp->mRenID;
        if (comp->HasFlags(kDMMInView)) {
            if (comp->mModelInstance && comp->GetProgressPercent() <= 0)
                comp->mModelInstance->flags |= kDMMInstanceHideFlag;
            comp->Submit();
        }
        i = mActiveBreakables.indexAfter(owner);
    }
    mFrameStatMax = std::max(mFrameStatMax, mFrameStat);
    mFrameTotal = 0;
}

// Tests every proxy's world box against the active breakables outside kDMMGroup2 and writes a yes
// or no into the proxy's sort nodes. An early return leaves the overlap bits as they were.
void DMMManager::UpdateProxyOverlaps(void* buffer, uint32_t size)
{
    const DMMSpatialIndexState& index = DMMSpatialIndex();
    if (!buffer || !index.head[0] || !index.head[1] || size < kMinOverlapBuffer)
        return;
    struct Box {
        float min[4];
        float max[4];
    };
    static_assert(sizeof(Box) == 32);
    // Proxies, then breakables, then one result word a proxy (16 bytes); a
    // buffer too small for all of them leaves the proxies past it with the
    // overlap bits they had.
    const size_t proxyCount = mActiveProxies.size();
    size_t breakables = 0;
    for (const DMMComp* comp : mActiveBreakables)
        breakables += !comp->HasFlags(kDMMGroup2);
    const size_t room = size / 32;
    // Breakables claim room first and proxies share the rest at 48 bytes each. With 0x100000 bytes
    // and 1000 breakables, 1016576 bytes remain, enough for 21178 proxies; 32768 breakables would
    // leave room for none.
    const size_t boxes = std::min(breakables, room);
    const size_t proxies = std::min(proxyCount, (size - boxes * 32) / (32 + 16));
    auto* proxyBoxes = static_cast<Box*>(buffer);
    Box* breakableBoxes = proxyBoxes + proxies;
    auto* results = reinterpret_cast<uint32_t*>(breakableBoxes + boxes);
    auto store = [](Box& box, const DMMComp* comp) {
        const float lo[4] = {comp->mWorldBox.min.x, comp->mWorldBox.min.y, comp->mWorldBox.min.z, comp->mWorldBox.min.w};
        const float hi[4] = {comp->mWorldBox.max.x, comp->mWorldBox.max.y, comp->mWorldBox.max.z, comp->mWorldBox.max.w};
        std::memcpy(box.min, lo, sizeof lo);
        std::memcpy(box.max, hi, sizeof hi);
    };
    for (size_t p = 0; p < proxies; ++p)
        store(proxyBoxes[p], mActiveProxies[p]);
    size_t b = 0;
    for (const DMMComp* comp : mActiveBreakables)
        if (!comp->HasFlags(kDMMGroup2) && b < boxes)
            store(breakableBoxes[b++], comp);
    for (size_t p = 0; p < proxies; ++p) {
        const Box& box = proxyBoxes[p];
        uint32_t hit = 0;
        for (size_t k = 0; k < boxes && !hit; ++k) {
            const Box& other = breakableBoxes[k];
            bool overlaps = true;
            // The comparisons are strict, so boxes that only touch don't overlap: a max of 2
            // against a min of 2 fails. All three axes must pass; the copied w values are not
            // tested.
            for (int axis = 0; axis < 3; ++axis)
                overlaps = overlaps && other.min[axis] < box.max[axis] && box.min[axis] < other.max[axis];
            hit = overlaps;
        }
        // Only the first of each proxy's four words is used: proxy 3 writes word 12, at byte 48 of
        // the results.
        results[4 * p] = hit;
    }
    for (size_t p = 0; p < proxies; ++p) {
        DMMComp* comp = mActiveProxies[p];
        // All sort nodes of a proxy get the same answer, and their other flag bits stay. The proxy
        // list must not change between filling the boxes and this loop, because p is the only link
        // between them.
        for (DMMAxisSortNode& node : comp->mSortNodes)
            node.flags = results[4 * p] ? (node.flags | kDMMSortOverlapBits) : (node.flags & ~kDMMSortOverlapBits);
    }
}

} // namespace Morvek
