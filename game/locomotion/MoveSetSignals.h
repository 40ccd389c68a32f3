// Move-set signals: numbered bits that clients write into a move-set layer
// (in-signals) and that the layer's macro states write back (out-signals).
// The numbers are the values of the symbol maps "MovesetInSignals" and
// "MovesetOutSignals"; signal n is bit (n mod 32) of word (n / 32).
#pragma once

#include <cstdint>

namespace Morvek {

// The signal count and the word count below it must grow together. 643 signals need 21 words,
// because 20 words end at bit 639; bits 643 to 671 are spare.
constexpr int kMoveSetInSignalCount = 643;
constexpr int kMoveSetOutSignalCount = 189;
// The state machine checks in-signal numbers against these 21 * 32 bits and not against the count,
// so a number from 643 to 671 passes its range check.
constexpr int kMoveSetInSignalWords = 21;   // 672 bits
// 189 out-signals fill five words and 29 bits of a sixth, which leaves three spare bits.
constexpr int kMoveSetOutSignalWords = 6;   // 192 bits

// The cast makes the shift unsigned, so a negative number turns into a huge word index. Callers
// check the range first. Signal 75 lies in word 2, since 75 / 32 is 2.
inline uint32_t SignalWord(int signal) { return uint32_t(signal) >> 5; }
// The low five bits pick the bit: signal 75 gives bit 11. The unsigned 1 matters for numbers such
// as 127, which need bit 31.
inline uint32_t SignalMask(int signal) { return 1u << (uint32_t(signal) & 31u); }
// The array carries no length, so the caller must pass words that are long enough for the signal:
// 21 for an in-signal, 6 for an out-signal.
inline bool TestSignal(const uint32_t* words, int signal) { return (words[SignalWord(signal)] & SignalMask(signal)) != 0; }
inline void WriteSignal(uint32_t* words, int signal, bool on)
{
    // Only one bit of the word changes. Clearing signal 202 ands word 6 with the inverse of 0x400
    // and leaves the other 31 signals of that word as they were.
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
    kIn_CombatLocomotion = 16,      // the combat locomotion context is in use
    kIn_JumpPressed = 17,
    kIn_GripAtkHolding = 40,
    kIn_GripAtkReleased = 43,
    kIn_GripAtkThrowUp = 44,
    kIn_GripAtkThrowDown = 45,
    kIn_GripAtkThrowIn = 46,
    kIn_GripAtkThrowOut = 47,
    kIn_GripAtkThrowLeft = 48,
    kIn_GripAtkThrowRight = 49,
    kIn_GrippingFocusObject = 50,   // ... the six gripping-object signals, 50 to 55
    kIn_GrippingSelectionObject = 55,
    kIn_GripAtkLostTarget = 59,
    kIn_MeleeBlock = 62,
    // MoveSetStateMachine::EnterNode reads this from layer 0 whichever layer is entering a state,
    // and passes it to the ability it starts.
    kIn_RangedTargetOnRight = 75,
    kIn_StartVurorAirDashMovement = 93,
    kIn_StartMoveDashMovement = 94,
    kIn_LightningShieldActivated = 101,
    kIn_HasVurorEnergy = 102,
    kIn_VurorGripped = 115,
    kIn_VurorGripLift = 117,
    kIn_VurorGripHold = 118,
    kIn_VurorGripTranslate = 119,
    kIn_VurorGripThrow = 120,
    kIn_VurorGripImpale = 121,
    kIn_VurorGripChoke = 122,
    kIn_OutOfControl = 127,
    kIn_VurorApplied = 130,
    kIn_AIJumping = 135,            // set while an AI's jump runs
    kIn_HasHitPreviousTarget = 150,
    kIn_AdvanceNotificationOfMeleeHit = 195,
    kIn_LocomotionIdle = 202,       // the locomotion's movement events: exactly one is set
    kIn_LocomotionMoving = 203,
    kIn_LocomotionRunning = 204,    // above 90 % of full speed
    kIn_MoveWindowOpen = 206,
    kIn_ReloadWeapon = 207,
    kIn_ReloadFullBody = 208,
    kIn_PerformGrapple = 209,
    kIn_GrappleFailed = 210,
    kIn_GrappleStarted = 211,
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
    // The block types have no full-body flinch, so their distance to the matching damage type is
    // not constant: Flinch is 20 higher (223 and 243), Light 19 (225 and 244).
    kIn_BlockType_Flinch = 243,
    kIn_BlockType_Light = 244,
    kIn_BlockType_Medium = 245,
    kIn_BlockType_Heavy = 246,
    kIn_BlockType_Knockdown = 247,
    kIn_BlockType_KnockdownFar = 248,
    kIn_BlockType_Launcher = 249,
    kIn_WasMeleeCountered = 250,
    kIn_BlockCounterGlaive = 252,
    kIn_BlockCounterPush = 253,
    kIn_BlockCounterLightning = 254,
    kIn_LightningEnemyProjectile = 255,
    // Raised when the ability of a newly entered state does not start, and raised again after the
    // transition mask so that the new state's exits can test it.
    kIn_AbilityFailed = 263,
    kIn_BlockIncomingAttack = 266,
    kIn_BlockAnotherIncomingAttack = 267,
    kIn_StopHoldingBlockIncomingPose = 269,
    kIn_StrafeMobility = 331,       // the AI's locomotion strafes (and 332 does not)
    kIn_NormalMobility = 332,
    kIn_ReadyToBlendIntoElectricHitReaction = 336,
    // These mirror the damage types above, but no single offset converts one into the other.
    // Flinch to Toxic lie 295 higher, Electric to Grapple_Lightning 296, and Poison_Gas moves from
    // 242 to 527, only 285 higher.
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
    // Layer 0 raises this at each state change made in Think. Changes made through Switch do not
    // raise it.
    kInOverlay_HitReact_MainMovesetChangedState = 542,
    kInOverlay_Death = 543,
    // The counted range runs from 545 to 584 inclusive, 40 numbers across words 17 and 18. It is
    // defined by number and not by prefix: the kIn_ signals 547 to 554 lie inside it.
    kWindow_GlaiveRequired = 545,   // first of the counted window signals
    kWindow_GlaiveNotAllowed = 546,
    kIn_VurorJumpWindow = 547,
    kIn_Connect = 548,
    kIn_InterruptOnCollision = 549,
    kIn_MeleeContactWindowA = 550,
    kIn_MeleeContactWindowB = 551,
    kIn_MeleeContactWindowC = 552,
    kIn_ComboWindow = 553,
    kIn_ComboWindow2 = 554,
    kWindow_CanUseBehaviorWindow = 555,
    kWindow_ContinuousAimWindow = 557,
    kWindow_ShowWeapon = 558,
    kWindow_HideWeapon = 559,
    kWindow_CoverAllowFireDuringStepOut = 560,
    kWindow_DisableCharacterCollision = 561,
    kWindow_OpenForMeleeCounter = 562,
    kWindow_VurorLock = 563,
    kWindow_SlowMotion = 564,
    kWindow_SlowMotionOnSuccessfulHit = 565,
    kWindow_AttackUpperLeft = 566,
    kWindow_AttackUpperRight = 567,
    kWindow_AttackLowerLeft = 568,
    kWindow_AttackLowerRight = 569,
    kWindow_AttackLowerNone = 570,
    kWindow_DisableHeadTracking = 571,
    kWindow_Invulnerable = 572,
    kWindow_Untargetable = 573,
    kWindow_NoHitReactToFlinchDamage = 574,
    kWindow_NoHitReactToLightDamage = 575,
    kWindow_NoHitReactToMediumDamage = 576,
    kWindow_NoHitReactToHeavyDamage = 577,
    kWindow_HaltTrackTargetModifer = 578,
    kWindow_GlaiveSeriouslyNotAllowed = 580,
    kWindow_LastCounted = 584,      // last of the counted window signals
    kIn_IgnoreSupported = 586,
    kIn_TurtlingDropShield = 632,
};

// Out-signals the game's code names (values of "MovesetOutSignals").
enum MoveSetOutSignal : int {
    // Out-signals are numbered separately from in-signals: 9 is kIn_Supported there and
    // kOut_TurnWindowOpen here. Both enums convert to int, so the compiler does not notice a
    // number used with the wrong array.
    kOut_InvalidSignal = 0,
    kOut_Airborne = 1,
    kOut_TurnWindowOpen = 9,
    kOut_MoveWindowOpen = 10,
    kOut_Gravity = 12,
    kOut_IsMeleeBlocking = 22,
    kOut_IsTurtling = 25,
    kOut_IsVurorGripped = 34,
    kOut_StayFacingToMeleeTarget = 39,
    kOut_StayFacingToRangedTarget = 40,
    kOut_Dead = 51,
    kOut_DeadStillPlayingAnimation = 52,
    kOut_OutOfControl = 55,
    kOut_GrippingObject = 61,
    // The entries are not strictly in numeric order, so look for a free or used number by value
    // and not by position.
    kOut_ChokingObject = 150,
    kOut_DoingVurizize = 56,
    kOut_IsVulnerable = 67,
    // These four follow the order of the kInOverlay_HitReact signals 538 to 541, each 469 lower:
    // 69 pairs with 538 and 72 with 541.
    kOut_HitReactOverlay_OnGround = 69,
    kOut_HitReactOverlay_OnGroundUninteruptable = 70,
    kOut_HitReactOverlay_InAir = 71,
    kOut_HitReactOverlay_InAirUninteruptable = 72,
    kOut_DisableStepDownHeight = 74,
    kOut_DisableStepUpHeight = 75,
    kOut_JugglerGrapple = 82,
    kOut_CheckCanGrapple = 83,
    kOut_CheckGrappleUsingCollision = 84,
    kOut_ReadyToBeGrapple = 85,
    kOut_BeingGrappled = 86,
    kOut_GrappleEnd = 87,
    kOut_DoStickDrivenMeleeTargeting = 93,
    kOut_DisableMeleeTargetingUpdating = 94,
    kOut_EnablePlayerHeadTracking = 143,
    kOut_NoFERegen = 144,
    // The highest number that the count of 189 allows, held in word 5, bit 28.
    kOut_IgnoreGrapplerIdentityChecks = 188,
};

} // namespace Morvek
