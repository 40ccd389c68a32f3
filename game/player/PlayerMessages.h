// The game messages the player sends: a level gained, a glaive or vazid lock started.
#pragma once

#include "engine/base/GameMessage.h"

namespace Morvek {

// Sent to the player's entity, by it, when the hero reaches a new level.
class MsgNotifyLevelUp : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyLevelUp)
    struct Fields {
        int32_t newLevel;
    };
    explicit MsgNotifyLevelUp(int32_t newLevel);
    GameMessage* Clone() const override { return new MsgNotifyLevelUp(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;   // "NewLevel"
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// Sent to the player's entity, by it, when a full glaive lock starts.
class MsgNotifyGlaiveLock : public SimpleGameMessage<MsgNotifyGlaiveLock, MessageGroup::Level> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyGlaiveLock)
    void PushToLua(lua_State*, int) const override {}   // it writes nothing to the scripts
};

// Sent to a player's character, by it, when its vazid lock begins; the
// scripts read the lock kind as "type".
class MsgVurorLockStarted : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgVurorLockStarted)
    struct Fields {
        uint32_t type;   // name CRC of the lock kind
    };
    explicit MsgVurorLockStarted(uint32_t type);
    GameMessage* Clone() const override { return new MsgVurorLockStarted(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

void RegisterPlayerMessages();   // the message names, for the scripts' handlers

} // namespace Morvek
