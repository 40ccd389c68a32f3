/*
 * Does one job's share of the visibility work: which views see each item, which lights reach it,
 * and which level of detail a model needs. Main unpacks the parameters and Run picks the work by
 * kind. Item visibility writes view bits into the items and ORs them into their owners' viewBits,
 * which SelectLod then reads, so it has to run first for those bits to count. The light work
 * either rebuilds an item's light lists or merges further lights into them. Jobs divide their
 * input by jobIndex and jobCount, so jobCount must not be 0.
 */
#include "JovTech/System/MorvekRenderer/Visibility/VisibilitySystemTask.h"

#include "JovTech/System/MorvekRenderer/Scene/Frustum.h"
#include "JovTech/System/MorvekRenderer/Scene/Light.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

constexpr uint32_t kFadingLists = 0x11;         // only opaque and blended items fade
constexpr uint32_t kNeverFadingLists = 0x617C80;
constexpr uint32_t kLightEnabledMask = 0x11;    // enabled, and not the disabling bit
constexpr uint32_t kLightSummed = 0x20;
constexpr uint32_t kLightCategoryMask = 0xC0;
constexpr uint32_t kLightCategory80 = 0x80;

// An item's box in the world: three axes with a half size each, and a centre.
struct WorldBox {
    float axis[3][3];
    float half[3];
    float centre[3];
};

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The local box under the world matrix: the matrix's rows carry the scale.
WorldBox BoxUnderMatrix(const RenderItemHeader& h)
{
    WorldBox b;
    const float l[3] = {h.boundCentre.x, h.boundCentre.y, h.boundCentre.z};
    const float e[3] = {h.halfExtents.x, h.halfExtents.y, h.halfExtents.z};
    for (int i = 0; i < 3; ++i) {
        // The rows are not normalised, so a half size here is in local units: a row (2, 0, 0) with
        // half size 3 reaches 6 in the world.
        for (int k = 0; k < 3; ++k)
            b.axis[i][k] = h.world.m[i][k];
        b.half[i] = e[i];
    }
    for (int k = 0; k < 3; ++k)
        b.centre[k] = l[0] * h.world.m[0][k] + l[1] * h.world.m[1][k] + l[2] * h.world.m[2][k] + h.world.m[3][k];
    return b;
}

// The light test's box: in the matrix's own axes with the local box flag,
// else with unit axes and the scale moved into the half sizes.
WorldBox LightBox(const RenderItemHeader& h)
{
    // The matrix is used as it stands, so the range test in LightTouchesBox gets true distances
    // only if its rows are unit length.
    if (h.unscaled)
        return BoxUnderMatrix(h);
    WorldBox b;
    const float scale[3] = {h.scale.x, h.scale.y, h.scale.z};
    const float e[3] = {h.halfExtents.x, h.halfExtents.y, h.halfExtents.z};
    for (int i = 0; i < 3; ++i) {
        // Dividing a row by its scale leaves a unit axis: row (2, 0, 0) with scale 2 becomes (1,
        // 0, 0), and a half size of 3 becomes 6. A scale of 0 gives r = 0, which flattens the box
        // along that axis instead of dividing by zero.
        float r = scale[i] != 0.0f ? 1.0f / scale[i] : 0.0f;
        r = r * (2.0f - scale[i] * r);   // one refinement step
        for (int k = 0; k < 3; ++k)
            b.axis[i][k] = h.world.m[i][k] * r;
        b.half[i] = e[i] * scale[i];
    }
    const float l[3] = {h.boundCentre.x, h.boundCentre.y, h.boundCentre.z};
    for (int k = 0; k < 3; ++k)
        b.centre[k] = h.world.m[3][k] + l[0] * b.axis[0][k] + l[1] * b.axis[1][k] + l[2] * b.axis[2][k];
    return b;
}

bool AnyLane(const VintraMath::V4& mask)
{
    return (mask.Bits(0) | mask.Bits(1) | mask.Bits(2) | mask.Bits(3)) != 0;
}

bool SharesSector(const uint64_t a[2], const uint32_t words[4])
{
    // Just the first 64 sectors are compared: words[0] holds bits 0 to 31 and words[1] bits 32 to
    // 63.
    const uint64_t set = uint64_t(words[0]) | (uint64_t(words[1]) << 32);
    return (a[0] & set) != 0;
}

uint64_t LightSectors(const Light& light)
{
    return light.SectorSet();
}

uint64_t ItemLightGroups(const RenderItemHeader& h)
{
    return uint64_t(h.lightGroupMask[0]) | (uint64_t(h.lightGroupMask[1]) << 32);
}

// The cheap bit tests, run before any box geometry; a light must pass all of them. An empty sector
// set or an empty group mask on either side shares no bit, so that pair is refused.
bool PassesCommonTests(const RenderItemHeader& item, const Light& light, uint64_t searchMask)
{
    if ((LightSectors(light) & searchMask) == 0)
        return false;
    if ((light.flags & kLightEnabledMask) != kLightEnabled)
        return false;
    const uint64_t groups = uint64_t(light.mask[0]) | (uint64_t(light.mask[1]) << 32);
    if ((groups & ItemLightGroups(item)) == 0)
        return false;
    return !((light.flags & kLightCategoryMask) == kLightCategory80 && (item.itemFlags & kItemNoCategory80Lights));
}

// Collects the candidates of one item from a light list, in list order.
void GatherLights(const RenderItemHeader& item, Light* const* lights, uint32_t count, uint64_t searchMask,
                  uint32_t maxShader, Light** shader, uint32_t* shaderCount, Light** summed, uint32_t* summedCount)
{
    // Both counts must start at 0. A full list takes no more lights, so the earlier ones in the
    // list win, and the loop ends early only when both lists are full.
    for (uint32_t i = 0; i < count; ++i) {
        if (*shaderCount >= maxShader && *summedCount >= kMaxSummedLights)
            break;
        const Light& light = *lights[i];
        if (!PassesCommonTests(item, light, searchMask))
            continue;
        if (light.flags & kLightSummed) {
            // The box test comes last because it costs the most; a full list skips it.
            if (*summedCount < kMaxSummedLights && VisibilitySystemTask::LightTouchesBox(item, light))
                summed[(*summedCount)++] = lights[i];
        } else if (*shaderCount < maxShader && VisibilitySystemTask::LightTouchesBox(item, light)) {
            shader[(*shaderCount)++] = lights[i];
        }
    }
}

// Current lights and candidates by rank, the current one first on equal ranks.
uint32_t MergeLightsByRank(Light* const* current, uint32_t currentCount, Light* const* candidates, uint32_t candidateCount,
                           uint32_t limit, Light** out)
{
    // Both inputs must already be in ascending rank, and out must not overlap current. With
    // current ranks 1 and 4, candidates 2 and 4 and a limit of 3, the result is 1, 2 and the
    // current 4; the candidate 4 is cut off.
    uint32_t a = 0, b = 0, n = 0;
    while (n < limit && (a < currentCount || b < candidateCount)) {
        if (b >= candidateCount || (a < currentCount && current[a]->render.rank <= candidates[b]->render.rank))
            out[n++] = current[a++];
        else
            out[n++] = candidates[b++];
    }
    return n;
}

uint64_t SearchMask(const RenderItemHeader& item, bool withBakedChannel)
{
    uint64_t mask = item.SectorSet();
    // A tag of 64 or more adds nothing, which keeps the shift within the 64-bit mask. A tag of 5
    // adds bit 5.
    if (withBakedChannel && item.sectorTag != 0xFF && item.sectorTag < 64)
        mask |= uint64_t(1) << item.sectorTag;
    return mask;
}

ModelInstanceHeader* HeaderAt(const LodJob& job, uint32_t i)
{
    // The pool fills from both ends. With multiLodCount 3, index 2 is headers[2], index 3 is the
    // last header of the pool and index 4 the one before it.
    return i < job.multiLodCount ? &job.headers[i] : &job.headers[kModelInstanceHeaderCount - 1 - (i - job.multiLodCount)];
}

// View bits sit two apart because ItemVisibility uses the bit above each for its second test. Bits
// 1, 4 and 16 give shifts 0, 4 and 8; a value that is no view bit also gives 0, so callers pass a
// single view's bit.
uint32_t ShiftOf(uint32_t viewBit)
{
    // View bit 1 << 2k gives the nibble at 4k.
    for (uint32_t k = 0; k < kMaxVisibilityViews; ++k)
        if (viewBit == (1u << (2 * k)))
            return 4 * k;
    return 0;
}

} // namespace

void VisibilitySystemTask::Main(uintptr_t* parameters)
{
    // The first parameter is the job's address and the second its kind.
    Run(reinterpret_cast<void*>(parameters[0]), uint32_t(parameters[1]));
}

void VisibilitySystemTask::Run(void* job, uint32_t kind)
{
    if (!job)
        return;
    // The casts rely on kind matching the real type of the job. An unknown kind does nothing.
    switch (kind) {
    case kVisibilityItems: ItemVisibility(*static_cast<ItemVisibilityJob*>(job)); break;
    case kVisibilityLights:
        // The two calls work on different item lists of the same job: relight gets new light
        // lists, keep has lights merged into the old ones.
        AssignLights(*static_cast<LightJob*>(job));
        MergeChangedLights(*static_cast<LightJob*>(job));
        break;
    case kVisibilityLod: SelectLod(*static_cast<LodJob*>(job)); break;
    default: break;
    }
}

uint32_t VisibilitySystemTask::ComputeFade(const RenderItemHeader& item, const VisibilityView& view, const float reference[3],
                                           bool* changed)
{
    *changed = false;
    // The early exits report full fade and leave changed false, even for an item whose own alpha
    // is below 255.
    if ((item.flags & kFadingLists) == 0 || (item.flags & kNeverFadingLists) != 0)
        return 255;
    const float dx = item.worldPosition.x - reference[0];
    const float dy = item.worldPosition.y - reference[1];
    const float dz = item.worldPosition.z - reference[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float start = view.drawDistanceScale * item.fadeDistance;
    if (d <= start)
        return 255;
    // Falls in a straight line from 1 at start to 0 at the end of the scaled range. With scale 1,
    // fadeDistance 100, fadeRange 50 and a distance of 125, t is 0.5 and the fade 127. A range of
    // 0 makes t minus infinity past start, so the fade is 0.
    const float t = 1.0f - (d - start) / (view.drawDistanceScale * item.fadeRange);
    uint32_t fade;
    if (t < 0.0f)
        fade = 0;
    else if (!(t <= 1.0f))
        fade = 255;   // above 1, or not a number
    else
        fade = uint32_t(t * 255.0f);
    *changed = fade * item.alpha != 255u * 255u;
    return fade;
}

void VisibilitySystemTask::ApplyFade(RenderItemHeader& item, const VisibilityView& view, const float reference[3])
{
    bool changed = false;
    const uint32_t fade = ComputeFade(item, view, reference, &changed);
    // A fully opaque item that does not fade keeps its flags. One with a lower alpha goes on even
    // at fade 255, since it still has to change lists.
    if (item.alpha == 255 && !changed)
        return;
    // The mask keeps the slot within 0 to 3.
    item.displayBytes[view.fadeSlot & 3] = uint8_t(fade);
    // With fade 0 the cleared bits are not replaced, and ItemVisibility recognises a fully faded
    // item by that. The new flags are also what ComputeFade sees for the next fading view.
    item.flags &= ~view.fadeClearBits;
    if (fade != 0)
        item.flags |= view.fadeSetBits;
}

void VisibilitySystemTask::ItemVisibility(ItemVisibilityJob& job)
{
    job.outputCount = 0;
    // Clamped because fadeViews has a fixed size.
    const uint32_t viewCount = std::min(job.viewCount, kMaxVisibilityViews);
    uint32_t fadeViews[kMaxVisibilityViews];
    uint32_t fadeViewCount = 0;
    for (uint32_t v = 0; v < viewCount; ++v)
        if (job.views[v].fade)
            fadeViews[fadeViewCount++] = v;
    // Fading is measured from the position of view 0 for all fading views, whichever view the fade
    // belongs to.
    float reference[3] = {0, 0, 0};
    if (viewCount > 0)
        for (int k = 0; k < 3; ++k)
            reference[k] = job.views[0].viewToWorld.m[3][k];

    // Rounded up to whole batches, so the headers must be readable to the end of the last one: one
    // item more than a full batch gives two batches.
    const uint32_t end = (job.highWater + kVisibilityBatch - 1) / kVisibilityBatch * kVisibilityBatch;
    // Bits are collected over a run of items with the same owner, so the owner is written once per
    // run and not once per item.
    ModelInstanceHeader* groupOwner = nullptr;
    uint32_t groupBits = 0;
    // Batches are dealt out in turn: with three jobs, job 1 takes batches 1, 4, 7 and so on. The
    // output count is checked between batches, so a batch once begun is finished.
    for (uint32_t start = job.jobIndex * kVisibilityBatch; start < end && job.outputCount <= kVisibilityStopCount;
         start += kVisibilityBatch * job.jobCount) {
        RenderItemHeader* batch = job.headers + start;
        uint32_t oldBits[kVisibilityBatch];
        uint32_t batchLists = 0;
        uint64_t batchSectors = 0;
        uint32_t latestFrame = 0;
        for (uint32_t i = 0; i < kVisibilityBatch; ++i) {
            RenderItemHeader& h = batch[i];
            // The old bits are kept for the change test further down, and the flags are saved
            // before any fade alters them. The reset comes ahead of the skips so that hidden or
            // stale items do not keep last pass's view bits.
            oldBits[i] = h.viewId;
            h.lighting &= uint8_t(~kItemStateRunMark);
            h.viewId = 0;
            h.savedFlags = h.flags;
            if (h.itemFlags & kItemNotVisibleMask)
                continue;
            batchLists |= h.flags;
            batchSectors |= h.SectorSet();
            latestFrame = std::max(latestFrame, h.frameId);
        }
        if (latestFrame < job.frame)
            continue;   // nothing of the batch was submitted this frame

        for (uint32_t v = 0; v < viewCount; ++v) {
            VisibilityView& view = job.views[v];
            // The unions over the batch reject a view early. They prove only that some item might
            // match, so the same conditions are tested again per item.
            if ((view.sectors[0] & batchSectors) == 0 || (view.passMask & batchLists) == 0)
                continue;
            for (uint32_t i = 0; i < kVisibilityBatch; ++i) {
                RenderItemHeader& h = batch[i];
                if ((h.itemFlags & kItemNotVisibleMask) || h.frameId < job.frame || (h.flags & view.passMask) == 0 ||
                    !SharesSector(view.sectors, h.sectorWords))
                    continue;
                // The local box under the item's matrix against the view's frustum.
                const VintraMath::Vec4 box[2] = {h.boundCentre, h.halfExtents};
                const uint32_t bit = view.viewBit;
                bool touches;
                if (view.secondTest) {
                    VintraMath::V4 crossing;
                    touches = AnyLane(BoxVisibilityMasks(box, h.world, view.worldToProjection, &crossing));
                    // The bit above the view's own records that no lane of the second test
                    // reported a crossing.
                    if (!AnyLane(crossing))
                        h.viewId |= bit << 1;
                } else {
                    touches = AnyLane(BoxVisibleMask(box, h.world, view.worldToProjection));
                }
                // An item marked as always visible skips the frustum result, but it still had to
                // pass the sector, list and frame tests above.
                if (touches || (h.itemFlags & kItemAlwaysVisible)) {
                    h.viewId |= bit;
                    view.reflectorFlags |= h.lighting & kItemStateReflector;
                }
            }
        }

        for (uint32_t i = 0; i < kVisibilityBatch; ++i) {
            RenderItemHeader& h = batch[i];
            if (h.viewId == 0)
                continue;
            if (h.viewId != oldBits[i])
                h.changed = 1;
            const VintraMath::Vec4 centre = h.WorldCentre();
            // Must be stored before ApplyFade, because ComputeFade measures the distance from it.
            h.worldPosition = centre;
            for (uint32_t f = 0; f < fadeViewCount; ++f)
                ApplyFade(h, job.views[fadeViews[f]], reference);
            // The test on savedFlags spares items that were in no fading list to begin with.
            // Restoring the flags puts the item back in its lists for the next pass, which would
            // otherwise start from the cleared ones.
            if ((h.flags & kFadingLists) == 0 && (h.savedFlags & kFadingLists) != 0) {
                // Faded out of every list it was in: not drawn this frame.
                h.flags = h.savedFlags;
                continue;
            }
            // When the list is full the item is left out of it, yet its bits still reach the owner
            // below.
            if (job.outputCount < kVisibleListRoom)
                job.output[job.outputCount++] = &h;
            if (h.owner != groupOwner) {
                // OR is used because the same owner can turn up again in a later run.
                if (groupOwner)
                    groupOwner->viewBits |= groupBits;
                groupOwner = h.owner;
                groupBits = 0;
            }
            groupBits |= h.viewId;
        }
    }
    // The last run has no following owner to trigger its write.
    if (groupOwner)
        groupOwner->viewBits |= groupBits;
}

uint32_t VisibilitySystemTask::LodForView(const ModelInstanceHeader& header, const VisibilityView& view)
{
    float position[3];
    // For a static header the bounds centre is used directly as a world position; otherwise it is
    // carried through the world matrix. A locked static header returns level 0 before the view's
    // lowestLod is looked at.
    if (header.lodFlags & kLodStaticPosition) {
        if (header.lodLock)
            return 0;
        position[0] = header.boundsCentre.x;
        position[1] = header.boundsCentre.y;
        position[2] = header.boundsCentre.z;
    } else {
        const float c[3] = {header.boundsCentre.x, header.boundsCentre.y, header.boundsCentre.z};
        for (int k = 0; k < 3; ++k)
            position[k] = c[0] * header.world.m[0][k] + c[1] * header.world.m[1][k] + c[2] * header.world.m[2][k] +
                          header.world.m[3][k];
    }
    if (view.lowestLod)
        return header.lodCount > 0 ? header.lodCount - 1u : 0u;
    // The distance stays squared, so lodDistances must hold squares too. The level is the number
    // of thresholds reached, equality included: with 100, 400 and 900 and any others larger, a
    // distance of 25 gives 625 and so level 2.
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = view.viewToWorld.m[3][k] - position[k];
        d2 += d * d;
    }
    uint32_t level = 0;
    for (float threshold : header.lodDistances)
        if (threshold <= d2)
            ++level;
    return level;
}

void VisibilitySystemTask::SelectLod(LodJob& job)
{
    job.outputCount = 0;
    // The main view decides first; the view it displaces goes to the end.
    uint32_t order[kMaxVisibilityViews];
    uint32_t count = 0;
    const uint32_t viewCount = std::min(job.viewCount, kMaxVisibilityViews);
    for (uint32_t v = 0; v < viewCount; ++v)
        if (job.views[v].lod)
            order[count++] = v;
    // Starts at 1 because a main view in front is already in place. With views 0, 1, 2 and view 2
    // as the main one, the order becomes 2, 1, 0.
    for (uint32_t i = 1; i < count; ++i)
        if (job.views[order[i]].mainView) {
            std::swap(order[0], order[i]);
            break;
        }

    // The last job takes the remainder: 10 headers over 3 jobs give 3, 3 and 4.
    const uint32_t share = job.headerCount / job.jobCount;
    const uint32_t first = share * job.jobIndex;
    const uint32_t last = job.jobIndex + 1 == job.jobCount ? job.headerCount : first + share;
    for (uint32_t i = first; i < last && job.outputCount < kMaxLodChanges; ++i) {
        ModelInstanceHeader* header = HeaderAt(job, i);
        // A header that no view saw gets no decision and keeps its levels.
        if (header->viewBits == 0)
            continue;
        uint64_t levels = 0;
        bool changed = false;
        bool firstView = true;
        for (uint32_t n = 0; n < count; ++n) {
            const VisibilityView& view = job.views[order[n]];
            if ((header->viewBits & view.viewBit) == 0)
                continue;
            // The mask keeps a level within its view's four bits. Levels 2 and 3 for view bits 1
            // and 4 pack into 0x32.
            const uint32_t lod = LodForView(*header, view) & 0xF;
            levels |= uint64_t(lod) << ShiftOf(view.viewBit);
            // The first view that sees the header also has to agree with the target level. With
            // current 1 and target 2, a choice of 1 counts as a change from this view but not from
            // a later one.
            if (firstView)
                changed |= lod != header->currentLod || lod != header->targetLod;
            else
                changed |= lod != header->currentLod;
            firstView = false;
        }
        // Written ahead of the decision; without a change the count stays put and the next header
        // overwrites the entry. The loop condition guarantees the slot exists.
        job.output[job.outputCount] = LodChangeEntry{header, header->viewBits, levels};
        if (changed)
            ++job.outputCount;
    }
}

bool VisibilitySystemTask::LightTouchesBox(const RenderItemHeader& item, const Light& light)
{
    const bool positioned = (light.flags & kLightHasRange) != 0;
    const bool spot = (light.flags & kLightIsSpot) != 0;
    // A light with neither a range nor a cone reaches everything.
    if (!positioned && !spot)
        return true;
    const WorldBox box = LightBox(item);
    const float lp[3] = {light.header.position.x, light.header.position.y, light.header.position.z};
    if (positioned) {
        const float q[3] = {lp[0] - box.centre[0], lp[1] - box.centre[1], lp[2] - box.centre[2]};
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i) {
            // Inside the box's extent an axis contributes 0, so the sum is the squared distance
            // from the light to the nearest point of the box.
            const float along = std::max(std::fabs(Dot3(q, box.axis[i])) - box.half[i], 0.0f);
            sum += along * along;
        }
        if (sum > light.range * light.range)
            return false;
    }
    if (!spot)
        return true;

    // The cone bounded by eight planes through its apex, touching it at 45° steps.
    const float D[3] = {-light.header.direction.x, -light.header.direction.y, -light.header.direction.z};
    // The helper axis e is the one along which D is smallest, as a cross product with a nearly
    // parallel axis would be too short to normalise well. The comparisons are strict, so ties keep
    // x, except for a D along x itself, where x would give a zero product.
    const float a[3] = {std::fabs(D[0]), std::fabs(D[1]), std::fabs(D[2])};
    float e[3] = {1, 0, 0};
    if (a[1] < a[0] && a[1] < a[2])
        e[0] = 0, e[1] = 1;
    else if (a[2] < a[0] && a[2] < a[1])
        e[0] = 0, e[2] = 1;
    else if (a[0] < a[1] && a[0] < a[2])
        ;   // x is the smallest
    else if (a[1] == 0.0f && a[2] == 0.0f)
        e[0] = 0, e[1] = 1;   // along x: y is perpendicular to it
    float U[3] = {e[1] * D[2] - e[2] * D[1], e[2] * D[0] - e[0] * D[2], e[0] * D[1] - e[1] * D[0]};
    const float u2 = Dot3(U, U);
    // Written as a negated comparison so that a value that is not a number leaves here too.
    if (!(u2 > 0.0f))
        return true;   // no direction: the range test decided
    float inv = 1.0f / std::sqrt(u2);
    // One Newton step that sharpens the reciprocal square root; an exact value passes unchanged,
    // as with u2 = 4 and inv = 0.5.
    inv = inv * (1.5f - 0.5f * u2 * inv * inv);
    for (float& c : U)
        c *= inv;
    // V comes out at unit length only if the light's direction is a unit vector.
    const float V[3] = {D[1] * U[2] - D[2] * U[1], D[2] * U[0] - D[0] * U[2], D[0] * U[1] - D[1] * U[0]};

    // direction.w is the full cone angle in degrees, and h is half of it in radians: 90 gives
    // about 0.785, which is 45°.
    const float h = light.header.direction.w * 3.14159265358979f / 360.0f;
    const float h2 = h * h;
    // Taylor series: sin up to h^13, cos up to h^12.
    float s = h, term = h;
    for (int n = 1; n <= 6; ++n) {
        term *= -h2 / float((2 * n) * (2 * n + 1));
        s += term;
    }
    float c = 1.0f;
    term = 1.0f;
    for (int n = 1; n <= 6; ++n) {
        term *= -h2 / float((2 * n - 1) * (2 * n));
        c += term;
    }
    const float k = 0.70710677f;
    // Eight directions perpendicular to the cone's axis. The factor k, one over the square root of
    // 2, keeps the diagonal ones at unit length.
    const float w[8][3] = {
        {U[0], U[1], U[2]},
        {-U[0], -U[1], -U[2]},
        {V[0], V[1], V[2]},
        {-V[0], -V[1], -V[2]},
        {k * (U[0] + V[0]), k * (U[1] + V[1]), k * (U[2] + V[2])},
        {k * (V[0] - U[0]), k * (V[1] - U[1]), k * (V[2] - U[2])},
        {k * (U[0] - V[0]), k * (U[1] - V[1]), k * (U[2] - V[2])},
        {-k * (U[0] + V[0]), -k * (U[1] + V[1]), -k * (U[2] + V[2])},
    };
    const float rel[3] = {box.centre[0] - lp[0], box.centre[1] - lp[1], box.centre[2] - lp[2]};
    for (const auto& wp : w) {
        // The outward normal of one plane. D points against the light, so along the axis the
        // normal gives -s, which is inside, and along the cone's edge it gives -s * c + c * s = 0,
        // so the plane touches the cone.
        const float n[3] = {s * D[0] + c * wp[0], s * D[1] + c * wp[1], s * D[2] + c * wp[2]};
        const float distance = Dot3(n, rel);
        float radius = 0.0f;
        // The box's reach along the normal. A centre 5 outside the plane with a reach of 3 leaves
        // a gap of 2, so the box lies wholly outside.
        for (int i = 0; i < 3; ++i)
            radius += std::fabs(Dot3(n, box.axis[i])) * box.half[i];
        if (distance - radius > 0.0f)
            return false;
    }
    // No single plane separates the two. A box near an edge can pass without meeting the cone, so
    // the test errs towards keeping the light.
    return true;
}

void VisibilitySystemTask::AssignLights(LightJob& job)
{
    const uint32_t maxShader = std::min(job.maxShaderLights, kMaxShaderLights);
    // Items are dealt out in turn: with four jobs, job 1 takes items 1, 5, 9 and so on. The lights
    // go straight into the item's arrays over the old ones, and the counts stored afterwards say
    // how many entries are valid.
    for (uint32_t i = job.jobIndex; i < job.relightCount; i += job.jobCount) {
        RenderItemHeader& item = *job.relight[i];
        uint32_t shaderCount = 0, summedCount = 0;
        GatherLights(item, job.candidatesA, job.countA, SearchMask(item, true), maxShader, item.shaderLights, &shaderCount,
                     item.summedLights, &summedCount);
        item.shaderLightCount = uint8_t(shaderCount);
        item.summedLightCount = uint8_t(summedCount);
    }
}

void VisibilitySystemTask::MergeChangedLights(LightJob& job)
{
    // With no further candidates the existing lists stay as they are.
    if (job.countB == 0)
        return;
    const uint32_t maxShader = std::min(job.maxShaderLights, kMaxShaderLights);
    const uint32_t share = job.keepCount / job.jobCount;
    const uint32_t first = share * job.jobIndex;
    const uint32_t last = job.jobIndex + 1 == job.jobCount ? job.keepCount : first + share;
    for (uint32_t i = first; i < last; ++i) {
        RenderItemHeader& item = *job.keep[i];
        Light* shader[kMaxShaderLights];
        Light* summed[kMaxSummedLights];
        uint32_t shaderCount = 0, summedCount = 0;
        GatherLights(item, job.candidatesB, job.countB, SearchMask(item, false), maxShader, shader, &shaderCount, summed,
                     &summedCount);
        // Scratch space is needed because the merge reads the item's list while it writes. It
        // serves both merges, so kMaxSummedLights must be no smaller than kMaxShaderLights.
        Light* merged[kMaxSummedLights];
        // The old count is cut to the present limit, which may be lower than when the list was
        // made.
        const uint32_t shaderOld = std::min<uint32_t>(item.shaderLightCount, maxShader);
        uint32_t n = MergeLightsByRank(item.shaderLights, shaderOld, shader, shaderCount, maxShader, merged);
        std::copy(merged, merged + n, item.shaderLights);
        item.shaderLightCount = uint8_t(n);
        const uint32_t summedOld = std::min<uint32_t>(item.summedLightCount, kMaxSummedLights);
        n = MergeLightsByRank(item.summedLights, summedOld, summed, summedCount, kMaxSummedLights, merged);
        std::copy(merged, merged + n, item.summedLights);
        item.summedLightCount = uint8_t(n);
    }
}

} // namespace Morvek
