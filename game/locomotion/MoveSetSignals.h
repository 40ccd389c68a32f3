// Move-set signals: numbered bits that clients write into a move-set layer
// (in-signals) and that the layer's macro states write back (out-signals).
// The numbers are the values of the symbol maps "MovesetInSignals" and
// "MovesetOutSignals"; signal n is bit (n mod 32) of word (n / 32).
#pragma once

#include <cstdint>

namespace Morvek {

constexpr int kMoveSetInSignalCount = 643;
constexpr int kMoveSetOutSignalCount = 189;
constexpr int kMoveSetInSignalWords = 21;   // 672 bits
constexpr int kMoveSetOutSignalWords = 6;   // 192 bits

inline uint32_t SignalWord(int signal) { return uint32_t(signal) >> 5; }
inline uint32_t SignalMask(int signal) { return 1u << (uint32_t(signal) & 31u); }
inline bool TestSignal(const uint32_t* words, int signal) { return (words[SignalWord(signal)] & SignalMask(signal)) != 0; }
inline void WriteSignal(uint32_t* words, int signal, bool on)
{
    if (on)
        words[SignalWord(signal)] |= SignalMask(signal);
    else
        words[SignalWord(signal)] &= ~SignalMask(signal);
}

// In-signals the game's code names (values of "MovesetInSignals").
enum MoveSetInSignal : int {
    kIn_InvalidSignal = 0,
    kIn_ConnectFrame = 7,
    kIn_ConnectFrame2 = 8,
    kIn_Supported = 9,
    kIn_JumpPressed = 17,
    kIn_MeleeBlock = 62,
    kIn_RangedTargetOnRight = 75,
    kIn_VurorApplied = 130,
    kIn_ReloadWeapon = 207,
    kIn_ReloadFullBody = 208,
    kIn_PerformGrapple = 209,
    kIn_DamageType_Set = 222,
    kIn_DamageType_Flinch = 223,
    kIn_DamageType_Flinch_FullBody = 224,
    kIn_DamageType_Light = 225,
    kIn_DamageType_Medium = 226,
    kIn_DamageType_Heavy = 227,
    kIn_DamageType_Knockdown = 228,
    kIn_DamageType_KnockdownFar = 229,
    kIn_DamageType_Ground = 230,
    kIn_DamageType_Toxic = 231,
    kIn_DamageType_Electric = 232,
    kIn_DamageType_Electric_Immobilise = 233,
    kIn_DamageType_Electric_Heavy = 234,
    kIn_DamageType_Launcher = 236,
    kIn_DamageType_Juggler_Light = 237,
    kIn_DamageType_Juggler_Medium = 238,
    kIn_DamageType_Juggler_Heavy = 239,
    kIn_DamageType_Grapple = 240,
    kIn_DamageType_Grapple_Lightning = 241,
    kIn_DamageType_Poison_Gas = 242,
    kIn_BlockType_Flinch = 243,
    kIn_BlockType_Light = 244,
    kIn_BlockType_Medium = 245,
    kIn_BlockType_Heavy = 246,
    kIn_BlockType_Knockdown = 247,
    kIn_BlockType_KnockdownFar = 248,
    kIn_BlockType_Launcher = 249,
    kIn_WasMeleeCountered = 250,
    kIn_AbilityFailed = 263,
    kInOverlay_DamageType_Flinch = 518,
    kInOverlay_DamageType_Flinch_FullBody = 519,
    kInOverlay_DamageType_Light = 520,
    kInOverlay_DamageType_Medium = 521,
    kInOverlay_DamageType_Heavy = 522,
    kInOverlay_DamageType_Knockdown = 523,
    kInOverlay_DamageType_KnockdownFar = 524,
    kInOverlay_DamageType_Ground = 525,
    kInOverlay_DamageType_Toxic = 526,
    kInOverlay_DamageType_Poison_Gas = 527,
    kInOverlay_DamageType_Electric = 528,
    kInOverlay_DamageType_Electric_Immobilise = 529,
    kInOverlay_DamageType_Electric_Heavy = 530,
    kInOverlay_DamageType_Daze = 531,
    kInOverlay_DamageType_Launcher = 532,
    kInOverlay_DamageType_Juggler_Light = 533,
    kInOverlay_DamageType_Juggler_Medium = 534,
    kInOverlay_DamageType_Juggler_Heavy = 535,
    kInOverlay_DamageType_Grapple = 536,
    kInOverlay_DamageType_Grapple_Lightning = 537,
    kInOverlay_HitReact_OnGround = 538,
    kInOverlay_HitReact_OnGroundUninteruptable = 539,
    kInOverlay_HitReact_InAir = 540,
    kInOverlay_HitReact_InAirUninteruptable = 541,
    kInOverlay_HitReact_MainMovesetChangedState = 542,
    kInOverlay_Death = 543,
    kWindow_GlaiveRequired = 545,   // first of the counted window signals
    kWindow_GlaiveNotAllowed = 546,
    kWindow_NoHitReactToFlinchDamage = 574,
    kWindow_NoHitReactToLightDamage = 575,
    kWindow_NoHitReactToMediumDamage = 576,
    kWindow_NoHitReactToHeavyDamage = 577,
    kWindow_LastCounted = 584,      // last of the counted window signals
};

// Out-signals the game's code names (values of "MovesetOutSignals").
enum MoveSetOutSignal : int {
    kOut_InvalidSignal = 0,
    kOut_Airborne = 1,
    kOut_TurnWindowOpen = 9,
    kOut_MoveWindowOpen = 10,
    kOut_Gravity = 12,
    kOut_HitReactOverlay_OnGround = 69,
    kOut_HitReactOverlay_OnGroundUninteruptable = 70,
    kOut_HitReactOverlay_InAir = 71,
    kOut_HitReactOverlay_InAirUninteruptable = 72,
};

} // namespace Morvek
