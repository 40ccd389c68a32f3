/*
 * Decides when the player raises a block against incoming ranged bolts, and what becomes of a bolt
 * that meets it. Init reads the tuning. Update then follows the player's reach base, works out
 * when each bolt will enter the reach shell, has the path checked for obstacles, and matches the
 * bolts in order of arrival against two block options, raising move-set signals when one fits.
 * ResolveBlock settles a single bolt. Both share a meter that rises with each block and falls over
 * time; new blocks are refused once it reaches the threshold. Chores, bolts and bones are reached
 * through a replaceable table of services.
 */
#include "game/player/AutoBlocker.h"

#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/Vec3Ops.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimParamSetterBases.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Skeleton.h"
#include "animation/core/VecOps.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsCollisionVolume.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Morvek {

namespace {

// Folds three failures into one null: an invalid Ren, a Ren without a chore manager, and a block
// that is not in the chore.
const Animation::Block* PlayerBlock(RenID player, uint32_t chore, uint32_t block)
{
    ChoreManager* chores = RenIsValid(player) ? AnimationManager::GetChoreManager(player) : nullptr;
    return chores ? chores->FindBlock(chore, block) : nullptr;
}

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

// PredictReachBase divides by the frame time, so Update and ComputeProjInfo both turn back below
// this.
constexpr float kShortestFrame = 0.0001f;
// Bolts share a front block only if each lies within this angle of their mean direction.
constexpr float kFrontAlignment = 0.98480775f;   // cos 10 degrees
constexpr uint32_t kThresholdAttrib = 0x97298D7C;
constexpr uint32_t kGainAttrib = 0x32B815D0;
constexpr uint32_t kDecayAttrib = 0x789BB9BC;
constexpr uint32_t kCapAttrib = 0xB1E33294;
constexpr uint32_t kSendBackAttrib = 0xB768088D;
constexpr uint32_t kEffectAttribs[6] = {0xBB7EB750, 0xFD3DB9D8, 0xFD26205E, 0xBB652ED6, 0x16D1C405, 0x5092CA8D};
constexpr uint32_t kBoltTypeWord = 0x11BF;
constexpr uint32_t kBoltCollisionWord = 0x83F;

// One table for the whole process. Slots may be empty, so code that calls one tests it first.
AutoBlockerServices gBlockerServices;

const uint32_t kBlockRangedChore = NameCrc("BlockRanged");
const uint32_t kFrontBlock = NameCrc("BlockRangedDirectionFront");
const uint32_t kAllBlock = NameCrc("BlockRangedAll");


TQPair TransformOf(const VintraMath::Mat44& m)
{
    TQPair out;
    out.FromMatrix(m);
    return out;
}

// Gives b, expressed in a's space, in the space a is expressed in; the order of the arguments
// matters.
TQPair Compose(const TQPair& a, const TQPair& b)
{
    TQPair out;
    VintraMath::ComposeRigidTransforms(out, a, b);
    return out;
}

Vec4 Apply(const TQPair& tq, const Vec4& p)
{
    Vec4 out(0, 0, 0, 1);
    tq.MultiplyVec(&p.x, &out.x);
    return out;
}

// Finds where the line of flight first meets the sphere. From (0, 0, -10) along +z towards radius
// 2 at the origin, b is -10, c is 96 and disc is 4, so s is 10 - 2 = 8 and the point is (0, 0,
// -2). From inside the sphere s is negative and the point lies behind the start.
bool BoltPathEntersSphere(const Vec4& start, const Vec4& direction, const Vec4& centre, float radius, Vec4& out)
{
    // |start + s·direction − centre|² = radius², the smaller root.
    const Vec4 m = Sub3(start, centre);
    const float b = Dot3(m, direction);
    const float c = Dot3(m, m) - radius * radius;
    const float a = Dot3(direction, direction);
    // Written as a negated test so that a zero direction and a not-a-number both end here, before
    // the division by a.
    if (!(a > 0.0f))
        return false;
    const float disc = b * b - a * c;
    if (disc < 0.0f)
        return false;
    out = AddScaled3(start, direction, (-b - std::sqrt(disc)) / a);
    return true;
}

} // namespace

AutoBlockerServices& GetAutoBlockerServices() { return gBlockerServices; }
// Assigns a default table, which drops services set by BindAutoBlockerServices as well as those
// set by others.
void ResetAutoBlockerServices() { gBlockerServices = AutoBlockerServices(); }

// Fills the services that animation can answer. gatherBolts and deflectionMultipliers are left
// alone: without the first Update sees no bolts, and without the second the attributes are used
// unscaled.
void BindAutoBlockerServices()
{
    gBlockerServices.hasChoreManager = [](RenID player) {
        return RenIsValid(player) && AnimationManager::GetChoreManager(player) != nullptr;
    };
    gBlockerServices.isChorePlaying = [](RenID player, uint32_t chore) {
        ChoreManager* chores = RenIsValid(player) ? AnimationManager::GetChoreManager(player) : nullptr;
        return chores && chores->IsChoreActive(chore);
    };
    // The ranged blocks' timing, reach shell and reach base from the
    // player's chore set, each block played by its first animation.
    gBlockerServices.blockTiming = [](RenID player, uint32_t chore, uint32_t block, RangedBlockTiming& out) {
        const Animation::Block* b = PlayerBlock(player, chore, block);
        if (!b)
            return false;
        const Animation::BlendSet firstAnimation;
        out.length = b->GetWarpedLength(firstAnimation);
        out.firstEvent = b->GetFirstEventTime(firstAnimation);
        out.afterEnd = b->ComputeDuration(firstAnimation);
        return true;
    };
    gBlockerServices.blockReachRange = [](RenID player, uint32_t chore, uint32_t block, float& inner, float& outer) {
        const Animation::Block* b = PlayerBlock(player, chore, block);
        // The reach comes from the block's first parameter, so a block without a parameter
        // computer or without animations has none to give.
        if (!b || b->Def()->mParamComputersCount == 0 || b->GetAnimCount() <= 0)
            return false;
        const int first = 0;
        // The shell spans the smallest and largest reach among the block's animations: values of
        // 0.8, 1.2 and 1.0 give inner 0.8 and outer 1.2. The first animation sets both, so what
        // the caller passed in does not count.
        for (int anim = 0; anim < b->GetAnimCount(); ++anim) {
            float value = 0.0f;
            b->ComputeAnimParams(anim, &first, 1, 0.0f, &value);
            inner = anim == 0 ? value : std::min(inner, value);
            outer = anim == 0 ? value : std::max(outer, value);
        }
        return true;
    };
    gBlockerServices.blockReachSetter = [](RenID player, uint32_t chore, uint32_t block, int& bone, TQPair& offset) {
        const Animation::Block* b = PlayerBlock(player, chore, block);
        // Only a reach-base setter carries the bone and offset. With another kind of setter this
        // returns false and SetupReachBase keeps its defaults.
        const auto* setter = b ? dynamic_cast<const GameAnimParamSetter_ReachBase*>(b->GetParamSetter()) : nullptr;
        const DefRAnimParamSetterReachBase* d = setter ? setter->ReachBlock() : nullptr;
        // The chore manager needs no check here, because PlayerBlock could only have found the
        // block through it.
        const Animation::Skeleton* skeleton = d ? AnimationManager::GetChoreManager(player)->GetSkeleton() : nullptr;
        if (!skeleton)
            return false;
        bone = skeleton->FindBoneIndex(uint32_t(d->mReachRootBone));
        offset = Animation::VecOps::FromDef(d->mCenterTransform);
        return true;
    };
    // The reach bone's current model transform from the player's pose; a bone
    // outside the skeleton reads the root.
    gBlockerServices.boneModelTransform = [](RenID player, int bone, TQPair& out) {
        ChoreManager* chores = RenIsValid(player) ? AnimationManager::GetChoreManager(player) : nullptr;
        const Animation::Controller* pose = chores ? &chores->GetController() : nullptr;
        if (!pose || pose->GetBoneCount() <= 0)
            return false;
        VintraMath::Mat44 m;
        pose->GetBoneModelSpaceMatrix(bone >= 0 && bone < pose->GetBoneCount() ? bone : 0, m);
        out.FromMatrix(m);
        return true;
    };
}

void AutoBlocker::Init(RenID player)
{
    *this = AutoBlocker();
    // Must follow the reset above, which clears the owner along with the meter, the lists and the
    // first-update flag.
    owner = player;
    thresholdBase = RenAttribGetFloat(player, kThresholdAttrib);
    gain = RenAttribGetFloat(player, kGainAttrib);
    decay = RenAttribGetFloat(player, kDecayAttrib);
    cap = RenAttribGetFloat(player, kCapAttrib);
    sendBackChance = RenAttribGetFloat(player, kSendBackAttrib);
    float multipliers[5];
    // The five factors apply in this order: threshold, gain, decay, cap and send-back chance. They
    // are used once, here, so a later change of them needs another Init.
    if (gBlockerServices.deflectionMultipliers && gBlockerServices.deflectionMultipliers(player, multipliers)) {
        thresholdBase *= multipliers[0];
        gain *= multipliers[1];
        decay *= multipliers[2];
        cap *= multipliers[3];
        sendBackChance *= multipliers[4];
    }
    for (int i = 0; i < 6; ++i)
        effects[i] = RenAttribGetAssetKey(player, kEffectAttribs[i]);
}

// While the player is blocking by hand, the threshold is read from its own attribute at each call,
// and the multiplier applied in Init does not touch it.
float AutoBlocker::Threshold() const
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (services.playerIsBlocking && services.playerIsBlocking(owner))
        return RenAttribGetFloat(owner, NameCrc("Orsek_Melee_Blocking_Auto_Block_Threshold"));
    return thresholdBase;
}

// Runs once, on the first full Update. If either timing is missing, optionCount stays 0 and Update
// has no option to raise.
void AutoBlocker::BuildBlockOptions()
{
    optionCount = 0;
    maxDeflectTime = 0.0f;
    RangedBlockTiming front, all;
    if (!gBlockerServices.blockTiming || !gBlockerServices.blockTiming(owner, kBlockRangedChore, kFrontBlock, front) ||
        !gBlockerServices.blockTiming(owner, kBlockRangedChore, kAllBlock, all))
        return;
    // With a first event at 0.2, a length of 1.0 and an afterEnd of 0.6, the three times in this
    // row are 0.1, 0.4 and 0.2.
    options[0] = {kFrontAlignment, 0.5f * front.firstEvent, front.length - front.afterEnd, front.firstEvent, kBlockRangedChore,
                  kFrontBlock, kIn_RangedBlockDirection};
    const float deflect = all.length - all.afterEnd;
    // A cosine is never below -1, so the alignment of -1.1 accepts bolts from any direction.
    options[1] = {-1.1f, 0.0f, deflect, 0.5f * deflect, kBlockRangedChore, kAllBlock, kIn_RangedBlockAll};
    optionCount = 2;
    // The longer of the two also sets how far away bolts are gathered and how far ahead they are
    // predicted.
    maxDeflectTime = std::max(options[0].deflectTime, options[1].deflectTime);
}

// Also runs once. Bone 4 with a plain offset stands unless the block's setter names another, and
// the radii keep their earlier values if the range cannot be read.
void AutoBlocker::SetupReachBase()
{
    reachBone = 4;
    reachOffset = TQPair();
    float inner = 0.0f, outer = 0.0f;
    if (gBlockerServices.blockReachRange && gBlockerServices.blockReachRange(owner, kBlockRangedChore, kFrontBlock, inner, outer)) {
        innerRadius = inner;
        outerRadius = outer;
    }
    int bone = 0;
    TQPair offset;
    if (gBlockerServices.blockReachSetter && gBlockerServices.blockReachSetter(owner, kBlockRangedChore, kFrontBlock, bone, offset)) {
        reachBone = bone;
        reachOffset = offset;
    }
}

// Chains the player's world transform, the bone in model space and the offset on the bone. It
// reads currentWorld, so Update sets that first.
TQPair AutoBlocker::ComputeReachBase() const
{
    TQPair bone;
    if (gBlockerServices.boneModelTransform)
        gBlockerServices.boneModelTransform(owner, reachBone, bone);
    return Compose(Compose(currentWorld, bone), reachOffset);
}

// Extrapolates from the previous frame, not the current one, which is why a frame is added to t.
// With a frame of 0.05 and t of 0.1 the scale is 3: if x went from 1.0 to 1.5, the prediction is
// 1.0 + 3 × 0.5 = 2.5. A t of 0 gives the current transform. frameTime must not be zero.
TQPair AutoBlocker::PredictReachBase(float t) const
{
    // The last frame's motion, as a translation and a turn about an axis, scaled to the time ahead.
    const float scale = (t + frameTime) / frameTime;
    Quat turn;
    // For a unit quaternion the conjugate is the inverse, so the product below is the turn from
    // the previous frame to this one.
    const Quat inverse(-previousWorld.q.x, -previousWorld.q.y, -previousWorld.q.z, previousWorld.q.w);
    VintraMath::QuatMulQuat(turn, currentWorld.q, inverse);
    float axis[4] = {0, 1, 0, 0}, angle = 0.0f;
    VintraMath::QuatToAxisAngle(turn, axis, &angle);
    Quat scaledTurn;
    VintraMath::AxisAngleToQuat(scaledTurn, axis, angle * scale);
    TQPair predicted;
    VintraMath::QuatMulQuat(predicted.q, scaledTurn, previousWorld.q);
    predicted.t = AddScaled3(previousWorld.t, Sub3(currentWorld.t, previousWorld.t), scale);
    // The reach base keeps its place relative to the player.
    TQPair relative;
    // The reach base seen from the player now, attached again to the predicted player; the pose is
    // taken as unchanged over the time ahead.
    VintraMath::MultiplyTQPairsInvert1st(relative, currentWorld, reachBase);
    return Compose(predicted, relative);
}

// One step of the blocker. The meter, the transforms and the obstruction results are brought up to
// date even when no block may start; only the search for bolts is skipped then.
void AutoBlocker::Update(float dt)
{
    frameTime = dt;
    if (dt < kShortestFrame)
        return;
    EventComp* events = EventsOf(owner);
    if (events == nullptr || !gBlockerServices.hasChoreManager || !gBlockerServices.hasChoreManager(owner))
        return;
    meter = std::max(0.0f, meter - decay * dt);
    const LocationComp* location = RenGetMatrix(owner);
    const TQPair world = location ? TransformOf(location->matrix) : TQPair();
    // On the first step the previous transform is set to the current one, so the prediction starts
    // with no motion instead of a jump from the default.
    if (!initialised) {
        SetupReachBase();
        BuildBlockOptions();
        previousWorld = world;
    } else {
        previousWorld = currentWorld;
    }
    currentWorld = world;
    reachBase = ComputeReachBase();
    initialised = true;

    const MoveSetStateMachine* main = events->Layer(0);
    const bool canBlock = main && TestSignal(main->outSignals, kOut_CanBlockProjectile);
    const bool playing = gBlockerServices.isChorePlaying && gBlockerServices.isChorePlaying(owner, kBlockRangedChore);
    const float threshold = Threshold();
    // Placed before the return below, so that results of casts already queued are collected while
    // a block is playing.
    UpdateObstructions();
    // A new block needs a signal from the main layer, no ranged block in progress, and a meter
    // strictly below the threshold; a meter equal to it refuses.
    if (playing || !canBlock || !(threshold > meter))
        return;

    // Keeps the last pass's list, so that bolts already handled there are passed over in this one.
    std::copy(projectiles, projectiles + projectileCount, previousProjectiles);
    previousProjectileCount = projectileCount;
    projectileCount = 0;

    AutoBlockerBolt found[kMaxBolts];
    // Wide enough for a bolt at speed 30 over the longest deflect time, plus the shell and a
    // margin. With 0.4 and 1.2 that is 12 + 1.2 + 3 = 16.2.
    const float radius = 30.0f * maxDeflectTime + outerRadius + 3.0f;
    int n = gBlockerServices.gatherBolts ? gBlockerServices.gatherBolts(reachBase.t, radius, found, kMaxBolts) : 0;
    // The count comes from a service, so it is held to the size of the array whatever is returned.
    n = std::clamp(n, 0, kMaxBolts);
    AutoBlockerBolt* const end = std::remove_if(found, found + n, [](const AutoBlockerBolt& b) {
        return !b.active || b.kind != kProjectileTypePulse;
    });
    // Kept in a fixed order so that the obstruction entries can be matched.
    std::sort(found, end, [](const AutoBlockerBolt& a, const AutoBlockerBolt& b) { return a.ren < b.ren; });
    // Drops entries whose bolt is gone by moving the last entry into the gap. The index stays
    // where it is then, because the moved entry has not been looked at yet.
    for (int i = 0; i < obstructionCount;) {
        const RenID bolt = obstructions[i].bolt;
        if (std::none_of(found, end, [bolt](const AutoBlockerBolt& b) { return b.ren == bolt; }))
            obstructions[i] = obstructions[--obstructionCount];
        else
            ++i;
    }
    for (AutoBlockerBolt* bolt = found; bolt != end; ++bolt) {
        const bool before = std::any_of(previousProjectiles, previousProjectiles + previousProjectileCount,
                                        [bolt](const ProjInfo& p) { return p.bolt.ren == bolt->ren; });
        ProjInfo info;
        // The order of the tests matters: ComputeProjInfo may also start an obstruction cast, so
        // it runs only for threats that were not in the last list.
        if (IsThreat(bolt) && !before && ComputeProjInfo(*bolt, 2.0f * maxDeflectTime, info) && projectileCount < kMaxBolts)
            projectiles[projectileCount++] = info;
    }
    if (projectileCount == 0)
        return;
    // MatchBlockOption relies on the order of arrival. The stable sort leaves bolts with equal
    // times in the order of their ids.
    std::stable_sort(projectiles, projectiles + projectileCount,
                     [](const ProjInfo& a, const ProjInfo& b) { return a.entryTime < b.entryTime; });
    // The front block is tried first and the all-round block second. A result of 0 moves on to the
    // next option, 1 waits and ends the pass, 2 blocks now, and 3 blocks only when no other option
    // is left.
    for (int o = 0; o < optionCount; ++o) {
        int k = 0;
        Vec4 point;
        const int result = MatchBlockOption(options[o], k, point);
        if (result == 1)
            return;
        if (result == 2 || (result == 3 && o == optionCount - 1)) {
            // The point is kept relative to the reach base, and GetBlockPointWorld turns it back.
            blockPoint[0] = point.x, blockPoint[1] = point.y, blockPoint[2] = point.z;
            events->SetEvent(kIn_RangedBlock, true, EventComp::kHeld);
            events->SetEvent(options[o].inSignal, true, EventComp::kHeld);
            // Only the k bolts this block covers stay in the list, so those after them can be
            // considered again on the next pass.
            projectileCount = std::min(projectileCount, k);
            return;
        }
    }
}

// The player's own bolts do not count. The signal is checked only if the player has an event
// component; without one, the bolt's own flag decides.
bool AutoBlocker::IsThreat(const AutoBlockerBolt* bolt) const
{
    if (bolt == nullptr || bolt->kind == kProjectileTypeNone || bolt->shooter == owner)
        return false;
    if (const EventComp* events = EventsOf(owner)) {
        const MoveSetStateMachine* main = events->Layer(0);
        if (!(main && TestSignal(main->outSignals, kOut_CanBlockProjectile)))
            return false;
    }
    return bolt->blockable;
}

// Solves for the times at which the bolt, seen from the moving reach base, crosses the two
// spheres. For a still player, a bolt 10 away at speed 20 straight in, and radii 1 and 0.5: a is
// -200, f is 400 and d is 100, so entry is (200 - 20) / 400 = 0.45, closest is 0.5 and inner is
// 0.475.
bool AutoBlocker::ComputeProjInfo(const AutoBlockerBolt& bolt, float horizon, ProjInfo& out)
{
    if (frameTime < kShortestFrame)
        return false;
    const Vec4 r = Sub3(reachBase.t, bolt.position);
    const float outerSq = outerRadius * outerRadius;
    const float d = Dot3(r, r);
    if (d < outerSq)
        return false;   // already inside
    const Vec4 v(bolt.direction.x * bolt.speed, bolt.direction.y * bolt.speed, bolt.direction.z * bolt.speed, 0.0f);
    // The displacement predicted for one second, so it serves as the base's velocity and can be
    // subtracted from the bolt's.
    const Vec4 b = Sub3(PredictReachBase(1.0f).t, reachBase.t);
    const Vec4 w = Sub3(b, v);
    const float f = Dot3(w, w);
    // Almost no relative motion means the bolt will not arrive, and f is a divisor below.
    if (f < 0.000001f)
        return false;
    const float a = Dot3(w, r);
    const float enterRoot = a * a - (d - outerSq) * f;
    // The left side is the squared distance at the closest approach; beyond the outer sphere the
    // bolt misses.
    if (d - a * a / f > outerSq || enterRoot < 0.0f)
        return false;
    const float entry = (-a - std::sqrt(enterRoot)) / f;
    // A negative entry means the bolt is moving away and the crossing lies in the past.
    if (entry < 0.0f)
        return false;
    const float closest = -a / f;
    // The cast is requested one frame beyond the horizon, so its answer can be ready by the time
    // the bolt counts.
    if (entry < horizon + frameTime)
        CreateObstructionInfo(bolt, closest);
    if (entry > horizon)
        return false;
    // An entry that is still waiting (1) or found something in the way (3) holds the bolt back;
    // only state 2 lets it through.
    for (int i = 0; i < obstructionCount; ++i)
        if (obstructions[i].bolt == bolt.ren && obstructions[i].state != 2)
            return false;
    const float innerRoot = a * a - (d - innerRadius * innerRadius) * f;
    // A path that misses the inner sphere has no inner time, so the closest approach stands in for
    // it.
    float inner = innerRoot < 0.0f ? -1.0f : (-a - std::sqrt(innerRoot)) / f;
    if (inner < 0.0f)
        inner = std::max(entry, closest);
    out = ProjInfo();
    out.entryTime = entry;
    out.innerTime = inner;
    out.bolt = bolt;
    return true;
}

// Checks the bolt's path up to its closest approach, with one entry per bolt. Calls for a bolt
// already listed do nothing, so repeated passes do not queue the same cast again.
void AutoBlocker::CreateObstructionInfo(const AutoBlockerBolt& bolt, float t)
{
    if (obstructionCount >= kMaxBolts)
        return;
    for (int i = 0; i < obstructionCount; ++i)
        if (obstructions[i].bolt == bolt.ren)
            return;
    const Vec4 to = AddScaled3(bolt.position, bolt.direction, bolt.speed * t);
    MorvekPhysics::CastInput input;
    const float from4[4] = {bolt.position.x, bolt.position.y, bolt.position.z, 1.0f};
    const float to4[4] = {to.x, to.y, to.z, 1.0f};
    input.SetupInput(from4, to4, nullptr, kBoltTypeWord, kBoltCollisionWord, false, "CreateObstructionInfo");
    // The bolt, its shooter and the player would block their own ray, so they are left out; an id
    // of 0 is skipped.
    for (RenID ren : {bolt.ren, bolt.shooter, owner})
        if (ren)
            MorvekPhysics::CastInput::IgnoreRen(ren, input, false);
    ObstructionInfo entry;
    entry.bolt = bolt.ren;
    const PhysicsComp* physics = PhysicsOf(owner);
    Vec4 lo, hi;
    const auto inside = [&](const Vec4& p) {
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    };
    // If both ends lie inside the bounds of the player's phantom, the cast runs at once against
    // that phantom and the entry gets its answer here. Otherwise it is queued. GetAabb fills lo
    // and hi, so it has to stand before the two inside tests.
    if (physics && physics->phantom && physics->phantom->GetAabb(lo, hi) && inside(bolt.position) && inside(to)) {
        input.volume = physics->phantom;
        CollisionSystem::CollisionResult hit;
        hit.Reset();
        entry.state = CollisionSystem::RayCastClosest(input, hit) ? 3 : 2;
    } else {
        entry.handle = CollisionSystem::QueueRayCast(input, "CreateObstructionInfo");
        entry.state = 1;
    }
    obstructions[obstructionCount++] = entry;
}

// Collects finished casts and drops late ones. With a steady frame an entry survives at ages of
// one and two frames and goes at the third, after which ComputeProjInfo can queue a new cast for
// the bolt.
void AutoBlocker::UpdateObstructions()
{
    for (int i = 0; i < obstructionCount;) {
        ObstructionInfo& entry = obstructions[i];
        entry.age += frameTime;
        if (entry.state == 1 && entry.age > 2.0f * frameTime) {
            entry = obstructions[--obstructionCount];
            continue;
        }
        if (entry.handle.slot >= 0 && CollisionSystem::IsQueryDone(&entry.handle)) {
            CollisionSystem::DeferredResult result;
            CollisionSystem::FetchQueryResult(&entry.handle, CollisionSystem::kDeferredRay, &result);
            // The query is released after its result has been copied out, and the handle is reset
            // so that the next pass does not fetch it again.
            CollisionSystem::CancelQuery(&entry.handle);
            entry.handle = CollisionSystem::QueryHandle();
            entry.state = result.hit ? 3 : 2;
        }
        ++i;
    }
}

// Leaves a point between the two spheres alone. A point too near is moved to where the path enters
// the inner sphere, and one too far to where it enters the outer. The answer is in world space.
Vec4 AutoBlocker::ProjectOntoShell(const Vec4& q, const TQPair& reach, const AutoBlockerBolt& bolt) const
{
    const Vec4 offset = Sub3(q, reach.t);
    const float dSq = Dot3(offset, offset);
    float r = 0.0f;
    if (dSq < innerRadius * innerRadius)
        r = innerRadius;
    else if (dSq > outerRadius * outerRadius)
        r = outerRadius;
    if (!(r > 0.0f))
        return q;
    Vec4 out;
    if (BoltPathEntersSphere(bolt.position, bolt.direction, reach.t, r, out))
        return out;
    // The path misses the sphere: its point closest to the centre.
    const float along = Dot3(Sub3(reach.t, bolt.position), bolt.direction);
    // Measures along the path without dividing by a length, so the bolt's direction has to be a
    // unit vector.
    return AddScaled3(bolt.position, bolt.direction, along);
}

// Places the bolt where it will be at t, moves that onto the shell of the predicted reach base,
// and returns it in that base's own space, so that bolts arriving at different times can be
// compared.
Vec4 AutoBlocker::PredictProjectilePoint(const AutoBlockerBolt& bolt, float t) const
{
    const Vec4 flown = AddScaled3(bolt.position, bolt.direction, bolt.speed * t);
    const TQPair reach = PredictReachBase(t + frameTime);
    const Vec4 onShell = ProjectOntoShell(flown, reach, bolt);
    Vec4 local(0, 0, 0, 1);
    reach.MultiplyVecByInverse(&onShell.x, &local.x);
    return local;
}

// Averages the directions of the first k bolts and fails if one strays too far from the mean. The
// point is written only on success.
bool AutoBlocker::AverageDirection(int k, float minimumAlignment, Vec4& point)
{
    Vec4 sum(0, 0, 0, 0);
    for (int i = 0; i < k; ++i) {
        ProjInfo& info = projectiles[i];
        // Each bolt is predicted once and marked, so asking again for k + 1 bolts costs only the
        // new one.
        if (info.predicted == 0.0f) {
            const Vec4 p = PredictProjectilePoint(info.bolt, info.entryTime);
            info.distance = std::sqrt(Dot3(p, p));
            const Vec4 unit = Normalised(p);
            info.direction[0] = unit.x, info.direction[1] = unit.y, info.direction[2] = unit.z;
            info.predicted = 1.0f;
        }
        sum = AddScaled3(sum, Vec4(info.direction[0], info.direction[1], info.direction[2], 0.0f), 1.0f);
    }
    // Opposite directions cancel out, so +y is used. Both bolts then have a cosine of 0 with the
    // mean: too little for the front block's 0.98, but enough for the all-round block.
    const Vec4 mean = Dot3(sum, sum) < VintraMath::kEpsilon ? Vec4(0, 1, 0, 0) : Normalised(sum);
    float smallest = 1.0f;
    for (int i = 0; i < k; ++i)
        smallest = std::min(smallest, Dot3(Vec4(projectiles[i].direction[0], projectiles[i].direction[1], projectiles[i].direction[2], 0.0f), mean));
    if (smallest < minimumAlignment)
        return false;
    point = Vec4(mean.x * outerRadius, mean.y * outerRadius, mean.z * outerRadius, 1.0f);
    return true;
}

// Decides whether the option fits the nearest bolts and whether to start now. The bolts must be
// sorted by entry time. On success k is the number covered and point the place to block.
int AutoBlocker::MatchBlockOption(const BlockOption& o, int& k, Vec4& point)
{
    const int n = projectileCount;
    // The first bolt would reach the inner sphere before the block is up, so the option is no use.
    if (n == 0 || o.leadTime > projectiles[0].innerTime)
        return 0;
    const float e0 = projectiles[0].entryTime;
    // The block covers at least its deflect time. For entries of 0.3, 0.35 and 0.9 and a deflect
    // time of 0.4, t is 0.4 and k becomes 2.
    const float t = std::max(e0, o.deflectTime);
    k = 1;
    while (k < n && projectiles[k].entryTime <= t)
        ++k;
    if (!AverageDirection(k, o.minimumAlignment, point))
        return 0;
    // With no bolt left over, it is only a matter of timing: wait while the first is further off
    // than the window, otherwise start.
    if (k == n)
        return e0 > o.window ? 1 : 2;
    // The next bolt comes too long after this group to share the block, so there is nothing to
    // wait for.
    if (projectiles[k].entryTime - t > o.window)
        return 2;
    // Widen the group while the next bolt still fits the same block.
    const float s = std::max(std::fabs(o.window - e0), std::fabs(o.window - (projectiles[k].entryTime - t)));
    // Weighs starting now against starting later by ek. With window 0.2, lead 0.1, t 0.4 and
    // entries of 0.35, 0.45 and 0.7, s is 0.15 while h and l are both 0.1, so the second bolt
    // joins if its direction fits. The third is then 0.3 past t, more than the window, and the
    // answer is 1, to wait.
    while (k < n) {
        const float ek = projectiles[k].entryTime - t;
        // Waiting for this bolt would leave less than the lead time before the first one arrives.
        if (ek + o.leadTime > e0)
            return 3;
        const float h = std::fabs(o.window - (e0 - ek));
        // When no further bolt follows, l is FLT_MAX, so the last bolt cannot widen the group and
        // the answer is 3.
        const float l = k + 1 < n ? std::fabs(o.window - (projectiles[k + 1].entryTime - t)) : FLT_MAX;
        if (!(s > std::max(h, l)))
            return 3;
        Vec4 wider;
        if (!AverageDirection(k + 1, o.minimumAlignment, wider))
            return 3;
        // Replaced only after the wider group has passed, so an answer of 3 leaves the point of
        // the last group that did.
        point = wider;
        ++k;
        if (k == n || projectiles[k].entryTime - t > o.window)
            return 1;
    }
    return 1;
}

// Tests one bolt over the current frame's flight, using the reach base as Update left it.
bool AutoBlocker::CanBlockProjectile(const AutoBlockerBolt& bolt) const
{
    if (!IsThreat(&bolt))
        return false;
    // The point of this frame's flight closest to the reach base must lie within the outer sphere.
    const Vec4 end = AddScaled3(bolt.position, bolt.direction, bolt.speed * frameTime);
    const Vec4 segment = Sub3(end, bolt.position);
    const float lengthSq = Dot3(segment, segment);
    // The position along the segment, held between its two ends; a bolt that does not move is
    // tested where it stands.
    float s = lengthSq > 0.0f ? Dot3(Sub3(reachBase.t, bolt.position), segment) / lengthSq : 0.0f;
    s = std::clamp(s, 0.0f, 1.0f);
    const Vec4 nearest = AddScaled3(bolt.position, segment, s);
    const Vec4 gap = Sub3(nearest, reachBase.t);
    if (Dot3(gap, gap) > outerRadius * outerRadius)
        return false;
    const PhysicsComp* physics = PhysicsOf(owner);
    // Without a physics component there is no phantom to cast against, so the distance test alone
    // decides.
    if (physics == nullptr)
        return true;
    MorvekPhysics::CastInput input;
    const float from4[4] = {bolt.position.x, bolt.position.y, bolt.position.z, 1.0f};
    const float to4[4] = {end.x, end.y, end.z, 1.0f};
    input.range = 100.0f;
    input.SetupInput(from4, to4, nullptr, kBoltTypeWord, kBoltCollisionWord, false, "CanBlockProjectile");
    for (RenID ren : {bolt.ren, bolt.shooter, owner})
        if (ren)
            MorvekPhysics::CastInput::IgnoreRen(ren, input, false);
    input.volume = physics->phantom;
    CollisionSystem::CollisionResult hit;
    hit.Reset();
    return !CollisionSystem::RayCastClosest(input, hit);
}

// Settles a bolt that has arrived. With a gain of 1, a threshold of 2 and no decay, the meter goes
// from 0 to 1 to 2, and the third bolt is refused unless a ranged block is still playing. The
// point returned is in world space, unlike blockPoint.
int AutoBlocker::ResolveBlock(const AutoBlockerBolt* bolt, Vec4& point)
{
    if (bolt == nullptr)
        return kNotBlocked;
    if (!(Threshold() > meter)) {
        RandomDraw();
        if (!(gBlockerServices.isChorePlaying && gBlockerServices.isChorePlaying(owner, kBlockRangedChore)))
            return kNotBlocked;
    }
    point = ProjectOntoShell(bolt->position, reachBase, *bolt);
    // The cap limits how long the decay needs to bring the meter back below the threshold.
    meter = std::min(meter + gain, cap);
    return RandomDraw() < sendBackChance ? kSentBack : kBlocked;
}

// Uses the present reach base, so the point moves along with the player after the block was
// chosen.
void AutoBlocker::GetBlockPointWorld(Vec4& out) const
{
    out = Apply(reachBase, Vec4(blockPoint[0], blockPoint[1], blockPoint[2], 1.0f));
}

} // namespace Morvek

// Lists the slots by name for the service system; a new service has to be added here to be
// included.
std::span<const jov::ServiceSlot> Morvek::AutoBlockerServices::Slots()
{
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::AutoBlockerServices, gatherBolts),
        JOV_SERVICE_SLOT(Morvek::AutoBlockerServices, hasChoreManager),
        JOV_SERVICE_SLOT(Morvek::AutoBlockerServices, isChorePlaying),
        JOV_SERVICE_SLOT(Morvek::AutoBlockerServices, blockTiming),
        JOV_SERVICE_SLOT(Morvek::AutoBlockerServices, blockReachRange),
        JOV_SERVICE_SLOT(Morvek::AutoBlockerServices, blockReachSetter),
        JOV_SERVICE_SLOT(Morvek::AutoBlockerServices, boneModelTransform),
        JOV_SERVICE_SLOT(Morvek::AutoBlockerServices, deflectionMultipliers),
    };
    return kSlots;
}
