// A character's handle on its move-set signals: writes in-signals (with
// their keep masks) into the layers of its move set, keeps reference counts
// for the animation-window signals, holds the damage severity thresholds
// and turns hits and blocks into signals. It owns no signal storage.
#pragma once

#include "engine/entity/Ren.h"
#include "game/locomotion/MoveSetSignals.h"

#include <cstdint>

namespace Morvek {

class MoveSetComp;
class MoveSetStateMachine;
struct GameDamage;

// Damage types the hit signals know (the low 16 bits of a damage's type word).
enum DamageType : uint16_t {
    kNone = 0, kFlinch = 1, kLight = 2, kMedium = 3, kHeavy = 4, kKnockdown = 5, kToxic = 6, kPoisonGas = 7,
    kElectric = 8, kElectricImmobilise = 9, kElectricHeavy = 10, kLauncher = 11, kJugglerLight = 12,
    kJugglerMedium = 13, kJugglerHeavy = 14, kGrapple = 15, kGrappleLightning = 16, kGround = 19, kExplosive = 26,
    kTrap = 27, kFlinchFullBody = 28, kKnockdownFar = 29, kPulse = 31, kQuessinLight = 32, kQuessinKnockdown = 33,
};

constexpr uint32_t kDamageWantsHitReaction = 0x10000;
constexpr uint32_t kDamageBlocked = 0x200000;
constexpr uint32_t kDamageVazidBlocked = 0x400000;

// State flags (EventComp::mobilityFlags): movement, and the grip's focus.
constexpr uint32_t kEventJumping = 0x1;        // an AI jump runs (set by the jump; mobility only reads it)
constexpr uint32_t kEventAvoidExempt = 0x2;    // other movers do not avoid this one
constexpr uint32_t kEventFlying = 0x4;         // the two flight flags StartFlying sets
constexpr uint32_t kEventFlightStarted = 0x8;
constexpr uint32_t kEventGripFocusing = 0x400;     // the character focuses its grip on a target
constexpr uint32_t kEventGripFocused = 0x100000;   // a grip's focus is on the character

class EventComp {
public:
    static constexpr int kFirstCounted = kWindow_GlaiveRequired;
    static constexpr int kLastCounted = kWindow_LastCounted;
    static constexpr int kCountedSignals = kLastCounted - kFirstCounted + 1;   // 40
    static constexpr int kThresholdCount = 6;
    // Character states read as value bits beside the move-set signals.
    static constexpr int kState_MayFireRanged = 2078;   // the character may fire its ranged weapon
    static constexpr int kState_FiresBeam = 2079;       // the character fires a continuous beam
    static constexpr int kStateCount = 2080;

    // Signal modes of SetEvent.
    enum Mode : int {
        kHeld = 0,                 // kept at frame end and across transitions
        kOneFrame = 1,             // cleared at frame end
        kUntilTransition = 2,      // cleared by the layer's next transition
    };

    explicit EventComp(RenID owner);

    void Init();          // binds the move set, resets the signals, reads the thresholds
    void ResetEvents();   // the default signals; window counts are kept
    void Bind(MoveSetComp* comp) { moveSet = comp; }

    // Writers; the cover and overlay layers are written only while active.
    void SetEvent(int signal, bool value, int mode);           // main layer, mirrored on the overlay
    void SetOverlayEvent(int signal, bool value);
    void SetCoverEvent(int signal, bool value, int mode);
    void SetCoverValue(int signal, bool value);
    void SetCoverOutSignal(int signal, bool value);
    bool SetCountedFlag(int signal, bool on);                  // false for a signal that is not counted
    void SetSignalAndNotifyAI(int signal, bool on);
    void SetDamageTypeSignals(int mainSignal, int overlaySignal);
    void SetWeaponSuppressed(bool on);
    void SetMobilityType(bool strafing);   // the value bits of 331 (strafing) and 332 (not), nothing else
    void DeathDone();                      // the held death signal, and the overlay's while it runs

    // Damage and blocks. A hit that wants a reaction, is not blocked and is
    // not shut out by a no-hit-reaction window raises its damage type's
    // signals, the overlay's copies of the main layer's reaction states and
    // its body part's signal. The game component's damage step (OnDamage)
    // then hands the damage on to an AI owner's linked characters, which run
    // their own damage step; the hit's reaction step (ApplyHitReaction, the
    // hit notice's) hands the hit to an AI owner's riders, which run the
    // reaction step.
    void OnDamage(const GameDamage& damage);
    void ApplyHitReaction(const GameDamage& hit);
    void FlagDamageSeverity(float amount);
    bool IsHitReactionAllowed(int level) const;
    // The in-signal of the first entry of the owner's body-accurate hit
    // reactions that lists the body part the damage struck; 0 without a hit
    // location, a table or a matching entry.
    int GetHitPartSignal(const GameDamage& damage) const;
    // By the main layer's out-signals: out of control (the out-of-control,
    // behaviour-driven and simulated-body states) and in a hit reaction
    // (any of the eleven damage-type reactions, the dead one or the
    // ground knockdown).
    bool IsOutOfControl() const;
    bool IsDoingHitReaction() const;
    void BlockDone(const GameDamage& damage);
    void BlockMelee(const GameDamage& damage);
    void FlagMeleeCountered(const GameDamage& damage);
    // The ranged weapon's burst starts: the firing event, and the
    // out-of-range event unless the AI's target lies within the range.
    void CheckRangedTargetInReach(float range);

    // A state below the in-signal count is the main layer's in-signal; the
    // states above it are kept by the component. Out of range: false, and
    // nothing is written.
    bool TestState(int id) const;
    void SetState(int id, bool on);

    int WindowCount(int signal) const   // 0 for a signal that is not counted
    {
        if (signal < kFirstCounted || signal > kLastCounted)
            return 0;
        const int i = signal - kFirstCounted;
        return (mOpenWindows >> i & 1u) != 0 ? windowCounts[i] : 0;
    }

    // Status flags: a bit array of their own beside the signals, raised and
    // cleared by whoever reports the state (an id out of range reads false).
    static constexpr int kStatusFlagCount = 256;
    bool TestStatusFlag(int id) const
    {
        return id >= 0 && id < kStatusFlagCount && (statusFlags[id / 32] >> (id % 32) & 1u) != 0;
    }
    void SetStatusFlag(int id, bool on)
    {
        if (id < 0 || id >= kStatusFlagCount)
            return;
        if (on)
            statusFlags[id / 32] |= 1u << (id % 32);
        else
            statusFlags[id / 32] &= ~(1u << (id % 32));
    }

    // Facing: turns about the world's up axis; the player's controller is
    // told its facing changed.
    void RotateOwner(float angle);                              // radians, positive from z toward x
    void FaceLastAttacker(bool allowTurnAway);                  // the attacker of the last damage; away may turn the back
    bool TurnTowardsRen(RenID target, RenID point, float maxAngle);   // false beyond the limit or without a target
    void FaceRen(RenID target, RenID point) { TurnTowardsRen(target, point, 3.4028235e38f); }
    MoveSetStateMachine* Layer(int index) const;   // null when unbound or inactive

    // Asks for the lines a think reads (its first 24 bytes: owner, move set,
    // open windows) into the second-level cache ahead of the think; it reads
    // nothing.
    void AskForThinkLines() const
    {
        __builtin_prefetch(this, 0, 2);
        __builtin_prefetch(reinterpret_cast<const char*>(this) + 23, 0, 2);
    }

    RenID owner;
    MoveSetComp* moveSet = nullptr;

private:
    // A bit per counted signal whose count is above 0, beside the owner:
    // WindowCount answers a closed window without reading the counts.
    uint64_t mOpenWindows = 0;
    static_assert(kCountedSignals <= 64, "a bit per counted signal");

public:
    int32_t windowCounts[kCountedSignals] = {};   // written only by SetCountedFlag
    float severityBase = 0.0f;
    float severityThresholds[kThresholdCount] = {};
    uint32_t mobilityFlags = 0;   // the kEvent… state flags above
    uint32_t stateWords[(kStateCount - kMoveSetInSignalCount + 31) / 32] = {};   // states from the in-signal count up
    uint32_t statusFlags[kStatusFlagCount / 32] = {};

private:
    // The reaction itself on this character; false when the hit raises none.
    bool RaiseHitReaction(const GameDamage& damage);
};

} // namespace Morvek
