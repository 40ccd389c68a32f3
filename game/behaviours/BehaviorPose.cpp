// Poses between the animation and the kit for one behaviour character: the
// animated parts captured into a double buffer the kit starts (and, for
// continuous behaviours, keeps following) from, the kit's parts written back
// into the skeleton with the other bones posed by their joint expressions,
// and the per-character joint-expression files.
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include "game/behaviours/BehaviorKit.h"

#include "animation/core/ConstraintSolver.h"
#include "animation/core/Controller.h"
#include "animation/core/IKSolver.h"
#include "animation/core/Skeleton.h"
#include "animation/gamelayer/ChoreManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using VintraMath::Mat44;
using Morvek::Animation::Controller;
using Morvek::Animation::Skeleton;

// The bytes are copied as they lie, so both matrix types must share one layout, with the
// translation in row 3.
Mat44 ToMat(const ART::Matrix44& in)
{
    Mat44 out;
    std::memcpy(out.m, in.m, sizeof out.m);
    return out;
}
ART::Matrix44 ToKit(const Mat44& in)
{
    ART::Matrix44 out;
    std::memcpy(out.m, in.m, sizeof out.m);
    return out;
}
Mat44 Mul(const Mat44& a, const Mat44& b)  // a first, then b
{
    Mat44 out;
    VintraMath::Mat44Mul(&out.m[0][0], &a.m[0][0], &b.m[0][0]);
    return out;
}
// The quaternion supplies the rotation; the last row is written afterwards so that it holds the
// translation.
Mat44 FromPair(const VintraMath::TQPair& pair)
{
    Mat44 out;
    VintraMath::QuatToMat44(&out.m[0][0], &pair.q.x);
    out.m[3][0] = pair.t.x, out.m[3][1] = pair.t.y, out.m[3][2] = pair.t.z, out.m[3][3] = 1.0f;
    return out;
}
void Orthonormalise(Mat44& m) { VintraMath::Mat33OrthoNormalize(&m.m[0][0]); }

// One null test on the result covers a missing chore manager and a missing skeleton, which lets
// callers use chores and the skeleton once the controller is known.
Controller* ControllerOf(Morvek::ChoreManager* chores)
{
    return chores && chores->GetController().GetSkeleton() ? &chores->GetController() : nullptr;
}

} // namespace

// Each part's matrix is its bone's model-space matrix carried into the world. On a false return
// neither the buffer nor worldMatrix has been touched, so both still describe the last pose
// captured.
bool BehaviorSklMgr::CapturePose(Morvek::ChoreManager* chores, ART::Matrix44 const& world,
                                 std::vector<ART::Matrix44>& out)
{
    // Set ahead of the tests, so it tells that a capture was tried and not that one succeeded.
    // AfterPhysicsUpdate clears it.
    captured = true;
    // While the kit drives the body the pose comes from the kit.
    if (chores && chores->IsBehaviorDriving() && continuousCount == 0)
        return false;
    Controller* controller = ControllerOf(chores);
    // The buffer is not grown here: one shorter than partCount is refused.
    if (partCount <= 0 || !controller || int(out.size()) < partCount)
        return false;
    worldMatrix = world;
    const Mat44 w = ToMat(world);
    for (int i = 0; i < partCount; ++i) {
        const int bone = partBoneIndices[size_t(i)];
        if (bone < 0)
            continue;  // keeps what the buffer held
        Mat44 model;
        controller->GetBoneModelSpaceMatrix(bone, model);
        Mat44 placed = Mul(model, w);
        // Scale or shear from the bone or the world matrix must not reach the kit, and PlantChains
        // later inverts these matrices as rigid ones.
        Orthonormalise(placed);
        out[size_t(i)] = ToKit(placed);
    }
    return true;
}

// The two buffers take turns, so the one not written keeps the earlier pose that
// SetIncomingTransforms hands over as the previous one. With newestBuffer at 0 the calls fill A,
// then B, then A again, and newestBuffer reads 1, 2, 1.
bool BehaviorSklMgr::CaptureIncomingTransforms(Morvek::ChoreManager* chores, ART::Matrix44 const& world)
{
    std::vector<ART::Matrix44>* buffer = nullptr;
    if (newestBuffer == 1) {
        newestBuffer = 2;
        buffer = &poseBufferB;
    } else {
        newestBuffer = 1;
        buffer = &poseBufferA;
    }
    const bool ok = CapturePose(chores, world, *buffer);
    captureFailed = !ok;
    // Must follow a successful capture, because the planting works on the parts just placed and on
    // the worldMatrix that CapturePose stored.
    if (ok && continuousCount > 0)
        ApplyAnimationConstraints(chores, *buffer);
    return ok;
}

// A first start passes only while transformsSet is still false. Later calls pass only for an
// active body with a continuous behaviour running. A false return leaves the kit's transforms and
// the flags as they were.
bool BehaviorSklMgr::SetIncomingTransforms(float multiplier, bool firstStart)
{
    if (firstStart ? transformsSet : !(active && body && continuousCount > 0))
        return false;
    if (partCount <= 0)
        return false;
    ART::Context* kit = BehaviorKit::GetContext();
    ART::Agent* agent = kit && body ? kit->agentFromIdentifier(body->agentID) : nullptr;
    if (!agent)
        return false;
    const std::vector<ART::Matrix44>& newest = newestBuffer == 1 ? poseBufferA : poseBufferB;
    const std::vector<ART::Matrix44>& previous = newestBuffer == 1 ? poseBufferB : poseBufferA;
    // The kit receives two successive poses, the newest as current and the older as previous. The
    // multiplier scales neither: it is only compared with 0.
    kit->setComponentTransforms(agent, newest.data(), partCount, ART::Context::kTransformCurrent);
    // A multiplier of 0 starts the body still: both slots hold one pose.
    kit->setComponentTransforms(agent, (multiplier == 0.0f ? newest : previous).data(), partCount,
                                ART::Context::kTransformPrevious);
    Mat44 inverse;
    // The ortho inverse holds for a rigid matrix only, so the world matrix must carry no scale.
    VintraMath::Mat44InvertOrtho(inverse, ToMat(worldMatrix));
    inverseWorldMatrix = ToKit(inverse);
    transformsSet = true;
    // Kit output from before this hand-over no longer counts: ApplyKitPose refuses to write until
    // the flag is raised again.
    outputReady = false;
    return true;
}

void BehaviorSklMgr::ApplyAnimationConstraints(Morvek::ChoreManager* chores, std::vector<ART::Matrix44>& buffer)
{
    // The planted limbs of the chore manager's solver: each slot with a plant
    // in force names its end bone and the goal it computed (model space).
    Controller* controller = ControllerOf(chores);
    Morvek::Animation::ConstraintSolver* solver = chores ? chores->GetConstraintSolver() : nullptr;
    Morvek::Animation::IKSolver* ik = chores ? chores->GetIKSolver() : nullptr;
    if (!controller || !solver || !ik)
        return;
    const Mat44 world = ToMat(worldMatrix);
    PlantChain chains[Morvek::Animation::ConstraintSolver::kMaxSlots];
    int count = 0;
    for (int s = 0; s < solver->GetSlotCount() && count < Morvek::Animation::ConstraintSolver::kMaxSlots; ++s) {
        Morvek::Animation::ConstraintSlot const* slot = solver->GetSlot(s);
        bool planted = false;
        for (int e = 0; e < slot->entryCount; ++e)
            planted = planted || Morvek::Animation::ConstraintSolver::IsEntryActive(slot->entries[e]);
        // A slot counts only when at least one of its entries is active and it names an end bone,
        // so chains is filled without gaps up to count.
        if (!planted || slot->effectorBone < 0)
            continue;
        chains[count].endBone = slot->effectorBone;
        // The goal is in model space but the buffer holds world-space parts. Using the worldMatrix
        // of the capture puts both in one space.
        chains[count].goal = ToKit(Mul(FromPair(slot->goalEffector), world));
        ++count;
    }
    PlantChains(*controller->GetSkeleton(), *ik, chains, count, buffer);
}

// Bends each three-bone limb (end, its parent, its grandparent) so that the end meets its goal,
// and returns how many limbs were solved. Limbs are handled in turn on the same buffer, so a later
// one sees what an earlier one moved. A limb with a joint that has no part is skipped.
int BehaviorSklMgr::PlantChains(Skeleton const& skeleton, Morvek::Animation::IKSolver& ik, PlantChain const* chains,
                                int count, std::vector<ART::Matrix44>& buffer) const
{
    // The smallest of the three sizes bounds every part index used below.
    const int parts = std::min({partCount, int(partBoneIndices.size()), int(buffer.size())});
    if (parts <= 0 || !chains)
        return 0;
    const int bones = skeleton.GetBoneCount();
    const int* parents = skeleton.GetParents();
    // A bone outside the skeleton has parent -1, and partOf answers -1 for that. A chain that
    // starts at the skeleton's root therefore gives -1 for its upper joints and is skipped, with
    // no test of its own.
    auto parentOf = [&](int bone) { return bone >= 0 && bone < bones ? parents[bone] : -1; };
    auto partOf = [&](int bone) {
        for (int p = 0; bone >= 0 && p < parts; ++p)
            if (partBoneIndices[size_t(p)] == bone)
                return p;
        return -1;
    };
    const int rootBone = partBoneIndices[0];
    int planted = 0;
    for (int c = 0; c < count; ++c) {
        const int end = chains[c].endBone;
        const int mid = parentOf(end);
        const int top = parentOf(mid);
        // Ordered from the top of the limb to its end; the solver's input and output and the
        // write-back all use this order.
        const int chain[3] = {partOf(top), partOf(mid), partOf(end)};
        if (chain[0] < 0 || chain[1] < 0 || chain[2] < 0 || rootBone < 0)
            continue;
        // The limb must hang from part 0's bone (or start at it).
        bool under = false;
        // The guard ends the walk after about as many steps as there are bones, so a loop among
        // the parents cannot hang it.
        for (int b = top, guard = 0; b >= 0 && guard <= bones && !under; b = parentOf(b), ++guard)
            under = b == rootBone;
        if (!under)
            continue;
        VintraMath::TQPair joints[3], solved[3], goal;
        for (int k = 0; k < 3; ++k)
            joints[k].FromMatrix(ToMat(buffer[size_t(chain[k])]));
        goal.FromMatrix(ToMat(chains[c].goal));
        ik.SolveLimb(joints, goal, skeleton.FindHingeAxis(end), solved);
        // Has to be read before the loop below overwrites the end part, since the change is
        // measured from this old placement.
        const Mat44 oldEnd = ToMat(buffer[size_t(chain[2])]);
        for (int k = 0; k < 3; ++k)
            buffer[size_t(chain[k])] = ToKit(FromPair(solved[k]));
        // The end's change (old inverted, then new) carries every part that
        // hangs from it, and theirs in turn: a part rides along when its
        // line of parent parts reaches the end part before leaving the limb
        // or the parts (a cycle of parents runs out of steps). Found by
        // walking up, so a frame's planting allocates nothing.
        Mat44 inverseOld;
        VintraMath::Mat44InvertOrtho(inverseOld, oldEnd);
        // A part keeps its offset from the end: placed as offset times old, it becomes offset
        // times new. If the end moves from x = 1 to x = 3 without turning, a part at x = 1.5 lands
        // at 3.5.
        const Mat44 change = Mul(inverseOld, FromPair(solved[2]));
        const int linked = std::min(parts, int(parentParts.size()));
        // With limb parts 2, 3 and 4, part 6 whose parents run 5, then 4, rides along. A part
        // whose parent is 3 does not, as it reaches the middle joint first.
        auto ridesOnEnd = [&](int p) {
            for (int steps = 0; steps < linked; ++steps) {
                p = parentParts[size_t(p)];
                if (p == chain[2])
                    return true;
                if (p < 0 || p >= linked || p == chain[0] || p == chain[1])
                    return false;
            }
            return false;
        };
        // The choice depends on parentParts and not on the buffer, so the order of the loop does
        // not matter and each riding part is moved exactly once. The limb's own parts are left out
        // because the solver has already placed them.
        for (int p = 0; p < linked; ++p)
            if (p != chain[0] && p != chain[1] && p != chain[2] && ridesOnEnd(p))
                buffer[size_t(p)] = ToKit(Mul(ToMat(buffer[size_t(p)]), change));
        ++planted;
    }
    return planted;
}

// Works in two passes. Bones marked kExprVurizize first take the kit's pose, moved from world to
// model space; the remaining bones are then derived from their parents, from the animation or from
// another bone's displacement. The second pass reads model matrices set by the first, so the two
// cannot be swapped.
bool BehaviorSklMgr::ApplyKitPose(Morvek::ChoreManager* chores, ART::Matrix44 const& world)
{
    Controller* controller = ControllerOf(chores);
    if (!transformsSet || !controller || !chores->IsBehaviorDriving() || partCount <= 0 || !outputReady)
        return false;
    ART::Context* kit = BehaviorKit::GetContext();
    ART::Agent* agent = kit && body ? kit->agentFromIdentifier(body->agentID) : nullptr;
    if (!agent)
        return false;
    // kitPose must already have room for partCount matrices, as nothing here resizes it.
    kit->getComponentTransforms(agent, kitPose.data(), partCount);
    Mat44 toModel;
    VintraMath::Mat44InvertOrtho(toModel, ToMat(world));
    const Skeleton& skeleton = *controller->GetSkeleton();
    // Bones beyond the expression table are left alone in both passes.
    const int bones = std::min(skeleton.GetBoneCount(), int(jointExpressions.size()));
    for (int i = 0; i < partCount; ++i) {
        const int bone = partBoneIndices[size_t(i)];
        if (bone < 0 || bone >= bones || jointExpressions[size_t(bone)].type != kExprVurizize)
            continue;
        const Mat44 model = Mul(ToMat(kitPose[size_t(i)]), toModel);
        // Converted in place, so after this call the entries used hold model space while the
        // skipped ones remain as the kit gave them.
        kitPose[size_t(i)] = ToKit(model);
        controller->SetBoneFromMatrix(bone, model);
    }
    const int* parents = skeleton.GetParents();
    const VintraMath::TQPair* bind = skeleton.GetBindPose();
    const VintraMath::TQPair* local = controller->GetLocal();
    // Bones go by rising index, so a parent with a lower index already has its new placement when
    // its child reads it.
    for (int b = 0; b < bones; ++b) {
        const JointExpression& e = jointExpressions[size_t(b)];
        if (e.type == kExprVurizize)
            continue;
        const int parent = parents[b];
        Mat44 parentModel;
        if (parent >= 0)
            controller->GetBoneModelSpaceMatrix(parent, parentModel);
        const bool hasA = e.boneA >= 0 && e.boneA < bones;
        Mat44 m;
        // An expression that needs bone A but has no valid one is treated as 'None'.
        // 'UseAnimation' reads no other bone and is exempt.
        switch (hasA || e.type == kExprUseAnimation ? e.type : kExprNone) {
        case kExprUseAnimation:
            m = parent >= 0 ? Mul(FromPair(local[b]), parentModel) : FromPair(local[b]);
            break;
        case kExprCopyTranslate:
        case kExprCopyTranslate33: {
            // How far the simulation pulled bone A from its animated place,
            // in A's parent's frame.
            const int a = e.boneA;
            const int aParent = parents[a];
            Mat44 aModel, aParentModel;
            controller->GetBoneModelSpaceMatrix(a, aModel);
            if (aParent >= 0)
                controller->GetBoneModelSpaceMatrix(aParent, aParentModel);
            Mat44 toParent;
            VintraMath::Mat44InvertOrtho(toParent, aParentModel);
            const Mat44 aLocal = Mul(aModel, toParent);
            // If bone A is animated at x = 0.10 in its parent's frame and now stands at 0.16, d is
            // 0.06 there; the 33 variant passes on 0.0198.
            float d[3] = {aLocal.m[3][0] - local[a].t.x, aLocal.m[3][1] - local[a].t.y, aLocal.m[3][2] - local[a].t.z};
            if (e.type == kExprCopyTranslate33)
                for (float& c : d)
                    c *= 0.33f;
            // The displacement is added to this bone's bind offset, not to its animated one, so
            // the bone's own animation plays no part here.
            Mat44 own = FromPair(bind[b]);
            own.m[3][0] += d[0], own.m[3][1] += d[1], own.m[3][2] += d[2];
            m = parent >= 0 ? Mul(own, parentModel) : own;
            break;
        }
        default:
            // 'None', 'TwistTweak' (a twist of angle 0) and anything unknown
            // follow the parent rigidly at the bind pose's offset.
            m = parent >= 0 ? Mul(FromPair(bind[b]), parentModel) : FromPair(bind[b]);
            break;
        }
        Orthonormalise(m);
        controller->SetBoneFromMatrix(b, m);
    }
    return true;
}

// The order matters: the stretch is measured first, then a failed capture is tried again for a
// continuous behaviour, and only then do the buffers go to the kit. The result is false when no
// continuous behaviour runs, because SetIncomingTransforms is called as a later update and not as
// a first start.
bool BehaviorSklMgr::AfterPhysicsUpdate(float dt, Morvek::ChoreManager* chores, ART::Matrix44 const& world)
{
    HandleBodyDeformation(dt, ControllerOf(chores), world);
    captured = false;
    if (captureFailed && continuousCount > 0)
        CaptureIncomingTransforms(chores, world);
    return SetIncomingTransforms(1.0f, false);
}

// --- body deformation -----------------------------------------------------------------------

namespace {

constexpr float kStretchSlack = 0.05f;       // a link stretched by no more than this is not stretched
constexpr float kOverstretched = 0.25f;      // the largest stretch that runs the overstretch time
constexpr float kRecoverySeconds = 1.0f;     // a caught limb stays without collisions this long
constexpr float kCastMargin = 0.1f;          // the cast reaches this far past both ends of a link
// Given back to a caught part when its recovery ends, in place of the 0 that MarkCaught set.
constexpr uint32_t kRecoveredCollisionWord = 0x13FFu;

using AssetInfo = BehaviorData::AssetInfo;

// An index outside the body's parts gives null. The cast is unchecked, so each entry in parts must
// really be a Havok entity.
MorvekPhysicsEntity_Havok* DeformPart(const BehaviorData::BodyInstance& body, int k)
{
    return k >= 0 && k < int(body.parts.size()) ? static_cast<MorvekPhysicsEntity_Havok*>(body.parts[size_t(k)])
                                                : nullptr;
}

VintraMath::Vec4 PositionOf(const MorvekPhysicsEntity_Base& entity)
{
    Mat44 m;
    entity.GetTransform(m);
    return VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
}

float Distance(const VintraMath::Vec4& a, const VintraMath::Vec4& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Gives every part reachable over links from part i, still without a depth,
// the depth of the part it was reached from plus one, depth first.
void SpreadDepth(AssetInfo& asset, int i)
{
    const AssetInfo::VolumeLink& link = asset.volumeLinks[size_t(i)];
    for (int k = 0; k < AssetInfo::kMaxLinks; ++k) {
        const int j = link.linkTarget[k];
        // Depth -1 means not reached yet. This test keeps the recursion from going round in a loop
        // of links.
        if (j < 0 || j >= int(asset.volumeLinks.size()) || asset.volumeLinks[size_t(j)].depth != -1)
            continue;
        // Depth follows the first path found, not the shortest. If 0 links to 1 and 2, and 1 links
        // to 2, then 1 gets depth 1 and 2, reached through 1, gets depth 2.
        asset.volumeLinks[size_t(j)].depth = link.depth + 1;
        SpreadDepth(asset, j);
    }
}

// Takes collisions away from the part and, down the links, from every part
// deeper than it, marking each.
void MarkCaught(const AssetInfo& asset, BehaviorData::BodyInstance& body, int part)
{
    // A part already marked ends the recursion, so its collisions are not taken away twice.
    if (part < 0 || part >= int(body.partDeformed.size()) || body.partDeformed[size_t(part)])
        return;
    body.partDeformed[size_t(part)] = 1;
    if (MorvekPhysicsEntity_Havok* entity = DeformPart(body, part))
        entity->SetCollisionFlags(0, true);
    const AssetInfo::VolumeLink& link = asset.volumeLinks[size_t(part)];
    for (int k = 0; k < AssetInfo::kMaxLinks; ++k) {
        const int q = link.linkTarget[k];
        // Only strictly deeper parts follow, so the marking runs outwards along the limb and does
        // not climb back towards the root.
        if (q >= 0 && q < int(asset.volumeLinks.size()) && asset.volumeLinks[size_t(q)].depth > link.depth)
            MarkCaught(asset, body, q);
    }
}

} // namespace

namespace BehaviorKit {

// Fills the asset's links from the constraints of one body, a single time per asset. Rest
// distances come from where that body's parts stand at the time, and every body of the asset is
// later measured against them, so the first body must be in its rest pose here.
void BuildLinkGraph(BehaviorData::AssetInfo& asset, const BehaviorData::BodyInstance& body)
{
    if (asset.linksBuilt)
        return;
    // Set before any work, so a call that finds no volumes still counts as the one build.
    asset.linksBuilt = true;
    const int volumes = std::min({asset.numVolumes, body.partCount, int(asset.volumeLinks.size())});
    for (int i = 0; i < volumes; ++i) {
        const MorvekPhysicsEntity_Havok* part = DeformPart(body, i);
        if (!part)
            continue;
        const std::vector<MorvekPhysicsEntity_Havok*> others = part->GetConstrainedEntities();
        AssetInfo::VolumeLink& link = asset.volumeLinks[size_t(i)];
        // A part held by more constraints than a link record has keeps the first ones.
        for (int k = 0; k < std::min(int(others.size()), int(AssetInfo::kMaxLinks)); ++k) {
            int j = -1;
            // Turns the constrained entity into its part index by comparing pointers; a part is
            // not linked to itself.
            for (int p = 0; p < volumes && j < 0; ++p)
                if (p != i && others[size_t(k)] && body.parts[size_t(p)] == others[size_t(k)])
                    j = p;
            if (j < 0)
                continue;  // a constraint to anything else leaves the link empty
            link.linkTarget[k] = j;
            link.restDistance[k] = Distance(PositionOf(*part), PositionOf(*others[size_t(k)]));
            // An override names its two parts in either order, and the first match wins over the
            // measured distance.
            for (const AssetInfo::DeformationDistanceOverride& o : asset.deformationOverrides)
                if ((o.bone1 == i && o.bone2 == j) || (o.bone1 == j && o.bone2 == i)) {
                    link.restDistance[k] = o.distance;
                    break;
                }
        }
    }
    if (volumes <= 0)
        return;
    // A volume already given depth 0 is the root; without one, part 0 takes that role. Depths
    // spread outwards from it and later decide which side of a link is the limb.
    int root = 0;
    for (int i = 0; i < volumes; ++i)
        if (asset.volumeLinks[size_t(i)].depth == 0) {
            root = i;
            break;
        }
    asset.volumeLinks[size_t(root)].depth = 0;
    SpreadDepth(asset, root);
}

} // namespace BehaviorKit

// Compares the linked parts' distances in the controller's pose with their rest distances. When a
// stretch has been seen in two calls, a ray is cast along the link; a hit means the limb is
// caught, and it loses its collisions for a while so that it can pull free.
void BehaviorSklMgr::HandleBodyDeformation(float dt, Morvek::Animation::Controller const* controller,
                                           ART::Matrix44 const& world)
{
    // Last call's figures move over before any early return, so a body that stops being measured
    // reads 0 from then on.
    previousAverageStretch = averageStretch;
    averageStretch = 0.0f;
    previousMaxStretch = maxStretch;
    maxStretch = 0.0f;
    if (!active || !deformationEnabled || !body)
        return;
    BehaviorData::BodyInstance& held = *body;
    // Recovery comes before the test for a controller, so caught parts get their collisions back
    // even while there is no pose to measure.
    if (deformed) {
        deformRecoveryTime += dt;
        if (deformRecoveryTime >= kRecoverySeconds) {
            for (int k = 0; k < int(held.partDeformed.size()); ++k)
                if (held.partDeformed[size_t(k)]) {
                    if (MorvekPhysicsEntity_Havok* part = DeformPart(held, k))
                        part->SetCollisionFlags(kRecoveredCollisionWord, true);
                    held.partDeformed[size_t(k)] = 0;
                }
            deformed = false;
            deformRecoveryTime = 0.0f;
            overstretchFrames = 0;
        }
    }
    const AssetInfo* assetPtr = held.asset;
    if (!assetPtr || !controller)
        return;
    const AssetInfo& asset = *assetPtr;
    const int volumes = std::min({partCount, asset.numVolumes, int(asset.volumeLinks.size())});
    const Mat44 w = ToMat(world);
    // False for a part without a bone; its links are then skipped, not measured from a stale
    // position.
    const auto placed = [&](int part, VintraMath::Vec4& out) {
        const int bone = partBoneIndices[size_t(part)];
        if (bone < 0)
            return false;
        Mat44 model;
        controller->GetBoneModelSpaceMatrix(bone, model);
        const Mat44 p = Mul(model, w);
        out = VintraMath::Vec4(p.m[3][0], p.m[3][1], p.m[3][2], 1.0f);
        return true;
    };
    int stretched = 0;
    for (int j = 0; j < volumes; ++j) {
        const AssetInfo::VolumeLink& link = asset.volumeLinks[size_t(j)];
        for (int k = 0; k < AssetInfo::kMaxLinks; ++k) {
            const int u = link.linkTarget[k];
            if (u < 0)
                break;
            if (u <= j || u >= volumes)
                continue;  // each pair once
            VintraMath::Vec4 pj, pu;
            if (!placed(j, pj) || !placed(u, pu))
                continue;
            const float length = Distance(pj, pu);
            const float stretch = length - link.restDistance[k];
            // Written as a negated test so that a NaN is skipped too. With a rest distance of
            // 0.40, a length of 0.48 counts as stretched by 0.08, while 0.44 stays within the
            // slack.
            if (!(stretch > kStretchSlack))
                continue;
            // Raised once per call, by the first stretched link, however many follow.
            if (stretched == 0)
                ++overstretchFrames;
            ++stretched;
            averageStretch += stretch;
            maxStretch = std::max(maxStretch, stretch);
            // The first call that sees a stretch only measures it. Casting starts with the second,
            // so a stretch of one frame takes no collisions away.
            if (overstretchFrames < 2)
                continue;
            // The deeper of the two is the limb that caught (j on a tie).
            const int deeper = asset.volumeLinks[size_t(u)].depth > link.depth ? u : j;
            if (held.partDeformed[size_t(deeper)])
                continue;
            MorvekPhysicsEntity_Havok* part = DeformPart(held, deeper);
            if (!part || !CollisionSystem::GetWorld() || length <= 0.0f)
                continue;
            const float dir[3] = {(pu.x - pj.x) / length, (pu.y - pj.y) / length, (pu.z - pj.z) / length};
            // For ends at x = 0 and x = 1 the ray runs from -0.1 to 1.1, so a surface right at
            // either end is still crossed.
            const float from[4] = {pj.x - dir[0] * kCastMargin, pj.y - dir[1] * kCastMargin, pj.z - dir[2] * kCastMargin,
                                   1.0f};
            const float to[4] = {pu.x + dir[0] * kCastMargin, pu.y + dir[1] * kCastMargin, pu.z + dir[2] * kCastMargin,
                                 1.0f};
            MorvekPhysics::CastInput input;
            // The cast carries the limb part's own type and collision flags, so it is filtered as
            // that part is.
            input.SetupInput(from, to, nullptr, part->GetTypeFlags(), part->GetCollisionFlags(), false,
                             "HandleBodyDeformation");
            // The character's own parts carry its Ren as their user value.
            if (part->owner != 0 && input.ignoredRenCount < MorvekPhysics::CastInput::kMaxIgnored)
                input.ignoredRens[input.ignoredRenCount++] = part->owner;
            CollisionSystem::CollisionResult hit;
            hit.Reset();
            if (!CollisionSystem::RayCastClosest(input, hit))
                continue;
            MarkCaught(asset, held, deeper);
            deformed = true;
            // One timer serves the whole body: a new catch restarts the wait for parts caught
            // earlier as well.
            deformRecoveryTime = 0.0f;
        }
    }
    // The mean covers stretched links only. Stretches of 0.1 and 0.3 give an average of 0.2 and a
    // maximum of 0.3, which is enough to run the overstretch time.
    if (stretched > 0)
        averageStretch /= float(stretched);
    if (maxStretch >= kOverstretched)
        overstretchTime += dt;
    else
        overstretchTime = 0.0f;
}

// --- joint expressions ----------------------------------------------------------------------

namespace {

// The position in this table is stored as the expression type, so the order must match the kExpr
// constants that ApplyKitPose compares with.
const char* const kExpressionNames[] = {"None", "Vurizize", "UseAnimation", "TwistTweak", "CopyTranslate",
                                        "CopyTranslate33"};

// Parser state: the name of the last Joint element is kept here for the ExpressionFunc elements
// that follow it.
struct JointReader {
    BehaviorSklMgr* manager;
    const Controller* controller;
    std::string joint;
};

// Attributes come as name and value in turn, ended by a null, hence the step of 2.
const char* AttributeValue(const XML_Char** attributes, const char* name)
{
    for (int i = 0; attributes && attributes[i]; i += 2)
        if (strcasecmp(attributes[i], name) == 0)
            return attributes[i + 1];
    return nullptr;
}

void XMLCALL JointStart(void* user, const XML_Char* element, const XML_Char** attributes)
{
    auto& reader = *static_cast<JointReader*>(user);
    if (strcasecmp(element, "Joint") == 0) {
        const char* name = AttributeValue(attributes, "Name");
        // A Joint without a name clears the old one, so its expression does not land on the joint
        // before it.
        reader.joint = name ? std::string(name, strnlen(name, 255)) : std::string();
        return;
    }
    if (strcasecmp(element, "ExpressionFunc") != 0)
        return;
    for (int i = 0; attributes && attributes[i]; i += 2) {
        if (strcasecmp(attributes[i], "Value") != 0)
            continue;
        // "function [boneA [boneB]]", each word bounded.
        std::string words[3];
        const char* p = attributes[i + 1];
        // "CopyTranslate A" gives the words CopyTranslate and A and leaves the third empty, which
        // is passed on as null. Two spaces in a row also produce an empty word.
        for (int w = 0; w < 3 && *p; ++w) {
            const char* end = std::strchr(p, ' ');
            const size_t n = end ? size_t(end - p) : std::strlen(p);
            // A word is cut at 255 characters, but p moves past its full length, so the rest is
            // dropped and not read as the next word.
            words[w].assign(p, std::min<size_t>(n, 255));
            p += n;
            if (*p == ' ')
                ++p;
        }
        reader.manager->SetJointExpression(*reader.controller, reader.joint.c_str(), words[0].c_str(),
                                           words[1].empty() ? nullptr : words[1].c_str(),
                                           words[2].empty() ? nullptr : words[2].c_str());
    }
}

void XMLCALL JointEnd(void*, const XML_Char*) {}

} // namespace

// The expression table must be sized to the skeleton beforehand, since a bone beyond its end is
// ignored.
void BehaviorSklMgr::SetJointExpression(Controller const& controller, const char* joint, const char* function,
                                        const char* boneA, const char* boneB)
{
    const Skeleton* skeleton = controller.GetSkeleton();
    if (!skeleton || !joint)
        return;
    const int bone = skeleton->FindBoneIndexByName(joint);
    if (bone < 0 || bone >= int(jointExpressions.size()))
        return;  // a joint the skeleton lacks is skipped
    JointExpression& e = jointExpressions[size_t(bone)];
    // An unknown or null function leaves the type as it was, while both bones are still replaced
    // below.
    for (int t = 0; t < int(std::size(kExpressionNames)) && function; ++t)
        if (strcasecmp(function, kExpressionNames[t]) == 0)
            e.type = t;
    e.boneA = int16_t(boneA ? skeleton->FindBoneIndexByName(boneA) : -1);
    e.boneB = int16_t(boneB ? skeleton->FindBoneIndexByName(boneB) : -1);
}

// Joints that the file does not name keep the expression they had.
bool BehaviorSklMgr::LoadJointExpressions(const char* fileName, Controller const& controller)
{
    JointReader reader{this, &controller, {}};
    return BehaviorKit::ReadBehaviorXml(fileName, ASSET_TYPE_JOINT_EXPRESSIONS, &reader, JointStart, JointEnd, false);
}
