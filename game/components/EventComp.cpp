/*
 * Turns gameplay happenings into signals on a character's move-set layers, and answers questions
 * from those signals. Init binds the move set and loads the severity thresholds; until a move set
 * is bound, layer writes are dropped and layer tests read false. Layer access goes through
 * Layer(), whose null result means "skip this one". A hit runs through RaiseHitReaction: flag and
 * window gates, type mapping, damage signals, overlay copies, then the body part's signal. Its two
 * callers differ in whom they pass an accepted hit on to. Window counts are held here rather than
 * in a layer, so they work without a move set.
 */
#include "game/components/EventComp.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"

#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/GameDamage.h"
#include "game/ai/AIComp.h"
#include "game/ai/AILookups.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/schemas/BodyCollisionDamageSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

// Attributes read through their name CRCs: the severity base, the six
// severity thresholds, and the switches of three damage-type choices.
constexpr uint32_t kSeverityBaseAttrib = 0x75a6a999;
// In band order: entry i is the upper limit of band i in FlagDamageSeverity, so reordering these
// changes which reaction an amount selects.
constexpr uint32_t kSeverityThresholdAttribs[EventComp::kThresholdCount] = {0x244c7334, 0x70255797, 0x501eddbb,
                                                                             0x5ef40fe1, 0xf9b76747, 0x12600aed};
constexpr uint32_t kLauncherReactsAttrib = 0x562df61f;
// When true a kPulse hit becomes kNone; when false it becomes kFlinch.
constexpr uint32_t kIgnoresPulseAttrib = 0x51088c8d;
constexpr uint32_t kQuessinAsFlinchAttrib = 0xcad7c8a1;
constexpr uint32_t kHitPartSignalsAttrib = 0x81fc5297;   // "DT_BODY_ACCURATE_HIT_REACTIONS"

// Writes the value and, for a known mode, both keep masks. The masks belong to the signal rather
// than to this write, so they stay in force for later value-only writes until another mode
// replaces them.
void WriteInSignal(MoveSetStateMachine& layer, int signal, bool value, int mode)
{
    WriteSignal(layer.inSignals, signal, value);
    switch (mode) {
    case EventComp::kHeld:
        layer.SetKeepAtFrameEnd(signal, true);
        layer.SetKeepAcrossTransition(signal, true);
        break;
    case EventComp::kOneFrame:
        layer.SetKeepAtFrameEnd(signal, false);
        layer.SetKeepAcrossTransition(signal, true);
        break;
    // Must survive the frame end, or a signal raised while no transition happens would be gone
    // before a later frame could use it.
    case EventComp::kUntilTransition:
        layer.SetKeepAtFrameEnd(signal, true);
        layer.SetKeepAcrossTransition(signal, false);
        break;
    default:   // value only
        break;
    }
}

// Signal 0 passes this range test, so callers that use 0 for "no signal" have to check that
// themselves.
bool IsInSignal(int signal) { return signal >= 0 && signal < kMoveSetInSignalCount; }
bool IsOutSignal(int signal) { return signal >= 0 && signal < kMoveSetOutSignalCount; }

// The block type is the damage's first extra value (kNone 0 to kLauncher 6).
uint16_t BlockTypeOf(const GameDamage& damage) { return damage.extraValue[0]; }

} // namespace

EventComp::EventComp(RenID owner) : owner(owner) {}

// Binding comes first because the reset works on the layers of the move set found here. The
// attributes are copied, so a later attribute change does not reach the thresholds until Init runs
// again. Finding no move set is not an error: moveSet stays null and the thresholds are still
// read.
void EventComp::Init()
{
    // The animation component holds a character's move set; a Ren without
    // one (a character made outside actor load) is looked up directly.
    if (AnimationComp* const animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr)
        moveSet = animation->moveSetComp;
    else
        moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(owner) : nullptr;
    ResetEvents();
    severityBase = RenAttribGetFloat(owner, kSeverityBaseAttrib);
    for (int i = 0; i < kThresholdCount; ++i)
        severityThresholds[i] = RenAttribGetFloat(owner, kSeverityThresholdAttribs[i]);
}

// Ids share one number line: those below kMoveSetInSignalCount live in the main layer, the rest in
// stateWords with the count subtracted. The second kind therefore works with no move set bound,
// while the first then reads false.
bool EventComp::TestState(int id) const
{
    if (id < 0 || id >= kStateCount)
        return false;
    if (id >= kMoveSetInSignalCount)
        return TestSignal(stateWords, id - kMoveSetInSignalCount);
    const MoveSetStateMachine* main = Layer(MoveSetComp::kMainLayer);
    return main && TestSignal(main->inSignals, id);
}

// Unlike SetEvent, this touches neither the keep masks nor the overlay, so how long a low id stays
// set depends on the mode it was last given.
void EventComp::SetState(int id, bool on)
{
    if (id < 0 || id >= kStateCount)
        return;
    if (id >= kMoveSetInSignalCount) {
        WriteSignal(stateWords, id - kMoveSetInSignalCount, on);
        return;
    }
    if (MoveSetStateMachine* main = Layer(MoveSetComp::kMainLayer))
        WriteSignal(main->inSignals, id, on);
}

// Looks the layer up afresh on each call. Test the result for null each time, since an overlay or
// cover layer can go inactive between calls.
MoveSetStateMachine* EventComp::Layer(int index) const
{
    if (!moveSet || index < 0 || index >= MoveSetComp::kLayerCount)
        return nullptr;
    MoveSetStateMachine& layer = moveSet->Layer(index);
    // The main layer is written whenever the move set is bound.
    return index == MoveSetComp::kMainLayer || layer.IsActive() ? &layer : nullptr;
}

void EventComp::SetEvent(int signal, bool value, int mode)
{
    if (!IsInSignal(signal))
        return;
    if (MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer))
        WriteInSignal(*main, signal, value, mode);
    // Each layer is tested on its own. An overlay that is inactive now misses the write; nothing
    // is queued for when it starts.
    if (MoveSetStateMachine* const overlay = Layer(MoveSetComp::kOverlayLayer))
        WriteInSignal(*overlay, signal, value, mode);
}

// Takes a signal in the overlay's own numbering (the kInOverlay_ values) and leaves the keep masks
// as they are.
void EventComp::SetOverlayEvent(int signal, bool value)
{
    if (MoveSetStateMachine* const overlay = Layer(MoveSetComp::kOverlayLayer); overlay && IsInSignal(signal))
        WriteSignal(overlay->inSignals, signal, value);
}

void EventComp::DeathDone()
{
    // SetEvent also mirrors kIn_Dead on a running overlay; the overlay's own death signal is a
    // different number and needs the separate write below.
    SetEvent(kIn_Dead, true, kHeld);
    SetOverlayEvent(kInOverlay_Death, true);
}

void EventComp::SetCoverEvent(int signal, bool value, int mode)
{
    if (MoveSetStateMachine* const cover = Layer(MoveSetComp::kCoverLayer); cover && IsInSignal(signal))
        WriteInSignal(*cover, signal, value, mode);
}

void EventComp::SetCoverValue(int signal, bool value)
{
    if (MoveSetStateMachine* const cover = Layer(MoveSetComp::kCoverLayer); cover && IsInSignal(signal))
        WriteSignal(cover->inSignals, signal, value);
}

// Writes an out-signal, which has its own range, hence IsOutSignal in place of IsInSignal.
void EventComp::SetCoverOutSignal(int signal, bool value)
{
    if (MoveSetStateMachine* const cover = Layer(MoveSetComp::kCoverLayer); cover && IsOutSignal(signal))
        WriteSignal(cover->outSignals, signal, value);
}

// A window opened twice stays open until both close; an unmatched close
// clears the bit and leaves the count at 0. Only the window signals have a
// count, so any other signal is refused rather than counted past the array.
bool EventComp::SetCountedFlag(int signal, bool on)
{
    if (signal < kFirstCounted || signal > kLastCounted)
        return false;
    const int i = signal - kFirstCounted;
    int32_t& count = windowCounts[i];
    if (on)
        ++count;
    else if (count > 0)
        --count;
    // WindowCount trusts this bit and returns 0 when it is clear, so count and bit must change
    // together. The 64-bit one matters: with 40 counted signals i reaches 39, too far to shift a
    // 32-bit value.
    if (count > 0)
        mOpenWindows |= uint64_t(1) << i;
    else
        mOpenWindows &= ~(uint64_t(1) << i);
    // The layer gets the combined state, not the argument: after open, open, close the count is 1
    // and the signal is still written true. Without a main layer the count moves all the same.
    if (MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer))
        WriteSignal(main->inSignals, signal, count > 0);
    return true;
}

// The brain event of an AI owner is sent by the AI component, which hooks
// in here when it exists; the signal is the whole of it for everyone else.
void EventComp::SetSignalAndNotifyAI(int signal, bool on)
{
    if (MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer); main && IsInSignal(signal))
        WriteSignal(main->inSignals, signal, on);
}

// Raises signals and lowers none, so an earlier damage type's signal is not cleared here.
// kIn_DamageType_Set goes up beside the specific signal, telling the main layer that some type was
// set.
void EventComp::SetDamageTypeSignals(int mainSignal, int overlaySignal)
{
    MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer);
    if (main && IsInSignal(mainSignal))
        WriteSignal(main->inSignals, mainSignal, true);
    SetOverlayEvent(overlaySignal, true);
    if (main)
        WriteSignal(main->inSignals, kIn_DamageType_Set, true);
}

// Counted, so each true needs a matching false before the window closes.
void EventComp::SetWeaponSuppressed(bool on) { SetCountedFlag(kWindow_GlaiveNotAllowed, on); }

// Writes both signals every time so that exactly one of the pair is set.
void EventComp::SetMobilityType(bool strafing)
{
    MoveSetStateMachine* main = Layer(MoveSetComp::kMainLayer);
    if (main == nullptr)
        return;
    WriteSignal(main->inSignals, kIn_StrafeMobility, strafing);
    WriteSignal(main->inSignals, kIn_NormalMobility, !strafing);
}

bool EventComp::IsOutOfControl() const
{
    const MoveSetStateMachine* main = Layer(MoveSetComp::kMainLayer);
    if (!main)
        return false;
    for (const int signal : {kOut_OutOfControl, kOut_DoingVurizize, kOut_DynamicSimulation})
        if (TestSignal(main->outSignals, signal))
            return true;
    return false;
}

bool EventComp::IsDoingHitReaction() const
{
    const MoveSetStateMachine* main = Layer(MoveSetComp::kMainLayer);
    if (!main)
        return false;
    // Walks a range of out-signals, so the damage-type values from Flinch to Electric must stay
    // contiguous, with nothing unrelated placed between them.
    for (int signal = kOut_DamageType_Flinch; signal <= kOut_DamageType_Electric; ++signal)
        if (TestSignal(main->outSignals, signal))
            return true;
    return TestSignal(main->outSignals, kOut_DeadHitReaction) || TestSignal(main->outSignals, kOut_Ground_HitReact_Knockdown);
}

// Asks the window counts, not the layer's signals. Example: with just the medium window open,
// levels 1, 2 and 28 are refused, while 3 is refused too and 4 passes. Types outside the switch,
// such as kKnockdown (5), are not held back by these windows.
bool EventComp::IsHitReactionAllowed(int level) const
{
    // A window that forbids reactions to one level forbids every weaker one.
    int strongestChecked;
    switch (level) {
    case 1:
    case 28: strongestChecked = kWindow_NoHitReactToFlinchDamage; break;
    case 2: strongestChecked = kWindow_NoHitReactToLightDamage; break;
    case 3: strongestChecked = kWindow_NoHitReactToMediumDamage; break;
    case 4: strongestChecked = kWindow_NoHitReactToHeavyDamage; break;
    default: return true;
    }
    // Relies on the four window signals being numbered consecutively from flinch up to heavy.
    for (int s = strongestChecked; s <= kWindow_NoHitReactToHeavyDamage; ++s)
        if (WindowCount(s) > 0)
            return false;
    return true;
}

// Picks one of seven bands by amount and raises its signal on the main layer alone, without
// kIn_DamageType_Set. The thresholds must ascend, as the search stops at the first one above the
// amount.
void EventComp::FlagDamageSeverity(float amount)
{
    static constexpr int kBands[kThresholdCount + 1] = {kIn_DamageType_Flinch,     kIn_DamageType_Light,
                                                        kIn_DamageType_Medium,     kIn_DamageType_Heavy,
                                                        kIn_DamageType_Knockdown,  kIn_DamageType_KnockdownFar,
                                                        kIn_VurorApplied};
    int band = 0;
    // With thresholds 10, 20, 30, 40, 50, 60, an amount of 25 stops at band 2, medium. Exactly 20
    // is also medium, because a limit belongs to the band above it. From 60 up, all six are passed
    // and kIn_VurorApplied is raised.
    while (band < kThresholdCount && !(amount < severityThresholds[band]))
        ++band;
    if (MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer))
        WriteSignal(main->inSignals, kBands[band], true);
}

void EventComp::OnDamage(const GameDamage& damage)
{
    // A hit that is refused here is not handed on to the linked characters either.
    if (!RaiseHitReaction(damage))
        return;
    if (AIComp* ai = FindAIComp(owner))
        ai->ForwardDamageToLinkedRens(damage);
}

void EventComp::ApplyHitReaction(const GameDamage& hit)
{
    if (!RaiseHitReaction(hit))
        return;
    if (AIComp* ai = FindAIComp(owner))
        ai->PassHitReactionToRiders(hit);
}

bool EventComp::RaiseHitReaction(const GameDamage& damage)
{
    // Flags sit above the 16-bit type: 0x10003 is medium damage that wants a reaction and passes,
    // while 0x210003 is the same hit blocked and stops here.
    if (!(damage.typeWord & kDamageWantsHitReaction) || (damage.typeWord & (kDamageBlocked | kDamageVazidBlocked)))
        return false;
    uint16_t type = damage.DamageType();
    // Tests the type as dealt, before the mapping below: kPulse arrives as 31, which no window
    // covers, even if it then reacts as kFlinch.
    if (!IsHitReactionAllowed(type))
        return false;
    switch (type) {   // the types that react as another
    case kLauncher: if (!RenAttribGetBoolean(owner, kLauncherReactsAttrib)) type = kHeavy; break;
    case kPulse: type = RenAttribGetBoolean(owner, kIgnoresPulseAttrib) ? uint16_t(kNone) : uint16_t(kFlinch); break;
    case kQuessinLight: type = RenAttribGetBoolean(owner, kQuessinAsFlinchAttrib) ? kFlinch : kLight; break;
    case kQuessinKnockdown: type = RenAttribGetBoolean(owner, kQuessinAsFlinchAttrib) ? kFlinch : kKnockdown; break;
    default: break;
    }
    struct Signals {
        int main, overlay;
    };
    // A main value of 0 stands for "no damage-type signal"; types without a case, kNone among
    // them, keep it.
    Signals s{0, 0};
    switch (type) {
    case kFlinch: s = {kIn_DamageType_Flinch, kInOverlay_DamageType_Flinch}; break;
    case kLight: s = {kIn_DamageType_Light, kInOverlay_DamageType_Light}; break;
    case kMedium: s = {kIn_DamageType_Medium, kInOverlay_DamageType_Medium}; break;
    case kHeavy:
    case kExplosive:
    case kTrap: s = {kIn_DamageType_Heavy, kInOverlay_DamageType_Heavy}; break;
    case kKnockdown: s = {kIn_DamageType_Knockdown, kInOverlay_DamageType_Knockdown}; break;
    case kToxic: s = {kIn_DamageType_Toxic, kInOverlay_DamageType_Toxic}; break;
    case kPoisonGas: s = {kIn_DamageType_Poison_Gas, kInOverlay_DamageType_Poison_Gas}; break;
    case kElectric: s = {kIn_DamageType_Electric, kInOverlay_DamageType_Electric}; break;
    case kElectricImmobilise: s = {kIn_DamageType_Electric_Immobilise, kInOverlay_DamageType_Electric_Immobilise}; break;
    case kElectricHeavy: s = {kIn_DamageType_Electric_Heavy, kInOverlay_DamageType_Electric_Heavy}; break;
    case kLauncher: s = {kIn_DamageType_Launcher, kInOverlay_DamageType_Launcher}; break;
    case kJugglerLight: s = {kIn_DamageType_Juggler_Light, kInOverlay_DamageType_Juggler_Light}; break;
    case kJugglerMedium: s = {kIn_DamageType_Juggler_Medium, kInOverlay_DamageType_Juggler_Medium}; break;
    case kJugglerHeavy: s = {kIn_DamageType_Juggler_Heavy, kInOverlay_DamageType_Juggler_Heavy}; break;
    case kGrapple: s = {kIn_DamageType_Grapple, kInOverlay_DamageType_Grapple}; break;
    case kGrappleLightning: s = {kIn_DamageType_Grapple_Lightning, kInOverlay_DamageType_Grapple_Lightning}; break;
    case kGround: s = {kIn_DamageType_Ground, kInOverlay_DamageType_Ground}; break;
    case kFlinchFullBody: s = {kIn_DamageType_Flinch_FullBody, kInOverlay_DamageType_Flinch_FullBody}; break;
    case kKnockdownFar: s = {kIn_DamageType_KnockdownFar, kInOverlay_DamageType_KnockdownFar}; break;
    default: break;
    }
    if (s.main != 0)
        SetDamageTypeSignals(s.main, s.overlay);
    MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer);
    MoveSetStateMachine* const overlay = Layer(MoveSetComp::kOverlayLayer);
    if (main && overlay) {
        // Maps the main layer's out-signals to the overlay's in-signals. False is copied as well
        // as true, so a state the main layer has left is also cleared on the overlay.
        static constexpr std::pair<int, int> kCopied[] = {
            {kOut_HitReactOverlay_OnGround, kInOverlay_HitReact_OnGround},
            {kOut_HitReactOverlay_OnGroundUninteruptable, kInOverlay_HitReact_OnGroundUninteruptable},
            {kOut_HitReactOverlay_InAir, kInOverlay_HitReact_InAir},
            {kOut_HitReactOverlay_InAirUninteruptable, kInOverlay_HitReact_InAirUninteruptable},
        };
        for (const auto& [out, in] : kCopied)
            WriteSignal(overlay->inSignals, in, TestSignal(main->outSignals, out));
    }
    // The part's signal lasts until the layer next changes state: the
    // reaction it starts spends it, and a layer back in the state it left
    // does not take the same hit again.
    if (const int part = GetHitPartSignal(damage); part != 0 && IsInSignal(part)) {
        if (main)
            WriteInSignal(*main, part, true, kUntilTransition);
        if (overlay)
            WriteInSignal(*overlay, part, true, kUntilTransition);
    }
    // True means the hit passed the gates, not that a signal was raised. A kPulse hit mapped to
    // kNone still returns true and is passed on by the callers.
    return true;
}

// Entries are searched in table order and the first match wins, so a bone listed in two entries
// yields the earlier entry's signal.
int EventComp::GetHitPartSignal(const GameDamage& damage) const
{
    if (!damage.HasHitInfo())
        return 0;
    // The attribute's value is used as a pointer to the table. Zero becomes a null table, which
    // the loop condition turns into no passes and a result of 0.
    const auto* table = reinterpret_cast<const BodyAccurateHitReactionsDef*>(RenAttribGet(owner, kHitPartSignalsAttrib, 0));
    const uint32_t part = damage.GetHitPartCrc();
    for (uint32_t i = 0; table && table->mHitReactionBonesAndSignals && i < table->mEntryCount; ++i) {
        const HitReactionBonesAndSignalsDef& entry = table->mHitReactionBonesAndSignals[i];
        for (uint32_t b = 0; entry.mBoneList && b < entry.mBoneCount; ++b)
            if (entry.mBoneList[b].mBoneName && NameCrc(entry.mBoneList[b].mBoneName) == part)
                return entry.mSignal;
    }
    return 0;
}

// Damage with neither blocked flag returns early and leaves the previous block signals standing.
void EventComp::BlockDone(const GameDamage& damage)
{
    if (!(damage.typeWord & (kDamageBlocked | kDamageVazidBlocked)))
        return;
    MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer);
    if (!main)
        return;
    // Block types 1 to 6; KnockdownFar sits between Knockdown and Launcher and is left alone.
    static constexpr int kBlockSignals[6] = {kIn_BlockType_Flinch, kIn_BlockType_Light,     kIn_BlockType_Medium,
                                             kIn_BlockType_Heavy,  kIn_BlockType_Knockdown, kIn_BlockType_Launcher};
    const int type = BlockTypeOf(damage);
    // Writes all six so that at most one is set: type 4 sets Heavy and clears the other five, and
    // type 0 clears them all.
    for (int i = 0; i < 6; ++i)
        WriteSignal(main->inSignals, kBlockSignals[i], type == i + 1);
}

void EventComp::BlockMelee(const GameDamage& damage)
{
    // Raised before and regardless of the blocked flags, which BlockDone checks for the block-type
    // signals alone.
    if (MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer))
        WriteSignal(main->inSignals, kIn_MeleeBlock, true);
    BlockDone(damage);
}

void EventComp::FlagMeleeCountered(const GameDamage& damage)
{
    MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer);
    // kDamageVazidBlocked alone does not count as a counter here, though BlockDone accepts it.
    if (main && (damage.typeWord & kDamageBlocked))
        WriteSignal(main->inSignals, kIn_WasMeleeCountered, true);
}

// The reach test against the AI's target is the AI component's; every
// owner reloads.
void EventComp::CheckRangedTargetInReach(float range)
{
    MoveSetStateMachine* const main = Layer(MoveSetComp::kMainLayer);
    if (!main)
        return;
    WriteSignal(main->inSignals, kIn_ReloadWeapon, true);
    const QuorvaneServices& services = GetQuorvaneServices();
    // Without the service the target is 0, which ends in the full-body reload below.
    const RenID target = services.aiTarget ? services.aiTarget(owner) : 0;
    const Ren* self = RenGetRecord(owner);
    const Ren* aimed = target != 0 ? RenGetRecord(target) : nullptr;
    bool inReach = false;
    if (self && aimed) {
        const VintraMath::Vec4 from = RenGetPositionOrOrigin(owner), to = RenGetPositionOrOrigin(target);
        const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
        // Compares squares to avoid a square root, with the limit included: an offset of (6, 0, 8)
        // gives 100, which is in reach for a range of 10.
        inReach = dx * dx + dy * dy + dz * dz <= range * range;
    }
    // Written either way, so a target in reach clears the signal left by an earlier burst. A
    // missing owner or target record counts as out of reach.
    WriteSignal(main->inSignals, kIn_ReloadFullBody, !inReach);
}

} // namespace Morvek
