// The glaive lock: whether the player and its melee target may lock blades
// (a full lock or a short mini-lock clash), the duel of button presses that
// decides a full lock, and the escape from an enemy's grip by a button mash.
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerMessages.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerHelpers.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr float kLockSmall = 1.1920929e-7f;
constexpr float kLockDegrees = 3.14159265358979f / 180.0f;

// The lock's attributes, by their name CRCs.
constexpr uint32_t kLockDuration = 0x79D670E3, kLockProgressPerPress = 0x509B9A93, kLockPresses = 0x1F0034C4,
                   kLockBoutTime = 0x0F193771, kLockFacingTolerance = 0x017E2565, kLockMinDistance = 0xEB26D65D,
                   kLockMaxDistance = 0x7B55C6B7, kLockRank = 0x722299BF, kLockDistance = 0x9FB03617,
                   kLockSingleDistance = 0xDD24959D, kLockWindowDelay = 0xAC98EC95, kLockEndCooldown = 0xBEB7012E,
                   kLockNeedsWindow = 0xE42A4314, kLockMiniOnly = 0x653F6E53, kLockAIPressure = 0xA1698448,
                   kLockPressureWon = 0xD4D3E3DE, kLockPressureLost = 0x18E9F6F8, kLockMiniDelay = 0x2A952FB9;
// The gripper's escape attributes.
constexpr uint32_t kEscapeAllowed = 0x9E04C973, kEscapeDelay = 0xEA840102, kEscapeButton = 0xEDD9E6DB,
                   kEscapeTimeOut = 0x219322D0, kEscapeStartPct = 0xC622D30C, kEscapeGain = 0x1B538A69,
                   kEscapeLoss = 0x8D7548FA, kEscapeSucceedPct = 0x9E5A3658, kEscapeFailAtZero = 0x14B8C7D7,
                   kEscapeSucceedAtFull = 0xD4CA9D12, kEscapeGainDamage = 0x4C53FE22, kEscapeDamageRate = 0x26AD0A75;
constexpr uint32_t kMeterHeldByContest = 0x20;   // a meter lock some other contest holds
constexpr uint8_t kLockIgnoreCategories = 3;
constexpr int kLockPromptButton = 2;   // the lock is mashed on the mini-game widget's button kind 2

// The ranks a request's and a lock's resets draw come from a stream of
// their own: every first strike asks for a lock, and a draw from the
// world's generator at each would move every later draw of the fight, lock
// or none. (The reset as the controller is made keeps its draw from the
// world's generator, which the room's draws have always followed.)
VintraMath::RandomStream& LockRankDraws()
{
    static VintraMath::RandomStream draws;
    return draws;
}

// A Ren that is gone has no signals and no health.
EventComp* LockEvents(RenID ren) { return ren && RenIsValid(ren) ? EventsOf(ren) : nullptr; }
bool LockOut(RenID ren, int signal) { return LockEvents(ren) && VurorPower::OutSet(ren, signal); }
bool LockIn(RenID ren, int signal) { return LockEvents(ren) && VurorPower::InSet(ren, signal); }

void LockSignal(RenID ren, int signal, bool on)
{
    if (EventComp* events = LockEvents(ren))
        events->SetEvent(signal, on, EventComp::kHeld);
}

void LockSignalBoth(RenID a, RenID b, int signal, bool on)
{
    LockSignal(a, signal, on);
    LockSignal(b, signal, on);
}

GameMeter* HealthOf(RenID ren)
{
    GameComp* game = gpGameManager && ren && RenIsValid(ren) ? gpGameManager->FindGameComp(ren) : nullptr;
    return game ? &game->health : nullptr;
}

// A health that is not a number counts as alive, as does a Ren without one.
bool LockAlive(RenID ren)
{
    const GameMeter* health = HealthOf(ren);
    return !health || !(health->value <= 0.0f);
}

Vec4 LockForward(RenID ren)
{
    const LocationComp* location = RenGetMatrix(ren);
    return location ? Vec4(location->matrix.m[2][0], location->matrix.m[2][1], location->matrix.m[2][2], 0.0f)
                    : Vec4(0.0f, 0.0f, 1.0f, 0.0f);
}

float LockDot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A sphere of radius 1 swept from one point to the lock point meets something
// other than the two fighters.
bool LockPathBlocked(const Vec4& from, const Vec4& to, RenID a, RenID b)
{
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    if (!(dx * dx + dy * dy + dz * dz > kLockSmall))
        return false;
    MorvekPhysics::CastInput input;
    const float f[4] = {from.x, from.y, from.z, 1.0f}, t[4] = {to.x, to.y, to.z, 1.0f};
    input.SetupInput(f, t, nullptr, 0x11BF, 0x4001BF, false, "CheckForGlaiveLock");
    MorvekPhysics::CastInput::IgnoreRen(a, input, false);
    MorvekPhysics::CastInput::IgnoreRen(b, input, false);
    CollisionSystem::CollisionResult result;
    return CollisionSystem::SphereCastClosest(input, 1.0f, result);
}

// A lock starts on one side: its state afresh, the opponent remembered, the
// whole lock and the first bout timed.
void StartLockSide(PlayerDravn::GlaiveLockData& data, RenID& lastOpponent, RenID opponent, bool mini)
{
    const float now = gEngineGameTime;
    data.Reset(true);
    lastOpponent = opponent;
    data.mRunning = true;
    data.mIsMiniLock = mini;
    data.mPhaseTimer.Start(data.mDuration, now);
    data.mProgress = 0.0f;
    data.mPhase2Timer.Start(data.mPhase2Time, now);
}

// The meters refuse damage while the lock runs; what they held before is
// kept: the player's (and a full lock's opponent's) decrease lock unless
// another contest holds the meter, a mini lock's opponent's either lock.
void LockHealthMeters(PlayerDravn::GlaiveLockData& data, RenID player, RenID opponent, bool mini)
{
    GameMeter* mine = HealthOf(player);
    GameMeter* theirs = HealthOf(opponent);
    const auto held = [](const GameMeter* m) {
        return m && (m->flags & kMeterLockDecrease) != 0 && (m->flags & kMeterHeldByContest) == 0;
    };
    data.mPlayerHealthLocked = held(mine);
    data.mOpponentHealthLocked =
        mini ? theirs && (theirs->flags & (kMeterLockDecrease | kMeterHeldByContest)) != 0 : held(theirs);
    if (mine)
        mine->flags |= kMeterLockDecrease;
    if (theirs)
        theirs->flags |= kMeterLockDecrease;
}

void RestoreHealthLock(RenID ren, bool locked)
{
    if (GameMeter* health = HealthOf(ren))
        health->flags = locked ? health->flags | kMeterLockDecrease : health->flags & ~kMeterLockDecrease;
}

} // namespace

PlayerDravn::GlaiveLockData::GlaiveLockData(RenID ren)
{
    const float now = gEngineGameTime;
    mPhaseTimer.Start(0.0f, now);
    mWindowTimer.Start(0.0f, now);
    mCooldownTimer.Start(0.0f, now);
    mPhase2Timer.Start(0.0f, now);
    mPhase3Timer.Start(0.0f, now);
    InitFromRen(ren);
}

void PlayerDravn::GlaiveLockData::Reset(bool ownDraw)
{
    const float now = gEngineGameTime;
    mPhaseTimer.Start(0.0f, now);
    mWindowTimer.Start(0.0f, now);
    mPhase2Timer.Start(0.0f, now);
    mPhase3Timer.Start(0.0f, now);
    mProgress = 0.0f;
    mCount = 0;
    mScale = 1.0f;
    mPlayerHealthLocked = mOpponentHealthLocked = mRunning = false;
    mIsMiniLock = false;
    mRank = ownDraw ? LockRankDraws().Float() : VintraMath::RandomFloat();
}

void PlayerDravn::GlaiveLockData::InitFromRen(RenID ren)
{
    Reset();
    mCooldownTimer.Start(0.0f, gEngineGameTime);
    mDuration = RenAttribGetFloat(ren, kLockDuration);
    mProgressPerPress = RenAttribGetFloat(ren, kLockProgressPerPress);
    mPresses = RenAttribGetInt(ren, kLockPresses);
    mPhase2Time = RenAttribGetFloat(ren, kLockBoutTime);
    mFacingTolerance = RenAttribGetFloat(ren, kLockFacingTolerance);
    mMinDistance = RenAttribGetFloat(ren, kLockMinDistance);
    mMaxDistance = RenAttribGetFloat(ren, kLockMaxDistance);
    mRank = RenAttribGetFloat(ren, kLockRank);
    mLockDistance = RenAttribGetFloat(ren, kLockDistance);
    mWindowDelay = RenAttribGetFloat(ren, kLockWindowDelay);
    mEndCooldown = RenAttribGetFloat(ren, kLockEndCooldown);
}

void PlayerDravn::ResetGlaiveLock()
{
    mGlaiveLock.Reset(true);
    mGlaiveLockOpponent = mGlaiveLockLastOpponent = 0;
    const float now = gEngineGameTime;
    mGlaiveLock.mWindowTimer.Start(mGlaiveLock.mCooldownTimer.IsDone(now) ? mGlaiveLock.mWindowDelay : 0.0f, now);
}

float PlayerDravn::GetLockDistance(RenID ren, bool both) const
{
    if (!RenIsValid(ren))
        return 0.0f;
    return both ? RenAttribGetFloat(mOwner, kLockDistance) + RenAttribGetFloat(ren, kLockDistance)
                : RenAttribGetFloat(mOwner, kLockSingleDistance);
}

bool PlayerDravn::IsInLockRange() const
{
    if (!RenIsValid(mOwner) || !RenIsValid(mGlaiveLockOpponent))
        return false;
    const Vec4* a = RenGetPosition(mOwner);
    const Vec4* b = RenGetPosition(mGlaiveLockOpponent);
    if (!a || !b)
        return false;
    const double d = GetLockDistance(mGlaiveLockOpponent, true);
    const double dx = double(b->x) - a->x, dy = double(b->y) - a->y, dz = double(b->z) - a->z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    return r > d - 0.05 && r < d + 0.05;
}

int PlayerDravn::CheckForGlaiveLock(RenID& out)
{
    out = 0;
    const RenID target = mTargeting.mMeleeTarget;
    if (target == 0 || !RenIsValid(target))
        return 0;
    const float now = gEngineGameTime;
    const bool needsWindow = RenAttribGetBoolean(target, kLockNeedsWindow);
    const bool miniOnly = RenAttribGetBoolean(target, kLockMiniOnly);
    if (needsWindow && !miniOnly)
        return 0;
    const bool miniReady = mMiniLockTimer.IsDone(now) && mMiniLocksAvailable;
    if (needsWindow && !miniReady)
        return 0;
    EventComp* events = LockEvents(target);
    if (!events || !LockOut(target, kOut_CanGlaiveLock) || !HealthOf(target) || !LockAlive(target) ||
        !events->IsHitReactionAllowed(1))
        return 0;
    if (mGlaiveLock.mRank > RenAttribGetFloat(target, kLockRank))
        return 0;
    const Vec4* self = RenGetPosition(mOwner);
    const Vec4* other = RenGetPosition(target);
    if (!self || !other)
        return 0;
    const Vec4 toTarget(other->x - self->x, other->y - self->y, other->z - self->z, 0.0f);
    const float r = std::sqrt(LockDot(toTarget, toTarget));
    if (mGlaiveLock.mMinDistance + RenAttribGetFloat(target, kLockMinDistance) > r)
        return 0;
    if (r > mGlaiveLock.mMaxDistance + RenAttribGetFloat(target, NameCrc("Orsek_Targeting_MeleeMaxDist")))
        return 0;
    // The two face each other, and the player faces the target, within the smaller tolerance.
    const float tolerance = std::min(mGlaiveLock.mFacingTolerance, RenAttribGetFloat(target, kLockFacingTolerance));
    const Vec4 forward = LockForward(mOwner), targetForward = LockForward(target);
    if (LockDot(forward, targetForward) > std::cos((180.0f - tolerance) * kLockDegrees))
        return 0;
    const Vec4 v = r > 0.0f ? Vec4(toTarget.x / r, toTarget.y / r, toTarget.z / r, 0.0f) : toTarget;
    if (std::cos(tolerance * kLockDegrees) > LockDot(forward, v))
        return 0;
    // Level with each other: the height angle's whole degrees at most 5.
    if (r > kLockSmall && std::abs(std::trunc(std::asin(toTarget.y / r) / kLockDegrees)) > 5.0f)
        return 0;
    if (PlayerDravn* rival = GetPlayerDravn(target)) {
        if (!rival->mGlaiveLock.mCooldownTimer.IsDone(now) && !miniOnly)
            return out = target, 2;
        if (rival->mGlaiveLock.mWindowTimer.IsDone(now))
            return 0;
    }
    if (!mGlaiveLock.mCooldownTimer.IsDone(now))
        return miniReady ? (out = target, 2) : 0;
    if (mGlaiveLock.mWindowTimer.IsDone(now) && needsWindow)
        return miniOnly ? (out = target, 2) : 0;
    if (miniOnly)
        return out = target, 2;
    // Room for the blades: nothing between either fighter and the lock point.
    const Vec4 raised(self->x, self->y + 1.1f, self->z, 1.0f);
    const float reach = GetLockDistance(target, true);
    const Vec4 lockPoint(raised.x + forward.x * reach, raised.y + forward.y * reach, raised.z + forward.z * reach, 1.0f);
    if (LockPathBlocked(raised, lockPoint, mOwner, target))
        return 0;
    if (LockPathBlocked(Vec4(other->x, other->y + 1.0f, other->z, 1.0f), lockPoint, mOwner, target))
        return 0;
    out = target;
    return 1;
}

void PlayerDravn::OrientForGlaiveLock() const
{
    const RenID opponent = mGlaiveLockOpponent;
    if (mEvents)
        mEvents->FaceRen(opponent, 0);
    if (LockEvents(opponent) && !LockIn(opponent, kIn_GlaiveLock))
        return;
    const Vec4* self = RenGetPosition(mOwner);
    const Vec4* other = RenGetPosition(opponent);
    if (!self || !other)
        return;
    const float d = GetLockDistance(opponent, true);
    Vec4 dir(other->x - self->x, other->y - self->y, other->z - self->z, 0.0f);
    const float length = std::sqrt(LockDot(dir, dir));
    if (length > 0.0f)
        dir = Vec4(dir.x / length, dir.y / length, dir.z / length, 0.0f);
    Ren* record = RenGetRecord(opponent);
    if (LocationComp* location = RenGetLocationComp(record))
        location->NotifyTeleported(1);
    RenRecordSetPosition(record, Vec4(self->x + dir.x * d, self->y + dir.y * d, self->z + dir.z * d, 1.0f));
}

void PlayerDravn::UpdateGlaiveLock()
{
    const bool lock = (mGlaiveLocksAvailable && SignalOut(kOut_CanGlaiveLock)) || SignalIn(kIn_GlaiveLock);
    const bool mini = mMiniLocksAvailable && SignalIn(kIn_MiniLock);
    if (!lock && !mini) {
        mGlaiveLockEntered = false;
        return;
    }
    if (!mGlaiveLockEntered) {
        ResetGlaiveLock();
        mGlaiveLockEntered = true;
    }
    GlaiveLockData& me = mGlaiveLock;
    if (mGlaiveLockOpponent == 0 && lock) {
        const int answer = CheckForGlaiveLock(mGlaiveLockOpponent);
        if (answer == 0)
            return;
        if (answer == 2) {
            me.mIsMiniLock = true;
            UpdateMiniLock();
            return;
        }
    }
    if (me.mIsMiniLock || mini) {
        UpdateMiniLock();
        return;
    }
    const RenID opponent = mGlaiveLockOpponent;
    PlayerDravn* rival = opponent ? GetPlayerDravn(opponent) : nullptr;
    GlaiveLockData* theirs = rival ? &rival->mGlaiveLock : nullptr;
    const float now = gEngineGameTime;

    if (!me.mRunning) {
        if (rival)
            rival->mGlaiveLockOpponent = mOwner;
        LockSignalBoth(mOwner, opponent, kIn_GlaiveLock, true);
        // A lock before this one left its failure or its last point raised:
        // this lock's are its own.
        LockSignalBoth(mOwner, opponent, kIn_GlaiveLockFailed, false);
        if (IsInLockRange() && LockOut(mOwner, kOut_IsGlaiveLocked) && LockOut(opponent, kOut_IsGlaiveLocked)) {
            StartLockSide(me, mGlaiveLockLastOpponent, opponent, false);
            if (gpGameMessageMgr)
                gpGameMessageMgr->SendMessage(MsgNotifyGlaiveLock(), mOwner, mOwner);
            if (rival)
                StartLockSide(*theirs, rival->mGlaiveLockLastOpponent, rival->mGlaiveLockOpponent, false);
            LockSignalBoth(mOwner, opponent, kIn_GlaiveLockStartMatch, true);
            LockSignalBoth(mOwner, opponent, kIn_GlaiveLockPointGained, false);
            LockSignalBoth(mOwner, opponent, kIn_GlaiveLockPointLost, false);
            if (gpAIManager)
                gpAIManager->InterruptAllBrains();
            LockHealthMeters(me, mOwner, opponent, false);
            if (PhysicsComp* physics = PhysicsOf(mOwner))
                physics->AddIgnoredRen(opponent, kLockIgnoreCategories);
            if (PhysicsComp* physics = RenIsValid(opponent) ? PhysicsOf(opponent) : nullptr)
                physics->AddIgnoredRen(mOwner, kLockIgnoreCategories);
            if (const MiniGameUIHooks& ui = GetMiniGameUIHooks(); ui.show)
                ui.show(MiniGameWidget::kButtonMash, true, kLockPromptButton);
        } else if (me.mPhase3Timer.IsDone(now)) {
            // The grace: a second to get into range, then the start fails.
            if (me.mPhase3Timer.Duration() != 0.0f) {
                me.mPhase3Timer.Start(0.0f, now);
                LockSignalBoth(mOwner, opponent, kIn_GlaiveLock, false);
                LockSignalBoth(mOwner, opponent, kIn_GlaiveLockFailed, true);
                mGlaiveLockOpponent = 0;
            } else {
                me.mPhase3Timer.Start(1.0f, now);
            }
        }
        return;
    }

    if (me.mPhaseTimer.IsDone(now) || std::abs(me.mCount) >= me.mPresses) {
        EndGlaiveLock(std::max(me.mEndCooldown, RenAttribGetFloat(opponent, kLockEndCooldown)));
        return;
    }
    if (!LockOut(mOwner, kOut_IsGlaiveLocked) || !LockOut(opponent, kOut_IsGlaiveLocked) || !LockAlive(mOwner) ||
        !LockAlive(opponent)) {
        me.mPhaseTimer.Start(0.0f, now);   // the lock ends next frame
        return;
    }
    static const uint32_t kLockButton = NameCrc("PlayerInputGlaiveLockButtonPressed");
    const PlayerInputHooks& input = GetPlayerInputHooks();
    if (input.actionPressed && input.actionPressed(kLockButton, GetPlayerIndex()))
        me.mProgress += me.mProgressPerPress;
    if (!theirs && me.mPhase2Time != 0.0f)
        me.mProgress -= RenAttribGetFloat(opponent, kLockAIPressure) * me.mScale / me.mPhase2Time * gEngineFrameTime;
    if (!me.mPhase2Timer.IsDone(now))
        return;
    // The bout ends: the larger press total wins a point.
    float total = me.mProgress;
    if (theirs)
        me.mProgress = total = me.mProgress - theirs->mProgress;
    if (total != 0.0f) {
        const bool won = total > 0.0f;
        const int32_t before = me.mCount;
        me.mCount += won ? 1 : -1;
        if (before == 0 || me.mCount == 0 || (before > 0) != (me.mCount > 0)) {
            LockSignal(mOwner, kIn_GlaiveLockPointGained, won);
            LockSignal(mOwner, kIn_GlaiveLockPointLost, !won);
            LockSignal(opponent, kIn_GlaiveLockPointGained, !won);
            LockSignal(opponent, kIn_GlaiveLockPointLost, won);
        }
        if (theirs) {
            theirs->mProgress = 0.0f;
            theirs->mPhase2Timer.Start(theirs->mPhase2Time, now);
        } else {
            me.mScale *= 1.0f + RenAttribGetFloat(opponent, won ? kLockPressureWon : kLockPressureLost);
        }
    }
    me.mProgress = 0.0f;
    me.mPhase2Timer.Start(me.mPhase2Time, now);
}

void PlayerDravn::EndGlaiveLock(float cooldown)
{
    const RenID opponent = mGlaiveLockOpponent;
    const float now = gEngineGameTime;
    LockSignalBoth(mOwner, opponent, kIn_GlaiveLock, false);
    LockSignalBoth(mOwner, opponent, kIn_GlaiveLockStartMatch, false);
    if (cooldown >= 0.0f) {
        if (PlayerDravn* rival = opponent ? GetPlayerDravn(opponent) : nullptr) {
            rival->mGlaiveLockOpponent = 0;
            rival->mGlaiveLock.mCooldownTimer.Start(cooldown, now);
        }
        mGlaiveLock.mCooldownTimer.Start(cooldown, now);
    }
    if (mCharacter)
        mCharacter->grappledBy = opponent;
    if (CharacterComp* other = RenIsValid(opponent) ? FindCharacterComp(opponent) : nullptr)
        other->grappledBy = mOwner;
    RestoreHealthLock(mOwner, mGlaiveLock.mPlayerHealthLocked);
    RestoreHealthLock(opponent, mGlaiveLock.mOpponentHealthLocked);
    if (const MiniGameUIHooks& ui = GetMiniGameUIHooks(); ui.result)
        ui.result(MiniGameWidget::kButtonMash, mGlaiveLock.mCount >= 0);
}

void PlayerDravn::UpdateMiniLock()
{
    GlaiveLockData& me = mGlaiveLock;
    const RenID opponent = mGlaiveLockOpponent;
    const float now = gEngineGameTime;
    // The opponent's cool-down: a mini-lock-only fighter holds off every lock, others the next mini lock.
    const auto coolDown = [&] {
        if (RenAttribGetBoolean(opponent, kLockMiniOnly))
            me.mCooldownTimer.Start(RenAttribGetFloat(opponent, kLockEndCooldown), now);
        else
            mMiniLockTimer.Start(RenAttribGetFloat(opponent, kLockMiniDelay), now);
    };
    if (me.mRunning || !LockAlive(mOwner) || !LockAlive(opponent)) {
        me.mPhase3Timer.Start(0.0f, now);
        LockSignalBoth(mOwner, opponent, kIn_MiniLock, false);
        LockSignalBoth(mOwner, opponent, kIn_MiniLockFailedMatch, false);
        coolDown();
        EndGlaiveLock(-1.0f);
        return;
    }
    me.mIsMiniLock = true;
    PlayerDravn* rival = opponent ? GetPlayerDravn(opponent) : nullptr;
    if (rival)
        rival->mGlaiveLockOpponent = mOwner;
    LockSignalBoth(mOwner, opponent, kIn_MiniLock, true);
    if (LockOut(mOwner, kOut_IsMiniLocked) && LockOut(opponent, kOut_IsMiniLocked)) {
        StartLockSide(me, mGlaiveLockLastOpponent, opponent, true);
        if (rival)
            StartLockSide(rival->mGlaiveLock, rival->mGlaiveLockLastOpponent, rival->mGlaiveLockOpponent, true);
        LockSignalBoth(mOwner, opponent, kIn_MiniLockStartMatch, true);
        if (gpAIManager)
            gpAIManager->InterruptAllBrains();
        LockHealthMeters(me, mOwner, opponent, true);
    } else if (me.mPhase3Timer.IsDone(now)) {
        if (me.mPhase3Timer.Duration() != 0.0f) {
            me.mPhase3Timer.Start(0.0f, now);
            LockSignalBoth(mOwner, opponent, kIn_MiniLock, false);
            LockSignalBoth(mOwner, opponent, kIn_MiniLockFailedMatch, true);
            coolDown();
            mGlaiveLockOpponent = 0;
        } else {
            me.mPhase3Timer.Start(1.0f, now);
        }
    }
}

void PlayerDravn::ClearGrapple()
{
    const RenID opponent = mGlaiveLockOpponent;
    if (opponent && RenIsValid(opponent)) {
        if (PhysicsComp* physics = PhysicsOf(opponent))
            physics->RemoveIgnoredRen(mOwner, false);
        if (PhysicsComp* physics = PhysicsOf(mOwner))
            physics->RemoveIgnoredRen(opponent, false);
        if (CharacterComp* other = FindCharacterComp(opponent))
            other->grappledBy = 0;
    }
    if (mCharacter)
        mCharacter->grappledBy = 0;
    if (const MiniGameUIHooks& ui = GetMiniGameUIHooks(); ui.show)
        ui.show(MiniGameWidget::kButtonMash, false, kLockPromptButton);
    mGlaiveLockOpponent = 0;
}

void PlayerDravn::UpdateGripEscape()
{
    bool& started = mMiniGameTriggerFlags[0];
    bool& running = mMiniGameTriggerFlags[1];
    bool& finished = mMiniGameTriggerFlags[2];
    MiniGameButtonMash& mash = mMiniGames.mButtonMash;
    const float now = gEngineGameTime;
    if (LockAlive(mOwner) && SignalOut(kOut_CanGripMiniGame)) {
        const RenID gripper = mCharacter ? mCharacter->gripper : 0;
        if (!RenIsValid(gripper) || !RenIsInWorld(gripper) || !RenAttribGetBoolean(gripper, kEscapeAllowed))
            return;
        if (!started) {
            // A break from an earlier grip is not this one's.
            LockSignal(mOwner, kIn_VurorGripBreak, false);
            mMiniGameTriggerTimer.Start(RenAttribGetFloat(gripper, kEscapeDelay), now);
            started = true;
            running = false;
        }
        if (mMiniGameTriggerTimer.IsDone(now) && !running) {
            mash.Init(RenAttribGetInt(gripper, kEscapeButton), RenAttribGetFloat(gripper, kEscapeTimeOut),
                      RenAttribGetFloat(gripper, kEscapeStartPct), RenAttribGetFloat(gripper, kEscapeGain),
                      RenAttribGetFloat(gripper, kEscapeLoss), RenAttribGetFloat(gripper, kEscapeSucceedPct),
                      RenAttribGetBoolean(gripper, kEscapeFailAtZero), RenAttribGetBoolean(gripper, kEscapeSucceedAtFull));
            mMiniGames.PushInput(true);
            running = true;
            finished = false;
            SetIn(kIn_WithinAirRecoveryTime, false);
            mAirRecoveryArmed = false;
        }
        if (finished || !running)
            return;
        // A gripping player is hurt by the struggle.
        if (GetPlayerDravn(gripper)) {
            if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(gripper) : nullptr) {
                GameDamage damage;
                damage.attacker = mOwner;
                damage.amount = (mash.mLastGain > 0.0f ? mash.mLastGain * RenAttribGetFloat(gripper, kEscapeGainDamage) : 0.0f) +
                                RenAttribGetFloat(gripper, kEscapeDamageRate) * gEngineFrameTime;
                if (damage.amount > 0.0f)
                    game->TakeDamage(damage, false);
            }
        }
        const int32_t state = mash.GetState();
        if (state != MiniGameBase::kFailed && state != MiniGameBase::kSucceeded)
            return;
        mMiniGames.PopInput();
        finished = true;
        if (state != MiniGameBase::kSucceeded)
            return;
        if (VurorGripComp* grip = gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(gripper) : nullptr)
            for (int slot = 0; slot < VurorGripComp::kSlotCount; ++slot)
                if (grip->slots[slot].ren == mOwner) {
                    grip->slots[slot].noReleaseReaction = true;
                    grip->ChangeSlotState(slot, VurorGripParams::kDropped);
                }
        LockSignal(mOwner, kIn_VurorGripBreak, true);
        VurorAirRecovery();
    } else if (started) {
        if (!finished) {
            mMiniGames.PopInput();
            mash.SuppressUI(true);
            finished = true;
        }
        started = false;
    }
}

} // namespace Morvek
