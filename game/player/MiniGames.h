// The player's mini games: short controller challenges (button matches, a
// swing meter, a button mash, stick swipes, rocks and struggles) that
// scripts, powers and vazid locks start on the player character. Each game
// is a record that its start operation fills and sets running; the set
// holds one of each (three button matches) for its player.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>

namespace Morvek {

class MiniGameBase {
public:
    enum State : int32_t { kRunning = 0, kFailed = 1, kSucceeded = 2 };   // kFailed also means ended

    virtual ~MiniGameBase() = default;
    virtual void SuppressUI(bool) {}

    void RequestEnd() { mState = kFailed; }   // whether it ran or not
    int32_t GetState() const { return mState; }
    float GetScore() const { return mScore; }

    RenID mOwner = kNoRen;
    int32_t mController = -1;
    int32_t mState = kFailed;
    float mScore = 0.0f;
};

class MiniGameButtonMatch : public MiniGameBase {
public:
    void Init(int32_t button, float timeOut, bool failOnMismatch);

    int32_t mButton = 0;
    float mElapsed = 0.0f;
    float mTimeOut = -1.0f;        // -1: none
    bool mFailOnMismatch = false;
};

class MiniGameButtonMash : public MiniGameBase {
public:
    void Init(int32_t button, float timeOut, float startPct, float gainRate, float lossRate, float succeedPct, bool failAtZero,
              bool succeedAtFull);

    int32_t mButton = 0;
    float mTimeOut = 0.0f;
    float mElapsed = 0.0f;
    float mPct = 0.0f;             // the fill level
    float mStartPct = 0.0f;
    float mGainRate = 0.0f;
    float mLossRate = 0.0f;
    float mSucceedPct = 0.0f;
    float mLastPressTime = 0.0f;
    float mPressInterval = 0.0f;
    float mLastGain = 0.0f;
    bool mFailAtZeroPct = false;
    bool mSucceedAtFullPct = false;
};

class MiniGameButtonSwingMeter : public MiniGameBase {
public:
    void Start(int32_t button, float meterLength, float openTime, float closeTime, int32_t loopCount, bool rebound,
               bool failOnMiss, bool succeedOnHit, float scoreAtStart, float changeOnHit, float changeOnMiss);
    // Where the marker stands in the window: 0 outside it, rising to 1 at
    // the window's centre and falling back to 0 at its close.
    float GetMeterPct() const;

    int32_t mButton = 0;
    float mMeterTimeLength = 1.0f;   // seconds for the marker to cross the meter
    float mMarkerTime = 0.0f;
    float mOpenTime = 0.25f;
    float mCloseTime = 0.75f;
    int32_t mLoopCount = 1;          // -1: endless
    int32_t mLoopsDone = 0;
    bool mRebound = false;
    bool mFailOnMiss = true;
    bool mSucceedOnHit = true;
    bool mReversing = false;
    bool mHitThisPass = false;
    bool mMissThisPass = false;
    float mStartScore = 0.0f;
    float mScoreChangeOnHit = 0.0f;
    float mScoreChangeOnMiss = 0.0f;
    float mTargetScore = 0.0f;
};

class MiniGameStickSwipe : public MiniGameBase {
public:
    // Angles in degrees, 0 the stick pushed up; kept in radians.
    void Init(int32_t stick, float timeOut, float startDegrees, float endDegrees, bool failOnMismatch);

    int32_t mStick = 0;
    float mTimeOut = 0.0f;
    float mElapsed = 0.0f;
    float mStartAngle = 0.0f;
    float mEndAngle = 0.0f;
    float mCurrentAngle = 0.0f;
    bool mFailOnMismatch = false;
    bool mTracking = false;
};

class MiniGameStickRock : public MiniGameBase {
public:
    void Init(int32_t stick, int32_t style, float timeOut, float clearZone, float innerDeadZone, float startPct, float gainRate,
              float lossRate, float succeedPct, bool failAtZero, bool succeedAtFull);

    int32_t mStick = 0;
    int32_t mStyle = 1;              // 0 left-right, 1 up-down
    float mTimeOut = 0.0f;
    float mElapsed = 0.0f;
    float mClearZone = 0.25f;
    float mInnerDeadZone = 0.0f;
    float mPct = 0.0f;
    float mStartPct = 0.0f;
    float mGainRate = 0.0f;
    float mLossRate = 0.0f;
    float mSucceedPct = 0.0f;
    float mFlipInterval = 0.0f;
    float mLastFlipTime = 0.0f;
    bool mFailAtZeroPct = false;
    bool mSucceedAtFullPct = false;
    bool mOnPositiveSide = false;
};

class MiniGameStickStruggle : public MiniGameBase {
public:
    void Init(int32_t stick, float timeOut, float timeUntilCharged, float gainRate, float lossRate, float innerDeadZone,
              float speed, float outerRadius, float innerRadius, float pipDriftSpeed, float pipNoiseSpeed);

    int32_t mStick = 0;
    float mInnerDeadZone = 0.0f;
    float mTimeOut = 0.0f;
    float mElapsed = 0.0f;
    float mAmount = 0.0f;
    float mTimeUntilCharged = 5.0f;
    float mGainRate = 2.0f;
    float mLossRate = -1.0f;
    float mPipDriftSpeed = 0.01f;
    float mPipNoiseSpeed = 0.001f;
    float mOuterRadius = 5.0f;
    float mInnerRadius = 1.0f;
    float mSpeed = 1.0f;
    float mCentre[3] = {};           // x-z plane; y stays 0
    float mPip[3] = {};
};

class MiniGameSet {
public:
    static constexpr int kButtonMatches = 3;

    virtual ~MiniGameSet() = default;

    // The set and every game but the struggle, which reads controller 0.
    void SetOwner(RenID owner, int32_t controller);
    // The input map "playerMiniGame" on the set's controller; with
    // disablePrior the maps below it stop answering. False without a controller.
    bool PushInput(bool disablePrior);
    void PopInput();

    MiniGameButtonMatch mButtonMatch[kButtonMatches];
    MiniGameButtonSwingMeter mSwingMeter;
    MiniGameButtonMash mButtonMash;
    MiniGameStickSwipe mStickSwipe;
    MiniGameStickRock mStickRock;
    MiniGameStickStruggle mStickStruggle;
    RenID mOwner = kNoRen;
    int32_t mController = -1;
};

} // namespace Morvek
