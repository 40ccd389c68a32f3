/*
 * Runs a fixed set of grip slots, one gripped Ren to a slot, and carries a grip from lift through
 * hold to release, throw or impale. FindOrAllocateSlot has to claim a slot first; StartGrip,
 * HoldSlot, ReleaseSlot, ThrowSlot, ImpaleSlot and InvalidateSlot then go through Run, which
 * applies RunOne to that slot and to the slots linked behind it. RunOne fills the slot's fields,
 * and ChangeSlotState turns the new state into animation signals on the gripped Ren. Script
 * messages, audio cues, AI notices and navigation collision follow from the same step. The slots
 * share one focus Ren and one throwDirection, both held on the component.
 */
#include "game/powers/VurorGripComp.h"

#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/locomotion/MoveSetSignals.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/PathTable.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineAllocation.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/EngineAccess.h"
#include "fx/effects/VfxManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "simulation/destruction/DMMComp.h"
#include "simulation/destruction/DMMManager.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Morvek {

namespace {

// Percentage of a throw's speed that the gripped Ren's weight class gives.
constexpr uint32_t kThrowSpeedPercentAttrib = 0xb9b3d387;
// The float epsilon: a throw vector of this length or shorter counts as having no direction, and
// RunOne turns such a throw into a release.
constexpr float kNoDirection = 1.1920929e-7f;

// Null when there is no physics manager or the Ren is no longer valid, so callers test the result
// instead of the handle.
PhysicsComp* LivePhysicsOf(RenID ren)
{
    return gpPhysicsManager && RenIsValid(ren) ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr;
}


// The In-signals each slot state sets and clears on the gripped Ren.
struct StateSignals {
    // Zero means the state raises no signal, as with kDrop.
    int set;
    // Zero entries are padding and are skipped one by one; they do not end the list.
    int clear[5];
};
// Maps a slot state to its signal table, with the two lift states sharing one table and the two
// target-throw states another. Null means the signals stay as the previous state left them.
const StateSignals* SignalsOfState(int state)
{
    static const StateSignals kLift{kIn_VurorGripLift,
                                    {kIn_VurorGripHold, kIn_VurorGripTranslate, kIn_VurorGripThrow, kIn_OutOfControl, 0}};
    static const StateSignals kHold{kIn_VurorGripHold,
                                    {kIn_VurorGripLift, kIn_VurorGripTranslate, kIn_VurorGripThrow, kIn_OutOfControl, 0}};
    static const StateSignals kMove{kIn_VurorGripTranslate,
                                    {kIn_VurorGripLift, kIn_VurorGripHold, kIn_VurorGripThrow, kIn_OutOfControl, 0}};
    static const StateSignals kChoke{kIn_VurorGripChoke,
                                     {kIn_VurorGripLift, kIn_VurorGripHold, kIn_VurorGripTranslate, kIn_VurorGripThrow,
                                      kIn_OutOfControl}};
    static const StateSignals kDrop{0,
                                    {kIn_VurorGripLift, kIn_VurorGripHold, kIn_VurorGripTranslate, kIn_VurorGripThrow,
                                     kIn_VurorGripImpale}};
    // Unlike kThrowAt, a plain throw leaves kIn_OutOfControl as it was.
    static const StateSignals kThrow{kIn_VurorGripThrow, {kIn_VurorGripLift, kIn_VurorGripHold, kIn_VurorGripTranslate, 0, 0}};
    static const StateSignals kThrowAt{kIn_VurorGripThrow,
                                       {kIn_VurorGripLift, kIn_VurorGripHold, kIn_VurorGripTranslate, kIn_OutOfControl, 0}};
    static const StateSignals kImpale{kIn_VurorGripImpale,
                                      {kIn_VurorGripLift, kIn_VurorGripHold, kIn_VurorGripTranslate, kIn_VurorGripThrow,
                                       kIn_OutOfControl}};
    switch (state) {
    case VurorGripParams::kLiftStart:
    case VurorGripParams::kLifting: return &kLift;
    case VurorGripParams::kHolding: return &kHold;
    case VurorGripParams::kMoving: return &kMove;
    case VurorGripParams::kChoking: return &kChoke;
    case VurorGripParams::kDropped: return &kDrop;
    case VurorGripParams::kThrown: return &kThrow;
    case VurorGripParams::kThrownAtTargetFirstFrame:
    case VurorGripParams::kThrownAtTarget: return &kThrowAt;
    case VurorGripParams::kImpaled: return &kImpale;
    default: return nullptr;   // 0, 1 and 15 change no signal
    }
}

// The gripped Ren's cues for taking hold and letting go.
uint32_t GripCueAttrib()
{
    // Hashed on the first call and kept, so later grips skip the string work.
    static const uint32_t crc = NameCrc("audio_event_vurorgrip_on_Grip");
    return crc;
}
uint32_t ReleaseCueAttrib()
{
    static const uint32_t crc = NameCrc("audio_event_vurorgrip_on_Release");
    return crc;
}

uint32_t TypeCrc(const char* word)
{
    // The six words are hashed once each.
    static const uint32_t lift = NameCrc("Lift"), quick = NameCrc("QuickGrip"), drop = NameCrc("Drop"),
                          thrown = NameCrc("Throw"), invalidate = NameCrc("Invalidate"), replace = NameCrc("Replace");
    switch (word[0]) {
    case 'L': return lift;
    case 'Q': return quick;
    case 'D': return drop;
    case 'T': return thrown;
    case 'I': return invalidate;
    default: return replace;
    }
}

} // namespace

// Puts the slot back to free. Clearing ren is what frees it, because FindOrAllocateSlot looks for
// a slot whose ren is 0. No signals, messages or collision settings are touched here, so a live
// grip has to be ended through InvalidateSlot first.
void VurorGripParams::Invalidate()
{
    state = 0;
    ren = 0;
    // -1 stands for no leader, since 0 is a real slot index.
    leader = -1;
    timeInState = 0.0f;
    holdTime = holdLimit = 0.0f;
    for (float& v : lift)
        v = 0.0f;
    moveScale = VintraMath::Vec4();
    for (int i = 0; i < 3; ++i) {
        moveDirection[i] = moveDamping[i] = throwRequestDirection[i] = impale[i] = liftTarget[i] = linkOffset[i] = 0.0f;
    }
    gravitateOffset = 1.0f;
    translateVuror = translateCounterVurorScaler = translateLinearDamping = translateAngularDamping = 0.0f;
    translateMaxAngularVelocity = translateMaxLinearVelocity = 0.0f;
    aimAtTarget = false;
    maxFlightTime = 0.0f;
    throwValues[0] = throwValues[1] = 0.0f;
    useGivenDirection = false;
    throwSpeed = guidanceTime = 0.0f;
    throwTarget = 0;
    quickGrip = false;
    quickGripTime = 0.0f;
    verticalBand = minDistance = maxDistance = -1.0f;
    emptyGrip = noReleaseReaction = opened = false;
    throwAbility = 0;
    autoTarget = 0;
    retargetTimer = 0.0f;
    restoreNavigationToggle = false;
    liftAbility = AbilityAssetKey{};
    secondaryObject = letGo = aiHeld = false;
    for (float& v : liftExtras)
        v = 0.0f;
}

// The locator is 0 when the receiver itself is gripped; otherwise it names the gripped Ren
// attached to the receiver.
MsgNotifyVurorGrip::MsgNotifyVurorGrip(uint32_t type, RenID locator)
    : GameMessage(Type(), MessageGroupCrc(MessageGroup::Vurizize))
{
    InitPayload(Fields{type, locator});
}

// Writes the payload into the Lua table at tableIndex under the keys scripts read, so renaming a
// key breaks those scripts.
void MsgNotifyVurorGrip::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaCrc32(L, "type", Get().type, tableIndex);
    MorvekLua::PushLuaRenID(L, "locator", Get().locator, tableIndex);
}

MsgNotifyVurorLightning::MsgNotifyVurorLightning(uint32_t type)
    : GameMessage(Type(), MessageGroupCrc(MessageGroup::Vurizize))
{
    InitPayload(Fields{type});
}

void MsgNotifyVurorLightning::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaCrc32(L, "type", Get().type, tableIndex);
}

MsgNotifyVurorPush::MsgNotifyVurorPush(uint32_t type) : GameMessage(Type(), MessageGroupCrc(MessageGroup::Vurizize))
{
    InitPayload(Fields{type});
}

void MsgNotifyVurorPush::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaCrc32(L, "type", Get().type, tableIndex);
}

MsgNotifyGlaiveHit::MsgNotifyGlaiveHit(const GameDamage& damage)
    : GameMessage(Type(), MessageGroupCrc(MessageGroup::Physics))
{
    // The values are matched to Fields by position, so this order must follow the struct:
    // position, direction, amount, type.
    InitPayload(Fields{damage.GetHitInfoOrDefault().GetHitPosition(), damage.GetHitDirection(), damage.amount,
                       uint32_t(damage.DamageType())});
}

void MsgNotifyGlaiveHit::PushToLua(lua_State* L, int tableIndex) const
{
    const Fields& f = Get();
    MorvekLua::PushLuaFloat(L, "damageAmount", f.damageAmount, tableIndex);
    MorvekLua::PushLuaCrc32(L, "damageType", f.damageType, tableIndex);
    // The vectors are unpacked into plain arrays of four floats, the form in which they are handed
    // to PushLuaVector.
    const float position[4] = {f.hitPos.x, f.hitPos.y, f.hitPos.z, f.hitPos.w};
    const float direction[4] = {f.hitDirection.x, f.hitDirection.y, f.hitDirection.z, f.hitDirection.w};
    MorvekLua::PushLuaVector(L, "hitPos", position, tableIndex);
    MorvekLua::PushLuaVector(L, "hitDirection", direction, tableIndex);
}

// Paired with the operator delete below: a block from EngineAllocate has to go back through
// EngineFree.
void* VurorGripComp::operator new(size_t size) { return EngineAllocate(size, "Morvek::VurorGripComp"); }
void VurorGripComp::operator delete(void* block) { EngineFree(block); }

VurorGripComp::VurorGripComp(RenID owner_) : owner(owner_)
{
    // Start and end are equal, so the choke timer begins with zero length.
    chokeTimerEnd = chokeTimerStart = gEngineGameTime;
    // The anchor gets its location and attachment components right away, each only if its manager
    // exists. If the Ren can't be created, anchorRen keeps its initial value.
    if (Ren* anchor = RenCreate("VurorGripAnchor_", 0)) {
        anchorRen = anchor->renID;
        if (gpLocationManager)
            gpLocationManager->GetOrCreateLocationComp(anchorRen);
        if (gpAttachmentManager)
            gpAttachmentManager->GetOrCreateComp(anchorRen);
    }
}

VurorGripComp::~VurorGripComp()
{
    // Iterates over pointers to the members so the zero is written to the member itself and no
    // stale handle remains.
    for (RenID* ren : {&anchorRen, &bubbleRen, &groundEffect, &enemyEffect, &handLocator}) {
        if (RenIsValid(*ren))
            RenDestroy(*ren);
        *ren = 0;
    }
}

// Reads the owner's effect attributes and caches its event component, which ClearOwnerAimFlags
// depends on. An attribute of 0 means that effect is not spawned.
void VurorGripComp::Init()
{
    static const uint32_t kHandEffectAttrib = NameCrc("VurorGrip_Hand_VFX");
    static const uint32_t kGroundEffectAttrib = NameCrc("VurorGrip_Ground_VFX");
    static const uint32_t kEnemyEffectAttrib = NameCrc("VurorGrip_Enemy_VFX");
    handEffect = RenAttribGetAsset(owner, kHandEffectAttrib);
    ownerEvents = EventsOf(owner);
    // An Init run again keeps the marker Rens it made before.
    const auto spawnMarker = [this](RenID& marker, uint32_t attribute) {
        const uint32_t effect = RenAttribGetAsset(owner, attribute);
        if (effect != 0 && !RenIsValid(marker) && gpVfxManager)
            marker = gpVfxManager->SpawnEffectRen(effect);
    };
    SpawnBubble();
    spawnMarker(groundEffect, kGroundEffectAttrib);
    spawnMarker(enemyEffect, kEnemyEffectAttrib);
    victimDefeated = false;
    chokeMode = false;
}

// Does nothing if the owner names no bubble actor or a bubble is still alive, which lets Init run
// again without making a second one.
void VurorGripComp::SpawnBubble()
{
    static const uint32_t kBubbleAttrib = NameCrc("VurorGrip_Bubble_VFX");
    const uint32_t actor = RenAttribGetAsset(owner, kBubbleAttrib);
    if (actor == 0 || RenIsValid(bubbleRen))
        return;
    AssetCatalog::PreloadAsset(actor, ASSET_TYPE_ACTOR);
    // The bubble's folder is the owner's folder with the owner's handle under it.
    char folder[PathTable::kPathTextSize] = {};
    // Without a record or path key the folder text stays empty and the path is just the handle.
    const Ren* record = RenGetRecord(owner);
    if (record && record->pathKey != 0)
        GetPathTable().BuildPathText(folder, record->pathKey);
    std::string path = folder[0] != '\0' ? std::string(folder) + "/" : std::string();
    char handle[16];
    // Upper-case hex without padding: owner 0x1A2B under folder "a/b" gives "a/b/1A2B", and "1A2B"
    // with no folder.
    std::snprintf(handle, sizeof handle, "%X", unsigned(owner));
    path += handle;
    // The path is registered before SpawnActor is given the same text.
    GetPathTable().AddPath(path.c_str());
    const Ren* spawned = Engine().SpawnActor("Bubble", path.c_str(), actor, VintraMath::Vec4(0, 0, 0, 1), VintraMath::Quat(),
                                    VintraMath::Vec4(1, 1, 1, 1));
    if (!spawned)
        return;
    // Stored before the destruction component is checked, so the destructor still destroys a
    // bubble that lacks one.
    bubbleRen = spawned->renID;
    bubbleAffectorRen = 0;
    DMMComp* bubble = GetDMMComp(bubbleRen);
    // The bubble counts as active only if it has a destruction component; without one the
    // remaining setup is skipped.
    bubbleActive = bubble != nullptr;
    if (!bubble)
        return;
    if (gpDMMManager)
        gpDMMManager->EnsureCompReady(bubble, false);
    if (spawned->display)
        spawned->display->SetRenderItemsFlag(false);
}

// Returns the lowest matching index, or -1. Passing 0 finds the first free slot, which
// FindOrAllocateSlot relies on. A slot in kEnded still matches, because ending a grip leaves its
// ren in place.
int VurorGripComp::FindGrippedSlot(RenID ren) const
{
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i].ren == ren)
            return i;
    return -1;
}

// Reuses the slot that already holds this Ren, otherwise takes the first free one, and returns -1
// when all are taken. Either way the slot is wiped, so settings such as quickGrip or a leader link
// must be written after this call and before StartGrip.
int VurorGripComp::FindOrAllocateSlot(RenID ren, bool makeFocus)
{
    int slot = FindGrippedSlot(ren);
    if (slot < 0)
        slot = FindGrippedSlot(0);
    if (slot < 0)
        return -1;
    VurorGripParams& s = slots[slot];
    s.Invalidate();
    s.ren = ren;
    s.timeInState = 0.0f;
    s.state = VurorGripParams::kReserved;
    if (makeFocus)
        focus = ren;
    if (PhysicsComp* physics = LivePhysicsOf(ren)) {
        // The current setting is saved before it is switched off, so RestoreNavigation turns it
        // back on only for a Ren that had it.
        s.restoreNavigationToggle = physics->TogglesNavigationCollision();
        physics->SetNavigationCollisionToggle(false, 0);
    }
    return slot;
}

// Makes follower copy the operations run on leader. Bad indices and a slot linked to itself are
// refused; longer loops such as 0 to 1 to 0 are not, and Run's seen mask is what stops them.
bool VurorGripComp::LinkSlots(int leader, int follower, const float offset[3])
{
    if (!IsSlotIndex(leader) || !IsSlotIndex(follower) || leader == follower)
        return false;
    VurorGripParams& s = slots[follower];
    s.leader = leader;
    for (int i = 0; i < 3; ++i)
        s.linkOffset[i] = offset[i];
    RandomDraw();   // keeps the shared generator's sequence
    return true;
}

// Stores the state even when the gripped Ren has no event component; then only the signals are
// skipped. A quick grip refuses kMoving and keeps both its state and its signals.
void VurorGripComp::ChangeSlotState(int slot, int state)
{
    VurorGripParams* s = Slot(slot);
    if (!s || (s->quickGrip && state == VurorGripParams::kMoving))
        return;
    s->state = state;
    const StateSignals* signals = SignalsOfState(state);
    EventComp* events = signals ? EventsOf(s->ren) : nullptr;
    if (!events)
        return;
    if (signals->set)
        events->SetEvent(signals->set, true, EventComp::kHeld);
    for (int clear : signals->clear)
        if (clear)
            events->SetEvent(clear, false, EventComp::kHeld);
}

// Tells the gripped Ren's scripts what happened. If the Ren is attached to a parent, the parent
// receives the message and the locator says which attached Ren was gripped: gripping B attached to
// A sends to A with locator B.
void VurorGripComp::SendGripMessage(int slot, const char* type)
{
    const RenID gripped = slots[slot].ren;
    if (!gpGameMessageMgr || gripped == 0)
        return;
    RenID receiver = gripped;
    RenID locator = 0;
    if (const AttacheeComp* attachee = gpAttacheeManager ? gpAttacheeManager->FindComp(gripped) : nullptr;
        attachee && attachee->HasParent()) {
        receiver = attachee->parent;
        locator = gripped;
    }
    // Skips a receiver that has no message component.
    if (gpGameMessageMgr->FindMessageComp(receiver))
        gpGameMessageMgr->SendMessage(MsgNotifyVurorGrip(TypeCrc(type), locator), receiver, owner);
}

// The gripped Ren's own cue for a moment of the grip, started on its sound
// component; nothing when it names none.
void VurorGripComp::PlayGripCue(int slot, uint32_t attribute)
{
    const uint32_t cue = RenAttribGetAsset(slots[slot].ren, attribute);
    if (cue != 0 && gpAudioManager)
        gpAudioManager->SetCue(slots[slot].ren, cue, true);
}

// Acts only if the toggle was on when the slot was claimed. Release, throw and invalidate all end
// here, since they can each be the end of the grip.
void VurorGripComp::RestoreNavigation(int slot)
{
    if (!slots[slot].restoreNavigationToggle)
        return;
    if (PhysicsComp* physics = LivePhysicsOf(slots[slot].ren))
        physics->SetNavigationCollisionToggle(true, -1);
}

// Applies op to the slot, then depth first to its followers. The seen mask holds one bit per slot,
// so a slot runs once per call even in a loop. With 1 and 2 following 0, and 3 following 1, the
// order is 0, 1, 3, 2 and the mask goes 1, 3, 11, 15.
void VurorGripComp::Run(int slot, Op op, const void* arg, uint32_t& seen)
{
    if (!IsSlotIndex(slot) || (seen & (1u << slot)))
        return;
    seen |= 1u << slot;
    RunOne(slot, op, arg);
    // An impaled leader's followers are dropped, not impaled.
    const Op followerOp = op == Op::kImpale ? Op::kRelease : op;
    for (int i = 0; i < kSlotCount; ++i)
        if (slots[i].ren != 0 && slots[i].leader == slot)
            Run(i, followerOp, arg, seen);
}

// Carries out one operation on one slot without touching its followers. The type behind arg
// depends on op: nine floats for kStart, a VurorGripThrowRequest for kThrow, three floats for
// kImpale. The other operations ignore it, which is why Run can hand an impale's arg to a release.
void VurorGripComp::RunOne(int slot, Op op, const void* arg)
{
    VurorGripParams& s = slots[slot];
    switch (op) {
    case Op::kStart: {
        settled = false;
        s.timeInState = 0.0f;
        const float* lift = static_cast<const float*>(arg);
        for (int i = 0; i < 9; ++i)
            s.lift[i] = lift[i];
        ChangeSlotState(slot, VurorGripParams::kLiftStart);
        PlayGripCue(slot, GripCueAttrib());
        // quickGrip has to be set before the start, because it decides which message scripts get.
        SendGripMessage(slot, s.quickGrip ? "QuickGrip" : "Lift");
        if (gpAIManager && gpAIManager->HasAIComp(s.ren))
            gpAIManager->OnGripped(s.ren, true);
        // Undone by LeaveHeld under kInvalidate, which tests the same flag.
        if (DMMComp* destructible = GetDMMComp(s.ren); destructible && destructible->HasFlags(kDMMHeldWhenGripped))
            destructible->EnterHeld();
        break;
    }
    case Op::kHold:
        // A quick grip keeps counting from its start; a normal one restarts its clock on reaching
        // the hold.
        if (!s.quickGrip)
            s.timeInState = 0.0f;
        ChangeSlotState(slot, VurorGripParams::kHolding);
        break;
    case Op::kRelease:
        s.timeInState = 0.0f;
        ChangeSlotState(slot, VurorGripParams::kDropped);
        PlayGripCue(slot, ReleaseCueAttrib());
        SendGripMessage(slot, "Drop");
        RestoreNavigation(slot);
        break;
    case Op::kThrow: {
        const VurorGripThrowRequest& request = *static_cast<const VurorGripThrowRequest*>(arg);
        s.timeInState = 0.0f;
        s.aimAtTarget = request.aimAtTarget;
        s.maxFlightTime = request.maxFlightTime;
        s.throwValues[0] = request.values[0];
        s.throwValues[1] = request.values[1];
        s.useGivenDirection = request.useGivenDirection;
        s.guidanceTime = request.guidanceTime;
        s.throwTarget = request.target;
        // The attribute is a percentage: a requested speed of 20 on a Ren with 150 gives 20 * 150
        // * 0.01 = 30, and an attribute of 0 gives no speed.
        s.throwSpeed = request.speed * static_cast<float>(RenAttribGetInt(s.ren, kThrowSpeedPercentAttrib)) * 0.01f;
        // Without a given direction the throw uses the one queued on the component.
        const VintraMath::Vec4& direction = request.useGivenDirection ? request.direction : queuedThrowDirection;
        for (int i = 0; i < 3; ++i)
            s.throwRequestDirection[i] = (&direction.x)[i];
        if (VintraMath::Vec3Mag(s.throwRequestDirection) <= kNoDirection) {
            // RunOne is called instead of ReleaseSlot because the enclosing Run still visits the
            // followers; ReleaseSlot would walk them under a fresh mask as well.
            RunOne(slot, Op::kRelease, nullptr);
            break;
        }
        // Must come before the state is chosen, since a target filled in here turns a plain throw
        // into a throw at a target.
        if (s.aimAtTarget && s.throwTarget == 0)
            s.throwTarget = s.autoTarget;
        ChangeSlotState(slot, RenIsValid(s.throwTarget) ? VurorGripParams::kThrownAtTargetFirstFrame
                                                        : VurorGripParams::kThrown);
        ComputeThrowDirection(s.throwRequestDirection, s.throwTarget);
        SendGripMessage(slot, "Throw");
        RestoreNavigation(slot);
        break;
    }
    // Impaling changes state and signals but sends no message and plays no cue.
    case Op::kImpale: {
        const float* values = static_cast<const float*>(arg);
        s.timeInState = 0.0f;
        for (int i = 0; i < 3; ++i)
            s.impale[i] = values[i];
        ChangeSlotState(slot, VurorGripParams::kImpaled);
        break;
    }
    // Ends the grip but keeps ren, which the message, AI and destruction calls below still need.
    // The slot therefore stays occupied in kEnded until its fields are reset.
    case Op::kInvalidate:
        s.timeInState = 0.0f;
        ChangeSlotState(slot, VurorGripParams::kEnded);
        SendGripMessage(slot, "Invalidate");
        if (gpAIManager && gpAIManager->HasAIComp(s.ren)) {
            static const uint32_t released = NameCrc("AIGetReleasedFromGrip");
            gpAIManager->HandleBrainEvent(s.ren, released);
        }
        if (DMMComp* destructible = GetDMMComp(s.ren); destructible && destructible->HasFlags(kDMMHeldWhenGripped))
            destructible->LeaveHeld();
        RestoreNavigation(slot);
        break;
    }
}

// The nine lift values are copied into the slot and into its followers, so the array need not
// outlive the call.
void VurorGripComp::StartGrip(int slot, const float liftParams[9])
{
    uint32_t seen = 0;
    Run(slot, Op::kStart, liftParams, seen);
}

void VurorGripComp::HoldSlot(int slot)
{
    uint32_t seen = 0;
    Run(slot, Op::kHold, nullptr, seen);
}

void VurorGripComp::ReleaseSlot(int slot)
{
    uint32_t seen = 0;
    Run(slot, Op::kRelease, nullptr, seen);
}

void VurorGripComp::ThrowSlot(int slot, const VurorGripThrowRequest& request)
{
    uint32_t seen = 0;
    Run(slot, Op::kThrow, &request, seen);
}

void VurorGripComp::ImpaleSlot(int slot, const float values[3])
{
    uint32_t seen = 0;
    Run(slot, Op::kImpale, values, seen);
}

// Pins the Ren at its aim point plus an offset: aim (1, 2, 3) with vector (0, 1, 0) gives a target
// of (1, 3, 3). It reuses the impaled state, so followers are dropped.
void VurorGripComp::HoldSlotWithVector(int slot, const float vector[3])
{
    VurorGripParams* s = Slot(slot);
    if (!s || s->ren == 0)
        return;
    const VintraMath::Vec4 aim = AimOf(s->ren);
    for (int i = 0; i < 3; ++i)
        s->liftTarget[i] = (&aim.x)[i] + vector[i];
    // The first value is the largest finite float.
    static constexpr float kUntilLetGo[3] = {3.4028235e38f, 0.0f, 0.0f};
    ImpaleSlot(slot, kUntilLetGo);
}

void VurorGripComp::InvalidateSlot(int slot)
{
    uint32_t seen = 0;
    Run(slot, Op::kInvalidate, nullptr, seen);
}

// Skips free slots and those already in kEnded, but includes a slot marked emptyGrip even though
// it may hold no Ren.
void VurorGripComp::ReleaseAll()
{
    for (int i = 0; i < kSlotCount; ++i)
        if ((slots[i].ren != 0 && slots[i].state != VurorGripParams::kEnded) || slots[i].emptyGrip)
            ReleaseSlot(i);
}

// Swaps the Ren inside a running grip; state, timers and links carry on unchanged. The focus moves
// to the new Ren, and a ren of 0 clears both without sending a message.
bool VurorGripComp::ReplaceSlotRen(RenID ren, int slot)
{
    if (!IsSlotIndex(slot))
        return false;
    slots[slot].ren = ren;
    focus = ren;
    if (gpGameMessageMgr && ren != 0)
        gpGameMessageMgr->SendMessage(MsgNotifyVurorGrip(TypeCrc("Replace"), 0), ren, owner);
    return true;
}

// When the Ren isn't gripped, out is left untouched and the result is false.
bool VurorGripComp::CopyGripParams(RenID ren, VurorGripParams& out) const
{
    const int slot = FindGrippedSlot(ren);
    if (slot < 0)
        return false;
    out = slots[slot];
    return true;
}

// Ended slots don't count, even though they still name a Ren.
bool VurorGripComp::HasGrippedObjectInWorld() const
{
    for (const VurorGripParams& s : slots) {
        if (s.state == VurorGripParams::kEnded)
            continue;
        if (const Ren* ren = RenGetRecord(s.ren); ren && (ren->flags & kRenFlagInWorld))
            return true;
    }
    return false;
}

// Aims from the focus Ren to the target, not from the thrown slot's own Ren: focus at (0, 0, 0)
// and target at (0, 0, 10) give (0, 0, 1). If either is invalid, has no position, or they are the
// same Ren, the requested direction is normalized instead.
void VurorGripComp::ComputeThrowDirection(const float direction[3], RenID target)
{
    if (RenIsValid(target) && RenIsValid(focus) && focus != target) {
        const VintraMath::Vec4* from = RenGetPosition(focus);
        const VintraMath::Vec4* to = RenGetPosition(target);
        if (from && to) {
            float d[3];
            VintraMath::Vec3Sub(d, *to, *from);
            VintraMath::Vec3NormalizeSafe(throwDirection, d);
            return;
        }
    }
    VintraMath::Vec3NormalizeSafe(throwDirection, direction);
}

void VurorGripComp::RecordBlockedGrip(RenID blocker)
{
    blockedBy = blocker;
    // A Ren that blocked the grip can't stay the focus.
    if (focus == blocker)
        focus = 0;
}

// Hands out the first unused listener of the fixed pool, or null when all are in use, so callers
// must handle null.
ElectricChargedCollisionListener* VurorGripComp::AllocateChargedListener()
{
    for (ElectricChargedCollisionListener& listener : chargedListeners)
        if (!listener.inUse) {
            listener.inUse = true;
            return &listener;
        }
    return nullptr;
}

// Accepts only pointers into this component's pool and returns false for others. The physics
// component is detached first, while the listener still knows its owner; after Unbind and Reset
// there would be nothing to detach it from.
bool VurorGripComp::ReleaseChargedListener(ElectricChargedCollisionListener* listener)
{
    if (listener < chargedListeners || listener >= chargedListeners + kChargedListenerCount)
        return false;
    if (PhysicsComp* bound = listener->GetOwner()) {
        // The back pointer is cleared only if it still names this listener, so one bound since
        // then is kept.
        if (bound->gripLightningListener == listener)
            bound->gripLightningListener = nullptr;
        bound->RemoveCollisionListener(listener);
    }
    listener->Unbind();
    listener->Reset();
    return true;
}

// Has no effect while ownerEvents is null. The loops run over inclusive ranges of signal ids, so a
// signal inserted between the named ends would be cleared here too.
void VurorGripComp::ClearOwnerAimFlags()
{
    if (!ownerEvents)
        return;
    for (int s = kIn_GripAtkThrowUp; s <= kIn_GripAtkThrowRight; ++s)
        ownerEvents->SetEvent(s, false, EventComp::kHeld);
    for (int s = kIn_GrippingFocusObject; s <= kIn_GrippingSelectionObject; ++s)
        ownerEvents->SetEvent(s, false, EventComp::kHeld);
    ownerEvents->SetEvent(kIn_GripAtkHolding, false, EventComp::kHeld);
}

} // namespace Morvek
