/*
 * Drags destructible pieces towards player 0, with the work spread over frames, and shows a pooled
 * blood effect where a hit fractures a piece. A cilia finds its manager by name, registers through
 * a delayed message and then pulls only in a Think that finds updateRequested set. The manager
 * builds its member list from those messages and sets that flag for one group at a time. A blood
 * effect lent out by OnHitFracture returns through OnGenMessage as the sender of a delayed
 * StopBlood message. Entities are remembered by id and looked up again before use.
 */
#include "game/codescripts/QuorrlCilia.h"

#include "game/codescripts/CodeScriptSupport.h"
#include "game/codescripts/LevelObjectServices.h"
#include "game/player/PlayerManager.h"

#include "engine/base/GameMessages.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Trig.h"

#include <algorithm>
#include <new>

namespace Morvek {

const char QuorrlCilia::kTypeName[] = "QuorrlCilia";
const char QuorrlCiliaManager::kTypeName[] = "QuorrlCiliaManager";

namespace {

// Below this squared distance a piece counts as having arrived, and PullPieces gives it zero
// velocity.
constexpr float kSmallestSquaredDistance = 1.1920929e-7f;

uint32_t CiliaAttrib(int index) { return CodeScriptName(CodeScriptClass::QuorrlCilia, index); }

uint32_t StopBloodType()
{
    // The name is hashed once, on the first call, and the value is reused for later messages.
    static const uint32_t type = NameCrc("StopBlood");
    return type;
}

// Either sign is enough, the pointer or the flag. The entity itself must not be null.
bool HasDestructible(const Ren* ren) { return ren->destructible != nullptr || (ren->flags2 & kRenHasDestructible) != 0; }

} // namespace

// --- cilia -------------------------------------------------------------------

void* QuorrlCilia::operator new(size_t size)
{
    void* block = jov_alloc_heap(16, size, jov_current_heap(), "Morvek::QuorrlCilia", __FILE__, __LINE__);
    // An operator new that may throw must not return null, because the constructor would then run
    // on a null address.
    if (!block)
        throw std::bad_alloc();
    return block;
}

void QuorrlCilia::operator delete(void* block) { jov_free(block); }

QuorrlCilia::QuorrlCilia(Ren* owner) : CodeScript(owner, kTypeName)
{
    LevelObjectServices& services = GetLevelObjectServices();
    maxVelocity = AttribFloat(mOwner, CiliaAttrib(kCiliaMaxVelocity));
    const float grabDistance = AttribFloat(mOwner, CiliaAttrib(kCiliaGrabDistance));
    // Kept squared so that PullPieces can compare squared distances without a root: a grab
    // distance of 3 is stored as 9.
    grabDistanceSquared = grabDistance * grabDistance;
    const uint32_t blood = AttribAsset(mOwner, CiliaAttrib(kCiliaBloodVFX));
    for (uint32_t i = 0; i < kBloodPoolSize; ++i)
        if (const RenID effect = services.SpawnEffectRen(blood))
            bloodPool.push_back(effect);
    // The pieces are collected once, here, so they must already hang on the attach points when the
    // script is made; one attached later is not pulled.
    if (services.HasAttachments(mOwnerID)) {
        const int count = services.AttachPointCount(mOwnerID);
        for (int i = 0; i < count; ++i) {
            const RenID piece = services.AttachedRenAt(mOwnerID, i);
            if (RenIsValid(piece) && services.HasDMMAffector(piece))
                pieces.push_back(piece);   // beyond the capacity the rest are dropped
        }
    }
    if (MessageComp* messages = MessagesOf(mOwnerID)) {
        messages->RegisterHandler(MsgNotifyGenMessage::Type(), &QuorrlCilia::OnGenMessage);
        // Without a destructible the fracture handlers are not registered, so such a cilia neither
        // shows blood nor switches off through them.
        if (HasDestructible(mOwner)) {
            messages->RegisterHandler(MsgNotifyDMMHitFracture::Type(), &QuorrlCilia::OnHitFracture);
            messages->RegisterHandler(MsgNotifyDMMFracture::Type(), &QuorrlCilia::OnFracture);
        }
    }
}

void QuorrlCilia::Reset() {}

void QuorrlCilia::Think()
{
    switch (state) {
    case kSearching:
        manager = GetLevelObjectServices().FindRenByName(AttribString(mOwner, CiliaAttrib(kCiliaManagerName)));
        if (manager == kNoRen)
            return;   // searches again next frame
        if (gpGameMessageMgr && gpGameMessageMgr->FindMessageComp(mOwnerID))
            gpGameMessageMgr->SendDelayedMessage(MsgNotifyGenMessage(kCiliaRegisterType), manager, mOwnerID,
                                                 kCiliaRegisterDelay);
        // Leaving kSearching keeps the registration from being sent again, which would list this
        // cilia twice with the manager.
        state = kRunning;
        break;
    case kRunning:
        if (updateRequested) {
            PullPieces(gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen);
            // Cleared even when PullPieces returned early, for example with the player out of
            // reach. The request is then spent and the cilia waits for its group's next turn.
            updateRequested = false;
        }
        break;
    default:
        break;
    }
}

void QuorrlCilia::PullPieces(RenID target)
{
    const Ren* targetRecord = RenGetRecord(target);
    if (!targetRecord || !targetRecord->location)
        return;
    VintraMath::Vec4 aim;
    RenGetAimPosition(targetRecord, aim, mOwner, nullptr);
    const VintraMath::Vec4 at = PositionOfRen(mOwner);
    // The range is measured from the cilia itself, not from its pieces, and a target at exactly
    // the grab distance is out of reach.
    if (VintraMath::Vec4DistSqr(&at.x, &aim.x) >= grabDistanceSquared)
        return;
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(MsgNotifyGenMessage(kCiliaPullingType), manager, mOwnerID);
    LevelObjectServices& services = GetLevelObjectServices();
    for (const RenID piece : pieces) {
        const Ren* record = RenGetRecord(piece);
        if (!record)
            continue;
        const VintraMath::Vec4 from = PositionOfRen(record);
        const VintraMath::Vec4 delta(aim.x - from.x, aim.y - from.y, aim.z - from.z, 0.0f);
        const float s = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
        // The speed grows with the squared distance, up to the maximum.
        const float speed = std::min(maxVelocity, kCiliaSpeedPerSquaredDistance * s);
        // Multiplying delta by RecipSqrt(s) gives the unit direction, and speed sets its length.
        // For a piece 2 units away s is 4 and speed is 20 if maxVelocity allows it, so scale is
        // 0.5 * 20 = 10 and a delta of 2 becomes a velocity of 20. The test for a tiny s avoids
        // the reciprocal root of zero.
        const float scale = s < kSmallestSquaredDistance ? 0.0f : VintraMath::RecipSqrt(s) * speed;
        if (services.HasDMMAffector(piece))
            services.SetLinearVelocity(piece, VintraMath::Vec4(delta.x * scale, delta.y * scale, delta.z * scale, 0.0f));
    }
}

bool QuorrlCilia::OnFracture(const GameMessage&, RenID, RenID receiver)
{
    QuorrlCilia* script = FindScriptOn<QuorrlCilia>(receiver);
    if (!script)
        return false;
    // Think does nothing in this state, and no code here leaves it, so one fracture message ends
    // the pulling for good.
    script->state = kSwitchedOff;
    return true;
}

bool QuorrlCilia::OnHitFracture(const GameMessage& message, RenID sender, RenID receiver)
{
    QuorrlCilia* script = FindScriptOn<QuorrlCilia>(receiver);
    if (!script)
        return false;
    // Guards what follows: bloodPool[0] needs a non-empty pool, and the cast to
    // MsgNotifyDMMHitFracture is valid only for that message type. While bloodReady is false,
    // further hits show no new effect.
    if (!script->bloodReady || script->bloodPool.empty() || message.nameCrc != MsgNotifyDMMHitFracture::Type())
        return true;
    LevelObjectServices& services = GetLevelObjectServices();
    const RenID effect = script->bloodPool[0];
    Ren* record = RenGetRecord(effect);
    if (record && services.HasEffectComp(effect)) {
        services.StartHook(effect);
        RenRecordSetPosition(record, static_cast<const MsgNotifyDMMHitFracture&>(message).Get().hitPosition);
        if (services.HasAttachments(receiver)) {
            services.DetachRen(receiver, sender);
            services.AttachRen(receiver, effect);
        }
        // The effect is named as the sender, so OnGenMessage on this cilia learns from the sender
        // id which effect to stop and return to the pool.
        if (gpGameMessageMgr)
            gpGameMessageMgr->SendDelayedMessage(MsgNotifyGenMessage(StopBloodType()), receiver, effect,
                                                 kCiliaBloodSeconds);
    }
    script->bloodPool.remove_fast(effect);
    script->bloodReady = false;
    return true;
}

bool QuorrlCilia::OnGenMessage(const GameMessage& message, RenID sender, RenID receiver)
{
    // The type must be known before the cast below reads the message's contents.
    if (message.nameCrc != MsgNotifyGenMessage::Type())
        return true;
    QuorrlCilia* script = FindScriptOn<QuorrlCilia>(receiver);
    if (!script || static_cast<const MsgNotifyGenMessage&>(message).Get().type != StopBloodType())
        return true;
    LevelObjectServices& services = GetLevelObjectServices();
    if (services.HasEffectComp(sender)) {
        services.StopHook(sender);
        script->bloodReady = true;
    }
    // The size test keeps the pool within its fixed capacity when the effect comes back.
    if (services.HasAttachments(receiver) && script->bloodPool.size() < kBloodPoolSize)
        script->bloodPool.push_back(sender);
    return true;
}

// --- manager -------------------------------------------------------------------

QuorrlCiliaManager::QuorrlCiliaManager(Ren* owner) : CodeScript(owner, kTypeName)
{
    const int32_t raw = int32_t(uint32_t(Def::AttribMapGetValue(
        mOwner->attribs, CodeScriptName(CodeScriptClass::QuorrlCiliaManager, kCsmComputeGroups))));
    // Negating as unsigned avoids signed overflow for the lowest 32-bit value, which becomes
    // 2147483648. An attribute of -4 counts as 4 groups.
    const uint32_t magnitude = raw < 0 ? 0u - uint32_t(raw) : uint32_t(raw);
    // A count below 1 would leave no group to run (and divide by zero): one group then.
    groupCount = std::max(magnitude, 1u);
    if (MessageComp* messages = MessagesOf(mOwnerID))
        messages->RegisterHandler(MsgNotifyGenMessage::Type(), &QuorrlCiliaManager::OnGenMessage);
}

void QuorrlCiliaManager::Reset() {}

void QuorrlCiliaManager::Think()
{
    // The first Think only changes the state; groups run from the second one on.
    if (state == 0)
        state = 1;
    else
        RunGroup();
}

void QuorrlCiliaManager::RunGroup()
{
    // Wraps the index that the last call moved on. With 4 groups and 10 members, successive calls
    // mark members 0, 4, 8, then 1, 5, 9, then 2, 6, then 3, 7, and start over. With more groups
    // than members, some calls mark none.
    currentGroup %= groupCount;
    for (uint32_t i = currentGroup; i < members.size(); i += groupCount)
        if (QuorrlCilia* cilia = FindScriptOn<QuorrlCilia>(members[i]))
            cilia->updateRequested = true;
    ++currentGroup;
}

bool QuorrlCiliaManager::OnGenMessage(const GameMessage& message, RenID sender, RenID receiver)
{
    if (message.nameCrc != MsgNotifyGenMessage::Type()
        || static_cast<const MsgNotifyGenMessage&>(message).Get().type != kCiliaRegisterType)
        return true;
    QuorrlCiliaManager* script = FindScriptOn<QuorrlCiliaManager>(receiver);
    // The sender is the cilia that registers. Once kMaxMembers are listed, further registrations
    // are ignored and RunGroup does not reach those cilia.
    if (script && script->members.size() < kMaxMembers)
        script->members.push_back(sender);
    return true;
}

// --- attaching -------------------------------------------------------------

void AttachQuorrlCilia(RenID ren) { AttachCodeScriptOfClass<QuorrlCilia>(ren, CodeScriptClass::QuorrlCilia); }
void AttachQuorrlCiliaManager(RenID ren)
{
    AttachCodeScriptOfClass<QuorrlCiliaManager>(ren, CodeScriptClass::QuorrlCiliaManager);
}

} // namespace Morvek
