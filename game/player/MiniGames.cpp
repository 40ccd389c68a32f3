#include "game/player/MiniGames.h"

#include "engine/base/EngineAccess.h"
#include "input/MorvekInput.h"

namespace Morvek {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr const char* kMiniGameInputMap = "playerMiniGame";

} // namespace

void MiniGameButtonMatch::Init(int32_t button, float timeOut, bool failOnMismatch)
{
    mButton = button;
    mTimeOut = timeOut;
    mFailOnMismatch = failOnMismatch;
    mElapsed = 0.0f;
    mState = kRunning;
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
    mElapsed = mLastPressTime = mPressInterval = mLastGain = 0.0f;
    mState = kRunning;
}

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
    mScore = mTargetScore = scoreAtStart;
    mState = kRunning;
}

float MiniGameButtonSwingMeter::GetMeterPct() const
{
    if (mMarkerTime < mOpenTime || mMarkerTime > mCloseTime)
        return 0.0f;
    const float half = (mCloseTime - mOpenTime) / 2.0f;
    if (half <= 0.0f)
        return 1.0f;   // a window of one instant: the marker stands at its centre
    const float into = mMarkerTime - mOpenTime;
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
    mOnPositiveSide = false;
    mState = kRunning;
}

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

void MiniGameSet::SetOwner(RenID owner, int32_t controller)
{
    mOwner = owner;
    mController = controller;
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
    return input && input->PushInputMap(kMiniGameInputMap, mController, disablePrior) == kInputOk;
}

void MiniGameSet::PopInput()
{
    if (MorvekInputBase* input = Engine().Input())
        input->RemoveInputMap(kMiniGameInputMap, mController);
}

} // namespace Morvek
