/*
 * Chooses the player's ranged and melee targets, follows a locked target and cycles the lock with
 * the right stick. PlayerDravn::UpdateTargeting takes one of three paths per call: hard lock,
 * keep, or a fresh soft and melee choice. A ranged choice goes from the aim direction to gathered
 * candidate handles, then through pyramid scoring and a sight ray, and the lowest score wins. The
 * paths share mRangedTarget, mMeleeTarget and the aim origin and direction, so UpdateAimSource has
 * to run before UpdateAimTo, and GatherCandidates before a pyramid choice.
 */
#include "game/player/PlayerDravnTargeting.h"

#include "game/player/PlayerDravn.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/camera/GameCamera.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/CampaignSchema.h"
#include "physics/MorvekPhysicsCollisionFilter.h"

#include "JovTech/System/MorvekRenderer/Device/GfxState.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Scene/CameraMath.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kTargetingDegToRad = 0.017453292f;
constexpr float kTargetingEpsilon = 1.1920929e-7f;
// The sight rays pass one of the first two filters together with the kLineOfSight flags.
// UpdateAimTo passes kAimToSecondFilter in the flags position of TargetingRay, so the two values
// on the last line belong together.
constexpr uint32_t kChooseTargetFilter = 447;
constexpr uint32_t kLockOnFilter = 2495;
constexpr uint32_t kAimToFilter = 4543, kAimToSecondFilter = 2439;

// Hashes the name and reads the attribute on each call. Values that Bind stores stay as they were
// until the next Bind, while those read here during an update follow the attribute as it changes.
float TargetingAttrib(RenID ren, const char* name) { return RenAttribGetFloat(ren, NameCrc(name)); }

// The function-local static hashes the name once, on first use, because the selection loop asks
// for it per candidate.
uint32_t IgnoreCollisionCheckCrc()
{
    static const uint32_t crc = NameCrc("Ignore_Player_Targeting_Collision_Check");
    return crc;
}

// A viewer of 0 is passed on as a null viewer. A caller that has no use for the aim point handle
// passes null for point.
Vec4 AimPositionOf(RenID target, RenID viewer, RenID* point)
{
    Vec4 out(0, 0, 0, 1);
    RenGetAimPosition(RenGetRecord(target), out, viewer ? RenGetRecord(viewer) : nullptr, point);
    return out;
}

// Squared, so callers compare with a squared limit and skip the root: offsets of 3, 0 and 4 give
// 25, which lies inside a range of 6 because 25 < 36. The w components take no part.
float TargetingDistSq(const Vec4& a, const Vec4& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// A missing manager also gives null, so callers need to test just the result.
SocialComp* SocialOf(RenID ren) { return gpSocialManager ? gpSocialManager->GetSocialComp(ren) : nullptr; }
bool HasAI(RenID ren) { return gpAIManager && gpAIManager->HasAIComp(ren); }

// What another's grip carries (the soldier's crate on its way to a throw)
// is not the player's mark: a bolt or push at it is spent on nothing. What
// the player itself holds keeps its place while it steers (UpdateSoftTarget).
bool CarriedByAnother(RenID ren, RenID player)
{
    const VurorGripComp* gripper = gpVurorGripManager ? gpVurorGripManager->FindGripperOf(ren) : nullptr;
    return gripper && gripper->owner != player;
}

// A Ren without a GameComp counts as not dead. The negated comparison makes a NaN health count as
// dead.
bool IsDeadRen(RenID ren)
{
    GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
    return game && !(game->GetHealth() > 0.0f);
}

// A closest-hit ray from a to b that ignores the given Rens; true with the
// hit when it meets something.
bool TargetingRay(const Vec4& a, const Vec4& b, uint32_t filter, uint32_t flags, RenID ignoreA, RenID ignoreB,
                  const char* tag, CollisionSystem::CollisionResult& hit)
{
    // Without a collision world the ray reports no hit: sight checks then pass, and UpdateAimTo
    // uses the far end of its ray. This path leaves hit untouched, so read it after a true return
    // and not otherwise.
    if (!CollisionSystem::GetWorld())
        return false;
    MorvekPhysics::CastInput input;
    const float from[4] = {a.x, a.y, a.z, 1.0f}, to[4] = {b.x, b.y, b.z, 1.0f};
    input.SetupInput(from, to, nullptr, filter, flags, false, tag);
    // An id of 0 ignores nothing. The sight rays pass 0 as the second id so that the target itself
    // can be hit and recognised by its id.
    if (ignoreA)
        MorvekPhysics::CastInput::IgnoreRen(ignoreA, input, true);
    if (ignoreB)
        MorvekPhysics::CastInput::IgnoreRen(ignoreB, input, true);
    hit.Reset();
    return CollisionSystem::RayCastClosest(input, hit);
}

} // namespace

PlayerDravnTargeting::PlayerDravnTargeting()
{
    mSocialCandidates.Reset(0.0f, Vec4(0, 0, 0, 1), 0);
    mAICandidates.Reset(0.0f, Vec4(0, 0, 0, 1), 0);
    // Has to come before BuildPyramids, which reads the angles and distances stored here.
    LoadParameters();
    const float now = gEngineGameTime;
    mLockLostTimer = GameTimer{now, now, now};
    mLockTimeOutTimer = GameTimer{now, now, now};
    BuildPyramids();
}

void PlayerDravnTargeting::LoadParameters()
{
    const DefQVTargetingParameters* def = nullptr;
    AutoLockDefAsset lock(AssetCatalog::AssetNameCrc(kTargetingDefinitionPath, false), ASSET_TYPE_QVTARGETING, &def,
                          kAutoLockNone);
    // Without the asset, default-constructed parameters are used, so the members get values either
    // way. ApplyParameters copies plain values out, and no member keeps a pointer into the asset
    // after the lock goes out of scope.
    ApplyParameters(def ? *def : DefQVTargetingParameters{});
}

// Stores values without rebuilding the pyramids. After a change of angles, maximum distance or
// base plane size, BuildPyramids has to run again for the pyramids to follow.
void PlayerDravnTargeting::ApplyParameters(const DefQVTargetingParameters& def)
{
    mSelectPyramid.horizontalAngle = def.fRangedTargetSelectMaxHorizAngle;
    mSelectPyramid.verticalAngle = def.fRangedTargetSelectMaxVertAngle;
    mInnerPyramid.horizontalAngle = def.fRangedTargetInnerMaxHorizAngle;
    mInnerPyramid.verticalAngle = def.fRangedTargetInnerMaxVertAngle;
    mOuterPyramid.horizontalAngle = def.fRangedTargetOuterMaxHorizAngle;
    mOuterPyramid.verticalAngle = def.fRangedTargetOuterMaxVertAngle;
    mRangedTargetMaxDist = def.fRangedTargetMaxDist;
    mFrustumBasePlaneSize = def.fRangedTargetFrustumBasePlaneSize;
    mOffsetDist = def.fRangedTargetOffsetDist;
    mRangedTargetTimeOut = def.fRangedTargetTimeOutTime;
    // Squared once here because UpdateTargetingHardLocked compares squared distances: a limit of
    // 15 is stored as 225.
    mHardLockMaxDistSq = def.fHardLockTargetMaxDist * def.fHardLockTargetMaxDist;
    mDistanceWeights = TargetDistanceWeights{def.fZRear, def.fZFar, def.fZXYFar, def.fXFar, def.fYFar};
}

// The length handed to Build is the maximum distance plus the base plane size, since
// UpdateAimSource moves the origin back by that size. With 20 and 2 the length is 22.
void PlayerDravnTargeting::BuildPyramids()
{
    for (TargetingPyramid* p : {&mSelectPyramid, &mInnerPyramid, &mOuterPyramid})
        p->Build(p->horizontalAngle, p->verticalAngle, mRangedTargetMaxDist + mFrustumBasePlaneSize,
                 mFrustumBasePlaneSize);
}

// Ties the targeting to one player and caches its attributes, with the angles turned into cosines
// for dot product tests. A null controller is accepted; the update methods that need mPlayer
// return early or skip the signal.
void PlayerDravnTargeting::Bind(RenID player, PlayerDravn* controller)
{
    mOwner = player;
    mPlayer = controller;
    mEventComp = controller ? controller->mEvents : nullptr;
    mMeleeMaxDist = TargetingAttrib(player, "Orsek_Targeting_MeleeMaxDist");
    mMeleeMaxAngle = TargetingAttrib(player, "Orsek_Targeting_MeleeMaxAngle");
    // A larger cosine means a smaller angle, so "dot > cos" reads as "within the angle". For 60
    // degrees the stored value is 0.5, and a target 30 degrees off, with a dot of about 0.87,
    // passes.
    mMeleeMaxCos = std::cos(mMeleeMaxAngle * kTargetingDegToRad);
    // The priority cone may not be wider than the whole melee cone: a priority angle of 120 with a
    // maximum of 90 becomes 90.
    mMeleePriorityAngle = std::min(mMeleeMaxAngle, TargetingAttrib(player, "Orsek_Targeting_MeleePriorityAngle"));
    mMeleePriorityCos = std::cos(mMeleePriorityAngle * kTargetingDegToRad);
    mDirectionOverrideMaxAngle = TargetingAttrib(player, "Orsek_Targeting_DirectionOverrideMaxAngle");
    mDirectionOverrideCos = std::cos(mDirectionOverrideMaxAngle * kTargetingDegToRad);
    mLosBrokenTimeout = TargetingAttrib(player, "Orsek_Targeting_Locked_LOS_Broken_Timeout");
}

// Sets mAimDir and mAimOrigin, which the pyramid tests and UpdateAimTo read. With no controller or
// no valid owner both keep their earlier values.
void PlayerDravnTargeting::UpdateAimSource()
{
    if (!mPlayer || !RenIsValid(mOwner))
        return;
    const Vec4 p = AimPositionOf(mOwner, mOwner, nullptr);
    // Signed distance from the aim position to the pyramid origin, along the aim direction. An
    // offset of 1 and a base plane size of 3 give -2, which puts the origin 2 units behind the
    // player.
    const float k = mOffsetDist - mFrustumBasePlaneSize;
    Vec4 forward(0, 0, 1, 0);
    // The third row of the world matrix serves as the forward axis; without a matrix, world +z
    // stands in.
    if (const VintraMath::Mat44* m = mPlayer->mWorldMatrix)
        forward = Vec4(m->m[2][0], m->m[2][1], m->m[2][2], 0.0f);
    Vec4 d = forward;
    if (mCameraMode == 2) {
        // With the stick at rest the direction falls back to the body's forward. This camera mode
        // skips the airborne change below.
        if (mPlayer->mCameraMagnitude > kTargetingEpsilon) {
            float stick[4] = {0, 0, 0, 0};
            mPlayer->GetRightStickDir2D(stick);
            d = Vec4(stick[0], stick[1], stick[2], 0.0f);
        }
    } else if (mPlayer->SignalOut(kOut_Airborne)) {
        // Tilts the aim while airborne and normalizes it again, so that distances along it stay
        // true. Forward (0, 0, 1) with a change of -0.5 becomes about (0, -0.45, 0.89).
        d.y += TargetingAttrib(mOwner, "Orsek_Targeting_Airborne_Y_Change");
        float n[3];
        if (VintraMath::Vec3NormalizeSafe(n, &d.x))
            d = Vec4(n[0], n[1], n[2], 0.0f);
    }
    mAimDir = d;
    mAimOrigin = Vec4(p.x + k * d.x, p.y + k * d.y, p.z + k * d.z, 1.0f);
}

// Fills the two handle lists that ChooseTargetInPyramidUsingPregeneratedList reads. The counts are
// cleared first, so an owner without a position leaves both lists empty and no target from an
// earlier frame can be chosen.
void PlayerDravnTargeting::GatherCandidates()
{
    mAICandidateCount = mSocialCandidateCount = 0;
    const Vec4* centre = RenGetPosition(mOwner);
    if (!centre)
        return;
    const float radius = mSelectPyramid.maxRange;
    if (gpAIManager) {
        gpAIManager->GetAIsInRadius(*centre, radius, mAICandidates, kMaxCandidates);
        // The second bound keeps the fixed handle array from overrunning, whatever count comes
        // back.
        for (int i = 0; i < mAICandidates.count && i < kMaxCandidates; ++i)
            mAICandidateRens[mAICandidateCount++] = mAICandidates.comps[i]->renID;
    }
    if (gpSocialManager) {
        gpSocialManager->GetGridSocialCompsInRadius(*centre, radius, nullptr, mSocialCandidates, kMaxCandidates);
        for (int i = 0; i < mSocialCandidates.count && i < kMaxCandidates; ++i)
            mSocialCandidateRens[mSocialCandidateCount++] = mSocialCandidates.comps[i]->renID;
    }
}

// Scores the gathered candidates, sorts them, and takes the best one in clear sight. Returns false
// with both outputs 0 when nothing qualifies. With aiOnly set, the social list adds nothing.
bool PlayerDravnTargeting::ChooseTargetInPyramidUsingPregeneratedList(const TargetingPyramid& pyramid,
                                                                      const Vec4& origin, const Vec4& dir, bool aiOnly,
                                                                      RenID& out, RenID& outPoint)
{
    out = 0;
    outPoint = 0;
    if (!RenIsValid(mOwner))
        return false;
    // Distances and sight rays start at the player's aim position, while the pyramid test starts
    // at the given origin, which may lie behind the player.
    const Vec4 a = AimPositionOf(mOwner, 0, nullptr);
    TargetingPyramid::Frame basis;
    BuildTargetingBasis(pyramid, basis, dir);
    // Room for both lists at their full length, so consider needs no bounds check of its own.
    Candidate candidates[2 * kMaxCandidates];
    int count = 0;
    const float far = pyramid.maxRange;
    const auto consider = [&](RenID ren) {
        SocialComp* social = SocialOf(ren);
        if (!social || ren == mOwner || !(social->targetPriorityWeight > 0.0f) || !RenIsValid(ren))
            return;
        Candidate c;
        c.ren = ren;
        c.position = AimPositionOf(ren, mOwner, &c.point);
        c.distSq = TargetingDistSq(a, c.position);
        const float e = social->targetRadius;
        // The target's radius widens the reach: with a range of 20 and a radius of 2 the squared
        // limit is 22 * 22 = 484, so a target 21 units away (441) still counts.
        const bool near = e > 0.0f ? c.distSq < (far + e) * (far + e) : c.distSq < far * far;
        if (!near)
            return;
        if (!ScoreTargetCandidate(pyramid, origin, dir, a, c.position, c.score, e, &basis, &mDistanceWeights))
            return;
        // Lower is better, so a heavier priority weight pulls a target forward. Scores of 0.5 and
        // 0.6 with weights of 0.1 and 0.3 become 0.4 and 0.3, and the second target wins.
        c.score -= social->targetPriorityWeight;
        // A NaN score has to be dropped here, because it would break the ordering that the sort
        // below relies on.
        if (std::isnan(c.score) || CarriedByAnother(ren, mOwner))
            return;
        candidates[count++] = c;
    };
    for (int i = 0; i < mAICandidateCount; ++i)
        consider(mAICandidateRens[i]);
    for (int i = 0; i < mSocialCandidateCount; ++i) {
        const RenID ren = mSocialCandidateRens[i];
        if (HasAI(ren))
            continue;   // already seen in the AI list
        // The AI loop has already covered what an aiOnly choice may take, so the rest of the list
        // can be left.
        if (aiOnly)
            break;
        consider(ren);
    }
    if (count == 0)
        return false;
    // Stable, so equal scores keep the order of gathering, with the AI list ahead of the social
    // list.
    std::stable_sort(candidates, candidates + count,
                     [](const Candidate& x, const Candidate& y) { return x.score < y.score; });
    float best = kTargetRejectedScore;
    for (int i = 0; i < count && best > candidates[i].score; ++i) {
        const Candidate& c = candidates[i];
        if (!RenIsValid(c.ren))
            continue;
        // A Ren with this attribute is taken without a sight ray and reports no aim point. The
        // list is sorted, so the next score cannot be below best and the loop condition ends the
        // search.
        if (RenAttribGetOwnBoolean(c.ren, IgnoreCollisionCheckCrc())) {
            best = c.score;
            out = c.ren;
            outPoint = 0;
            continue;
        }
        CollisionSystem::CollisionResult hit;
        // Sight is blocked when the first thing hit is not the candidate itself; the next best
        // candidate is then tried.
        if (TargetingRay(a, c.position, kChooseTargetFilter, MorvekCollisionFlags::kLineOfSight, mOwner, 0,
                         "ChooseTargetInPyramidUsingPregeneratedList", hit) &&
            (!hit.ren || hit.ren->renID != c.ren))
            continue;
        best = c.score;
        out = c.ren;
        outPoint = c.point;
        break;
    }
    return best < kTargetRejectedScore;
}

// Keeps a ranged target across frames instead of choosing it anew. A find in the select pyramid
// refills the timer; otherwise the held target's place decides whether the timer is refilled, runs
// down or is emptied, and an empty timer drops the target.
void PlayerDravnTargeting::UpdateSoftTarget()
{
    if (!mPlayer)
        return;
    if (mPlayer->mInFinishingMove) {
        mRangedTarget = 0;
        return;
    }
    // Steering what a full grip holds keeps the target; a quick grip does not.
    if (mPlayer->IsSteeringFullGrip() && mPlayer->mVurorGrip->Slot(mPlayer->mVurorGrip->currentSlot)->ren != 0)
        return;
    UpdateAimSource();
    UpdateAimTo();
    GatherCandidates();
    RenID found = 0, point = 0;
    if (ChooseTargetInPyramidUsingPregeneratedList(mSelectPyramid, mAimOrigin, mAimDir, false, found, point)) {
        mRangedTargetTimer = mRangedTargetTimeOut;
        // When the same target is found again its stored aim point is kept, so the point does not
        // jump between frames.
        if (found != mRangedTarget) {
            mRangedTarget = found;
            mRangedTargetPoint = point;
        }
    } else {
        const SocialComp* social = RenIsValid(mRangedTarget) ? SocialOf(mRangedTarget) : nullptr;
        const Vec4* own = RenGetPosition(mOwner);
        const Vec4* there = RenGetPosition(mRangedTarget);
        // A held target stays eligible while it has a priority weight, is not carried by another
        // and lies within the maximum distance. Failing one of these empties the timer at once.
        if (social && social->targetPriorityWeight > 0.0f && own && there && !CarriedByAnother(mRangedTarget, mOwner) &&
            TargetingDistSq(*own, *there) <= mRangedTargetMaxDist * mRangedTargetMaxDist) {
            // Inside the inner pyramid the target is held at full time, between inner and outer it
            // runs down, and outside both it is lost. With a timeout of 1 second and frames of
            // 0.02, a target staying in the outer zone lasts about 50 frames.
            if (IsInTargetingPyramid(mInnerPyramid, mAimOrigin, mAimDir, *there, nullptr, 0.0f, nullptr))
                mRangedTargetTimer = mRangedTargetTimeOut;
            else if (IsInTargetingPyramid(mOuterPyramid, mAimOrigin, mAimDir, *there, nullptr, 0.0f, nullptr))
                mRangedTargetTimer = std::max(0.0f, mRangedTargetTimer - gEngineFrameTime);
            else
                mRangedTargetTimer = 0.0f;
        } else {
            mRangedTargetTimer = 0.0f;
        }
        // While the held target is slipping, or there is none, the inner pyramid is searched as
        // well. A target that just had its timer refilled skips this and cannot be replaced here.
        if (mRangedTargetTimeOut > mRangedTargetTimer &&
            ChooseTargetInPyramidUsingPregeneratedList(mInnerPyramid, mAimOrigin, mAimDir, false, found, point)) {
            mRangedTargetTimer = mRangedTargetTimeOut;
            if (found != mRangedTarget) {
                mRangedTarget = found;
                mRangedTargetPoint = point;
            }
        }
    }
    // The exact comparison works because the branches above store a literal 0 or clamp to it.
    if (mRangedTargetTimer == 0.0f) {
        mRangedTarget = 0;
        mRangedTargetPoint = 0;
    }
    SignalRangedTarget();
}

// Picks the nearest enemy in the priority cone, or failing that the nearest in the wider cone. A
// glaive-lock opponent comes first, then the ranged target while strafing.
RenID PlayerDravnTargeting::ChooseMeleeTarget()
{
    if (!mPlayer)
        return mMeleeTarget;
    // The glaive-lock opponent stays the target while the lock lasts.
    if (const RenID opponent = mPlayer->mGlaiveLockOpponent) {
        if (mMeleeTarget != opponent)
            mMeleeTarget = opponent, mMeleeTargetPoint = 0;
        return mMeleeTarget;
    }
    const bool strafing = mPlayer->mStrafeActive;
    if (strafing && mRangedTarget != 0) {
        mMeleeTarget = mRangedTarget;
        mMeleeTargetPoint = mRangedTargetPoint;
    } else if (RenIsValid(mOwner)) {
        const Vec4 o = AimPositionOf(mOwner, 0, nullptr);
        float v[4] = {0, 0, 0, 0};
        const bool useStick = mUseStickForMelee;
        // The request to use the stick holds for one choice. It is used up here even when the
        // stick is too weak or strafing makes the face direction apply.
        mUseStickForMelee = false;
        if (useStick && mPlayer->GetLeftStickMagnitude() > 0.1f && !strafing) {
            mPlayer->PlayerComp::GetLeftStickDir2D(v);
        } else {
            const Vec4& face = mPlayer->GetFaceDir2D();
            v[0] = face.x, v[1] = face.y, v[2] = face.z;
        }
        // Moving without strafing swaps the whole melee cone for the direction override cone. With
        // override 30 and melee 90 degrees the limit rises from 0 to about 0.87, so an enemy 60
        // degrees off, with a dot of 0.5, is passed over.
        const float limit = mPlayer->GetDesiredSpeed() > 0.0f && !strafing ? mDirectionOverrideCos : mMeleeMaxCos;
        RenID inner = 0, innerPoint = 0, outer = 0, outerPoint = 0;
        float innerDist = 0.0f, outerDist = 0.0f;
        if (gpCharacterManager) {
            static CompsInRadius<CharacterComp> enemies;
            const Vec4* centre = RenGetPosition(mOwner);
            const int n = centre ? gpCharacterManager->GetCharactersOfRelationInRadius(*centre, mOwner, mMeleeMaxDist,
                                                                                       kRelationEnemies, enemies,
                                                                                       kMaxCandidates)
                                 : 0;
            for (int i = 0; i < n; ++i) {
                const RenID ren = enemies.comps[i]->owner;
                const SocialComp* social = SocialOf(ren);
                if (!social || !(social->targetPriorityWeight > 0.05f))
                    continue;
                RenID point = 0;
                const Vec4 x = AimPositionOf(ren, mOwner, &point);
                const float r = std::sqrt(TargetingDistSq(o, x));
                float d[3] = {x.x - o.x, x.y - o.y, x.z - o.z};
                // If the direction cannot be normalized, -1 stands in. No cosine is below -1, so
                // the test that follows rejects it.
                const float u = VintraMath::Vec3NormalizeSafe(d, d) ? d[0] * v[0] + d[1] * v[1] + d[2] * v[2] : -1.0f;
                if (!(u > limit))
                    continue;
                // With a priority angle of 45 degrees the split lies at about 0.71: an enemy 60
                // degrees off goes to outer, one 30 degrees off to inner. An inner enemy wins even
                // when an outer one is nearer.
                if (u < mMeleePriorityCos) {
                    if (!outer || r < outerDist)
                        outer = ren, outerPoint = point, outerDist = r;
                } else if (!inner || r < innerDist) {
                    inner = ren, innerPoint = point, innerDist = r;
                }
            }
        }
        // If the nearest inner enemy is already the target, its stored aim point is kept.
        // Otherwise the choice is replaced, and it becomes 0 when both cones are empty.
        if (!(inner && inner == mMeleeTarget)) {
            mMeleeTarget = inner ? inner : outer;
            mMeleeTargetPoint = inner ? innerPoint : outerPoint;
        }
    }
    SignalMeleeTargetProne();
    return mMeleeTarget;
}

void PlayerDravnTargeting::SignalMeleeTargetProne()
{
    // A target lying on the ground within reach of a ground attack.
    bool prone = false;
    if (RenIsValid(mMeleeTarget) && gpAnimationManager) {
        const AnimationComp* animation = gpAnimationManager->GetAnimationComp(mMeleeTarget);
        const Vec4* own = RenGetPosition(mOwner);
        const Vec4* there = RenGetPosition(mMeleeTarget);
        const float range = TargetingAttrib(mOwner, "Orsek_Targeting_MeleeGroundAtkRange");
        prone = animation && animation->IsLyingDown() && own && there && TargetingDistSq(*own, *there) < range * range;
    }
    // Also sent when prone is false, so the signal falls once the target gets up, moves out of
    // range or is gone.
    if (mPlayer)
        mPlayer->SetIn(kIn_CurrentTargetIsProne, prone);
}

void PlayerDravnTargeting::SignalRangedTarget()
{
    if (!mPlayer)
        return;
    if (RenIsValid(mRangedTarget)) {
        mPlayer->SetIn(kIn_HasRangedTarget, true);
        // A negative signed angle from the facing direction counts as right; straight ahead gives
        // false.
        mPlayer->SetIn(kIn_RangedTargetOnRight, GetSignedAngleToRen(mOwner, mPlayer->GetFaceDir2D(), mRangedTarget) < 0.0f);
    } else {
        mPlayer->SetIn(kIn_HasRangedTarget, false);
        mPlayer->SetIn(kIn_RangedTargetOnRight, false);
    }
}

// Makes the melee target the ranged one too and asks the event component to face it.
void PlayerDravnTargeting::TurnToMeleeTarget()
{
    if (!RenIsValid(mMeleeTarget))
        return;
    mRangedTarget = mMeleeTarget;
    mRangedTargetPoint = mMeleeTargetPoint;
    if (mPlayer && mPlayer->mEvents)
        mPlayer->mEvents->FaceRen(mMeleeTarget, mMeleeTargetPoint);
    // Without a full timer the next soft update could drop the new target at once if it stands
    // outside the inner pyramid.
    mRangedTargetTimer = mRangedTargetTimeOut;
}

// Highlight

void PlayerDravnTargeting::HighlightOwner()
{
    GfxState* gfx = GetGfxState();
    if (!gfx || !RenIsValid(mOwner))
        return;
    const Ren* ren = RenGetRecord(mOwner);
    // Without a model instance the previous targetInstance stays in place; ClearHighlight is what
    // removes it.
    if (ModelInstance* instance = ren && ren->display ? ren->display->GetModelInstance() : nullptr)
        gfx->targetInstance = instance;
}

void PlayerDravnTargeting::ClearHighlight()
{
    if (GfxState* gfx = GetGfxState())
        gfx->targetInstance = nullptr;
}

void PlayerDravnTargeting::SetHighlightColour(float r, float g, float b, float a)
{
    if (GfxState* gfx = GetGfxState())
        gfx->targetColour = VintraMath::Vec4(r, g, b, a);
}

// Lock-on

void PlayerDravnTargeting::ChooseBestTargetForLockOn(bool aiOnly)
{
    // A ranged target is kept as it is unless aiOnly asks for an AI and it has none. In that case
    // the select pyramid is searched for an AI, then the melee target is tried; if both come up
    // empty, the old ranged target stays.
    if (RenIsValid(mRangedTarget)) {
        if (!aiOnly || HasAI(mRangedTarget))
            return;
        // The lists of the soft update are gone by now: gather this frame's.
        UpdateAimSource();
        GatherCandidates();
        RenID found = 0, point = 0;
        if (ChooseTargetInPyramidUsingPregeneratedList(mSelectPyramid, mAimOrigin, mAimDir, true, found, point)) {
            mRangedTarget = found;
            mRangedTargetPoint = point;
        } else if (mMeleeTarget != 0) {
            mRangedTarget = mMeleeTarget;
            mRangedTargetPoint = mMeleeTargetPoint;
        }
        return;
    }
    if (mMeleeTarget == 0 || !RenIsValid(mMeleeTarget))
        return;
    CollisionSystem::CollisionResult hit;
    // With no ranged target, the melee target is promoted if nothing else is hit first on the way
    // from the player's aim position to its own.
    const bool blocked = TargetingRay(AimPositionOf(mOwner, 0, nullptr), AimPositionOf(mMeleeTarget, 0, nullptr),
                                      kLockOnFilter, MorvekCollisionFlags::kLineOfSight, mOwner, 0,
                                      "ChooseBestTargetForLockOn", hit) &&
                         !(hit.ren && hit.ren->renID == mMeleeTarget);
    if (!blocked) {
        mRangedTarget = mMeleeTarget;
        mRangedTargetPoint = mMeleeTargetPoint;
    }
}

// Clears the time without sight and forgets the pending query, so a result for an earlier target
// cannot count against a new lock.
void PlayerDravnTargeting::ResetLock()
{
    mLosBrokenTime = 0.0f;
    mLosQuery = CollisionSystem::QueryHandle();
}

void PlayerDravnTargeting::DropLockTarget()
{
    // When both slots hold the same Ren, both are emptied, or ChooseBestTargetForLockOn could
    // promote the dropped target again from the melee slot.
    if (mRangedTarget == mMeleeTarget) {
        mMeleeTarget = 0;
        mMeleeTargetPoint = 0;
    }
    mRangedTarget = 0;
    mRangedTargetPoint = 0;
    const float now = gEngineGameTime;
    if (mPlayer && mPlayer->LockToggleOption())
        mLockTimeOutTimer.Start(0.0f, now);
    // A pauseTime of zero or more is what UpdateTargetingHardLocked reads as "countdown not
    // running", so this readies the timer for the next lock.
    mLockLostTimer.pauseTime = now;
    mLosBrokenTime = 0.0f;
    mLosQuery = CollisionSystem::QueryHandle();
}

// Holds the lock until the target leaves the world or is suspended, the countdown after death or
// distance ends, or sight stays broken for too long. The signals and the aim are refreshed
// afterwards, so they already reflect a dropped target.
void PlayerDravnTargeting::UpdateTargetingHardLocked()
{
    const float now = gEngineGameTime;
    if (mRangedTarget != 0) {
        const Ren* target = RenGetRecord(mRangedTarget);
        if (!target || (target->flags & kRenFlagSuspended) || !(target->flags & kRenFlagInWorld) ||
            mLockLostTimer.IsDone(now)) {
            DropLockTarget();
        } else {
            // The countdown starts once, when the target is first found dead or too far away. This
            // test keeps later frames from starting it over, which would put the drop off for as
            // long as the target stays dead.
            if (mLockLostTimer.pauseTime >= 0.0f) {
                const Vec4* own = RenGetPosition(mOwner);
                const Vec4* there = RenGetPosition(mRangedTarget);
                const bool far = own && there && TargetingDistSq(*own, *there) > mHardLockMaxDistSq;
                if (IsDeadRen(mRangedTarget) || far)
                    mLockLostTimer.Start(TargetingAttrib(mOwner, "Orsek_Targeting_Locked_Death_TimeOutDelay"), now);
            }
            // One deferred sight query at a time; a handle whose slot was
            // freed or reused is not valid any more and a new query starts.
            if (CollisionSystem::IsQueryValid(&mLosQuery)) {
                CollisionSystem::DeferredResult result;
                if (CollisionSystem::FetchQueryResult(&mLosQuery, CollisionSystem::kDeferredRay, &result)) {
                    if (result.hit)
                        mLosBrokenTime += 2.0f * gEngineFrameTime;
                    else
                        mLosBrokenTime = 0.0f;
                    mLosQuery = CollisionSystem::QueryHandle();
                }
            } else if (CollisionSystem::GetWorld()) {
                const Vec4 a = AimPositionOf(mOwner, 0, nullptr), b = AimPositionOf(mRangedTarget, 0, nullptr);
                MorvekPhysics::CastInput input;
                const float from[4] = {a.x, a.y, a.z, 1.0f}, to[4] = {b.x, b.y, b.z, 1.0f};
                input.SetupInput(from, to, nullptr, kLockOnFilter, MorvekCollisionFlags::kLineOfSight, false,
                                 "UpdateTargetingHardLocked");
                MorvekPhysics::CastInput::IgnoreRen(mOwner, input, true);
                // Both ends are ignored, so a hit here means an obstacle and needs no comparison
                // with the target's id.
                MorvekPhysics::CastInput::IgnoreRen(mRangedTarget, input, true);
                mLosQuery = CollisionSystem::QueueRayCast(input, "UpdateTargetingHardLocked");
            }
            // One clear result sets the sum back to 0, so the sight has to be broken without a
            // break. The timeout needs to be above 0, as a sum of 0 would otherwise drop the lock
            // at once.
            if (mLosBrokenTime >= mLosBrokenTimeout)
                DropLockTarget();
        }
    }
    SignalMeleeTargetProne();
    SignalRangedTarget();
    UpdateAimSource();
    UpdateAimTo();
}

// Leaves both targets as they are, but still refreshes the aim, since the player may turn while a
// move holds its target.
void PlayerDravnTargeting::UpdateKeepTarget()
{
    SignalRangedTarget();
    UpdateAimSource();
    UpdateAimTo();
}

bool PlayerDravnTargeting::HoldsAFallenTarget() const
{
    // A handle that no longer resolves does not count as fallen; the target has to exist and be
    // dead.
    const auto fallen = [](RenID target) { return target != 0 && RenIsValid(target) && !RenIsAlive(target); };
    return fallen(mRangedTarget) || fallen(mMeleeTarget);
}

// Finds the point the player aims at: the first hit along the aim direction, or the far end of the
// ray. It reads mAimOrigin and mAimDir, so UpdateAimSource has to run first.
void PlayerDravnTargeting::UpdateAimTo()
{
    if (!mPlayer || !RenIsValid(mOwner))
        return;
    const Vec4 a = AimPositionOf(mOwner, 0, nullptr);
    // The end takes its height from the aim position, not from the aim direction. With origin (0,
    // 1.5, -2), direction (0, 0, 1), distance 20 and aim height 1.5, it is (0, 1.5, 18).
    Vec4 t(mAimOrigin.x + mAimDir.x * mRangedTargetMaxDist, a.y, mAimOrigin.z + mAimDir.z * mRangedTargetMaxDist, 1.0f);
    // Starts half a unit ahead of the aim position along the aim direction.
    const Vec4 s(a.x + 0.5f * mAimDir.x, a.y + 0.5f * mAimDir.y, a.z + 0.5f * mAimDir.z, 1.0f);
    CollisionSystem::CollisionResult hit;
    if (!TargetingRay(s, t, kAimToFilter, kAimToSecondFilter, mOwner, 0, "UpdateAimTo", hit)) {
        mPlayer->mAimToPoint = t;
        return;
    }
    const float length = std::sqrt(TargetingDistSq(s, t));
    const float fraction = length > 0.0f ? hit.distance / length : 0.0f;
    // A hit right at the start, or a ray without length, uses the start point at aim height in
    // place of the hit position.
    if (fraction <= kTargetingEpsilon)
        mPlayer->mAimToPoint = Vec4(s.x, a.y, s.z, 1.0f);
    else
        mPlayer->mAimToPoint = Vec4(hit.position.x, hit.position.y, hit.position.z, 1.0f);
}

// Moves the lock to another target in the direction of the stick, judged on the screen. Candidates
// are projected to screen positions and scored there by ChooseNextLockTarget; if none fits, the
// present target stays.
void PlayerDravnTargeting::CycleLockTarget()
{
    const Vec4* centre = RenGetPosition(mOwner);
    const GameCamera* camera = GetActiveGameCamera();
    if (!centre || !camera || !gpSocialManager)
        return;
    int vx = 0, vy = 0, width = 0, height = 0;
    GetScreenViewport(&vx, &vy, &width, &height);
    static CompsInRadius<SocialComp> around;
    const int n = gpSocialManager->GetGridSocialCompsInRadius(*centre, mRangedTargetMaxDist, nullptr, around,
                                                               kMaxScreenCandidates);
    // Handles first: the projections below read the Rens, not the components.
    RenID rens[kMaxScreenCandidates];
    int found = 0;
    for (int i = 0; i < n && found < kMaxScreenCandidates; ++i)
        rens[found++] = around.comps[i]->renID;
    int count = 0;
    const auto project = [&](const Vec4& p, float& x, float& y) {
        // A point behind the eye would project mirrored onto the screen.
        alignas(16) const float world[4] = {p.x, p.y, p.z, 1.0f};
        alignas(16) float clip[4];
        VintraMath::Mat44MulVec4(clip, &camera->mCamera.view.m[0][0], world);
        VintraMath::Mat44MulVec4(clip, &camera->mCamera.projection.m[0][0], clip);
        // Tested before WorldToScreen, as clip w has to be positive for a point in front of the
        // eye.
        if (!(clip[3] > 0.0f))
            return false;
        float sx = p.x, sy = p.y, sz = p.z;
        const bool ok = WorldToScreen(camera->mCamera.view, camera->mCamera.projection, vx, vy, width, height, &sx,
                                      &sy, &sz);
        x = sx, y = sy;
        return ok;
    };
    for (int i = 0; i < found && count < kMaxScreenCandidates; ++i) {
        const RenID ren = rens[i];
        const SocialComp* social = SocialOf(ren);
        if (!social || !(social->targetPriorityWeight > 0.0f) || !RenIsValid(ren))
            continue;
        if (IsDeadRen(ren) || CarriedByAnother(ren, mOwner))
            continue;
        if (PlayerDravn::gLockOnAIOnly && !HasAI(ren))
            continue;
        Candidate c;
        c.ren = ren;
        const Vec4 p = AimPositionOf(ren, mOwner, &c.point);
        float x = 0.0f, y = 0.0f;
        if (!project(p, x, y))
            continue;
        // The point has to lie on the screen within a small margin: for a width of 1920, x may run
        // from -0.2 to 1918.8.
        if (x >= -0.2f && x <= float(width) - 1.2f && y >= -0.2f && y <= float(height) - 1.2f) {
            // From here on position holds screen coordinates with z at 0, so the scoring measures
            // on the screen and not in the world.
            c.position = Vec4(x, y, 0.0f, 0.0f);
            mScreenCandidates[count++] = c;
        }
    }
    if (count == 0 || !mPlayer)
        return;
    const RenID current = mPlayer->GetAimTargetRen();
    // The search starts from the current target's place on the screen, or from the player's own if
    // there is no valid target.
    const Vec4 at = RenIsValid(current) ? AimPositionOf(current, mOwner, nullptr) : AimPositionOf(mOwner, 0, nullptr);
    Vec4 origin(0, 0, 0, 0);
    if (!project(at, origin.x, origin.y))
        origin = Vec4(float(width) * 0.5f, float(height) * 0.5f, 0.0f, 0.0f);   // behind the eye: the screen's middle
    origin.z = 0.0f;
    RenID point = 0;
    const RenID best = ChooseNextLockTarget(current, origin, mScreenCandidates, count, float(width), point);
    if (best != 0 && best != current) {
        mRangedTarget = best;
        mRangedTargetPoint = point;
    }
}

// Returns the candidate with the lowest score, leaving out the owner and the current target, or 0
// with outPoint 0 when none fits. table and origin are in screen coordinates, and far, the screen
// width here, bounds the reach.
RenID PlayerDravnTargeting::ChooseNextLockTarget(RenID current, const Vec4& origin, const Candidate* table, int count,
                                                 float far, RenID& outPoint) const
{
    outPoint = 0;
    TargetingPyramid screen(std::cos(TargetingAttrib(mOwner, "Orsek_Targeting_Locked_HorizontalAngle")),
                            std::cos(TargetingAttrib(mOwner, "Orsek_Targeting_Locked_VerticalAngle")), far, 0.0f, 31.0f);
    // The stick's local x and z become screen x and y. UpdateLockTargetStick writes them, so it
    // has to run before a cycle for the direction to be current.
    const Vec4 direction(mLockStickLocal.x, mLockStickLocal.z, 0.0f, 0.0f);
    RenID best = 0;
    float bestScore = kTargetRejectedScore;
    for (int i = 0; i < count; ++i) {
        const Candidate& c = table[i];
        if (c.ren == mOwner || c.ren == current)
            continue;
        float score = 0.0f;
        if (!ScoreTargetCandidate(screen, origin, direction, origin, c.position, score, 0.0f, nullptr,
                                  &mDistanceWeights))
            continue;
        if (const SocialComp* social = SocialOf(c.ren))
            score -= social->targetPriorityWeight;
        // The strict comparison keeps the earlier candidate on a tie, and a score that does not
        // get below kTargetRejectedScore is not taken.
        if (score < bestScore) {
            bestScore = score;
            best = c.ren;
            outPoint = c.point;
        }
    }
    return best;
}

// The controller's side

void PlayerDravn::UpdateTargeting()
{
    // The hard lock comes first, so while strafing the keep signal and the soft choice are not
    // looked at. kOut_VurorUpdateTargeting overrides the keep signal and leads to a fresh choice.
    if (mStrafeActive)
        mTargeting.UpdateTargetingHardLocked();
    // The move set keeps the targets it holds only while they live: a target
    // cut down by the strike that keeps it would have the next strike of the
    // combo turn to its body on the floor, so its fall lets the targets be
    // chosen again.
    else if (SignalOut(kOut_KeepCurrentTarget) && !SignalOut(kOut_VurorUpdateTargeting) &&
             !mTargeting.HoldsAFallenTarget())
        mTargeting.UpdateKeepTarget();
    else {
        mTargeting.UpdateSoftTarget();
        mTargeting.ChooseMeleeTarget();
    }
}

// Lock cycling with the right stick

void PlayerDravn::UpdateLockTargetStick()
{
    static const uint32_t xAxis = NameCrc("LOCK_TARGETING_X_AXIS"), yAxis = NameCrc("LOCK_TARGETING_Y_AXIS");
    static const uint32_t left = NameCrc("PCTL_CAMERA_ORBIT_LEFT"), right = NameCrc("PCTL_CAMERA_ORBIT_RIGHT"),
                          back = NameCrc("PCTL_CAMERA_PITCH_BACK"), forward = NameCrc("PCTL_CAMERA_PITCH_FORWARD");
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    // Without an axis hook both axes start at 0, and the digital inputs can still move them.
    float x = hooks.actionAxis ? hooks.actionAxis(xAxis, mPlayerIndex) : 0.0f;
    float y = hooks.actionAxis ? hooks.actionAxis(yAxis, mPlayerIndex) : 0.0f;
    ApplyDigitalOverrides(x, y, mPlayerIndex, left, right, back, forward);
    // The magnitude stored here is what UpdateStickFlick compares with its thresholds and what
    // UpdateAimSource tests for a stick at rest.
    mCameraMagnitude = ComputeStickDirections(x, y, &mTargeting.mLockStickFlat.x, &mTargeting.mLockStickWorld.x,
                                              &mTargeting.mLockStickLocal.x, false);
}

// Counts quick pushes of the stick and cycles the lock on the first and on a matching second one.
// Pushes are counted without a lock too, but cycling needs strafing and no active grip steering.
void PlayerDravn::UpdateStickFlick()
{
    const PlenkPrefsDef* prefs = GetGamePrefs();
    if (!prefs)
        return;
    const bool mayCycle = mStrafeActive && !mStateFlags[kGripSteeringActive];
    // The window between flicks runs on real frame time and restarts with a counted flick, while
    // the repeat timer in UpdateLockCycling runs on game time.
    mFlickElapsed += gEngineRealFrameTime;
    if (mFlickElapsed > prefs->mfStickTapTimeOut)
        mFlickCount = 0;
    const float s = mCameraMagnitude;
    const Vec4 d(mCameraInputFlat[0], mCameraInputFlat[1], mCameraInputFlat[2], 0.0f);
    // The stick has to fall below the lower threshold before a push past the upper one counts.
    // Between the two nothing changes, so a stick trembling at the edge does not count twice.
    if (s < prefs->mfStickTapMagMinThreshold) {
        mFlickArmed = true;
    } else if (s >= prefs->mfStickTapMagMaxThreshold && mFlickArmed) {
        const auto count = [&] {
            ++mFlickCount;
            mFlickDir = d;
            mFlickArmed = false;
            mFlickElapsed = 0.0f;
        };
        if (mFlickCount == 0) {
            count();
        } else {
            // Clamped because rounding can take the product slightly past 1, where asin gives NaN.
            const float dot = std::clamp(mFlickDir.x * d.x + mFlickDir.z * d.z, -1.0f, 1.0f);
            // Half pi minus the arcsine is the arccosine: a dot of 0.5 gives about 1.047, or 60
            // degrees, which a threshold of 45 degrees refuses. A refused push stays armed, so if
            // still held it counts as a first flick once the window has run out.
            const float angle = 1.5707964f - std::asin(dot);
            if (prefs->mfStickTapAngleThreshold * 0.017453292f >= angle)
                count();
        }
        // Lets UpdateLockCycling repeat the change for as long as the stick is held.
        if (mayCycle)
            mLockCycleArmed = true;
        // True on the frame of a first flick. A refused second push also leaves the count at 1,
        // but it stays armed, and that keeps it from cycling here.
        if (mFlickCount == 1 && !mFlickArmed && mayCycle)
            mTargeting.CycleLockTarget();
    }
    // The pair is used up even when cycling is not allowed, so the next flick starts a new count.
    if (mFlickCount == 2) {
        mFlickCount = 0;
        if (mayCycle)
            mTargeting.CycleLockTarget();
    }
}

// Repeats the cycling while the stick stays pushed after a flick. mLockCycleArmed comes from
// UpdateStickFlick; mLockCycleWaiting tells that the delay is running.
void PlayerDravn::UpdateLockCycling()
{
    // Leaving the lock or steering a grip clears both flags, so a stick still held afterwards does
    // not repeat until a new flick arms it.
    if (!mStrafeActive || mStateFlags[kGripSteeringActive]) {
        mLockCycleArmed = mLockCycleWaiting = false;
        return;
    }
    if (!mLockCycleArmed)
        return;
    const float now = gEngineGameTime;
    const float held = mCameraInputFlat[0] * mCameraInputFlat[0] + mCameraInputFlat[1] * mCameraInputFlat[1] +
                       mCameraInputFlat[2] * mCameraInputFlat[2];
    const bool holding = held > 1.1920929e-7f;
    const float delay = TargetingAttrib(mOwner, "Orsek_Targeting_Locked_CyclingDelay");
    if (mLockCycleWaiting) {
        if (holding) {
            // With a delay of 0.5 seconds, a flick changes the target at once and holding the
            // stick changes it again after about 0.5 and 1.0 seconds.
            if (mLockCycleTimer.IsDone(now)) {
                mTargeting.CycleLockTarget();
                mLockCycleTimer.Start(delay, now);
            }
        } else {
            // Letting go ends the repeat, and a new flick is needed to arm it.
            mLockCycleArmed = mLockCycleWaiting = false;
            mLockCycleTimer.Start(0.0f, now);
        }
    } else if (holding) {
        // The flick has already changed the target, so the first repeat waits for the full delay.
        mLockCycleWaiting = true;
        mLockCycleTimer.Start(delay, now);
    } else {
        mLockCycleArmed = false;
        mLockCycleTimer.Start(0.0f, now);
    }
}

} // namespace Morvek
