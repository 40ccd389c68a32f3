// The message classes of the engine and its game layer that carry a group of
// their own. Classes whose fields only one subsystem reads live with it.
#pragma once

#include "engine/base/GameMessage.h"

namespace Morvek {

struct GameDamage;

// Hit and death of an entity with a game component.
class MsgNotifyOnHit : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyOnHit)
    struct Fields {
        float damageAmount;
        int32_t damageType;            // the record's 16-bit damage type, widened
        uint32_t reserved[2];
        VintraMath::Vec4 hitPos;
        VintraMath::Vec4 hitDirection;
    };
    explicit MsgNotifyOnHit(const GameDamage& damage);  // unset hit location: (0,0,0,0) and (0,1,0,1)
    GameMessage* Clone() const override { return new MsgNotifyOnHit(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

class MsgNotifyOnDeath : public SimpleGameMessage<MsgNotifyOnDeath, MessageGroup::Health> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyOnDeath)
};

class MsgNotifyOnArrival : public SimpleGameMessage<MsgNotifyOnArrival, MessageGroup::Physics> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyOnArrival)
};

class MsgNotifyOnGameReset : public SimpleGameMessage<MsgNotifyOnGameReset, MessageGroup::Level> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyOnGameReset)
};

class MsgNotifyOnGameKnockDown : public SimpleGameMessage<MsgNotifyOnGameKnockDown, MessageGroup::Level> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyOnGameKnockDown)
};

// Does not write its own fields to scripts, so they see "name" and "group" twice.
class MsgNotifyLevelResetComplete : public SimpleGameMessage<MsgNotifyLevelResetComplete, MessageGroup::Level> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyLevelResetComplete)
    void PushToLua(lua_State* L, int tableIndex) const override { GameMessage::PushToLua(L, tableIndex); }
};

class MsgNotifyGenMessage : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyGenMessage)
    struct Fields {
        uint32_t type;
    };
    explicit MsgNotifyGenMessage(uint32_t type);
    GameMessage* Clone() const override { return new MsgNotifyGenMessage(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

class MsgNotifyOnGrab : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyOnGrab)
    struct Fields {
        bool isLeftHand;
        bool isConstraining;
    };
    MsgNotifyOnGrab(bool isLeftHand, bool isConstraining);
    GameMessage* Clone() const override { return new MsgNotifyOnGrab(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

class MsgNotifyCollision : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyCollision)
    struct Fields {
        VintraMath::Vec4 collPoint;
        float collVel;
        RenID collidingRen;
        void* collPhysicsEntity;
    };
    MsgNotifyCollision(const VintraMath::Vec4& point, float speed, RenID colliding, void* physicsEntity);
    GameMessage* Clone() const override { return new MsgNotifyCollision(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// The kit broke a destructible object into more pieces: `pieces` is how
// many nodes it added since the last check (a node count, not islands).
class MsgNotifyDMMFracture : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyDMMFracture)
    struct Fields {
        int32_t pieces;
    };
    explicit MsgNotifyDMMFracture(int32_t pieces = 0);
    GameMessage* Clone() const override { return new MsgNotifyDMMFracture(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// A hit fractured a destructible object, at the hit position.
class MsgNotifyDMMHitFracture : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyDMMHitFracture)
    struct Fields {
        VintraMath::Vec4 hitPosition;
    };
    explicit MsgNotifyDMMHitFracture(const VintraMath::Vec4& hitPosition);
    GameMessage* Clone() const override { return new MsgNotifyDMMHitFracture(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// A spline animation track reached the end of its range.
class MsgNotifySplineEnd : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifySplineEnd)
    struct Fields {
        int32_t track;     // 0-3
        int32_t behavior;  // the track's end behaviour when it ended
    };
    MsgNotifySplineEnd(int32_t track, int32_t behavior);
    GameMessage* Clone() const override { return new MsgNotifySplineEnd(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

class MsgNotifyBreak : public SimpleGameMessage<MsgNotifyBreak, MessageGroup::Breakables> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyBreak)
    void PushToLua(lua_State* L, int tableIndex) const override { GameMessage::PushToLua(L, tableIndex); }
};

// The AI's recycling and spawning notices keep the base's Clone: their clones
// are plain GameMessage copies. Their group is the sender's to set.
class MsgNotifyAIRecycled : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyAIRecycled)
    explicit MsgNotifyAIRecycled(uint32_t group = 0) : GameMessage(Type(), group) {}
};

// An AI's brain changed its mind state (the eAIMindState values).
class MsgChangeMindState : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgChangeMindState)
    struct Fields {
        int32_t mindStateLeaving;
        int32_t mindStateEntering;
    };
    MsgChangeMindState(int32_t leaving, int32_t entering);
    GameMessage* Clone() const override { return new MsgChangeMindState(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// A brain event of an AI's boss brain for the AI's own scripts: the event's
// name CRC and the request id of the ability the brain runs (-2 none).
class MsgNotifyAIMsg : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyAIMsg)
    struct Fields {
        uint32_t msgType;
        int32_t abilityRequestID;
    };
    MsgNotifyAIMsg(uint32_t msgType, int32_t abilityRequestID);
    GameMessage* Clone() const override { return new MsgNotifyAIMsg(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

// A projectile of the AI hit something: what it hit and the eProjectileType.
class MsgNotifyAIProjectileHitMsg : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyAIProjectileHitMsg)
    struct Fields {
        RenID hitObject;
        int32_t projectileType;
    };
    MsgNotifyAIProjectileHitMsg(RenID hitObject, int32_t projectileType);
    GameMessage* Clone() const override { return new MsgNotifyAIProjectileHitMsg(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

class MsgNotifyAISpawned : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyAISpawned)
    explicit MsgNotifyAISpawned(uint32_t group = 0) : GameMessage(Type(), group) {}
};

// An AI floats an object in its zero-gravity hold, or lets it drop; sent to
// the AI and then to the object.
class MsgNotifyZeroGOnAcquired : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyZeroGOnAcquired)
    struct Fields {
        RenID zeroGRenID;
    };
    explicit MsgNotifyZeroGOnAcquired(RenID object);
    GameMessage* Clone() const override { return new MsgNotifyZeroGOnAcquired(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

class MsgNotifyZeroGOnRelased : public GameMessage {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyZeroGOnRelased)
    struct Fields {
        RenID zeroGRenID;
    };
    explicit MsgNotifyZeroGOnRelased(RenID object);
    GameMessage* Clone() const override { return new MsgNotifyZeroGOnRelased(*this); }
    void PushToLua(lua_State* L, int tableIndex) const override;
    const Fields& Get() const { return PayloadAs<Fields>(); }
};

class MsgNotifyEnterVolume : public SimpleGameMessage<MsgNotifyEnterVolume, MessageGroup::Volumes> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyEnterVolume)
};

class MsgNotifyExitVolume : public SimpleGameMessage<MsgNotifyExitVolume, MessageGroup::Volumes> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyExitVolume)
};

} // namespace Morvek
