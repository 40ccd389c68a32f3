// The player's mini games: short controller challenges (button matches, a
// swing meter, a button mash, stick swipes, rocks and struggles) that
// scripts, powers and vazid locks start on the player character. Each game
// is a record that its start operation fills and sets running; the set
// holds one of each (three button matches) for its player.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <cstdint>
#include <span>

namespace Morvek {

struct MiniGameDef;

// The heads-up display's mini-game widgets, which the game's user
// interface draws; an empty slot shows nothing.
enum class MiniGameWidget : int32_t { kButtonMash, kSwingMeter, kStickRock };
struct MiniGameUIHooks {
    void (*show)(MiniGameWidget widget, bool shown, int32_t button) = nullptr;   // the mash shows its button's glyph
    void (*result)(MiniGameWidget widget, bool won) = nullptr;   // shown now, the widget hides a second later
    // The meter's button, length and the window drawn on it, in seconds.
    void (*swingMeterWindow)(int32_t button, float length, float open, float close) = nullptr;
    void (*swingMeterMarker)(float time) = nullptr;
    void (*swingMeterPress)(bool hit, int32_t button) = nullptr;   // the button shown as hit or missed

    static std::span<const jov::ServiceSlot> Slots();
};
MiniGameUIHooks& GetMiniGameUIHooks();

// What a game reads of its controller this frame; the player's input hooks
// fill it, tests write it themselves.
struct MiniGameInput {
    uint32_t pressedButtons = 0;   // bit b: button b went down this frame (1 to 8)
    float sticks[3][2] = {};       // (x, y) of the null, left and right sticks, y up
    bool Pressed(int32_t button) const { return button > 0 && button < 32 && (pressedButtons >> button) & 1u; }
    static MiniGameInput Read(int32_t controller);
};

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

// Every game's frame runs only while it is running (state 0); t is the
// frame's game time in seconds.

class MiniGameButtonMatch : public MiniGameBase {
public:
    void Init(int32_t button, float timeOut, bool failOnMismatch);
    void Update(float t, const MiniGameInput& input);

    int32_t mButton = 0;
    float mElapsed = 0.0f;
    float mTimeOut = -1.0f;        // -1: none
    bool mFailOnMismatch = false;
};

class MiniGameButtonMash : public MiniGameBase {
public:
    void Init(int32_t button, float timeOut, float startPct, float gainRate, float lossRate, float succeedPct, bool failAtZero,
              bool succeedAtFull);
    void Update(float t, const MiniGameInput& input);
    void SuppressUI(bool suppress) override;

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
    void Update(float t, const MiniGameInput& input);
    void SuppressUI(bool suppress) override;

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
    // The sweep follows the stick's clock angle (clockwise from the stick
    // pushed up) while it stays within 20 degrees ahead of and 5 behind it.
    void Update(float t, const MiniGameInput& input);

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
    void Update(float t, const MiniGameInput& input);
    void SuppressUI(bool suppress) override;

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
    // The steps of the pip and the charge are per frame, not scaled by t;
    // the time-out counts in thousandths of the elapsed seconds.
    void Update(float t, const MiniGameInput& input);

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
    // Every game in turn: the three matches, the swing meter, the mash, the
    // swipe, the rock and the struggle (which reads controller 0).
    void Update(float frameTime);
    void Update(float frameTime, const MiniGameInput& input, const MiniGameInput& controllerZero);
    // The first kind the definition lists (matches, swing meters, mashes,
    // swipes, rocks) from its first entry; null when it lists none.
    MiniGameBase* StartFromDef(const MiniGameDef& def);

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
