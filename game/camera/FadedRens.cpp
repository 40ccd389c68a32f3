/*
 * Keeps a list of faded Rens and feeds it from sphere casts between the watched Rens and the eye.
 * BeginFrame restarts the watched list and AddWatchedRen extends it; HandleFadedRens then reads
 * the casts its previous call queued, queues new ones into the same hit buffers and steps the
 * list. AddFade records a lower alpha for its Ren, while StepFades hands that alpha over and then
 * moves it back towards one, so a blocker stays faded only while hits keep arriving.
 */
#include "game/camera/FadedRens.h"

#include "game/ai/AIManager.h"
#include "game/camera/QVGameCamera.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include <algorithm>

namespace Morvek {

namespace {

constexpr float kWatchRangeSq = 2500.0f;   // 50 units: farther watched Rens queue no cast
constexpr float kCastRadius = 0.3f;
// Two float steps below one, so a sum that rounding leaves a single step short still ends its
// fade.
constexpr float kAlmostOne = 0.99999988f;

} // namespace

FadedRens::~FadedRens()
{
    // A queued cast writes into this record's hit buffers when it is answered.
    for (const CollisionSystem::QueryHandle& pending : mPending)
        CollisionSystem::CancelQuery(&pending);
}

bool FadedRens::IsCastPending(int slot) const
{
    return slot >= 0 && slot < kMaxWatched && CollisionSystem::IsQueryValid(&mPending[slot]);
}

void FadedRens::BeginFrame()
{
    miWatchedCount = 0;
    // HandleFadedRens walks all eight slots whatever the count, so the unused ones must name no
    // Ren.
    std::fill(std::begin(mWatched), std::end(mWatched), kNoRen);
    if (gpPlayerManager) {
        mWatched[0] = gpPlayerManager->GetPlayerRen(0);
        miWatchedCount = 1;
    }
}

void FadedRens::AddWatchedRen(RenID ren)
{
    if (miWatchedCount < kMaxWatched)
        mWatched[miWatchedCount++] = ren;
}

void FadedRens::AddFade(RenID ren, float minimumAlpha, float step, float rate)
{
    if (!mbEnabled)
        return;
    for (int i = 0; i < miFadeCount; ++i)
        if (mFades[i].ren == ren) {
            // A blocker hit by one cast a frame loses 0.1 here and regains 0.05 in StepFades, so
            // the alphas shown run 0.9, 0.85, 0.8 and on down to 0.5, where the clamp holds them.
            mFades[i].alpha = std::clamp(mFades[i].alpha - step, minimumAlpha, 1.0f);
            mFades[i].rate = rate;
            return;
        }
    if (miFadeCount == kMaxFades) {
        // The dropped entry will not be stepped again, so its Ren must get full alpha now. The
        // last entry fills the hole; the list keeps no order.
        RenSetAlphaFade(mFades[0].ren, 1.0f, true);
        mFades[0] = mFades[--miFadeCount];
    }
    mFades[miFadeCount++] = Fade{ren, std::clamp(1.0f - step, minimumAlpha, 1.0f), rate};
}

bool FadedRens::IsFadeable(RenID ren)
{
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
    if (ai && ai->largeMover)
        return true;
    for (const uint32_t mark : {kFadeableAttribA, kFadeableAttribB})
        if (RenAttribGetOwnBoolean(ren, mark) && RenAttribGetBoolean(ren, mark))
            return true;
    return false;
}

void FadedRens::HandleFadedRens(const GameCamera& camera)
{
    const VintraMath::Vec4 eye(camera.mEye.x, camera.mEye.y, camera.mEye.z, 1.0f);
    for (int i = 0; i < kMaxWatched; ++i) {
        if (CollisionSystem::IsQueryValid(&mPending[i])) {
            CollisionSystem::DeferredResult result;
            // Results must be read before this slot's cast is queued again below, since the new
            // cast writes into the same row of mHits.
            if (CollisionSystem::FetchQueryResult(&mPending[i], CollisionSystem::kDeferredSphere, &result)) {
                const int hits = std::clamp(int(result.hitCount), 0, kMaxHits);
                for (int h = 0; h < hits; ++h) {
                    const Ren* hit = mHits[i][h].ren;
                    if (hit && IsFadeable(hit->renID))
                        AddFade(hit->renID, 0.5f, 0.1f, 0.05f);
                }
            } else {
                CollisionSystem::CancelQuery(&mPending[i]);   // not answered in time: its buffer is queued again
            }
            // Cleared before the early exits below, so a slot whose Ren is gone or too far away
            // keeps no spent handle.
            mPending[i] = CollisionSystem::QueryHandle();
        }
        const Ren* watched = RenGetRecord(mWatched[i]);
        const VintraMath::Vec4* at = watched ? RenRecordGetPosition(watched) : nullptr;
        if (!at)
            continue;
        const VintraMath::Vec4 from(at->x, at->y + 1.0f, at->z, 1.0f);
        if (VintraMath::Vec3DistSqr(from, eye) >= kWatchRangeSq)
            continue;
        MorvekPhysics::CastInput input;
        input.SetupInput(from, eye, nullptr, GameCamera::kCameraCastFilter, kFadeCastFlags, false, "HandleFadedRens");
        // The cast starts one unit above the watched Ren's own position and must not report that
        // Ren as its own blocker.
        MorvekPhysics::CastInput::IgnoreRen(mWatched[i], input, false);
        mPending[i] = CollisionSystem::QueueSphereCastAll(input, kCastRadius, mHits[i], kMaxHits, "HandleFadedRens");
    }
    const int mode = camera.GetModeType();
    if (mode == GameCamera::kSmartFollow || mode == QVGameCamera::kVurorGrip)
        FadePlayerNearCamera(mWatched[0], camera, 1.2f);
    StepFades();
}

void FadedRens::FadePlayerNearCamera(RenID player, const GameCamera& camera, float limit)
{
    if (!gpPlayerManager || !gpPlayerManager->GetPlayerComp(player))
        return;
    const VintraMath::Vec4* at = RenRecordGetPosition(RenGetRecord(player));
    if (!at)
        return;
    const VintraMath::Vec4 middle(at->x, at->y + 1.0f, at->z, 1.0f);
    if (VintraMath::Vec3DistSqr(middle, camera.mEye) < limit)
        AddFade(player, mfMinimumPlayerTransparency, 0.5f, 0.4f);
}

void FadedRens::StepFades()
{
    int i = 0;
    while (i < miFadeCount) {
        Fade& fade = mFades[i];
        // Applied before the rate is added, so the whole step taken by AddFade is seen: a player
        // newly faded to 0.5 is shown at 0.5 while 0.9 is stored for the next frame.
        RenSetAlphaFade(fade.ren, fade.alpha, true);
        const float a = fade.alpha + fade.rate;
        bool finished = false;
        if (a <= 0.0f) {
            fade.alpha = 0.0f;
        } else if (a < 1.0f) {
            fade.alpha = a;
            finished = a > kAlmostOne;
        } else {
            fade.alpha = 1.0f;
            finished = true;
        }
        if (!finished) {
            ++i;
            continue;
        }
        RenSetAlphaFade(fade.ren, 1.0f, true);
        mFades[i] = mFades[--miFadeCount];   // the moved entry is stepped next
    }
}

void FadedRens::RestoreAll()
{
    for (int i = 0; i < miFadeCount; ++i)
        RenSetAlphaFade(mFades[i].ren, 1.0f, true);
    miFadeCount = 0;
}

} // namespace Morvek
