/*
 * Runs the player's button and stick mini-games as small state machines that advance once per
 * update and leave their outcome in mState and mScore. An Init or Start call sets a game running;
 * its Update then reads a snapshot of pressed buttons and stick axes until it succeeds, fails or
 * times out, after which further updates return at once. MiniGameSet holds the games, starts one
 * from a definition and passes the same snapshot to them, except that the struggle takes
 * controller 0's. Widgets are driven through one shared set of UI hooks, and a hook left empty is
 * skipped. The set's input map has to be pushed and removed by separate calls.
 */
#include "game/player/MiniGames.h"

#include "engine/base/EngineAccess.h"
#include "game/player/PlayerComp.h"
#include "game/schemas/MiniGameSchema.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Lengths and intervals below this count as zero, so that no rate or direction is divided by
// nothing.
constexpr float kMiniGameSmall = 1.1920929e-7f;
constexpr const char* kMiniGameInputMap = "playerMiniGame";

// One set of hooks serves all the games; GetMiniGameUIHooks hands out this very object, so a
// change there takes effect at the next widget call.
MiniGameUIHooks gMiniGameUI;

void ShowMiniGameWidget(MiniGameWidget widget, bool shown, int32_t button = 0)
{
    if (gMiniGameUI.show)
        gMiniGameUI.show(widget, shown, button);
}

void MiniGameResult(MiniGameWidget widget, bool won)
{
    if (gMiniGameUI.result)
        gMiniGameUI.result(widget, won);
}

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// The rate of a rhythm: one over the last interval while the player keeps
// at least that pace, else 0.
float RhythmRate(float interval, float sinceLast)
{
    // Presses 0.25 s apart give a rate of 4 for the 0.25 s after the last press; at 0.3 s the pace
    // is lost and the rate drops to 0. An interval of 0, as before the first press, also gives 0.
    return interval >= sinceLast && interval >= kMiniGameSmall ? 1.0f / interval : 0.0f;
}

// The bar games (the mash and the rock): past the time-out the bar's level
// decides; a full or empty bar may end the game; the bar stays within 0..1
// and is the score.
bool FillBarTimedOut(MiniGameBase& game, float& elapsed, float t, float timeOut, bool aboveSucceed, MiniGameWidget widget)
{
    // The time is counted even without a limit, because the callers measure their press and flip
    // intervals on the same clock.
    elapsed += t;
    // A negative time-out means no limit, while 0 ends the game at the first update that advances
    // time.
    if (timeOut < 0.0f || elapsed <= timeOut)
        return false;
    // The caller compares the bar before this update's gain and loss, so the level left by the
    // previous update decides.
    game.mState = aboveSucceed ? MiniGameBase::kSucceeded : MiniGameBase::kFailed;
    MiniGameResult(widget, aboveSucceed);
    return true;
}

void SettleFillBar(MiniGameBase& game, float& pct, bool succeedAtFull, bool failAtZero, MiniGameWidget widget)
{
    // The ends are tested on the unclamped bar, which may have overshot. When the matching flag is
    // off, the game runs on with the bar held at that end.
    if (pct >= 1.0f && succeedAtFull) {
        game.mState = MiniGameBase::kSucceeded;
        MiniGameResult(widget, true);
    } else if (pct <= 0.0f && failAtZero) {
        game.mState = MiniGameBase::kFailed;
        MiniGameResult(widget, false);
    }
    pct = Clamp01(pct);
    game.mScore = pct;
}

// The struggle's pip moves only inside the outer radius and never above the centre's z.
bool StruggleAllows(const MiniGameStickStruggle& game, float x, float z)
{
    return std::sqrt(x * x + z * z) < game.mOuterRadius && z <= game.mCentre[2];
}

float WrapAngle(float radians)
{
    constexpr float kTwoPi = 6.2831853f;
    // The remainder keeps its sign and stays within one turn either way, so a single correction is
    // enough: 200 degrees becomes -160, and -200 becomes 160.
    radians = std::fmod(radians, kTwoPi);
    if (radians > 3.14159265f)
        radians -= kTwoPi;
    else if (radians <= -3.14159265f)
        radians += kTwoPi;
    return radians;
}

} // namespace

MiniGameUIHooks& GetMiniGameUIHooks() { return gMiniGameUI; }

std::span<const jov::ServiceSlot> MiniGameUIHooks::Slots()
{
    // The table is static because the returned span only points at it and has to outlive the call.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(MiniGameUIHooks, show),
        JOV_SERVICE_SLOT(MiniGameUIHooks, result),
        JOV_SERVICE_SLOT(MiniGameUIHooks, swingMeterWindow),
        JOV_SERVICE_SLOT(MiniGameUIHooks, swingMeterMarker),
        JOV_SERVICE_SLOT(MiniGameUIHooks, swingMeterPress),
    };
    return kSlots;
}

MiniGameInput MiniGameInput::Read(int32_t controller)
{
    // The buttons in the order of the "MiniGameButton" map.
    static const uint32_t kPressed[9] = {0,
                                         NameCrc("JumpButtonPressed"),
                                         NameCrc("GlaiveButtonPressed"),
                                         NameCrc("PushButtonPressed"),
                                         NameCrc("LightningButtonPressed"),
                                         NameCrc("GripButtonPressed"),
                                         NameCrc("TargetLockButtonPressed"),
                                         NameCrc("BlockButtonPressed"),
                                         NameCrc("DashButtonPressed")};
    static const uint32_t kAxes[2][2] = {{NameCrc("MiniGameLeftStickX"), NameCrc("MiniGameLeftStickY")},
                                         {NameCrc("MiniGameRightStickX"), NameCrc("MiniGameRightStickY")}};
    MiniGameInput input;
    // An empty hook leaves its part of the snapshot at the defaults, so the games see whatever an
    // untouched MiniGameInput holds.
    const PlayerInputHooks& hooks = GetPlayerInputHooks();
    if (hooks.actionPressed)
        for (int button = 1; button < 9; ++button)
            if (hooks.actionPressed(kPressed[button], controller))
                input.pressedButtons |= 1u << button;
    if (hooks.actionAxis)
        for (int stick = 0; stick < 2; ++stick)
            for (int axis = 0; axis < 2; ++axis) {
                const float value = hooks.actionAxis(kAxes[stick][axis], controller);
                // Row 0 is not written here, since the two sticks fill rows 1 and 2. A NaN axis
                // would slip through the swipe's range comparisons and be added to its running
                // angle, so non-finite values become 0.
                input.sticks[stick + 1][axis] = std::isfinite(value) ? value : 0.0f;
            }
    return input;
}

void MiniGameButtonMatch::Init(int32_t button, float timeOut, bool failOnMismatch)
{
    mButton = button;
    mTimeOut = timeOut;
    mFailOnMismatch = failOnMismatch;
    mElapsed = 0.0f;
    mState = kRunning;
}

void MiniGameButtonMatch::Update(float t, const MiniGameInput& input)
{
    if (mState != kRunning)
        return;
    mElapsed += t;
    // Here 0 as well as a negative time-out means no limit, unlike in the bar games. The time-out
    // is tested before the buttons, so a press in the update that runs out does not count.
    if (mTimeOut > 0.0f && mElapsed > mTimeOut) {
        mState = kFailed;
        return;
    }
    // A later button of the same frame overrides an earlier one's result.
    for (int32_t button = kJumpButton; button <= kDashButton; ++button) {
        // With button 2 wanted and mismatches failing, pressing 2 and 5 together first succeeds at
        // 2 and then fails at 5; pressing 1 and 2 together ends as a success.
        if (!input.Pressed(button))
            continue;
        if (button == mButton) {
            mState = kSucceeded;
            mScore = 1.0f;
        } else if (mFailOnMismatch) {
            mState = kFailed;
        }
    }
}

void MiniGameButtonMash::Init(int32_t button, float timeOut, float startPct, float gainRate, float lossRate, float succeedPct,
                              bool failAtZero, bool succeedAtFull)
{
    mButton = button;
    mTimeOut = timeOut;
    mPct = mStartPct = startPct;
    mGainRate = gainRate;
    mLossRate = lossRate;
    mSucceedPct = succeedPct;
    mFailAtZeroPct = failAtZero;
    mSucceedAtFullPct = succeedAtFull;
    // With the last press at time 0, the first press's interval is measured from the start of the
    // game: a first press at 2 s gives a rate of 0.5 that lasts until 4 s.
    mElapsed = mLastPressTime = mPressInterval = mLastGain = 0.0f;
    mState = kRunning;
    ShowMiniGameWidget(MiniGameWidget::kButtonMash, true, mButton);
}

void MiniGameButtonMash::Update(float t, const MiniGameInput& input)
{
    if (mState != kRunning)
        return;
    if (FillBarTimedOut(*this, mElapsed, t, mTimeOut, mPct >= mSucceedPct, MiniGameWidget::kButtonMash))
        return;
    // The press is recorded before the rate is taken, so it counts in its own update, where the
    // time since the last press is 0.
    if (input.Pressed(mButton)) {
        mPressInterval = mElapsed - mLastPressTime;
        mLastPressTime = mElapsed;
    }
    // The gain grows with the pace. With t 0.1, a gain rate of 0.5 and 4 presses a second the bar
    // gains 0.2; a loss rate of 0.3 takes 0.03, leaving a rise of 0.17.
    mLastGain = t * mGainRate * RhythmRate(mPressInterval, mElapsed - mLastPressTime);
    mPct = mPct - t * mLossRate + mLastGain;
    SettleFillBar(*this, mPct, mSucceedAtFullPct, mFailAtZeroPct, MiniGameWidget::kButtonMash);
}

// Only the widget changes; the game keeps running and its bar keeps moving while hidden. The
// button is passed again because showing the widget needs it.
void MiniGameButtonMash::SuppressUI(bool suppress) { ShowMiniGameWidget(MiniGameWidget::kButtonMash, !suppress, mButton); }

void MiniGameButtonSwingMeter::Start(int32_t button, float meterLength, float openTime, float closeTime, int32_t loopCount,
                                     bool rebound, bool failOnMiss, bool succeedOnHit, float scoreAtStart, float changeOnHit,
                                     float changeOnMiss)
{
    mButton = button;
    mMeterTimeLength = meterLength;
    mOpenTime = openTime;
    mCloseTime = closeTime;
    mLoopCount = loopCount;
    mRebound = rebound;
    mFailOnMiss = failOnMiss;
    mSucceedOnHit = succeedOnHit;
    mStartScore = scoreAtStart;
    mScoreChangeOnHit = changeOnHit;
    mScoreChangeOnMiss = changeOnMiss;
    mMarkerTime = 0.0f;
    mLoopsDone = 0;
    mReversing = mHitThisPass = mMissThisPass = false;
    // Score and target start equal, so the score moves only after a hit or miss shifts the target.
    // A start below 0.01 or above 0.99 is already at an end and decides the first update that
    // leaves the score there.
    mScore = mTargetScore = scoreAtStart;
    mState = kRunning;
    ShowMiniGameWidget(MiniGameWidget::kSwingMeter, true);
    // The drawn window is a little narrower than the true one, so that a
    // press the player sees inside it counts; a window too narrow for that
    // is drawn as it is.
    const float inset = meterLength / 36.0f;
    float shownOpen = openTime + inset, shownClose = closeTime - inset;
    if (shownClose < shownOpen)
        shownOpen = openTime, shownClose = closeTime;
    if (gMiniGameUI.swingMeterWindow)
        gMiniGameUI.swingMeterWindow(mButton, meterLength, shownOpen, shownClose);
    if (gMiniGameUI.swingMeterMarker)
        gMiniGameUI.swingMeterMarker(0.0f);
}

// Moves the marker, closes a pass that has ended, then judges a press against the marker's new
// position and eases the score. The order matters: a press in the update that begins a new pass
// belongs to that pass.
void MiniGameButtonSwingMeter::Update(float t, const MiniGameInput& input)
{
    if (mState != kRunning)
        return;
    const float length = mMeterTimeLength;
    mMarkerTime += mReversing ? -t : t;
    // A pass without a press counts as a miss, except for a meter that
    // fails on a miss.
    const auto endPass = [this] {
        if (!mHitThisPass && !mMissThisPass && !mFailOnMiss)
            mTargetScore = Clamp01(mTargetScore + mScoreChangeOnMiss);
        // A rebounding meter counts one loop for the way there and back, a plain one for each run
        // to the end. Clearing the flags afterwards gives the next pass its own press.
        ++mLoopsDone;
        mHitThisPass = mMissThisPass = false;
    };
    if (!mReversing && mMarkerTime >= length) {
        if (mRebound) {
            mReversing = true;
            // The overshoot is mirrored back: with a length of 2, a marker at 2.1 turns to 1.9.
            // Without rebound it wraps to 0.1 instead. One correction is made per update, so t has
            // to be shorter than the meter.
            mMarkerTime = length - (mMarkerTime - length);
        } else {
            endPass();
            mMarkerTime -= length;
        }
    } else if (mReversing && mMarkerTime <= 0.0f) {
        endPass();
        mReversing = false;
        mMarkerTime = -mMarkerTime;
    }
    if (gMiniGameUI.swingMeterMarker)
        gMiniGameUI.swingMeterMarker(mMarkerTime);
    // A negative loop count means no limit. Running out of loops fails the game whatever the
    // score, and returns before a press of this update is looked at.
    if (mLoopCount >= 0 && mLoopsDone >= mLoopCount) {
        mMarkerTime = 0.0f;
        mState = kFailed;
        ShowMiniGameWidget(MiniGameWidget::kSwingMeter, false);
        return;
    }
    // Only the first press of a pass is judged; later ones are ignored until endPass clears the
    // flags. The true window with both edges included is used, not the narrower drawn one.
    if (!mHitThisPass && !mMissThisPass && input.Pressed(mButton)) {
        const bool hit = mMarkerTime >= mOpenTime && mMarkerTime <= mCloseTime;
        if (gMiniGameUI.swingMeterPress)
            gMiniGameUI.swingMeterPress(hit, mButton);
        if (hit) {
            mHitThisPass = true;
            mTargetScore = Clamp01(mTargetScore + mScoreChangeOnHit);
            if (mSucceedOnHit)
                mState = kSucceeded;
        } else {
            mMissThisPass = true;
            mTargetScore = Clamp01(mTargetScore + mScoreChangeOnMiss);
            if (mFailOnMiss)
                mState = kFailed;
        }
    }
    // The score closes a fifth of the gap to its target per update, not scaled by t. From 0.5
    // towards 1 it goes to 0.6, then 0.68, and passes 0.99 at the eighteenth update; it only
    // approaches the target, hence the limits just short of 0 and 1.
    mScore += (mTargetScore - mScore) * 0.2f;
    // The score's ends decide over a hit or miss of the same frame.
    if (mScore > 0.99f) {
        mState = kSucceeded;
        ShowMiniGameWidget(MiniGameWidget::kSwingMeter, false);
    } else if (mScore < 0.01f) {
        mState = kFailed;
        ShowMiniGameWidget(MiniGameWidget::kSwingMeter, false);
    }
}

void MiniGameButtonSwingMeter::SuppressUI(bool suppress) { ShowMiniGameWidget(MiniGameWidget::kSwingMeter, !suppress); }

float MiniGameButtonSwingMeter::GetMeterPct() const
{
    if (mMarkerTime < mOpenTime || mMarkerTime > mCloseTime)
        return 0.0f;
    const float half = (mCloseTime - mOpenTime) / 2.0f;
    if (half <= 0.0f)
        return 1.0f;   // a window of one instant: the marker stands at its centre
    const float into = mMarkerTime - mOpenTime;
    // The value rises from 0 at the window's opening edge to 1 at its middle and falls back to 0
    // at the closing edge. For a window from 1 to 2, markers at 1.25 and 1.75 both give 0.5.
    return into <= half ? into / half : 1.0f - (into - half) / half;
}

void MiniGameStickSwipe::Init(int32_t stick, float timeOut, float startDegrees, float endDegrees, bool failOnMismatch)
{
    mStick = stick;
    mTimeOut = timeOut;
    mStartAngle = startDegrees * kDegreesToRadians;
    mEndAngle = endDegrees * kDegreesToRadians;
    mCurrentAngle = mStartAngle;
    mFailOnMismatch = failOnMismatch;
    mElapsed = 0.0f;
    mTracking = false;
    mState = kRunning;
}

void MiniGameStickSwipe::Update(float t, const MiniGameInput& input)
{
    // How far the stick may run ahead of the tracked angle in one update, 20 degrees, and how far
    // it may slip back, 5 degrees, both in radians.
    constexpr float kAhead = 0.34906584f, kBehind = 0.08726646f;
    if (mState != kRunning)
        return;
    mElapsed += t;
    if (mTimeOut >= 0.0f && mElapsed > mTimeOut) {
        mState = kFailed;
        return;
    }
    // Any other stick number is mapped to the null stick before it is used as an index, which
    // keeps the read inside the array.
    const int32_t stick = mStick == kLeftStick || mStick == kRightStick ? mStick : kNullStick;
    const float x = input.sticks[stick][0], y = input.sticks[stick][1];
    // Near the middle the stick's angle means little, so letting go throws the sweep away and it
    // has to begin again at the start angle, without failing the game.
    if (std::sqrt(x * x + y * y) < 0.3f) {
        mTracking = false;
        mCurrentAngle = mStartAngle;
        return;
    }
    // The clock angle: 0 with the stick up, growing clockwise. The sweep
    // keeps its own unwrapped angle, so that it can go round past 180.
    const float sweep = mEndAngle >= mStartAngle ? 1.0f : -1.0f;
    // Taking x before y in atan2 puts 0 at the top, so a stick held right reads 90 degrees. With
    // the tracked angle at 190 and the stick reading -165, the difference of -355 wraps to 5 and
    // the angle goes on to 195.
    const float delta = WrapAngle(std::atan2(x, y) - mCurrentAngle);
    const float along = delta * sweep;
    // The same test guards the beginning: in a sweep from 0 to 90 the stick must first appear
    // between -5 and 20 degrees. Multiplying by the sweep's sign makes ahead positive in either
    // direction.
    if (along > kAhead || along < -kBehind) {
        if (mFailOnMismatch) {
            mState = kFailed;
        } else {
            mTracking = false;
            mCurrentAngle = mStartAngle;
        }
        return;
    }
    mTracking = true;
    mCurrentAngle += delta;
    // Progress is measured along the sweep, so a sweep from 90 down to 0 is complete when the
    // angle reaches 0: -90 times -1 meets the 90 required.
    if ((mCurrentAngle - mStartAngle) * sweep >= std::fabs(mEndAngle - mStartAngle)) {
        mState = kSucceeded;
        mScore = 1.0f;
    }
}

void MiniGameStickRock::Init(int32_t stick, int32_t style, float timeOut, float clearZone, float innerDeadZone, float startPct,
                             float gainRate, float lossRate, float succeedPct, bool failAtZero, bool succeedAtFull)
{
    mStick = stick;
    mStyle = style;
    mTimeOut = timeOut;
    mClearZone = clearZone;
    mInnerDeadZone = innerDeadZone;
    mPct = mStartPct = startPct;
    mGainRate = gainRate;
    mLossRate = lossRate;
    mSucceedPct = succeedPct;
    mFailAtZeroPct = failAtZero;
    mSucceedAtFullPct = succeedAtFull;
    mElapsed = mFlipInterval = mLastFlipTime = 0.0f;
    // Starting on the negative side means the first flip counted is a push to the right or
    // downwards; a first push the other way does nothing.
    mOnPositiveSide = false;
    mState = kRunning;
    ShowMiniGameWidget(MiniGameWidget::kStickRock, true);
}

void MiniGameStickRock::Update(float t, const MiniGameInput& input)
{
    if (mState != kRunning)
        return;
    if (FillBarTimedOut(*this, mElapsed, t, mTimeOut, mPct >= mSucceedPct, MiniGameWidget::kStickRock))
        return;
    const int32_t stick = mStick == kLeftStick || mStick == kRightStick ? mStick : kNullStick;
    const float x = input.sticks[stick][0], y = input.sticks[stick][1];
    // Inside the dead zone the side is kept and no flip is recorded, so passing through the middle
    // does not disturb the rhythm.
    if (std::sqrt(x * x + y * y) >= mInnerDeadZone) {
        const bool leftRight = mStyle == kLeftRightRock;
        const float main = leftRight ? x : y, cross = leftRight ? y : x;
        // Left-right flips to the positive side to the right, up-down downwards.
        const float towardsPositive = leftRight ? main : -main;
        bool flip = false;
        // A flip counts only while the stick stays close to the rocking axis; a diagonal push
        // beyond the clear zone leaves the side as it was.
        if (std::fabs(cross) <= mClearZone) {
            if (mOnPositiveSide && towardsPositive < 0.0f)
                flip = true, mOnPositiveSide = false;
            else if (!mOnPositiveSide && towardsPositive > 0.0f)
                flip = true, mOnPositiveSide = true;
        }
        if (flip) {
            mFlipInterval = mElapsed - mLastFlipTime;
            mLastFlipTime = mElapsed;
        }
    }
    // The gain follows the pace of the flips as the mash follows presses: flips 0.5 s apart give a
    // rate of 2, which ends once 0.5 s pass without another.
    mPct = mPct - mLossRate * t + mGainRate * t * RhythmRate(mFlipInterval, mElapsed - mLastFlipTime);
    SettleFillBar(*this, mPct, mSucceedAtFullPct, mFailAtZeroPct, MiniGameWidget::kStickRock);
}

void MiniGameStickRock::SuppressUI(bool suppress) { ShowMiniGameWidget(MiniGameWidget::kStickRock, !suppress); }

void MiniGameStickStruggle::Init(int32_t stick, float timeOut, float timeUntilCharged, float gainRate, float lossRate,
                                 float innerDeadZone, float speed, float outerRadius, float innerRadius, float pipDriftSpeed,
                                 float pipNoiseSpeed)
{
    mStick = stick;
    mTimeOut = timeOut;
    mTimeUntilCharged = timeUntilCharged;
    mGainRate = gainRate;
    mLossRate = lossRate;
    mInnerDeadZone = innerDeadZone;
    mSpeed = speed;
    mOuterRadius = outerRadius;
    mInnerRadius = innerRadius;
    mPipDriftSpeed = pipDriftSpeed;
    mPipNoiseSpeed = pipNoiseSpeed;
    mElapsed = mAmount = 0.0f;
    mPip[0] = 50.0f;
    mPip[1] = 0.0f;
    mPip[2] = -50.0f;
    mState = kRunning;
}

void MiniGameStickStruggle::Update(float t, const MiniGameInput& input)
{
    if (mState != kRunning)
        return;
    mElapsed += t;
    if (mTimeOut >= 0.0f && mTimeOut * 1000.0f < mElapsed) {
        mState = mAmount < mTimeUntilCharged ? kFailed : kSucceeded;
        return;
    }
    const int32_t stick = mStick == kLeftStick || mStick == kRightStick ? mStick : kNullStick;
    const float sx = input.sticks[stick][0], sy = input.sticks[stick][1];
    const float stickLength = std::sqrt(sx * sx + sy * sy);
    // Tries a step of the pip and drops it whole when the new place is not allowed, so the pip
    // does not slide along the limit. The result tells the drift whether to try another way.
    const auto moveIfAllowed = [this](float dx, float dz) {
        if (!StruggleAllows(*this, mPip[0] + dx, mPip[2] + dz))
            return false;
        mPip[0] += dx;
        mPip[2] += dz;
        return true;
    };
    const float awayX = mPip[0] - mCentre[0], awayZ = mPip[2] - mCentre[2];
    const float away = std::sqrt(awayX * awayX + awayZ * awayZ);
    if (stickLength < mInnerDeadZone) {
        // Left alone the pip drifts away from the centre.
        const float dx = away > kMiniGameSmall ? awayX / away * mPipDriftSpeed : 0.0f;
        const float dz = away > kMiniGameSmall ? awayZ / away * mPipDriftSpeed : 0.0f;
        if (!moveIfAllowed(dx, dz))
            moveIfAllowed(0.0f, 1.0f);
    } else if (stickLength > kMiniGameSmall) {
        // Dividing by the length makes the step equally long however far the stick is pushed.
        // Pushing up lowers z, hence the minus sign.
        moveIfAllowed(sx / stickLength * mSpeed, -sy / stickLength * mSpeed);
    }
    // Noise: the pip circles the centre, turning back at the centre's z.
    const float nearX = mPip[0] - mCentre[0], nearZ = mPip[2] - mCentre[2];
    const float near = std::sqrt(nearX * nearX + nearZ * nearZ);
    if (near < mOuterRadius && near > kMiniGameSmall) {
        // The step is at right angles to the line from the centre. With the pip 50 to the side and
        // 50 below, and a noise speed of 2, it is about 1.41 in both x and z.
        const float stepX = -nearZ / near * mPipNoiseSpeed, stepZ = nearX / near * mPipNoiseSpeed;
        if (mPip[2] + stepZ > mCentre[2]) {
            // Turning back costs the pip its noise step for this update; the changed sign stays
            // and sends the next steps the other way round.
            mPipNoiseSpeed = -mPipNoiseSpeed;
        } else {
            mPip[0] += stepX;
            mPip[2] += stepZ;
        }
    }
    // The target is a square reaching the inner radius to each side of the centre, not a circle.
    if (std::fabs(mPip[0] - mCentre[0]) < mInnerRadius && std::fabs(mPip[2] - mCentre[2]) < mInnerRadius) {
        // The charge is tested before the loss is taken. With a gain of 3, a loss of 1 and 5
        // needed, the first update reaches 3 and falls to 2, and the second reaches 5 and
        // succeeds.
        mAmount += mGainRate;
        if (mAmount >= mTimeUntilCharged)
            mState = kSucceeded;
    }
    // The loss applies inside the target too, so the net charge there is gain less loss. It may
    // carry the amount slightly below zero, where it stops.
    if (mAmount > 0.0f)
        mAmount -= mLossRate;
}

void MiniGameSet::SetOwner(RenID owner, int32_t controller)
{
    mOwner = owner;
    mController = controller;
    // The struggle is not in this list; its input comes from controller 0 whichever controller the
    // owner has.
    MiniGameBase* games[] = {&mButtonMatch[0], &mButtonMatch[1], &mButtonMatch[2], &mSwingMeter, &mButtonMash,
                             &mStickSwipe,     &mStickRock};
    for (MiniGameBase* game : games) {
        game->mOwner = owner;
        game->mController = controller;
    }
}

bool MiniGameSet::PushInput(bool disablePrior)
{
    MorvekInputBase* input = Engine().Input();
    // True only when an input system exists and accepts the map. PopInput removes it by the same
    // name and the current controller, so the controller should not change between the two.
    return input && input->PushInputMap(kMiniGameInputMap, mController, disablePrior) == kInputOk;
}

void MiniGameSet::Update(float frameTime)
{
    const MiniGameInput own = MiniGameInput::Read(mController);
    // The snapshot is reused when the owner already plays on controller 0, which saves a second
    // read.
    Update(frameTime, own, mController == 0 ? own : MiniGameInput::Read(0));
}

void MiniGameSet::Update(float frameTime, const MiniGameInput& input, const MiniGameInput& controllerZero)
{
    for (MiniGameButtonMatch& match : mButtonMatch)
        match.Update(frameTime, input);
    mSwingMeter.Update(frameTime, input);
    mButtonMash.Update(frameTime, input);
    mStickSwipe.Update(frameTime, input);
    mStickRock.Update(frameTime, input);
    mStickStruggle.Update(frameTime, controllerZero);
}

// Starts the first kind of game that has both a count and an array, in the order tested here, and
// uses only its first entry; further entries and later kinds are ignored. The returned game
// belongs to this set, and null means nothing was started. Games already running are not stopped.
MiniGameBase* MiniGameSet::StartFromDef(const MiniGameDef& def)
{
    if (def.mButtonMatchCount > 0 && def.tButtonMatchGame) {
        const ButtonMatchMiniGameDef& d = def.tButtonMatchGame[0];
        mButtonMatch[0].Init(d.eButton, d.fTimeOut, d.bFailMismatch != 0);
        // Init leaves the score alone, so the 1 from an earlier success is cleared here.
        mButtonMatch[0].mScore = 0.0f;
        return &mButtonMatch[0];
    }
    if (def.mButtonSwingMeterCount > 0 && def.tButtonSwingMeterGame) {
        const ButtonSwingMeterMiniGameDef& d = def.tButtonSwingMeterGame[0];
        mSwingMeter.Start(d.eButton, d.fMeterTimeLength, d.fOpenTime, d.fCloseTime, d.iLoopCount, d.bRebound != 0,
                          d.bFailOnMiss != 0, d.bSucceedOnHit != 0, d.fScoreAtStart, d.fScoreChangeOnHit,
                          d.fScoreChangeOnMiss);
        return &mSwingMeter;
    }
    if (def.mButtonMashCount > 0 && def.tButtonMashGame) {
        const ButtonMashMiniGameDef& d = def.tButtonMashGame[0];
        mButtonMash.Init(d.eButton, d.fTimeOut, d.fStartPct, d.fGainRate, d.fLossRate, d.fSucceedPct, d.bFailAtZeroPct != 0,
                         d.bSucceedAtFullPct != 0);
        return &mButtonMash;
    }
    if (def.mStickSwipeCount > 0 && def.tStickSwipeGame) {
        const StickSwipeMiniGameDef& d = def.tStickSwipeGame[0];
        mStickSwipe.Init(d.eStick, d.fTimeOut, d.fStartAngle, d.fEndAngle, d.bFailMismatch != 0);
        return &mStickSwipe;
    }
    if (def.mStickRockCount > 0 && def.tStickRockGame) {
        const StickRockMiniGameDef& d = def.tStickRockGame[0];
        mStickRock.Init(d.eStick, d.eStickRockStyle, d.fTimeOut, d.fClearZone, d.fInnerDeadZone, d.fStartPct, d.fGainRate,
                        d.fLossRate, d.fSucceedPct, d.bFailAtZeroPct != 0, d.bSucceedAtFullPct != 0);
        return &mStickRock;
    }
    return nullptr;
}

void MiniGameSet::PopInput()
{
    if (MorvekInputBase* input = Engine().Input())
        input->RemoveInputMap(kMiniGameInputMap, mController);
}

} // namespace Morvek
