/*
 * Turns an overlay definition into a table of bones, factors and modes, and blends an overlay pose
 * over a base pose from that table. InitOverlay::Run makes the table together with the set of
 * bones the overlay needs, and ApplyOverlay reads it for a blend. The two are tied by the
 * ascending order of the entries and by a skeleton that puts parents before their children.
 */
#include "animation/core/Overlay.h"

#include "animation/core/BoneIndexSet.h"
#include "animation/core/CrcIndexMap.h"
#include "animation/core/PoseTasks.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Morvek::Animation {

std::vector<uint32_t> PrepareOverlayBoneCrcs(DefAnimOverlay const& overlay)
{
    // Unnamed bones keep their 0, so that entry i still belongs to element i.
    std::vector<uint32_t> crcs(overlay.mpOverlayBones ? overlay.mpOverlayBonesCount : 0u, 0u);
    for (size_t i = 0; i < crcs.size(); ++i)
        if (const char* name = overlay.mpOverlayBones[i].mBoneName)
            crcs[i] = NameCrc(name);
    return crcs;
}

} // namespace Morvek::Animation

namespace Morvek::Animation::Task {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {


// The parent of a bone, −1 at the top and for tables that do not put
// parents before their children (the walks then end).
int ParentOf(const int* parents, int boneCount, int bone)
{
    if (bone < 0 || bone >= boneCount)
        return -1;
    const int p = parents[bone];
    return p < bone ? p : -1;
}

// Parent steps from the bone to bone 0; −1 when the chain never meets it.
int DepthBelowBone0(const int* parents, int boneCount, int bone)
{
    int depth = 0;
    for (int b = bone; b != -1; b = ParentOf(parents, boneCount, b), ++depth)
        if (b == 0)
            return depth;
    return -1;
}

} // namespace

void InitOverlay::Run(Params const& p)
{
    if (p.table == nullptr)
        return;
    OverlayBones& table = *p.table;
    table.overflow = false;
    BoneInfo infos[OverlayBones::kMaxBones];
    int n = 0;
    for (int i = 0; p.elements != nullptr && i < p.elementCount; ++i) {
        DefAnimOverlayBone const& element = p.elements[i];
        // The negated test also drops a NaN factor, which a plain comparison with the limit would
        // let through.
        if (!(std::fabs(element.mOverlayFactor) >= 0.0001f) || element.mBoneName == nullptr || p.boneMap == nullptr)
            continue;
        const int bone = p.boneMap->Find(p.boneCrcs ? p.boneCrcs[i] : NameCrc(element.mBoneName));
        if (bone < 0 || bone > 255)
            continue;  // the skeleton lacks it (or it cannot be named in 8 bits)
        if (n == OverlayBones::kMaxBones) {
            table.overflow = true;
            break;
        }
        // World mode is settled first, so a world bone with factor 1 does not become kLocalFull.
        int mode = OverlayBones::kLocal;
        if (element.mBlendType == 1)
            mode = OverlayBones::kWorld;
        else if (std::fabs(element.mOverlayFactor - 1.0f) < 0.0001f)
            mode = OverlayBones::kLocalFull;
        infos[n++] = BoneInfo{element.mOverlayFactor, bone, mode};
    }
    // Stable, so that a bone named twice keeps its definition order and the later element is
    // blended last.
    std::stable_sort(infos, infos + n, [](BoneInfo const& a, BoneInfo const& b) { return a.bone < b.bone; });
    for (int i = 0; i < n; ++i) {
        table.weights[i] = infos[i].weight;
        table.bones[i] = uint8_t(infos[i].bone);
        table.modes[i] = uint8_t(infos[i].mode);
    }
    table.count = n;

    // The subset: the bones themselves, and every ancestor of a world-mode bone.
    uint8_t list[kMaxSkeletonBones];
    int listCount = 0;
    bool tooMany = false;
    auto append = [&](int bone) {
        if (std::find(list, list + listCount, uint8_t(bone)) != list + listCount)
            return;
        if (listCount == kMaxSkeletonBones) {
            tooMany = true;
            return;
        }
        list[listCount++] = uint8_t(bone);
    };
    for (int i = 0; i < n && !tooMany; ++i) {
        append(table.bones[i]);
        // ApplyOverlay walks the overlay pose from a world-mode bone to bone 0, so the bones
        // between are needed too. With the chain 0, 1, 4, 7, bone 7 adds all four in world mode
        // and just itself in local mode.
        if (table.modes[i] != OverlayBones::kWorld || p.parents == nullptr)
            continue;
        for (int b = ParentOf(p.parents, p.boneCount, table.bones[i]); b != -1 && !tooMany;
             b = ParentOf(p.parents, p.boneCount, b))
            append(b);
    }
    // When the list runs over, the set stays empty, since a partial one would lack bones that the
    // blend reads.
    if (p.subset != nullptr) {
        p.subset->Clear();
        if (!tooMany) {
            std::sort(list, list + listCount);
            p.subset->Assign(list, listCount);
        }
    }
    table.rootEntry = p.parents ? FindOverlayRootEntry(table, p.parents, p.boneCount) : -1;
    table.ready = true;
}

int FindOverlayRootEntry(OverlayBones const& table, const int* parents, int boneCount)
{
    int best = -1;
    int bestDepth = -1;
    bool tied = false;
    // A shallower entry wipes out an earlier tie: depths 3, 3, 2 give entry 2, while 2, 3, 2 give
    // −1. Bones whose chain misses bone 0 are passed over.
    for (int i = 0; i < table.count; ++i) {
        const int depth = DepthBelowBone0(parents, boneCount, table.bones[i]);
        if (depth < 0)
            continue;
        if (bestDepth < 0 || depth < bestDepth) {
            best = i;
            bestDepth = depth;
            tied = false;
        } else if (depth == bestDepth) {
            tied = true;
        }
    }
    return tied ? -1 : best;
}

void ApplyOverlay(ApplyOverlayParams const& p)
{
    if (p.base == nullptr || p.overlay == nullptr || p.out == nullptr || p.table == nullptr || p.parents == nullptr ||
        p.boneCount <= 0)
        return;
    OverlayBones const& table = *p.table;
    const TQPair root = p.baseRoot ? *p.baseRoot : kIdentityTransform;
    // Taken before the loop, because an in-place blend may change bone 0 while the overlay's
    // orientations must hang from the base's bone 0 as it was.
    TQPair m0;
    VintraMath::ComposeRigidTransforms(m0, root, p.base[0]);
    int n = 0;
    // Ascending bones make the usable entries a prefix: {3, 8, 20} at a count of 10 gives n = 2.
    while (n < table.count && n < OverlayBones::kMaxBones && table.bones[n] < p.boneCount)
        ++n;
    if (p.out != p.base)
        std::memmove(p.out, p.base, sizeof(TQPair) * size_t(p.boneCount));
    for (int i = 0; i < n; ++i) {
        const int b = table.bones[i];
        const float w = table.weights[i] * p.weight;
        switch (table.modes[i]) {
        case OverlayBones::kLocalFull:
        case OverlayBones::kLocal: VintraMath::LerpTQPairs(p.out[b], p.base[b], p.overlay[b], w); break;
        case OverlayBones::kWorld: {
            TQPair parentWorld = kIdentityTransform;
            const int parent = ParentOf(p.parents, p.boneCount, b);
            // When out is the base, p.base already holds the blended parents here, as lower bones
            // were done first, so the orientation is worked out against the parents of the final
            // pose.
            if (parent != -1)
                GetBoneWorldTransform(p.base, root, p.parents, parent, parentWorld);
            TQPair o;
            GetBoneTransformToAncestor(p.overlay, p.parents, b, 0, o);
            VintraMath::ComposeRigidTransforms(o, m0, o);
            TQPair local;
            VintraMath::MultiplyTQPairsInvert1st(local, parentWorld, o);
            TQPair const& base = p.base[b];
            TQPair const& over = p.overlay[b];
            TQPair& out = p.out[b];
            // Of local only the rotation is used; the translation is a plain blend of the two
            // parent-relative ones. In place, base and out are the same bone, so q is stored last,
            // after base.q has been read.
            out.t = Vec4(base.t.x + (over.t.x - base.t.x) * w, base.t.y + (over.t.y - base.t.y) * w,
                         base.t.z + (over.t.z - base.t.z) * w, base.t.w + (over.t.w - base.t.w) * w);
            Quat q = BlendRotations(base.q, local.q, w);
            const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
            // A zero length has no finite reciprocal, so such a result is stored unscaled.
            if (lengthSq > 0.0f) {
                const float r = RecipSqrtRefined(lengthSq);
                q = Quat(q.x * r, q.y * r, q.z * r, q.w * r);
            }
            out.q = q;
            break;
        }
        default: break;  // any other mode keeps the base
        }
    }
}

} // namespace Morvek::Animation::Task
