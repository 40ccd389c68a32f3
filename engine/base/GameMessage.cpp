/*
 * Builds the engine's messages and writes their contents into Lua tables. A message is a name CRC,
 * a group CRC and a fixed block of payload bytes; each constructor fills a Fields struct and
 * stores it there, and the class's PushToLua reads it back under the key names scripts use. Name
 * CRCs are worked out on first use and registered with the script engine at the same time. A
 * static initialiser at the end does this early, so scripts can name a type before one is sent.
 */
#include "engine/base/GameMessage.h"

#include "engine/base/EngineAllocation.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameMessages.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <atomic>
#include <cstring>

namespace Morvek {

// A crc of 0 means not worked out yet. Two threads may both find 0; they then hash the same name,
// register it twice and store the same value, so either order gives the same result.
uint32_t MessageCRCInStringConstant(MessageTypeName& record)
{
    // Message types are made on the main thread and during static
    // initialisation; the atomic view keeps a racing first use harmless.
    std::atomic_ref<uint32_t> cached(record.crc);
    uint32_t crc = cached.load(std::memory_order_acquire);
    if (crc == 0) {
        crc = NameCrc(record.name);
        MorvekLua::RegisterMessageName(record.name, crc);
        // Stored after the registration, with release order: a thread that loads a nonzero crc
        // also sees the name registered.
        cached.store(crc, std::memory_order_release);
    }
    return crc;
}

// These texts are hashed by MessageGroupCrc, so changing one changes the group's key. The switch
// has no default, which lets a compiler warn when a new group is not handled.
const char* MessageGroupName(MessageGroup group)
{
    switch (group) {
    case MessageGroup::Breakables: return "MSGGROUP_BREAKABLES";
    case MessageGroup::Level: return "MSGGROUP_LEVEL";
    case MessageGroup::Physics: return "MSGGROUP_PHYSICS";
    case MessageGroup::Volumes: return "MSGGROUP_VOLUMES";
    case MessageGroup::Cinematics: return "MSGGROUP_CINEMATICS";
    case MessageGroup::Health: return "MSGGROUP_HEALTH";
    case MessageGroup::Vurizize: return "MSGGROUP_VURIZIZE";
    }
    return "";
}

// The table is built once, at the first call, and indexed by the enumerator's value. Its order
// must follow the enum, and a new group needs an entry at its own place.
uint32_t MessageGroupCrc(MessageGroup group)
{
    static const uint32_t crcs[] = {
        NameCrc(MessageGroupName(MessageGroup::Breakables)), NameCrc(MessageGroupName(MessageGroup::Level)),
        NameCrc(MessageGroupName(MessageGroup::Physics)),    NameCrc(MessageGroupName(MessageGroup::Volumes)),
        NameCrc(MessageGroupName(MessageGroup::Cinematics)), NameCrc(MessageGroupName(MessageGroup::Health)),
        NameCrc(MessageGroupName(MessageGroup::Vurizize)),
    };
    return crcs[int(group)];
}

// The spelling is part of the key: any code that hashes this name for itself must use exactly the
// same letters.
uint32_t CatchAllMessageKey()
{
    static const uint32_t key = NameCrc("__ALL_MESSAGS__");
    return key;
}

// The whole payload is zeroed, so bytes that a smaller Fields struct does not cover have a known
// value and a message without fields carries only zeros.
GameMessage::GameMessage(uint32_t nameCrc_, uint32_t groupCrc_) : nameCrc(nameCrc_), groupCrc(groupCrc_)
{
    std::memset(payload, 0, sizeof payload);
}

// The payload is copied as raw bytes without knowing which Fields it holds. Fields must therefore
// be plain data, and a pointer inside is shared by both messages, not owned.
GameMessage::GameMessage(const GameMessage& other) : nameCrc(other.nameCrc), groupCrc(other.groupCrc)
{
    std::memcpy(payload, other.payload, sizeof payload);
}

GameMessage::~GameMessage() = default;

// The copy is allocated through this class's operator new, and the caller has to delete it.
GameMessage* GameMessage::Clone() const
{
    return new GameMessage(*this);
}

// Writes only what every message has. The PushToLua functions of the classes below write their own
// fields and do not call this one.
void GameMessage::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaCrc32(L, "name", nameCrc, tableIndex);
    MorvekLua::PushLuaCrc32(L, "group", groupCrc, tableIndex);
}

// New and delete form a pair: memory from EngineAllocate has to go back through EngineFree.
void* GameMessage::operator new(size_t size) { return EngineAllocate(size, "Morvek::GameMessage"); }
void GameMessage::operator delete(void* block) { EngineFree(block); }

// Copies what a listener needs out of the damage record, so the message does not refer to it
// afterwards.
MsgNotifyOnHit::MsgNotifyOnHit(const GameDamage& damage)
    : GameMessage(Type(), MessageGroupCrc(MessageGroup::Health))
{
    Fields fields{};
    fields.damageAmount = damage.amount;
    // Only the low 16 bits of the type word are the type; the flags above them are left out. The
    // default word 0x30002 gives 2.
    fields.damageType = int32_t(damage.DamageType());
    if (damage.HasHitInfo()) {
        fields.hitPos = damage.hit.position;
        fields.hitDirection = damage.hit.direction;
    } else {
        // Without a valid location the record's own vectors are not read. Listeners get the origin
        // and an up direction, so a hitPos of zero may mean that the place is unknown.
        fields.hitPos = VintraMath::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
        fields.hitDirection = VintraMath::Vec4(0.0f, 1.0f, 0.0f, 1.0f);
    }
    InitPayload(fields);
}

void MsgNotifyOnHit::PushToLua(lua_State* L, int tableIndex) const
{
    const Fields& f = Get();
    MorvekLua::PushLuaFloat(L, "damageAmount", f.damageAmount, tableIndex);
    MorvekLua::PushLuaInt(L, "damageType", f.damageType, tableIndex);
    MorvekLua::PushLuaVector(L, "hitPos", f.hitPos, tableIndex);
    MorvekLua::PushLuaVector(L, "hitDirection", f.hitDirection, tableIndex);
}

// The type here is payload, a second CRC beside the message's own name: all these messages share
// one name, and listeners tell them apart by this field.
MsgNotifyGenMessage::MsgNotifyGenMessage(uint32_t type) : GameMessage(Type(), MessageGroupCrc(MessageGroup::Level))
{
    InitPayload(Fields{type});
}

void MsgNotifyGenMessage::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaCrc32(L, "type", Get().type, tableIndex);
}

MsgNotifyDMMFracture::MsgNotifyDMMFracture(int32_t pieces) : GameMessage(Type(), MessageGroupCrc(MessageGroup::Physics))
{
    InitPayload(Fields{pieces});
}

void MsgNotifyDMMFracture::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaInt(L, "pieces", Get().pieces, tableIndex);
}

MsgNotifyDMMHitFracture::MsgNotifyDMMHitFracture(const VintraMath::Vec4& hitPosition)
    : GameMessage(Type(), MessageGroupCrc(MessageGroup::Physics))
{
    InitPayload(Fields{hitPosition});
}

void MsgNotifyDMMHitFracture::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaVector(L, "hitPosition", Get().hitPosition, tableIndex);
}

MsgNotifyOnGrab::MsgNotifyOnGrab(bool isLeftHand, bool isConstraining)
    : GameMessage(Type(), MessageGroupCrc(MessageGroup::Vurizize))
{
    InitPayload(Fields{isLeftHand, isConstraining});
}

void MsgNotifyOnGrab::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaBool(L, "isLeftHand", Get().isLeftHand, tableIndex);
    MorvekLua::PushLuaBool(L, "isConstraining", Get().isConstraining, tableIndex);
}

// The fields are filled by position and both are int32_t, so swapping leaving and entering would
// still compile. A group CRC of 0 is passed in place of one from MessageGroupCrc, as in the AI and
// zero-G messages below.
MsgChangeMindState::MsgChangeMindState(int32_t leaving, int32_t entering) : GameMessage(Type(), 0)
{
    InitPayload(Fields{leaving, entering});
}

void MsgChangeMindState::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaInt(L, "mindStateLeaving", Get().mindStateLeaving, tableIndex);
    MorvekLua::PushLuaInt(L, "mindStateEntering", Get().mindStateEntering, tableIndex);
}

MsgNotifyAIMsg::MsgNotifyAIMsg(uint32_t msgType, int32_t abilityRequestID) : GameMessage(Type(), 0)
{
    InitPayload(Fields{msgType, abilityRequestID});
}

// The message type is pushed as a CRC but the request id as a plain integer, so a script compares
// the first with a hashed name and the second with a number.
void MsgNotifyAIMsg::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaCrc32(L, "msgType", Get().msgType, tableIndex);
    MorvekLua::PushLuaInt(L, "abilityRequestID", Get().abilityRequestID, tableIndex);
}

MsgNotifyAIProjectileHitMsg::MsgNotifyAIProjectileHitMsg(RenID hitObject, int32_t projectileType)
    : GameMessage(Type(), 0)
{
    InitPayload(Fields{hitObject, projectileType});
}

void MsgNotifyAIProjectileHitMsg::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaRenID(L, "hitObject", Get().hitObject, tableIndex);
    MorvekLua::PushLuaInt(L, "projectileType", Get().projectileType, tableIndex);
}

MsgNotifyZeroGOnAcquired::MsgNotifyZeroGOnAcquired(RenID object) : GameMessage(Type(), 0) { InitPayload(Fields{object}); }

void MsgNotifyZeroGOnAcquired::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaRenID(L, "zeroGRenID", Get().zeroGRenID, tableIndex);
}

// Carries the same field under the same Lua key, zeroGRenID, as the acquired message; only the
// message name tells a script which of the two it received.
MsgNotifyZeroGOnRelased::MsgNotifyZeroGOnRelased(RenID object) : GameMessage(Type(), 0) { InitPayload(Fields{object}); }

void MsgNotifyZeroGOnRelased::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaRenID(L, "zeroGRenID", Get().zeroGRenID, tableIndex);
}

// Track and behavior are both int32_t and are filled by position, so their order here has to match
// Fields.
MsgNotifySplineEnd::MsgNotifySplineEnd(int32_t track, int32_t behavior)
    : GameMessage(Type(), MessageGroupCrc(MessageGroup::Physics))
{
    InitPayload(Fields{track, behavior});
}

void MsgNotifySplineEnd::PushToLua(lua_State* L, int tableIndex) const
{
    MorvekLua::PushLuaInt(L, "track", Get().track, tableIndex);
    MorvekLua::PushLuaInt(L, "behavior", Get().behavior, tableIndex);
}

// The physics entity is kept as a bare pointer. The message does not own it or keep it alive, so
// it is only good while the body exists.
MsgNotifyCollision::MsgNotifyCollision(const VintraMath::Vec4& point, float speed, RenID colliding,
                                       void* physicsEntity)
    : GameMessage(Type(), MessageGroupCrc(MessageGroup::Physics))
{
    InitPayload(Fields{point, speed, colliding, physicsEntity});
}

void MsgNotifyCollision::PushToLua(lua_State* L, int tableIndex) const
{
    const Fields& f = Get();
    MorvekLua::PushLuaVector(L, "collPoint", f.collPoint, tableIndex);
    MorvekLua::PushLuaFloat(L, "collVel", f.collVel, tableIndex);
    MorvekLua::PushLuaRenID(L, "collidingRen", f.collidingRen, tableIndex);
    // The script receives the pointer value itself, with the same limit on how long it may be
    // used.
    MorvekLua::PushLuaPtr(L, "collPhysicsEntity", f.collPhysicsEntity, tableIndex);
}

namespace {

// Scripts may name these types from the start, before any is sent: every
// message type of the program is a field of the scripts' "messages" table.
// The types whose classes live above this layer (the powers, the player, the
// cinematics, the interface), or that are only ever named, have a name record
// here; registering a name again with its class's own record is harmless.
MessageTypeName gNamedTypes[] = {
    {0, "MsgNotifyVurorLightning"},  {0, "MsgNotifyLightningExplosionHit"}, {0, "MsgNotifyVurorPush"},
    {0, "MsgNotifyGlaiveHit"},       {0, "MsgNotifyVisibility"},            {0, "MsgNotifyVurorGrip"},
    {0, "MsgNotifyGlaiveLock"},      {0, "MsgNotifyOnPickupReward"},        {0, "MsgVurorLockStarted"},
    {0, "MsgNotifyLevelUp"},         {0, "MsgNotifyTimerMeterDone"},        {0, "MsgNotifyCinematicStarted"},
    {0, "MsgNotifyCinematicEnded"},  {0, "MsgNotifyCineWatchEnded"},        {0, "MsgNotifyCombatTrigger"},
};

// The constant exists only so that its initialiser runs before main or at the library's load; its
// value is not read, hence maybe_unused. The Type() calls are made for their effect and their
// results are dropped. A new message type that scripts should be able to name from the start needs
// a line here or a record in gNamedTypes.
[[maybe_unused]] const bool gMessageTypesRegistered = [] {
    MsgNotifyOnHit::Type();
    MsgNotifyOnDeath::Type();
    MsgNotifyOnArrival::Type();
    MsgNotifyOnGameReset::Type();
    MsgNotifyOnGameKnockDown::Type();
    MsgNotifyLevelResetComplete::Type();
    MsgNotifyGenMessage::Type();
    MsgNotifyOnGrab::Type();
    MsgNotifyCollision::Type();
    MsgNotifySplineEnd::Type();
    MsgNotifyBreak::Type();
    MsgNotifyDMMFracture::Type();
    MsgNotifyDMMHitFracture::Type();
    MsgNotifyAIRecycled::Type();
    MsgChangeMindState::Type();
    MsgNotifyAIMsg::Type();
    MsgNotifyAIProjectileHitMsg::Type();
    MsgNotifyAISpawned::Type();
    MsgNotifyZeroGOnAcquired::Type();
    MsgNotifyZeroGOnRelased::Type();
    MsgNotifyEnterVolume::Type();
    MsgNotifyExitVolume::Type();
    // Taken by reference, so each CRC is stored in the record itself. The records start at 0 and
    // are set up before this runs, being defined above it in the same source.
    for (MessageTypeName& record : gNamedTypes)
        MessageCRCInStringConstant(record);
    return true;
}();

} // namespace

} // namespace Morvek
