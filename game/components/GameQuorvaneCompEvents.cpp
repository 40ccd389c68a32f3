// The game component's receivers of animation cues, set and clear events
// and windows: event names become move-set signals of the owner and calls
// on its other components.
#include "game/components/GameQuorvaneComp.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/schemas/GameSchemas.h"

#include "animation/core/BlockController.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimBlockController.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameBlockEvents.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineAccess.h"
#include "fx/boneblur/BoneBlurComp.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace Morvek {

namespace {

// Handed to RenAttribGetFloat as it stands, with no Crc call, when the Shield_On cue needs the
// first argument of EnableShield.
constexpr uint32_t kShieldRadiusAttrib = 0x6d13dc1a;

// The handlers below compare hashes and not text, so two names with the same hash could not be
// told apart and the earlier branch would win.
uint32_t Crc(const char* name) { return NameCrc(name); }

// Null in gives null out, so the three helpers below accept an owner without an event component: a
// write is then dropped and HasIn answers false.
MoveSetStateMachine* MainOf(EventComp* events) { return events ? events->Layer(MoveSetComp::kMainLayer) : nullptr; }

// A direct write: the value passed here simply replaces the last one. Windows that may overlap go
// through SetCountedFlag instead.
void WriteIn(EventComp* events, int signal, bool on)
{
    if (MoveSetStateMachine* main = MainOf(events))
        WriteSignal(main->inSignals, signal, on);
}

void WriteOut(EventComp* events, int signal, bool on)
{
    if (MoveSetStateMachine* main = MainOf(events))
        WriteSignal(main->outSignals, signal, on);
}

bool HasIn(EventComp* events, int signal)
{
    const MoveSetStateMachine* main = MainOf(events);
    return main && TestSignal(main->inSignals, signal);
}

// Does nothing for an owner that is not a player or when the service is not installed, so the
// event handlers call it without asking who the owner is.
void SwitchOfPlayer(RenID owner, PlayerSwitch what, bool on)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsPlayerRen(owner) && services.playerSwitch)
        services.playerSwitch(owner, what, on);
}

// The AI's counterpart of SwitchOfPlayer: an event sent for a player's character, or with no
// service installed, is dropped without notice.
void AIEventOf(RenID owner, AIEvent what, bool on)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (IsAIRen(owner) && services.aiEvent)
        services.aiEvent(owner, what, on);
}

// Unlike the two helpers above, this one makes no player or AI test, so the weapon service gets
// the call for either kind of owner.
void WeaponOpOf(RenID owner, WeaponOp op, bool on)
{
    if (GetQuorvaneServices().weaponOp)
        GetQuorvaneServices().weaponOp(owner, op, on);
}

// Null when the animation manager, the owner's animation component or its chore manager is absent.
// OnAnimWindowBegin takes a null as its reason to refuse the window.
Animation::BlockController* NodeController(RenID owner, uint32_t nodeId)
{
    AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    return animation && animation->choreManager ? animation->choreManager->GetNodeController(int32_t(nodeId))
                                                 : nullptr;
}

// The windows whose counted signal is the whole of it.
struct CountedWindow {
    // Hashed again at each look-up in FindWindow, so the spelling must match the animation's event
    // name exactly.
    const char* name;
    // Must be 0 or more, because FindWindow answers -1 for a name that is not in its table.
    int signal;
};
// A window that needs nothing beyond its counted flag takes just a row here. ApplyWindow searches
// this table first, so a name added here never reaches a later branch. Two names may share a
// signal: ComboWindowAndConnectFrame2 also counts on kIn_ComboWindow.
constexpr CountedWindow kPlainWindows[] = {
    {"In_VurorJumpWindow", kIn_VurorJumpWindow},
    {"In_Connect", kIn_Connect},
    {"In_InterruptOnCollision", kIn_InterruptOnCollision},
    {"ComboWindow", kIn_ComboWindow},
    {"ComboWindow2", kIn_ComboWindow2},
    {"CanUseBehaviorWindow", kWindow_CanUseBehaviorWindow},
    {"ContinuousAimWindow", kWindow_ContinuousAimWindow},
    {"AttackUpperLeft", kWindow_AttackUpperLeft},
    {"AttackUpperRight", kWindow_AttackUpperRight},
    {"AttackLowerLeft", kWindow_AttackLowerLeft},
    {"AttackLowerRight", kWindow_AttackLowerRight},
    {"AttackNone", kWindow_AttackLowerNone},
    {"HaltTrackTargetModifer", kWindow_HaltTrackTargetModifer},
};
// These use the same four signals as the plain Attack windows, so AttackUpperLeft and
// AttackUpperLeft_ClearIDs add to one count. They stand apart because their begin also clears the
// protected melee IDs.
constexpr CountedWindow kClearIdWindows[] = {
    {"AttackUpperLeft_ClearIDs", kWindow_AttackUpperLeft},
    {"AttackUpperRight_ClearIDs", kWindow_AttackUpperRight},
    {"AttackLowerLeft_ClearIDs", kWindow_AttackLowerLeft},
    {"AttackLowerRight_ClearIDs", kWindow_AttackLowerRight},
};
// Kept out of the plain table because each change of one of these flags must be followed by
// UpdateNoHitReactionEffect.
constexpr CountedWindow kNoHitReactWindows[] = {
    {"NoHitReactToFlinchDamage", kWindow_NoHitReactToFlinchDamage},
    {"NoHitReactToLightDamage", kWindow_NoHitReactToLightDamage},
    {"NoHitReactToMediumDamage", kWindow_NoHitReactToMediumDamage},
    {"NoHitReactToHeavyDamage", kWindow_NoHitReactToHeavyDamage},
};
// The name without a letter is a second name for window A, and both count on the same signal.
constexpr CountedWindow kMeleeContactWindows[] = {
    {"MeleeContactWindow", kIn_MeleeContactWindowA},
    {"MeleeContactWindowA", kIn_MeleeContactWindowA},
    {"MeleeContactWindowB", kIn_MeleeContactWindowB},
    {"MeleeContactWindowC", kIn_MeleeContactWindowC},
};

// Returns the signal of the first row whose name has this hash, or -1. For example, the hash of
// "ComboWindow" gives kIn_ComboWindow from kPlainWindows but -1 from kMeleeContactWindows, which
// lets ApplyWindow try one table after another.
template <size_t N>
int FindWindow(const CountedWindow (&table)[N], uint32_t nameCrc)
{
    for (const CountedWindow& w : table)
        if (Crc(w.name) == nameCrc)
            return w.signal;
    return -1;
}

// The target belongs to the engine and not to the owner, so the last call decides, whichever
// character's window made it.
void SetTimeScaleTarget(float value)
{
    Engine().SetTimeScaleTarget(value);
}

float SlowMotionTarget(RenID owner)
{
    // The attribute says how many times slower the game runs, so the target is its inverse: 4
    // gives 0.25. A value of 0 gives 1, normal speed, instead of a division by zero.
    const float scale = RenAttribGetFloat(owner, Crc("Orsek_Default_SlowMotion_Scale"));
    return scale != 0.0f ? 1.0f / scale : 1.0f;
}

} // namespace

// Cues.

bool GameQuorvaneComp::OnAnimCue(uint32_t nameCrc, uint32_t nodeId)
{
    // The first matching name takes the cue, and the AI callback gets just the cues that no branch
    // took. The result is true in every case, even when the name is unknown or the component it
    // needs is absent.
    const RenID owner = renID;
    CharacterComp* character = FindCharacterComp(owner);
    if (nameCrc == Crc("Shield_On")) {
        if (character)
            character->EnableShield(RenAttribGetFloat(owner, kShieldRadiusAttrib), 1.0f);
    } else if (nameCrc == Crc("Shield_Off")) {
        if (character)
            character->DisableShield();
    } else if (nameCrc == Crc("Invulnerable_On")) {
        // The Invulnerable window writes this same bit from its own counted flag. Cue and window
        // do not add up; whichever acts last decides the bit.
        health.flags |= kMeterInvulnerable;
    } else if (nameCrc == Crc("Invulnerable_Off")) {
        health.flags &= ~kMeterInvulnerable;
    } else if (nameCrc == Crc("PreAbilityAim") || nameCrc == Crc("Ability")) {
        // Both names share one path; ExecuteCueAbility compares the name again to tell aiming from
        // executing.
        ExecuteCueAbility(nameCrc, nodeId);
    } else if (nameCrc == Crc("VurorLockStart")) {
        if (character)
            character->vurorLock.StartOnTarget();
    } else if (nameCrc == Crc("TriggerNextFinishingMoveNextStage")) {
        if (FinishingMoveComp* finishing = FindFinishingMoveComp(owner))
            finishing->OnAdvanceEvent();
    } else if (auto aiCue = GetGameAnimServices().aiAnimCue; aiCue && IsAIRen(owner)) {
        aiCue(owner, nameCrc, nodeId);   // the AI's behaviour and brain hear the others
    }
    return true;
}

// Finds the ability and its data, then hands both to the executeAbility service. A player's key
// comes from the main layer, an AI's from its move set or else from the node that raised the cue.
// An owner that is neither, or an empty key, ends the call with nothing executed.
void GameQuorvaneComp::ExecuteCueAbility(uint32_t nameCrc, uint32_t nodeId)
{
    const QuorvaneServices& services = GetQuorvaneServices();
    if (!services.executeAbility)
        return;
    const RenID owner = renID;
    const bool aimOnly = nameCrc == Crc("PreAbilityAim");
    EventComp* const events = Events();
    MoveSetStateMachine* const main = MainOf(events);
    if (IsPlayerRen(owner)) {
        // Without a main layer the key stays empty, and the test below then ends the cue.
        const AbilityAssetKey key = main ? main->GetCurrentAbility() : AbilityAssetKey();
        if (key.IsEmpty())
            return;
        AbilityData data;
        // A target whose Ren no longer has a record counts as no target, so the ability gets a
        // point to aim at instead of a stale ID.
        data.target = services.playerAimTarget ? services.playerAimTarget(owner) : 0;
        if (data.target == 0 || !RenGetRecord(data.target)) {
            data.target = 0;
            const VintraMath::Vec4* position = RenGetPosition(owner);
            // The point is chosen in order: the player's aim point, the owner's own position when
            // that service is absent, and last the world's origin.
            const VintraMath::Vec4 aim = services.playerAimPoint ? services.playerAimPoint(owner)
                                         : position                ? *position
                                                                   : VintraMath::Vec4(0, 0, 0, 1);
            data.position = aim;
            data.hitLocation.position = aim;
            // The pushes take the direction as the point they fly at when there is no target;
            // left at its (0, 0, 1) a push flew at the world's origin.
            data.direction = aim;
        }
        // Only the player's path reads this side; the AI's call below passes false for it.
        const bool onRight = main && TestSignal(main->inSignals, kIn_RangedTargetOnRight);
        // A refused ability is reported back to the player's move set as a signal. The AI's call
        // at the end ignores the result.
        if (!services.executeAbility(owner, key, data, aimOnly, onRight))
            WriteIn(events, kIn_AbilityFailed, true);
        return;
    }
    if (!IsAIRen(owner))
        return;
    AbilityAssetKey key;
    AbilityData data;
    // The move set manager is asked first, and the layer of the event component serves when the
    // owner has no move set there.
    MoveSetComp* const moveSet = gpMoveSetManager ? gpMoveSetManager->GetMoveSetStateMachine(owner) : nullptr;
    const MoveSetStateMachine* layer = moveSet ? &moveSet->Layer(MoveSetComp::kMainLayer) : main;
    if (layer && layer->HasCurrentAbility()) {
        key = layer->GetCurrentAbility();
        // The layer's key is kept, so the key this callback fills in is thrown away and only its
        // data is used. Without the callback, data keeps its default values.
        if (auto aiAbility = GetGameAnimServices().getAIAbility) {
            AbilityAssetKey unused;
            aiAbility(owner, unused, data);
        }
    } else if (GameAnimBlockController* node = AsGameController(NodeController(owner, nodeId))) {
        // With no current ability on the layer, key and data both come from the node that raised
        // the cue, so they belong together.
        key = node->GetAbility();
        data = *node->GetAbilityData();
    }
    if (!key.IsEmpty())
        services.executeAbility(owner, key, data, aimOnly, false);
}

// Set and clear events.

bool GameQuorvaneComp::NotifyEvent(uint32_t eventCrc)
{
    // std::find returns this end pointer for a name that is not among the known ones, and the
    // event is then refused before a listener hears it.
    const uint32_t* const known = std::end(kCharacterStatCrcs);
    if (std::find(std::begin(kCharacterStatCrcs), known, eventCrc) == known)
        return false;
    // A listener may remove itself (or another) as it hears the event.
    const std::vector<EventListener> listeners = eventListeners;
    // The loop walks the copy, so a listener removed during this round is still called in it and
    // its context must stay valid until the round ends. One added during the round first hears the
    // next event.
    for (const EventListener& listener : listeners)
        if (listener.notify)
            listener.notify(listener.context, renID, eventCrc);
    // True means that the name is known, not that someone listened.
    return true;
}

void GameQuorvaneComp::AddEventListener(const EventListener& listener)
{
    // Equality covers both the function and the context, so one function may be added several
    // times with different contexts.
    if (std::find(eventListeners.begin(), eventListeners.end(), listener) == eventListeners.end())
        eventListeners.push_back(listener);
}

void GameQuorvaneComp::RemoveEventListener(const EventListener& listener)
{
    // Removing a listener that was not added changes nothing, and the others keep their order.
    std::erase(eventListeners, listener);
}

bool GameQuorvaneComp::OnAnimEventSet(uint32_t nameCrc)
{
    // Without an event component the whole event is dropped, player switches and AI events
    // included, yet it still counts as handled.
    EventComp* const events = Events();
    if (!events)
        return true;
    const RenID owner = renID;
    CharacterComp* const character = FindCharacterComp(owner);
    if (nameCrc == Crc("ConnectFrame")) {
        // Connect frames go through this call and not through WriteIn, so that the AI is told of
        // them as well.
        events->SetSignalAndNotifyAI(kIn_ConnectFrame, true);
    } else if (nameCrc == Crc("ConnectFrame2")) {
        events->SetSignalAndNotifyAI(kIn_ConnectFrame2, true);
    } else if (nameCrc == Crc("MoveWindow")) {
        // This event touches no signal, so it has no effect on an owner that is not a player.
        SwitchOfPlayer(owner, PlayerSwitch::kMoveWindowOpen, true);
    } else if (nameCrc == Crc("MoveWindowAndConnectFrame")) {
        events->SetSignalAndNotifyAI(kIn_ConnectFrame, true);
        SwitchOfPlayer(owner, PlayerSwitch::kMoveWindowOpen, true);
    } else if (nameCrc == Crc("Airborne")) {
        WriteOut(events, kOut_Airborne, true);
    } else if (nameCrc == Crc("Out_Gravity")) {
        WriteOut(events, kOut_Gravity, true);
    } else if (nameCrc == Crc("Out_StayFacingToMeleeTarget")) {
        WriteOut(events, kOut_StayFacingToMeleeTarget, true);
    } else if (nameCrc == Crc("Out_StayFacingToRangedTarget")) {
        WriteOut(events, kOut_StayFacingToRangedTarget, true);
    } else if (nameCrc == Crc("In_StartVurorAirDashMovement")) {
        WriteIn(events, kIn_StartVurorAirDashMovement, true);
    } else if (nameCrc == Crc("In_StartMoveDashMovement")) {
        WriteIn(events, kIn_StartMoveDashMovement, true);
    } else if (nameCrc == Crc("In_IgnoreSupported")) {
        WriteIn(events, kIn_IgnoreSupported, true);
    } else if (nameCrc == Crc("In_ReadyToBlendIntoElectricHitReaction")) {
        WriteIn(events, kIn_ReadyToBlendIntoElectricHitReaction, true);
    } else if (nameCrc == Crc("In_AdvanceNotificationOfMeleeHit")) {
        // The slot reserved here is given back by the clear event of the same name, so the two
        // events belong in pairs.
        WriteIn(events, kIn_AdvanceNotificationOfMeleeHit, true);
        if (character)
            character->ReserveAttackSlot();
    } else if (nameCrc == Crc("In_ClearProtectedMeleeIDs")) {
        if (character)
            character->ClearProtectedMeleeIDs();
    } else if (nameCrc == Crc("Out_DisableMeleeTargetingUpdating")) {
        WriteOut(events, kOut_DisableMeleeTargetingUpdating, true);
        SwitchOfPlayer(owner, PlayerSwitch::kMeleeTargetUpdating, false);
        // Stick-driven targeting goes off together with the updating. The clear event brings back
        // only the updating; the stick-driven switch comes on again with the
        // Out_DoStickDrivenMeleeTargeting set event.
        SwitchOfPlayer(owner, PlayerSwitch::kStickDrivenMeleeTargeting, false);
    } else if (nameCrc == Crc("Out_DoStickDrivenMeleeTargeting")) {
        WriteOut(events, kOut_DoStickDrivenMeleeTargeting, true);
        SwitchOfPlayer(owner, PlayerSwitch::kStickDrivenMeleeTargeting, true);
    } else if (nameCrc == Crc("DisableHeadTracking")) {
        // The signal and the switch have opposite senses: false for enabling and true for stopping
        // both mean that the head no longer tracks.
        WriteOut(events, kOut_EnablePlayerHeadTracking, false);
        SwitchOfPlayer(owner, PlayerSwitch::kStopHeadLookAt, true);
    } else if (nameCrc == Crc("CoverPointSetPosition")) {
        AIEventOf(owner, AIEvent::kCoverPointSetPosition, true);
    } else if (nameCrc == Crc("UseTurretSetStartPosition")) {
        AIEventOf(owner, AIEvent::kUseTurretSetStartPosition, true);
    } else if (nameCrc == Crc("SetElectricAbsorbTimer")) {
        AIEventOf(owner, AIEvent::kStartDazed, true);
    }
    return true;
}

bool GameQuorvaneComp::OnAnimEventClear(uint32_t nameCrc)
{
    // Mirrors OnAnimEventSet for the events that hold a state. One-shot events, such as
    // In_ClearProtectedMeleeIDs or CoverPointSetPosition, have no branch here, so clearing them
    // does nothing and still returns true.
    EventComp* const events = Events();
    if (!events)
        return true;
    const RenID owner = renID;
    if (nameCrc == Crc("ConnectFrame")) {
        events->SetSignalAndNotifyAI(kIn_ConnectFrame, false);
    } else if (nameCrc == Crc("ConnectFrame2")) {
        events->SetSignalAndNotifyAI(kIn_ConnectFrame2, false);
    } else if (nameCrc == Crc("MoveWindow")) {
        SwitchOfPlayer(owner, PlayerSwitch::kMoveWindowOpen, false);
    } else if (nameCrc == Crc("MoveWindowAndConnectFrame")) {
        events->SetSignalAndNotifyAI(kIn_ConnectFrame, false);
        SwitchOfPlayer(owner, PlayerSwitch::kMoveWindowOpen, false);
    } else if (nameCrc == Crc("Airborne")) {
        WriteOut(events, kOut_Airborne, false);
    } else if (nameCrc == Crc("Out_Gravity")) {
        WriteOut(events, kOut_Gravity, false);
    } else if (nameCrc == Crc("Out_StayFacingToMeleeTarget")) {
        WriteOut(events, kOut_StayFacingToMeleeTarget, false);
    } else if (nameCrc == Crc("Out_StayFacingToRangedTarget")) {
        WriteOut(events, kOut_StayFacingToRangedTarget, false);
    } else if (nameCrc == Crc("In_StartVurorAirDashMovement")) {
        WriteIn(events, kIn_StartVurorAirDashMovement, false);
    } else if (nameCrc == Crc("In_StartMoveDashMovement")) {
        WriteIn(events, kIn_StartMoveDashMovement, false);
    } else if (nameCrc == Crc("In_IgnoreSupported")) {
        WriteIn(events, kIn_IgnoreSupported, false);
    } else if (nameCrc == Crc("In_AdvanceNotificationOfMeleeHit")) {
        // The announced blow is over: its slot around the target is given
        // back, as a contact window's end gives back the slot it held, so
        // the target hears of the attacker's next blow again. (A blow that
        // lands by its ability cue rather than by the blade opens no
        // contact window of its own.)
        WriteIn(events, kIn_AdvanceNotificationOfMeleeHit, false);
        if (CharacterComp* character = FindCharacterComp(owner))
            character->ReleaseAttackSlot();
    } else if (nameCrc == Crc("Out_DisableMeleeTargetingUpdating")) {
        WriteOut(events, kOut_DisableMeleeTargetingUpdating, false);
        SwitchOfPlayer(owner, PlayerSwitch::kMeleeTargetUpdating, true);
    } else if (nameCrc == Crc("Out_DoStickDrivenMeleeTargeting")) {
        WriteOut(events, kOut_DoStickDrivenMeleeTargeting, false);
    }
    return true;
}

// Windows.

bool GameQuorvaneComp::OnAnimWindowBegin(uint32_t nameCrc, float value, uint32_t nodeId)
{
    EventComp* const events = Events();
    if (!events)
        return true;
    // The one case in which these handlers answer false: the node's controller cannot be found,
    // and no flag has been counted yet.
    if (!NodeController(renID, nodeId))
        return false;
    ApplyWindow(nameCrc, true, value, nodeId);
    return true;
}

bool GameQuorvaneComp::OnAnimWindowEnd(uint32_t nameCrc)
{
    // No node is looked up here, since ApplyWindow reads the value and the node only on a begin.
    // An end therefore still takes back its count when the node is already gone.
    if (Events())
        ApplyWindow(nameCrc, false, 0.0f, 0);
    return true;
}

// Searches the four tables first and then the single names; an unknown name changes nothing.
// Begins and ends must come in pairs, or the counted flags do not return to where they were.
void GameQuorvaneComp::ApplyWindow(uint32_t nameCrc, bool begin, float value, uint32_t nodeId)
{
    EventComp* const events = Events();
    if (!events)
        return;
    const RenID owner = renID;
    CharacterComp* const character = FindCharacterComp(owner);
    if (const int signal = FindWindow(kPlainWindows, nameCrc); signal >= 0) {
        events->SetCountedFlag(signal, begin);
    } else if (const int clearing = FindWindow(kClearIdWindows, nameCrc); clearing >= 0) {
        // Done before the flag is raised and not repeated at the end of the window.
        if (begin && character)
            character->ClearProtectedMeleeIDs();
        events->SetCountedFlag(clearing, begin);
    } else if (const int noReact = FindWindow(kNoHitReactWindows, nameCrc); noReact >= 0) {
        // The flag changes first because the update takes no argument and has to find the new
        // state by itself.
        events->SetCountedFlag(noReact, begin);
        UpdateNoHitReactionEffect();
    } else if (const int contact = FindWindow(kMeleeContactWindows, nameCrc); contact >= 0) {
        // The attacker holds a slot around its target while the window is open.
        events->SetCountedFlag(contact, begin);
        // An AI's blade hits with the ability of the attack that opened the window.
        const QuorvaneServices& services = GetQuorvaneServices();
        // Only a begin carries a real node ID, as OnAnimWindowEnd passes 0, so the ability is set
        // on opening and left alone on closing.
        if (begin && services.setMeleeDamageAbility && IsAIRen(owner))
            if (const GameAnimBlockController* node = AsGameController(NodeController(owner, nodeId)))
                services.setMeleeDamageAbility(owner, node->GetAbility());
        // The window's value is the attack's class (hit pause, feedback and
        // damage by class); closing it goes back to class 0.
        if (character) {
            if (begin) {
                character->ReserveAttackSlot();
                // The cast drops the fraction, so 2.0 and 2.7 both give class 2. A value of 0,
                // also used when the event is no window event, leaves the present class unchanged.
                if (value > 0.0f)
                    character->SetAttackClass(int(value));
            } else {
                character->ReleaseAttackSlot();
                character->SetAttackClass(0);
            }
        }
    } else if (nameCrc == Crc("GlaiveNotAllowed")) {
        events->SetWeaponSuppressed(begin);
    } else if (nameCrc == Crc("GlaiveSeriouslyNotAllowed")) {
        events->SetCountedFlag(kWindow_GlaiveSeriouslyNotAllowed, begin);
        WeaponOpOf(owner, WeaponOp::kSeriouslyNotAllowed, begin);
    } else if (nameCrc == Crc("GlaiveRequired")) {
        events->SetCountedFlag(kWindow_GlaiveRequired, begin);
        WeaponOpOf(owner, WeaponOp::kRequired, begin);
    } else if (nameCrc == Crc("ComboWindowAndConnectFrame2")) {
        // Shares its count with the plain ComboWindow, so the two may overlap. The connect frame
        // is a direct write and falls at the first end.
        events->SetCountedFlag(kIn_ComboWindow, begin);
        events->SetSignalAndNotifyAI(kIn_ConnectFrame2, begin);
    } else if (nameCrc == Crc("ShowWeapon")) {
        events->SetCountedFlag(kWindow_ShowWeapon, begin);
        // Sent with false on begin and end alike, so the argument does not tell them apart. It
        // follows the counted flag so that the flag is already up to date when the AI hears of it.
        AIEventOf(owner, AIEvent::kUpdateWeaponShown, false);
    } else if (nameCrc == Crc("HideWeapon")) {
        events->SetCountedFlag(kWindow_HideWeapon, begin);
        AIEventOf(owner, AIEvent::kUpdateWeaponHidden, false);
    } else if (nameCrc == Crc("CoverAllowFireDuringStepOut")) {
        events->SetCountedFlag(kWindow_CoverAllowFireDuringStepOut, begin);
        if (begin)
            AIEventOf(owner, AIEvent::kRestartEventTimer, true);
    } else if (nameCrc == Crc("DisableCharacterCollision")) {
        events->SetCountedFlag(kWindow_DisableCharacterCollision, begin);
        // Every begin and end changes the flags: the first end of two overlapping windows restores them.
        PhysicsComp* physics = gpPhysicsManager && RenGetRecord(owner) ? gpPhysicsManager->FindPhysicsComp(owner)
                                                                        : nullptr;
        if (physics) {
            // Only the character bit is changed; the other bits are written back as they were
            // read. The end sets the bit whether or not it was set before the window began.
            const uint32_t flags = physics->GetCombinedCollisionFlags();
            physics->SetAllCollisionFlags(begin ? flags & ~MorvekCollisionFlags::kCharacter
                                                      : flags | MorvekCollisionFlags::kCharacter);
        }
    } else if (nameCrc == Crc("OpenForMeleeCounter")) {
        events->SetCountedFlag(kWindow_OpenForMeleeCounter, begin);
        // The player's switch is turned on here but not off at the end, which lowers only the
        // counted flag.
        if (begin)
            SwitchOfPlayer(owner, PlayerSwitch::kOpenForMeleeCounter, true);
    } else if (nameCrc == Crc("SlowMotion")) {
        events->SetCountedFlag(kWindow_SlowMotion, begin);
        // With an attribute of 4, the begin asks for a quarter of normal speed and the end for
        // full speed again.
        SetTimeScaleTarget(begin ? SlowMotionTarget(owner) : 1.0f);
    } else if (nameCrc == Crc("SlowMotionOnSuccessfulHit")) {
        events->SetCountedFlag(kWindow_SlowMotionOnSuccessfulHit, begin);
        // The hit signal is tested once, at the begin, so time slows here only if the previous
        // target was already hit by then. The end asks for normal speed in either case.
        if (!begin)
            SetTimeScaleTarget(1.0f);
        else if (HasIn(events, kIn_HasHitPreviousTarget))
            SetTimeScaleTarget(SlowMotionTarget(owner));
    } else if (nameCrc == Crc("DisableHeadTracking")) {
        if (begin)
            WriteOut(events, kOut_EnablePlayerHeadTracking, false);
        // Shares its count with DisableHeadAndMeleeTracking, so the flag covers both windows when
        // they overlap.
        events->SetCountedFlag(kWindow_DisableHeadTracking, begin);
    } else if (nameCrc == Crc("DisableHeadAndMeleeTracking")) {
        if (begin)
            WriteOut(events, kOut_EnablePlayerHeadTracking, false);
        events->SetCountedFlag(kWindow_DisableHeadTracking, begin);
        WriteOut(events, kOut_DisableMeleeTargetingUpdating, begin);
        // The switch means that updating is allowed, hence the inverted value: off while the
        // window is open and on again at its end.
        SwitchOfPlayer(owner, PlayerSwitch::kMeleeTargetUpdating, !begin);
        if (begin)
            SwitchOfPlayer(owner, PlayerSwitch::kStickDrivenMeleeTargeting, false);
    } else if (nameCrc == Crc("Invulnerable")) {
        events->SetCountedFlag(kWindow_Invulnerable, begin);
        // The meter follows the counted flag and not this one event. With two overlapping windows
        // the count goes 1, 2, 1, 0, and the meter takes damage again only at the last step.
        if (HasIn(events, kWindow_Invulnerable))
            health.flags |= kMeterInvulnerable;
        else
            health.flags &= ~kMeterInvulnerable;
    } else if (nameCrc == Crc("Untargetable")) {
        events->SetCountedFlag(kWindow_Untargetable, begin);
        const int count = events->WindowCount(kWindow_Untargetable);
        // Each begin calls the service, but only the end that closes the last window does. Two
        // overlapping windows give true, true, nothing, false.
        if (GetQuorvaneServices().enemyTypeTuning && (begin ? count > 0 : count == 0))
            GetQuorvaneServices().enemyTypeTuning(owner, begin);
    } else if (nameCrc == Crc("IgnoreStepUpDown")) {
        // Both signals are direct writes without a count, so the first end of two overlapping
        // windows allows steps again.
        WriteOut(events, kOut_DisableStepDownHeight, begin);
        WriteOut(events, kOut_DisableStepUpHeight, begin);
    } else if (nameCrc == Crc("TrailEffect")) {
        WeaponOpOf(owner, WeaponOp::kActiveTrail, begin);
    } else if (nameCrc == Crc("TrailEffect2")) {
        WeaponOpOf(owner, WeaponOp::kSecondTrail, begin);
    } else if (nameCrc == Crc("VurorLockWindow_Push") || nameCrc == Crc("VurorLockWindow_Lightning")) {
        if (character) {
            // Two window names share this branch, so the begin passes the name on to tell them
            // apart; the end needs only the event component.
            if (begin)
                character->vurorLock.BeginWindow(events, nameCrc);
            else
                character->vurorLock.EndWindow(events);
        }
    } else if (nameCrc == Crc("FinishingMoveWindow")) {
        if (FinishingMoveComp* finishing = FindFinishingMoveComp(owner))
            finishing->OnWindow(begin);
    } else if (nameCrc == Crc("BoneBlurEffect")) {
        if (BoneBlurComp* blur = GetBoneBlurComp(owner)) {
            if (begin)
                blur->Restart();
            else
                blur->RequestStop();
        }
    }
}

// The block-event callers' handlers.

namespace {

// The common body of the five handlers: 0 is a cue, 1 a set, 2 a clear, 3 a window's begin, and
// any other number a window's end. comp must be a non-null GameQuorvaneComp pointer passed as
// void*, since the cast cannot check it.
bool Handle(void* comp, const GameBlockEvent& event, uint32_t nodeId, int which)
{
    auto* game = static_cast<GameQuorvaneComp*>(comp);
    // The event's data is the hash of its name, the form in which the handlers compare names.
    const uint32_t nameCrc = uint32_t(event.GetData());
    switch (which) {
    case 0: return game->OnAnimCue(nameCrc, nodeId);
    case 1: return game->OnAnimEventSet(nameCrc);
    case 2: return game->OnAnimEventClear(nameCrc);
    case 3: {
        // An event that is not a window event gives a null here and goes on with the value 0,
        // which sets no attack class.
        const GameWindowEvent* window = GameWindowEvent::Cast(&event);
        return game->OnAnimWindowBegin(nameCrc, window ? window->EventBlock()->mValue : 0.0f, nodeId);
    }
    default: return game->OnAnimWindowEnd(nameCrc);
    }
}

} // namespace

// This and the four handlers below differ only in the number they pass, which must match the cases
// in Handle.
bool GameQuorvaneCueHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId)
{
    return Handle(comp, event, nodeId, 0);
}
bool GameQuorvaneSetHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId)
{
    return Handle(comp, event, nodeId, 1);
}
bool GameQuorvaneClearHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId)
{
    return Handle(comp, event, nodeId, 2);
}
bool GameQuorvaneWindowBeginHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId)
{
    return Handle(comp, event, nodeId, 3);
}
bool GameQuorvaneWindowEndHandler(void* comp, const GameBlockEvent& event, uint32_t nodeId)
{
    return Handle(comp, event, nodeId, 4);
}

} // namespace Morvek
